#include "client/collection/CardDetailedInfoController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/collection/CardDrawingViewController.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/collection/CollectionTestSupport.h"
#include "tools/devserver/CollectionStandIn.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;

// The first position is fixed at (100, 50), and a row moves the second one by mDx and mDy.
// Movement is judged per axis, with 30 as the first refused distance in either direction: (29.9,
// -29.9) opens although its straight length is about 42, while (30, 0) and (0, -30) do not.
// Progress must be above 0.5, as exactly 0.5 is refused. Each of the three flags is enough by
// itself to block a still card at 0.9.
TEST(CardPressHold, OpensOnlyForAStillHeldCardPastHalfTheHold) {
    const struct {
        float mDx, mDy;
        bool mDetailView, mDragging, mShowing;
        double mProgress;
        bool mOpens;
    } rows[] = {
        {0, 0, false, false, false, 0.51, true},  {29.9f, -29.9f, false, false, false, 0.9, true},
        {30, 0, false, false, false, 0.9, false}, {0, -30, false, false, false, 0.9, false},
        {0, 0, false, false, false, 0.5, false},  {0, 0, true, false, false, 0.9, false},
        {0, 0, false, true, false, 0.9, false},   {0, 0, false, false, true, 0.9, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CardPressHoldController::ShouldOpen(100, 50, 100 + row.mDx, 50 + row.mDy, row.mDetailView,
                                                      row.mDragging, row.mShowing, row.mProgress),
                  row.mOpens)
            << row.mDx << "," << row.mDy << " progress " << row.mProgress;
}

// One server code can end in different keys: ERROR_MARKET_CONSUME_FAILED becomes CONSUME_SILVER
// for a level up and ADD_SILVER for a retirement. A code that has no text in one operation falls
// to its GENERAL key, as ERROR_CARD_NOT_EXIST does for a level up and ERROR_CARD_LEVEL_MAX for a
// retirement. Putting a prefix before the code would therefore not be enough.
TEST(CardDetailErrors, RefusalsMapToTheirTexts) {
    EXPECT_EQ(CardDetailedInfoController::LevelUpErrorKey("ERROR_CARD_LEVEL_MAX"),
              "CARD_LEVELUP_ERROR_CARD_LEVEL_MAX");
    EXPECT_EQ(CardDetailedInfoController::LevelUpErrorKey("ERROR_NOT_ENOUGH_SILVER"),
              "CARD_LEVELUP_ERROR_NOT_ENOUGH_SILVER");
    EXPECT_EQ(CardDetailedInfoController::LevelUpErrorKey("ERROR_MARKET_CONSUME_FAILED"),
              "CARD_LEVELUP_ERROR_CONSUME_SILVER");
    EXPECT_EQ(CardDetailedInfoController::LevelUpErrorKey("ERROR_CARD_NOT_EXIST"),
              "CARD_LEVELUP_ERROR_GENERAL");
    EXPECT_EQ(CardDetailedInfoController::RetireErrorKey("ERROR_CARD_NOT_EXIST"),
              "CARD_RETIRE_ERROR_CARD_NOT_EXIST");
    EXPECT_EQ(CardDetailedInfoController::RetireErrorKey("ERROR_CARD_IN_GROUP"),
              "CARD_RETIRE_ERROR_CARD_IN_GROUP");
    EXPECT_EQ(CardDetailedInfoController::RetireErrorKey("ERROR_MARKET_CONSUME_FAILED"),
              "CARD_RETIRE_ERROR_ADD_SILVER");
    EXPECT_EQ(CardDetailedInfoController::RetireErrorKey("ERROR_CARD_LEVEL_MAX"),
              "CARD_RETIRE_ERROR_GENERAL");
}

class CardDetailButtonsTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        WordParser::Instance().loadInitString();
        WordParser::Instance().loadString();
    }
    // Holds the number after the chat prefix at 4 and fixes the label prefixes, so a test varies
    // just the card, the match flag and the number of groups the card is in. The prefixes end in a
    // space because the amount is joined on directly: "Retire " and 100 give "Retire 100".
    static CardDetailButtons For(int typeId, const std::string& uuid, bool inMatch = false, int groups = 0) {
        return CardDetailedInfoController::ButtonsFor(CardDataContent(typeId, uuid, false, false), inMatch,
                                                      groups, 4, "Up ", "Retire ", "Chat ");
    }
};

TEST_F(CardDetailButtonsTest, SilverAndGating) {
    // A level 1 R card that leads nobody: 1 x 2 x 50; a level 3 SSR leader: 3 x 4 x 50 x 1.5.
    const CardDetailButtons baron = For(101200, "c-1");
    EXPECT_TRUE(baron.mActions);
    EXPECT_EQ(baron.mLevelUpLabel, "Up 100");
    EXPECT_EQ(baron.mRetireLabel, "Retire 100");
    EXPECT_EQ(baron.mChatLabel, "Chat 4");
    // Asserted by itself so that a missing table entry stops the test here instead of showing up
    // as wrong labels below.
    ASSERT_NE(GameplayEngine::ClassicCardInfoReader::GetCardInfo(100102), nullptr);
    const CardDetailButtons king = For(100102, "c-2");
    EXPECT_EQ(king.mLevelUpLabel, "Up 900");
    EXPECT_EQ(king.mRetireLabel, "Retire 900");
    EXPECT_TRUE(king.mRetireEnabled);

    // The highest level: the button is off and shows its own text only.
    const auto* top = GameplayEngine::ClassicCardInfoReader::GetCardInfo(101203);
    ASSERT_NE(top, nullptr);
    // The premise comes from the card table: 101203 must already be at its maximum level, or the
    // disabled button below would prove nothing.
    EXPECT_EQ(GameplayEngine::ClassicCardInfoReader::GetCardMaxLevel(*top), top->mLevel);
    const CardDetailButtons highest = For(101203, "c-3");
    EXPECT_FALSE(highest.mLevelUpEnabled);
    EXPECT_EQ(highest.mLevelUpLabel, "Up ");

    EXPECT_FALSE(For(200500, "c-4").mRetireEnabled);           // PellamyCard never
    EXPECT_FALSE(For(101200, "c-5", false, 1).mRetireEnabled); // a grouped card
    // The collection view puts hid and non on its pictures in place of a real UUID. The actions
    // need a real one, because the level-up request names the card by it.
    for (const char* uuid : {"", "hid", "non"})
        EXPECT_FALSE(For(101200, uuid).mActions) << uuid;
    EXPECT_FALSE(For(101200, "c-6", true).mActions); // on the table
}

// Keeps the event types in order of arrival, repeats included, so a test can compare the whole
// sequence and not just ask whether an event came. The payload is dropped.
class RecordingListener : public IQVEventListener {
public:
    void HandleEvent(const QVEvent& event) override { mSeen.push_back(event.mEventType); }
    std::vector<QVEventType> mSeen;
};

// The dialog needs a scene controller to put its notices and loading state on. The base class
// keeps both, so the hooks can stay empty and the tests read the results from the base.
class PlainScene : public SceneControllerBase {
protected:
    void StartInternal() override {}
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
};

// The detail of a drawn card against the REST stand-in.
class CardDetailDialog : public CollectionStandInFixture {
protected:
    // The order matters: the draw needs the signed-in player, the reload brings the drawn cards
    // into the list that Owned searches, and the frame host and the listener must be ready before
    // a test opens the dialog.
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartAndSignIn("detail@palace.test", "detail-pass", ""));
        ASSERT_TRUE(Send(CardDrawingSetInfoContainer::GachaRequest(10, "court")));
        bool loaded = false;
        mHost.Start(DataCtr::Instance().ReloadingCardDetails([&] { loaded = true; }));
        ASSERT_TRUE(StepUntil([&] { return loaded; }));
        QVEventDispatcher::Instance().EnsureFrameHost();
        mListener = std::make_shared<RecordingListener>();
        for (QVEventType type : {QVEventType::OnCardDetailedInfoOpen, QVEventType::OnCardDetailedInfoClosed,
                                 QVEventType::OnCardLevelUp, QVEventType::OnCardRetired})
            QVEventDispatcher::Instance().AddListener(type, mListener);
        Platform::SceneObject* canvas = mRuntime->CreateObject("Canvas");
        mScene = mRuntime->CreateObject("Scene")->AddComponent<PlainScene>();
        mScene->UI2DCamera = canvas;
        Platform::SceneObject* root = canvas->CreateChild(CardDetailedInfoController::TEMPLATE_NAME);
        mDialog = CardDetailedInfoController::Build(*root);
        StepFrames(2);
    }
    // Returns a reference to the first owned card of the type, and throws to end the test if the
    // draw gave none. The tests copy the card before they act on it, because a level up changes
    // the entry in the list itself.
    const CardDataContent& Owned(int typeId) {
        for (const CardDataContent& card : DataCtr::Instance().CurrentCardListInformation->data)
            if (card.typeId == typeId)
                return card;
        throw std::runtime_error("not drawn");
    }

    std::shared_ptr<RecordingListener> mListener;
    PlainScene* mScene = nullptr;
    CardDetailedInfoController* mDialog = nullptr;
};

TEST_F(CardDetailDialog, LevelUpChangesTheOwnedCardAndTellsTheListeners) {
    // The first draw starts with the king at level 1.
    const CardDataContent king = Owned(100100);
    mDialog->Initialize(mScene, king, false);
    StepFrames(2);
    ASSERT_EQ(mListener->mSeen, std::vector<QVEventType>{QVEventType::OnCardDetailedInfoOpen});
    EXPECT_TRUE(mDialog->LevelUpButton->ActiveSelf());
    // Set by hand so that the false read further down can be put down to the level up, which has
    // to mark the cached groups stale.
    DataCtr::Instance().IsCurrentStandardGroupCached = true;
    mDialog->OnClickLevelUp();
    // The click just asks. Running the left handler below takes the place of pressing YES on the
    // notice.
    ASSERT_FALSE(mScene->Notices().empty());
    EXPECT_EQ(mScene->Notices().back().mLeftText, "COMMON_WORD_YES");
    mScene->Notices().back().mLeftHandler();
    // A level up moves the card to the next type id, here from 100100 to 100101, and keeps its
    // UUID. The new id on the dialog's card is thus the sign that the answer has been handled.
    ASSERT_TRUE(StepUntil([&] { return mDialog->Card().typeId == 100101; }));
    StepFrames(3);
    EXPECT_EQ(Owned(100101).UUID, king.UUID); // the data model's card changed with it
    EXPECT_FALSE(DataCtr::Instance().IsCurrentStandardGroupCached);
    EXPECT_EQ(mServer.Control().RequestsNamed("cardlevelup").back().Field("cardUUID"), king.UUID);
    // The open event comes a second time, ahead of OnCardLevelUp, so a listener must not take it
    // for the opening of another card.
    EXPECT_EQ(mListener->mSeen,
              (std::vector<QVEventType>{QVEventType::OnCardDetailedInfoOpen,
                                        QVEventType::OnCardDetailedInfoOpen, QVEventType::OnCardLevelUp}));
    EXPECT_FALSE(mScene->LoadingShown());
}

TEST_F(CardDetailDialog, ARefusedRetirementShowsItsTextAndClosingIsReported) {
    const CardDataContent baron = Owned(101200);
    mDialog->Initialize(mScene, baron, false);
    // The fault has to be in place before the notice's handler runs, since that is what sends
    // cardretire.
    Palace::DevServer::RestFault fault;
    fault.mText = "ERROR_CARD_IN_GROUP";
    mServer.Control().SetFault("cardretire", fault);
    mDialog->OnClickFire();
    mScene->Notices().back().mLeftHandler();
    // The first notice is the question and the second the refusal. Waiting for the loading state
    // to end as well makes sure the answer is fully handled before the message is read.
    ASSERT_TRUE(StepUntil([&] { return mScene->Notices().size() == 2 && !mScene->LoadingShown(); }));
    EXPECT_EQ(mScene->Notices().back().mMessage,
              WordParser::Instance().getMessage("CARD_RETIRE_ERROR_CARD_IN_GROUP"));
    mDialog->OnClickReturn();
    StepFrames(3);
    EXPECT_EQ(mListener->mSeen.back(), QVEventType::OnCardDetailedInfoClosed);
}

} // namespace
} // namespace PalaceClientTests
