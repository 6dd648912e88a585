/*
 * Signs Alice in through the real login screen and gives the shop tests their helpers for
 * clicking, typing and waiting. SetUp puts the item table in place before the client starts, then
 * waits until the main scene and the items are there. OpenShop fills the shop, manager and board
 * pointers, so it has to run before the helpers that use the grid or the board. Helpers that start
 * server work step frames until the board has settled, which lets a test read the result straight
 * afterwards.
 */
#include "tests/client/shop/ShopFixture.h"

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/lobby/MainSceneManager.h"
#include "client/net/RemoteManagers.h"
#include "client/shop/PurchaseCtr.h"
#include "client/shop/ShopSceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "tools/devserver/ShopStandIn.h"

namespace PalaceClientTests {

using namespace PalaceClient;

void ShopFixture::SetUp() {
    LobbySceneFixture::SetUp();
    // The table is filled and installed before the sign-in below, because the menu's item list
    // request is answered from it.
    mCallsOut.mItems = ItemTable();
    InstallCallsOut(&mCallsOut);
    mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "-1";
    Reinstall();
    ASSERT_TRUE(StartToStartButton());
    Click("Canvas/StartGameButton");
    TypeInto("Canvas/LoginMain/Email", "alice@palace.test");
    TypeInto("Canvas/LoginMain/Password", "alice-pass");
    Click("Canvas/LoginMain/SignIn");
    // Reaching the main scene is not enough: the tests look items up at once, so all 11 must have
    // arrived.
    ASSERT_TRUE(
        StepUntil([this] { return Scene() == "mainScene" && DataCtr::Instance().itemMap.size() == 11; }));
}

void ShopFixture::TearDown() {
    // The installed pointer refers to a member of this fixture, so it is taken back before the
    // fixture goes away.
    InstallCallsOut(nullptr);
    LobbySceneFixture::TearDown();
}

std::vector<Item> ShopFixture::ItemTable() {
    std::vector<Item> items;
    // Each entry goes through the client's own mapping. One that cannot be mapped fails the test
    // and prints itself, but the loop carries on, so all bad entries are reported in one run.
    for (const nlohmann::ordered_json& entry : Palace::DevServer::ShopStandIn::ItemTable()) {
        const std::optional<Remote::Item> item = Remote::MapItem(entry);
        EXPECT_TRUE(item.has_value()) << entry.dump();
        if (item)
            items.push_back(item->ToClientItem());
    }
    return items;
}

std::string ShopFixture::LabelText(const std::string& path) const {
    Platform::SceneObject* object = mRuntime->Find(path);
    auto* label = object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
    // A missing label gives a text with the path in it, so a failed comparison shows what was not
    // found.
    return label ? label->Text() : std::string("<no label at " + path + ">");
}

bool ShopFixture::UntilNoticeButtons(PurchaseCtr& board) {
    return StepUntil([&board] {
        return board.ResultNotice->ActiveInHierarchy() && board.closeButton->ActiveSelf() && !board.Buying();
    });
}

std::string ShopFixture::LastField(const std::string& request, const std::string& field) {
    const auto sent = mServer.Control().RequestsNamed(request);
    if (sent.empty())
        return "";
    // A request without that field also gives an empty text, just like a request that was never
    // sent.
    return sent.back().Field(field).value_or("");
}

std::string LabelOf(Platform::SceneObject* object) {
    auto* label = object ? object->GetComponent<Platform::UI::UILabel>() : nullptr;
    return label ? label->Text() : std::string("<none>");
}

// Refuses objects that are hidden, also through a parent, so a test cannot click what a player
// could not see. A failed check returns from Press only; the calling test goes on.
void Press(Platform::SceneObject* object) {
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->ActiveInHierarchy()) << object->Name();
    auto* button = object->GetComponent<Platform::UI::UIButton>();
    ASSERT_NE(button, nullptr) << object->Name();
    button->Click();
}

void ShopFixture::OpenShop() {
    // Signing in may already have asked for the balance. Clearing first makes the wait below
    // depend on the shop's own request.
    mServer.Control().ClearRequests();
    Click("Canvas/BottomMenuFirstPage/Shop");
    MainSceneManager* menu = Controller<MainSceneManager>();
    ASSERT_NE(menu, nullptr);
    mShop = menu->ShopObject();
    ASSERT_NE(mShop, nullptr);
    mManager = mShop->Child(0)->GetComponent<ShopSceneManager>();
    ASSERT_NE(mManager, nullptr);
    mBoard = mManager->PurchaseBoard;
    ASSERT_TRUE(StepUntil([this] {
        return !mServer.Control().RequestsNamed("getuserbalance").empty() &&
               LabelOf(mManager->UserGoldText) != "";
    }));
}

Platform::SceneObject* ShopFixture::Grid() const {
    return mManager->Scroll_Window->FindChild("Grid");
}

void ShopFixture::ClickItem(int id) {
    Platform::SceneObject* view = Grid()->FindChild("ShopItem" + std::to_string(id));
    ASSERT_NE(view, nullptr) << id;
    Press(view->FindChild("Face"));
}

// The index follows the button stack, with 0 at the bottom. The bounds check comes first because
// the list has only as many buttons as the item has ways to pay.
void ShopFixture::ClickButton(std::size_t index) {
    ASSERT_LT(index, mBoard->purchaseButtonList.size());
    Press(mBoard->purchaseButtonList[index]->Object().FindChild("Face"));
    ASSERT_TRUE(UntilNoticeButtons(*mBoard));
}

void ShopFixture::TypeAmount(const std::string& text) {
    auto* input = mBoard->itemAmount->GetComponent<Platform::UI::UIInput>();
    input->SetValue(text);
    // The board's handler is called after the value is set, since it works from the text in the
    // field.
    mBoard->InputOnChange();
}

void ShopFixture::Confirm() {
    Press(mBoard->confirmButton);
    // This must hold before the wait starts. If the close button were still visible, the open
    // confirmation could pass for the result.
    EXPECT_FALSE(mBoard->closeButton->ActiveSelf()) << "no buttons while buying";
    ASSERT_TRUE(UntilNoticeButtons(*mBoard));
}

} // namespace PalaceClientTests
