/*
 * Plays one seat of a Classic match: its HP, TP and VP, its hand, its dying and revival, and its
 * result. Choices, card moves and a revival leave as actions marked for client digest and server
 * broadcast, and HandleAction turns arriving actions into state changes. Phases are driven through
 * the owner seat, so another player's seat reports its events to the owner's TurnProcess. A
 * revival has two halves: OnHPChanged empties the hand at 0 HP and the owner seat issues the
 * revive action, then OnRevive discards the listed cards and restores HP.
 */
#include "engine/turns/ClassicModePlayer.h"

#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/HPChangeAction.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/ResultActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/PresentSkill.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/foundation/UIUitls.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/RuleSetSeatSupport.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"
#include "engine/turns/controls/TradeAndOtherOptionButton.h"

namespace GameplayEngine {

namespace {

constexpr const char* OWNER_ONLY_START_YOUR_TURN =
    "mOwnerPlayerSet is null, make sure only call StartYourTurn on owner!";
// Must stay above 0, because OnHPChanged takes a value of 0 as the sign that the seat is dying.
constexpr int REVIVE_HP = 2;

// A null card gives false, so a caller that goes on to use the card must check for null itself.
bool IsPlaceholder(const Cards::CardBase* card) {
    return dynamic_cast<const Cards::DefaultCard*>(card) != nullptr;
}

} // namespace

// ---- init params ----

ClassicModePlayerInitParams
ClassicModePlayerInitParams::Create(const std::string& playerID, int32_t playerIndex, bool isOwner,
                                    bool isStarter, int TPStartValue, int VPStartValue, int HPStartValue,
                                    int32_t cardDeckSize, const PlayerAIProperty& aiProperty) {
    // The property IDs derive from the player ID: seat "100" gets "100_HP", "100_TP" and "100_VP".
    // They must differ between seats, since HandleAction tells whose HP changed by comparing the
    // action's target with this ID.
    ClassicModePlayerInitParams params;
    params.playerID = playerID;
    params.playerIndex = playerIndex;
    params.isOwner = isOwner;
    params.isStarter = isStarter;
    params.HPID = playerID + "_HP";
    params.HPStartValue = HPStartValue;
    params.TPID = playerID + "_TP";
    params.TPStartValue = TPStartValue;
    params.VPID = playerID + "_VP";
    params.VPStartValue = VPStartValue;
    params.cardDeckSize = cardDeckSize;
    params.playerAIProperty = aiProperty;
    return params;
}

// The three start values are passed in the order TP, VP, HP. They are plain integers, so a swapped
// pair would compile without a warning and start the seat with wrong values.
ClassicModePlayerInitParams
ClassicModePlayerInitParams::FromSeatRecord(const Actions::MatchInitSeatRecord& record,
                                            int32_t cardDeckSize) {
    PlayerAIProperty ai;
    ai.mDifficulty = record.mAIProperty.mDifficulty;
    ai.mPersonality = record.mAIProperty.mPersonality;
    return Create(record.mPlayerID, record.mPlayerIndex, record.mIsOwner, record.mIsStarter, record.mStartTP,
                  record.mStartVP, record.mStartHP, cardDeckSize, ai);
}

// ---- construction ----

ClassicModePlayer::ClassicModePlayer(const ClassicModePlayerInitParams& params, IGameplayInstance* instance)
    : PlayerBase(params.playerID, instance, params.playerIndex, params.isOwner, params.isStarter,
                 params.cardDeckSize, params.playerAIProperty) {
    // Other seats get no OwnerPlayerSet here. The methods that need one check for null and throw,
    // so a call on the wrong seat fails at once.
    if (params.isOwner) {
        SetOwnerPlayerSet(std::make_unique<OwnerPlayerSet>(params.playerID, this, instance));
    }
    CreatePlayerHP(params.HPID, params.HPStartValue);
    // The owning pointer keeps the property alive and the raw pointer beside it is the one read
    // elsewhere, as in ToJsonData. Replacing the owned object means setting the raw pointer again.
    mPlayerVPOwned = std::make_unique<VP>(params.VPID, instance, params.VPStartValue);
    mPlayerVP = mPlayerVPOwned.get();
    mPlayerTPOwned = std::make_unique<TP>(params.TPID, instance, params.TPStartValue);
    mPlayerTP = mPlayerTPOwned.get();
    mRevealSkillDialog = std::make_unique<RevealSkillDialog>(
        UIUitls::GetPropertyID<RevealSkillDialog>("Player" + params.playerID), instance);
    mReviveDialog = std::make_unique<ReviveDialog>(
        UIUitls::GetPropertyID<ReviveDialog>("Player" + params.playerID), instance);
    // These two actions concern more than their target seat, so the seat subscribes to them and
    // HandleAction filters by target. A listener added here needs its counterpart in the
    // destructor.
    if (EngineActionQueueManager* actions = GetActionManager()) {
        actions->AddListener<Actions::HPChangeAction>(this);
        actions->AddListener<Actions::PlayerReviveAction>(this);
    }
}

// Unsubscribes from the same two actions as the constructor subscribed to, so that the action
// manager is not left with a pointer to a destroyed seat.
ClassicModePlayer::~ClassicModePlayer() {
    if (EngineActionQueueManager* actions = GetActionManager()) {
        actions->RemoveListener<Actions::HPChangeAction>(this);
        actions->RemoveListener<Actions::PlayerReviveAction>(this);
    }
}

ClassicModePlayer* ClassicModePlayer::CreateFromSeatRecord(const Actions::MatchInitSeatRecord& record,
                                                           int32_t cardDeckSize,
                                                           IGameplayInstance* instance) {
    return KeyDictHandler::Create<ClassicModePlayer>(
        ClassicModePlayerInitParams::FromSeatRecord(record, cardDeckSize), instance);
}

PlayerBase* ClassicModePlayer::OwnerSeat() {
    return RuleSetSeatSupport::OwnerSeatOf(this);
}

// ---- actions ----

void ClassicModePlayer::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    using namespace Actions;
    // Swallowed here, so that it does not reach PlayerBase::HandleAction at the end of the chain.
    if (std::dynamic_pointer_cast<EnterStarterPrepareAction>(action)) {
        return;
    }
    if (auto add = std::dynamic_pointer_cast<AddCardAction>(action)) {
        OnAddCardAction(add);
        return;
    }
    // The event goes to the owner seat's turn, not to this seat's own. If seat "200" chooses to
    // trade on the client of "100", it is the turn object of "100" that moves on. Without an owner
    // seat the event is dropped.
    const auto report = [this](TurnBindFunctions event) {
        if (PlayerBase* owner = OwnerSeat()) {
            owner->TurnProcess(event, nullptr, true);
        }
    };
    if (std::dynamic_pointer_cast<PlayerChooseTradeAction>(action)) {
        report(TurnBindFunctions::OnChooseTradeCard);
    } else if (std::dynamic_pointer_cast<PlayerChooseDrawCardAction>(action)) {
        report(TurnBindFunctions::OnChooseDrawCard);
    } else if (std::dynamic_pointer_cast<PlayerSkipTradeAction>(action)) {
        report(TurnBindFunctions::OnSkipTrade);
    } else if (std::dynamic_pointer_cast<PlayerChoosePresentAction>(action)) {
        report(TurnBindFunctions::OnChoosePresentCard);
    } else if (std::dynamic_pointer_cast<HPChangeAction>(action)) {
        // An HP change of another seat arrives here too: seat "100" reacts to a target of "100_HP"
        // and ignores "200_HP".
        if (mPlayerHP != nullptr && action->mTargetID == mPlayerHP->GetPropertyID()) {
            OnHPChanged();
        }
    } else if (std::dynamic_pointer_cast<PlayerReviveAction>(action)) {
        // The seat named as target carries out the revival. For the others it matters only to the
        // owner while it is presenting; in other phases the action is ignored.
        if (action->mTargetID == GetID()) {
            OnRevive(action);
        } else if (IsOwner() && IsCurrentPhase<PresentCardPhase>()) {
            // Another seat gave up its hand: the presentable cards may have changed.
            UpdateCardPresentStatus(true);
        }
    } else {
        PlayerBase::HandleAction(action);
    }
}

// Starts the dying state when HP is exactly 0 and ignores other values. The revival itself does
// not happen here: it waits for the PlayerReviveAction that OnRevive handles.
void ClassicModePlayer::OnHPChanged() {
    if (mPlayerHP->GetValue() != 0) {
        return;
    }
    GELogger()->Info("Player " + GetID() + " is dying");
    mPlayerStatus = ClassicPlayerStatus::DYING;
    std::shared_ptr<Actions::PlayerReviveAction> revive;
    // A copy taken before anything is removed. The owner's discard list and the removal loop below
    // both need the full hand, and the loop must not walk a container it is shrinking.
    const CardList held = mCardDict->Values();
    // Only the owner seat knows its own cards for certain and issues the action. On the other
    // clients this seat is not the owner, so it just empties its hand and learns the card records
    // from the action.
    if (IsOwner()) {
        std::vector<Actions::CardRawInfo> cards;
        for (Cards::CardBase* card : held) {
            cards.push_back(Actions::CardRawInfo{card->GetPropertyID(), card->GetCardBaseInfo()});
        }
        revive = std::make_shared<Actions::PlayerReviveAction>(GetID(), mBaseGame);
        revive->Init(std::move(cards));
    }
    for (Cards::CardBase* card : held) {
        RemoveCardFromHand(card, nullptr);
    }
    // Released only after the hand has been emptied, so the discards listed in the action concern
    // cards that have already left the hand.
    if (revive != nullptr) {
        revive->NeedClientDigest();
        revive->NeedServerBroadcast();
    }
    NeedsRenderUpdate();
}

// Finishes the revival from the card list in the action: discards the cards, shows the dialog and
// the tip, then restores HP and status.
void ClassicModePlayer::OnRevive(const std::shared_ptr<Actions::EngineActionBase>& action) {
    auto revive = std::dynamic_pointer_cast<Actions::PlayerReviveAction>(action);
    // All cards are looked up before the first one is discarded, so an unknown ID throws while the
    // seat is still unchanged and not halfway through its discards.
    std::vector<Cards::CardBase*> cards;
    for (const Actions::CardRawInfo& entry : revive->mDiscardCardList) {
        Cards::CardBase* card = Cards::CardUtil::GetCard(entry.mCardID, mBaseGame);
        if (card == nullptr) {
            throw QVException(QVString::Format(
                "Discard Card {0} cannot be found, something wrong with player revive!", {entry.mCardID}));
        }
        cards.push_back(card);
    }
    mRevivedCardIDs.clear();
    // The names come from the records the action carries: on the other clients the cards are still
    // face-down here until their discards are digested.
    std::string names;
    // The index pairs cards[i] with entry i of the action's list. Both have the same length and
    // order, since the loop above adds one card per entry or throws.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Actions::CardRawInfo& entry = revive->mDiscardCardList[i];
        // A card that is already discarded is skipped, so its discard does not run twice; its name
        // and ID are still listed.
        if (!cards[i]->GetDoDiscard()) {
            cards[i]->OnDiscarded(true, entry.mCardInfo);
        }
        mRevivedCardIDs.push_back(entry.mCardID);
        // The action's record comes first, then the card's own, and with neither the plain card ID
        // stands in for the name. Each name is followed by a separator, so two cards A and B give
        // "A, B, ".
        const ClassicCardBaseInfo* record =
            entry.mCardInfo != nullptr ? entry.mCardInfo : cards[i]->GetCardBaseInfo();
        names += (record != nullptr
                      ? ClassicCardInfoReader::GetDisplayCardName(std::string_view(record->mCardType))
                      : entry.mCardID) +
                 ", ";
    }
    // Keyed by card ID, so the entries are sorted by ID rather than by discard order, and an ID
    // listed twice appears once.
    std::map<std::string, const ClassicCardBaseInfo*> revived;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Actions::CardRawInfo& entry = revive->mDiscardCardList[i];
        revived[entry.mCardID] = entry.mCardInfo != nullptr ? entry.mCardInfo : cards[i]->GetCardBaseInfo();
    }
    mReviveDialog->TransmitCardInfo(&revived);
    mReviveDialog->SetTitle(IsOwner(), GetID());
    mReviveDialog->Activate(true);
    if (IsOwner()) {
        ClassicRules::ShowTip(*this, "STRING_YOUR_REVIVED", {names});
    } else {
        ClassicRules::ShowTip(*this, "STRING_PLAYER_REVIVED", {ClassicRules::PlayerName(*this, this), names});
    }
    // HP is raised before the status returns to NORMAL, so the seat is not marked NORMAL while its
    // HP is still 0. IsPresentingCard and ShowResult both depend on that status.
    mPlayerHP->SetValue(REVIVE_HP);
    mPlayerStatus = ClassicPlayerStatus::NORMAL;
    NeedsRenderUpdate();
}

// ---- hand ----

int ClassicModePlayer::GetHandCardCount() {
    return static_cast<int>(mCardDict->Count());
}

PlayerBase::CardList ClassicModePlayer::GetHandCardList() {
    return mCardDict->Values();
}

PlayerBase::CardMap ClassicModePlayer::GetHandCardDict() {
    // Builds a separate map, so adding or erasing entries in the result does not change the hand.
    return CardMap(mCardDict->begin(), mCardDict->end());
}

void ClassicModePlayer::AddCards(const std::vector<Cards::CardBase*>& cards) {
    for (Cards::CardBase* card : cards) {
        AddOneCard(card);
    }
}

// The count covers the whole hand but face-down cards are not listed: a hand of three with two
// placeholders reads like "3:[Class 1 id],".
std::string ClassicModePlayer::GetHandCardDebugText() {
    std::string text = std::to_string(GetHandCardCount()) + ":";
    for (Cards::CardBase* card : GetHandCardList()) {
        if (!IsPlaceholder(card)) {
            text += QVString::Format("[{0} {1} {2}],",
                                     {card->GetClassName(), card->GetCardLevel(), card->GetPropertyID()});
        }
    }
    return text;
}

// Decides for each card in hand whether it may be presented now. The parameter is part of the base
// signature and has no effect in Classic.
void ClassicModePlayer::UpdateCardPresentStatus(bool discardable) {
    (void)discardable;
    const int limit = mHandCardPile->GetLimitedCardHP();
    for (Cards::CardBase* card : mCardDict->Values()) {
        const ClassicCardBaseInfo* record = card->GetCardBaseInfo();
        // The limit itself is excluded: with a limit of 5, a card of 4 HP goes on to the present
        // check and one of 5 HP does not. A card without a record counts as not presentable.
        if (record != nullptr && record->mHP < limit) {
            card->CheckPresentStatus(this);
            card->SetIsDiscardable(card->GetPresentStatus() != Cards::CardBase::PresentStatus::CannotPresent);
        } else {
            card->SetIsDiscardable(false);
        }
        // Runs for cards that cannot be presented as well, and after the flag is set, so a hold
        // skill triggered by this condition finds the card's new state.
        Cards::NormalCardPresentCondition condition(card);
        Cards::CardUtil::CheckAndExcuteHoldSkill(mBaseGame, condition);
    }
}

// Reads the answer from the owner seat's phase. In PresentCardPhase the owner is the one
// presenting; in WaitForPresentCardPhase it is the seat that phase is processing. A dying or out
// seat, and an owner that is reconnecting, give false.
bool ClassicModePlayer::IsPresentingCard() {
    if (mPlayerStatus != ClassicPlayerStatus::NORMAL) {
        return false;
    }
    PlayerBase* owner = OwnerSeat();
    if (owner == nullptr || owner->IsReconnecting()) {
        return false;
    }
    const PhasePtr phase = owner->GetCurrentPhase();
    if (dynamic_cast<PresentCardPhase*>(phase.get()) != nullptr) {
        return owner == this;
    }
    if (auto* wait = dynamic_cast<WaitForPresentCardPhase*>(phase.get())) {
        return wait->GetCurrentProcessPlayer() == this;
    }
    return false;
}

// Takes the card out of the hand and discards it, then decides whether the discard was a
// presentation whose skill must run.
void ClassicModePlayer::OnOneCardDiscarded(Cards::CardBase* card, bool internalOnly) {
    RemoveCardFromHand(card, nullptr);
    DiscardCard(card);
    PlayerBase* owner = OwnerSeat();
    if (owner == nullptr) {
        return;
    }
    // During the starter's preparation a discard is only reported to the turn; it triggers no
    // present skill and leaves the last presented HP as it was.
    if (owner->IsCurrentTurn<ClassicStarterHideCardTurn>() ||
        owner->IsCurrentTurn<ClassicWaitForStarterTurn>()) {
        owner->TurnProcess(TurnBindFunctions::OnOneCardDiscarded, nullptr, true);
        return;
    }
    if (internalOnly || !IsPresentingCard()) {
        return;
    }
    GELogger()->Info("Card {0} is presented", card->GetClassName());
    // Without a record the HP of the previously presented card stays in place.
    if (const ClassicCardBaseInfo* record = card->GetCardBaseInfo()) {
        mLastPresentedCardHP = record->mHP;
    }
    // The owner's turn tells whether the countdown is on, whichever seat presented, and the card
    // picks its present skill by it.
    const bool countdown =
        owner->IsCurrentTurn<ClassicCountdownTurn>() || owner->IsCurrentTurn<ClassicCountdownWaitTurn>();
    Cards::PresentSkill* skill = card->GetPresentSkill(countdown);
    // When a skill starts, this method does not report the end of the presentation. Without a
    // usable skill it reports OnCardPresentEnd itself, or the owner's turn would not hear from
    // here that the card is done.
    if (skill != nullptr && IsEligibleToUseSkill()) {
        skill->SkillStart(this, card, true);
        return;
    }
    ClassicRules::ShowTip(*this, "STRING_CARD_NO_PRESENT_SKILL");
    owner->TurnProcess(TurnBindFunctions::OnCardPresentEnd, nullptr, true);
}

// Has two roles. With initiative it only issues the move action and leaves the hand alone; without
// it, it carries the move out on this client.
void ClassicModePlayer::MoveOneCard(bool initiative, const std::string& cardID, PlayerBase* targetPlayer) {
    if (initiative) {
        auto move = std::make_shared<Actions::PlayerMoveCardAction>(GetID(), mBaseGame);
        move->Init(targetPlayer != nullptr ? targetPlayer->GetID() : std::string(), {cardID});
        move->NeedClientDigest();
        move->NeedServerBroadcast();
        return;
    }
    GELogger()->Info(GetID() + " RemoveCardFromHand");
    Cards::CardBase* card = Cards::CardUtil::GetCard(cardID, mBaseGame);
    if (card == nullptr || targetPlayer == nullptr) {
        GELogger()->Error("MoveOneCard of {0}: card {1} or its target seat cannot be found; nothing is moved",
                          GetID(), cardID);
        return;
    }
    PlayerBase* owner = OwnerSeat();
    // A placeholder is face-down already and needs no swap. If the swap yields no card, the
    // original one is moved on.
    if (!IsPlaceholder(card) && targetPlayer != owner) {
        // A card that leaves for a seat this client may not look into is hidden here.
        auto* faceDown =
            dynamic_cast<Cards::CardBase*>(Cards::CardUtil::ApplyEnterSwap(card, true, mBaseGame));
        if (faceDown != nullptr) {
            card = faceDown;
            GELogger()->Info(cardID + " is changed to be default card");
        }
    }
    // Must follow the swap, because the card to remove may now be the face-down one that took the
    // original's place.
    RemoveCardFromHand(card, targetPlayer);
    if (targetPlayer != owner && owner != nullptr) {
        owner->TurnProcess(TurnBindFunctions::OnMoveCardNotTargeted, nullptr, true);
    }
    NeedsRenderUpdate();
}

// ---- turns ----

void ClassicModePlayer::OnPlayerTurnStart() {
    RuleSetSeatSupport::StartTurnOfSeat<ClassicNormalTurn, ClassicCountdownTurn, ClassicWaitTurn,
                                        ClassicCountdownWaitTurn>(this, mBaseGame);
}

void ClassicModePlayer::StartYourTurnPreSetupExtra() {
    // Rejects a seat that is not the owner before any action can be issued in its name.
    if (mOwnerPlayerSet == nullptr) {
        throw QVException(OWNER_ONLY_START_YOUR_TURN);
    }
    GameplayManagerBase* manager = GetGameplayManager();
    if (manager == nullptr) {
        return;
    }
    // Starts the countdown when a turn begins on an empty deck. The stage check keeps later turns
    // from starting it again. The action names the seat before this one: if "200" starts its turn
    // after "100" with 0 cards in the deck, it carries "100".
    CardDeckProperty* deck = manager->GetCardDeck();
    if (deck != nullptr && deck->GetCount() == 0 && !manager->IsCountDownStage() &&
        PreviousPlayer() != nullptr) {
        auto countdown = std::make_shared<Actions::CountDownStartAction>(manager->GetPropertyID(), mBaseGame);
        countdown->Init(PreviousPlayer()->GetID());
        countdown->NeedClientDigest();
        countdown->NeedServerBroadcast();
    }
}

// The starter gets the hide-card turn, or goes straight to its normal turn start when hiding is
// switched off. Another owner waits for the starter when hiding is on and does nothing when it is
// off.
void ClassicModePlayer::EnterStarterPrepareState(bool hideCardSwitch) {
    if (!IsOwner()) {
        throw QVException("EnterStarterPrepareState should not be called from a non-owner");
    }
    if (mIsStarter) {
        if (hideCardSwitch) {
            StartNewTurn(std::make_shared<ClassicStarterHideCardTurn>(this, mBaseGame));
        } else {
            OnPlayerTurnStartAction(true);
        }
        return;
    }
    if (hideCardSwitch) {
        GameplayInfoProvider* info = GetGameplayInfoProvider();
        PlayerBase* starter = info != nullptr ? info->GetStarter() : nullptr;
        StartNewTurn(std::make_shared<ClassicWaitForStarterTurn>(this, starter, mBaseGame));
    }
}

void ClassicModePlayer::EnterStarterPrepare(bool initiative) {
    // Asks only for the broadcast, not for a client digest; HandleAction ignores this action
    // anyway. Without initiative there is nothing to do.
    if (initiative) {
        auto prepare = std::make_shared<Actions::EnterStarterPrepareAction>(GetID(), mBaseGame);
        prepare->NeedServerBroadcast();
    }
}

// ---- buttons and choices ----

bool ClassicModePlayer::DisableTradeButtonOnConditions() {
    // The result is true when trading is enabled, so callers negate it for SetYesDisable. The
    // value given to Read is 1 with an ally and 0 without. An empty hand disables trading whatever
    // the setting says.
    const int forced = SettingKeys::FORCE_ENABLE_TRADE_BUTTON.Read(mAllyPlayer != nullptr ? 1 : 0);
    mChooseTradeEnabled = forced != 0 && GetHandCardCount() > 0;
    return mChooseTradeEnabled;
}

void ClassicModePlayer::OnShowChooseButtons(bool show) {
    if (mOwnerPlayerSet == nullptr) {
        throw QVException(OWNER_ONLY_START_YOUR_TURN);
    }
    // Worked out on each call, also when hiding, so mChooseTradeEnabled follows the current hand.
    // The shown flag below is kept even when there is no button.
    const bool tradeEnabled = DisableTradeButtonOnConditions();
    if (ChooseDrawOrTradeButton* button = mOwnerPlayerSet->GetChooseDrawOrTradeButton()) {
        button->SetYesDisable(!tradeEnabled);
        button->SetShow(show);
    }
    mChooseButtonShown = show;
    NeedsRenderUpdate();
}

void ClassicModePlayer::OnShowCountdownPhaseButtons(bool show) {
    if (mOwnerPlayerSet == nullptr) {
        throw QVException(OWNER_ONLY_START_YOUR_TURN);
    }
    const bool tradeEnabled = DisableTradeButtonOnConditions();
    if (ChoosePresentOrTradeButton* button = mOwnerPlayerSet->GetPresentOrTradeButton()) {
        button->SetYesDisable(!tradeEnabled);
        button->SetShow(show);
    }
    mCountdownButtonShown = show;
    // The countdown choice comes with the turn-end button, so both are shown and hidden together.
    ShowTurnEndButton(show);
    NeedsRenderUpdate();
}

void ClassicModePlayer::SkipTrade() {
    // Changes nothing on the seat itself. The phase moves on when HandleAction receives the action
    // and reports OnSkipTrade; the three choices below work the same way with their own events.
    auto skip = std::make_shared<Actions::PlayerSkipTradeAction>(GetID(), mBaseGame);
    skip->NeedClientDigest();
    skip->NeedServerBroadcast();
}

void ClassicModePlayer::ChooseTrade() {
    auto choice = std::make_shared<Actions::PlayerChooseTradeAction>(GetID(), mBaseGame);
    choice->NeedClientDigest();
    choice->NeedServerBroadcast();
}

void ClassicModePlayer::ChooseDrawCard() {
    auto choice = std::make_shared<Actions::PlayerChooseDrawCardAction>(GetID(), mBaseGame);
    choice->NeedClientDigest();
    choice->NeedServerBroadcast();
}

void ClassicModePlayer::ChoosePresent() {
    auto choice = std::make_shared<Actions::PlayerChoosePresentAction>(GetID(), mBaseGame);
    choice->NeedClientDigest();
    choice->NeedServerBroadcast();
}

void ClassicModePlayer::ShowTurnEndButton(bool show) {
    PlayerBase::ShowTurnEndButton(show);
    // Records what was asked of the base class, so the state can be read without the button. The
    // three methods below do the same.
    mTurnEndButtonShown = show;
}

void ClassicModePlayer::ActivateTradeButton(bool activate) {
    PlayerBase::ActivateTradeButton(activate);
    mTradeButtonActive = activate;
}

void ClassicModePlayer::ActivateReturnCardButton(bool activate, PlayerBase* targetedPlayer) {
    PlayerBase::ActivateReturnCardButton(activate, targetedPlayer);
    mReturnCardButtonActive = activate;
    // Overwritten on deactivation too, so the target is whatever the latest call passed, possibly
    // null.
    mReturnCardTarget = targetedPlayer;
}

void ClassicModePlayer::ActivatePresentCardButton(bool activate) {
    PlayerBase::ActivatePresentCardButton(activate);
    mPresentCardButtonActive = activate;
}

// ---- result and record ----

void ClassicModePlayer::ShowResult() {
    // A seat still dying when results are shown is out: it gets no result set and no reveal
    // dialog.
    if (mPlayerStatus != ClassicPlayerStatus::NORMAL) {
        mPlayerStatus = ClassicPlayerStatus::OUT;
        NeedsRenderUpdate();
        return;
    }
    std::vector<Cards::ICard*> hand;
    for (Cards::CardBase* card : mCardDict->Values()) {
        hand.push_back(card);
    }
    const std::vector<Cards::IRevealSkill*> revealSkills =
        Cards::CardUtil::GetRevealSkillList(hand, mBaseGame);
    // Cleared first, so that a second call does not list the skills twice.
    mRevealSkillTexts.clear();
    for (Cards::IRevealSkill* skill : revealSkills) {
        mRevealSkillTexts.push_back(skill->GetSkillExplain());
    }
    if (!mRevealSkillTexts.empty()) {
        mRevealSkillDialog->TransmitSkillInfo(mRevealSkillTexts);
        mRevealSkillDialog->Activate(true);
    }
    // The seat's own HP is added to what the hand yields: a hand result of 7 with 5 HP left gives
    // 12. SetSelfHP keeps the 5 separately.
    auto result = std::make_shared<ResultSetProperty>(Cards::CardUtil::GetHandCardResult(hand, revealSkills));
    const int hp = mPlayerHP->GetValue();
    result->mResultHP += hp;
    result->SetSelfHP(hp);
    SetResultSet(result);
    NeedsRenderUpdate();
}

// Writes the current values under the start keys, so a match set up from this record begins where
// the seat stands now: with 14 HP left, "startHP" is 14. The keys are case-sensitive, and
// "StartHandCount" has a capital S unlike the others.
nlohmann::ordered_json ClassicModePlayer::ToJsonData() {
    nlohmann::ordered_json record = PlayerBase::ToJsonData();
    record["StartHandCount"] = GetHandCardCount();
    record["startHP"] = mPlayerHP->GetValue();
    record["startVP"] = mPlayerVP->GetValue();
    record["startTP"] = mPlayerTP->GetValue();
    return record;
}

} // namespace GameplayEngine
