/*
 * Turns requests and digested actions into changes of one card's state. A player's select,
 * unselect or discard request only queues an action; once digested, that action comes back through
 * HandleAction, and the flags, record, owner and graveyard change there. Card data sits in a
 * common data core and a shared client data object, and the methods here forward changes to them
 * and mark render updates. The discard flag lives in the client data, so it follows the card when
 * a swap hands that data to a new object.
 */
#include "engine/cards/CardBase.h"

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/PresentSkill.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/match/DiscardedCardSet.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/turns/PlayerBase.h"

#include "engine/match/TipMessageCollection.h"

namespace GameplayEngine {
namespace Cards {

REGISTER_CARD_BASE(CardBase)

namespace CardRegistration {

void InstallCardClassExistsHook() {
    // The lambda looks the name up when the reader asks, not when the hook is set, so card classes
    // registered after this point are still found.
    ClassicCardInfoReader::SetCardClassExistsHook(
        [](const std::string& fullClassName) { return CardRegistry::IsCreatable(fullClassName); });
}

namespace {
// The card table may only name card classes that exist; the check is in place before any table loads.
[[maybe_unused]] const bool sHookInstalled = (InstallCardClassExistsHook(), true);
} // namespace

} // namespace CardRegistration

namespace {

// The instance's owner seat, or null when the instance has no match manager yet.
PlayerBase* OwnerSeatOf(IGameplayInstance* instance) {
    GameplayInfoProvider* provider = instance != nullptr ? instance->GetGameplayInfoProvider() : nullptr;
    if (provider == nullptr || provider->GetGameplayManagerBase() == nullptr) {
        return nullptr;
    }
    return provider->GetOwner();
}

// Asked by the player, a card only sends the selection request for the owner seat; the change itself
// comes back as the digested action.
template <class SelectionAction>
void SendSelectionRequest(const std::string& cardID, IGameplayInstance* instance) {
    PlayerBase* ownerSeat = OwnerSeatOf(instance);
    // With no owner seat the action is initialised with an empty player ID, but it is still queued
    // for digestion and broadcast.
    auto action = std::make_shared<SelectionAction>(cardID, instance);
    action->Init(ownerSeat != nullptr ? ownerSeat->GetID() : std::string());
    action->NeedClientDigest();
    action->NeedServerBroadcast();
}

// "True" when the owner seat lets cards be selected, for the selection log lines.
std::string SelectEnabledText(IGameplayInstance* instance) {
    PlayerBase* ownerSeat = OwnerSeatOf(instance);
    return QVString::BoolToString(ownerSeat != nullptr && ownerSeat->IsCardSelectEnabled());
}

} // namespace

CardBase::CardBase(const std::string& ID, IGameplayInstance* instance, const nlohmann::ordered_json& cardData,
                   PlayerBase* owner)
    : ComponentBase(ID, instance), mCardOwner(owner),
      mCardCommonData(cardData, instance != nullptr ? instance->GetLogger() : nullptr),
      mCardClientData(std::make_shared<CardClientData>()) {
    // A card starts out selectable only when it has an owner and that owner is this instance's
    // owner seat. The flags are stored directly rather than through their setters, so construction
    // marks no render update.
    mIsSelectable.store(owner != nullptr && owner->IsOwner());
    mIsDiscardable.store(false);
}

CardBase::~CardBase() = default;

// ---- ICard ----

std::string CardBase::GetRealType() const {
    // The type comes from the card's current record, not from the C++ class, so it changes when
    // SetCardInfo puts another record in place.
    return GetCardBaseInfo()->GetCardClassName();
}

std::string CardBase::GetDebugStr() const {
    // Type, level and property ID separated by blanks: a level 3 card whose record names class
    // FooCard, registered as Card_12, gives "FooCard 3 Card_12".
    return QVString::Format("{0} {1} {2}", {GetRealType(), GetCardLevel(), propertyID});
}

int CardBase::GetCardLevel() const {
    return GetCardBaseInfo()->mLevel;
}

IPlayerBase* CardBase::GetOwner() const {
    return GetCardOwner();
}

// Counts back through the history of piles the card entered; 0 is the pile it is in now, which is
// how OwnerMoveToPile finds it.
ICardPileBase* CardBase::GetCardPile(int countFromLast) const {
    return mCardCommonData.GetCardPile(countFromLast);
}

void CardBase::ShowResult(const std::vector<IRevealSkill*>& revealSkillList) {
    mCardCommonData.SetResultSet(CardUtil::CreateResultSet(this, revealSkillList));
    NeedsRenderUpdate();
}

void CardBase::AddCardState(CardState state, CardStateResetPoint resetPoint, int cycleCount) {
    mCardCommonData.AddCardState(state, resetPoint, cycleCount);
    NeedsRenderUpdate();
}

void CardBase::ResetCardState(CardStateResetPoint cardStateResetPoint) {
    mCardCommonData.ResetCardState(cardStateResetPoint);
    NeedsRenderUpdate();
}

void CardBase::AddCardHP(int HP) {
    // The data core reports through its return value whether the screen needs a redraw; the other
    // HP and LP setters work the same way.
    if (mCardCommonData.AddCardHP(HP)) {
        NeedsRenderUpdate();
    }
}

void CardBase::SetCardHP(int HP) {
    if (mCardCommonData.SetCardHP(HP)) {
        NeedsRenderUpdate();
    }
}

void CardBase::AddCardLP(int LP) {
    if (mCardCommonData.AddCardLP(LP)) {
        NeedsRenderUpdate();
    }
}

void CardBase::SetCardLP(int LP) {
    if (mCardCommonData.SetCardLP(LP)) {
        NeedsRenderUpdate();
    }
}

VSPostEnterPileSkill* CardBase::GetVSPostEnterSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) {
    // The skill is looked up by the registered name of the wanted type. The cast passes a null
    // result through and also gives null for a skill of another type, so callers must expect null.
    return dynamic_cast<VSPostEnterPileSkill*>(CardUtil::GetSceneMoveSkillByType(
        this, fromPile, toPile, RegistryFullName(typeid(VSPostEnterPileSkill)), GetBaseGame()));
}

VSPreLeavePileSkill* CardBase::GetVSPreLeaveSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) {
    return dynamic_cast<VSPreLeavePileSkill*>(CardUtil::GetSceneMoveSkillByType(
        this, fromPile, toPile, RegistryFullName(typeid(VSPreLeavePileSkill)), GetBaseGame()));
}

void CardBase::AddToNewPile(ICardPileBase* cardPile) {
    mCardCommonData.AddToNewPile(cardPile);
    NeedsRenderUpdate();
}

// ---- record and dynamic data ----

void CardBase::SetCardInfo(const ClassicCardBaseInfo* cardInfo) {
    if (mCardCommonData.SetCardInfo(cardInfo)) {
        NeedsRenderUpdate();
    }
}

void CardBase::CopyDynamicData(CardBase& fromCard) {
    mCardCommonData.CopyDynamicData(fromCard.mCardCommonData);
    // The other card's pointer is fetched under its own lock before this card's lock is taken. The
    // two locks are never held together here, so two cards copying from each other cannot
    // deadlock.
    std::shared_ptr<CardClientData> data = fromCard.GetCardClientData();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mClientDataLock);
        // Pointers are compared, not contents. Afterwards both card objects share one
        // CardClientData, so a discard flag set through either is seen by both.
        changed = data != mCardClientData;
        mCardClientData = std::move(data);
    }
    if (changed) {
        NeedsRenderUpdate();
    }
}

// Marks no render update itself, unlike the other changes to the common data.
void CardBase::ClearDynamicStates() {
    mCardCommonData.ClearDynamicStates();
}

std::shared_ptr<CardClientData> CardBase::GetCardClientData() const {
    // The lock covers only the copying of the pointer. The caller's shared_ptr keeps the data
    // alive even if a swap replaces it right after, but access to the contents is not guarded by
    // this lock.
    std::lock_guard<std::mutex> lock(mClientDataLock);
    return mCardClientData;
}

void CardBase::SetCardClientData(std::shared_ptr<CardClientData> data) {
    // Null is replaced by fresh data because GetDoDiscard and SetDoDiscard dereference the pointer
    // without a check.
    if (data == nullptr) {
        data = std::make_shared<CardClientData>();
    }
    {
        std::lock_guard<std::mutex> lock(mClientDataLock);
        mCardClientData = std::move(data);
    }
    NeedsRenderUpdate();
}

// ---- flags ----

void CardBase::SetSelected(bool selected) {
    // The exchange stores the new value and yields the old one in a single step, so selecting a
    // card that is already selected marks no second render update.
    if (mSelected.exchange(selected) != selected) {
        NeedsRenderUpdate();
    }
}

void CardBase::SetIsSelectable(bool selectable) {
    mIsSelectable.store(selectable);
    NeedsRenderUpdate();
}

void CardBase::SetIsDiscardable(bool discardable) {
    mIsDiscardable.store(discardable);
    NeedsRenderUpdate();
}

void CardBase::SetPresentStatus(PresentStatus status) {
    if (mPresentStatus.exchange(status) != status) {
        NeedsRenderUpdate();
    }
}

void CardBase::SetCardOwner(PlayerBase* owner) {
    mCardOwner.store(owner);
    // Stored directly because the update below covers both changes. The selectable flag set at
    // construction is left as it was, so a new owner does not alter it.
    mSelected.store(false);
    NeedsRenderUpdate();
}

bool CardBase::GetDoDiscard() const {
    return GetCardClientData()->IsDoDiscard();
}

void CardBase::SetDoDiscard(bool doDiscard) {
    // The highlight is set even when the flag already had this value; only the render update
    // depends on a real change.
    const bool changed = GetCardClientData()->SetDoDiscard(doDiscard);
    SetIsHighlighted(doDiscard);
    if (changed) {
        NeedsRenderUpdate();
    }
}

// ---- skills ----

PresentSkill* CardBase::GetPresentSkill(bool getCountdownSkill) {
    SkillDictionary* skills = GetSkillDict();
    if (skills == nullptr) {
        return nullptr;
    }
    std::vector<PresentSkill*> countdownSkills;
    std::vector<PresentSkill*> normalSkills;
    // Walking the record's skill list, not the dictionary, makes "first" mean the record's order.
    // Skills that are listed but absent from the dictionary, or that are not present skills, are
    // passed over.
    for (const ClassicSkillInfo* record : GetCardBaseInfo()->mSkillList) {
        const auto found = skills->find(record->mPropertyID);
        if (found == skills->end()) {
            continue;
        }
        auto* skill = dynamic_cast<PresentSkill*>(found->second.get());
        if (skill == nullptr) {
            continue;
        }
        (skill->IsCountdownSkill() ? countdownSkills : normalSkills).push_back(skill);
    }
    // For a record listing normal A, countdown B, normal C, asking for a countdown skill gives B
    // and not asking gives A. Without B, both give A; with only B, not asking gives null.
    if (getCountdownSkill && !countdownSkills.empty()) {
        return countdownSkills.front();
    }
    return normalSkills.empty() ? nullptr : normalSkills.front();
}

void CardBase::CheckPresentStatus(PlayerBase* sourcePlayer) {
    auto* skill = dynamic_cast<SingleTargetPresentSkill*>(GetPresentSkill(false));
    // Without a single-target present skill the status keeps its value, which is PresentWithSkill
    // until something sets it.
    if (skill == nullptr) {
        return;
    }
    SetPresentStatus(skill->HasTargetPlayer(sourcePlayer) ? PresentStatus::PresentWithSkill
                                                          : PresentStatus::PresentWithoutSkill);
}

// ---- moves ----

void CardBase::OwnerMoveToPile(ICardPileBase* targetPile, CardMoveEndCallBack cardMoveEndCallBack) {
    ICardPileBase* currentPile = GetCardPile(0);
    if (currentPile == nullptr) {
        QVException::ASSERT(false, "OwnerMoveToPile: " + propertyID + " is in no pile");
        return;
    }
    // The callback is armed before the move starts, so it is in place by the time the pile can
    // report the end. Instances that do not start the move still arm it.
    currentPile->SetCardMoveEndCallBack(std::move(cardMoveEndCallBack));
    PlayerBase* owner = GetCardOwner();
    if (owner != nullptr && owner->IsOwner()) {
        currentPile->OnOneCardMove(this, targetPile, true);
    }
}

// ---- selection and discard ----

void CardBase::OnSelected(bool initiative) {
    // The initiative path must return here without touching the flag. The digested action calls
    // this method again with false, and passing true there would queue a new request each time.
    if (initiative) {
        SendSelectionRequest<Actions::CardSelected>(propertyID, GetBaseGame());
        return;
    }
    GPLogger* logger = GELogger();
    if (logger != nullptr) {
        logger->Info(GetClassName() + " " + propertyID + " is selected.");
    }
    SetSelected(true);
    if (logger != nullptr) {
        logger->Info("OnSelected " + SelectEnabledText(GetBaseGame()));
    }
}

void CardBase::OnUnSelected(bool initiative) {
    if (initiative) {
        SendSelectionRequest<Actions::CardUnSelected>(propertyID, GetBaseGame());
        return;
    }
    GPLogger* logger = GELogger();
    if (logger != nullptr) {
        logger->Info(GetClassName() + " " + propertyID + " is unselected.");
    }
    SetSelected(false);
    if (logger != nullptr) {
        logger->Info("OnUnSelected " + SelectEnabledText(GetBaseGame()));
    }
}

void CardBase::OnDiscarded(bool isInternalOnly, const ClassicCardBaseInfo* cardInfo) {
    // The check comes before the action is created, so a refused discard queues nothing.
    const bool doDiscard = GetDoDiscard();
    if (doDiscard) {
        throw QVException(QVString::Format("{0} - {1} cannot be discarded, mDoDiscard: {2}",
                                           {propertyID, GetClassName(), doDiscard}));
    }
    auto action = std::make_shared<Actions::CardDiscardAction>(propertyID, GetBaseGame());
    if (!GetIsHidden()) {
        // A null cardInfo falls back to the card's own record, so a face-up card's discard names a
        // record either way.
        action->Init(cardInfo != nullptr ? cardInfo : GetCardBaseInfo());
        action->mIsInternalOnly = isInternalOnly;
    }
    action->NeedClientDigest();
    // An internal-only discard is digested on this instance but not sent to the server.
    if (!isInternalOnly) {
        action->NeedServerBroadcast();
    }
}

void CardBase::OnDiscardedInternal(bool isInternalOnly, const ClassicCardBaseInfo* cardInfo) {
    // The flag goes up first, so from here on a further OnDiscarded on this card throws, including
    // one made by the owner's rule below.
    SetDoDiscard(true);
    // Only a DefaultCard takes the record from the action; a card of another class keeps its own.
    // This must precede the steps below, since the owner, the graveyard and the tip's GetRealType
    // should see the revealed record.
    if (dynamic_cast<DefaultCard*>(this) != nullptr && cardInfo != nullptr) {
        SetCardInfo(cardInfo);
    }
    if (PlayerBase* owner = GetCardOwner()) {
        owner->OnOneCardDiscarded(this, isInternalOnly);
    }
    if (GameplayInfoProvider* provider = GetGameplayInfoProvider()) {
        provider->GetDiscardedCardSet()->AddCardtoGraveyard(this);
    }
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnAddCardtoGraveyard(GetRealType());
    }
}

// The calls are virtual, so a derived card's overrides of the discard and selection methods are
// used for digested actions too. Each branch returns, so these three action kinds do not reach the
// component base.
void CardBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* discard = dynamic_cast<Actions::CardDiscardAction*>(action.get())) {
        OnDiscardedInternal(discard->mIsInternalOnly, discard->mCardInfo);
        return;
    }
    if (dynamic_cast<Actions::CardSelected*>(action.get()) != nullptr) {
        OnSelected(false);
        return;
    }
    if (dynamic_cast<Actions::CardUnSelected*>(action.get()) != nullptr) {
        OnUnSelected(false);
        return;
    }
    ComponentBase::HandleAction(action);
}

// ---- test-bed validation ----

void CardBase::ValidateAttributes(const nlohmann::ordered_json& dict) {
    ComponentBase::ValidateAttributes(dict);
    if (!dict.is_object()) {
        return;
    }
    // Each key's branch returns, so a dictionary with both "mDoDiscard" and "HasState" has only
    // the discard flag tested; put further expectations in separate dictionaries.
    if (dict.contains("mDoDiscard")) {
        const nlohmann::ordered_json& expectedValue = dict["mDoDiscard"];
        // Accepts a JSON boolean or an integer: true and 1 expect a discarded card, while false,
        // 0, 2 or a string such as "1" all expect one that is not.
        const bool expected = expectedValue.is_boolean() ? expectedValue.get<bool>()
                                                         : (expectedValue.is_number_integer() &&
                                                            expectedValue.get<long long>() == 1);
        const bool actual = GetDoDiscard();
        QVException::LOCAL_TEST(
            expected == actual,
            QVString::Format("Error Component {0} Validation Failed, mDoDiscard, Expected {1}, Actual {2}",
                             {propertyID, expected, actual}));
        return;
    }
    if (dict.contains("mCardOwnerID")) {
        const nlohmann::ordered_json& idValue = dict["mCardOwnerID"];
        // A string is read with get because dump would keep its quotes; a number such as 7 becomes
        // "7".
        const std::string expectedID = idValue.is_string() ? idValue.get<std::string>() : idValue.dump();
        PlayerBase* expected = dynamic_cast<PlayerBase*>(GetRegisteredComponent(expectedID, true));
        PlayerBase* actual = GetCardOwner();
        QVException::LOCAL_TEST(
            expected != nullptr && expected == actual,
            QVString::Format(
                "Error Component {0} Validation Failed, mCardOwnerID, Expected {1}, Actual {2}",
                {propertyID, expectedID, actual != nullptr ? actual->GetID() : std::string("null")}));
        return;
    }
    if (dict.contains("HasState")) {
        const nlohmann::ordered_json& stateValue = dict["HasState"];
        const std::string stateName =
            stateValue.is_string() ? stateValue.get<std::string>() : stateValue.dump();
        const std::optional<CardState> state = ParseCardState(stateName);
        QVException::LOCAL_TEST(
            state.has_value() && HasState(*state),
            QVString::Format("Error Component {0} Validation Failed, HasState, Expected {1}, Actual {2}",
                             {propertyID, stateName, mCardCommonData.StateDebugStr()}));
    }
}

} // namespace Cards
} // namespace GameplayEngine
