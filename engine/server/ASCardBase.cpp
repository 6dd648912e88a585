/*
 * Builds the server's cards from their JSON and answers questions about them. Creation checks the
 * index, derives the ID and refuses one already registered, then hands the JSON to the card's
 * common data. Class name and level are read from the static record reached through that data,
 * while the owner is a plain pointer that entering a player's hand can rewrite.
 */
#include "engine/server/ASCardBase.h"

#include <nlohmann/json.hpp>

#include "engine/cards/CardUtil.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"

namespace GameplayEngine {

ASCardBase::ASCardBase(const std::string& id, ASPlayerBase* owner, const nlohmann::ordered_json& cardJson,
                       ASInstance* asInstance)
    : ASComponentBase(id, asInstance), mCardOwner(owner), mCardCommonData(cardJson, asInstance->GetLogger()) {
}

std::unique_ptr<ASCardBase> ASCardBase::CreateASCardFromJsonData(const nlohmann::ordered_json& cardInfo,
                                                                 ASPlayerBase* owner, ASInstance* instance) {
    if (!cardInfo.is_object() || !cardInfo.contains("Index") || !cardInfo["Index"].is_number_integer()) {
        throw QVException("Card JSON without a whole-number \"Index\": " + cardInfo.dump());
    }
    std::string id = Cards::CardUtil::GetCardIDFromIndex(cardInfo["Index"].get<int>());
    // The registry would give the ID to the newer card without a word, and every later move naming it
    // would reach only one of the two: a record that names a card twice is refused.
    if (instance->GetASComponentDict().Contains(id)) {
        throw QVException("The set-up names card " + id + " twice: " + cardInfo.dump());
    }
    // Used only for the log line below: the same C++ class is built whatever "Type" says, and a
    // missing or non-text value is logged as "DefaultCard".
    std::string type = cardInfo.contains("Type") && cardInfo["Type"].is_string()
                           ? cardInfo["Type"].get<std::string>()
                           : std::string("DefaultCard");
    instance->GetLogger()->Info("GameplayEngine.Cards." + type);
    return std::make_unique<ASCardBase>(id, owner, cardInfo, instance);
}

// ShuffleDeck compares a deck-order entry's "Type" with this name, so deck orders must use the
// class names of the static records.
std::string ASCardBase::GetRealType() const {
    return GetCardBaseInfo()->GetCardClassName();
}

std::string ASCardBase::GetDebugStr() const {
    return GetRealType() + " " + std::to_string(GetCardLevel()) + " " + propertyID;
}

int ASCardBase::GetCardLevel() const {
    return GetCardBaseInfo()->GetCardTypeLevelPair().Level();
}

// Defined here because the conversion to IPlayerBase needs the full ASPlayerBase, which the header
// only declares.
IPlayerBase* ASCardBase::GetOwner() const {
    return mCardOwner;
}

void ASCardBase::ShowResult(const std::vector<Cards::IRevealSkill*>& revealSkillList) {
    mCardCommonData.SetResultSet(Cards::CardUtil::CreateResultSet(this, revealSkillList));
}

nlohmann::ordered_json ASCardBase::ToJsonData() const {
    return mCardCommonData.ToJsonData();
}

} // namespace GameplayEngine
