/*
 * Checks the table's dialogs, from their layout arithmetic and deck text parsing up to windows fed
 * by a running match. In the match tests SetUpMatch seats the players with their decks, and the
 * window then reads the engine's deck information, chosen by GetTargetCardInfoItem, when it is
 * opened. The show protocol is tested in its three stages: flags set on an engine dialog under the
 * lock, a render pass that picks them up, and a stepped frame at whose end the view is filled.
 * Parameterized suites cover the choice of the deck and the empty decks.
 */
#include "client/table/DialogViews.h"

#include <numeric>
#include <ostream>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/table/ClassicTableScene.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/StreamUpdate.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/DialogBase.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/client/table/TableMatchFixture.h"

namespace PalaceClientTests {
namespace {

// The row is centred on 0. Up to four cards stand 400 apart; from there the row keeps its width of
// 1200 and the gaps shrink, so six cards stand 1200 / 5 = 240 apart, from -600 to 600.
TEST(SelectCardRowTest, SpreadsTheTargetsHand) {
    using PalaceClient::SelectCardPositions;
    EXPECT_TRUE(SelectCardPositions(0).empty());
    EXPECT_EQ(SelectCardPositions(1), (std::vector<int>{0}));
    EXPECT_EQ(SelectCardPositions(2), (std::vector<int>{-200, 200}));
    EXPECT_EQ(SelectCardPositions(3), (std::vector<int>{-400, 0, 400}));
    EXPECT_EQ(SelectCardPositions(4), (std::vector<int>{-600, -200, 200, 600}));
    EXPECT_EQ(SelectCardPositions(6), (std::vector<int>{-600, -360, -120, 120, 360, 600}));
}

// Columns and rows are both 350 apart. Index 4 is the fifth column, -660 + 4 * 350 = 740; index 5
// starts again at the left, one row down at 150 - 350 = -200.
TEST(RemainingCardsTest, PlacesFiveItemsToARow) {
    using PalaceClient::RemainCardDialog;
    EXPECT_EQ(RemainCardDialog::ItemPosition(0), std::make_pair(-660.0f, 150.0f));
    EXPECT_EQ(RemainCardDialog::ItemPosition(4), std::make_pair(740.0f, 150.0f));
    EXPECT_EQ(RemainCardDialog::ItemPosition(5), std::make_pair(-660.0f, -200.0f));
}

TEST(DeckSummaryTest, TakesOnlyCardClassAndLevelKeys) {
    // Two entries survive. The path does not have the form of a key, "K_1" does not end in Card
    // before its level, "Card_1" has nothing in front of Card, and "QueenCard_x" has no number as
    // its level. The count "many" is text, and the 7 is not an object. Each is skipped by itself,
    // so the good keys beside them still count.
    const auto entries = PalaceClient::ParseCardDeckInfo(
        R"([{"KingCard_1": 2, "../../etc/passwd": 1}, {"K_1": 3, "Card_1": 1, "QueenCard_x": 1, "MaidCard_12": 4},)"
        R"( {"DukeCard_1": "many"}, 7])");
    // The lines below index the entries, so a different size has to end the test here.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mCardClass, "KingCard");
    EXPECT_EQ(entries[0].mLevel, 1);
    EXPECT_EQ(entries[0].mCount, 2);
    EXPECT_EQ(entries[1].mCardClass, "MaidCard");
    EXPECT_EQ(entries[1].mLevel, 12);
    EXPECT_EQ(entries[1].mCount, 4);
    // Text that is not JSON gives an empty list and no exception, and so does valid JSON whose
    // outermost value is an object instead of an array.
    EXPECT_TRUE(PalaceClient::ParseCardDeckInfo("not json").empty());
    EXPECT_TRUE(PalaceClient::ParseCardDeckInfo(R"({"KingCard_1": 1})").empty());
}

// The parser drops a malformed key without a word, so a slip in the built-in text would otherwise
// go unseen. It shows here as fewer than 10 entries or a total below 30.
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
    // Makes a child of the window that carries a label; the view holds only the label, and its row
    // is shown or hidden through the label's object.
    auto label = [root](const std::string& name) {
        return root->CreateChild(name)->AddComponent<Platform::UI::UILabel>();
    };
    // The window gets two rows. The three lists run in parallel, so index i of each belongs to the
    // same player.
    for (int i = 0; i < 2; ++i) {
        view->RectifyNameItem.push_back(label("Name" + std::to_string(i)));
        view->RectufyDiscardItem.push_back(label("Discard" + std::to_string(i)));
        view->RectifyReusltItem.push_back(label("Result" + std::to_string(i)));
    }
    // Three players meet two rows. The third must be left out without reaching past the end of the
    // label lists. The texts of a player are the name, the discard and the result, in that order.
    view->RectifyResultShow({{"Ann", "2", "+2"}, {"Bo", "0", "0"}, {"Cy", "1", "0"}});
    EXPECT_EQ(view->RectifyNameItem[0]->Text(), "Ann");
    EXPECT_EQ(view->RectifyReusltItem[0]->Text(), "+2");
    EXPECT_EQ(view->RectufyDiscardItem[1]->Text(), "0");
    EXPECT_EQ(view->RectifyReusltItem[1]->Text(), "0");
    EXPECT_TRUE(view->RectifyNameItem[1]->Object().ActiveSelf());

    // A shorter answer after a longer one: the row that is no longer used must be hidden, or it
    // would still show Bo from the call before.
    view->RectifyResultShow({{"Ann", "1", "+2"}});
    EXPECT_TRUE(view->RectifyNameItem[0]->Object().ActiveSelf());
    EXPECT_FALSE(view->RectifyNameItem[1]->Object().ActiveSelf());
}

// Which deck the remaining-cards window and the category icons count from, on the real Classic match
// manager: the owner's own deck only when nothing else qualifies, never the ally's.
struct TargetDeckCase {
    // The name becomes part of the test's name. The seats are listed in table order, each with its
    // id, whether it is the owner, and its deck if it has one.
    const char* mName;
    std::vector<TableSeat> mSeats;
    std::vector<std::pair<std::string, int>> mSharedDeck;
    // The owner of the chosen deck: "shared" for the shared deck, "" for none.
    std::string mChosen;
};

// GoogleTest prints the parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TargetDeckCase& c) {
    return out << c.mName;
}

class TargetDeckTest : public TableMatchFixture, public ::testing::WithParamInterface<TargetDeckCase> {};

TEST_P(TargetDeckTest, ChoosesTheDeckOfAnOpponentWhoIsNotTheAlly) {
    const TargetDeckCase& c = GetParam();
    SetUpMatch(c.mSeats, c.mSharedDeck);
    // The lock is held to the end of the test because the item is a pointer into the engine's
    // state and is read after the call.
    auto lock = Binding()->LockEngineState();
    const GameplayEngine::CardDeckInfoItem* item = PalaceClient::RemainCardDialog::GetTargetCardInfoItem();
    std::string chosen;
    // A missing item leaves the text empty, while an item without an owner player is the shared
    // deck. The two must stay apart, as the first means there is nothing to count.
    if (item != nullptr)
        chosen = item->mOwnerPlayer != nullptr ? item->mOwnerPlayer->GetID() : "shared";
    EXPECT_EQ(chosen, c.mChosen);
}

// What the deck holds does not matter for the choice, only that the seat has one.
const std::vector<std::pair<std::string, int>> SOME_DECK = {{"EunuchCard_1", 2}};

// Seat 1003 has a deck in three of the four-seat cases and is chosen in none. In
// NotTheAllyWhenItIsLast it is the last seat with a deck, yet 1002 is expected; in
// TheOwnersWhenOnlyTheAllyHasAnother the choice falls back to the owner. With three seats, 1003 is
// an opponent like the others and can be chosen. GoogleTest builds test names from the case names,
// so these must be unique and use only letters, digits and underscores.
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
    // What one fill saw: the flag it was given and whether the window was open at that moment. The
    // comparison is defaulted so that whole lists of fills can be compared at once.
    struct Fill {
        bool mShown;
        bool mWindowOpen;
        bool operator==(const Fill&) const = default;
    };
    std::vector<Fill> mFills;

    void HandleDialogueUpdate(bool bShow) override {
        // Recorded before the base class runs, so the entry holds the state the render pass left
        // and not what the fill itself changes.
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
    // Each inner list of mPasses holds the flags set before one render pass; mFills is the full
    // record expected after all passes, and the last two fields are the final state.
    struct Case {
        const char* mName;
        // The flags the engine sets before each render pass.
        std::vector<std::vector<bool>> mPasses;
        std::vector<Fill> mFills;
        bool mWindowOpen;
        bool mResultShown;
    };
    // Only the last flag before a pass counts: shown and hidden in one pass gives a single hidden
    // fill. The last case ends its second pass with the same flag as its first and still expects a
    // second fill, so setting the flag again is enough to cause one, even when its value comes out
    // unchanged.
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
        // The cases share one match and one binding, so each needs an id of its own.
        const std::string id = "Fixture_InspectDialog" + std::to_string(n++);
        GameplayEngine::DialogBase dialog(id, Instance());
        Platform::SceneObject* object = mRuntime->CreateObject(id);
        auto* view = object->AddComponent<RecordingInspectView>();
        view->DialogueWindow = object->CreateChild("Window");
        view->InspectResultShow = object->CreateChild("InspectResult");
        binding->OnUIComponentRegisterManually(object, id);
        mRuntime->Step(1.0 / 60);
        // The cases start from a closed window. Without this check a case that expects a closed
        // window at the end could pass with nothing having happened.
        ASSERT_FALSE(view->DialogueWindow->ActiveSelf());
        // Switched on by hand so that the hidden cases prove something: their expected false can
        // then come only from the passes and fills that follow.
        view->InspectResultShow->SetActive(true);

        for (const std::vector<bool>& flags : c.mPasses) {
            const size_t fillsBefore = view->mFills.size();
            for (bool flag : flags) {
                // The guard lives for one flag only, so the lock is free again when the render
                // pass starts.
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
        // The view is taken out of the binding before its object is destroyed, so the binding
        // keeps no entry for a destroyed object when the next case runs its pass.
        binding->RemoveGameObjectByPropertyId(id);
        object->Destroy();
    }
}

// The remaining-cards window of a match, filled from the engine's deck counter: the servers that send
// each seat its own deck and no shared deck text still give the window its cards.
class RemainingCardsInMatchTest : public TableMatchFixture {
protected:
    // A window on its own, outside the table scene. It needs the scene's templates and some object
    // as its camera; a bare one will do here.
    PalaceClient::RemainCardDialog* MakeWindow() {
        PalaceClient::ClassicTableScene::RegisterTemplates(*mRuntime);
        Platform::SceneObject* camera = mRuntime->CreateObject("Camera");
        auto* window = mRuntime->CreateObject("remain_cards")->AddComponent<PalaceClient::RemainCardDialog>();
        window->SceneCamera = camera;
        return window;
    }
    // The count items of the window, beside its own background, tip and close button.
    static std::vector<Platform::SceneObject*> ItemObjects(const PalaceClient::RemainCardDialog& window) {
        std::vector<Platform::SceneObject*> items;
        for (Platform::SceneObject* child : window.displayWindow->Children()) {
            // An item is told from the window's other children by its "Number" child, so a change
            // to the item template that renames this child makes the lists below come out empty.
            if (child->FindChild("Number") != nullptr)
                items.push_back(child);
        }
        return items;
    }
    // Each text is the item's object name, a space and the label. The object "MaidCard_SlaveCat"
    // with the label "Maid  2" gives "MaidCard_SlaveCat Maid  2"; the two spaces are part of the
    // label.
    static std::vector<std::string> Items(const PalaceClient::RemainCardDialog& window) {
        std::vector<std::string> items;
        for (Platform::SceneObject* item : ItemObjects(window))
            items.push_back(item->Name() + " " +
                            item->FindChild("Number")->GetComponent<Platform::UI::UILabel>()->Text());
        return items;
    }
};

TEST_F(RemainingCardsInMatchTest, TheOpponentsDeckFillsTheWindowByHitPointsFiveToARow) {
    SetUpMatch({{"1001", true, {{"QueenCard_1", 5}}},
                {"1002",
                 false,
                 {{"KingCard_1", 1},
                  {"DukeCard_1", 2},
                  {"GeneralCard_1", 1},
                  {"EunuchCard_1", 3},
                  {"MaidCard_1", 2},
                  {"BaronCard_1", 1}}}});
    PalaceClient::RemainCardDialog* window = MakeWindow();
    window->OnOpenDeckDialogueWindow();
    ASSERT_TRUE(window->IsInstantiated);
    EXPECT_TRUE(window->remainD->ActiveSelf());
    // The order differs from that of the deck: the king comes first in the deck and last in the
    // window. The owner's five queens must not appear, as the opponent's deck is the one counted.
    EXPECT_EQ(Items(*window),
              (std::vector<std::string>{"MaidCard_SlaveCat Maid  2", "EunuchCard_SlaveCat Eunuch  3",
                                        "BaronCard_OfficialCat Baron  1", "DukeCard_OfficialCat Duke  2",
                                        "GeneralCard_MilitaryCat General  1", "KingCard_RoyalCat King  1"}));
    const std::vector<Platform::SceneObject*> items = ItemObjects(*window);
    // The checks below go up to index 5, so the size has to be certain first.
    ASSERT_EQ(items.size(), 6u);
    // Each item shows its card's small picture.
    EXPECT_EQ(items[0]->FindChild("CardPic")->GetComponent<Platform::UI::UISprite>()->mPicture,
              "Texture/Card/SmallIcon/card_m_Maid");
    // The sixth item opens the second row, under the first.
    EXPECT_FLOAT_EQ(items[5]->LocalPosition().x, items[0]->LocalPosition().x);
    EXPECT_LT(items[5]->LocalPosition().y, items[0]->LocalPosition().y);
    // The fifth item is still in the first row, which together with the checks above fixes the
    // break after exactly five.
    EXPECT_FLOAT_EQ(items[4]->LocalPosition().y, items[0]->LocalPosition().y);

    // Closed and opened again, it shows what it was filled with the first time.
    window->OnClose();
    EXPECT_FALSE(window->remainD->ActiveSelf());
    window->OnOpenDeckDialogueWindow();
    EXPECT_TRUE(window->remainD->ActiveSelf());
    // Still six and not twelve: opening the window again must not add a second set of items.
    EXPECT_EQ(ItemObjects(*window).size(), 6u);
}

// The single flag mOpens is the expected value both for the window being filled and for it being
// visible.
struct EmptyDeckCase {
    const char* mName;
    std::vector<std::pair<std::string, int>> mSharedDeck;
    bool mOpens;
};

// Test listings name the case, not its bytes.
void PrintTo(const EmptyDeckCase& c, std::ostream* out) {
    *out << c.mName;
}

class RemainingCardsEmptyDeckTest : public RemainingCardsInMatchTest,
                                    public ::testing::WithParamInterface<EmptyDeckCase> {};

TEST_P(RemainingCardsEmptyDeckTest, AnEmptyDeckOpensAnEmptyWindowAndNoDeckOpensNothing) {
    const EmptyDeckCase& c = GetParam();
    // Neither seat has a deck of its own, so the shared deck alone decides what the window finds.
    SetUpMatch({{"1001", true}, {"1002"}}, c.mSharedDeck);
    PalaceClient::RemainCardDialog* window = MakeWindow();
    window->OnOpenDeckDialogueWindow();
    EXPECT_EQ(window->IsInstantiated, c.mOpens);
    // The window object exists even when nothing opens; it just stays inactive. The next line
    // reads it, so a null has to stop the test.
    ASSERT_NE(window->remainD, nullptr);
    EXPECT_EQ(window->remainD->ActiveSelf(), c.mOpens);
    if (c.mOpens) {
        // A kind of card with a count of zero gets no item, so the window opens with none.
        EXPECT_TRUE(ItemObjects(*window).empty());
    }
}

// Counts of zero are still a deck, and the window opens. An empty list means no deck at all, and
// it stays shut.
INSTANTIATE_TEST_SUITE_P(
    Decks, RemainingCardsEmptyDeckTest,
    ::testing::Values(EmptyDeckCase{"AllCountsZero", {{"KingCard_1", 0}, {"MaidCard_1", 0}}, true},
                      EmptyDeckCase{"NoDeck", {}, false}),
    [](const ::testing::TestParamInfo<EmptyDeckCase>& info) { return std::string(info.param.mName); });

} // namespace
} // namespace PalaceClientTests
