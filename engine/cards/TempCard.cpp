#include "engine/cards/TempCard.h"

#include <nlohmann/json.hpp>

#include "engine/cards/CardUtil.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {
namespace Cards {

std::atomic<int> TempCard::sTempCardIndex{0};

namespace {

const std::string& TempCardID() {
    static const std::string id = "TempCard";
    return id;
}

const ClassicCardBaseInfo* RecordOrDefault(const ClassicCardBaseInfo* cardInfo) {
    return cardInfo != nullptr ? cardInfo : ClassicCardBaseInfo::DEFAULT_CARD();
}

} // namespace

TempCard::TempCard(const ClassicCardBaseInfo* cardInfo, IGameplayInstance* instance)
    : GameBaseObject(instance),
      mCardCommonData(RecordOrDefault(cardInfo)->ToJsonData(sTempCardIndex.fetch_add(1)),
                      instance != nullptr ? instance->GetLogger() : nullptr) {
    // The short card JSON names a class and a level, which the card table reads back as a table record.
    // The category and gender placeholders that the category dialog asks about are not table records and
    // would come back as the plain default record, losing the very category the question is about; so the
    // card keeps the record it was made from.
    mCardCommonData.SetCardInfo(RecordOrDefault(cardInfo));
}

TempCard::~TempCard() = default;

const std::string& TempCard::GetPropertyID() const {
    return TempCardID();
}

std::string TempCard::GetRealType() const {
    return GetCardBaseInfo()->GetCardClassName();
}

std::string TempCard::GetDebugStr() const {
    return TempCardID();
}

int TempCard::GetCardLevel() const {
    return GetCardBaseInfo()->mLevel;
}

IPlayerBase* TempCard::GetOwner() const {
    throw QVNotImplementedException("TempCard has no owner");
}

ICardPileBase* TempCard::GetCardPile(int countFromLast) const {
    (void)countFromLast;
    throw QVNotImplementedException("TempCard is in no pile");
}

void TempCard::ShowResult(const std::vector<IRevealSkill*>& revealSkillList) {
    mCardCommonData.SetResultSet(CardUtil::CreateResultSet(this, revealSkillList));
}

void TempCard::AddCardState(CardState state, CardStateResetPoint resetPoint, int cycleCount) {
    mCardCommonData.AddCardState(state, resetPoint, cycleCount);
}

void TempCard::ResetCardState(CardStateResetPoint cardStateResetPoint) {
    mCardCommonData.ResetCardState(cardStateResetPoint);
}

VSPostEnterPileSkill* TempCard::GetVSPostEnterSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) {
    return dynamic_cast<VSPostEnterPileSkill*>(CardUtil::GetSceneMoveSkillByType(
        this, fromPile, toPile, RegistryFullName(typeid(VSPostEnterPileSkill)), GetBaseGame()));
}

VSPreLeavePileSkill* TempCard::GetVSPreLeaveSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) {
    return dynamic_cast<VSPreLeavePileSkill*>(CardUtil::GetSceneMoveSkillByType(
        this, fromPile, toPile, RegistryFullName(typeid(VSPreLeavePileSkill)), GetBaseGame()));
}

} // namespace Cards
} // namespace GameplayEngine
