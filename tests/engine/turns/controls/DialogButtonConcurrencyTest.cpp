/*
 * Reads button and dialog state on a second thread, and clicks the speed button there, while the
 * test thread selects and unselects cards and steps the table. The two threads share the
 * components under test, a stop flag and a counter, and the last two are atomic. The reader loops
 * until the flag is set and is joined before the closing assertion, which therefore runs with one
 * thread left.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/turns/controls/GameSpeedButton.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "tests/engine/turns/DialogTestSupport.h"

namespace {

using namespace GameplayEngine;
using DialogTest::DialogTable;
using DialogTest::TestSelectDialog;

// The screen and computer support read button state and click from their own threads while the engine
// thread digests the selections that change it. Under ThreadSanitizer this shows that those reads and
// clicks race with nothing.
TEST(DialogButtonConcurrency, ButtonStateIsReadAndClickedFromAnotherThreadWhileSelectionsAreDigested) {
    DialogTable table({"100", "200"});
    std::vector<Cards::CardBase*> ownCards;
    for (int i = 0; i < 3; ++i) {
        ownCards.push_back(table.Give(table.mOwner, "MaidCard"));
        ownCards.back()->SetIsDiscardable(true);
    }
    std::vector<Cards::CardBase*> targetCards = {table.Give(table.Seat(1), "KingCard"),
                                                 table.Give(table.Seat(1), "EunuchCard")};
    PresentCardButton* present = table.OwnerSet().GetPresentCardButton();
    table.mOwner->ActivatePresentCardButton(true);
    auto* dialog = KeyDictHandler::Create<TestSelectDialog>("Skill_TestSelectDialog", table.Instance(), 1);
    dialog->Activate(true);
    table.Target(table.Seat(1));
    auto* speed = KeyDictHandler::Create<GameSpeedButton>("GameSpeedButton", table.Instance());
    speed->Activate(true);

    std::atomic<bool> done{false};
    // The sum is not asserted; adding to it gives the result of every getter call a use.
    std::atomic<int> observed{0};
    std::thread screen([&] {
        while (!done.load()) {
            observed += present->GetShow() ? 1 : 0;
            observed += present->GetTargetCard() != nullptr ? 1 : 0;
            observed += static_cast<int>(present->GetTargetCardList().size());
            observed += dialog->OK()->GetTargetCard() != nullptr ? 1 : 0;
            observed += static_cast<int>(dialog->OK()->GetTargetCardList().size());
            observed += dialog->GetTargetPlayer() != nullptr ? 1 : 0;
            speed->OnClick();
            std::this_thread::yield();
        }
    });

    // Three own cards against two of the target's make a pairing come back after six rounds.
    // Rounds divisible by three are those where own is ownCards[0], so that is the card unselected
    // below.
    for (int round = 0; round < 150; ++round) {
        Cards::CardBase* own = ownCards[static_cast<std::size_t>(round) % ownCards.size()];
        Cards::CardBase* theirs = targetCards[static_cast<std::size_t>(round) % targetCards.size()];
        table.Select(own);
        table.Select(theirs);
        table.Step();
        if (round % 3 == 0) {
            table.Unselect(own);
        }
    }
    // Without this store before the join, the reader's loop would not end and the join would
    // block.
    done.store(true);
    screen.join();

    // The last selection of each kind is the one that counts.
    EXPECT_EQ(dialog->OK()->GetTargetCardList().size(), 1u);
}

} // namespace
