/*
 * Builds scene objects from templates in a real Runtime and checks the resulting tree and the
 * error reports it leaves. The fixture writes JSON files into a temporary data folder and rescans
 * the assets, after which a test instantiates them by path. A small component records what it was
 * configured with and what it could see in Awake, and the error hook collects reports so that
 * failures can be counted. The last test feeds the same library from code instead: a node tree, a
 * builder function and a tree captured from live objects.
 */
#include "platform/scene/TemplateLibrary.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

namespace {

using Platform::Component;
using Platform::Runtime;
using Platform::SceneObject;

// In Awake it looks for its child's component: a template must be whole before Awake runs.
class TplPanel : public Component {
public:
    std::string mTitle;
    bool mSawChildInAwake = false;
    // The title is stored before the check, so props that hold "fail", whatever its value, set the
    // title and then throw. That throw is how a test provokes a Configure report.
    void Configure(const nlohmann::ordered_json& props) override {
        mTitle = props.value("title", std::string());
        if (props.contains("fail")) throw std::runtime_error("bad props");
    }

protected:
    // The first FindChild guards the second: an object without a "Body" child, such as Body
    // itself, gets false instead of a null dereference.
    void Awake() override { mSawChildInAwake = Object().FindChild("Body") && Object().FindChild("Body")->GetComponent<TplPanel>(); }
};

} // namespace

// The string is what a template's "type" field has to name; the C++ class name alone is not looked
// up.
PALACE_REGISTER_COMPONENT(TplPanel, "TplPanel")

namespace {

class TemplateLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt.Errors().SetHook([this](const Platform::ErrorReport& r) { reports.push_back(r); });
        folder = std::filesystem::temp_directory_path() /
                 ("h24a-templates-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An ofstream does not create missing folders, so those that Write targets must exist
        // beforehand.
        std::filesystem::create_directories(folder / "Prefab" / "UIPrefab");
        rt.Assets().SetDataFolder(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void Write(const std::string& rel, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Rescan looks at the folder.
        std::ofstream(folder / rel) << text;
        rt.Assets().Rescan();
    }
    std::vector<Platform::ErrorReport> reports;  // outlives the runtime, which may report as it goes
    Runtime rt;
    std::filesystem::path folder;
};

TEST_F(TemplateLibraryTest, AFileTemplateIsFoundCaseBlindAndBuiltWholeBeforeAwake) {
    Write("Prefab/UIPrefab/Shop.template", R"({
        "name": "Shop", "tags": ["UI"], "position": [10, 20],
        "components": [ { "type": "TplPanel", "props": { "title": "shop" } } ],
        "children": [
            { "name": "Body", "components": [ { "type": "TplPanel" } ] },
            { "name": "Closed", "active": false, "scale": [2, 2, 1] }
        ] })");
    SceneObject* parent = rt.CreateObject("UICamera");
    // Neither the case nor the missing ".template" extension stops the path from matching the file
    // written above.
    SceneObject* shop = rt.Templates().Instantiate("prefab/uiprefab/SHOP", parent);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->Path(), "UICamera/Shop");
    EXPECT_TRUE(shop->HasTag("UI"));
    EXPECT_FLOAT_EQ(shop->LocalPosition().y, 20.0f);
    auto* panel = shop->GetComponent<TplPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mTitle, "shop");
    EXPECT_TRUE(panel->mSawChildInAwake);
    EXPECT_FALSE(shop->FindChild("Closed")->ActiveSelf());
    EXPECT_FLOAT_EQ(shop->FindChild("Closed")->LocalScale().x, 2.0f);

    SceneObject* second = rt.Templates().Instantiate("Prefab/UIPrefab/Shop");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, shop) << "every instantiation is a new copy";
    EXPECT_TRUE(reports.empty());
}

TEST_F(TemplateLibraryTest, BadPartsAreReportedAndTheRestOfTheTreeIsBuilt) {
    Write("Prefab/Broken.template", R"({ "name": "Broken", "components": [
        { "type": "NoSuchThing" }, { "type": "TplPanel", "props": { "fail": 1 } } ],
        "children": [ { "name": "Still" } ] })");
    SceneObject* broken = rt.Templates().Instantiate("Prefab/Broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_NE(broken->FindChild("Still"), nullptr);
    // One report comes from the unknown type and one from the throwing Configure, in the order of
    // the components. ASSERT stops here on a wrong count, because the next lines index the vector.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].mMessage.find("NoSuchThing"), std::string::npos);
    EXPECT_EQ(reports[1].mWhere, "Configure");
    EXPECT_EQ(reports[1].mObjectPath, "Broken");
}

TEST_F(TemplateLibraryTest, MissingAndMalformedTemplatesGiveNothing) {
    // This one parses as JSON but has a number for a name; the next one does not parse at all.
    Write("Prefab/Bad.template", R"({ "name": 5 })");
    Write("Prefab/NotJson.template", "{ name");
    EXPECT_EQ(rt.Templates().Instantiate("Prefab/Missing"), nullptr);
    EXPECT_EQ(rt.Templates().Instantiate("Prefab/Bad"), nullptr);
    EXPECT_EQ(rt.Templates().Instantiate("Prefab/NotJson"), nullptr);
    EXPECT_EQ(rt.Templates().Instantiate("../outside"), nullptr);
    // Four failed calls give one report each, and none leaves a half-built object among the roots.
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_TRUE(rt.Roots().empty());
}

TEST_F(TemplateLibraryTest, CodeTemplatesAndCapturedTrees) {
    Platform::TemplateNode row;
    row.mName = "Row";
    row.mChildren.push_back(Platform::TemplateNode{});
    row.mChildren.back().mName = "Label";
    rt.Templates().Register("Prefab/Row", row);
    SceneObject* list = rt.CreateObject("List");
    for (int i = 0; i < 3; ++i) ASSERT_NE(rt.Templates().Instantiate("PREFAB/row", list), nullptr);
    EXPECT_EQ(list->ChildCount(), 3u);
    EXPECT_NE(list->FindChild("Row/Label"), nullptr);

    // The builder is handed the parent and has to attach the object itself; what it returns
    // becomes Instantiate's result.
    rt.Templates().RegisterBuilder("Prefab/Made", [](Runtime& r, SceneObject* parent) {
        return r.CreateObject("Made", parent);
    });
    EXPECT_EQ(rt.Templates().Instantiate("prefab/made", list)->Path(), "List/Made");

    Platform::TemplateNode captured = Platform::TemplateLibrary::Capture(*list);
    // Three rows plus "Made" give four children, so objects from a builder are captured like the
    // others.
    EXPECT_EQ(captured.mChildren.size(), 4u);
    SceneObject* copy = rt.Templates().Instantiate(captured);
    EXPECT_NE(copy->FindChild("Made"), nullptr);
}

} // namespace
