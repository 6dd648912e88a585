/*
 * Decides whether an action arriving over the room socket may enter the engine's queue. A message
 * text is parsed and unwrapped to its clientAction, and the action number then picks the route: a
 * seat's relay is checked against the room's seating, the server's own message only for its shape
 * and class. Each failed check ends in a verdict carrying its reason, and only an accepted
 * envelope is moved out to the caller and queued. Apart from the constant class table nothing is
 * kept between calls, so the caller must pass the current seating each time.
 */
#include "client/net/QVSocketIngestion.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/QVLogger.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using nlohmann::ordered_json;

namespace {

// These are the numbers SocketAction calls ingameaction (9) and IngameAutoBroadCast (10). The
// number alone picks which check runs, so swapping them would let a seat's relay skip the seat and
// player checks.
constexpr int32_t SERVER_RESULT = 9;
constexpr int32_t SEAT_RELAY = 10;

// A template because json and ordered_json are separate types. A float such as 2.0 and a text such
// as "2" are both refused, since only integer values count as seats.
template <class Json>
std::optional<int32_t> SeatOf(const Json& value) {
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    // The parser stores non-negative integers as unsigned. The range is tested at full width
    // before narrowing: 4294967296 cut to 32 bits first would come out as seat 0.
    if (value.is_number_unsigned()) {
        const auto seat = value.template get<uint64_t>();
        return seat <= 3 ? std::optional<int32_t>(static_cast<int32_t>(seat)) : std::nullopt;
    }
    // Reached by negative numbers from the wire and by values built in code from signed integers;
    // -1 gives no seat.
    const auto seat = value.template get<int64_t>();
    return seat >= 0 && seat <= 3 ? std::optional<int32_t>(static_cast<int32_t>(seat)) : std::nullopt;
}

// The verdict starts out as not accepted, so only the reason and seat need filling in. The seat
// stays -1 when the refusal comes before a valid seat is known, or on the server's route.
IngestionVerdict Refuse(std::string reason, int32_t senderSeat = -1) {
    IngestionVerdict verdict;
    verdict.mReason = std::move(reason);
    verdict.mSenderSeat = senderSeat;
    return verdict;
}

// The classes a seat relays that name the player acting for them. Each entry says where: a player's own
// turn, hand and choices are targeted at that player's ID; the actions one player aims at another carry
// the acting player in their content. Classes not listed name no acting player (a card, a pile, a
// dialog or the match manager is their target), so the seat check leaves them to the class and route
// checks.
const std::map<std::string, QVSocketIngestion::SenderField>& SenderTable() {
    using Field = QVSocketIngestion::SenderField;
    // Built once on first use and constant afterwards. The fields of an entry are: taken from
    // TargetID, the Content key otherwise, and whether that key may be left out. A new relayed
    // class that names its acting player needs an entry here, or its player is never compared with
    // the seat.
    static const std::map<std::string, Field> table{
        {"PlayerTurnStartAction", Field{true, "", false}},
        {"PlayerTurnEndAction", Field{true, "", false}},
        {"PlayerDirectTurnEndAction", Field{true, "", false}},
        {"PlayerChooseDrawCardAction", Field{true, "", false}},
        {"PlayerMoveHandCardRequest", Field{true, "", false}},
        {"SceneSettlementConfirmAction", Field{true, "", false}},
        {"SeizePowerAction", Field{false, "PlayerID", false}},
        {"CardSelected", Field{false, "TargetPlayerID", false}},
        {"CardUnSelected", Field{false, "TargetPlayerID", false}},
        {"PlayerTargeted", Field{false, "SourcePlayerID", false}},
        {"ScenePileTargeted", Field{false, "SourcePlayerID", true}},
        {"InformerProcessAction", Field{false, "SourcePlayerID", false}},
        {"RobEndsAction", Field{false, "SourcePlayerID", false}},
        {"InspectResultAction", Field{false, "SourcePlayerID", false}},
        {"ProtectSkillStartAction", Field{false, "SourcePlayerID", false}},
        {"ShameSkillStartAction", Field{false, "SourcePlayerID", false}},
    };
    return table;
}

// A missing name, a name that is not a string and an empty name all come out as empty text, so
// callers need only one test.
std::string ActionNameOf(const ordered_json& envelope) {
    auto name = envelope.find("Action");
    return name != envelope.end() && name->is_string() ? name->get<std::string>() : std::string();
}

} // namespace

std::optional<int32_t> QVSocketIngestion::WireSeat(const nlohmann::json& value) {
    return SeatOf(value);
}

std::optional<int32_t> QVSocketIngestion::WireSeat(const ordered_json& value) {
    return SeatOf(value);
}

// Two questions in turn: whether the class may be received at all, then whether it descends from
// the server's own action class. The first lookup takes the simple name, the second the name with
// its namespace prefix.
bool QVSocketIngestion::IsClientSendableClass(const std::string& actionName) {
    if (!GameplayEngine::EngineActionAPIs::IsReceivableActionClass(actionName)) {
        return false;
    }
    // What the server sends about the match (deals, results, hidden cards) is its own to say.
    return !GameplayEngine::Actions::ActionRegistry::DerivesFrom(
        "GameplayEngine.Actions." + actionName, "GameplayEngine.Actions.RecieveFromServerAction");
}

std::optional<QVSocketIngestion::SenderField>
QVSocketIngestion::SenderFieldOf(const std::string& actionName) {
    const auto& table = SenderTable();
    auto found = table.find(actionName);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The checks run from the seat inwards, and later ones rely on earlier ones: the seat must be
// valid before it indexes the seating, and the envelope must be an object with a usable name
// before the class table is consulted.
IngestionVerdict QVSocketIngestion::CheckSeatRelay(const ordered_json& senderSeat,
                                                   const ordered_json& envelope,
                                                   const RoomSeatPlayers& seats) {
    const auto seat = WireSeat(senderSeat);
    if (!seat) {
        return Refuse("the sending seat " + senderSeat.dump() + " is not a seat 0 to 3");
    }
    // The index cannot leave the four-entry array, because WireSeat yields only 0 to 3.
    const std::string& player = seats[static_cast<std::size_t>(*seat)];
    // Without this stop, a relay naming an empty player ID would match the empty seat further
    // down.
    if (player.empty()) {
        return Refuse("seat " + std::to_string(*seat) + " is empty in this room", *seat);
    }
    if (!envelope.is_object()) {
        return Refuse("the relayed action is not a JSON object", *seat);
    }
    const std::string name = ActionNameOf(envelope);
    if (name.empty()) {
        return Refuse("the relayed action has no \"Action\" text", *seat);
    }
    if (!IsClientSendableClass(name)) {
        return Refuse(name + " is not an action a seat may relay", *seat);
    }
    if (auto field = SenderFieldOf(name)) {
        std::optional<std::string> named;
        if (field->mInTarget) {
            auto target = envelope.find("TargetID");
            // A TargetID that is not text leaves the name unset, which is refused below.
            if (target != envelope.end() && target->is_string()) {
                named = target->get<std::string>();
            }
        } else {
            auto content = envelope.find("Content");
            if (content != envelope.end() && content->is_object()) {
                auto member = content->find(field->mContentKey);
                if (member != content->end()) {
                    // A value that is not text is compared by its JSON form, so the number 42
                    // matches the player ID "42". A null becomes the text "null" and so counts as
                    // present, which keeps it from passing as a left-out optional member.
                    named = member->is_string() ? member->get<std::string>() : member->dump();
                }
            }
            // Only a left-out member is excused. For ScenePileTargeted, a missing SourcePlayerID
            // is accepted here, while one naming another player goes on to the comparison and is
            // refused.
            if (!named && field->mOptional) {
                IngestionVerdict verdict;
                verdict.mAccepted = true;
                verdict.mSenderSeat = *seat;
                return verdict;
            }
        }
        // Example: seat 2 holds player "u7". A RobEndsAction from seat 2 whose Content names "u9"
        // is refused, and so is one that names nobody.
        if (!named || *named != player) {
            return Refuse(name + " from seat " + std::to_string(*seat) + " names " +
                              (named ? "player " + *named : std::string("no player")) +
                              ", not the seat's own player",
                          *seat);
        }
    }
    IngestionVerdict verdict;
    verdict.mAccepted = true;
    verdict.mSenderSeat = *seat;
    return verdict;
}

// No seat or player is compared on this route, and classes descending from the server's own action
// class are allowed, unlike in a seat's relay.
IngestionVerdict QVSocketIngestion::CheckServerMessage(const ordered_json& envelope) {
    if (!envelope.is_object()) {
        return Refuse("the server's action is not a JSON object");
    }
    const std::string name = ActionNameOf(envelope);
    if (name.empty()) {
        return Refuse("the server's action has no \"Action\" text");
    }
    if (!GameplayEngine::EngineActionAPIs::IsReceivableActionClass(name)) {
        return Refuse(name + " is not an action that may be received");
    }
    IngestionVerdict verdict;
    verdict.mAccepted = true;
    return verdict;
}

IngestionVerdict QVSocketIngestion::CheckMessageText(const std::string& message, const RoomSeatPlayers& seats,
                                                     ordered_json& envelope) {
    // With exceptions switched off, malformed text gives a discarded value instead of throwing, so
    // bad input ends as an ordinary refusal.
    ordered_json parsed = ordered_json::parse(message, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return Refuse("the message is not a JSON object");
    }
    auto action = parsed.find("clientAction");
    if (action == parsed.end() || !action->is_object()) {
        return Refuse("the message has no clientAction object");
    }
    auto number = action->find("clientActionID");
    // The type is tested first because reading a number out of another JSON type throws.
    if (number == action->end() || !number->is_number_integer()) {
        return Refuse("the message has no clientActionID number");
    }
    // Only presence is tested here; a null or other non-object is refused by the check of the
    // chosen route.
    auto data = action->find("data");
    if (data == action->end()) {
        return Refuse("the message carries no action");
    }
    IngestionVerdict verdict;
    const auto id = number->get<int64_t>();
    if (id == SEAT_RELAY) {
        auto initUser = action->find("initUser");
        // A relay must name exactly one sender. With [1, 2], an empty list or no initUser, the
        // sender becomes JSON null, which CheckSeatRelay refuses as not being a seat.
        const ordered_json sender = initUser != action->end() && initUser->is_array() && initUser->size() == 1
                                        ? (*initUser)[0]
                                        : ordered_json();
        verdict = CheckSeatRelay(sender, *data, seats);
    } else if (id == SERVER_RESULT) {
        verdict = CheckServerMessage(*data);
    } else {
        return Refuse("message number " + std::to_string(id) + " carries no engine action");
    }
    // The caller's envelope is written only after acceptance, so a refusal leaves it as it was.
    // Moving is fine at this point because the verdict holds its own copies of the texts.
    if (verdict.mAccepted) {
        envelope = std::move(*data);
    }
    return verdict;
}

bool QVSocketIngestion::Ingest(const std::string& message, const RoomSeatPlayers& seats,
                               GameplayEngine::EngineActionQueueManager& queue,
                               const std::string& logChannel) {
    ordered_json envelope;
    const IngestionVerdict verdict = CheckMessageText(message, seats, envelope);
    if (!verdict.mAccepted) {
        QVLogger::Error("Dropped a relayed action: " + verdict.mReason, logChannel);
        return false;
    }
    // This is reached only with an accepted envelope; keep the verdict test ahead of it, since the
    // queue is told that the data comes from the server.
    queue.InsertActionDataFromServer(envelope, "TO_INVALID");
    return true;
}

} // namespace PalaceClient
