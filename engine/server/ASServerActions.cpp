/*
 * Writes the JSON content of the messages the server sends to its clients. Each writer fills the
 * content object it is handed and sets its list key last, once every entry is built. The add-card
 * and prediction messages write what was stored in them beforehand, while the reveal and result
 * messages read the players through the running server manager, so they show the match as it
 * stands when the message is serialized, not when it was constructed.
 */
#include "engine/server/ASServerActions.h"

#include <nlohmann/json.hpp>

#include "engine/cards/CardCommonData.h"
#include "engine/cards/ICard.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"

namespace GameplayEngine::Actions {

// The base constructor takes no tick, so the tick is stamped here, once the base part exists.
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

// The cards and the override record are kept as plain pointers, so they must stay alive until
// ContentWriter has run.
void ASAddCardAction::Init(std::vector<Cards::ICard*> cards, std::string fromTargetID,
                           const ClassicCardBaseInfo* overrideCardInfo) {
    mNewCardList = std::move(cards);
    mFromTargetID = std::move(fromTargetID);
    mOverrideCardInfo = overrideCardInfo;
}

void ASAddCardAction::ContentWriter(nlohmann::ordered_json& content) const {
    // With an empty source ID the key is left out altogether instead of being written as an empty
    // text.
    if (!mFromTargetID.empty()) {
        content["FromTargetID"] = mFromTargetID;
    }
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    for (Cards::ICard* card : mNewCardList) {
        // The override is one record for the whole list: three cards sent with it give three
        // entries of equal Type and Level that differ only in Index.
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

namespace {

// Raises when the instance is null, is not a server instance or has no manager yet, so that a
// message never goes out with an empty player list for that reason.
const std::vector<std::shared_ptr<ASPlayerBase>>& ServerPlayers(IGameplayInstance* instance) {
    auto* server = dynamic_cast<ASInstance*>(instance);
    if (server == nullptr || server->GetAIServerManager() == nullptr) {
        throw QVException("A server result message needs a running server");
    }
    return server->GetAIServerManager()->GetPlayerList();
}

} // namespace

void ASRevealPlayerCardResultAction::ContentWriter(nlohmann::ordered_json& content) const {
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    for (const auto& player : ServerPlayers(GetBaseGame())) {
        nlohmann::ordered_json cards = nlohmann::ordered_json::array();
        for (Cards::ICard* card : player->GetHandCardList()) {
            nlohmann::ordered_json entry;
            // Type and Level come from the card itself here, not from a base record, and no
            // override can hide them.
            entry["Type"] = card->GetRealType();
            entry["Level"] = card->GetCardLevel();
            entry["Index"] = card->GetCardCommonData().GetCardIndex();
            cards.push_back(entry);
        }
        nlohmann::ordered_json entry;
        entry["playerID"] = player->GetID();
        entry["cardList"] = cards;
        players.push_back(entry);
    }
    content["PlayerList"] = players;
}

void ASClassicGameResultAction::ContentWriter(nlohmann::ordered_json& content) const {
    std::vector<ASClassicPlayer*> players;
    for (const auto& player : ServerPlayers(GetBaseGame())) {
        // All seats are checked before a winner is chosen, so one player of another kind raises
        // before the content gets its PlayerList.
        auto* classic = dynamic_cast<ASClassicPlayer*>(player.get());
        if (classic == nullptr) {
            throw QVException("ClassicGameResultAction needs Classic players, " + player->GetID() +
                              " is not");
        }
        players.push_back(classic);
    }
    // A later player replaces the best only when strictly better, so a tie keeps the earlier seat.
    ASClassicPlayer* best = players.empty() ? nullptr : players.front();
    // The search starts with the first seat. If B beats A and C only equals B, best goes from A to
    // B and stays there.
    for (ASClassicPlayer* player : players) {
        if (best != nullptr && player != best && player->IsBetterThan(*best)) {
            best = player;
        }
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (ASClassicPlayer* player : players) {
        const ResultSetProperty& result = player->GetFinalResult();
        nlohmann::ordered_json entry;
        entry["playerID"] = player->GetID();
        entry["totalHP"] = result.mResultHP;
        entry["totalTP"] = result.mResultTP;
        // The flag is the number 1 or 0, not a JSON boolean, and exactly one entry carries 1
        // unless there are no players.
        entry["isWinner"] = player == best ? 1 : 0;
        list.push_back(entry);
    }
    content["PlayerList"] = list;
}

ASAIPredictionStartAction::ASAIPredictionStartAction(const std::string& targetID, int64_t tick,
                                                     ASInstance* instance)
    : ToClientOnlyAction(targetID, tick, instance) {}

// Defined here because the header includes only the forward declaration of the JSON type, while
// destroying the vector of values needs the complete type.
ASAIPredictionStartAction::~ASAIPredictionStartAction() = default;

void ASAIPredictionStartAction::ContentWriter(nlohmann::ordered_json& content) const {
    // Starting from an explicit array makes an empty prediction list serialize as [] instead of
    // null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const nlohmann::ordered_json& value : mPredictionDataList) {
        list.push_back(value);
    }
    content["PredictionDataList"] = list;
}

} // namespace GameplayEngine::Actions
