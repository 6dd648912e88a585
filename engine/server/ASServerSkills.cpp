/*
 * Builds the skill objects of the server's match from the static skill table and evaluates the
 * rules the server must decide itself. The factory turns each table record into a class name, asks
 * the registry for that class, falls back to a plain skill when there is none, and then applies
 * the record's attribute text. Attribute names are resolved through a chain of virtual setters
 * that runs from the subclass to the base. The resulting objects hold settings rather than
 * per-card state, because cards share them: hold tests, reveal scores and scene buffs work on the
 * condition or cards passed in.
 */
#include "engine/server/ASServerSkills.h"

#include <algorithm>

#include "engine/cards/CardCommonData.h"
#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"

namespace GameplayEngine::AIServer::ASSkills {

// CreateASSkill finds only classes registered here; a server skill without a line of its own
// silently becomes a plain ASSkillBase.
PALACE_REGISTER_CLASS(ASSkillRegistry, ASSkillBase)
PALACE_REGISTER_ABSTRACT(ASSkillRegistry, ASHoldSkillBase)
PALACE_REGISTER_CLASS(ASSkillRegistry, ASProtectSkill)
PALACE_REGISTER_CLASS(ASSkillRegistry, ASShameSkill)
PALACE_REGISTER_CLASS(ASSkillRegistry, ASSilentSkill)
PALACE_REGISTER_ABSTRACT(ASSkillRegistry, ASRevealSkillBase)
PALACE_REGISTER_CLASS(ASSkillRegistry, ASBackstageSkill)
PALACE_REGISTER_CLASS(ASSkillRegistry, ASDetainSkill)
PALACE_REGISTER_CLASS(ASSkillRegistry, ASSceneBuffSkill)
PALACE_REGISTER_CLASS(ASSkillRegistry, ASSceneEndGameSkill)

namespace {

// A null card or a card without a record matches no class, so callers need no check of their own.
bool IsCardOfClass(const Cards::ICard* card, const char* className) {
    return card != nullptr && card->GetCardBaseInfo() != nullptr &&
           card->GetCardBaseInfo()->GetCardClassName() == className;
}

// Reads the HP of the table record, so hit points added during the match, such as a scene buff, do
// not count.
int BaseHP(const Cards::ICard* card) {
    return card != nullptr && card->GetCardBaseInfo() != nullptr ? card->GetCardBaseInfo()->mHP : 0;
}

// The setter keeps a reference to the field, so it must not outlive the skill object that owns it.
Cards::SkillUtil::IntAttributeSetter SetterOf(int32_t& field) {
    return [&field](int value) { field = value; };
}

} // namespace

// ---- ASSkillBase ----

ASSkillBase::ASSkillBase(const ClassicSkillInfo& skillInfo, ASInstance* asInstance)
    : ASGameBaseObject(asInstance), mSkillInfo(&skillInfo) {}

ASSkillBase::~ASSkillBase() = default;

std::string ASSkillBase::GetSkillName() const {
    return mSkillInfo->mPropertyID;
}

// The lookup goes through the virtual setter, so names published by subclasses are found. That
// works only on a finished object, which is why the factory calls this after construction and no
// constructor does.
void ASSkillBase::InitAttributes(const std::string& attributeInfo) {
    Cards::SkillUtil::InitSkillAttributes(
        mSkillInfo->mPropertyID, attributeInfo,
        [this](const std::string& name) { return GetIntAttributeSetter(name); });
}

// End of the fallback chain: the empty function tells the caller that no class published the name.
Cards::SkillUtil::IntAttributeSetter ASSkillBase::GetIntAttributeSetter(const std::string&) {
    return {};
}

// ---- Hold skills ----

void ASHoldSkillBase::HandleHoldSkill(Cards::HoldSkillCondition&) {}

// The hold tests here and below pass the condition on to the shared rule and use no attribute of
// the skill.
bool ASProtectSkill::HasHoldSkill(const Cards::HoldSkillCondition& condition) {
    return Cards::SkillUtil::IsProtectSkillActivated(condition);
}

bool ASShameSkill::HasHoldSkill(const Cards::HoldSkillCondition& condition) {
    return Cards::SkillUtil::IsShameSkillActivated(condition);
}

bool ASSilentSkill::HasHoldSkill(const Cards::HoldSkillCondition& condition) {
    return Cards::SkillUtil::IsSilentSkillActivated(condition);
}

// ---- Reveal skills ----

bool ASBackstageSkill::IsActive(IGameplayInstance*) {
    return true;
}

// With a Dowager record of 7 HP, her card scores 7 and every other card 0.
ResultSetProperty ASBackstageSkill::GetResultSet(Cards::ICard* card) {
    return ResultSetProperty(IsCardOfClass(card, "DowagerCard") ? BaseHP(card) : 0, 0, false);
}

bool ASDetainSkill::IsActive(IGameplayInstance* instance) {
    auto* server = dynamic_cast<ASInstance*>(instance);
    if (server == nullptr || server->GetAIServerManager() == nullptr) {
        throw QVException("ASDetainSkill.IsActive needs the server instance");
    }
    // Searches the hands of all players, not just the one being scored, and does so on each call,
    // so the answer changes as soon as the last King leaves a hand.
    for (const auto& player : server->GetAIServerManager()->GetPlayerList()) {
        for (Cards::ICard* card : player->GetHandCardList()) {
            if (IsCardOfClass(card, "KingCard")) {
                return true;
            }
        }
    }
    return false;
}

// Does not repeat the King test: the result is meant for a skill whose IsActive returned true. The
// King and all other cards keep their base HP.
ResultSetProperty ASDetainSkill::GetResultSet(Cards::ICard* card) {
    return ResultSetProperty(IsCardOfClass(card, "PrinceCard") ? 0 : BaseHP(card), 0, false);
}

// ---- Scene skills ----

void ASSceneBuffSkill::InitAttributes(const std::string& attributeInfo) {
    // Both steps read the same text: the filter gets it split into items, the base class gets it
    // whole.
    mSceneCardSelectFilter.InitAttributes(Cards::SkillUtil::SplitAttributeItems(attributeInfo), mASInstance);
    ASSkillBase::InitAttributes(attributeInfo);
}

Cards::SkillUtil::IntAttributeSetter ASSceneBuffSkill::GetIntAttributeSetter(const std::string& name) {
    if (name == "mRewardHP") {
        return SetterOf(mRewardHP);
    }
    return ASSkillBase::GetIntAttributeSetter(name);
}

void ASSceneBuffSkill::OnCardEnterScene(const std::vector<Cards::ICard*>& cardList, ICardPileBase* scene) {
    // The filter is asked once, for the whole location. If A and B enter and it selects A and an
    // older card C, only A gains HP, because C is not among the entering cards.
    const std::vector<Cards::ICard*> selectable = mSceneCardSelectFilter.GetSeletableCards(scene);
    for (Cards::ICard* card : cardList) {
        if (std::find(selectable.begin(), selectable.end(), card) != selectable.end()) {
            card->AddCardHP(mRewardHP);
        }
    }
}

void ASSceneBuffSkill::OnCardLeaveScene(const std::vector<Cards::ICard*>& cardList, ICardPileBase*) {
    for (Cards::ICard* card : cardList) {
        // The cards are no longer on the location, so it cannot be asked for its selectable cards;
        // owner and card are tested one by one instead.
        if (card == nullptr || !mSceneCardSelectFilter.IsPlayerValid(card->GetOwner()) ||
            !mSceneCardSelectFilter.IsCardValid(card)) {
            continue;
        }
        // With a reward of 2, a card carrying 2 added HP gets -2, while a card with no added HP is
        // left alone.
        if (card->GetCardCommonData().GetAddOnHP() >= 1) {
            card->AddCardHP(-mRewardHP);
        }
    }
}

// The interface names the client's location class; the rule needs no more of it than its cards.
void ASSceneBuffSkill::OnCardEnterScene(const std::vector<Cards::ICard*>& cardList, ScenePileBase* scene) {
    // The cast selects the ICardPileBase overload. Without it the call would resolve to this same
    // function and recurse without end.
    OnCardEnterScene(cardList, static_cast<ICardPileBase*>(scene));
}

void ASSceneBuffSkill::OnCardLeaveScene(const std::vector<Cards::ICard*>& cardList, ScenePileBase* scene) {
    OnCardLeaveScene(cardList, static_cast<ICardPileBase*>(scene));
}

Cards::SkillUtil::IntAttributeSetter ASSceneEndGameSkill::GetIntAttributeSetter(const std::string& name) {
    if (name == "mRewardHP") {
        return [this](int value) { SetRewardHP(value); };
    }
    if (name == "mActivatedHP") {
        return [this](int value) { SetActivatedHP(value); };
    }
    return ASSkillBase::GetIntAttributeSetter(name);
}

// ---- The dictionary ----

std::string ASSkillFactory::GetASSkillClassName(const ClassicSkillInfo& skillInfo) {
    // A type name of "ProtectSkill" gives "GameplayEngine.AIServer.ASSkills.ASProtectSkill", which
    // has to equal the registered name.
    return "GameplayEngine.AIServer.ASSkills.AS" + skillInfo.GetTypeName();
}

std::shared_ptr<ASSkillBase> ASSkillFactory::CreateASSkill(const ClassicSkillInfo& skillInfo,
                                                           ASInstance* asInstance) {
    std::shared_ptr<ASSkillBase> skill =
        ASSkillRegistry::Create(GetASSkillClassName(skillInfo), skillInfo, asInstance);
    if (!skill) {
        skill = std::make_shared<ASSkillBase>(skillInfo, asInstance);
    }
    // Runs for the plain fallback object too, and only now that the object has its final type.
    skill->InitAttributes(skillInfo.mAttributesInfo);
    return skill;
}

SkillDictionary ASSkillFactory::CreateASSkillDictionary(ASInstance* asInstance) {
    ClassicSkillInfoReader::InitClassicSkillInfo();
    SkillDictionary dictionary;
    for (const ClassicSkillInfo* record : ClassicSkillInfoReader::GetAllSkillInfo()) {
        // The ID is tested before the object is created, so a duplicate record is never built or
        // configured.
        if (record == nullptr || dictionary.count(record->mPropertyID) != 0) {
            continue;
        }
        dictionary.emplace(record->mPropertyID, CreateASSkill(*record, asInstance));
    }
    return dictionary;
}

void ASSkillFactory::InitASSkillDictionary(ASInstance* asInstance) {
    *asInstance->GetSkillDict() = CreateASSkillDictionary(asInstance);
}

} // namespace GameplayEngine::AIServer::ASSkills
