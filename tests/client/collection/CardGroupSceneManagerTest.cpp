#include "client/collection/CardGroupSceneManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/collection/CardGroupUtil.h"
#include "client/collection/CardGroupViewController.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/PlaceholderScenes.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/QVLogger.h"
#include "platform/audio/AudioDevice.h"
#include "platform/gfx/PixelImage.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/collection/CollectionTestSupport.h"
#include "tools/devserver/CollectionStandIn.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;
using Json = nlohmann::ordered_json;
using Widget = CardGroupCardContainerController;

// Up to eight cards keep the full step of 174; from nine on the step shrinks, so the row stays
// within its length. A length of 1368 shared by the gaps gives the numbers here: eight cards need
// 7 x 174 = 1218 and fit, nine would need 1392, so the step is 1368 / 8 = 171, then 1368 / 9 =
// 152, and 1368 / 13 rounds down to 105.
TEST(CardGroupOtherCardRow, StepShrinksOnlyOnceTheRowWouldPassItsEnd) {
    const std::pair<int, int> rows[] = {{1, 174}, {2, 174}, {8, 174}, {9, 171}, {10, 152}, {14, 105}};
    for (const auto& [cards, step] : rows)
        EXPECT_EQ(CardGroupOtherCardController::StepFor(cards), step) << cards << " cards";
}

// Scene 18 on the stepped frame clock against the REST stand-in, signed in as a new player who drew
// twenty cards and received the first group (SMALL and default: one leader and six other cards).
class CardGroupScene : public CollectionStandInFixture {
protected:
    // Each step builds on the one before: sign-in gives the client key, the draws give cards, the
    // two reloads bring cards and groups into DataCtr, and the first group is made from them. The
    // flag is set back between the reloads because both callbacks write to it. Registration comes
    // at the end, ready for Open to load the scene.
    void SetUp() override {
        ClientFixture::SetUp();
        // The lines are gathered because for some paths the log is the clearest sign of which one
        // was taken, such as using the cached groups.
        GameplayEngine::QVLogger::SetConsoleSink([this](const std::string& line) { mLog += line + "\n"; });
        ASSERT_NO_FATAL_FAILURE(StartAndSignIn("collector@palace.test", "collector-pass", "Collector"));
        // Twenty cards from the drawing stand-in and the first group built from them, as after a draw.
        for (int draw = 0; draw < 2; ++draw)
            ASSERT_TRUE(Send(Gacha(10)));
        bool loaded = false;
        mHost.Start(DataCtr::Instance().ReloadingCardDetails([&] { loaded = true; }));
        ASSERT_TRUE(StepUntil([&] { return loaded; }));
        loaded = false;
        mHost.Start(DataCtr::Instance().ReloadingCardGroups(
            [&](const std::vector<std::string>&) { loaded = true; }, {}));
        ASSERT_TRUE(StepUntil([&] { return loaded; }));
        // A true result means that the work has begun. The group itself is made by a routine over
        // the following frames, so its save is waited for below.
        ASSERT_TRUE(
            CardGroupUtil::CreateFirstCardGroup([this](Platform::Routine r) { mHost.Start(std::move(r)); },
                                                CardGroupUtil::EngineCards(), SeededRandom()));
        // The data model hands the first group's save to the calls out; here it goes to the stand-in.
        ASSERT_TRUE(StepUntil([&] { return !mCallsOut.mCardGroupUpdates.empty(); }));
        const auto [uuid, cards] = mCallsOut.mCardGroupUpdates.front();
        bool saved = false;
        GameManager::Instance()->cardGroupManager->MakeUpdateCardGroupRequest(uuid, cards);
        ASSERT_TRUE(StepUntil([&] {
            saved = mServer.Control().RequestsNamed("updatecardgroup").size() == 1;
            return saved;
        }));
        StepFrames(5);
        CardGroupSceneManager::Register(*mRuntime);
        PlaceholderScenes::Register(*mRuntime);
        QVEventDispatcher::Instance().EnsureFrameHost();
        mServer.Control().ClearRequests();
    }
    // The sink captures this fixture, so it must be taken away before the fixture is gone. Doing
    // so after the base tear-down still catches lines logged while that runs.
    void TearDown() override {
        CollectionStandInFixture::TearDown();
        GameplayEngine::QVLogger::SetConsoleSink(nullptr);
    }

    // The first group is built from a seeded source, so every run shows the same group.
    CardGroupUtil::RandomSource SeededRandom() {
        // Gives a value from 0 to bound - 1, both included, so bound must be at least 1. Each call
        // moves mGenerator on, so the group depends on the order of the calls as well as on the
        // seed.
        return [this](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(mGenerator); };
    }
    // Builds the draw request by hand so that the fixture can get cards without loading the
    // drawing scene. The client key is read when the request is built, so sign-in has to come
    // first.
    static HTTPRequestGenerator::Request Gacha(int quantity) {
        auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("gacha"));
        request->AddField("clientKey", DataCtr::Instance().ClientKey);
        request->AddField("quantity", std::to_string(quantity));
        request->AddField("poolId", "1");
        request->AddField("isVIP", "false");
        return request;
    }
    // Opens the scene on its editor (the owned cards and groups are cached, as after the menu).
    void Open() {
        // Cleared before the load and not after it, so that a test can count what the opening
        // itself asks for.
        mServer.Control().ClearRequests();
        ASSERT_TRUE(mRuntime->Scenes().LoadScene(SceneControllerBase::CARD_GROUP));
        // Tabs count from 1, so a shown tab above 0 means a group is on display. Scene() is tested
        // first because the controller is not there until the load is done, and the loading dialog
        // is waited for too so that a test starts from a settled scene.
        ASSERT_TRUE(
            StepUntil([&] { return Scene() && Editor()->ShownTab() > 0 && !Scene()->LoadingShown(); }));
    }
    // Null while another scene is active. Editor() and LastNotice() pass that on, so tests use
    // them without a check just while this scene is open.
    CardGroupSceneManager* Scene() const {
        Platform::SceneObject* object = mRuntime->Find("Communication");
        return object ? object->GetComponent<CardGroupSceneManager>() : nullptr;
    }
    CardGroupViewController* Editor() const { return Scene() ? Scene()->Editor : nullptr; }
    // The groups must have been loaded, since the optional is read without a test. This is the
    // live list, so writing through it edits the cached groups; index 0 is tab 1.
    std::vector<StandardCardGroup>& Groups() { return *DataCtr::Instance().CurrentStandardGroupList; }
    // Waits for the stand-in to have received `count` requests of the name.
    bool Received(const std::string& name, std::size_t count = 1) {
        // Counts from the last ClearRequests. A test that waits for one more request of a name
        // already seen asks for the earlier count plus one. Receipt does not mean that the client
        // has handled the answer.
        return StepUntil([&] { return Sent(name).size() >= count; });
    }
    // Points into the scene's own list, so it is asked for again after each step that may add a
    // notice or leave the scene.
    const NoticeRequest* LastNotice() const {
        return Scene() && !Scene()->Notices().empty() ? &Scene()->Notices().back() : nullptr;
    }
    // The click goes straight to the component and not through the pointer, so the helper checks
    // by itself that the object is active along with its parents, as a player could not press a
    // hidden button.
    void Click(const std::string& path) {
        Platform::SceneObject* object = mRuntime->Find(path);
        ASSERT_NE(object, nullptr) << path;
        ASSERT_TRUE(object->ActiveInHierarchy()) << path;
        object->GetComponent<Platform::UI::UIButton>()->Click();
    }
    std::string Text(const std::string& path) const {
        Platform::SceneObject* object = mRuntime->Find(path);
        return object && object->GetComponent<Platform::UI::UILabel>()
                   ? object->GetComponent<Platform::UI::UILabel>()->Text()
                   : std::string("<none>");
    }
    std::string ActiveScene() const { return mRuntime->Scenes().ActiveScene().mName; }
    // Turns the shown group into a default group that breaks the rule: STANDARD with only 7 cards.
    void MakeDefaultGroupInvalid() {
        // One leader and six others make seven cards, enough for SMALL and too few for STANDARD,
        // so changing the type breaks the rule without touching a card. Group 1 must be the one on
        // show: the editor changes the shown group, while this assertion looks at index 0.
        ASSERT_TRUE(Groups()[0].Cards.isDefaultSet);
        Editor()->OnStandardCardSetSelected();
        ASSERT_FALSE(Editor()->LastCheck().valid);
        ASSERT_EQ(Editor()->LastCheck().tipKey, "UI_CARD_GROUP_TIP_MORE_CARDS");
    }
    // Adds a second group through the "+" tab and waits until the editor shows it again.
    void AddGroup() {
        // The new group counts once the list is marked as cached again and is one longer. The
        // optional is tested before Groups() reads it, since Groups() needs a loaded list.
        const std::size_t before = Groups().size();
        Click("Canvas/CardGroupAllGroupsView/TabHeaderView/AddTab");
        ASSERT_TRUE(StepUntil([&] {
            return DataCtr::Instance().IsCurrentStandardGroupCached &&
                   DataCtr::Instance().CurrentStandardGroupList && Groups().size() == before + 1 &&
                   !Scene()->LoadingShown();
        }));
    }

    // GoogleTest makes a new fixture for each test, so the sequence starts again from the same
    // seed every time.
    std::mt19937 mGenerator{35};
    std::string mLog;
};

TEST_F(CardGroupScene, OpensOnTheStoredTabKeptWithinTheGroups) {
    // With a single group, tab 5 is out of range: it is brought down to 1 and the stored value is
    // put right as well. Clearing the cached flag below makes the opening ask the server once.
    mStored->SetInt(CardGroupUtil::LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING, 5);
    DataCtr::Instance().IsCurrentStandardGroupCached = false;
    Open();
    EXPECT_EQ(Editor()->ShownTab(), 1);
    EXPECT_EQ(mStored->GetInt(CardGroupUtil::LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING, 0), 1);
    EXPECT_EQ(Sent("getcardgroups").size(), 1u);
    // The first group: its leader in the first place, the other two places hidden, six other cards and no
    // empty place, since the group is full.
    EXPECT_TRUE(Editor()->LeaderCardDisplay[0]->mCardDataContent.has_value());
    EXPECT_FALSE(Editor()->LeaderCardDisplay[1]->Object().ActiveSelf());
    EXPECT_EQ(Editor()->OtherCardsDisplay->Slots().size(), 6u);
    EXPECT_EQ(Editor()->LastCheck().tipKey, "UI_CARD_GROUP_TIP_DONE");
    EXPECT_TRUE(Editor()->DefaultCardSetToggle->Value());
    EXPECT_NE(mLog.find("Going to display card group No.1"), std::string::npos);
}

TEST_F(CardGroupScene, CachedGroupsAreShownWithoutAskingAgain) {
    // The set-up left the groups marked as cached, so the opening has to make do with them. The
    // log line confirms that it took this path.
    Open();
    EXPECT_TRUE(Sent("getcardgroups").empty());
    EXPECT_NE(mLog.find("Using local cached card group data"), std::string::npos);
}

TEST_F(CardGroupScene, AFailedReloadStillShowsTheGroupsItHas) {
    Palace::DevServer::RestFault fault;
    fault.mKind = Palace::DevServer::RestFault::Kind::HTTP_500;
    mServer.Control().SetFault("getcardgroups", fault);
    DataCtr::Instance().IsCurrentStandardGroupCached = false;
    // Open waits for the group to be shown and the loading dialog to end.
    Open();
    EXPECT_EQ(Sent("getcardgroups").size(), 1u);
    // The flag stays false, so the old groups remain on show without being taken for fresh ones.
    EXPECT_FALSE(DataCtr::Instance().IsCurrentStandardGroupCached);
    EXPECT_EQ(Editor()->LastCheck().tipKey, "UI_CARD_GROUP_TIP_DONE");
}

TEST_F(CardGroupScene, OnlyTheFirstDefaultGroupKeepsItsStar) {
    DataCtr& data = DataCtr::Instance();
    bool loaded = false;
    mHost.Start(data.ReloadingCardGroups([&](const std::vector<std::string>&) { loaded = true; }, {}));
    ASSERT_TRUE(StepUntil([&] { return loaded; }));
    // A copy under another UUID gives two groups marked as default, a state the toggle avoids by
    // moving the mark. Opening has to clear the second mark in the data itself and not just leave
    // the star off its tab.
    StandardCardGroup second = Groups()[0];
    second.UUID = "second";
    Groups().push_back(second);
    ASSERT_TRUE(Groups()[1].Cards.isDefaultSet);
    Open();
    const std::string tabs = "Canvas/CardGroupAllGroupsView/TabHeaderView/";
    EXPECT_NE(Text(tabs + "card_group_tab_header_button1/button/Label").find("★"), std::string::npos);
    EXPECT_EQ(Text(tabs + "card_group_tab_header_button2/button/Label").find("★"), std::string::npos);
    EXPECT_FALSE(Groups()[1].Cards.isDefaultSet);
}

TEST_F(CardGroupScene, LeavingSendsExactlyTheCachedGroup) {
    Open();
    // A STANDARD group with three leaders made SMALL keeps only its first leader.
    const std::string first = Groups()[0].Cards.mandatoryCards.mLeaderCards[0];
    Editor()->OnStandardCardSetSelected();
    EXPECT_TRUE(mRuntime->Find("Canvas/CardGroupAllGroupsView/StandardCardGroupView/LeaderCardDisplay2")
                    ->ActiveSelf());
    // The two added names need not belong to cards, because the cut to one leader goes by position
    // in the list. They are written straight into the cached group, as if the editor had put them
    // there.
    Groups()[0].Cards.mandatoryCards.mLeaderCards = {first, "another", "third"};
    Editor()->OnSmallCardSetSelected();
    ASSERT_EQ(Groups()[0].Cards.mandatoryCards.mLeaderCards, std::vector<std::string>{first});
    EXPECT_FALSE(mRuntime->Find("Canvas/CardGroupAllGroupsView/StandardCardGroupView/LeaderCardDisplay2")
                     ->ActiveSelf());
    ASSERT_TRUE(Editor()->LastCheck().valid);
    Click("Canvas/Back");
    ASSERT_TRUE(Received("updatecardgroup"));
    const auto saved = Sent("updatecardgroup").front();
    EXPECT_EQ(saved.Field("UUID"), Groups()[0].UUID);
    EXPECT_EQ(saved.Field("cardGroup"), Groups()[0].Cards.SaveToString());
    // The text equals its own compact dump, so it was sent without extra spaces. The ordered JSON
    // type matters here: the plain one would sort the keys, and the comparison would then depend
    // on their names.
    EXPECT_EQ(*saved.Field("cardGroup"), Json::parse(*saved.Field("cardGroup")).dump());
    ASSERT_TRUE(StepUntil([&] { return ActiveScene() == "mainScene"; }));
    // The stand-in keeps what it was sent.
    bool loaded = false;
    mHost.Start(
        DataCtr::Instance().ReloadingCardGroups([&](const std::vector<std::string>&) { loaded = true; }, {}));
    ASSERT_TRUE(StepUntil([&] { return loaded; }));
    EXPECT_EQ(Groups()[0].Cards.SaveToString(), *saved.Field("cardGroup"));
}

TEST_F(CardGroupScene, ARefusedSaveMarksTheCacheStale) {
    Open();
    // Checked beforehand so that the later false shows a change made by the refused save.
    ASSERT_TRUE(DataCtr::Instance().IsCurrentStandardGroupCached);
    Palace::DevServer::RestFault fault;
    fault.mText = "ERROR_CARD_GROUP_NOT_EXIST";
    mServer.Control().SetFault("updatecardgroup", fault);
    Click("Canvas/Back");
    ASSERT_TRUE(Received("updatecardgroup"));
    // After a refusal the cached groups may differ from those on the server, so the flag has to
    // fall for them to be loaded again.
    ASSERT_TRUE(StepUntil([&] { return !DataCtr::Instance().IsCurrentStandardGroupCached; }));
    EXPECT_NE(mLog.find("Saving card group " + Groups()[0].UUID + " failed"), std::string::npos);
}

TEST_F(CardGroupScene, AnInvalidDefaultGroupIsNeverSavedAndLeavingWithoutSavingReloads) {
    Open();
    MakeDefaultGroupInvalid();
    // Both ways out ask first: the menu and card drawing.
    for (const char* button : {"Canvas/Back", "Canvas/CardDrawing"}) {
        Click(button);
        ASSERT_NE(LastNotice(), nullptr);
        EXPECT_EQ(LastNotice()->mMessage, "CARD_GROUP_DEFAULT_SET_NOT_READY");
        EXPECT_EQ(LastNotice()->mLeftText, "CARD_GROUP_RETURN");
        EXPECT_EQ(LastNotice()->mRightText, "CARD_GROUP_CONTINUE_EXIT");
    }
    // Asking must neither save nor leave. These frames give an unwanted request or scene change
    // time to show before both are ruled out.
    StepFrames(5);
    EXPECT_TRUE(Sent("updatecardgroup").empty());
    EXPECT_EQ(ActiveScene(), CardGroupSceneManager::SCENE_NAME);

    // Copied out of the notice before it runs, because leaving can change the notice list or the
    // scene while the handler is still at work.
    auto leave = LastNotice()->mRightHandler;
    leave();
    // The dropped edit must not stay behind as the default group: the groups come again from the server.
    EXPECT_EQ(DataCtr::GetDefaultCardGroup(), nullptr);
    // Until this answer has been handled there is no default group at all, so code that calls
    // GetDefaultCardGroup in between has to expect null.
    ASSERT_TRUE(Received("getcardgroups"));
    ASSERT_TRUE(StepUntil([] { return DataCtr::Instance().IsCurrentStandardGroupCached; }));
    ASSERT_NE(DataCtr::GetDefaultCardGroup(), nullptr);
    EXPECT_EQ(DataCtr::GetDefaultCardGroup()->GetCardSetType(), 0); // the server's SMALL group
    // The last notice came from the CardDrawing button, so its handler goes on to that scene and
    // not to the menu.
    ASSERT_TRUE(StepUntil([&] { return ActiveScene() == "cardDrawingScene"; }));
    EXPECT_TRUE(Sent("updatecardgroup").empty());
}

TEST_F(CardGroupScene, SwitchingTabsAwayFromAnInvalidDefaultWarnsAndGoesOn) {
    Open();
    AddGroup();
    // Group 1 has to be on show here, because MakeDefaultGroupInvalid works on the shown group.
    Editor()->RenderStandardCardGroupView(1);
    MakeDefaultGroupInvalid();
    // Adding the group may have caused saves of its own. They are cleared so that the check below
    // covers just the change of tab.
    mServer.Control().ClearRequests();
    Click("Canvas/CardGroupAllGroupsView/TabHeaderView/card_group_tab_header_button2/button");
    ASSERT_NE(LastNotice(), nullptr);
    EXPECT_EQ(LastNotice()->mMessage, "CARD_GROUP_DEFAULT_SET_NOT_READY");
    // Unlike leaving the scene, a change of tab does not wait for the notice to be answered: the
    // second tab is already on show.
    EXPECT_EQ(Editor()->ShownTab(), 2);
    StepFrames(5);
    EXPECT_TRUE(Sent("updatecardgroup").empty());
    // The new group is empty: it asks for a leader and hides the default toggle.
    EXPECT_EQ(Editor()->LastCheck().tipKey, "UI_CARD_GROUP_TIP_NEED_LEAD");
    EXPECT_FALSE(Editor()->DefaultCardSetToggle->Object().ActiveSelf());
}

TEST_F(CardGroupScene, TheDefaultToggleOnlyMovesTheDefault) {
    Open();
    ASSERT_TRUE(Editor()->DefaultCardSetToggle->Value());
    // Turning it off on the default group turns it on again and changes nothing.
    Editor()->DefaultCardSetToggle->Set(false);
    EXPECT_TRUE(Editor()->DefaultCardSetToggle->Value());
    EXPECT_TRUE(Groups()[0].Cards.isDefaultSet);
    StepFrames(5);
    EXPECT_TRUE(Sent("updatecardgroup").empty());

    // Auto fill on a new group makes it valid; making it default takes the mark from group 1, which is
    // saved at once.
    AddGroup();
    Click("Canvas/CardGroupAllGroupsView/TabHeaderView/card_group_tab_header_button2/button");
    ASSERT_EQ(Editor()->ShownTab(), 2);
    Editor()->OnSmallCardSetSelected();
    Editor()->AutoCardSetClicked();
    ASSERT_NE(LastNotice(), nullptr);
    EXPECT_EQ(LastNotice()->mMessage, "CARD_GROUP_AUTO_CARD_SET_INFO_NO_LEAD");
    // The click just asks, with a text for a group that has no leader. The left handler does the
    // fill, and it does so at once, since the check is read below without a frame in between.
    LastNotice()->mLeftHandler();
    ASSERT_TRUE(Editor()->LastCheck().valid) << Editor()->LastCheck().tipKey;
    ASSERT_TRUE(Editor()->DefaultCardSetToggle->Object().ActiveSelf());
    // Cleared so that the save found below is the one caused by moving the mark.
    mServer.Control().ClearRequests();
    Editor()->DefaultCardSetToggle->Set(true);
    EXPECT_TRUE(Groups()[1].Cards.isDefaultSet);
    EXPECT_FALSE(Groups()[0].Cards.isDefaultSet);
    ASSERT_TRUE(Received("updatecardgroup"));
    EXPECT_EQ(Sent("updatecardgroup").front().Field("UUID"), Groups()[0].UUID);
    EXPECT_NE(Text("Canvas/CardGroupAllGroupsView/TabHeaderView/card_group_tab_header_button2/"
                   "selected_background/Label")
                  .find("★"),
              std::string::npos);
}

TEST_F(CardGroupScene, AutoFillOfTheDefaultGroupLeavesItValidButNotDefault) {
    Open();
    // Called directly, without the question that AutoCardSetClicked puts first. The refilled group
    // passes the check but loses its default mark, so being valid does not bring the mark back;
    // the toggle has to be set again.
    Editor()->AutoCreateCardSet();
    EXPECT_TRUE(Editor()->LastCheck().valid) << Editor()->LastCheck().tipKey;
    EXPECT_TRUE(Groups()[0].Cards.isValidSet);
    EXPECT_FALSE(Groups()[0].Cards.isDefaultSet);
    EXPECT_FALSE(Editor()->DefaultCardSetToggle->Value());
    StepFrames(3);
    EXPECT_TRUE(Sent("updatecardgroup").empty()); // nothing is sent before the group is saved
}

TEST_F(CardGroupScene, LevelUpAndRetireEventsReloadTheGroups) {
    Open();
    for (QVEventType type : {QVEventType::OnCardLevelUp, QVEventType::OnCardRetired}) {
        // Taken anew for each event type, because the reload caused by the first one is still in
        // the count when the second is sent. The events carry no payload, so the type alone must
        // be enough to start a reload.
        const std::size_t before = Sent("getcardgroups").size();
        QVEventDispatcher::Instance().DispatchEvent(QVEvent(type, std::nullopt));
        ASSERT_TRUE(Received("getcardgroups", before + 1)) << QVEventTypeName(type);
        // The request alone is not enough: the first reload has to be finished before the next
        // event is sent, or the two could run into each other.
        ASSERT_TRUE(StepUntil([] { return DataCtr::Instance().IsCurrentStandardGroupCached; }));
        EXPECT_NE(mLog.find(std::string("CardGroupViewController HandleEvent ") + QVEventTypeName(type)),
                  std::string::npos);
    }
}

TEST_F(CardGroupScene, ReplaceListOffersOnlyFittingCardsOutsideTheGroup) {
    Open();
    const auto lookup = CardGroupUtil::EngineCards();
    // A leader place: only leaders that are not in the group.
    CardGroupMandatoryCardSelector* firstLeader = Editor()->LeaderCardDisplay[0];
    // Copied, because the place holds another card once the replacement is confirmed.
    const CardDataContent original = *firstLeader->mCardDataContent;
    Click("Canvas/CardGroupAllGroupsView/StandardCardGroupView/LeaderCardDisplay1/CardContainer");
    // The same list serves leader places and other places, and its Loaded() count goes on rising.
    // The first opening is waited for with more than 0 and the second with more than 1, so the
    // second wait cannot be met by the earlier load.
    CardGroupScrollViewController* list = Scene()->Replacer->ReplacingCardsView;
    ASSERT_TRUE(StepUntil([&] { return list->Loaded() > 0 && !Scene()->LoadingShown(); }));
    ASSERT_TRUE(Scene()->CardGroupdReplaceCardView->ActiveSelf());
    EXPECT_EQ(Scene()->Replacer->mAcceptedCardType, AcceptedCardType::Leader);
    const auto offered = list->ShownCards();
    ASSERT_FALSE(offered.empty());
    for (const CardDataContent& card : offered) {
        EXPECT_TRUE(lookup(card.typeId)->IsLeaderCard()) << card.GetDebugPrint();
        EXPECT_FALSE(Groups()[0].Cards.HasCard(*card.UUID)) << card.GetDebugPrint();
    }
    // Choosing one by its card and confirming puts it in the original's place.
    Click("Canvas/CardGroupdReplaceCardView/ReplacingCardsView/UIGrid/Card0");
    ASSERT_TRUE(Scene()->Replacer->Selected().has_value());
    Click("Canvas/CardGroupdReplaceCardView/SaveTheChange");
    // The choice is written into the cached group at once, at the index of the place that was
    // clicked, so no frame is needed before this is read.
    EXPECT_EQ(Groups()[0].Cards.mandatoryCards.mLeaderCards[0], *offered[0].UUID);
    EXPECT_FALSE(Groups()[0].Cards.HasCard(*original.UUID));
    ASSERT_TRUE(StepUntil([&] { return Editor()->ShownTab() == 1 && !Scene()->LoadingShown(); }));
    EXPECT_TRUE(Scene()->CardGroupAllGroupsView->ActiveSelf());

    // An other-card place offers no leader and nothing already in the group; taking a card out empties
    // its place.
    const std::string taken = Groups()[0].Cards.otherCards[0];
    Click("Canvas/CardGroupAllGroupsView/StandardCardGroupView/OtherCardsDisplay/other_card0/CardContainer");
    ASSERT_TRUE(StepUntil([&] { return list->Loaded() > 1 && !Scene()->LoadingShown(); }));
    for (const CardDataContent& card : list->ShownCards()) {
        EXPECT_FALSE(lookup(card.typeId)->IsLeaderCard()) << card.GetDebugPrint();
        EXPECT_FALSE(Groups()[0].Cards.HasCard(*card.UUID)) << card.GetDebugPrint();
    }
    Click("Canvas/CardGroupdReplaceCardView/ResetTheCard");
    EXPECT_FALSE(Groups()[0].Cards.HasCard(taken));
    ASSERT_TRUE(StepUntil([&] { return !Scene()->LoadingShown(); }));
    EXPECT_EQ(Editor()->OtherCardsDisplay->Slots().size(), 6u); // five cards and one empty place
    // One leader and five others make six cards, one short of the seven that SMALL needs.
    EXPECT_EQ(Editor()->LastCheck().tipKey, "UI_CARD_GROUP_TIP_MORE_CARDS");
}

TEST_F(CardGroupScene, TheSortControlOrdersTheOwnedCardsByItsCriterionBothWays) {
    Open();
    Click("Canvas/AllCards");
    ASSERT_TRUE(StepUntil([&] { return Scene()->AllCardsList->Loaded() > 0 && !Scene()->LoadingShown(); }));
    // Takes the attack values in the order now on show, so it is called again after each change of
    // order.
    const auto attacks = [&] {
        std::vector<int> values;
        for (const CardDataContent& card : Scene()->AllCardsList->ShownCards())
            values.push_back(card.GetCardBaseInfo()->mAttack);
        return values;
    };
    const std::string sort = "Canvas/CardGroupAllCardsView/CardSortingController/";
    Click(sort + "OrderCriteria");
    ASSERT_TRUE(mRuntime->Find(sort + "OrderingCriteriasDialog")->ActiveSelf());
    Click(sort + "OrderingCriteriasDialog/SelectByAttack");
    EXPECT_FALSE(mRuntime->Find(sort + "OrderingCriteriasDialog")->ActiveSelf());
    EXPECT_EQ(Text(sort + "OrderCriteria/Label"), WordParser::Instance().getMessage("CARD_SORT_ATTACK"));
    std::vector<int> shown = attacks();
    // A list that is very short or has one value throughout would count as sorted both ways. The
    // size here and the different ends checked below keep the test from passing for that reason.
    ASSERT_GT(shown.size(), 5u);
    // Walking backwards turns the test for increasing order into one for decreasing order. Equal
    // neighbours are allowed in both directions.
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << "decreasing at first";
    EXPECT_NE(shown.front(), shown.back());
    // The button on show turns the order around and gives way to the other one.
    Click(sort + "IncreasingOrderIcon");
    shown = attacks();
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_FALSE(mRuntime->Find(sort + "IncreasingOrderIcon")->ActiveSelf());
    EXPECT_TRUE(mRuntime->Find(sort + "DecreasingOrderIcon")->ActiveSelf());
    // The data model's list is sorted in place, so a reload of the list keeps the criterion, decreasing.
    Scene()->AllCardsList->Initialize(Scene(), AcceptedCardType::All);
    // The first load is already in the count, so the wait asks for more than one.
    ASSERT_TRUE(StepUntil([&] { return Scene()->AllCardsList->Loaded() > 1 && !Scene()->LoadingShown(); }));
    shown = attacks();
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
}

TEST_F(CardGroupScene, CollectionDrawsUnownedClassesHidden) {
    Open();
    Click("Canvas/AllCards");
    ASSERT_TRUE(StepUntil([&] { return Scene()->AllCardsList->Loaded() > 0 && !Scene()->LoadingShown(); }));
    // This view has one entry for each owned card, copies of the same card included. The
    // collection opened below goes by class instead.
    EXPECT_EQ(Scene()->AllCardsList->ShownCards().size(),
              DataCtr::Instance().CurrentCardListInformation->data.size());
    Click("Canvas/CardGroupAllCardsView/ShowCollection");
    ASSERT_TRUE(StepUntil([&] {
        return mRuntime->Find("Canvas/CardGroupCollectionView/CardGroupCollectionScroll/UIGrid/Card_0");
    }));
    StepFrames(2);
    int hidden = 0;
    int shown = 0;
    // The number of classes is not fixed here: the loop goes through the holders by index until
    // one has no card. The counts after it make sure that it did not end at once and that both
    // kinds were met.
    for (int i = 0;; ++i) {
        const std::string holder =
            "Canvas/CardGroupCollectionView/CardGroupCollectionScroll/UIGrid/Card_" + std::to_string(i);
        Platform::SceneObject* card = mRuntime->Find(holder + "/Card");
        if (card == nullptr)
            break;
        const Widget* widget = card->GetComponent<Widget>();
        const std::string cardClass = widget->mCardInfo->mCardType;
        // One owned card of the class is enough, whatever its type id, so a card at a higher level
        // still counts for its class. A card without base info is passed over before its class is
        // read.
        const bool owned = std::any_of(
            DataCtr::Instance().CurrentCardListInformation->data.begin(),
            DataCtr::Instance().CurrentCardListInformation->data.end(), [&](const CardDataContent& c) {
                return c.GetCardBaseInfo() && c.GetCardBaseInfo()->mCardType == cardClass;
            });
        // A class is drawn as non when it is owned and as hid when it is not. Neither is the UUID
        // of a card, so a picture here stands for the class and not for one owned copy.
        EXPECT_EQ(widget->mUUID, owned ? "non" : "hid") << cardClass;
        (owned ? shown : hidden)++;
        EXPECT_NE(Text(holder + "/Card_Info_" + std::to_string(i)), "<none>");
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);
}

// The scene drawn on the dummy video driver with the generated art, at the game's first window size and
// at a small window; each picture is compared with its golden (PALACE_RENEW_GOLDENS=1 writes them).
#if defined(PALACE_BUILD_DATA_DIR) && defined(PALACE_GOLDEN_DIR) && defined(PALACE_GOLDEN_OUT_DIR)
class CardGroupScreen : public CardGroupScene, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        CardGroupScene::SetUp();
        // A failed assertion in the base set-up leaves just that function. Asking here keeps the
        // device and the UI from being built on a half-made fixture.
        if (HasFatalFailure())
            return;
        mRuntime->Assets().SetDataFolder(PALACE_BUILD_DATA_DIR);
        Platform::Gfx::RenderDevice::Options options;
        options.mWidth = GetParam().first;
        options.mHeight = GetParam().second;
        std::string error;
        ASSERT_TRUE(mDevice.Open(options, &error)) << error;
        mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime, &mDevice);
        // The audio system is one shared instance, so the device set here would stay for later
        // tests if TearDown did not shut it down.
        Platform::Audio::AudioSystem::Instance().SetDevice(
            Platform::Audio::AudioSystem::MakeRecordingDevice());
    }
    void TearDown() override {
        // The reverse of the set-up: the UI system was given a pointer to the device, so it goes
        // before the device is closed, and the runtime it refers to is taken down last.
        mUI.reset();
        Platform::Audio::AudioSystem::Instance().Shutdown();
        mDevice.Close();
        CardGroupScene::TearDown();
    }
    // The name joins screen and window size, as in card_group_editor_1280x720, so each size has a
    // golden of its own. The frame is written to the output folder before any comparison, so a
    // failed run leaves the picture behind, with a .diff.png beside it on a mismatch. With renewal
    // switched on, the frame becomes the golden and nothing is compared.
    void ExpectScreen(const std::string& screen) {
        namespace fs = std::filesystem;
        Platform::Gfx::PixelImage frame;
        // This just leaves a request. The callback copies the picture when a frame is drawn, so
        // frames must be stepped before it is read, and the empty check catches a callback that
        // did not run.
        mUI->CaptureNextFrame([&](const Platform::Gfx::PixelImage& f) { frame = f; });
        StepFrames(2);
        ASSERT_FALSE(frame.Empty());
        const std::string name = "card_group_" + screen + "_" + std::to_string(GetParam().first) + "x" +
                                 std::to_string(GetParam().second);
        // Makes the folders first so that a first run works, and empties an existing file so that
        // a shorter picture leaves no bytes of a longer one behind. Binary mode keeps the PNG
        // bytes unchanged on platforms that translate line ends.
        const auto write = [](const fs::path& file, const std::vector<uint8_t>& bytes) {
            fs::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        };
        const fs::path golden = fs::path(PALACE_GOLDEN_DIR) / (name + ".png");
        write(fs::path(PALACE_GOLDEN_OUT_DIR) / (name + ".png"), frame.EncodePng());
        const char* renew = std::getenv("PALACE_RENEW_GOLDENS");
        if (renew != nullptr && std::string(renew) == "1") {
            write(golden, frame.EncodePng());
            return;
        }
        // A file that cannot be opened gives an empty byte list, so a missing golden ends at the
        // assertion below, whose text says how to make one.
        std::ifstream in(golden, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        auto expected = Platform::Gfx::PixelImage::Decode(bytes);
        ASSERT_TRUE(expected) << "no golden picture " << golden << " (run `make goldens`)";
        const Platform::Gfx::ImageComparison c = Platform::Gfx::CompareImages(frame, *expected, 4);
        if (!c.mMatch)
            write(fs::path(PALACE_GOLDEN_OUT_DIR) / (name + ".diff.png"), c.mDifference.EncodePng());
        EXPECT_TRUE(c.mMatch) << name << ": " << c.mReason;
    }

    // Declared before mUI on purpose of order: members are destroyed in reverse, so even without
    // TearDown the UI system would go before the device it points to.
    Platform::Gfx::RenderDevice mDevice;
    std::unique_ptr<Platform::UI::UISystem> mUI;
};

// The five screens follow one another in a single scene, so a change to an early step can alter
// the later pictures too. They also rest on the seeded first group: another seed or another order
// of random calls would call for new goldens.
TEST_P(CardGroupScreen, EditorReplaceViewAndCollection) {
    Open();
    ExpectScreen("editor");
    Editor()->OnStandardCardSetSelected();
    ExpectScreen("editor_standard");
    Click("Canvas/CardGroupAllGroupsView/StandardCardGroupView/OtherCardsDisplay/other_card0/CardContainer");
    ASSERT_TRUE(StepUntil(
        [&] { return Scene()->Replacer->ReplacingCardsView->Loaded() > 0 && !Scene()->LoadingShown(); }));
    Click("Canvas/CardGroupdReplaceCardView/ReplacingCardsView/UIGrid/Card0");
    ExpectScreen("replace");
    // The picked card is not confirmed with SaveTheChange; the view is left by its return button,
    // and the test goes on to the owned cards from the editor.
    Click("Canvas/CardGroupdReplaceCardView/ReturnBackToCardGroupView");
    Click("Canvas/AllCards");
    ASSERT_TRUE(StepUntil([&] { return Scene()->AllCardsList->Loaded() > 0 && !Scene()->LoadingShown(); }));
    ExpectScreen("my_cards");
    Click("Canvas/CardGroupAllCardsView/ShowCollection");
    ASSERT_TRUE(StepUntil([&] { return !Scene()->LoadingShown(); }));
    ExpectScreen("collection");
}

// Each pair runs the whole test once. Both sizes are 16:9, so they differ in scale and not in
// shape. A new pair needs its own set of goldens, since the size is part of the file name.
INSTANTIATE_TEST_SUITE_P(WindowSizes, CardGroupScreen,
                         ::testing::Values(std::pair<int, int>{1280, 720}, std::pair<int, int>{800, 450}));
#endif

} // namespace
} // namespace PalaceClientTests
