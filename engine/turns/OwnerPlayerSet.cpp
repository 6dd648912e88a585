/*
 * Holds the owner seat's current turn and its buttons, and is the gate through which reports,
 * support runs and new phases reach that turn. StartNewTurn installs a turn once the previous one
 * has ended, and TurnProcess then passes it each report. Reports and the current-phase and
 * current-turn questions are turned away while the seat is reconnecting, a state that StartNewTurn
 * ends. A direct turn end that reaches a waiting turn too early is remembered here and handed over
 * again once a phase can take it.
 */
#include "engine/turns/OwnerPlayerSet.h"

#include <utility>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/UIUitls.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitTurnBase.h"
#include "engine/turns/controls/AISupportButton.h"
#include "engine/turns/controls/ChooseDrawOrTradeButton.h"
#include "engine/turns/controls/ChoosePresentOrTradeButton.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/SceneSettlementConfirmButton.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/TradeButton.h"
#include "engine/turns/controls/TurnEndButton.h"

namespace GameplayEngine {

namespace {

// Makes a button the owner set keeps, registered as the owner's ID, "_" and the button's class name.
template <class Button, class... Args>
Button* MakeOwnerButton(std::vector<std::unique_ptr<ComponentBase>>& owned, const std::string& ownerID,
                        IGameplayInstance* instance, Args&&... args) {
    auto button = std::make_unique<Button>(UIUitls::GetPropertyID<Button>(ownerID), instance,
                                           std::forward<Args>(args)...);
    // The plain pointer is taken before the move empties the unique_ptr. It stays valid until the
    // owning list drops the button, even when the list grows, because only the unique_ptrs are
    // moved.
    Button* raw = button.get();
    owned.push_back(std::move(button));
    return raw;
}

} // namespace

OwnerPlayerSet::OwnerPlayerSet(const std::string& ownerID, PlayerBase* ownerPlayer,
                               IGameplayInstance* instance)
    : GameBaseObject(instance), mOwnerID(ownerID), mOwnerPlayer(ownerPlayer) {
    mTurnCount = std::make_unique<IntProperty>(ownerID + "_TurnCount", instance, 0);
    mTurnEndButton = MakeOwnerButton<TurnEndButton>(mOwnedButtons, ownerID, instance, ownerPlayer);
    mTradeButton = MakeOwnerButton<TradeButton>(mOwnedButtons, ownerID, instance);
    mReturnCardButton = MakeOwnerButton<ReturnCardButton>(mOwnedButtons, ownerID, instance);
    mPresentCardButton = MakeOwnerButton<PresentCardButton>(mOwnedButtons, ownerID, instance);
    mChooseDrawOrTradeButton = MakeOwnerButton<ChooseDrawOrTradeButton>(mOwnedButtons, ownerID, instance);
    mPresentOrTradeButton = MakeOwnerButton<ChoosePresentOrTradeButton>(mOwnedButtons, ownerID, instance);
    mAISupportButton = MakeOwnerButton<AISupportButton>(mOwnedButtons, ownerID, instance, ownerPlayer);
}

OwnerPlayerSet::~OwnerPlayerSet() {
    // The turn goes first: its phases may still run support threads that press these buttons. The buttons
    // then go newest first, each leaving the registry.
    mOwnerCurrentTurn.reset();
    // Popping one by one fixes the order, which the vector's own destruction would not guarantee.
    while (!mOwnedButtons.empty()) {
        mOwnedButtons.pop_back();
    }
}

// Gate for calls that make no sense without a turn: they raise here, whereas TurnProcess drops its
// report and the queries answer false or null.
PlayerTurnBase& OwnerPlayerSet::RequireCurrentTurn() const {
    if (mOwnerCurrentTurn == nullptr) {
        throw QVException("mOwnerCurrentTurn is null, make sure player is in a valid turn!");
    }
    return *mOwnerCurrentTurn;
}

// A null turn is accepted and leaves the owner without a current turn, but even that is refused
// while the old turn is still running.
void OwnerPlayerSet::StartNewTurn(TurnPtr newTurn) {
    if (mOwnerCurrentTurn != nullptr && !mOwnerCurrentTurn->IsEnd()) {
        const TurnPhasePtr phase = mOwnerCurrentTurn->GetCurrentPhase();
        throw QVException(
            QVString::Format("Assigning a new turn {0} before old turn {1} (phase {2}) ends!",
                             {newTurn != nullptr ? newTurn->GetClassName() : std::string("None"),
                              mOwnerCurrentTurn->GetClassName(),
                              phase != nullptr ? phase->GetClassName() : std::string("None")}));
    }
    // Reconnecting has to end before TurnStart, because while it lasts TurnProcess drops reports
    // and IsCurrentPhase answers false, even for the new turn's own phases.
    if (IsReconnecting()) {
        mOwnerPlayer->ExitReconnecting();
    }
    // A pending end belongs to the turn that heard it. Left set, it could end the new turn as soon
    // as one of its phases accepts OnDirectTurnEnd.
    mDirectTurnEndPending = false;
    // The turn is stored before it starts, so that a call back into this set during TurnStart
    // finds the new turn and not the ended one.
    mOwnerCurrentTurn = std::move(newTurn);
    if (mOwnerCurrentTurn != nullptr) {
        mOwnerCurrentTurn->TurnStart();
    }
}

void OwnerPlayerSet::TurnProcess(TurnBindFunctions event, const TurnArgumentList& arguments) {
    if (IsReconnecting()) {
        GELogger()->Info("Owner is reconnecting, skip TurnProcess " + TurnBindFunctionsName(event));
        return;
    }
    if (mOwnerCurrentTurn == nullptr) {
        // Reports are deferred, so one can be digested before the owner's first turn has begun (cards
        // dealt at the start of a match report their arrival). Like a report for an ended turn, it has
        // no phase to reach and is dropped; raising here would end the engine thread.
        GELogger()->Info("TurnProcess " + TurnBindFunctionsName(event) +
                         ": no current turn, the report is dropped");
        return;
    }
    // Held across the report: the report may end the turn, and a pending end is handed only to the turn
    // that heard it.
    const TurnPtr turn = mOwnerCurrentTurn;
    const bool waitTurn = dynamic_cast<WaitTurnBase*>(turn.get()) != nullptr;
    // Only a waiting turn keeps the end, and only when its phase queue is missing or cannot take
    // the event now. An end that the queue can take goes straight through below and leaves no
    // flag.
    if (waitTurn && event == TurnBindFunctions::OnDirectTurnEnd && !turn->IsEnd() &&
        (turn->GetPhaseQueue() == nullptr || !turn->GetPhaseQueue()->IsEligibleToProcess(event, arguments))) {
        GELogger()->Info(
            "TurnProcess OnDirectTurnEnd reaches {0} between its phases; it is kept for the phase "
            "that waits for it",
            turn->GetClassName());
        mDirectTurnEndPending = true;
    }
    turn->TurnProcess(event, arguments);
    // Runs after every report, since any of them may bring up the phase that waits for the end.
    // Example: the end arrives between two phases and sets the flag; a later report moves the turn
    // on to a phase that accepts OnDirectTurnEnd, and the end is delivered right after that
    // report. It is sent with empty arguments, as those of the first delivery are not kept.
    if (mDirectTurnEndPending && turn == mOwnerCurrentTurn && !turn->IsEnd() &&
        turn->GetPhaseQueue() != nullptr &&
        turn->GetPhaseQueue()->IsEligibleToProcess(TurnBindFunctions::OnDirectTurnEnd, {})) {
        // Cleared before the second delivery, so that a nested TurnProcess call cannot deliver the
        // same end again.
        mDirectTurnEndPending = false;
        turn->TurnProcess(TurnBindFunctions::OnDirectTurnEnd, {});
    }
}

// Raises without a turn, but does nothing when the turn has no phase queue yet.
void OwnerPlayerSet::TurnAISupport() {
    PlayerTurnBase& turn = RequireCurrentTurn();
    if (turn.GetPhaseQueue() != nullptr) {
        turn.TurnAISupport();
    }
}

void OwnerPlayerSet::InsertNewPhase(PhasePtr phase, bool continuePrevPhaseAfterwards) {
    RequireCurrentTurn().InsertNewPhase(std::move(phase), continuePrevPhaseAfterwards);
}

void OwnerPlayerSet::QueueNewPhase(PhasePtr phase, bool addToHead) {
    RequireCurrentTurn().QueueNewPhase(std::move(phase), addToHead);
}

// Having no turn counts as ended, so this is also true before the first turn.
bool OwnerPlayerSet::IsTurnEnd() const {
    return mOwnerCurrentTurn == nullptr || mOwnerCurrentTurn->IsEnd();
}

OwnerPlayerSet::PhasePtr OwnerPlayerSet::GetCurrentPhase() const {
    return mOwnerCurrentTurn != nullptr ? mOwnerCurrentTurn->GetCurrentPhase() : nullptr;
}

// Null means there is no turn, which differs from an empty list. The list is reached through the
// current turn, so don't keep the pointer across StartNewTurn.
const std::vector<OwnerPlayerSet::PhasePtr>* OwnerPlayerSet::GetHistoryPhaseList() const {
    return mOwnerCurrentTurn != nullptr ? &mOwnerCurrentTurn->GetHistoryPhaseList() : nullptr;
}

bool OwnerPlayerSet::IsCurrentPhase(const std::string& phaseClassName) const {
    if (IsReconnecting() || mOwnerCurrentTurn == nullptr) {
        return false;
    }
    const PhasePtr phase = mOwnerCurrentTurn->GetCurrentPhase();
    if (phase == nullptr) {
        // Between phases an empty name matches, so a caller can ask whether the turn has no phase
        // at the moment. Without a turn the answer is false even for an empty name.
        return phaseClassName.empty();
    }
    return phase->GetClassName() == phaseClassName;
}

bool OwnerPlayerSet::IsCurrentPhaseType(const std::type_info& phaseClass) const {
    if (IsReconnecting() || mOwnerCurrentTurn == nullptr) {
        return false;
    }
    const PhasePtr phase = mOwnerCurrentTurn->GetCurrentPhase();
    // Compares the exact dynamic type: a phase derived from the class asked about does not match.
    return phase != nullptr && typeid(*phase) == phaseClass;
}

bool OwnerPlayerSet::IsCurrentTurn(const std::string& turnClassName) const {
    if (IsReconnecting() || mOwnerCurrentTurn == nullptr) {
        return false;
    }
    return mOwnerCurrentTurn->GetClassName() == turnClassName;
}

bool OwnerPlayerSet::IsCurrentTurnType(const std::type_info& turnClass) const {
    if (IsReconnecting() || mOwnerCurrentTurn == nullptr) {
        return false;
    }
    return typeid(*mOwnerCurrentTurn) == turnClass;
}

VSOwnerPlayerSet::VSOwnerPlayerSet(const std::string& ownerID, PlayerBase* ownerPlayer,
                                   IGameplayInstance* instance)
    : OwnerPlayerSet(ownerID, ownerPlayer, instance) {
    // Unlike the base set's buttons, these two are registered without the owner's ID. They join
    // the same owned list after the base buttons, so the base destructor removes them first, once
    // the turn is gone.
    auto seizePower = std::make_unique<SeizePowerButton>("SeizePowerButton", instance);
    mSeizePowerButton = seizePower.get();
    mOwnedButtons.push_back(std::move(seizePower));
    auto settlementConfirm =
        std::make_unique<SceneSettlementConfirmButton>(ClassNameOf<SceneSettlementConfirmButton>(), instance);
    mSceneSettlementConfirmButton = settlementConfirm.get();
    mOwnedButtons.push_back(std::move(settlementConfirm));
}

VSOwnerPlayerSet::~VSOwnerPlayerSet() = default;

} // namespace GameplayEngine
