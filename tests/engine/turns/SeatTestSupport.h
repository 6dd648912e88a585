#pragma once

// Seats, turns and a match manager for the seat tests: the smallest rule set on which seats link, turns
// pass and the countdown starts as the players layer defines it.
//
// A TestSeat's turn is one phase that waits for OnDirectTurnEnd (the turn-end button's report); a wait
// turn mirrors the acting seat with one wait phase that waits for the same report, which arrives when the
// acting seat's PlayerDirectTurnEndAction is digested. When its own deck is empty and the countdown has not
// begun, the owner seat's turn start first queues a CountDownStartAction naming the previous seat as the
// countdown's very last player, as the rule sets do.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/turns/PlayerBase.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/WaitPhaseBase.h"
#include "engine/turns/WaitTurnBase.h"
#include "tests/support/HeadlessInstance.h"

namespace PalaceTest {

// A phase that waits for the events it is given and counts its starts and ends.
class SeatTestPhase : public GameplayEngine::TurnPhaseBase {
public:
    SeatTestPhase(GameplayEngine::IGameplayInstance* instance, GameplayEngine::TurnBindFunctionSet events);

    GameplayEngine::PhaseEventList PhaseStart(GameplayEngine::PlayerBase* owner) override;
    std::shared_ptr<GameplayEngine::TurnPhaseBase>
    PhaseEnd(GameplayEngine::TurnBindFunctions event, GameplayEngine::PlayerBase* owner,
             const GameplayEngine::TurnArgumentList& arguments) override;

    GameplayEngine::TurnBindFunctionSet mEvents;
    int mStarts = 0;
    int mEnds = 0;
    GameplayEngine::TurnBindFunctions mEndEvent = GameplayEngine::TurnBindFunctions::END_OF_LIST;
};

// The wait phase of a wait turn: waits for the acting seat's turn-end report.
class SeatTestWaitPhase : public GameplayEngine::WaitPhaseBase {
public:
    SeatTestWaitPhase(GameplayEngine::PlayerBase* processPlayer, GameplayEngine::IGameplayInstance* instance);

    GameplayEngine::PhaseEventList PhaseStart(GameplayEngine::PlayerBase* owner) override;
};

// The owner seat's own turn; when its phase ends it hands the turn on (PlayerTurnEndAction).
class SeatTestNormalTurn : public GameplayEngine::PlayerTurnBase {
public:
    SeatTestNormalTurn(GameplayEngine::PlayerBase* owner, GameplayEngine::IGameplayInstance* instance);
    void TurnEnd() override;
};

class SeatTestCountdownTurn : public SeatTestNormalTurn {
public:
    using SeatTestNormalTurn::SeatTestNormalTurn;
};

// The owner seat's mirror of another seat's turn.
class SeatTestWaitTurn : public GameplayEngine::WaitTurnBase {
public:
    SeatTestWaitTurn(GameplayEngine::PlayerBase* owner, GameplayEngine::PlayerBase* processPlayer,
                     GameplayEngine::IGameplayInstance* instance);
};

class SeatTestCountdownWaitTurn : public SeatTestWaitTurn {
public:
    using SeatTestWaitTurn::SeatTestWaitTurn;
};

// A seat of the test rule set. Its hand is its card dictionary; its record adds "startHP".
class TestSeat : public GameplayEngine::PlayerBase {
public:
    TestSeat(const std::string& id, GameplayEngine::IGameplayInstance* instance, int32_t playerIndex,
             bool isOwner, bool isStarter, int32_t deckSize, int startHP,
             const GameplayEngine::PlayerAIProperty& aiProperty = GameplayEngine::PlayerAIProperty());

    int GetHandCardCount() override;
    CardList GetHandCardList() override;
    CardMap GetHandCardDict() override;
    void OnOneCardDiscarded(GameplayEngine::Cards::CardBase* card, bool internalOnly) override;
    void MoveOneCard(bool initiative, const std::string& cardID,
                     GameplayEngine::PlayerBase* targetPlayer) override;
    void OnPlayerTurnStart() override;
    void StartYourTurnPreSetupExtra() override;
    void ShowResult() override {}
    void UpdatePlayerStats() override {}
    nlohmann::ordered_json ToJsonData() override;

    int mDiscardReports = 0;
};

// The match manager of the test rule set: it keeps the seats it is given and enters the countdown stage
// on a CountDownStartAction, making the named seat the very last player.
class SeatTestManager : public TestGameplayManager {
public:
    explicit SeatTestManager(GameplayEngine::IGameplayInstance* instance);

    void HandleAction(const std::shared_ptr<GameplayEngine::Actions::EngineActionBase>& action) override;
    // Sets the seat list (in seat order) and links the seats.
    void SetSeats(const std::vector<GameplayEngine::PlayerBase*>& seats);
};

// One client instance of a test match: a headless instance without an engine thread (the test steps its
// frames), its manager and its seats, the owner seat among them.
struct SeatTable {
    std::shared_ptr<HeadlessInstance> mInstance;
    SeatTestManager* mManager = nullptr;
    std::vector<TestSeat*> mSeats;
    TestSeat* mOwner = nullptr;

    TestSeat* Seat(const std::string& id) const;
    void Step(int frames = 1) const;
};

struct SeatSpec {
    std::string mID;
    int32_t mDeckSize = 10;
    int mHP = 10;
};

// Makes an instance named after the owner seat with one seat per spec (seat order = spec order, player
// index = position), owner and starter given by position, every seat Connected, and links them.
SeatTable MakeSeatTableFromSpecs(const std::vector<SeatSpec>& seats, std::size_t ownerIndex,
                                 std::size_t starterIndex = 0);
// The same for seat IDs with the default deck and HP.
SeatTable MakeSeatTable(const std::vector<std::string>& seatIDs, std::size_t ownerIndex,
                        std::size_t starterIndex = 0);

// Registers the test turn classes by name once (for the reconnect lookup).
void RegisterSeatTestTurns();

} // namespace PalaceTest
