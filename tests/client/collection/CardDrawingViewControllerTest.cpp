#include "client/collection/CardDrawingViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/collection/CardGroupUtil.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/PlaceholderScenes.h"
#include "client/foundation/WordParser.h"
#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/collection/CollectionTestSupport.h"
#include "tools/devserver/CollectionStandIn.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;

// The text is split at commas and just the parts that are whole numbers are kept: in "x,102000,7y"
// both x and 7y are dropped, so digits followed by a letter do not count. A missing field, an
// empty text, a field that is not a string and a null answer give an empty list and no error, so a
// caller can walk the result without testing it first.
TEST(CardDrawingRewards, TypeIdsComeFromTheRewardsText) {
    const struct {
        const char* mAnswer;
        std::vector<int> mIds;
    } rows[] = {
        {R"({"rewards":"100100,101900"})", {100100, 101900}},
        {R"({"rewards":"100100"})", {100100}},
        {R"({"rewards":""})", {}},
        {R"({"rewards":"x,102000,7y"})", {102000}},
        {R"({"result":"success"})", {}},
        {R"({"rewards":[1,2]})", {}},
    };
    for (const auto& row : rows) {
        const Json answer = Json::parse(row.mAnswer);
        EXPECT_EQ(CardDrawingSetInfoContainer::Rewards(&answer), row.mIds) << row.mAnswer;
    }
    EXPECT_TRUE(CardDrawingSetInfoContainer::Rewards(nullptr).empty());
}

// Saving gives back the same text character for character, which fixes the key order and keeps
// empty fields such as those of pool b. Valid JSON is refused too when the outer value is not an
// object, SetList is not an array or an element is not an object. Refusals are std::runtime_error;
// the JSON library's own parse error does not derive from that, so it cannot simply be let
// through.
TEST(CardDrawingPoolFile, ReadsBackWhatItWritesAndRefusesOtherTexts) {
    const std::string text =
        R"({"SetList":[{"PoolID":"a","ImagePath":"Texture/x","Title":"A","Content":"first"},{"PoolID":"b","ImagePath":"","Title":"B","Content":""}]})";
    const CardDrawingSetList list = CardDrawingSetList::CreateFromJSON(text);
    ASSERT_EQ(list.SetList.size(), 2u);
    EXPECT_EQ(list.SetList[1].PoolID, "b");
    EXPECT_EQ(list.SaveToString(), text);
    for (const char* bad : {"", "not json", "[]", R"({"SetList":{}})", R"({"SetList":[3]})"})
        EXPECT_THROW(CardDrawingSetList::CreateFromJSON(bad), std::runtime_error) << bad;
}

// Scene 2 against the REST stand-in for a new player without cards or groups.
class CardDrawingScene : public CollectionStandInFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartAndSignIn("drawer@palace.test", "drawer-pass", "Drawer"));
        // The menu loads the groups before a draw; the new player has none.
        bool loaded = false;
        mHost.Start(DataCtr::Instance().ReloadingCardGroups(
            [&](const std::vector<std::string>&) { loaded = true; }, {}));
        ASSERT_TRUE(StepUntil([&] { return loaded; }));
        // Registration has to come before LoadScene, which looks the scene up by its name.
        CardDrawingViewController::Register(*mRuntime);
        PlaceholderScenes::Register(*mRuntime);
        ASSERT_TRUE(mRuntime->Scenes().LoadScene(SceneControllerBase::CARD_DRAWING));
        StepFrames(3);
        ASSERT_NE(Scene(), nullptr);
        // Sign-in and loading have sent requests of their own. Clearing them last lets the tests
        // count from zero.
        mServer.Control().ClearRequests();
    }
    // Looked up again on each call, so no pointer is kept across a scene change; it is null when
    // the scene object is not there. Panel and Shown use the result directly and rely on the
    // assertion in SetUp.
    CardDrawingViewController* Scene() const {
        Platform::SceneObject* object = mRuntime->Find("Communication");
        return object ? object->GetComponent<CardDrawingViewController>() : nullptr;
    }
    CardDrawingSetInfoContainer* Panel() const { return Scene()->Panels().front(); }
    // Presses a draw button and waits until the answer is handled and the owned cards are loaded again.
    void Draw(const char* button) {
        // The three counts are taken before the click because the waits below look for growth, not
        // for fixed totals. That lets a test draw several times.
        const std::size_t before = mServer.Control().RequestsNamed("getcardinfo").size();
        const std::size_t asked = mServer.Control().RequestsNamed("gacha").size();
        const std::size_t notices = Scene()->Notices().size();
        Panel()->Object().FindChild(button)->GetComponent<Platform::UI::UIButton>()->Click();
        EXPECT_FALSE(Panel()->ButtonsEnabled()); // no second draw while one is on its way
        // Both conditions are needed: the request count shows that this draw was sent, and the
        // buttons come back on once its answer has been handled.
        ASSERT_TRUE(StepUntil([&] {
            return mServer.Control().RequestsNamed("gacha").size() > asked && Panel()->ButtonsEnabled();
        }));
        // A refusal adds a notice and leaves the owned cards as they were, so no reload is waited
        // for in that case.
        const bool refused = Scene()->Notices().size() > notices;
        if (!refused) {
            ASSERT_TRUE(
                StepUntil([&] { return mServer.Control().RequestsNamed("getcardinfo").size() > before; }));
        }
        StepFrames(10);
    }
    // The cards are in the grid from the start and inactive until revealed, so the active children
    // are the ones revealed so far.
    std::vector<Platform::SceneObject*> Shown() const {
        std::vector<Platform::SceneObject*> shown;
        for (Platform::SceneObject* card : Panel()->Result()->UIGrid->Children())
            if (card->ActiveSelf())
                shown.push_back(card);
        return shown;
    }
};

TEST_F(CardDrawingScene, ThreePoolsSit2340ApartAndDrag) {
    const auto panels = Scene()->Panels();
    ASSERT_EQ(panels.size(), 3u);
    // For the indexes 0, 1 and 2 this gives x = 0, 2340 and 4680.
    for (std::size_t i = 0; i < panels.size(); ++i)
        EXPECT_FLOAT_EQ(panels[i]->Object().LocalPosition().x, 2340.0f * static_cast<float>(i));
    EXPECT_EQ(panels[0]->mCardDrawingSetInfo.PoolID, "court");
    EXPECT_TRUE(Scene()->DrawingSetDragView->GetComponent<Platform::UI::UIScrollView>()->mDragEnabled);
}

TEST_F(CardDrawingScene, OnePoolShowsWithoutDragging) {
    CardDrawingSetList one;
    one.SetList.push_back({"solo", "Texture/missing", "Solo", "Only this pool."});
    // ShowPools has already run for three pools when the list is changed. Calling it again must
    // replace those panels and not add to them, which the count of one below proves.
    Scene()->mCardDrawingSetList = one;
    Scene()->ShowPools();
    StepFrames(2);
    const auto panels = Scene()->Panels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_FLOAT_EQ(panels[0]->Object().LocalPosition().x, 0.0f);
    EXPECT_EQ(panels[0]->mCardDrawingSetInfo.PoolID, "solo");
    EXPECT_FALSE(Scene()->DrawingSetDragView->GetComponent<Platform::UI::UIScrollView>()->mDragEnabled);
}

TEST_F(CardDrawingScene, TenCardsFormTwoRowsRevealedOneByOne) {
    Draw("DrawTenButton");
    // The request is a form, so the count and the flag are compared as text. The pool is that of
    // the first panel, whose button was pressed.
    const auto gacha = mServer.Control().RequestsNamed("gacha").front();
    EXPECT_EQ(gacha.Field("quantity"), "10");
    EXPECT_EQ(gacha.Field("poolId"), "court");
    EXPECT_EQ(gacha.Field("isVIP"), "false");
    CardDrawingResultManager* result = Panel()->Result();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->mDrawedCards.size(), 10u);
    // Two rows of five: the second row starts at the sixth card, lower by the row step.
    const auto position = [&](int i) {
        return result->mDrawedCards[static_cast<std::size_t>(i)]
            .mCardDisplayContainer->Object()
            .LocalPosition();
    };
    EXPECT_FLOAT_EQ(position(0).y, 145.0f);
    EXPECT_FLOAT_EQ(position(4).y, 145.0f);
    // y grows upwards, so the row step is negative and the second row lies at 145 plus mRangeY.
    EXPECT_FLOAT_EQ(position(5).y, position(0).y + result->mRangeY);
    EXPECT_LT(result->mRangeY, 0.0f);
    EXPECT_FLOAT_EQ(position(5).x, position(0).x);
    EXPECT_FLOAT_EQ(position(0).x, -500.0f);
    // The ten cards exist and have their places before the first reveal, but none of them is
    // active yet.
    EXPECT_TRUE(Shown().empty());
    // Dragging and the scroll bar come on with the fifth card, when the first row is full, and
    // stay on to the tenth: off at reveal 4, on at 5. The next button is still there before the
    // tenth reveal and gone after it.
    for (int reveal = 1; reveal <= 10; ++reveal) {
        ASSERT_TRUE(result->NextCardButton->ActiveSelf()) << reveal;
        result->OnShowNextCard();
        EXPECT_EQ(Shown().size(), static_cast<std::size_t>(reveal));
        EXPECT_EQ(result->DragEnabled(), reveal >= 5) << reveal;
        EXPECT_EQ(result->ScrollBar->ActiveSelf(), reveal >= 5) << reveal;
    }
    EXPECT_FALSE(result->NextCardButton->ActiveSelf());
    result->Dismiss();
    EXPECT_FALSE(result->Dialog->ActiveSelf());
}

TEST_F(CardDrawingScene, ARevealGrowsTheCardUnderABurstThatGoesAway) {
    Draw("DrawTenButton");
    CardDrawingResultManager* result = Panel()->Result();
    ASSERT_EQ(result->LiveEffects(), 1) << "the opening burst";
    EXPECT_EQ(result->mLastEffect, "CardShowBoomSpecial");
    // The first drawn card is the starter king, an SSR: its burst is the other one and carries its picture.
    result->OnShowNextCard();
    EXPECT_EQ(result->mLastEffect, "CardShowBoomNormal");
    Platform::SceneObject* burst = mRuntime->Find("CardEffectCamera/CardShowBoomNormal");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->Children().front()->GetComponent<Platform::UI::UISprite>()->mPicture,
              result->mDrawedCards[0].mCardDisplayContainer->BaseImage->mPicture);
    Platform::SceneObject& card = result->mDrawedCards[0].mCardDisplayContainer->Object();
    // The full size is read from the result manager, so the check holds for whatever scale it has
    // chosen for ten cards.
    const Platform::Vec3 full{result->mCardDisplayScaleX, result->mCardDisplayScaleY, 1};
    // One frame in, the card must still be under 0.6 of its full width, which tells a card that
    // grows from one put up at full size.
    StepFrames(1);
    EXPECT_LT(card.LocalScale().x, full.x * 0.6f) << "the card starts small";
    // On the stepped clock: the card reaches its size, then the bursts are destroyed after their time.
    StepFrames(static_cast<int>(CardDrawingResultManager::REVEAL_SECONDS * 60) + 2);
    EXPECT_FLOAT_EQ(card.LocalScale().x, full.x);
    // The growth is over while the opening burst and the card's own burst are both still alive, so
    // a burst has to last longer than a reveal.
    EXPECT_EQ(result->LiveEffects(), 2);
    // Seconds times 60 gives the number of frames to step. The cast drops a fraction of a frame,
    // and the two extra frames make up for it.
    StepFrames(static_cast<int>(CardDrawingResultManager::EFFECT_LIFETIME_SECONDS * 60) + 2);
    EXPECT_EQ(result->LiveEffects(), 0);
    // The count and the scene must agree: the burst is gone from the scene, not just left out of
    // the count.
    EXPECT_EQ(mRuntime->Find("CardEffectCamera/CardShowBoomNormal"), nullptr);
}

TEST_F(CardDrawingScene, OneCardNeverDrags) {
    Draw("DrawOneButton");
    CardDrawingResultManager* result = Panel()->Result();
    ASSERT_EQ(result->mDrawedCards.size(), 1u);
    // One reveal uses up the result, so the next button goes at once, and a single card stays
    // below the five at which dragging comes on.
    result->OnShowNextCard();
    EXPECT_FALSE(result->NextCardButton->ActiveSelf());
    EXPECT_FALSE(result->DragEnabled());
}

TEST_F(CardDrawingScene, TheFirstDrawMakesOneSmallDefaultGroupAndLaterDrawsLeaveItAlone) {
    Draw("DrawTenButton");
    // The new group's save goes to the recorded calls out. By the time it is there, the activation
    // request has been sent as well.
    ASSERT_TRUE(StepUntil([&] { return !mCallsOut.mCardGroupUpdates.empty(); }));
    EXPECT_EQ(mServer.Control().RequestsNamed("activatecardgroup").size(), 1u);
    const auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    ASSERT_TRUE(groups.has_value());
    ASSERT_EQ(groups->size(), 1u);
    // Copied, because the later draw could change the list, and its text is compared with this one
    // at the end.
    const StandardCardGroup first = groups->front();
    EXPECT_EQ(first.GetCardSetType(), 0);
    EXPECT_TRUE(first.Cards.isDefaultSet);
    EXPECT_TRUE(first.Cards.isValidSet);
    EXPECT_EQ(mCallsOut.mCardGroupUpdates.front().first, first.UUID);
    EXPECT_EQ(mCallsOut.mCardGroupUpdates.front().second, first.Cards.SaveToString());
    EXPECT_EQ(DataCtr::Instance().CurrentCardListInformation->data.size(), 10u);

    Draw("DrawOneButton");
    // Something that must not happen cannot be waited for, so a fixed run of frames gives a second
    // group time to show up before the counts are compared.
    StepFrames(20);
    EXPECT_EQ(mServer.Control().RequestsNamed("activatecardgroup").size(), 1u);
    EXPECT_EQ(mCallsOut.mCardGroupUpdates.size(), 1u);
    EXPECT_EQ(DataCtr::Instance().CurrentStandardGroupList->front().Cards.SaveToString(),
              first.Cards.SaveToString());
    // Ten cards and one more. The reload may still be under way, so the size is waited for and not
    // read once.
    EXPECT_TRUE(StepUntil([] { return DataCtr::Instance().CurrentCardListInformation->data.size() == 11u; }));
}

TEST_F(CardDrawingScene, WithoutTicketsTheNoticeNamesWhatIsMissing) {
    // Two draws of ten use up the new player's tickets, so the single draw below is the one
    // refused.
    Draw("DrawTenButton");
    Draw("DrawTenButton");
    const std::size_t notices = Scene()->Notices().size();
    Draw("DrawOneButton");
    ASSERT_EQ(Scene()->Notices().size(), notices + 1);
    const NoticeRequest& notice = Scene()->Notices().back();
    // The expected text is made from the body of the refusal by the same function the scene uses.
    // The check against the bare words Not Enough Item rules out that both sides merely agree on a
    // text that does not name the item.
    const std::string body =
        R"({"result":"fail","message":"ERROR_NOT_ENOUGH_ITEM","item_id":2,"requested_count":1,"remaining_count":0})";
    EXPECT_EQ(notice.mMessage, SceneControllerBase::NotEnoughItemMessage(body));
    EXPECT_NE(notice.mMessage, "Not Enough Item");
    EXPECT_EQ(notice.mRightText, SceneControllerBase::STR_GO_TO_SHOP);
    // A refusal must turn the buttons on again, or no further draw could be started from this
    // panel.
    EXPECT_TRUE(Panel()->ButtonsEnabled());
}

} // namespace
} // namespace PalaceClientTests
