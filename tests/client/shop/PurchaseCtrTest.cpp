#include "client/shop/PurchaseCtr.h"

#include <gtest/gtest.h>

#include "client/foundation/WordParser.h"
#include "client/shop/ShopSceneManager.h"
#include "engine/foundation/QVString.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIInput.h"
#include "tests/client/shop/ShopFixture.h"

namespace {

using namespace PalaceClient;
using GameplayEngine::QVString;
using PalaceClientTests::LabelOf;
using PalaceClientTests::Press;
using PalaceClientTests::ShopFixture;
using Platform::SceneObject;
using ButtonType = PurchaseRules::PurchaseButtonType;

// Expected texts come from the client's own text table, so the tests check which key is shown and
// not its wording.
std::string BoardText(const std::string& key) {
    return WordParser::Instance().getText(key);
}

using PurchaseBoardTest = ShopFixture;

TEST_F(PurchaseBoardTest, ButtonsStackUpwardInTheOrderPointGoldConversions) {
    OpenShop();
    // Item 7 can be bought with points, with gold and through two conversions, so one click shows
    // every kind of button.
    ClickItem(7);
    EXPECT_TRUE(mBoard->PurchaseNotice->ActiveInHierarchy());
    EXPECT_EQ(mBoard->ShadowDepth(), PurchaseCtr::DIM_DETAIL);
    // The escaped bytes are the UTF-8 form of a full-width colon. The price stands in a literal of
    // its own because a hex escape takes in every hex digit that follows, and would swallow the
    // 40.
    EXPECT_EQ(LabelOf(mBoard->detailLabel), BoardText("ITEM_NAME_7") + ", " + BoardText("SELLING_PRICE") +
                                                "\xef\xbc\x9a" + "40 " + BoardText("GOLD") + "\n" +
                                                BoardText("ITEM_DESCRIPTION_7"));
    const auto& buttons = mBoard->purchaseButtonList;
    ASSERT_EQ(buttons.size(), 4u);
    const ButtonType order[] = {ButtonType::Point, ButtonType::Gold, ButtonType::Conversion,
                                ButtonType::Conversion};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->mType, order[i]) << i;
        EXPECT_EQ(buttons[i]->Object().LocalPosition().y, 110.0f * static_cast<float>(i)) << i;
    }
    // 6 jade make 2 fans: 3 a fan; two inputs show no price but ask for a click.
    EXPECT_EQ(buttons[2]->mPrice, 3);
    EXPECT_TRUE(buttons[2]->costView->ActiveSelf());
    EXPECT_FALSE(buttons[3]->costView->ActiveSelf());
    EXPECT_EQ(LabelOf(buttons[3]->subtitleLabel), BoardText("ITEM_CONVERSION_CLICK_FOR_MORE_DETAIL"));
    EXPECT_EQ(LabelOf(buttons[0]->descriptionLabel), BoardText("BUY_WITH_GOLD"));

    // Another item rebuilds the buttons and the amount starts at 1 again.
    Press(mBoard->PurchaseNotice->FindChild("Window/Plus"));
    ClickItem(1);
    ASSERT_EQ(mBoard->purchaseButtonList.size(), 1u);
    EXPECT_EQ(mBoard->units, 1);
    EXPECT_EQ(LabelOf(mBoard->purchaseButtonList[0]->priceTag), "50");
    // Two presses take the amount from 1 to 3, and 3 times 50 is 150, on the button and in the
    // total alike.
    Press(mBoard->PurchaseNotice->FindChild("Window/Plus"));
    Press(mBoard->PurchaseNotice->FindChild("Window/Plus"));
    EXPECT_EQ(LabelOf(mBoard->purchaseButtonList[0]->priceTag), "150");
    EXPECT_EQ(LabelOf(mBoard->totalAmount), "150");
    // Closing the detail puts the amount back and lifts the dimming.
    Press(mBoard->PurchaseNotice->FindChild("Window/Close"));
    EXPECT_FALSE(mBoard->PurchaseNotice->ActiveSelf());
    EXPECT_EQ(mBoard->units, 1);
    EXPECT_EQ(mBoard->ShadowDepth(), PurchaseCtr::DIM_NONE);
}

TEST_F(PurchaseBoardTest, TheAmountStaysWithinItsBounds) {
    OpenShop();
    ClickItem(1);
    // The rows run in order and depend on each other: "twelve" is expected to give 12 because the
    // row before it left 12 on the board.
    const struct {
        const char* mTyped;
        int mUnits;
    } rows[] = {{"1000", 200}, {"-3", 0}, {"12", 12}, {"twelve", 12}};
    for (const auto& row : rows) {
        TypeAmount(row.mTyped);
        EXPECT_EQ(mBoard->units, row.mUnits) << row.mTyped;
        // A text that is no number puts the amount back in the field.
        EXPECT_EQ(mBoard->itemAmount->GetComponent<Platform::UI::UIInput>()->Value(),
                  std::to_string(row.mUnits));
        // The button holds an amount of its own, which has to follow the board's or its price
        // would be stale.
        EXPECT_EQ(mBoard->purchaseButtonList[0]->mUnits, row.mUnits);
    }
    // The buttons obey the same bounds as the typed text: Plus stops at 200 and Minus at 0.
    TypeAmount("200");
    Press(mBoard->PurchaseNotice->FindChild("Window/Plus"));
    EXPECT_EQ(mBoard->units, 200);
    TypeAmount("0");
    Press(mBoard->PurchaseNotice->FindChild("Window/Minus"));
    EXPECT_EQ(mBoard->units, 0);
}

TEST_F(PurchaseBoardTest, BuyingThreeWithPointsShowsTheBalanceSpendsPointsAndRefreshesTheShop) {
    OpenShop();
    ClickItem(2);
    // Item 2 costs 20 points, so three cost 60: the confirmation names 60 against a balance of
    // 1000, and the shop ends at 940.
    TypeAmount("3");
    mServer.Control().ClearRequests();
    ClickButton(0);
    // Points are asked for as item -2, the same number that the purchase below sends as its
    // currency.
    EXPECT_EQ(LastField("getitembalance", "itemID"), "-2");
    EXPECT_EQ(mBoard->ShadowDepth(), PurchaseCtr::DIM_NOTICE);
    EXPECT_TRUE(mBoard->confirmButton->ActiveSelf());
    const std::string points = BoardText("MARKET_UNIT_POINT");
    EXPECT_EQ(mBoard->ResultText(),
              QVString::Format(BoardText("MARKET_BUY1"), {60, points, 3, BoardText("ITEM_NAME_2")}) + "\n" +
                  QVString::Format(BoardText("MARKET_BALANCE"), {1000, points}));
    Confirm();
    EXPECT_EQ(LastField("marketplacebuyitem", "itemQuantity"), "3");
    EXPECT_EQ(LastField("marketplacebuyitem", "currencyID"), "-2");
    EXPECT_EQ(LastField("marketplacebuyitem", "itemID"), "2");
    // Item 2 has its own success text.
    EXPECT_EQ(mBoard->ResultText(), BoardText("SUCCESS_PURCHASE_2"));
    EXPECT_FALSE(mBoard->confirmButton->ActiveSelf());
    // The new balance arrives after the result is shown, so it has to be waited for.
    ASSERT_TRUE(StepUntil([this] { return LabelOf(mManager->UserGoldText) == "940"; }));

    // Closing the result returns to the detail and asks the balance once more.
    mServer.Control().ClearRequests();
    Press(mBoard->closeButton);
    EXPECT_FALSE(mBoard->ResultNotice->ActiveSelf());
    EXPECT_EQ(mBoard->ShadowDepth(), PurchaseCtr::DIM_DETAIL);
    // Ten frames leave time for an unwanted second request to appear before the count is checked.
    StepFrames(10);
    EXPECT_EQ(mServer.Control().RequestsNamed("getuserbalance").size(), 1u);
    EXPECT_TRUE(mServer.Control().RequestsNamed("marketplacebuyitem").empty());
}

TEST_F(PurchaseBoardTest, EachKindSpendsItsCurrencyAndAsksItsOwnBalance) {
    OpenShop();
    // mButton is the index in the board's button stack. For points and gold the balance item and
    // the currency are the same number. A conversion asks for the balance of its input, here item
    // 3, but pays with the conversion's own id, 401.
    const struct {
        int mItem;
        std::size_t mButton;
        const char* mBalanceItem;
        const char* mCurrency;
        std::string mCurrencyName;
        std::string mResult;
    } rows[] = {
        {1, 0, "-2", "-2", BoardText("MARKET_UNIT_POINT"),
         BoardText("SUCCESS_PURCHASE_ITEM")}, // no text of its own
        {2, 1, "-1", "-1", BoardText("MARKET_UNIT_GOLD"), BoardText("SUCCESS_PURCHASE_2")},
        // Alice owns no jade: the refusal's message is shown.
        {4, 2, "3", "401", BoardText("MARKET_UNIT_GENERAL") + BoardText("ITEM_NAME_3"),
         BoardText("ERROR_MARKET_NOT_ENOUGH_ITEM")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mItem);
        ClickItem(row.mItem);
        mServer.Control().ClearRequests();
        ClickButton(row.mButton);
        EXPECT_EQ(LastField("getitembalance", "itemID"), row.mBalanceItem);
        // This still reads the confirmation, which names the currency. After Confirm the same text
        // field holds the result.
        EXPECT_NE(mBoard->ResultText().find(row.mCurrencyName), std::string::npos) << mBoard->ResultText();
        Confirm();
        EXPECT_EQ(LastField("marketplacebuyitem", "currencyID"), row.mCurrency);
        EXPECT_EQ(mBoard->ResultText(), row.mResult);
        // The result lies over the detail, so it is closed first. Closing both lets each row start
        // from a closed board.
        Press(mBoard->closeButton);
        Press(mBoard->PurchaseNotice->FindChild("Window/Close"));
    }
}

TEST_F(PurchaseBoardTest, FailuresStillConfirmAndShowTheServersWordOrTheGeneralOne) {
    OpenShop();
    ClickItem(1);
    // No balance: the confirmation opens without its balance line and can be confirmed.
    Fault("getitembalance", Palace::DevServer::RestFault::Kind::FAIL, "ERROR_INVALID_PARAMETER");
    ClickButton(0);
    // The expected text ends after the purchase line, with no line break or balance line, since no
    // balance was received.
    EXPECT_EQ(mBoard->ResultText(),
              QVString::Format(BoardText("MARKET_BUY1"),
                               {50, BoardText("MARKET_UNIT_POINT"), 1, BoardText("ITEM_NAME_1")}));
    Fault("marketplacebuyitem", Palace::DevServer::RestFault::Kind::FAIL, "ERROR_NOT_ENOUGH_POINT");
    Confirm();
    EXPECT_EQ(mBoard->ResultText(), BoardText("ERROR_NOT_ENOUGH_POINT"));
    Press(mBoard->closeButton);

    // No answer at all: the general failure text; the balance is asked again all the same.
    Fault("marketplacebuyitem", Palace::DevServer::RestFault::Kind::HTTP_500, "down");
    ClickButton(0);
    // Cleared once the confirmation is open, so a balance request seen later must come from the
    // failed purchase.
    mServer.Control().ClearRequests();
    Confirm();
    EXPECT_EQ(mBoard->ResultText(), BoardText("ERROR_MARKET_PURCHASE_ERROR"));
    StepFrames(10);
    EXPECT_FALSE(mServer.Control().RequestsNamed("getuserbalance").empty());
    Press(mBoard->closeButton);

    // An amount of 0 is sent unchanged, and the stand-in refuses it with its message.
    mServer.Control().ClearFaults();
    TypeAmount("0");
    ClickButton(0);
    Confirm();
    EXPECT_EQ(LastField("marketplacebuyitem", "itemQuantity"), "0");
    EXPECT_EQ(mBoard->ResultText(), BoardText("ERROR_MARKET_ZERO_QUANTITY"));
}

TEST_F(PurchaseBoardTest, TheConfirmationFromTheLabelsBuysWhatItShows) {
    OpenShop();
    ClickItem(2);
    // A gold confirmation first leaves its values behind...
    ClickButton(1);
    Press(mBoard->closeButton);
    // ...but the confirmation opened from the labels buys its own amount in points.
    TypeAmount("4");
    // Called directly and not through a price button, so no button sets the amount or the
    // currency. The confirmation must take them from the board: 4 times 20 is 80 points, not the
    // gold values left from before.
    mBoard->PurchasingItem();
    EXPECT_EQ(mBoard->ShadowDepth(), PurchaseCtr::DIM_NOTICE);
    EXPECT_EQ(mBoard->ResultText(),
              QVString::Format(BoardText("MARKET_BUY1"),
                               {80, BoardText("MARKET_UNIT_POINT"), 4, BoardText("ITEM_NAME_2")}));
    Confirm();
    EXPECT_EQ(LastField("marketplacebuyitem", "itemQuantity"), "4");
    EXPECT_EQ(LastField("marketplacebuyitem", "currencyID"), "-2");
    // The balance confirms that points were spent: 1000 less 80 is 920.
    ASSERT_TRUE(StepUntil([this] { return LabelOf(mManager->UserGoldText) == "920"; }));
}

TEST_F(PurchaseBoardTest, ANegativeAmountNeverReachesTheServerAndAMissingItemLeavesTheBoard) {
    OpenShop();
    ClickItem(1);
    mServer.Control().ClearRequests();
    // Kept as a named local so that it is still alive during the frames stepped below, while the
    // routine may be using it.
    PurchaseCtr::PointPurchaseImpl kind(*mBoard);
    // The purchase is started directly because the amount field would turn -1 into 0, and the
    // negative amount would never get this far.
    mBoard->StartRoutine(kind.InitiatePurchase(-1, 0));
    StepFrames(10);
    EXPECT_TRUE(mServer.Control().RequestsNamed("getitembalance").empty());
    EXPECT_TRUE(mServer.Control().RequestsNamed("marketplacebuyitem").empty());
    EXPECT_FALSE(mBoard->ResultNotice->ActiveSelf());

    // Item 99 is not in the item table, so the board must keep item 1 and its single button and
    // not show a half-filled detail.
    mBoard->ShowItemDetail(99, PurchaseCtr::SHOP_HOST);
    EXPECT_EQ(mBoard->item.itemID, 1);
    EXPECT_EQ(mBoard->purchaseButtonList.size(), 1u);
}

} // namespace
