#include "client/table/DialogViews.h"

#include <numeric>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/StreamUpdate.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/DialogBase.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/TableMatchFixture.h"

namespace PalaceClientTests {
namespace {

TEST(SelectCardRowTest, SpreadsTheTargetsHand) {
    using PalaceClient::SelectCardPositions;
    EXPECT_TRUE(SelectCardPositions(0).empty());
    EXPECT_EQ(SelectCardPositions(1), (std::vector<int>{0}));
    EXPECT_EQ(SelectCardPositions(2), (std::vector<int>{-200, 200}));
    EXPECT_EQ(SelectCardPositions(3), (std::vector<int>{-400, 0, 400}));
    EXPECT_EQ(SelectCardPositions(4), (std::vector<int>{-600, -200, 200, 600}));
    EXPECT_EQ(SelectCardPositions(6), (std::vector<int>{-600, -360, -120, 120, 360, 600}));
}

TEST(RemainingCardsTest, PlacesFiveItemsToARow) {
    using PalaceClient::RemainCardDialog;
    EXPECT_EQ(RemainCardDialog::ItemPosition(0), std::make_pair(-660.0f, 150.0f));
    EXPECT_EQ(RemainCardDialog::ItemPosition(4), std::make_pair(740.0f, 150.0f));
    EXPECT_EQ(RemainCardDialog::ItemPosition(5), std::make_pair(-660.0f, -200.0f));
}

TEST(DeckSummaryTest, TakesOnlyCardClassAndLevelKeys) {
    const auto entries = PalaceClient::ParseCardDeckInfo(
        R"([{"KingCard_1": 2, "../../etc/passwd": 1}, {"K_1": 3, "Card_1": 1, "QueenCard_x": 1, "MaidCard_12": 4},)"
        R"( {"DukeCard_1": "many"}, 7])");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mCardClass, "KingCard");
    EXPECT_EQ(entries[0].mLevel, 1);
    EXPECT_EQ(entries[0].mCount, 2);
    EXPECT_EQ(entries[1].mCardClass, "MaidCard");
    EXPECT_EQ(entries[1].mLevel, 12);
    EXPECT_EQ(entries[1].mCount, 4);
    EXPECT_TRUE(PalaceClient::ParseCardDeckInfo("not json").empty());
    EXPECT_TRUE(PalaceClient::ParseCardDeckInfo(R"({"KingCard_1": 1})").empty());
}

TEST(DeckSummaryTest, TheStandardDeckNamesThirtyRealCards) {
    const auto entries =
        PalaceClient::ParseCardDeckInfo(PalaceClient::RemainCardDialog::StandardCardInfoJson);
    EXPECT_EQ(entries.size(), 10u);
    const int total =
        std::accumulate(entries.begin(), entries.end(), 0,
                        [](int sum, const PalaceClient::DeckEntry& e) { return sum + e.mCount; });
    EXPECT_EQ(total, 30);
    for (const auto& entry : entries)
        EXPECT_EQ(entry.mCardClass.substr(entry.mCardClass.size() - 4), "Card");
}

class RectifyResultTest : public ClientFixture {};

TEST_F(RectifyResultTest, ShowsOneRowPerPlayerAndDropsRowsBeyondTheWindow) {
    Platform::SceneObject* root = mRuntime->CreateObject("Rectify");
    auto* view = root->AddComponent<PalaceClient::RectifySkillResultDialogComponent>();
    auto label = [root](const std::string& name) {
        return root->CreateChild(name)->AddComponent<Platform::UI::UILabel>();
    };
    for (int i = 0; i < 2; ++i) {
        view->RectifyNameItem.push_back(label("Name" + std::to_string(i)));
        view->RectufyDiscardItem.push_back(label("Discard" + std::to_string(i)));
        view->RectifyReusltItem.push_back(label("Result" + std::to_string(i)));
    }
    view->RectifyResultShow({{"Ann", "2", "+2"}, {"Bo", "0", "0"}, {"Cy", "1", "0"}});
    EXPECT_EQ(view->RectifyNameItem[0]->Text(), "Ann");
    EXPECT_EQ(view->RectifyReusltItem[0]->Text(), "+2");
    EXPECT_EQ(view->RectufyDiscardItem[1]->Text(), "0");
    EXPECT_EQ(view->RectifyReusltItem[1]->Text(), "0");
    EXPECT_TRUE(view->RectifyNameItem[1]->Object().ActiveSelf());

    view->RectifyResultShow({{"Ann", "1", "+2"}});
    EXPECT_TRUE(view->RectifyNameItem[0]->Object().ActiveSelf());
    EXPECT_FALSE(view->RectifyNameItem[1]->Object().ActiveSelf());
}

// Which deck the remaining-cards window and the category icons count from, on the real Classic match
// manager: the owner's own deck only when nothing else qualifies, never the ally's.
struct TargetDeckCase {
    const char* mName;
    std::vector<TableSeat> mSeats;
    std::vector<std::pair<std::string, int>> mSharedDeck;
    // The owner of the chosen deck: "shared" for the shared deck, "" for none.
    std::string mChosen;
};

std::ostream& operator<<(std::ostream& out, const TargetDeckCase& c) {
    return out << c.mName;
}

class TargetDeckTest : public TableMatchFixture, public ::testing::WithParamInterface<TargetDeckCase> {};

TEST_P(TargetDeckTest, ChoosesTheDeckOfAnOpponentWhoIsNotTheAlly) {
    const TargetDeckCase& c = GetParam();
    SetUpMatch(c.mSeats, c.mSharedDeck);
    auto lock = Binding()->LockEngineState();
    const GameplayEngine::CardDeckInfoItem* item = PalaceClient::RemainCardDialog::GetTargetCardInfoItem();
    std::string chosen;
    if (item != nullptr)
        chosen = item->mOwnerPlayer != nullptr ? item->mOwnerPlayer->GetID() : "shared";
    EXPECT_EQ(chosen, c.mChosen);
}

const std::vector<std::pair<std::string, int>> SOME_DECK = {{"EunuchCard_1", 2}};

INSTANTIATE_TEST_SUITE_P(
    Decks, TargetDeckTest,
    ::testing::Values(
        TargetDeckCase{"SharedDeck",
                       {{"1001", true}, {"1002"}, {"1003"}, {"1004"}},
                       {{"KingCard_1", 1}, {"MaidCard_1", 3}},
                       "shared"},
        TargetDeckCase{"OnlyTheOwnersDeck", {{"1001", true, SOME_DECK}, {"1002"}}, {}, "1001"},
        TargetDeckCase{"AnOpponentsDeckComesFirst",
                       {{"1002", false, SOME_DECK}, {"1001", true, SOME_DECK}, {"1003", false, SOME_DECK}},
                       {},
                       "1002"},
        // Four seats: 1003 sits across from the owner and is its ally.
        TargetDeckCase{"TheLastOpponentOfFour",
                       {{"1001", true, SOME_DECK},
                        {"1002", false, SOME_DECK},
                        {"1003", false, SOME_DECK},
                        {"1004", false, SOME_DECK}},
                       {},
                       "1004"},
        TargetDeckCase{
            "NotTheAllyWhenItIsLast",
            {{"1001", true, SOME_DECK}, {"1002", false, SOME_DECK}, {"1003", false, SOME_DECK}, {"1004"}},
            {},
            "1002"},
        TargetDeckCase{"TheOwnersWhenOnlyTheAllyHasAnother",
                       {{"1001", true, SOME_DECK}, {"1002"}, {"1003", false, SOME_DECK}, {"1004"}},
                       {},
                       "1001"},
        // Three seats have no ally.
        TargetDeckCase{"TheLastOfThree",
                       {{"1001", true, SOME_DECK}, {"1002", false, SOME_DECK}, {"1003", false, SOME_DECK}},
                       {},
                       "1003"},
        TargetDeckCase{"NoDeckAtAll", {{"1001", true}, {"1002"}}, {}, ""}),
    [](const ::testing::TestParamInfo<TargetDeckCase>& info) { return std::string(info.param.mName); });

// The show protocol on a real engine dialog and the render pass: the window follows the flag the pass
// finds, and the fill runs at the end of that frame with the same flag.
class RecordingInspectView : public PalaceClient::InspectDialogComponent {
public:
    struct Fill {
        bool mShown;
        bool mWindowOpen;
        bool operator==(const Fill&) const = default;
    };
    std::vector<Fill> mFills;

    void HandleDialogueUpdate(bool bShow) override {
        mFills.push_back({bShow, DialogueWindow->ActiveSelf()});
        InspectDialogComponent::HandleDialogueUpdate(bShow);
    }
};

std::ostream& operator<<(std::ostream& out, const RecordingInspectView::Fill& fill) {
    return out << "{shown " << fill.mShown << ", window " << fill.mWindowOpen << "}";
}

class DialogShowProtocolTest : public TableMatchFixture {};

TEST_F(DialogShowProtocolTest, TheWindowFollowsTheFlagTheRenderPassFinds) {
    using Fill = RecordingInspectView::Fill;
    struct Case {
        const char* mName;
        // The flags the engine sets before each render pass.
        std::vector<std::vector<bool>> mPasses;
        std::vector<Fill> mFills;
        bool mWindowOpen;
        bool mResultShown;
    };
    const std::vector<Case> cases = {
        {"shown and hidden in one pass", {{true, false}}, {{false, false}}, false, false},
        {"shown", {{true}}, {{true, true}}, true, true},
        {"shown, then hidden a pass later", {{true}, {false}}, {{true, true}, {false, false}}, false, false},
        {"hidden and shown again in one pass",
         {{true}, {false, true}},
         {{true, true}, {true, true}},
         true,
         true},
    };
    SetUpMatch({{"1001", true}, {"1002"}});
    PalaceClient::ClassicUIDictionary* binding = Binding();
    binding->isInit = true;
    GameplayEngine::StreamUpdateNimboUI pass(*binding);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string id = "Fixture_InspectDialog" + std::to_string(n++);
        GameplayEngine::DialogBase dialog(id, Instance());
        Platform::SceneObject* object = mRuntime->CreateObject(id);
        auto* view = object->AddComponent<RecordingInspectView>();
        view->DialogueWindow = object->CreateChild("Window");
        view->InspectResultShow = object->CreateChild("InspectResult");
        binding->OnUIComponentRegisterManually(object, id);
        mRuntime->Step(1.0 / 60);
        ASSERT_FALSE(view->DialogueWindow->ActiveSelf());
        view->InspectResultShow->SetActive(true);

        for (const std::vector<bool>& flags : c.mPasses) {
            const size_t fillsBefore = view->mFills.size();
            for (bool flag : flags) {
                GameplayEngine::EngineStateGuard lock(Instance());
                dialog.SetShow(flag);
            }
            pass.RenderUpdate(Instance());
            // The fill waits for the end of the frame.
            EXPECT_EQ(view->mFills.size(), fillsBefore);
            mRuntime->Step(1.0 / 60);
        }
        EXPECT_EQ(view->mFills, c.mFills);
        EXPECT_EQ(view->DialogueWindow->ActiveSelf(), c.mWindowOpen);
        EXPECT_EQ(view->InspectResultShow->ActiveSelf(), c.mResultShown);
        binding->RemoveGameObjectByPropertyId(id);
        object->Destroy();
    }
}

} // namespace
} // namespace PalaceClientTests
