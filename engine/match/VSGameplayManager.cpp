/*
 * Carries the match-level rules of a VS game, from building the board to naming the winner.
 * MatchInit takes the seats, deck and scene piles from the init action and either resumes a
 * reconnected match or starts the owner's first turn. Seizing power and ending the match take two
 * steps: OwnerSeizePower and CheckGameResult only compose an action, and HandleAction later routes
 * it to the matching Internal method, which changes the state. The seize-power amount, the
 * snapshot, the key piles and the card reset all walk mScenePileList, so they see an empty board
 * until MatchInit has run.
 */
#include "engine/match/VSGameplayManager.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/ResultActions.h"
#include "engine/actions/SceneActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/actions/TurnBindFunctions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardState.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/VSMatchObjectHooks.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/VSPlayer.h"
#include "engine/turns/controls/VSGameResultDialog.h"

namespace GameplayEngine {

namespace {

// Registers the rules during static initialisation, so the factory is in place without a caller
// asking for it. The comma expression turns the void call into a value the constant can hold.
[[maybe_unused]] const bool gVSRulesRegistered = (VSGameplayManager::RegisterVSRules(), true);

// The stage name the server keeps for the countdown, shared with the Classic rules.
constexpr const char* COUNTDOWN_STAGE = "CountdownStage";

} // namespace

void VSGameplayManager::RegisterVSRules() {
    static std::once_flag once;
    // Reached from the static initialiser above and from the constructor; the flag turns repeated
    // calls into no-ops.
    std::call_once(once, [] {
        GameplayManagerBase::RegisterManagerFactory(GameplayManagerKind::VS, [](IGameplayInstance* instance) {
            return std::unique_ptr<GameplayManagerBase>(std::make_unique<VSGameplayManager>(instance));
        });
        // The hooks belong with the factory because they recognise a VS match by the type of
        // manager that the factory makes.
        VSMatchObjectHooks::InstallOnce();
    });
}

VSGameplayManager::VSGameplayManager(IGameplayInstance* instance)
    : RuleSetGameplayManagerBase(NAME, instance) {
    RegisterVSRules();
    mGameResultDialog = KeyDictHandler::Create<VSGameResultDialog>("VSGameResultDialog", instance);
    if (EngineActionQueueManager* queues = instance->GetActionManager()) {
        // The queue is given this object itself, so both subscriptions have to be undone in the
        // destructor.
        queues->AddListener<Actions::SceneSettlementAction>(this);
        queues->AddListener<Actions::SceneEndGameRewardAction>(this);
    }
    CreateAIClientManager();
}

VSGameplayManager::~VSGameplayManager() {
    // Mirrors the constructor: a listener type added there needs its removal here, or the queue
    // would go on calling a destroyed manager. The instance must still be alive at this point,
    // because the queue is reached through it.
    if (EngineActionQueueManager* queues = mBaseGame->GetActionManager()) {
        queues->RemoveListener<Actions::SceneSettlementAction>(this);
        queues->RemoveListener<Actions::SceneEndGameRewardAction>(this);
    }
}

// ---- set-up ----

void VSGameplayManager::MatchInit(const std::shared_ptr<Actions::MatchInitAction>& action) {
    std::vector<CardDeckInfoItem> items = ReadSeatsAndDeck(*action);
    // Clearing first makes a second init replace the board instead of appending to it. The list
    // holds plain pointers, and nothing here deletes them.
    mScenePileList.clear();
    for (ComponentBase* component : action->mScenePileList) {
        // A component of another type is left out without an error; the remaining piles keep the
        // action's order, which the snapshot and GetKeyPiles follow.
        if (auto* scene = dynamic_cast<ScenePileBase*>(component)) {
            mScenePileList.push_back(scene);
        }
    }
    mCardDeck = KeyDictHandler::Create<CardDeckProperty>(CardDeckProperty::PROPERTY_ID,
                                                         action->mCardDeckCount, std::move(items), mBaseGame);
    OrderSeats();

    // A reconnect is a match init with extra state. Its branch returns early, so a resumed match
    // does not start the opening turn again.
    if (auto reconnect = std::dynamic_pointer_cast<Actions::ReconnectAction>(action)) {
        if (!reconnect->mLastPlayerID.empty()) {
            mVeryLastPlayer =
                dynamic_cast<PlayerBase*>(GetRegisteredComponent(reconnect->mLastPlayerID, true));
        }
        RestoreReconnectCounters(*reconnect);
        // The stage arrives with the action, so it is only stored here; the state change that the
        // countdown action sends to the server is not repeated.
        if (reconnect->mCurrentState == COUNTDOWN_STAGE) {
            GELogger()->Info("Enter into countdown stage");
            mVSGameStage.store(VSGameStage::COUNTER_DOWN);
        }
        OwnerEnterReconnecting(reconnect);
        return;
    }
    PlayerBase* owner = GetOwner();
    // Only the client whose owner is the starter begins a turn here; on the others the init ends
    // without one.
    if (owner != nullptr && owner->GetIsStarter()) {
        owner->OnPlayerTurnStartAction(true);
    }
}

// ---- actions ----

void VSGameplayManager::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    using namespace Actions;
    if (auto countdown = std::dynamic_pointer_cast<CountDownStartAction>(action)) {
        mVSGameStage.store(VSGameStage::COUNTER_DOWN);
        // The server learns of the countdown through this state change, while local code reads the
        // atomic stage set just before.
        auto change = std::make_shared<ClassicGameStateChange>(NAME, COUNTDOWN_STAGE, mBaseGame);
        change->NeedServerBroadcast();
        auto* seat = dynamic_cast<PlayerBase*>(GetRegisteredComponent(countdown->mVeryLastPlayerID, true));
        QVException::ASSERT(seat != nullptr,
                            "The very-last player " + countdown->mVeryLastPlayerID + " is not a seat");
        AssignVeryLastPlayer(seat, countdown->mVeryLastPlayerID);
    } else if (std::dynamic_pointer_cast<VSSceneFinalRewardAction>(action)) {
        // The action's reward list is not read at this point. Its arrival is the signal, and each
        // seat works out its own result; the comparison with the list is made in
        // VSMatchObjectHooks::CheckFinalReward.
        CheckGameResultInternal();
    } else if (auto seize = std::dynamic_pointer_cast<SeizePowerAction>(action)) {
        SeizePowerInternal(seize);
    } else if (auto settlement = std::dynamic_pointer_cast<SceneSettlementAction>(action)) {
        // Sharing ownership keeps the settlement readable for the screen until the next one
        // replaces it; the render request follows the store so that the pass finds the new value.
        mLastSceneSettlementAction = settlement;
        NeedsRenderUpdate();
    } else if (auto reward = std::dynamic_pointer_cast<SceneEndGameRewardAction>(action)) {
        mLastSceneEndGameRewardAction = reward;
        NeedsRenderUpdate();
    } else {
        GameplayManagerBase::HandleAction(action);
    }
}

void VSGameplayManager::UpdateAtPlayerTurnEnd(const std::shared_ptr<Actions::PlayerTurnEndAction>& action) {
    (void)action;
    // This override only writes a log line with the state of each scene.
    std::string text = "OnPlayerTurnEnd SceneInfo: ";
    for (ScenePileBase* scene : mScenePileList) {
        text += scene->GetDebugInfo() + "; ";
    }
    GELogger()->Info(text);
}

bool VSGameplayManager::IsCountDownStage() {
    // True after a countdown action or a reconnect into that stage; the code here does not set the
    // stage back to NORMAL.
    return mVSGameStage.load() == VSGameStage::COUNTER_DOWN;
}

GameStatsComponentBase* VSGameplayManager::InitGameStatsComponent() {
    return KeyDictHandler::Create<VSGameStatsComponent>(mBaseGame);
}

nlohmann::ordered_json VSGameplayManager::ToJsonData() {
    nlohmann::ordered_json snapshot = GameplayManagerBase::ToJsonData();
    snapshot["VSMode"] = 1;
    // Starting from an explicit array makes an empty board appear as [] rather than null.
    nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
    for (ScenePileBase* scene : mScenePileList) {
        scenes.push_back(scene->ToJsonData());
    }
    snapshot["SceneList"] = std::move(scenes);
    return snapshot;
}

std::vector<CardPileBase*> VSGameplayManager::GetKeyPiles() const {
    std::vector<CardPileBase*> piles;
    if (mScenePileList.empty()) {
        return piles;
    }
    piles.insert(piles.end(), mScenePileList.begin(), mScenePileList.end());
    for (PlayerBase* seat : mPlayerList) {
        piles.push_back(seat->GetHandCardPile());
    }
    return piles;
}

// ---- seize power ----

int VSGameplayManager::GetOwnerSeizePowerAmount() const {
    // GetOwner is not const, hence the cast; the method itself only reads.
    PlayerBase* owner = const_cast<VSGameplayManager*>(this)->GetOwner();
    int difference = 0;
    if (owner != nullptr) {
        for (ScenePileBase* scene : mScenePileList) {
            // Scenes where the owner trails count against those where the owner leads. Differences
            // of 4, -1 and 2 add up to 5 and give 15, while a sum of -3 gives the plain 10, so the
            // reward does not fall below the base.
            difference += scene->GetLPDifference(owner);
        }
    }
    return difference > 0 ? SEIZE_POWER_BASE_HP + difference : SEIZE_POWER_BASE_HP;
}

void VSGameplayManager::OwnerSeizePower() {
    PlayerBase* owner = GetOwner();
    if (owner == nullptr) {
        QVException::ASSERT(false, "OwnerSeizePower: no owner seat, nothing sent");
        return;
    }
    auto seize = std::make_shared<Actions::SeizePowerAction>(NAME, mBaseGame);
    // The amount is fixed when the action is composed. SeizePowerInternal adds the number it
    // carries and does not recompute it, so a later change on the board does not alter the reward.
    seize->Init(owner->GetID(), GetOwnerSeizePowerAmount());
    seize->NeedClientDigest();
    seize->NeedServerBroadcast();
}

void VSGameplayManager::SeizePowerInternal(const std::shared_ptr<Actions::SeizePowerAction>& action) {
    // An unknown seat is an error of the sender: the lookup raises.
    auto* seat = dynamic_cast<PlayerBase*>(GetRegisteredComponent(action->mPlayerID));
    // Covers an ID that is registered but belongs to something other than a seat, or a seat
    // without HP. Throwing here leaves HP, tips and turn untouched.
    if (seat == nullptr || seat->GetPlayerHP() == nullptr) {
        throw QVException("SeizePowerAction names " + action->mPlayerID + ", which is not a seat");
    }
    seat->GetPlayerHP()->AddValue(action->mHPReward);
    if (seat->IsOwner()) {
        ShowTipMessage("STRING_PLAYER_SEIZE_POWER_REWARD_OWNER", {action->mHPReward});
    } else {
        TipMessageCollection* tips = GetTipMessageCollection();
        // Without a tip collection the seat's ID stands in for the player name.
        ShowTipMessage("STRING_PLAYER_SEIZE_POWER_REWARD_OTHER",
                       {tips != nullptr ? tips->GetPlayerName(seat) : seat->GetID(), action->mHPReward});
    }
    PlayerBase* owner = GetOwner();
    // It is the owner's turn that is notified, whichever seat seized power; with no current turn
    // there is nothing to notify.
    if (owner != nullptr && owner->GetCurrentTurn() != nullptr) {
        owner->TurnProcess(TurnBindFunctions::OnSeizePowerEnd, nullptr, true);
    }
}

// ---- end of the match ----

void VSGameplayManager::CheckGameResult() {
    std::vector<Actions::PlayerSceneRewardRecord> players;
    for (PlayerBase* seat : mPlayerList) {
        Actions::PlayerSceneRewardRecord record;
        record.mPlayerID = seat->GetID();
        if (auto* vs = dynamic_cast<VSPlayer*>(seat)) {
            for (ScenePileBase* scene : vs->GetEndGameRewardScenes()) {
                Cards::ISceneEndGameSkill* skill = scene->GetEndGameSkill();
                // A scene without an end-game skill is recorded with 0. CheckFinalReward uses the
                // same fallback, so the two must change together.
                record.mSceneRewardList.push_back(Actions::SceneRewardRecord{
                    scene->GetPropertyID(), skill != nullptr ? skill->GetRewardHP() : 0});
            }
        }
        // A seat that won no scene, or is not a VSPlayer, still gets a record, with an empty list.
        players.push_back(std::move(record));
    }
    auto result = std::make_shared<Actions::VSSceneFinalRewardAction>(NAME, mBaseGame);
    result->Init(std::move(players));
    result->NeedClientDigest();
    result->NeedServerBroadcast();
}

void VSGameplayManager::CheckGameResultInternal() {
    VSPlayer* leader = nullptr;
    for (PlayerBase* seat : mPlayerList) {
        auto* vs = dynamic_cast<VSPlayer*>(seat);
        if (vs == nullptr) {
            continue;
        }
        // The result set has to exist before its HP is read below, and the leader's was built on
        // an earlier pass.
        vs->CreateResultSet();
        if (leader == nullptr) {
            leader = vs;
            continue;
        }
        const int candidate = vs->GetResultSet()->mResultHP;
        const int best = leader->GetResultSet()->mResultHP;
        // With results 30, 42 and 42, the second seat takes the lead from the first. The third
        // then takes it on the tie, unless it is the very last player, in which case the second
        // keeps it.
        if (candidate > best || (candidate == best && vs != mVeryLastPlayer)) {
            leader = vs;
        }
    }
    if (leader != nullptr) {
        leader->SetWinner(true);
    }
    // The wait starts even when no VS seat was found and no winner was set.
    WaitForShowResult();
}

void VSGameplayManager::ResetPlayerCardState(PlayerBase* seat, Cards::CardStateResetPoint point) {
    if (seat == nullptr) {
        return;
    }
    GELogger()->Debug("ResetPlayerCardState at {0}", std::string(Cards::ToString(point)));
    // Only the owner's own client reports the reset. The action is broadcast without local
    // digestion because the loops below already do the local work.
    if (seat == GetOwner()) {
        auto reset = std::make_shared<Actions::ResetPlayerCardStateAction>(NAME, mBaseGame);
        reset->Init(seat->GetID(), point);
        reset->NeedServerBroadcast();
    }
    for (ScenePileBase* scene : mScenePileList) {
        // The lookup is per seat, so other players' cards in the same scene keep their state; a
        // scene without data for this seat is skipped.
        if (const ScenePileSinglePlayerData* data = scene->GetScenePileCommonData().FindPlayerData(seat)) {
            for (Cards::ICard* card : data->mCardList) {
                card->ResetCardState(point);
            }
        }
    }
    if (HandCardPile* hand = seat->GetHandCardPile()) {
        hand->ResetHandCardState(point);
    }
}

} // namespace GameplayEngine
