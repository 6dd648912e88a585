/*
 * Applies the skill actions reported by clients to the server's copy of the match and decides what
 * is sent on. A handler reads IDs and numbers from the action's content, resolves them to players
 * and cards, raises a QVException when something required is unknown, changes hit points, piles or
 * card states, and returns the sets to send. Behead, inspect and rectify are computed here and
 * answered with new result messages; the other handlers relay the incoming set unchanged after
 * checking it or following it on the server. Changing hit points can itself empty a hand, so cards
 * are moved only after another look at where they are.
 */
#include "engine/server/ASSkillHandlers.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/cards/CardMoveInfo.h"
#include "engine/cards/CardState.h"
#include "engine/cards/ScenePileCommonData.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/classic/CardOnCardRules.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASHandlerTable.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASSkillResultActions.h"

namespace GameplayEngine {

namespace {

using Json = nlohmann::ordered_json;

// A content that is not a JSON object is treated as an empty one, so the readers below find their
// keys missing instead of failing on the type. The returned reference points into the set or to
// the static object, so it is valid only as long as the set is.
const Json& ContentOf(const ServerActionSet& set) {
    static const Json EMPTY = Json::object();
    const Json& content = set.GetContentData();
    return content.is_object() ? content : EMPTY;
}

// The key test has to come first: reading a missing key from a const JSON object with [] is
// undefined behaviour.
bool HasText(const Json& content, const char* key) {
    return content.contains(key) && content[key].is_string();
}

// The text under the key; the empty text when it is missing or not a text.
std::string TextOf(const Json& content, const char* key) {
    return HasText(content, key) ? content[key].get<std::string>() : std::string();
}

// Being marked as never returning, it lets handlers use the tested pointers after a failed check
// without an else branch. The message starts with the action's name, so callers add only the
// detail.
[[noreturn]] void Fail(const ServerActionSet& incoming, const std::string& detail) {
    throw QVException("Failed at handling " + incoming.GetActionName() + ", " + detail);
}

// A whole number the report must carry; anything else is refused, since guessing a hit-point change
// would put the server's match out of step with the clients.
int32_t RequiredInt(const ServerActionSet& incoming, const Json& content, const char* key) {
    // A number written as 3.0 and a text such as "3" are both refused, as neither is stored as a
    // JSON integer.
    if (!content.contains(key) || !content[key].is_number_integer()) {
        Fail(incoming, std::string("missing whole number \"") + key + "\"!");
    }
    // Read in 64 bits so that the range is tested before narrowing: 3000000000 is refused here
    // instead of turning into a negative change.
    const int64_t value = content[key].get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) {
        Fail(incoming, std::string("\"") + key + "\" is out of range!");
    }
    return static_cast<int32_t>(value);
}

// The answer is a copy of the incoming set with its sender, content and receiver as they came.
ServerActionSetList Relay(const ServerActionSet& incoming) {
    return ServerActionSetList{incoming};
}

// Wraps a server-made result in a set sent in the server manager's name. The receiver is one of
// the TO_ constants or a single client's ID.
ServerActionSet ResultSet(const Actions::EngineActionBase& result, const std::string& to) {
    return ServerActionSet(ServerActionSet::SERVER_MANAGER, result.ToJsonData(), to);
}

// The lookups every handler shares. None of them raises for an unknown ID: the handler decides the
// failure text.
class Lookup {
public:
    explicit Lookup(ASInstance* server) : mServer(server) {}

    // An empty ID, which is also what TextOf gives for a missing key, yields null without asking
    // the manager.
    ASPlayerBase* Player(const std::string& playerID) const {
        return playerID.empty() ? nullptr : mServer->GetAIServerManager()->GetPlayerByID(playerID);
    }
    // Null means either an unknown ID or a player of another game mode, so handlers using it
    // reject both with the same failure.
    ASClassicPlayer* ClassicPlayer(const std::string& playerID) const {
        return dynamic_cast<ASClassicPlayer*>(Player(playerID));
    }
    // The ID is looked for before the component is fetched, and the cast turns a component that is
    // not a card into null as well.
    ASCardBase* Card(const std::string& cardID) const {
        ASComponentDict& dict = mServer->GetASComponentDict();
        return !cardID.empty() && dict.Contains(cardID)
                   ? dynamic_cast<ASCardBase*>(dict.GetRegisteredComponent(cardID))
                   : nullptr;
    }
    // The card under the ID when it is in the player's hand.
    static ASCardBase* HandCard(ASPlayerBase* player, ASCardBase* card) {
        // Accepts null for either argument, so the results of two lookups can be passed in
        // directly and tested once.
        return player != nullptr && card != nullptr && player->GetHandCards().HasCard(card) ? card : nullptr;
    }

private:
    ASInstance* mServer;
};

// The change is signed, so damage is passed as a negative number. It goes through SetHP, which may
// set off a revive and discard the player's hand; a hand checked before this call has to be
// checked again after it.
void AddHP(ASClassicPlayer& player, int32_t change) {
    player.SetHP(player.GetHP() + change);
}

// The record is dereferenced without a test, so the card must have one.
const ClassicCardBaseInfo& RecordOf(const ASCardBase& card) {
    return *card.GetCardBaseInfo();
}

// Moves a card from the hand to its discard pile unless it has gone there already: a revive on the
// way (a fall to 0 hit points discards the whole hand) may have taken it, and moving it twice would
// count it twice in the discard pile.
void DiscardFromHand(ASPlayerBase& player, ASCardBase* card) {
    if (player.GetHandCards().HasCard(card)) {
        player.GetHandCards().OnOneCardMove(card, &player.GetDiscardCardDeck(), false);
    }
}

} // namespace

namespace {

// A skill of one card on a card in another seat's hand (behead, inspect): the players and both cards the
// request names, each checked before anything changes.
struct CardOnCardRequest {
    // The IDs are kept beside the pointers because the result messages and failure texts are
    // written with IDs.
    std::string mTargetID;
    std::string mSourceID;
    // These pointers are not owned. They start out null, and all four are set in a request that
    // ReadCardOnCardRequest returns.
    ASClassicPlayer* mTarget = nullptr;
    ASClassicPlayer* mSource = nullptr;
    ASCardBase* mTargetCard = nullptr;
    ASCardBase* mSourceCard = nullptr;
};

// Only reads and checks; the match is unchanged when it raises. The target is tested before the
// source, so a request with both wrong is reported as a wrong target.
CardOnCardRequest ReadCardOnCardRequest(const ServerActionSet& incoming, ASInstance* server) {
    const Json& content = ContentOf(incoming);
    const Lookup lookup(server);
    CardOnCardRequest request;
    request.mTargetID = TextOf(content, "TargetPlayerID");
    request.mSourceID = TextOf(content, "SourcePlayerID");
    const std::string targetCardID = TextOf(content, "TargetCardID");
    const std::string sourceCardID = TextOf(content, "SourceCardID");
    request.mTarget = lookup.ClassicPlayer(request.mTargetID);
    // An unknown target, an unknown card and a card that is not in the target's hand all end as
    // null here, so one test covers the three cases.
    request.mTargetCard = Lookup::HandCard(request.mTarget, lookup.Card(targetCardID));
    if (request.mTargetCard == nullptr) {
        Fail(incoming,
             "Unexpected targetPlayer " + request.mTargetID + " or targetCard " + targetCardID + "!");
    }
    request.mSource = lookup.ClassicPlayer(request.mSourceID);
    // The source card is found by its ID alone; unlike the target card it is not looked for in a
    // hand.
    request.mSourceCard = lookup.Card(sourceCardID);
    if (request.mSource == nullptr || request.mSourceCard == nullptr) {
        Fail(incoming,
             "Unexpected sourcePlayer " + request.mSourceID + " or sourceCard " + sourceCardID + "!");
    }
    return request;
}

} // namespace

// ---- Behead ----

std::optional<ServerActionSetList>
BeheadProcessActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const CardOnCardRequest request = ReadCardOnCardRequest(incoming, mASInstance);
    const std::string& targetID = request.mTargetID;
    const std::string& sourceID = request.mSourceID;
    ASClassicPlayer* target = request.mTarget;
    ASClassicPlayer* source = request.mSource;
    ASCardBase* beheaded = request.mTargetCard;
    ASCardBase* sourceCard = request.mSourceCard;

    const ClassicCardBaseInfo& skillRecord = RecordOf(*sourceCard);
    const ClassicCardBaseInfo& beheadedRecord = RecordOf(*beheaded);
    // The shared rule gets the attack and recover values of the card that carries the skill, and
    // the record of the card it hits. It returns signed changes for both players, which are
    // applied as they are.
    const CardOnCardRules::Outcome outcome =
        CardOnCardRules::BeheadOutcome(skillRecord.mAttack, skillRecord.mRecover, beheadedRecord);
    const int32_t targetChange = outcome.mTargetChange;
    const int32_t sourceChange = outcome.mSourceChange;
    AddHP(*source, sourceChange);
    AddHP(*target, targetChange);
    // Comes after the hit points on purpose: if the loss made the target revive, the beheaded card
    // is already in the discard pile and this step does nothing.
    DiscardFromHand(*target, beheaded);

    // Carries the request's target ID and tick, and the changes rather than the resulting hit
    // points.
    Actions::ASBeheadResultAction result(incoming.GetTargetID(), incoming.GetTick(), sourceID, targetID,
                                         sourceChange, targetChange, beheaded, mASInstance);
    return ServerActionSetList{ResultSet(result, ServerActionSet::TO_ALL)};
}

// ---- Inspect ----

std::optional<ServerActionSetList>
InspectProcessActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const CardOnCardRequest request = ReadCardOnCardRequest(incoming, mASInstance);
    const std::string& targetID = request.mTargetID;
    const std::string& sourceID = request.mSourceID;
    ASClassicPlayer* target = request.mTarget;
    ASClassicPlayer* source = request.mSource;
    ASCardBase* inspected = request.mTargetCard;
    ASCardBase* sourceCard = request.mSourceCard;

    const ClassicCardBaseInfo& skillRecord = RecordOf(*sourceCard);
    // Same inputs as for behead, but with the inspect rule, and no card is moved afterwards.
    const CardOnCardRules::Outcome outcome =
        CardOnCardRules::InspectOutcome(skillRecord.mAttack, skillRecord.mRecover, RecordOf(*inspected));
    const int32_t targetChange = outcome.mTargetChange;
    const int32_t sourceChange = outcome.mSourceChange;
    AddHP(*target, targetChange);
    AddHP(*source, sourceChange);

    Actions::ASInspectResultAction result(incoming.GetTargetID(), incoming.GetTick(), sourceID, targetID,
                                          sourceChange, targetChange, inspected, mASInstance);
    // The inspecting client is served first, through the sender constant, with the real card.
    ServerActionSetList sets{ResultSet(result, ServerActionSet::TO_SENDER)};
    // The card stays in the target's hand, so only the inspecting client and the target's own client
    // may learn its class; every other client gets the same outcome with the card hidden, each
    // addressed by its ID.
    Actions::ASInspectResultAction masked(incoming.GetTargetID(), incoming.GetTick(), sourceID, targetID,
                                          sourceChange, targetChange, inspected, mASInstance);
    // A second message is masked instead of the first, so that the real one can still be
    // serialized for the target's client.
    masked.MaskCard();
    // Both envelopes are written once, before the loop, and reused for each client.
    const Json maskedEnvelope = masked.ToJsonData();
    const Json realEnvelope = result.ToJsonData();
    for (const auto& [playerID, client] : mASInstance->GetClientInstanceDict()) {
        const std::string clientID = client->GetID();
        // The sender already has its set from above and would otherwise receive the result twice.
        // With clients A, B, C and D, where A inspects a card of B, the list ends with four sets:
        // the real card for A and B, the masked one for C and D.
        if (clientID == incoming.mFrom) {
            continue;
        }
        sets.emplace_back(ServerActionSet::SERVER_MANAGER,
                          playerID == targetID ? realEnvelope : maskedEnvelope, clientID);
    }
    return sets;
}

// ---- Rectify ----

std::optional<ServerActionSetList>
RectifyProcessActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    const Lookup lookup(mASInstance);
    const std::string sourceID = TextOf(content, "SourcePlayerID");
    const std::string sourceCardID = TextOf(content, "SourceCardID");
    ASClassicPlayer* source = lookup.ClassicPlayer(sourceID);
    // Source player and source card are both tested before the first hand is touched, so a refused
    // request discards nothing.
    if (source == nullptr) {
        Fail(incoming, "Unexpected sourcePlayer " + sourceID + "!");
    }
    ASCardBase* sourceCard = lookup.Card(sourceCardID);
    if (sourceCard == nullptr) {
        Fail(incoming, "Unexpected sourceCard " + sourceCardID + "!");
    }

    std::vector<Cards::DiscardResult> results;
    // Goes through all players, the source included, and adds an entry for each, even when the
    // discard list stays empty. mIsSource marks the entry of the player who used the card.
    for (const std::shared_ptr<ASPlayerBase>& player : GetAIServerManager()->GetPlayerList()) {
        Cards::DiscardResult result;
        result.mPlayerID = player->GetID();
        result.mIsSource = player.get() == source;
        // The cards are gathered first and moved afterwards, so the hand does not change while it
        // is being walked.
        for (Cards::ICard* card : player->GetHandCardList()) {
            if (card->GetCardBaseInfo()->GetCardClassName() == "MaidCard") {
                result.mDiscardCards.push_back(card);
            }
        }
        // All Maids of one hand go to that player's own discard pile in a single move; a hand
        // without any is not moved at all.
        if (!result.mDiscardCards.empty()) {
            player->GetHandCards().OnCardMove(
                {CardMoveInfo(result.mDiscardCards, &player->GetDiscardCardDeck())}, false);
        }
        // The entry is moved away here, so the pile move above, which reads its card list, has to
        // come first.
        results.push_back(std::move(result));
    }
    // Granted once, however many cards were discarded: with a recover value of 2 and three Maids
    // found, the source gains 2, not 6.
    AddHP(*source, RecordOf(*sourceCard).mRecover);

    Actions::ASRectifyResultAction result(incoming.GetTargetID(), incoming.GetTick(), std::move(results),
                                          mASInstance);
    return ServerActionSetList{ResultSet(result, ServerActionSet::TO_ALL)};
}

// ---- Informer and audit ----

std::optional<ServerActionSetList>
InformerProcessActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    const Lookup lookup(mASInstance);
    const std::string targetID = TextOf(content, "TargetPlayerID");
    const std::string sourceCardID = TextOf(content, "SourceCardID");
    // Any kind of player is accepted as the target, because this handler is registered for the VS
    // audit as well as for the informer. It only checks the two IDs; hit points and discards
    // arrive later with the result action.
    if (lookup.Player(targetID) == nullptr || lookup.Card(sourceCardID) == nullptr) {
        Fail(incoming, "Unexpected targetPlayer " + targetID + " or sourceCard " + sourceCardID + "!");
    }
    return Relay(incoming);
}

std::optional<ServerActionSetList>
VSAuditResultActionHandler::ServerHandler(const ServerActionSet& incoming) {
    // Changes nothing on the server. The informer result handler ends with this same step.
    return Relay(incoming);
}

std::optional<ServerActionSetList>
InformerResultActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    const Lookup lookup(mASInstance);
    const std::string sourceID = TextOf(content, "SourcePlayerID");
    const std::string targetID = TextOf(content, "TargetPlayerID");
    const std::string discardID = TextOf(content, "DiscardCard");
    ASClassicPlayer* source = lookup.ClassicPlayer(sourceID);
    ASClassicPlayer* target = lookup.ClassicPlayer(targetID);
    // Both players must be Classic ones, since hit points are changed on both.
    if (source == nullptr || target == nullptr) {
        Fail(incoming, "Unexpected sourcePlayer " + sourceID + " or targetPlayer " + targetID + "!");
    }
    // Both numbers are read before either is applied, so a missing or oversized one leaves the two
    // players as they were. They are signed changes, not new totals.
    const int32_t sourceChange = RequiredInt(incoming, content, "SourceHP");
    const int32_t targetChange = RequiredInt(incoming, content, "TargetHP");
    ASCardBase* discarded = nullptr;
    // An empty ID means that no card was discarded. For a named card, the owner and the current
    // pile are tested now because both are dereferenced below, after the hit points have changed.
    if (!discardID.empty()) {
        discarded = lookup.Card(discardID);
        if (discarded == nullptr || discarded->GetASOwner() == nullptr ||
            discarded->GetCardPile(0) == nullptr) {
            Fail(incoming, "Unexpected discardCard " + discardID + "!");
        }
    }

    AddHP(*source, sourceChange);
    AddHP(*target, targetChange);
    if (discarded != nullptr) {
        QVException::ASSERT(discarded->GetASOwner() == target,
                            "InformerResultAction: " + discardID + " does not belong to " + targetID);
        ASDiscardPile& discardPile = discarded->GetASOwner()->GetDiscardCardDeck();
        // The target's revive may already have sent the whole hand to the discard pile.
        ICardPileBase* current = discarded->GetCardPile(0);
        // The card is moved out of whichever pile holds it at this moment, and only if that is not
        // the discard pile yet, so it is never added there twice.
        if (current != &discardPile) {
            current->OnOneCardMove(discarded, &discardPile, false);
        }
    }
    // The qualified name calls the base version; an unqualified call would enter this function
    // again.
    return VSAuditResultActionHandler::ServerHandler(incoming);
}

// ---- Protect and Shame ----

std::optional<ServerActionSetList>
ProtectSkillStartActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    const Lookup lookup(mASInstance);
    const std::string targetID = TextOf(content, "TargetPlayerID");
    const std::string sourceID = TextOf(content, "SourcePlayerID");
    const std::string cardID = TextOf(content, "DiscardCard");
    ASClassicPlayer* source = lookup.ClassicPlayer(sourceID);
    ASClassicPlayer* target = lookup.ClassicPlayer(targetID);
    // The card must be in the hand of the source, the player who discards it to protect. A missing
    // source gives null here too, so the test below can handle all three together.
    ASCardBase* card = Lookup::HandCard(source, lookup.Card(cardID));
    if (source == nullptr || target == nullptr || card == nullptr) {
        Fail(incoming, "Unexpected sourcePlayer " + sourceID + " or targetPlayer " + targetID +
                           " or discardCard " + cardID + "!");
    }
    // Both values come from the discarded card's record: with recover 1 and attack 3, the source
    // gains 1 and the target loses 3.
    AddHP(*source, RecordOf(*card).mRecover);
    AddHP(*target, -RecordOf(*card).mAttack);
    // Last, because the source's change goes through SetHP and the card may have left the hand by
    // then.
    DiscardFromHand(*source, card);
    return Relay(incoming);
}

std::optional<ServerActionSetList>
ShameSkillStartActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    const Lookup lookup(mASInstance);
    const std::string targetID = TextOf(content, "TargetPlayerID");
    const std::string sourceID = TextOf(content, "SourcePlayerID");
    const std::string cardID = TextOf(content, "DiscardCard");
    const std::string targetCardID = TextOf(content, "TargetCardID");
    ASClassicPlayer* source = lookup.ClassicPlayer(sourceID);
    ASClassicPlayer* target = lookup.ClassicPlayer(targetID);
    // Only the card the source discards has to be in a hand; the target card just has to be known
    // to the server.
    ASCardBase* card = Lookup::HandCard(source, lookup.Card(cardID));
    ASCardBase* targetCard = lookup.Card(targetCardID);
    if (source == nullptr || target == nullptr || card == nullptr || targetCard == nullptr) {
        Fail(incoming, "Unexpected sourcePlayer " + sourceID + " or targetPlayer " + targetID +
                           " or discardCard " + cardID + " or targetCard " + targetCardID + "!");
    }
    // The target gains what its own card recovers, and the source pays the attack of both cards.
    // With a target card of recover 2 and attack 3 and a discarded card of attack 1, the target
    // gets +2 and the source -4.
    AddHP(*target, RecordOf(*targetCard).mRecover);
    AddHP(*source, -(RecordOf(*card).mAttack + RecordOf(*targetCard).mAttack));
    // The loss above can bring the source to 0 and send its whole hand, this card included, to the
    // discard pile, so the check inside this call matters here.
    DiscardFromHand(*source, card);
    return Relay(incoming);
}

// ---- Rob and Slut ----

std::optional<ServerActionSetList> RobEndsActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    const Lookup lookup(mASInstance);
    const std::string sourceID = TextOf(content, "SourcePlayerID");
    const std::string targetID = TextOf(content, "TargetPlayerID");
    ASPlayerBase* target = lookup.Player(targetID);
    // The target's class decides the game mode. A Classic target needs a Classic source and both
    // numbers, a VS target needs neither, and an unknown or empty target ID matches no branch but
    // the last and is refused.
    if (auto* classicTarget = dynamic_cast<ASClassicPlayer*>(target)) {
        ASClassicPlayer* source = lookup.ClassicPlayer(sourceID);
        if (source == nullptr) {
            Fail(incoming, "Unexpected sourcePlayer " + sourceID + "!");
        }
        // Reads both numbers before the first change, so a bad report does not alter just one of
        // the players.
        const int32_t sourceChange = RequiredInt(incoming, content, "SourceHPChange");
        const int32_t targetChange = RequiredInt(incoming, content, "TargetHPChange");
        AddHP(*source, sourceChange);
        AddHP(*classicTarget, targetChange);
    } else if (dynamic_cast<ASVSPlayer*>(target) != nullptr) {
        ASLogger()->Info("Handle RobEndsAction for VS game, no HP change");
    } else {
        Fail(incoming, "Unexpected targetPlayer " + targetID + "!");
    }
    return Relay(incoming);
}

std::optional<ServerActionSetList> SlutEndsActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    const Lookup lookup(mASInstance);
    const std::string sourceID = TextOf(content, "SourcePlayerID");
    const std::string targetID = TextOf(content, "TargetPlayerID");
    // Both numbers are required even when no target is named; in that case the target's number is
    // checked but not applied.
    const int32_t sourceChange = RequiredInt(incoming, content, "SourceHPChange");
    const int32_t targetChange = RequiredInt(incoming, content, "TargetHPChange");
    // A target is optional: with an empty ID only the source's hit points change. An ID that is
    // given must belong to a Classic player.
    if (!targetID.empty()) {
        ASClassicPlayer* target = lookup.ClassicPlayer(targetID);
        if (target == nullptr) {
            Fail(incoming, "Unexpected targetPlayer " + targetID + "!");
        }
        AddHP(*target, targetChange);
    }
    // The target's change stays applied when the source is wrong: the clients applied it as well.
    ASClassicPlayer* source = lookup.ClassicPlayer(sourceID);
    if (source == nullptr) {
        Fail(incoming, "Unexpected sourcePlayer " + sourceID + "!");
    }
    AddHP(*source, sourceChange);
    return Relay(incoming);
}

// ---- VS ----

std::optional<ServerActionSetList>
VSBeheadProcessActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    // Only tests that both keys hold a text; the IDs are not resolved, and the server's match
    // stays as it is.
    if (!HasText(content, "SourcePlayerID") || !HasText(content, "DiscardCardID")) {
        Fail(incoming, "SourcePlayerID and DiscardCardID are both required!");
    }
    return Relay(incoming);
}

std::optional<ServerActionSetList>
VSInspectResultActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    // A report without the key is a valid outcome with no card, so it is passed on with nothing
    // changed.
    if (!content.contains("InspectCard")) {
        return Relay(incoming);
    }
    const std::string cardID = TextOf(content, "InspectCard");
    if (cardID.empty()) {
        // The client reads such a report as one without a card; the server follows it.
        QVException::ASSERT(false, "VSInspectResultAction: InspectCard is empty");
        return Relay(incoming);
    }
    ASCardBase* card = Lookup(mASInstance).Card(cardID);
    // From here on a card was named, so an ID the server does not know is a failure rather than a
    // report without a card.
    if (card == nullptr) {
        Fail(incoming, "Unexpected inspectCard " + cardID + "!");
    }
    const std::string reportedType = TextOf(content, "InspectCardType");
    // Compares the class in the server's own record with the one the client reported. The state
    // set below goes to the card found by ID, not by the reported class.
    QVException::ASSERT(RecordOf(*card).GetCardClassName() == reportedType,
                        "VSInspectResultAction: " + cardID + " is a " + RecordOf(*card).GetCardClassName() +
                            ", not the reported " + reportedType);
    // Keeps the server's copy of the card in step with the inspection; the state carries its own
    // reset point, so nothing in this handler removes it.
    card->AddCardState(Cards::CardState::Frozen, Cards::CardStateResetPoint::YourTurnEnd, 0);
    return Relay(incoming);
}

std::optional<ServerActionSetList> VSSlutResultActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = ContentOf(incoming);
    const std::string sceneID = TextOf(content, "TargetScene");
    const std::string cardID = TextOf(content, "TargetCard");
    const std::string ownerID = TextOf(content, "NewOwner");
    ASComponentDict& dict = mASInstance->GetASComponentDict();
    // Same pattern as the card lookup, but for a location: an empty ID, an unknown one and a
    // component of another kind all give null.
    auto* scene = !sceneID.empty() && dict.Contains(sceneID)
                      ? dynamic_cast<ASScenePileBase*>(dict.GetRegisteredComponent(sceneID))
                      : nullptr;
    if (scene == nullptr) {
        Fail(incoming, "Unexpected targetScene " + sceneID + "!");
    }
    const Lookup lookup(mASInstance);
    ASCardBase* card = lookup.Card(cardID);
    // Being a known card is not enough, it must lie on the named location, because it is taken off
    // that location's board below. The null test has to precede HasCard.
    if (card == nullptr || !scene->HasCard(card)) {
        Fail(incoming, "Unexpected targetCard " + cardID + " on " + sceneID + "!");
    }
    // The last check before the board is touched, so a refused report leaves the card with its old
    // owner and in its old place.
    ASPlayerBase* newOwner = lookup.Player(ownerID);
    if (newOwner == nullptr) {
        Fail(incoming, "Unexpected newOwner " + ownerID + "!");
    }
    // The card changes sides on its location, as on every client; the server's board feeds the turn
    // records a reconnect restores.
    ScenePileCommonData& board = scene->GetScenePileCommonData();
    // The order matters: the card is taken off the board while it still has its old owner, then
    // changes owner, and is then added under the new one. That way the board's entry and the
    // card's owner agree again when the handler ends.
    board.RemoveCard(card);
    card->SetASOwner(newOwner);
    board.AddCard(newOwner, card);
    return Relay(incoming);
}

std::optional<ServerActionSetList>
VSPileCardRemoveActionHandler::ServerHandler(const ServerActionSet& incoming) {
    return Relay(incoming);
}

// ---- Registrations ----

const std::vector<std::pair<std::string, ASHandlerFactory>>& ASSkillHandlerRegistrations() {
    // Maps action names to handler factories; the list is built on the first call and shared
    // afterwards. Two names may use one handler: the VS audit request takes the informer's, since
    // both need the same checks. The two results stay apart, because only the informer's changes
    // hit points and piles.
    static const std::vector<std::pair<std::string, ASHandlerFactory>> registrations = {
        ASHandlerEntry<BeheadProcessActionHandler>("BeheadProcessAction"),
        ASHandlerEntry<InspectProcessActionHandler>("InspectProcessAction"),
        ASHandlerEntry<RectifyProcessActionHandler>("RectifyProcessAction"),
        ASHandlerEntry<InformerProcessActionHandler>("InformerProcessAction"),
        ASHandlerEntry<InformerProcessActionHandler>("VSAuditProcessAction"),
        ASHandlerEntry<InformerResultActionHandler>("InformerResultAction"),
        ASHandlerEntry<VSAuditResultActionHandler>("VSAuditResultAction"),
        ASHandlerEntry<ProtectSkillStartActionHandler>("ProtectSkillStartAction"),
        ASHandlerEntry<ShameSkillStartActionHandler>("ShameSkillStartAction"),
        ASHandlerEntry<RobEndsActionHandler>("RobEndsAction"),
        ASHandlerEntry<SlutEndsActionHandler>("SlutEndsAction"),
        ASHandlerEntry<VSBeheadProcessActionHandler>("VSBeheadProcessAction"),
        ASHandlerEntry<VSInspectResultActionHandler>("VSInspectResultAction"),
        ASHandlerEntry<VSSlutResultActionHandler>("VSSlutResultAction"),
    };
    return registrations;
}

} // namespace GameplayEngine
