/*
 * Plays one seat of a VS match: it holds the seat's HP and LP values, answers the actions
 * addressed to it, starts its turns and gathers its result. A card given to another player takes
 * two steps: MoveOneCard sends a request naming card and pile by ID, and HandleAction later
 * resolves both IDs and moves the card on the owner's seat. Buttons and other owner controls live
 * in a VSOwnerPlayerSet that is created just for the owner, so methods that need it throw on other
 * seats. For the result, reward scenes are collected first, then CreateResultSet runs, then
 * SetWinner.
 */
#include "engine/turns/VSPlayer.h"

#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/ResultActions.h"
#include "engine/actions/SceneActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/RuleSetSeatSupport.h"
#include "engine/turns/controls/SceneSettlementConfirmButton.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/vs/VSTurns.h"

namespace GameplayEngine {

VSModePlayerInitParams::VSModePlayerInitParams(std::string playerID_, int32_t playerIndex_, bool isOwner_,
                                               bool isStarter_, int HPStartValue_, int32_t cardDeckSize_,
                                               PlayerAIProperty playerAIProperty_)
    : playerID(std::move(playerID_)), playerIndex(playerIndex_), isOwner(isOwner_), isStarter(isStarter_),
      HPStartValue(HPStartValue_), cardDeckSize(cardDeckSize_), playerAIProperty(playerAIProperty_) {}

VSModePlayerInitParams VSModePlayerInitParams::FromSeatRecord(const Actions::MatchInitSeatRecord& record,
                                                              int32_t matchDeckSize) {
    PlayerAIProperty ai;
    ai.mDifficulty = record.mAIProperty.mDifficulty;
    ai.mPersonality = record.mAIProperty.mPersonality;
    // A record without a positive deck count falls back to the match's size: with a match size of
    // 12, a count of 0 gives 12 and a count of 15 stays 15.
    const int32_t deckSize = record.mCardDeckCount > 0 ? record.mCardDeckCount : matchDeckSize;
    return VSModePlayerInitParams(record.mPlayerID, record.mPlayerIndex, record.mIsOwner, record.mIsStarter,
                                  record.mStartHP, deckSize, ai);
}

VSPlayer::VSPlayer(const VSModePlayerInitParams& params, IGameplayInstance* instance)
    : PlayerBase(params.playerID, instance, params.playerIndex, params.isOwner, params.isStarter,
                 params.cardDeckSize, params.playerAIProperty) {
    // The set receives this seat while it is still under construction, before the HP and LP
    // properties below exist, so its constructor must not read them.
    if (params.isOwner) {
        SetOwnerPlayerSet(std::make_unique<VSOwnerPlayerSet>(params.playerID, this, instance));
    }
    // Property IDs are derived from the player ID, for example "p1_HP", "p1_SumLP" and "p1_DiffLP"
    // for player "p1", which keeps the seats' properties apart as long as player IDs are unique.
    CreatePlayerHP(params.playerID + "_HP", params.HPStartValue);
    mSumLP = std::make_unique<IntProperty>(params.playerID + "_SumLP", instance, 0);
    mDiffLP = std::make_unique<IntProperty>(params.playerID + "_DiffLP", instance, 0);
}

VSPlayer::~VSPlayer() = default;

VSPlayer* VSPlayer::CreateFromSeatRecord(const Actions::MatchInitSeatRecord& record, int32_t matchDeckSize,
                                         IGameplayInstance* instance) {
    return KeyDictHandler::Create<VSPlayer>(VSModePlayerInitParams::FromSeatRecord(record, matchDeckSize),
                                            instance);
}

PlayerBase* VSPlayer::OwnerSeat() {
    return RuleSetSeatSupport::OwnerSeatOf(this);
}

// Null both for a seat without an owner set and for one whose set is of another kind.
VSOwnerPlayerSet* VSPlayer::GetVSOwnerPlayerSet() const {
    return dynamic_cast<VSOwnerPlayerSet*>(mOwnerPlayerSet);
}

// Gives callers a reference they can chain on without a check; the name passed in ends up in the
// exception text, so a wrong call can be traced to its method.
VSOwnerPlayerSet& VSPlayer::RequireVSOwnerPlayerSet(const char* what) const {
    VSOwnerPlayerSet* set = GetVSOwnerPlayerSet();
    if (set == nullptr) {
        throw QVException(std::string("mOwnerPlayerSet is null, make sure only call ") + what + " on owner!");
    }
    return *set;
}

// ---- actions ----

void VSPlayer::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    using namespace Actions;
    // Each action type handled here returns from its own branch, even when it is refused, so the
    // base class sees just the types that none of the branches matched.
    if (auto add = std::dynamic_pointer_cast<AddCardAction>(action)) {
        if (!add->IsAddedFromServer()) {
            QVException::ASSERT(false, "Should not receive an AddCardAction msg from " + add->mFromTargetID);
            return;
        }
        std::vector<Cards::ICard*> cards;
        // Components that are not cards fail the cast and are left out of the move.
        for (ComponentBase* component : add->mNewCardList) {
            if (auto* card = dynamic_cast<Cards::ICard*>(component)) {
                cards.push_back(card);
            }
        }
        // The drawn cards are born as they leave the deck; every client runs the same move itself.
        mCardDeckPile->OnCardMove(CardMoveInfoList{CardMoveInfo(cards, mHandCardPile)}, false);
        return;
    }
    if (auto request = std::dynamic_pointer_cast<PlayerMoveHandCardRequest>(action)) {
        // Seats not marked as owner drop the request, so the owner's seat alone starts the move.
        if (!IsOwner()) {
            return;
        }
        Cards::CardBase* card = Cards::CardUtil::GetCard(request->mTargetCardID, mBaseGame);
        auto* pile = dynamic_cast<ICardPileBase*>(
            GetKeyDictHandler()->GetRegisteredComponent(request->mTargetPile, true));
        // A registered component that is not a pile fails the cast above, so it is refused in the
        // same way as an unknown ID.
        if (card == nullptr || pile == nullptr) {
            GELogger()->Error(
                "PlayerMoveHandCardRequest of {0}: card {1} or pile {2} is unknown; nothing moves", GetID(),
                request->mTargetCardID, request->mTargetPile);
            return;
        }
        card->OwnerMoveToPile(pile, CardMoveEndCallBack());
        return;
    }
    if (std::dynamic_pointer_cast<SceneSettlementConfirmAction>(action)) {
        // The confirmation is reported to the owner seat, whichever seat received the action. The
        // true flag queues the event for a later digestion pass, so the waiting phase does not end
        // inside this handler.
        if (PlayerBase* owner = OwnerSeat()) {
            owner->TurnProcess(TurnBindFunctions::OnSceneSettlementConfirmed, nullptr, true);
        }
        return;
    }
    PlayerBase::HandleAction(action);
}

// ---- hand and board ----

int VSPlayer::GetHandCardCount() {
    // Counts the filtered list, so the number matches GetHandCardList even when the pile holds
    // cards that are not CardBase. The list is built anew on each call.
    return static_cast<int>(GetHandCardList().size());
}

PlayerBase::CardList VSPlayer::GetHandCardList() {
    CardList cards;
    for (Cards::ICard* card : mHandCardPile->GetPlayerCards(this)) {
        if (auto* clientCard = dynamic_cast<Cards::CardBase*>(card)) {
            cards.push_back(clientCard);
        }
    }
    return cards;
}

// Covers the pile's whole dictionary, whereas GetHandCardList asks the pile for this player's
// cards. Indices are kept as they are: if the card at 1 of 0, 1 and 2 is no CardBase, the result
// has keys 0 and 2.
PlayerBase::CardMap VSPlayer::GetHandCardDict() {
    CardMap cards;
    for (const auto& [index, card] : *mHandCardPile->GetCardDict()) {
        if (auto* clientCard = dynamic_cast<Cards::CardBase*>(card)) {
            cards.emplace(index, clientCard);
        }
    }
    return cards;
}

std::vector<Cards::ICard*> VSPlayer::GetHandAndSceneCardList() {
    return CardPileUtil::GetHandAndSceneCardList(this, mBaseGame);
}

// Totals are built in locals and written once, so the properties never show a partial sum. Two
// scenes with totals 5 and 3 and differences 2 and -4 give 8 and -2; without a manager or scene
// list both become 0.
void VSPlayer::UpdatePlayerStats() {
    GameplayManagerBase* manager = GetGameplayManager();
    const std::vector<ScenePileBase*>* scenes = manager != nullptr ? manager->GetScenePiles() : nullptr;
    int sum = 0;
    int difference = 0;
    if (scenes != nullptr) {
        for (ScenePileBase* scene : *scenes) {
            sum += scene->GetTotalLP(this);
            difference += scene->GetLPDifference(this);
        }
    }
    mSumLP->SetValue(sum);
    mDiffLP->SetValue(difference);
}

void VSPlayer::OnOneCardDiscarded(Cards::CardBase* card, bool internalOnly) {
    (void)card;
    (void)internalOnly;
    throw QVNotImplementedException("VSPlayer.OnOneCardDiscarded is not implemented");
}

void VSPlayer::ShowResult() {
    throw QVNotImplementedException("VSPlayer.ShowResult is not implemented");
}

// Acts only for the side that takes the initiative. The card must be in this seat's own hand and a
// target must be given; otherwise the call returns without sending anything.
void VSPlayer::MoveOneCard(bool initiative, const std::string& cardID, PlayerBase* targetPlayer) {
    if (!initiative) {
        return;
    }
    Cards::CardBase* card = Cards::CardUtil::GetCard(cardID, mBaseGame);
    if (card == nullptr || !mHandCardPile->HasCard(card) || targetPlayer == nullptr) {
        return;
    }
    // Addressed to this seat's own ID, since its HandleAction carries the move out; the target
    // player is named only through the ID of their hand pile.
    auto request = std::make_shared<Actions::PlayerMoveHandCardRequest>(GetID(), mBaseGame);
    request->Init(cardID, targetPlayer->GetHandCardPile()->GetPropertyID());
    request->NeedClientDigest();
    request->NeedServerBroadcast();
}

// ---- turns ----

void VSPlayer::OnPlayerTurnStart() {
    // The helper tells the four turn classes apart by their place in the template list, so their
    // order has to match its parameters.
    RuleSetSeatSupport::StartTurnOfSeat<VSNormalTurn, VSCountdownTurn, VSWaitTurn, VSCountdownWaitTurn>(
        this, mBaseGame);
}

void VSPlayer::StartYourTurnPreSetupExtra() {
    // The previous player is required because the countdown action below carries that player's ID.
    if (mOwnerPlayerSet == nullptr || mPreviousPlayer == nullptr) {
        QVException::ASSERT(
            false, QVString::Format("mOwnerPlayerSet {0}, mPreviousPlayer {1}, make sure only call "
                                    "StartYourTurn on owner!",
                                    {mOwnerPlayerSet != nullptr ? "set" : "null",
                                     mPreviousPlayer != nullptr ? mPreviousPlayer->GetID() : "null"}));
        return;
    }
    GameplayManagerBase* manager = GetGameplayManager();
    // The countdown starts once, when this seat's own deck is empty: one card left returns here,
    // and so does a match already in its countdown stage.
    if (manager == nullptr || manager->IsCountDownStage() || mCardDeckPile->GetCardDeckCount() > 0) {
        return;
    }
    // The target is the match manager, not this seat, as the countdown stage belongs to the whole
    // match.
    auto countdown = std::make_shared<Actions::CountDownStartAction>(manager->GetPropertyID(), mBaseGame);
    countdown->Init(mPreviousPlayer->GetID());
    countdown->NeedClientDigest();
    countdown->NeedServerBroadcast();
}

// ---- result and buttons ----

void VSPlayer::CreateResultSet() {
    std::map<std::string, int> rewards;
    for (ScenePileBase* scene : mEndGameRewardScenes) {
        Cards::ISceneEndGameSkill* skill = scene != nullptr ? scene->GetEndGameSkill() : nullptr;
        if (skill != nullptr) {
            // Assigned by scene ID, not added up: a scene listed twice with a reward of 3 counts
            // as 3, not 6. Null scenes and scenes without an end-game skill get no entry.
            rewards[scene->GetPropertyID()] = skill->GetRewardHP();
        }
    }
    // Takes the HP as it stands at this moment; later changes need a new result set. It has to be
    // stored before the rewards are applied, because the next line works through mResultSet.
    SetResultSet(std::make_shared<ResultSetProperty>(mPlayerHP->GetValue(), 0, false));
    mResultSet->SetSelfHPFromSceneReward(rewards);
}

// Before CreateResultSet has run there is nothing to mark, so the outcome is dropped without an
// error or a render update.
void VSPlayer::SetWinner(bool isWinner) {
    if (mResultSet != nullptr) {
        mResultSet->mIsWinner = isWinner;
        NeedsRenderUpdate();
    }
}

// Throws on a seat without a VS owner set, as does ShowSceneSettlementConfirmButton, so callers
// pick the owner seat first.
void VSPlayer::ShowSeizePowerButton(bool shown, bool enabled) {
    RequireVSOwnerPlayerSet("ShowSeizePowerButton")
        .GetSeizePowerButton()
        ->ShowSeizePowerButton(shown, enabled);
}

void VSPlayer::ShowSceneSettlementConfirmButton(bool shown) {
    RequireVSOwnerPlayerSet("ShowSceneSettlementConfirmButton")
        .GetSceneSettlementConfirmButton()
        ->SetShow(shown);
}

// Keeps a plain pointer, so the scene must stay alive until CreateResultSet has read it; scenes
// added after that do not reach the existing result.
void VSPlayer::AddEndGameRewardScene(ScenePileBase* scene) {
    mEndGameRewardScenes.push_back(scene);
}

nlohmann::ordered_json VSPlayer::ToJsonData() {
    nlohmann::ordered_json record = PlayerBase::ToJsonData();
    // Written from the current HP at the time of the call: a seat created with 20 that has dropped
    // to 15 is recorded with 15.
    record["startHP"] = mPlayerHP->GetValue();
    return record;
}

} // namespace GameplayEngine
