/*
 * Checks the shop's item grid: which items become rows, where they stand and when the grid can be
 * dragged. The ShopTest cases open the shop in a signed-in scene and read the objects it built,
 * while ShopItemGrid drives a ShopItemGenerator alone on a bare runtime. The item table lives in
 * the DataCtr singleton, so a case that empties it has to fill it again before it can expect rows.
 * The last case reaches the same grid from the package scene's notice.
 */
#include "client/shop/ShopSceneManager.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/MainSceneManager.h"
#include "client/shop/PackgeSceneManeger.h"
#include "client/shop/PurchaseCtr.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "tests/client/shop/ShopFixture.h"

namespace {

using namespace PalaceClient;
using PalaceClientTests::ShopFixture;
using Platform::SceneObject;

std::string ShopLabel(SceneObject* object) {
    return PalaceClientTests::LabelOf(object);
}

using ShopTest = ShopFixture;

TEST_F(ShopTest, TheGridListsTheActiveItemsByIdFiveARowWithoutDragAtTen) {
    OpenShop();
    EXPECT_EQ(ShopLabel(mManager->UserGoldText), "1000");
    const auto views = Grid()->Children();
    ASSERT_EQ(views.size(), 10u);
    // Index 7 stands in column 2 of row 1, so x is 2 * 290 - 600 = -20 and y is 145 - 290 = -145.
    // The division by 5 is done on integers before the cast, which keeps the row number whole.
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i]->Name(), "ShopItem" + std::to_string(i + 1));
        EXPECT_EQ(views[i]->LocalPosition().x, static_cast<float>(i % 5) * 290.0f - 600.0f) << i;
        EXPECT_EQ(views[i]->LocalPosition().y, 145.0f - static_cast<float>(i / 5) * 290.0f) << i;
    }
    EXPECT_EQ(Grid()->FindChild("ShopItem11"), nullptr) << "inactive";
    EXPECT_EQ(ShopLabel(views[7]->FindChild("Price")), "120");
    // Ten items fill two rows. The drag component is still on the layer then and is switched off,
    // not removed, so callers can rely on finding it.
    EXPECT_FALSE(mManager->Scroll_Window->FindChild("Drag_layer")
                     ->GetComponent<Platform::UI::UIDragScrollView>()
                     ->Enabled());
    EXPECT_EQ(mBoard->ShadowDepth(), PurchaseCtr::DIM_NONE);
    EXPECT_EQ(mServer.Control().RequestsNamed("getuserbalance").size(), 1u);

    // Closing and opening again keeps the grid and asks the balance again.
    PalaceClientTests::Press(mShop->FindChild("ShopPanel/ShopMainScene/Close"));
    EXPECT_FALSE(mShop->ActiveSelf());
    OpenShop();
    EXPECT_TRUE(mShop->ActiveSelf());
    EXPECT_EQ(Grid()->Children().size(), 10u);
    EXPECT_EQ(mServer.Control().RequestsNamed("getuserbalance").size(), 1u);
}

TEST_F(ShopTest, AShopOpenedBeforeTheItemTableCameFillsItsGridWhenItComes) {
    // A player quicker than the menu's item request: the table is still empty when the shop opens.
    const std::map<int32_t, Item> table = DataCtr::Instance().itemMap;
    // The copy above is taken by value because this clears the singleton's own map; the refill
    // below reads from that copy.
    DataCtr::Instance().itemMap.clear();
    OpenShop();
    EXPECT_TRUE(Grid()->Children().empty());
    std::vector<Item> items;
    for (const auto& [id, item] : table)
        items.push_back(item);
    DataCtr::Instance().AddItems(items);
    StepFrames(2);
    EXPECT_EQ(Grid()->Children().size(), 10u);
    StepFrames(2);
    EXPECT_EQ(Grid()->Children().size(), 10u) << "built once";
}

TEST(ShopItemGrid, SortsWhateverTheTableOrderAndKeepsDragFromEleven) {
    Platform::Runtime runtime;
    SceneObject* root = runtime.CreateObject("Root");
    auto* generator = root->AddComponent<ShopItemGenerator>();
    generator->grid = root->CreateChild("Grid");
    generator->Drag_layer = root->CreateChild("Drag_layer");
    auto* drag = generator->Drag_layer->AddComponent<Platform::UI::UIDragScrollView>();
    std::vector<Item> items;
    // Ids go in from 11 down to 1, so a grid that kept the table's order would begin with
    // ShopItem11 and fail the check on the front row.
    for (int32_t id = 11; id >= 1; --id)
        items.push_back(Item{id, {{"point", id}}, true, {}});
    generator->ShowAllItem(items);
    const auto views = generator->grid->Children();
    ASSERT_EQ(views.size(), 11u);
    EXPECT_EQ(views.front()->Name(), "ShopItem1");
    EXPECT_EQ(views.back()->Name(), "ShopItem11");
    // The eleventh item has index 10 and opens the third row, at 145 - 580 = -435.
    EXPECT_EQ(views.back()->LocalPosition().y, 145.0f - 2 * 290.0f);
    EXPECT_TRUE(drag->Enabled());
}

} // namespace

namespace {

TEST_F(ShopTest, TheNotEnoughItemNoticeOpensTheShopOverAnotherScene) {
    Click("Canvas/BottomMenuFirstPage/Turn");
    Click("Canvas/BottomMenuSecondPage/Package");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "packageScene"; }));
    SceneObject* host = mRuntime->Find(PackgeSceneManeger::OBJECT_NAME);
    ASSERT_NE(host, nullptr);
    auto* package = host->GetComponent<PackgeSceneManeger>();
    ASSERT_TRUE(StepUntil([package] { return package->isItemGenerated; }));
    package->OnDisplayingNotEnoughItemNotice(std::nullopt);
    mServer.Control().ClearRequests();
    Click("Canvas/Notice/Window/Right");
    SceneObject* shop = package->ShopObject();
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->ActiveInHierarchy());
    // The manager component sits on the first child of the shop object, not on the object itself.
    auto* manager = shop->Child(0)->GetComponent<ShopSceneManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Scroll_Window->FindChild("Grid")->Children().size(), 10u);
    // The gold text is polled for, unlike the grid above, which has to be full right after the
    // click.
    ASSERT_TRUE(StepUntil([manager] { return ShopLabel(manager->UserGoldText) == "1000"; }));
}

} // namespace
