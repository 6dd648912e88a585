#include "engine/cards/CardBase.h"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "tests/engine/cards/CardTestSupport.h"

namespace CardTest {
namespace {

class CardBaseConcurrency : public CardFixture {};

// A user or computer-support command reads a card's flags and queues its requests on its own thread
// while the engine thread changes the card, swaps its client data and marks it for the screen.
TEST_F(CardBaseConcurrency, ACommandThreadReadsTheFlagsWhileTheEngineThreadChangesTheCard) {
    CardBase* card = MakeCard("KingCard", 1);
    CardBase* donor = MakeCard("QueenCard", 2);
    constexpr int kRounds = 2000;
    std::atomic<bool> start{false};

    std::thread command([&] {
        while (!start.load()) {
            std::this_thread::yield();
        }
        for (int i = 0; i < kRounds; ++i) {
            (void)card->GetDoDiscard();
            (void)card->GetIsHidden();
            (void)card->GetSelected();
            (void)card->GetPresentStatus();
            card->OnSelected(true);
            // The queues hold a bounded number of actions; a command's actions are handed on at once.
            mInstance.TakeClientActions();
            mInstance.TakeServerActions();
        }
    });

    start.store(true);
    for (int i = 0; i < kRounds; ++i) {
        card->SetIsHidden(i % 2 == 0);
        card->SetPresentStatus(i % 3 == 0 ? CardBase::PresentStatus::CannotPresent
                                          : CardBase::PresentStatus::PresentWithSkill);
        if (i % 2 == 0) {
            card->OnSelected(false);
        } else {
            card->OnUnSelected(false);
        }
        if (i % 5 == 0) {
            card->SetCardClientData(std::make_shared<CardClientData>());
        } else {
            donor->SetDoDiscard(i % 7 == 0);
            card->CopyDynamicData(*donor);
        }
        mInstance.Registry().ExtractRenderUpdateComponentList();
    }
    command.join();
    EXPECT_EQ(card->GetCardClientData(), donor->GetCardClientData());
}

} // namespace
} // namespace CardTest
