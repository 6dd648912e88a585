#include "engine/turns/vs/VSCardMoveSkillPhases.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cards/QueuedSkillBase.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;
using namespace VSMatchTest;

// A phase that waits until it is skipped, named after the skill use that made it.
class MarkerPhase : public TurnPhaseBase {
public:
    MarkerPhase(std::string name, IGameplayInstance* instance)
        : TurnPhaseBase(instance), mName(std::move(name)) {}
    PhaseEventList PhaseStart(PlayerBase*) override {
        return TurnBindFunctionSet{TurnBindFunctions::OnSkipSkill};
    }
    std::string mName;
};

// A post-enter skill whose phases are markers naming the card.
class MarkerPostEnterSkill : public Cards::VSPostEnterPileSkill {
public:
    using VSPostEnterPileSkill::VSPostEnterPileSkill;
    bool IsSkillActivated(const Cards::SkillCondition*) override { return true; }
    std::shared_ptr<TurnPhaseBase> CreateActorPhase(Cards::ICard* card) override {
        return std::make_shared<MarkerPhase>(
            "actor " + std::to_string(card->GetCardCommonData().GetCardIndex()), mBaseGame);
    }
    std::shared_ptr<TurnPhaseBase> CreateWaiterPhase(Cards::ICard* card) override {
        return std::make_shared<MarkerPhase>(
            "waiter " + std::to_string(card->GetCardCommonData().GetCardIndex()), mBaseGame);
    }
};

class CardPostEnterSkillPhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        mClient.SetUp({VSSeat{"100", 0, true, 20, 10, {{"VSSlaveMaleCard", 1}, {"VSPeopleFemaleCard", 2}}},
                       VSSeat{"200", 1, false, 20, 10, {}}},
                      {VSScene{"Temple"}});
        ASSERT_NE(Owner()->GetCurrentTurn(), nullptr);
        mSkill = std::make_unique<MarkerPostEnterSkill>("MarkerPostEnterSkill_Test", mClient.Instance());
    }
    VSPlayer* Owner() { return mClient.Seat("100"); }
    std::string CurrentMarker() {
        auto* marker = dynamic_cast<MarkerPhase*>(Owner()->GetCurrentPhase().get());
        return marker != nullptr ? marker->mName : std::string("none");
    }
    // Runs the phase as a move's source pile would have it run: at once, in front of the current phase.
    void RunPhase(const std::vector<CardMoveSkillInfo>& records) {
        {
            GameplayEngine::EngineStateGuard lock(mClient.Instance()->GetEngineStateLock());
            Owner()->InsertNewPhase(std::make_shared<CardPostEnterSkillPhase>(CardMoveInfoList{}, records,
                                                                              Owner()->GetHandCardPile(),
                                                                              mClient.Instance()),
                                    true);
        }
        mClient.DigestQueued();
    }
    void Skip() {
        Owner()->TurnProcess(TurnBindFunctions::OnSkipSkill, nullptr, true);
        mClient.DigestQueued();
    }

    VSClient mClient{"100"};
    std::unique_ptr<MarkerPostEnterSkill> mSkill;
};

TEST_F(CardPostEnterSkillPhaseTest, TheFirstSkillInterruptsThePhaseAndTheSecondRunsAfterIt) {
    Cards::CardBase* first = mClient.Card(1);
    Cards::CardBase* second = mClient.Card(2);
    ICardPileBase* hand = Owner()->GetHandCardPile();
    RunPhase({CardMoveSkillInfo(first, nullptr, hand, mSkill.get()),
              CardMoveSkillInfo(second, nullptr, hand, mSkill.get())});
    EXPECT_EQ(CurrentMarker(), "actor 1");
    Skip();
    EXPECT_EQ(CurrentMarker(), "actor 2");
}

TEST_F(CardPostEnterSkillPhaseTest, ACardMovedOnBeforeThePhaseGetsNoSkillAndNothingInterrupts) {
    Cards::CardBase* first = mClient.Card(1);
    Cards::CardBase* second = mClient.Card(2);
    ICardPileBase* hand = Owner()->GetHandCardPile();
    // The first card's record names the temple, but the card is still in the hand.
    RunPhase({CardMoveSkillInfo(first, nullptr, mClient.Scene("Temple_0"), mSkill.get()),
              CardMoveSkillInfo(second, nullptr, hand, mSkill.get())});
    // The second skill was queued behind the phase, not inserted: it runs once the phase has ended, and
    // the skipped card's skill never runs.
    EXPECT_EQ(CurrentMarker(), "actor 2");
    const auto* history = Owner()->GetCurrentTurnPhaseHistory();
    ASSERT_NE(history, nullptr);
    for (const auto& phase : *history) {
        auto* marker = dynamic_cast<MarkerPhase*>(phase.get());
        EXPECT_TRUE(marker == nullptr || marker->mName != "actor 1");
    }
    Skip();
    EXPECT_EQ(Owner()->GetCurrentPhase()->GetClassName(), "VSDrawCardPhase");
}

} // namespace
