/*
 * Applies the actions clients report to the server's copy of the match and decides what is sent
 * on. Each handler reads the target ID or JSON content, finds the players, cards or piles
 * involved, changes them and returns the sets to deliver. Most answers relay the incoming set;
 * draws are replaced by new sets, and turn or phase bookkeeping stays on the server. Start and end
 * actions depend on each other through state kept on the player, so they must arrive in matching
 * order.
 */
#include "engine/server/ASCardTurnHandlers.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASServerActions.h"

namespace GameplayEngine {

namespace {

using Json = nlohmann::ordered_json;

// The usual answer of a handler that has nothing to add: the set goes on unchanged.
ServerActionSetList Relay(const ServerActionSet& incoming) {
    return ServerActionSetList{incoming};
}

// Content that is no object reads as an empty one, so the helpers below treat it as having no
// keys. The empty object is static because a reference to it is returned.
const Json& ContentObject(const ServerActionSet& set) {
    static const Json EMPTY = Json::object();
    const Json& content = set.GetContentData();
    return content.is_object() ? content : EMPTY;
}

// For optional text: a missing key and a value of another kind both give an empty string. The
// contains test must come first, since reading a missing key from a const JSON object is not
// allowed.
std::string TextOf(const Json& content, const char* key) {
    return content.contains(key) && content[key].is_string() ? content[key].get<std::string>()
                                                             : std::string();
}

// For required numbers: a missing key, text or a fraction raises an exception that names the
// action and the key. Even 2.0 is refused, as it is stored as a floating-point value.
int IntOf(const Json& content, const char* key, const char* action) {
    if (!content.contains(key) || !content[key].is_number_integer()) {
        throw QVException(std::string("Failed at handling ") + action + ", \"" + key +
                          "\" is not an integer");
    }
    return content[key].get<int>();
}

// Null covers both an unknown ID and a component that is not a pile; the caller decides how to
// report it.
ASCardPileBase* ServerPileOf(ASInstance* server, const std::string& id) {
    auto& dict = server->GetASComponentDict();
    return dict.Contains(id) ? dynamic_cast<ASCardPileBase*>(dict.GetRegisteredComponent(id)) : nullptr;
}

// Goes from the sending client to the player it plays for, not to the player the action targets.
// The result can be null, which the callers have to allow for.
ASPlayerBase* SenderPlayer(ASInstance* server, const ServerActionSet& set) {
    return server->GetAIServerManager()->GetPlayerByID(server->GetClientPlayerID(set.mFrom));
}

} // namespace

// Only asks the manager to shut down; the action is not passed on to any client.
std::optional<ServerActionSetList> GameArchiveActionHanlder::ServerHandler(const ServerActionSet&) {
    GetAIServerManager()->SetShutDown();
    return std::nullopt;
}

std::optional<ServerActionSetList>
PlayerDrawCardActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const std::string targetID = incoming.GetTargetID();
    ASPlayerBase* player = GetAIServerManager()->GetPlayerByID(targetID);
    // Zero for an unknown player, so that the check and its message can use the count without
    // touching a null pointer.
    const size_t deckCount = player ? player->GetRemainingCardDeck().GetCardList().size() : 0;
    if (player == nullptr || deckCount < 1) {
        throw QVException("Failed at handling PlayerDrawCardAction, Unexpected player " + targetID +
                          " or cardDeck.Count " + std::to_string(deckCount) + "!");
    }
    const Json& content = ContentObject(incoming);
    // A missing or non-integer "CardCount" means one card.
    int count = content.contains("CardCount") && content["CardCount"].is_number_integer()
                    ? content["CardCount"].get<int>()
                    : 1;
    // A request beyond the deck draws what is left, rather than ending the server thread.
    count = std::clamp(count, 0, static_cast<int>(deckCount));
    std::vector<Cards::ICard*> drawn = player->DrawCards(count);

    // One draw is answered with two sets in place of the incoming one. Both are built from the
    // same drawn cards, but the one for the others is also given DEFAULT_CARD, so the two
    // addresses at the end must not be swapped.
    auto real = std::make_shared<Actions::ASAddCardAction>(targetID, incoming.GetTick(), mASInstance);
    real->Init(drawn, "", nullptr);
    auto hidden = std::make_shared<Actions::ASAddCardAction>(targetID, incoming.GetTick(), mASInstance);
    hidden->Init(drawn, "", ClassicCardBaseInfo::DEFAULT_CARD());
    return ServerActionSetList{
        ServerActionSet(ServerActionSet::SERVER_MANAGER, real->ToJsonData(), "TO_SENDER"),
        ServerActionSet(ServerActionSet::SERVER_MANAGER, hidden->ToJsonData(), "TO_OTHERS")};
}

std::optional<ServerActionSetList>
PlayerMoveCardActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentObject(incoming);
    const std::string receiverID = TextOf(content, "TargetPlayerID");
    const std::string receiverClientID = mASInstance->GetClientByPlayerID(receiverID)->GetID();
    ASPlayerBase* receiver = GetAIServerManager()->GetPlayerByID(receiverID);
    // The action's target is the player who gives the cards; the receiver is named in the content.
    const std::string giverID = incoming.GetTargetID();
    ASPlayerBase* giver = GetAIServerManager()->GetPlayerByID(giverID);
    const Json moved = content.contains("MovedCardList") && content["MovedCardList"].is_array()
                           ? content["MovedCardList"]
                           : Json::array();
    auto fail = [&] {
        return QVException("Failed at handling PlayerMoveCardAction, Unexpected fromPlayer " + receiverID +
                           " or targetPlayer " + giverID + " or moveCardList.Count " +
                           std::to_string(moved.size()) + "!");
    };
    if (receiver == nullptr || giver == nullptr || moved.empty()) {
        throw fail();
    }
    // All cards are looked up before any of them moves. With [3, 8], "Card_3" and "Card_8" must
    // both be in the giver's hand; if the second is not, the first stays where it is too.
    std::vector<Cards::ICard*> cards;
    for (const Json& index : moved) {
        Cards::ICard* card = index.is_number_integer()
                                 ? giver->GetHandCard("Card_" + std::to_string(index.get<int>()))
                                 : nullptr;
        if (card == nullptr) {
            throw fail();
        }
        cards.push_back(card);
    }
    // Entering the receiver's hand also makes the receiver the owner of the cards.
    giver->GetHandCards().OnCardMove({CardMoveInfo(cards, &receiver->GetHandCards())}, false);

    auto added = std::make_shared<Actions::ASAddCardAction>(receiverID, incoming.GetTick(), mASInstance);
    added->Init(cards, giverID, nullptr);
    // The added cards are announced to the receiver's client alone: as "TO_SENDER" when that
    // client sent the move, otherwise by its client ID. The incoming set is delivered first, ahead
    // of this one.
    const std::string to = incoming.mFrom == receiverClientID ? std::string("TO_SENDER") : receiverClientID;
    return ServerActionSetList{incoming,
                               ServerActionSet(ServerActionSet::SERVER_MANAGER, added->ToJsonData(), to)};
}

// Looks through all hands before any deck, and puts the card on the discard pile of the player who
// held it, whoever sent the action. A card found in neither, such as one already discarded, raises
// an exception, so discarding the same card twice does not count it twice.
std::optional<ServerActionSetList> CardDiscardActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    const std::string cardID = incoming.GetTargetID();
    auto& dict = mASInstance->GetASComponentDict();
    auto* card =
        dict.Contains(cardID) ? dynamic_cast<ASCardBase*>(dict.GetRegisteredComponent(cardID)) : nullptr;
    if (card != nullptr) {
        for (const auto& player : GetAIServerManager()->GetPlayerList()) {
            if (player->GetHandCards().HasCard(card)) {
                player->GetHandCards().OnOneCardMove(card, &player->GetDiscardCardDeck(), false);
                return Relay(incoming);
            }
        }
        for (const auto& player : GetAIServerManager()->GetPlayerList()) {
            if (player->GetRemainingCardDeck().HasCard(card)) {
                player->GetRemainingCardDeck().OnOneCardMove(card, &player->GetDiscardCardDeck(), false);
                return Relay(incoming);
            }
        }
    }
    throw QVException("Invalid carddiscard for card " + cardID);
}

// Changes nothing itself. It checks that the server's copy already shows the revived state, an
// empty hand and 2 hit points, so the actions that lead there must have been handled earlier.
// Players other than classic ones do not pass the check.
std::optional<ServerActionSetList> PlayerReviveActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    auto* player =
        dynamic_cast<ASClassicPlayer*>(GetAIServerManager()->GetPlayerByID(incoming.GetTargetID()));
    QVException::ASSERT(
        player != nullptr && player->GetHandCardCount() == 0 && player->GetHP() == 2,
        "targetPlayer.mCardDict is not empty after PlayerReviveAction, something goes wrong!");
    return Relay(incoming);
}

std::optional<ServerActionSetList>
PlayerTurnStartActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    // The turn fields belong to AIServerManager; with any other manager the action is only
    // relayed.
    if (auto* manager = dynamic_cast<AIServerManager*>(GetAIServerManager())) {
        manager->mCurrTurnPlayer = SenderPlayer(mASInstance, incoming);
    }
    return Relay(incoming);
}

std::optional<ServerActionSetList>
PlayerTurnEndActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    if (auto* manager = dynamic_cast<AIServerManager*>(GetAIServerManager())) {
        ASPlayerBase* player = SenderPlayer(mASInstance, incoming);
        // Counts finished turns, so the number goes up here and not at the start. The current turn
        // player is left as it is until the next start action replaces it.
        manager->mTurnCount += 1;
        manager->mPrevTurnPlayer = player;
        ASLogger()->Info("OnPlayerTurnEnd, {0}", player ? player->GetDebugStr() : std::string("null"));
    }
    return Relay(incoming);
}

// Remembers the named turn on the sender's player so that the matching end action can be checked
// against it. Nothing is delivered, and a sender without a player is ignored.
std::optional<ServerActionSetList> TurnStartActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    if (ASPlayerBase* player = SenderPlayer(mASInstance, incoming)) {
        player->SetCurrentTurn(TextOf(ContentObject(incoming), "CurrentTurn"));
    }
    return std::nullopt;
}

std::optional<ServerActionSetList> TurnEndActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    if (ASPlayerBase* player = SenderPlayer(mASInstance, incoming)) {
        // The end must name the turn that was started. Clearing the name afterwards means that a
        // repeated end with the same name no longer matches.
        QVException::ASSERT(player->GetCurrentTurn() == TextOf(ContentObject(incoming), "CurrentTurn"));
        player->SetCurrentTurn("");
    }
    return std::nullopt;
}

// Phases are stacked rather than overwritten, so one may start inside another: after starting A
// and then B, B has to end before A.
std::optional<ServerActionSetList> PhaseStartActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    if (ASPlayerBase* player = SenderPlayer(mASInstance, incoming)) {
        player->PushCurrentPhase(TextOf(ContentObject(incoming), "CurrentPhase"));
    }
    return std::nullopt;
}

std::optional<ServerActionSetList> PhaseEndActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    ASPlayerBase* player = SenderPlayer(mASInstance, incoming);
    if (player == nullptr) {
        return std::nullopt;
    }
    const std::string top = player->GetCurrentPhase();
    // Only the innermost open phase can be ended. Ending A while B is still on top fails here, as
    // does ending a phase when none is open.
    QVException::ASSERT(!top.empty() && top == TextOf(ContentObject(incoming), "CurrentPhase"));
    if (!top.empty()) {
        ASLogger()->Info("End player {0}'s phase {1}", player->GetID(), top);
        player->PopCurrentPhase();
    }
    return std::nullopt;
}

std::optional<ServerActionSetList> CardPileMoveActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    // Classic piles are kept in step by the draw, move, discard and skill handlers.
    if (!GetAIServerManager()->IsVSMode()) {
        return Relay(incoming);
    }
    const std::string sourceID = incoming.GetTargetID();
    ASCardPileBase* source = ServerPileOf(mASInstance, sourceID);
    // One action has one source pile, named by its target ID, and any number of target piles in
    // its content.
    if (source == nullptr) {
        throw QVException("Failed at handling CardPileMoveAction, Unexpected source pile " + sourceID + "!");
    }
    const Json& content = ContentObject(incoming);
    // Gathered in full before the first card moves, so an unknown pile or card found on the way
    // leaves every pile as it was. Without a "MoveInfoList" array it stays empty, and the action
    // is simply relayed.
    CardMoveInfoList moves;
    if (content.contains("MoveInfoList") && content["MoveInfoList"].is_array()) {
        for (const Json& entry : content["MoveInfoList"]) {
            const std::string targetID = TextOf(entry, "TargetPile");
            ASCardPileBase* target = ServerPileOf(mASInstance, targetID);
            if (target == nullptr) {
                throw QVException("Failed at handling CardPileMoveAction, Unexpected target pile " +
                                  targetID + "!");
            }
            std::vector<Cards::ICard*> cards;
            const Json cardList = entry.contains("CardList") && entry["CardList"].is_array()
                                      ? entry["CardList"]
                                      : Json::array();
            for (const Json& cardJson : cardList) {
                const std::string cardID =
                    "Card_" + std::to_string(IntOf(cardJson, "Index", "CardPileMoveAction"));
                auto* card = dynamic_cast<ASCardBase*>(GetRegisteredComponent(cardID));
                if (card == nullptr) {
                    throw QVException("Failed at handling CardPileMoveAction, Unexpected card " + cardID +
                                      "!");
                }
                // Compares the pile last recorded on the card with the reported source, which
                // catches a client whose view of the match has drifted from the server's.
                QVException::ASSERT(card->GetCardPile(0) == source, "Card {0} is not on pile {1}", cardID,
                                    sourceID);
                cards.push_back(card);
            }
            moves.emplace_back(cards, target);
        }
    }
    // Runs on the source pile, since OnCardMove takes the cards out of the pile it is called on.
    source->OnCardMove(moves, false);
    return Relay(incoming);
}

std::optional<ServerActionSetList>
ResetPlayerCardStateActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentObject(incoming);
    // Read before the player is looked up, so a missing reset point raises an exception even if no
    // VS player is found.
    const int point = IntOf(content, "StateResetPoint", "ResetPlayerCardStateAction");
    auto* player =
        dynamic_cast<ASVSPlayer*>(GetAIServerManager()->GetPlayerByID(TextOf(content, "TargetPlayerID")));
    if (player != nullptr) {
        GetAIServerManager()->ResetPlayerCardState(*player, static_cast<Cards::CardStateResetPoint>(point));
    }
    // An empty list: the action is handled here and not relayed.
    return ServerActionSetList{};
}

// The reward is added straight to the player's hit points, so 5 with an "HPReward" of 3 becomes 8.
// If the ID does not name a VS player, no points change, but the action is still relayed.
std::optional<ServerActionSetList> SeizePowerActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentObject(incoming);
    const int reward = IntOf(content, "HPReward", "SeizePowerAction");
    if (auto* player =
            dynamic_cast<ASVSPlayer*>(GetAIServerManager()->GetPlayerByID(TextOf(content, "PlayerID")))) {
        player->mHP += reward;
    }
    return Relay(incoming);
}

std::optional<ServerActionSetList>
SceneSettlementActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentObject(incoming);
    // The presence of "PlayerID" decides whether there is a reward at all. Once it is there,
    // "HPReward" is required and a missing one raises an exception.
    if (!content.contains("PlayerID")) {
        ASLogger()->Info("SceneSettlementAction with no reward");
        return Relay(incoming);
    }
    const int reward = IntOf(content, "HPReward", "SceneSettlementAction");
    if (auto* player =
            dynamic_cast<ASVSPlayer*>(GetAIServerManager()->GetPlayerByID(TextOf(content, "PlayerID")))) {
        player->mHP += reward;
    }
    return Relay(incoming);
}

} // namespace GameplayEngine
