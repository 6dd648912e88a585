/*
 * Implements the skills that work while a card is held in hand rather than played, plus two that
 * set what a hand is worth at the reveal. Each hold skill answers HasHoldSkill through SkillUtil
 * and then acts on the concrete condition type it is given. Protect and shame run in two steps:
 * the deciding client sends a start action, and HandleAction applies that action's discard and
 * hit-point changes. They find the informer's card and user through Informer::FindUseUnderWay, so
 * they depend on an informer use whose process step has already been handled.
 */
#include "engine/cards/classic/ClassicHoldSkills.h"

#include <exception>

#include "engine/actions/ClassicSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/ICard.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/SkillUtil.h"
#include "engine/cards/classic/ClassicPresentSkills.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/PresentCardButton.h"

namespace GameplayEngine::Cards {

namespace {

constexpr const char* KING_CARD_CLASS = "KingCard";
constexpr const char* PRINCE_CARD_CLASS = "PrinceCard";
constexpr const char* DOWAGER_CARD_CLASS = "DowagerCard";

using Support = ClassicPresentSkillSupport;

void LogInfo(const GameBaseObject& object, const std::string& line) {
    if (GPLogger* logger = object.GELogger()) {
        logger->Info(line);
    }
}

std::string IDOf(const IPlayerBase* player) {
    return player != nullptr ? player->GetID() : std::string();
}

// A card without a record scores 0, the same as no card, so the reveal skills can pass on whatever
// they were given.
int RecordHP(const ICard* card) {
    const ClassicCardBaseInfo* record = card != nullptr ? card->GetCardBaseInfo() : nullptr;
    return record != nullptr ? record->mHP : 0;
}

// What both informer hold skills need of the informer use under way: its card and its user.
struct InformerUse {
    ICard* mCard = nullptr;
    PlayerBase* mUser = nullptr;
};

// Both fields stay null when no informer use is under way. The user is the informer's
// mSourcePlayer, which Informer::SkillProcess fills in when it applies the process action, not
// when it sends it.
InformerUse FindInformerUse(IGameplayInstance* instance) {
    InformerUse use;
    if (Informer* informer = Informer::FindUseUnderWay(instance)) {
        use.mCard = informer->GetSourceCard();
        use.mUser = informer->mSourcePlayer;
    }
    return use;
}

// Sends a hold skill's start action for the chosen card; the card's own record stands in for a missing
// one (the target's client sees its own card).
void SendHoldStart(const std::shared_ptr<Actions::HoldSkillStartActionBase>& action,
                   const GameBaseObject& skill, ICard* targetCard, ICard* discardCard,
                   PlayerBase* targetPlayer, const ClassicCardBaseInfo* discardCardInfo) {
    // The discarded card is the one mandatory part, since its ID, record and owner are read below.
    // A null target card or player is sent as an empty ID instead.
    if (discardCard == nullptr) {
        throw QVException("A hold skill start needs the discarded card");
    }
    (void)skill;
    Actions::CardRawInfo discard;
    discard.mCardID = discardCard->GetPropertyID();
    // The record travels with the ID so that a client holding the card face down can still read
    // its attack and recovery when the action is applied.
    discard.mCardInfo = discardCardInfo != nullptr ? discardCardInfo : discardCard->GetCardBaseInfo();
    // The first ID is the seat giving up the card, the second the seat the skill works on, which
    // is the informer's user. An empty target card ID makes FindCard return null on the receiving
    // side.
    action->Init(IDOf(discardCard->GetOwner()), IDOf(targetPlayer), discard,
                 targetCard != nullptr ? targetCard->GetPropertyID() : std::string());
    action->NeedClientDigest();
    action->NeedServerBroadcast();
}

} // namespace

// ---- Exempt ----

ExemptSkill::~ExemptSkill() = default;

bool ExemptSkill::HasHoldSkill(const HoldSkillCondition& condition) {
    return SkillUtil::IsExemptSkillActivated(condition);
}

void ExemptSkill::HandleHoldSkillImpl(HoldSkillCondition& condition) {
    // The cast needs a non-const condition, as the skill writes to the icon the condition carries.
    // Any other condition type means the caller asked at the wrong moment, so it is reported by an
    // exception rather than ignored.
    auto* target = dynamic_cast<InformerTargetCardCondition*>(&condition);
    if (target == nullptr) {
        throw QVException("Run ExemptSkill with wrong condition: " + condition.GetClassName());
    }
    if (target->mTargetIcon != nullptr) {
        target->mTargetIcon->SetAvailibility(false);
        target->mTargetIcon->SetTipString(ICON_TIP_KEY);
    }
}

bool ExemptSkill::CheckCategoryIcon(IGameplayInstance* instance, CategoryName category, ICard* iconCard,
                                    CardInfoIcon* icon, DiscardedCardSet* discardedCardSet) {
    if (instance == nullptr || instance->GetSkillDict() == nullptr) {
        return false;
    }
    // One condition serves the whole search, because the question is the same for each candidate
    // skill: this icon, its card and the cards discarded so far.
    InformerTargetCardCondition condition(iconCard, icon, discardedCardSet);
    for (const ClassicSkillInfo* info : SkillUtil::GetCategoryHoldSkills(category)) {
        // The category table lists skill records, while the objects that can act live in the
        // instance's dictionary under the record's property ID. A listed skill that this match did
        // not create is skipped.
        const auto found = instance->GetSkillDict()->find(info->mPropertyID);
        if (found == instance->GetSkillDict()->end()) {
            continue;
        }
        // A category can list hold skills of other kinds; the cast drops those. The search stops
        // at the first exempt skill that applies, so the icon is disabled once.
        auto* exempt = dynamic_cast<ExemptSkill*>(found->second.get());
        if (exempt != nullptr && exempt->HasHoldSkill(condition)) {
            exempt->HandleHoldSkill(condition);
            return true;
        }
    }
    return false;
}

// ---- Silent ----

SilentSkill::~SilentSkill() = default;

bool SilentSkill::HasHoldSkill(const HoldSkillCondition& condition) {
    return SkillUtil::IsSilentSkillActivated(condition);
}

void SilentSkill::HandleHoldSkillImpl(HoldSkillCondition& condition) {
    auto* present = dynamic_cast<NormalCardPresentCondition*>(&condition);
    // Returning quietly, where the exempt and protect skills throw, lets this skill be offered
    // conditions that have nothing to do with presenting a card.
    if (present == nullptr) {
        return;
    }
    // The card is marked first and the button second, because the button may be absent; the card
    // must carry the restriction either way.
    if (auto* card = dynamic_cast<CardBase*>(present->mSkillCard)) {
        card->SetIsDiscardable(false);
    }
    if (present->mPresentCardButton != nullptr) {
        present->mPresentCardButton->SetDisable(true);
        // The tip is tied to the button: without a button to disable, the player gets no message
        // about the card.
        if (TipMessageCollection* tips = GetTipMessageCollection()) {
            tips->OnCardNotPresentable(present->mSkillCard != nullptr ? present->mSkillCard->GetRealType()
                                                                      : std::string());
        }
    }
}

// ---- Protect ----

ProtectSkill::~ProtectSkill() = default;

bool ProtectSkill::HasHoldSkill(const HoldSkillCondition& condition) {
    return SkillUtil::IsProtectSkillActivated(condition);
}

void ProtectSkill::HandleHoldSkillImpl(HoldSkillCondition& condition) {
    // The process condition comes while the target is still choosing, so the card is just
    // highlighted as a possible answer. Nothing is sent and no hit points change until the result
    // condition arrives.
    if (dynamic_cast<InformerProcessCondition*>(&condition) != nullptr) {
        if (auto* card = dynamic_cast<CardBase*>(condition.mSkillCard)) {
            card->HighlightThis(true, true, false);
        }
        return;
    }
    if (auto* result = dynamic_cast<InformerResultCondition*>(&condition)) {
        const InformerUse use = FindInformerUse(GetBaseGame());
        // The null record makes SendHoldStart use the chosen card's own record, and the true flag
        // means this call sends the start action without applying it.
        HandleProtectSkill(use.mCard, condition.mSkillCard, use.mUser, true, nullptr);
        // Hands this skill back to whoever raised the condition, which can then ask it for
        // GetInformerResultType. It is set after the start action, so a start that throws leaves
        // the condition without a hold skill.
        result->mOutInformerHoldSkill = this;
        return;
    }
    throw QVException("Run ProtectSkill with wrong condition: " + condition.GetClassName());
}

// Called twice in one use: first with bInitiative true to send the start action, then from
// HandleAction with false to apply it. Here targetPlayer is the informer's user, not the seat that
// was targeted by the informer.
void ProtectSkill::HandleProtectSkill(ICard* targetCard, ICard* discardCard, PlayerBase* targetPlayer,
                                      bool bInitiative, const ClassicCardBaseInfo* discardCardInfo) {
    if (bInitiative) {
        SendHoldStart(std::make_shared<Actions::ProtectSkillStartAction>(GetBaseGame()), *this, targetCard,
                      discardCard, targetPlayer, discardCardInfo);
        return;
    }
    (void)targetCard;
    // The record sent with the action is preferred over the local card's, which may still be a
    // placeholder on a client that sees the card face down.
    const ClassicCardBaseInfo* record =
        discardCardInfo != nullptr ? discardCardInfo
                                   : (discardCard != nullptr ? discardCard->GetCardBaseInfo() : nullptr);
    if (discardCard == nullptr || record == nullptr) {
        throw QVException("ProtectSkill has no card to discard");
    }
    // The owner is looked up before the discard, so the hit-point change below does not depend on
    // what discarding does to the card's ownership.
    PlayerBase* owner = Support::FindPlayer(*this, IDOf(discardCard->GetOwner()));
    if (auto* card = dynamic_cast<CardBase*>(discardCard)) {
        card->OnDiscarded(true, record);
    }
    // Both figures come from the protect card itself, not from the informer. A protect card with
    // recovery 2 and attack 3 gives its owner 2 hit points and takes 3 from the informer's user.
    Support::ChangeHP(owner, record->mRecover);
    Support::ChangeHP(targetPlayer, -record->mAttack);
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnProtectSkillResult(targetPlayer, owner, record->GetCardClassName(), record->mRecover,
                                   record->mAttack);
    }
}

void ProtectSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* start = dynamic_cast<Actions::ProtectSkillStartAction*>(action.get())) {
        LogInfo(*this, "Handle ProtectSkillStartAction");
        // IDs that cannot be resolved become null. A null card to discard throws, while a null
        // player merely leaves that seat's hit points unchanged.
        HandleProtectSkill(Support::FindCard(*this, start->mTargetCardID),
                           Support::FindCard(*this, start->mDiscardCard.mCardID),
                           Support::FindPlayer(*this, start->mTargetPlayerID), false,
                           start->mDiscardCard.mCardInfo);
        return;
    }
    ComponentBase::HandleAction(action);
}

// ---- Shame ----

ShameSkill::~ShameSkill() = default;

bool ShameSkill::HasHoldSkill(const HoldSkillCondition& condition) {
    return SkillUtil::IsShameSkillActivated(condition);
}

void ShameSkill::HandleHoldSkillImpl(HoldSkillCondition& condition) {
    // Shame has no highlighting step: the result condition is the single one it accepts, so a
    // process condition ends in the exception.
    auto* result = dynamic_cast<InformerResultCondition*>(&condition);
    if (result == nullptr) {
        throw QVException("Run HandleShameSkill with wrong condition: " + condition.GetClassName());
    }
    const InformerUse use = FindInformerUse(GetBaseGame());
    HandleShameSkill(use.mCard, condition.mSkillCard, use.mUser, true, nullptr);
    result->mOutInformerHoldSkill = this;
}

// Works in the same two steps as HandleProtectSkill, but the applying step also needs targetCard,
// the informer card, because its attack and recovery enter the result.
void ShameSkill::HandleShameSkill(ICard* targetCard, ICard* discardCard, PlayerBase* targetPlayer,
                                  bool bInitiative, const ClassicCardBaseInfo* discardCardInfo) {
    if (bInitiative) {
        SendHoldStart(std::make_shared<Actions::ShameSkillStartAction>(GetBaseGame()), *this, targetCard,
                      discardCard, targetPlayer, discardCardInfo);
        return;
    }
    const ClassicCardBaseInfo* record =
        discardCardInfo != nullptr ? discardCardInfo
                                   : (discardCard != nullptr ? discardCard->GetCardBaseInfo() : nullptr);
    if (discardCard == nullptr || record == nullptr) {
        throw QVException("ShameSkill has no card to discard");
    }
    const ClassicCardBaseInfo* informerRecord =
        targetCard != nullptr ? targetCard->GetCardBaseInfo() : nullptr;
    // An informer card that cannot be found counts as attack 0 and recovery 0, so the owner then
    // loses the discarded card's attack alone and the user heals nothing.
    const int informerAttack = informerRecord != nullptr ? informerRecord->mAttack : 0;
    const int informerRecover = informerRecord != nullptr ? informerRecord->mRecover : 0;
    PlayerBase* owner = Support::FindPlayer(*this, IDOf(discardCard->GetOwner()));
    if (auto* card = dynamic_cast<CardBase*>(discardCard)) {
        card->OnDiscarded(true, record);
    }
    // The two attacks add up against the owner. A discarded card of attack 4 and an informer of
    // attack 2 and recovery 1 cost the owner 6 hit points and give the informer's user 1.
    Support::ChangeHP(owner, -(record->mAttack + informerAttack));
    Support::ChangeHP(targetPlayer, informerRecover);
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnShameSkillResult(targetPlayer, owner, record->GetCardClassName(), informerRecover,
                                 record->mAttack + informerAttack);
    }
}

void ShameSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* start = dynamic_cast<Actions::ShameSkillStartAction*>(action.get())) {
        LogInfo(*this, "Handle ShameSkillStartAction");
        HandleShameSkill(Support::FindCard(*this, start->mTargetCardID),
                         Support::FindCard(*this, start->mDiscardCard.mCardID),
                         Support::FindPlayer(*this, start->mTargetPlayerID), false,
                         start->mDiscardCard.mCardInfo);
        return;
    }
    ComponentBase::HandleAction(action);
}

// ---- Backstage ----

BackstageSkill::BackstageSkill(const std::string& skillID, IGameplayInstance* instance)
    : RevealSkill(skillID, instance) {
    mPriority = 1;
    // The value GetResultSet gives to a card that does not count, here any card but the Dowager.
    mHPtoSet = 0;
}
BackstageSkill::~BackstageSkill() = default;

bool BackstageSkill::IsActive(IGameplayInstance* instance) {
    (void)instance;
    return true;
}

ResultSetProperty BackstageSkill::GetResultSet(ICard* card) {
    // The Dowager keeps the hit points of her record and other cards score mHPtoSet. A null card
    // takes the second path too, so it yields 0 without reading a record.
    const bool dowager = card != nullptr && card->GetRealType() == DOWAGER_CARD_CLASS;
    return ResultSetProperty(dowager ? RecordHP(card) : mHPtoSet, 0, false);
}

std::string BackstageSkill::GetSkillExplain() {
    return MessageReader::GetString("STRING_SKILL_BACKSTAGE_INFO", {});
}

// ---- Detain ----

DetainSkill::DetainSkill(const std::string& skillID, IGameplayInstance* instance)
    : RevealSkill(skillID, instance) {
    mPriority = 0;
    // The Prince's score while this skill is active; other cards keep their own hit points, the
    // reverse of the backstage skill.
    mHPtoSet = 0;
}
DetainSkill::~DetainSkill() = default;

bool DetainSkill::IsActive(IGameplayInstance* instance) {
    GameplayInfoProvider* provider = instance != nullptr ? instance->GetGameplayInfoProvider() : nullptr;
    // The provider is asked for its manager before its players, so the skill counts as inactive
    // instead of reading a match that is not set up yet.
    if (provider == nullptr || provider->GetGameplayManagerBase() == nullptr) {
        return false;
    }
    for (PlayerBase* player : provider->GetAllPlayers()) {
        if (player == nullptr) {
            continue;
        }
        // The hands of all seats are searched, not just the one being scored, and the first King
        // found settles it. Null entries in either list are passed over.
        for (CardBase* card : player->GetHandCardList()) {
            if (card != nullptr && card->GetRealType() == KING_CARD_CLASS) {
                return true;
            }
        }
    }
    return false;
}

ResultSetProperty DetainSkill::GetResultSet(ICard* card) {
    // A Prince with 8 hit points on its record scores 0 here, while any other card of 8 scores 8.
    const bool prince = card != nullptr && card->GetRealType() == PRINCE_CARD_CLASS;
    return ResultSetProperty(prince ? mHPtoSet : RecordHP(card), 0, false);
}

std::string DetainSkill::GetSkillExplain() {
    return MessageReader::GetString("STRING_SKILL_DETAIN_INFO", {});
}

// Enters the classes in the skill registry; a new skill class of this file needs its own line
// here.
PALACE_REGISTER_CLASS(SkillRegistry, ExemptSkill)
PALACE_REGISTER_CLASS(SkillRegistry, SilentSkill)
PALACE_REGISTER_CLASS(SkillRegistry, ProtectSkill)
PALACE_REGISTER_CLASS(SkillRegistry, ShameSkill)
PALACE_REGISTER_CLASS(SkillRegistry, BackstageSkill)
PALACE_REGISTER_CLASS(SkillRegistry, DetainSkill)

} // namespace GameplayEngine::Cards

namespace GameplayEngine::Actions {

InEunuchQuerySuccess::InEunuchQuerySuccess(const std::string& targetID, IGameplayInstance* instance)
    : BroadCastOnlyAction(targetID, instance) {}
InEunuchQuerySuccess::~InEunuchQuerySuccess() = default;

REGISTER_ENGINE_ACTION(InEunuchQuerySuccess)

} // namespace GameplayEngine::Actions
