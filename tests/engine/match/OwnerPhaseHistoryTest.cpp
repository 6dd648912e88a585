// The match manager's read-only copy of the owner seat's phases, as the VS table reads it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cards/SkillBase.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/SkillPhaseBase.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

// A phase with a source card and skill that waits until it is skipped.
class SourcedPhase : public TurnPhaseBase, public IVSCardSkillInterface {
public:
    // Both pointers are borrowed, and either may be null.
    SourcedPhase(Cards::CardBase* card, Cards::SkillBase* skill, IGameplayInstance* instance)
        : TurnPhaseBase(instance), mCard(card), mSkill(skill) {}
    // Offering only the skip function keeps the phase waiting, so it is still the newest record
    // when the tests read the history.
    PhaseEventList PhaseStart(PlayerBase*) override {
        return TurnBindFunctionSet{TurnBindFunctions::OnSkipSkill};
    }
    Cards::CardBase* GetSourceCard() const override { return mCard; }
    Cards::SkillBase* GetSourceSkill() const override { return mSkill; }

private:
    Cards::CardBase* mCard;
    Cards::SkillBase* mSkill;
};

class OwnerPhaseHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        mClient.SetUp(
            {VSSeat{"100", 0, true, 20, 10, {{"VSSlaveMaleCard", 1}}}, VSSeat{"200", 1, false, 20, 10, {}}},
            {VSScene{"Temple"}});
        // The history belongs to the current turn, so every test needs a turn to be running
        // already.
        ASSERT_NE(mClient.Seat("100")->GetCurrentTurn(), nullptr);
    }
    std::vector<TurnPhaseRecord> Records() {
        // The engine state lock is held while the history is fetched, and released when the vector
        // is returned.
        EngineStateGuard lock(mClient.Instance()->GetEngineStateLock());
        return mClient.Manager()->GetOwnerCurrentTurnPhaseHistory();
    }
    // Returns the first dictionary entry that is a Cards::SkillBase, or null if there is none.
    // Which skill that is doesn't matter, as the test compares only against the one it got.
    Cards::SkillBase* AnySkill() {
        for (const auto& [id, skill] : *mClient.Instance()->GetSkillDict()) {
            if (auto* found = dynamic_cast<Cards::SkillBase*>(skill.get())) {
                return found;
            }
        }
        return nullptr;
    }

    VSClient mClient{"100"};
};

TEST_F(OwnerPhaseHistoryTest, ACardSkillPhaseCarriesItsSourceCardAndSkillAndPlainPhasesDoNot) {
    const std::vector<TurnPhaseRecord> before = Records();
    Cards::SkillBase* skill = AnySkill();
    ASSERT_NE(skill, nullptr);
    Cards::CardBase* card = mClient.Card(1);
    // Kept in a local so that the address compared with mIdentity stays valid and unique.
    auto phase = std::make_shared<SourcedPhase>(card, skill, mClient.Instance());
    {
        // The inner scope releases the lock before the queue is digested and Records takes it
        // again.
        EngineStateGuard lock(mClient.Instance()->GetEngineStateLock());
        mClient.Seat("100")->InsertNewPhase(phase, true);
    }
    mClient.DigestQueued();

    const std::vector<TurnPhaseRecord> after = Records();
    // Exactly one record must be added, and stopping here on a mismatch keeps back() from
    // describing some other phase.
    ASSERT_EQ(after.size(), before.size() + 1);
    const TurnPhaseRecord& sourced = after.back();
    EXPECT_EQ(sourced.mIdentity, phase.get());
    EXPECT_EQ(sourced.mClassName, phase->GetClassName());
    EXPECT_TRUE(sourced.mIsCardSkillPhase);
    EXPECT_EQ(sourced.mSourceCardID, card->GetPropertyID());
    // Compares addresses: the record points at the skill's own info, not at a copy.
    EXPECT_EQ(sourced.mSourceSkill, &skill->GetSkillInfo());
    // Leaves out the last record, the sourced one. With three records, 0 and 1 are checked.
    for (std::size_t i = 0; i + 1 < after.size(); ++i) {
        EXPECT_FALSE(after[i].mIsCardSkillPhase) << after[i].mClassName;
        EXPECT_TRUE(after[i].mSourceCardID.empty()) << after[i].mClassName;
        EXPECT_EQ(after[i].mSourceSkill, nullptr) << after[i].mClassName;
    }
}

// The flag follows from the phase's type, not from its sources: a null card gives an empty ID and
// a null skill a null pointer, yet the record still counts as a card skill phase.
TEST_F(OwnerPhaseHistoryTest, APhaseWithoutSourcesIsACardSkillPhaseWithEmptySources) {
    auto phase = std::make_shared<SourcedPhase>(nullptr, nullptr, mClient.Instance());
    {
        EngineStateGuard lock(mClient.Instance()->GetEngineStateLock());
        mClient.Seat("100")->InsertNewPhase(phase, true);
    }
    mClient.DigestQueued();
    const std::vector<TurnPhaseRecord> records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().mIdentity, phase.get());
    EXPECT_TRUE(records.back().mIsCardSkillPhase);
    EXPECT_TRUE(records.back().mSourceCardID.empty());
    EXPECT_EQ(records.back().mSourceSkill, nullptr);
}

} // namespace
