/*
 * Carries out the steps that rule-set match managers share while a match is set up or restored.
 * ReadSeatsAndDeck fills the player list from the set-up action and ties each deck record to its
 * owner; OrderSeats then sorts that same list and links the seats, so it has to come second. The
 * player list holds plain pointers to seats and does not own them. The remaining helpers restore
 * counters, fix the countdown's last seat and publish the turn counter by name.
 */
#include "engine/match/RuleSetGameplayManagerBase.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/actions/MatchInitAction.h"
#include "engine/actions/ResultActions.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/IPhaseDecisions.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

RuleSetGameplayManagerBase::RuleSetGameplayManagerBase(const std::string& id, IGameplayInstance* instance)
    : GameplayManagerBase(id, instance) {}

RuleSetGameplayManagerBase::~RuleSetGameplayManagerBase() {
    // The plain pointers are cleared before mOwnedPhaseDecisions is destroyed, which happens after
    // this body and before the base destructor runs. The base part therefore sees null and not a
    // pointer to a deleted object.
    mGameResultDialog = nullptr;
    mPhaseDecisions = nullptr;
}

void RuleSetGameplayManagerBase::CreateAIClientManager() {
    // Ownership stays in this class, while mPhaseDecisions is only a view of the same object.
    // Calling this again would destroy the earlier object.
    mOwnedPhaseDecisions = IPhaseDecisions::Make(mBaseGame);
    mPhaseDecisions = mOwnedPhaseDecisions.get();
}

std::vector<CardDeckInfoItem>
RuleSetGameplayManagerBase::ReadSeatsAndDeck(const Actions::MatchInitAction& action) {
    if (QVMath* math = GetMath()) {
        math->RandInit(action.mRandSeed[0], action.mRandSeed[1], action.mRandSeed[2], action.mRandSeed[3]);
    }
    // The list is rebuilt from scratch, so seats from an earlier set-up do not linger. Entries
    // that are null or not a PlayerBase are skipped by the cast.
    mPlayerList.clear();
    for (ComponentBase* component : action.mPlayerList) {
        if (auto* seat = dynamic_cast<PlayerBase*>(component)) {
            mPlayerList.push_back(seat);
        }
    }
    std::vector<CardDeckInfoItem> items;
    for (const Actions::DeckCompositionRecord& record : action.mCardCountInfoList) {
        // The owner stays null when the record names no player or names one without a seat. The
        // search needs the finished player list, which is why the seats are read first.
        PlayerBase* deckOwner = nullptr;
        for (PlayerBase* seat : mPlayerList) {
            if (!record.mOwnerPlayerID.empty() && seat->GetID() == record.mOwnerPlayerID) {
                deckOwner = seat;
            }
        }
        items.emplace_back(record.ToJsonData(), deckOwner);
    }
    return items;
}

void RuleSetGameplayManagerBase::OrderSeats() {
    // Seats with indices 2, 0, 1 end as 0, 1, 2, and seats with equal indices keep their set-up
    // order. Linking must follow the sort, since it takes the order from the list.
    std::stable_sort(mPlayerList.begin(), mPlayerList.end(), [](const PlayerBase* a, const PlayerBase* b) {
        return a->GetPlayerIndex() < b->GetPlayerIndex();
    });
    GELogger()->Info("Player count: " + std::to_string(mPlayerList.size()));
    PlayerBase::SetPlayerOrderFromList(mPlayerList, mBaseGame);
}

void RuleSetGameplayManagerBase::RestoreReconnectCounters(const Actions::ReconnectAction& reconnect) {
    mCurrentTurn.store(reconnect.mCurrentTurnCount);
    // Only the value 1 sets the flag; with another value it stays as it was.
    if (reconnect.mSkipFirstDrawCard == 1) {
        SetSkipFirstDrawCard(true);
    }
}

void RuleSetGameplayManagerBase::AssignVeryLastPlayer(PlayerBase* seat, const std::string& playerID) {
    // The seat pointer is for local use and the ID goes into the action, so the caller must pass
    // the ID that belongs to this seat.
    mVeryLastPlayer = seat;
    auto assign = std::make_shared<Actions::AssignCountdownLastPlayer>(GetPropertyID(), playerID, mBaseGame);
    assign->NeedServerBroadcast();
}

void RuleSetGameplayManagerBase::OwnerEnterReconnecting(
    const std::shared_ptr<Actions::ReconnectAction>& reconnect) {
    if (PlayerBase* owner = GetOwner()) {
        owner->EnterReconnecting(reconnect);
    }
}

const ComponentAttributeTable& RuleSetGameplayManagerBase::GetAttributeTable() const {
    // Built once, on the first call, and shared by all managers of this class. It chains to the
    // base table, and the getter reads the turn from the manager it is given, so no match state is
    // stored in the table.
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
            .AddGetter<RuleSetGameplayManagerBase>(
                "mCurrentTurn", [](const RuleSetGameplayManagerBase& m) { return m.GetCurrentTurn(); });
    return table;
}

} // namespace GameplayEngine
