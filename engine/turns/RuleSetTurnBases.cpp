/*
 * Wraps the base turn's start and end with tips, logs and the hand-over for own and mirrored
 * turns, normal and countdown. The two own turns run the base end first and then hand on through
 * OnPlayerTurnEndAction; the two mirrored turns make no such call. Both countdown turns also mark
 * the acting seat as finished once the base end has run.
 */
#include "engine/turns/RuleSetTurnBases.h"

#include "engine/foundation/GPLogger.h"
#include "engine/turns/IFinishGameSeat.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/classic/ClassicTurns.h"

namespace GameplayEngine {

namespace {

// The cast gives null for a null seat and for one without IFinishGameSeat, so in either case
// nothing is marked.
void MarkFinishGame(PlayerBase* seat) {
    if (auto* finishing = dynamic_cast<IFinishGameSeat*>(seat)) {
        finishing->SetFinishGame(true);
    }
}

} // namespace

void NormalTurnBase::TurnStart() {
    ClassicRules::CleanTips(*this);
    ClassicRules::ShowTip(*this, StartTipKey());
    PlayerTurnBase::TurnStart();
}

void NormalTurnBase::TurnEnd() {
    PlayerTurnBase::TurnEnd();
    OnTurnEnded();
    // A turn is always built for its owner seat.
    mOwnerPlayer->OnPlayerTurnEndAction(true); // NOLINT(clang-analyzer-core.CallAndMessage)
}

void NormalWaitTurnBase::TurnStart() {
    GELogger()->Info(GetClassName() + " Start!");
    ClassicRules::ShowTip(*this, StartTipKey(), {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    PlayerTurnBase::TurnStart();
}

void NormalWaitTurnBase::TurnEnd() {
    GELogger()->Info(GetClassName() + " TurnEnd!");
    ClassicRules::CleanTips(*this);
    ClassicRules::ShowTip(*this, "STRING_PLAYER_TURN_END",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    OnTurnEnded();
    PlayerTurnBase::TurnEnd();
}

void CountdownTurnBase::TurnStart() {
    ClassicRules::CleanTips(*this);
    ClassicRules::ShowTip(*this, "STRING_YOUR_COUNTDOWN_TURN_START");
    PlayerTurnBase::TurnStart();
}

void CountdownTurnBase::TurnEnd() {
    PlayerTurnBase::TurnEnd();
    // Marked before the hand-on, so code reached from OnPlayerTurnEndAction already finds the flag
    // set.
    MarkFinishGame(mOwnerPlayer);
    // A turn is always built for its owner seat.
    mOwnerPlayer->OnPlayerTurnEndAction(true); // NOLINT(clang-analyzer-core.CallAndMessage)
}

void CountdownWaitTurnBase::TurnStart() {
    ClassicRules::CleanTips(*this);
    ClassicRules::ShowTip(*this, "STRING_PLAYER_COUNTDOWN_TURN_START",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    PlayerTurnBase::TurnStart();
}

void CountdownWaitTurnBase::TurnEnd() {
    PlayerTurnBase::TurnEnd();
    // The mark goes on the acting seat, not on mOwnerPlayer, which here only mirrors that seat's
    // turn.
    MarkFinishGame(mCurrentProcessPlayer);
}

} // namespace GameplayEngine

REGISTER_PLAYER_TURN_BASE(NormalTurnBase)
REGISTER_PLAYER_TURN_BASE(NormalWaitTurnBase)
REGISTER_PLAYER_TURN_BASE(CountdownTurnBase)
REGISTER_PLAYER_TURN_BASE(CountdownWaitTurnBase)
