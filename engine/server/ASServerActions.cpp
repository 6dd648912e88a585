#include "engine/server/ASServerActions.h"

#include <nlohmann/json.hpp>

#include "engine/cards/CardCommonData.h"
#include "engine/cards/ICard.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/QVException.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine::Actions {

ToClientOnlyAction::ToClientOnlyAction(const std::string& targetID, int64_t tick, ASInstance* instance)
    : EngineActionBase(targetID, instance) {
    mGameTick = tick;
}

std::string ToClientOnlyAction::GetSendToClientID() const {
    throw QVNotImplementedException("");
}

void ToClientOnlyAction::InitFromJsonData(const nlohmann::ordered_json&) {
    throw QVNotImplementedException("Should not recieve ToClientOnlyAction: " + GetClassName());
}

void ASAddCardAction::Init(std::vector<Cards::ICard*> cards, std::string fromTargetID,
                           const ClassicCardBaseInfo* overrideCardInfo) {
    mNewCardList = std::move(cards);
    mFromTargetID = std::move(fromTargetID);
    mOverrideCardInfo = overrideCardInfo;
}

void ASAddCardAction::ContentWriter(nlohmann::ordered_json& content) const {
    if (!mFromTargetID.empty()) {
        content["FromTargetID"] = mFromTargetID;
    }
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    for (Cards::ICard* card : mNewCardList) {
        const ClassicCardBaseInfo* record =
            mOverrideCardInfo != nullptr ? mOverrideCardInfo : card->GetCardBaseInfo();
        nlohmann::ordered_json entry;
        entry["Type"] = record->GetCardClassName();
        entry["Level"] = record->GetCardTypeLevelPair().Level();
        entry["Index"] = card->GetCardCommonData().GetCardIndex();
        cards.push_back(entry);
    }
    content["CardList"] = cards;
}

} // namespace GameplayEngine::Actions
