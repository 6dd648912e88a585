#include "client/shop/PackgeSceneManeger.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/shop/PurchaseCtr.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "tests/client/shop/ShopFixture.h"

namespace {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;
using PalaceClientTests::LabelOf;
using PalaceClientTests::Press;
using PalaceClientTests::ShopFixture;
using Platform::SceneObject;

std::string PackageText(const std::string& key) {
    return WordParser::Instance().getText(key);
}

// The item views alone, over a bare generator.
class PackageGridTest : public ShopFixture {
protected:
    // The base set-up goes first because it prepares the runtime that creates the root object. The
    // grid is assigned before any answer is shown, as the views become its children.
    void SetUp() override {
        ShopFixture::SetUp();
        SceneObject* root = mRuntime->CreateObject("Root");
        mGenerator = root->AddComponent<PackageItemGenerator>();
        mGenerator->grid = root->CreateChild("Grid");
    }
    // Views are found by the item id in their name, so an id without a view gives null, which the
    // check for item 42 relies on.
    SceneObject* View(const std::string& id) const { return mGenerator->grid->FindChild("PackgeItem" + id); }
    PackageItemGenerator* mGenerator = nullptr;
};

TEST_F(PackageGridTest, ViewsFollowTheAnswersOrderFiveARowAtScaleTwo) {
    // The ordered JSON type keeps the keys as written: 3, 8, 99, 1, 2, 6. The default nlohmann
    // type would sort them and put 1 first, and the position checks would fail.
    mGenerator->ShowAllItem(Json::parse(R"({"data":{"3":5,"8":1,"99":2,"1":4,"2":7,"6":1}})"));
    const auto views = mGenerator->grid->Children();
    ASSERT_EQ(views.size(), 6u);
    EXPECT_EQ(views[0]->Name(), "PackgeItem3");
    EXPECT_EQ(views[0]->LocalPosition().x, -540.0f);
    EXPECT_EQ(views[0]->LocalPosition().y, 145.0f);
    EXPECT_EQ(views[1]->Name(), "PackgeItem8");
    EXPECT_EQ(views[1]->LocalPosition().x, -270.0f);
    EXPECT_EQ(views[0]->LocalScale().x, 2.0f);
    // The sixth view starts the second row: x returns to -540 and y drops by 290, from 145 to
    // -145. Within a row the views stand 270 apart.
    EXPECT_EQ(views[5]->LocalPosition().x, -540.0f);
    EXPECT_EQ(views[5]->LocalPosition().y, -145.0f);
    EXPECT_EQ(LabelOf(View("3")->FindChild("Label")), PackageText("ITEM_NAME_3") + ":5");
    EXPECT_EQ(LabelOf(View("8")->FindChild("Label")), PackageText("ITEM_NAME_8") + ":1");
    // An item the item table lacks.
    EXPECT_EQ(LabelOf(View("99")->FindChild("Label")), "Undifined2");

    // A later answer only updates amounts; an item it no longer lists owns none.
    mGenerator->RefreshAllItem(Json::parse(R"({"data":{"3":6,"42":1}})"));
    EXPECT_EQ(mGenerator->grid->Children().size(), 6u);
    EXPECT_EQ(LabelOf(View("3")->FindChild("Label")), PackageText("ITEM_NAME_3") + ":6");
    EXPECT_EQ(LabelOf(View("8")->FindChild("Label")), PackageText("ITEM_NAME_8") + ":0");
    EXPECT_EQ(View("42"), nullptr);

    // Unlike a refresh, which keeps all six views above, showing an answer without items empties
    // the grid. The check waits one frame so that views removed during the frame are no longer
    // counted.
    mGenerator->ShowAllItem(Json::parse(R"({"data":{}})"));
    StepFrames(1);
    EXPECT_TRUE(mGenerator->grid->Children().empty());
}

class PackageSceneTest : public ShopFixture {
protected:
    // The package button is on the second menu page, so the page is turned first. A failed
    // assertion here leaves only this helper, not the test that called it.
    void EnterPackage() {
        Click("Canvas/BottomMenuFirstPage/Turn");
        Click("Canvas/BottomMenuSecondPage/Package");
        ASSERT_TRUE(StepUntil([this] { return Package() != nullptr && Package()->isItemGenerated; }));
        ASSERT_TRUE(StepUntil([this] { return LabelOf(Package()->UserInfo->Child(1)) == "1000"; }));
    }
    // Gives null while the scene object does not exist, so the wait in EnterPackage can poll it
    // before the scene has opened.
    PackgeSceneManeger* Package() const {
        SceneObject* object = mRuntime->Find(PackgeSceneManeger::OBJECT_NAME);
        return object ? object->GetComponent<PackgeSceneManeger>() : nullptr;
    }
};

TEST_F(PackageSceneTest, BuyingMoreFromTheInfoBoardRefreshesTheViewAndTheBoard) {
    EnterPackage();
    PackgeSceneManeger* package = Package();
    PurchaseCtr* board = package->PurchaseBoard;
    EXPECT_FALSE(package->InfoBoard->ActiveSelf());
    EXPECT_EQ(board->ShadowDepth(), PurchaseCtr::DIM_NONE);
    // This pointer is used again after the purchase, which works because a refresh changes the
    // amount in the existing view and does not build a new one.
    SceneObject* view = package->Scroll_Window->FindChild("Grid/PackgeItem1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LabelOf(view->FindChild("Label")), PackageText("ITEM_NAME_1") + ":3");

    Press(view->FindChild("Face"));
    EXPECT_TRUE(package->InfoBoard->ActiveSelf());
    EXPECT_EQ(package->onClickItemID, 1);
    EXPECT_EQ(board->ShadowDepth(), PurchaseCtr::DIM_INFO_BOARD);
    EXPECT_EQ(LabelOf(package->InfoBoard->Child(1)), PackageText("ITEM_NAME_1") + " : 3");

    Press(package->InfoBoard->FindChild("BuyMore"));
    EXPECT_TRUE(board->PurchaseNotice->ActiveInHierarchy());
    EXPECT_EQ(board->managerName, PurchaseCtr::PACKAGE_HOST);
    // Opening the purchase notice over the info board leaves the depth unchanged, whereas opening
    // it from the shop gives DIM_DETAIL.
    EXPECT_EQ(board->ShadowDepth(), PurchaseCtr::DIM_INFO_BOARD);
    Press(board->purchaseButtonList.at(0)->Object().FindChild("Face"));
    ASSERT_TRUE(UntilNoticeButtons(*board));
    // Cleared after the confirmation has opened, so the fields read below come from the purchase
    // alone.
    mServer.Control().ClearRequests();
    Press(board->confirmButton);
    ASSERT_TRUE(UntilNoticeButtons(*board));
    EXPECT_EQ(LastField("marketplacebuyitem", "itemQuantity"), "1");
    // The refresh reaches the view and, through the repeated click, the info board.
    ASSERT_TRUE(
        StepUntil([&] { return LabelOf(view->FindChild("Label")) == PackageText("ITEM_NAME_1") + ":4"; }));
    // There is no further wait here: the board must already be up to date when the view shows its
    // new amount.
    EXPECT_EQ(LabelOf(package->InfoBoard->Child(1)), PackageText("ITEM_NAME_1") + " : 4");
    ASSERT_TRUE(StepUntil([&] { return LabelOf(package->UserInfo->Child(1)) == "950"; }));

    // The layers are closed from the top down: result, purchase detail, info board. Each step must
    // uncover the depth of the layer below it.
    Press(board->closeButton);
    EXPECT_EQ(board->ShadowDepth(), PurchaseCtr::DIM_DETAIL);
    Press(board->PurchaseNotice->FindChild("Window/Close"));
    EXPECT_EQ(board->ShadowDepth(), PurchaseCtr::DIM_INFO_BOARD) << "the info board is still open";
    Press(package->InfoBoard->FindChild("Close"));
    EXPECT_EQ(board->ShadowDepth(), PurchaseCtr::DIM_NONE);

    // Using an item opens the card drawing, whatever the item.
    Press(view->FindChild("Face"));
    Press(package->InfoBoard->FindChild("Use"));
    ASSERT_TRUE(StepUntil([this] { return Scene() == "cardDrawingScene"; }));
}

TEST_F(PackageSceneTest, AFailedAnswerChangesNothing) {
    EnterPackage();
    // The faults are set only after the scene has loaded, so there are good values on screen to
    // keep. One request is refused with a message, the other fails at the HTTP level.
    Fault("getuserpackage", Palace::DevServer::RestFault::Kind::FAIL, "ERROR_INVALID_PARAMETER");
    Fault("getuserbalance", Palace::DevServer::RestFault::Kind::HTTP_500, "down");
    Package()->SetItemInfo();
    Package()->SetUserInfo();
    // A failed request changes nothing that could be waited for, so a fixed number of frames is
    // stepped instead.
    StepFrames(30);
    SceneObject* view = Package()->Scroll_Window->FindChild("Grid/PackgeItem1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LabelOf(view->FindChild("Label")), PackageText("ITEM_NAME_1") + ":3");
    EXPECT_EQ(LabelOf(Package()->UserInfo->Child(1)), "1000");
}

} // namespace
