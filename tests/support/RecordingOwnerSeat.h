#pragma once

// A concrete seat for tests of the card, pile and skill layers, which need a PlayerBase to own cards and
// piles but no rule set: it records what those layers tell their seat (discarded cards, card moves, turn
// starts, statistics updates) and answers the hand queries from the seat's card dictionary, as the
// Classic player does. Made as the owner seat it carries an owner set, so IsOwner and the owner-only
// operations work.
//
//     auto* seat = GameplayEngine::KeyDictHandler::Create<PalaceTest::RecordingOwnerSeat>("1001", &instance,
//                                                                                         0, true);
//     ... give it cards, discard one ...
//     EXPECT_EQ(seat->mDiscarded.size(), 1u);

#include <cstdint>
#include <string>
#include <vector>

#include "engine/turns/PlayerBase.h"

namespace PalaceTest {

class RecordingOwnerSeat : public GameplayEngine::PlayerBase {
public:
    struct DiscardRecord {
        GameplayEngine::Cards::CardBase* mCard = nullptr;
        bool mInternalOnly = false;
    };
    struct MoveRecord {
        bool mInitiative = false;
        std::string mCardID;
        GameplayEngine::PlayerBase* mTargetPlayer = nullptr;
    };

    // The seat registers under the ID (a decimal player ID); isOwner makes it the instance's owner seat.
    // Its HP component starts at startHP.
    RecordingOwnerSeat(const std::string& id, GameplayEngine::IGameplayInstance* instance,
                       int32_t playerIndex, bool isOwner, bool isStarter = false, int32_t deckSize = 0,
                       int startHP = 10);
    ~RecordingOwnerSeat() override;

    int GetHandCardCount() override;
    CardList GetHandCardList() override;
    CardMap GetHandCardDict() override;
    void OnOneCardDiscarded(GameplayEngine::Cards::CardBase* card, bool internalOnly) override;
    void MoveOneCard(bool initiative, const std::string& cardID,
                     GameplayEngine::PlayerBase* targetPlayer) override;
    void OnPlayerTurnStart() override { ++mTurnStarts; }
    void StartYourTurnPreSetupExtra() override { ++mPreSetups; }
    void ShowResult() override { ++mShowResults; }
    void UpdatePlayerStats() override { ++mStatsUpdates; }

    std::vector<DiscardRecord> mDiscarded;
    std::vector<MoveRecord> mMoves;
    int mTurnStarts = 0;
    int mPreSetups = 0;
    int mShowResults = 0;
    int mStatsUpdates = 0;
};

} // namespace PalaceTest
