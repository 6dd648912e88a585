/*
 * Checks what the skill phase bases add around a derived phase's own start and end. Probe phases
 * record the calls that reach them, while the tests call PhaseStartWrap and PhaseEndWrap directly
 * instead of playing a turn. The first two tests put an acting and a waiting phase through the
 * same steps, to hold both bases to one behaviour. The VS tests show that validity decides whether
 * the derived hooks run at all, and the last test checks the pile rules on one card before and
 * after it is discarded.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/SkillPhaseBase.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/engine/turns/ClassicTurnTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::ClassicClient;
using PalaceTest::ClassicTable;
using PalaceTest::ClassicTableOptions;

// What a probe phase did, shared by the actor and the waiter probes.
struct ProbeRecord {
    // The probes read this when they start, so a test may replace it after building them; nullopt
    // means the phase waits for nothing.
    PhaseEventList mStartEvents = TurnBindFunctionSet{TurnBindFunctions::OnSkillBeheadResult};
    std::vector<TurnBindFunctions> mEnds;
    TurnPhasePtr mFollowUp;
};

// Keeps a plain pointer to the record so the test can see what happened; the record must therefore
// outlive the probe.
class ActorProbe : public CardSkillPhaseBase {
public:
    ActorProbe(IGameplayInstance* instance, ProbeRecord* record)
        : CardSkillPhaseBase(instance), mRecord(record) {}
    PhaseEventList PhaseStart(PlayerBase*) override { return mRecord->mStartEvents; }
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase*, const TurnArgumentList&) override {
        mRecord->mEnds.push_back(event);
        return mRecord->mFollowUp;
    }
    ProbeRecord* mRecord;
};

class WaiterProbe : public WaitCardSkillPhaseBase {
public:
    WaiterProbe(PlayerBase* acting, IGameplayInstance* instance, ProbeRecord* record)
        : WaitCardSkillPhaseBase(acting, "GeneralCard", instance), mRecord(record) {}
    PhaseEventList PhaseStart(PlayerBase*) override { return mRecord->mStartEvents; }
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase*, const TurnArgumentList&) override {
        mRecord->mEnds.push_back(event);
        return mRecord->mFollowUp;
    }
    ProbeRecord* mRecord;
};

class SkillPhaseBaseTest : public testing::Test {
protected:
    // Options() is static, so it can be called here before the table member exists. It asks for
    // one client, owned by the first seat, which client() fetches as "100".
    SkillPhaseBaseTest() : table(Options()) {}
    static ClassicTableOptions Options() {
        ClassicTableOptions options;
        options.mClientOwners = {0};
        return options;
    }
    ClassicClient& client() { return table.Client("100"); }

    // Both bases, made for the same record.
    std::vector<TurnPhasePtr> BothKinds(ProbeRecord* record) {
        return {std::make_shared<ActorProbe>(client().mInstance.get(), record),
                std::make_shared<WaiterProbe>(client().Seat("200"), client().mInstance.get(), record)};
    }
    ClassicTable table;
};

TEST_F(SkillPhaseBaseTest, ASkillPhaseAlsoWaitsForTheSkipButOnlyWhenItWaitsAtAll) {
    ProbeRecord waiting;
    for (const TurnPhasePtr& phase : BothKinds(&waiting)) {
        SCOPED_TRACE(phase->GetClassName());
        // The probe names one event and the wrapper returns two, so the skip comes from the base.
        EXPECT_EQ(
            phase->PhaseStartWrap(client().mOwner),
            (TurnBindFunctionSet{TurnBindFunctions::OnSkillBeheadResult, TurnBindFunctions::OnSkipSkill}));
    }
    ProbeRecord nothing;
    // If the skip were added here too, a phase with nothing to wait for would be held up until
    // somebody skipped it.
    nothing.mStartEvents = std::nullopt;
    for (const TurnPhasePtr& phase : BothKinds(&nothing)) {
        SCOPED_TRACE(phase->GetClassName());
        EXPECT_EQ(phase->PhaseStartWrap(client().mOwner), std::nullopt);
    }
}

// A skip still runs the phase's own end (its dialogs close, its tips show); only the follow-up it names is
// dropped, and the default skip handler says so in the log.
TEST_F(SkillPhaseBaseTest, ASkipRunsThePhaseEndButDropsItsFollowUp) {
    PalaceTest::LogCapture log;
    ProbeRecord record;
    // The follow-up is compared by pointer and never started. It holds the record by plain
    // pointer, so the record owning it makes no ownership cycle.
    record.mFollowUp = std::make_shared<ActorProbe>(client().mInstance.get(), &record);
    for (const TurnPhasePtr& phase : BothKinds(&record)) {
        SCOPED_TRACE(phase->GetClassName());
        // Both phases write to the same record. Without this, the second pass would find four ends
        // instead of two.
        record.mEnds.clear();
        // The ordinary end hands the follow-up through, which proves that the null below is due to
        // the skip and not to a missing follow-up.
        EXPECT_EQ(phase->PhaseEndWrap(TurnBindFunctions::OnSkillBeheadResult, client().mOwner, {}),
                  record.mFollowUp);
        EXPECT_EQ(phase->PhaseEndWrap(TurnBindFunctions::OnSkipSkill, client().mOwner, {}), nullptr);
        EXPECT_EQ(record.mEnds, (std::vector<TurnBindFunctions>{TurnBindFunctions::OnSkillBeheadResult,
                                                                TurnBindFunctions::OnSkipSkill}));
        EXPECT_TRUE(log.Has(phase->GetClassName() + " is using the default skip skill handler"));
    }
}

// ---- the VS bases ----

class VSProbe : public VSCardSkillPhaseBase {
public:
    VSProbe(Cards::CardBase* card, IGameplayInstance* instance, bool valid)
        : VSCardSkillPhaseBase(card, nullptr, instance), mValid(valid) {}
    bool IsSkillValid() override { return mValid; }
    PhaseEventList PhaseStartInternal(PlayerBase*) override {
        ++mStarts;
        return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSSlutHandled};
    }
    TurnPhasePtr PhaseEndInternal(TurnBindFunctions event, PlayerBase*, const TurnArgumentList&) override {
        mEnds.push_back(event);
        return nullptr;
    }
    bool mValid;
    int mStarts = 0;
    std::vector<TurnBindFunctions> mEnds;
};

TEST_F(SkillPhaseBaseTest, AnInvalidVSSkillWaitsForNothingAndEndsWithoutItsOwnEnd) {
    table.Deal("100", {{"GeneralCard", 1}});
    Cards::CardBase* card = Cards::CardUtil::GetCard("Card_1", client().mInstance.get());
    auto phase = std::make_shared<VSProbe>(card, client().mInstance.get(), false);
    EXPECT_EQ(phase->PhaseStartWrap(client().mOwner), std::nullopt);
    // The nullopt above could also have come from the hook itself; a count of 0 shows that the
    // hook was never reached.
    EXPECT_EQ(phase->mStarts, 0);
    // The phase named no event to wait for, so it is ended with None. The empty mEnds then shows
    // that validity guards the end as well as the start.
    EXPECT_EQ(phase->PhaseEndWrap(TurnBindFunctions::None, client().mOwner, {}), nullptr);
    EXPECT_TRUE(phase->mEnds.empty());
}

TEST_F(SkillPhaseBaseTest, ASkippedVSSkillRunsItsEndAndShowsTheSkippedSkillTip) {
    // The tip is compared as text, so the shipped text table must be the one loaded.
    MessageReader::InitStringResources(ClassicMatchTest::ShippedText("csv/InGameStringResources.csv"));
    table.Deal("100", {{"GeneralCard", 1}});
    Cards::CardBase* card = Cards::CardUtil::GetCard("Card_1", client().mInstance.get());
    auto phase = std::make_shared<VSProbe>(card, client().mInstance.get(), true);
    // A valid skill gets the same treatment as the plain bases: the hook's one event plus
    // OnSkipSkill.
    EXPECT_EQ(phase->PhaseStartWrap(client().mOwner),
              (TurnBindFunctionSet{TurnBindFunctions::OnSkillVSSlutHandled, TurnBindFunctions::OnSkipSkill}));
    EXPECT_EQ(phase->PhaseEndWrap(TurnBindFunctions::OnSkipSkill, client().mOwner, {}), nullptr);
    // Exactly one entry means the skip reached the internal end once; an invalid skill would have
    // left the list empty.
    EXPECT_EQ(phase->mEnds, std::vector<TurnBindFunctions>{TurnBindFunctions::OnSkipSkill});
    // The history holds finished text, so the expected tip is built from the same message key with
    // the card's display name filled in.
    const std::string tip =
        MessageReader::GetString("STRING_SKILL_SKIP_NO_CONDITION",
                                 {ClassicCardInfoReader::GetDisplayCardName(std::string("GeneralCard")), ""});
    const auto history = client().mInstance->GetTipMessageCollection()->GetHistoryMessages(10);
    // Searching the latest messages instead of comparing the whole list lets other tips appear
    // beside this one.
    EXPECT_NE(std::find(history.begin(), history.end(), tip), history.end());
}

// A scene skill is valid only on a scene pile, a discard skill only in a discard pile; a card in the hand
// is neither, and the scene rule logs the skill it refused.
TEST_F(SkillPhaseBaseTest, ThePileRulesRefuseACardInTheHand) {
    PalaceTest::LogCapture log;
    table.Deal("100", {{"GeneralCard", 1}});
    Cards::CardBase* card = Cards::CardUtil::GetCard("Card_1", client().mInstance.get());
    EXPECT_FALSE(CardPhaseUtil::IsScenePresentSkillValid(card, nullptr, client().mInstance.get()));
    EXPECT_TRUE(log.Has("IsScenePresentSkillValid:  is not valid"));
    EXPECT_FALSE(CardPhaseUtil::IsDiscardSkillValid(card));
    // A null card is refused like any other card outside a discard pile, so callers need no check
    // of their own.
    EXPECT_FALSE(CardPhaseUtil::IsDiscardSkillValid(nullptr));

    card->OnDiscarded(true, nullptr);
    // The table is run so that the discard can take effect before the piles are checked.
    table.Run(2);
    EXPECT_TRUE(CardPhaseUtil::IsDiscardSkillValid(card));
    // Leaving the hand is not enough for the scene rule: the same card now passes the discard rule
    // and is still refused here.
    EXPECT_FALSE(CardPhaseUtil::IsScenePresentSkillValid(card, nullptr, client().mInstance.get()));
}

} // namespace
