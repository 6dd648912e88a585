/*
 * Moves a whole deck into one player's hand, one card per action, while a second thread keeps
 * adding up the two piles. The sum must equal the deck size on every read; a card counted in
 * neither pile, or in both, makes a torn read. Atomics carry the stop flag and the tallies between
 * the threads, and the verdict is given after the reader is joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/cards/PileTestSupport.h"

namespace {

using namespace GameplayEngine;

// The screen and computer-support threads read piles under the instance's engine-state mutex, which the
// engine thread holds for each frame's digestion. A reader so placed never sees half a move: a card that
// left the deck is already in the hand.
TEST(CardPileConcurrency, ReaderUnderTheEngineStateLockNeverSeesHalfAMove) {
    constexpr int DECK = 30;
    PileTest::PileWorld world({.mDeckSize = DECK, .mEngineThread = true});
    CardDeckPile* deck = world.Owner()->GetCardDeckPile();
    HandCardPile* hand = world.Owner()->GetHandCardPile();
    IGameplayInstance* instance = world.Instance();
    const ClassicCardBaseInfo* record = ClassicCardInfoReader::GetCardInfo("KingCard", 1);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            GameplayEngine::EngineStateGuard engineState(world.EngineStateLock());
            const int inHand = static_cast<int>(hand->GetPlayerCards(world.Owner()).size());
            // After seven moves a read must give 23 + 7. A mismatch is counted here and asserted
            // later on the test's own thread.
            if (deck->GetCardDeckCount() + inHand != DECK) {
                torn.fetch_add(1);
            }
            reads.fetch_add(1);
        }
    });

    for (int index = 100; index < 100 + DECK; ++index) {
        auto action = std::make_shared<Actions::CardPileMoveAction>(deck->GetID(), instance);
        action->Init(
            {Actions::PileMoveInfo{hand->GetID(), {{Cards::CardUtil::GetCardIDFromIndex(index), record}}}});
        action->NeedClientDigest();
        instance->GetActionManager()->DispatchThreadActions();
        world.Digest(1);
    }
    world.Digest(2);
    // Without this wait the moves could end before the reader got its first turn, and zero torn
    // reads would prove nothing.
    while (reads.load() == 0) {
        std::this_thread::yield();
    }
    done.store(true);
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    GameplayEngine::EngineStateGuard engineState(world.EngineStateLock());
    EXPECT_EQ(deck->GetCardDeckCount(), 0);
    EXPECT_EQ(hand->GetPlayerCards(world.Owner()).size(), static_cast<std::size_t>(DECK));
}

} // namespace
