/*
 * Turns command-list text into a list of command objects, from one JSON array or from JSON objects
 * on separate lines. File reads and text parses end in one text parser, which finds where a record
 * stands, runs an optional check on it and then has its command built and appended. The checked
 * entry points supply that check, which validates the record and gathers a summary of the script
 * on the way; the plain ones rely on the builder's own tests. A record that fails is reported with
 * its source and line in front. The server sink is shared under a mutex and has to be set before
 * the parse that uses it.
 */
#include "engine/match/TBCommmandParser.h"

#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/Constants.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/match/UICommands.h"

namespace GameplayEngine {

namespace {

using ordered_json = nlohmann::ordered_json;

// Guards the sink pointer below. Both are statics inside functions, so each is built on its first
// use, whichever code calls first.
std::mutex& ServerLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IServerActionSink>& ServerForTestbed() {
    static std::shared_ptr<IServerActionSink> instance;
    return instance;
}

// The 1-based line of a byte offset, for messages about the array form.
std::size_t LineOfOffset(const std::string& text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
        }
    }
    return line;
}

using RecordCheck = std::function<void(const ordered_json& record, const std::string& where)>;

void AddRecord(TBCommandList& list, const ordered_json& record, int index, const std::string& where,
               const RecordCheck* check = nullptr) {
    // The check runs before the command is made, so a record it refuses does not reach the list.
    // Catching std::exception rather than one class means that a type error of the JSON library
    // gets the same position prefix and also leaves as a QVException.
    try {
        if (check != nullptr) {
            (*check)(record, where);
        }
        TBCommmandParser::AddInfoToCmdList(list, record, index, "Default");
    } catch (const std::exception& failure) {
        throw QVException(where + ": " + failure.what());
    }
}

bool IsDecimalNumberText(const std::string& text) {
    // The length test comes before the conversion because ten digits always fit the 64-bit result
    // of std::stoll. The last test then sets the 32-bit limit: "2147483647" passes and
    // "2147483648" does not. Leading zeros are accepted within the ten characters; a sign or a
    // blank is not.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return std::stoll(text) <= INT32_MAX;
}

// A "Card_<n>" text must carry an index from 0 that fits 32 bits.
void CheckCardIDText(const std::string& text, const std::string& what) {
    constexpr std::string_view PREFIX = "Card_";
    // Only the text behind the prefix is tested: "Card_12" passes on "12", while "Card_" leaves an
    // empty text and "Card_-1" a sign, and both are refused. A text without the prefix is let
    // through unchecked.
    if (text.rfind(PREFIX, 0) == 0 && !IsDecimalNumberText(text.substr(PREFIX.size()))) {
        throw QVException(what + " names the card \"" + text +
                          "\", whose index is not a whole number from 0 that fits 32 bits");
    }
}

bool IsKnownCardClass(const std::string& type) {
    return type == "DefaultCard" || ClassicCardInfoReader::GetCardTypeFromName(type).has_value();
}

// The cards and players an action's content names: card objects ({"Type", "Index"}) of known classes
// with indices from 0, and player IDs that are decimal numbers. Walked without recursion.
void CheckActionContent(const ordered_json& content) {
    // The last child pushed is looked at first, so with several faults the one reported need not
    // be the first in the text. The pointers stay valid because nothing changes the content during
    // the walk.
    std::vector<const ordered_json*> pending{&content};
    while (!pending.empty()) {
        const ordered_json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            // Only an object with both keys counts as a card; an "Index" alone is not tested. The
            // children of a card are still walked below, so cards nested in it are checked too.
            if (auto index = value->find("Index"); index != value->end() && value->contains("Type")) {
                const std::optional<int> number =
                    index->is_number_integer() && QVDataReader::GetNumberKind(*index) == JsonNumberKind::Int
                        ? std::optional<int>(index->get<int>())
                        : std::nullopt;
                if (!number || *number < 0) {
                    throw QVException(
                        "a card's \"Index\" must be a whole number from 0 that fits 32 bits, got " +
                        index->dump());
                }
                const ordered_json& type = (*value)["Type"];
                if (!type.is_string() || !IsKnownCardClass(type.get<std::string>())) {
                    throw QVException("a card names the class " + type.dump() +
                                      ", which is not in the card table");
                }
            }
            for (const char* key : {"playerID", "PlayerID"}) {
                auto id = value->find(key);
                if (id == value->end()) {
                    continue;
                }
                const bool number =
                    id->is_number_integer() && QVDataReader::GetNumberKind(*id) == JsonNumberKind::Int;
                // The sign is cut off and the rest tested as digits: "-5" passes on "5", and a
                // lone "-" fails because more than one character is needed. The 32-bit bound
                // applies to the digits, so the lowest text accepted is "-2147483647".
                const bool text = id->is_string() &&
                                  (IsDecimalNumberText(id->get<std::string>()) ||
                                   (id->get<std::string>().size() > 1 && id->get<std::string>()[0] == '-' &&
                                    IsDecimalNumberText(id->get<std::string>().substr(1))));
                if (!number && !text) {
                    throw QVException(std::string("\"") + key + "\" must be a decimal player ID, got " +
                                      id->dump());
                }
            }
        }
        if (value->is_structured()) {
            for (const ordered_json& child : *value) {
                pending.push_back(&child);
            }
        }
    }
}

void CheckEnvelope(const ordered_json& envelope, const std::string& type) {
    auto name = envelope.find("Action");
    if (name == envelope.end() || !name->is_string()) {
        throw QVException("the " + type + " record needs a text \"Action\"");
    }
    // The record carries the bare class name, while the registry is asked for the name with the
    // namespace in front. CheckWait does the same for an awaited action.
    if (!Actions::ActionRegistry::Contains(std::string(Constants::ACTION_NAMESPACE) +
                                           name->get<std::string>())) {
        throw QVException("the " + type + " record names the unknown action class " +
                          name->get<std::string>());
    }
    auto target = envelope.find("TargetID");
    if (target == envelope.end() || !(target->is_string() || target->is_number_integer())) {
        throw QVException("the " + type + " record needs a \"TargetID\" text or number");
    }
    if (auto tick = envelope.find("Tick"); tick != envelope.end() && !tick->is_number_integer()) {
        throw QVException("the " + type + " record's \"Tick\" must be a whole number, got " + tick->dump());
    }
    if (auto content = envelope.find("Content"); content != envelope.end()) {
        // An action without content is recorded with the empty text.
        const bool empty =
            content->is_null() || (content->is_string() && content->get<std::string>().empty());
        if (!content->is_object() && !empty) {
            throw QVException("the " + type + " record's action \"Content\" must be an object, got " +
                              content->dump());
        }
        if (content->is_object()) {
            CheckActionContent(*content);
        }
    }
}

void CheckCall(const ordered_json& content) {
    auto call = content.find("Call");
    if (call == content.end() || !call->is_string()) {
        throw QVException("the Call record needs a text \"Call\"");
    }
    if (!TBCallCommands::Has(call->get<std::string>())) {
        throw QVException("the Call record names the unknown operation " + call->get<std::string>());
    }
    auto target = content.find("TargetID");
    if (target == content.end() || !target->is_string()) {
        throw QVException("the Call record needs a text \"TargetID\"");
    }
    CheckCardIDText(target->get<std::string>(), "the Call record's \"TargetID\"");
    if (auto args = content.find("Args"); args != content.end() && !args->is_null()) {
        if (!args->is_array()) {
            throw QVException("the Call record's \"Args\" must be an array, got " + args->dump());
        }
        for (const ordered_json& arg : *args) {
            if (arg.is_string()) {
                CheckCardIDText(arg.get<std::string>(), "the Call record's \"Args\"");
            } else if (!(arg.is_boolean() || arg.is_number())) {
                throw QVException(
                    "the Call record's \"Args\" hold only texts, numbers and truth values, got " +
                    arg.dump());
            }
        }
    }
    if (auto support = content.find(UICommands::COMPUTER_SUPPORT_KEY);
        support != content.end() && !support->is_boolean()) {
        throw QVException("the Call record's \"" + std::string(UICommands::COMPUTER_SUPPORT_KEY) +
                          "\" must be true or false, got " + support->dump());
    }
    if (auto state = content.find(UICommands::RAND_STATE_KEY); state != content.end()) {
        // A wrong size keeps the loop from starting, and the first bad word ends it, so the
        // indexing stays within the four elements. The words are compared at 64 bits, so
        // 4294967296 is refused rather than cut down to 0.
        bool words = state->is_array() && state->size() == 4;
        for (std::size_t i = 0; words && i < 4; ++i) {
            const ordered_json& word = (*state)[i];
            words =
                word.is_number_integer() &&
                (word.is_number_unsigned() ? word.get<uint64_t>() <= UINT32_MAX
                                           : word.get<int64_t>() >= 0 && word.get<int64_t>() <= UINT32_MAX);
        }
        if (!words) {
            throw QVException("the Call record's \"" + std::string(UICommands::RAND_STATE_KEY) +
                              "\" must be four whole numbers from 0 to 4294967295, got " + state->dump());
        }
    }
}

void CheckWait(const ordered_json& content) {
    if (auto time = content.find("TimeMS"); time != content.end()) {
        // A value above INT64_MAX turns negative when read as int64_t, so the lower bound refuses
        // it along with real negatives. Both keys of a Wait are optional, and a record with
        // neither passes.
        if (!time->is_number_integer() || time->get<int64_t>() < 0 || time->get<int64_t>() > 3600000) {
            throw QVException("the Wait record's \"TimeMS\" must be a whole number from 0 to 3600000, got " +
                              time->dump());
        }
    }
    if (auto awaited = content.find("WaitForAction"); awaited != content.end()) {
        if (!awaited->is_string() ||
            !Actions::ActionRegistry::Contains(std::string(Constants::ACTION_NAMESPACE) +
                                               awaited->get<std::string>())) {
            throw QVException("the Wait record waits for " + awaited->dump() + ", which is no action class");
        }
    }
}

} // namespace

// The command is appended in the last step, so a record that raises leaves the list as it was. A
// missing or unknown "Type" returns before "Content" is looked at; in a checked read, a missing
// one has already been refused by the check.
void TBCommmandParser::AddInfoToCmdList(TBCommandList& list, const ordered_json& record, int index,
                                        const std::string& category) {
    if (!record.is_object()) {
        throw QVException("a command record must be a JSON object, got " + record.dump());
    }
    auto typeIt = record.find("Type");
    if (typeIt == record.end() || !typeIt->is_string()) {
        QVLogger::Debug("Command record " + std::to_string(index) + " has no text \"Type\" and is skipped");
        return;
    }
    const std::string type = typeIt->get<std::string>();
    const bool known = type == TYPE_ACTION || type == TYPE_TO_SERVER_ACTION || type == TYPE_CHECK ||
                       type == TYPE_WAIT || type == TYPE_CALL || type == TYPE_SET_ATTR;
    if (!known) {
        QVLogger::Debug("Command record " + std::to_string(index) + " of type " + type + " is skipped");
        return;
    }
    auto contentIt = record.find("Content");
    if (contentIt == record.end() || !contentIt->is_object()) {
        throw QVException("the " + type + " record needs an object \"Content\"");
    }
    const ordered_json& content = *contentIt;

    // This marker stays when the record has no stamp. Negative ticks pass here; the range from 0
    // to MAX_TIMESTAMP is enforced by the checked read only.
    int64_t timestamp = TBCommand::INVALID_TIMESTAMP_VALUE;
    if (auto it = record.find("Timestamp"); it != record.end()) {
        if (!it->is_number_integer() || QVDataReader::GetNumberKind(*it) == JsonNumberKind::Double) {
            throw QVException("the record's \"Timestamp\" must be a whole number, got " + it->dump());
        }
        // This has to come before the read as int64_t, which would turn such a value negative:
        // 9223372036854775808 would become the lowest 64-bit number.
        if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
            throw QVException("the record's \"Timestamp\" does not fit 64 bits: " + it->dump());
        }
        timestamp = it->get<int64_t>();
    }

    TBCommandPtr command;
    if (type == TYPE_ACTION) {
        command = std::make_shared<ActionCommand>(content, index);
    } else if (type == TYPE_TO_SERVER_ACTION) {
        auto fromIt = record.find("From");
        if (fromIt == record.end() || !fromIt->is_string()) {
            throw QVException("the ToServerAction record needs a text \"From\"");
        }
        // The sink is fetched now, at parse time, so a server set by SetASInstance later is not
        // the one passed to this command.
        command = std::make_shared<ToServerActionCommand>(content, fromIt->get<std::string>(), index,
                                                          GetServerSink());
    } else if (type == TYPE_CHECK) {
        command = std::make_shared<CheckCommand>(content, index);
    } else if (type == TYPE_WAIT) {
        command = std::make_shared<WaitCommand>(content, index, category);
    } else if (type == TYPE_CALL) {
        command = std::make_shared<CallCommand>(content, index);
    } else {
        // The test against the known types above leaves only "SetAttribute" for this branch. A
        // type added there without a branch of its own would end up here.
        command = std::make_shared<SetAttributeCommand>(content, index);
    }
    command->SetTimestamp(timestamp);
    list.push_back(std::move(command));
}

namespace {

TBCommandList ParseText(const std::string& rawText, const std::string& source, const RecordCheck* check);

} // namespace

TBCommandList TBCommmandParser::ParseCommandText(const std::string& rawText, const std::string& source) {
    return ParseText(rawText, source, nullptr);
}

TBCommandList TBCommmandParser::ParseCheckedCommandText(const std::string& text, const std::string& source,
                                                        bool replay, ScriptSummary* summary) {
    // The check below holds these locals by reference. That works because ParseText calls it only
    // while this function is still running.
    ScriptSummary seen;
    std::size_t records = 0;
    std::vector<std::string> skipped;
    const RecordCheck check = [&](const ordered_json& record, const std::string& where) {
        ++records;
        if (!record.is_object()) {
            throw QVException("a command record must be a JSON object, got " + record.dump());
        }
        auto typeIt = record.find("Type");
        if (typeIt == record.end() || !typeIt->is_string()) {
            throw QVException("a command record needs a text \"Type\"");
        }
        const std::string type = typeIt->get<std::string>();
        if (replay && type != TYPE_CALL && type != TYPE_ACTION) {
            throw QVException("a replay holds only Call and Action records, got a " + type + " record");
        }
        if (auto it = record.find("Timestamp"); it != record.end()) {
            if (!it->is_number_integer() || QVDataReader::GetNumberKind(*it) == JsonNumberKind::Double ||
                (it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(MAX_TIMESTAMP)
                                          : (it->get<int64_t>() < 0 || it->get<int64_t>() > MAX_TIMESTAMP))) {
                throw QVException("the record's \"Timestamp\" must be a tick from 0 to " +
                                  std::to_string(MAX_TIMESTAMP) + ", got " + it->dump());
            }
        }
        auto contentIt = record.find("Content");
        // A known type without an object "Content" passes here without complaint, because
        // AddInfoToCmdList runs next on the same record and raises the error. That is why the last
        // branch lists the known types again: only an unknown type counts as skipped.
        const bool hasContent = contentIt != record.end() && contentIt->is_object();
        if (type == TYPE_CALL && hasContent) {
            CheckCall(*contentIt);
            // Only the first Call fixes the answer, from what was seen so far. MatchInitAction and
            // then a Call gives mSetUpBeforeFirstCall true; a Call and then MatchInitAction gives
            // false, while mHasSetUp still ends true.
            if (seen.mFirstCallWhere.empty()) {
                seen.mFirstCallWhere = where;
                seen.mSetUpBeforeFirstCall = seen.mHasSetUp;
            }
        } else if ((type == TYPE_ACTION || type == TYPE_TO_SERVER_ACTION) && hasContent) {
            CheckEnvelope(*contentIt, type);
            const std::string name = (*contentIt)["Action"].get<std::string>();
            if (type == TYPE_ACTION && (name == "MatchInitAction" || name == "ReconnectAction")) {
                seen.mHasSetUp = true;
            }
        } else if (type == TYPE_WAIT && hasContent) {
            CheckWait(*contentIt);
        } else if (type != TYPE_CHECK && type != TYPE_SET_ATTR && type != TYPE_TO_SERVER_ACTION &&
                   type != TYPE_ACTION && type != TYPE_CALL && type != TYPE_WAIT) {
            skipped.push_back(type);
        }
    };
    TBCommandList list = ParseText(text, source, &check);
    // A known type either appends a command or raises, so an empty list with records counted means
    // that all of them were of unknown types. Two such records, the first of type "Foo", give "2
    // records, none of a known type (the first is of type "Foo")".
    if (list.empty()) {
        std::string why = records == 0 ? "no record (a record is a JSON object on a line, or an element of a "
                                         "JSON array)"
                                       : std::to_string(records) + (records == 1 ? " record" : " records") +
                                             ", none of a known type";
        if (!skipped.empty()) {
            why += " (the first is of type \"" + skipped.front() + "\")";
        }
        throw QVException(source + ": the command list holds " + why);
    }
    if (seen.mFirstCallWhere.empty()) {
        // Without a click nothing needs the match to be set up.
        seen.mSetUpBeforeFirstCall = true;
    }
    if (summary != nullptr) {
        *summary = seen;
    }
    return list;
}

TBCommandList TBCommmandParser::ReadCheckedCommandList(const std::string& path, bool replay,
                                                       ScriptSummary* summary) {
    // Binary mode keeps the file's bytes as they are; ParseText removes the "\r" of a line end
    // itself.
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw QVException("Cannot read the command list " + path);
    }
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw QVException("Cannot read the command list " + path);
    }
    return ParseCheckedCommandText(text, path, replay, summary);
}

namespace {

TBCommandList ParseText(const std::string& rawText, const std::string& source, const RecordCheck* check) {
    // A byte-order mark is not part of the text: the first real character decides the form.
    const std::string text = rawText.rfind("\xEF\xBB\xBF", 0) == 0 ? rawText.substr(3) : rawText;
    TBCommandList list;
    // Only the very first character decides, so a blank or an empty line before the "[" sends the
    // text to the line form. The depth is tested on the raw text, before the parser builds a tree
    // from it.
    if (!text.empty() && text.front() == '[') {
        JsonLimits::RequireTextWithinDepth(text, source);
        ordered_json records;
        try {
            records = ordered_json::parse(text);
        } catch (const ordered_json::parse_error& error) {
            throw QVException(source + ":" + std::to_string(LineOfOffset(text, error.byte)) +
                              ": the command list is not a valid JSON array: " + error.what());
        }
        if (!records.is_array()) {
            throw QVException(source + ": the command list is not a JSON array");
        }
        for (std::size_t j = 0; j < records.size(); ++j) {
            // The index is the element's position, so an element of an unknown type uses up a
            // number too. The pointer "/2" addresses the third element, whose line is looked up in
            // the text for the message.
            AddRecord(list, records[j], static_cast<int>(j),
                      source + ":" +
                          std::to_string(JsonLimits::LineOfPointer(text, "/" + std::to_string(j))) +
                          ": record " + std::to_string(j),
                      check);
        }
        return list;
    }
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    int index = 0;
    // Less-or-equal gives an empty text, or the rest behind a final line break, one pass with an
    // empty line, and the test at the end stops the loop. For "{}\n" the passes see "{}" and then
    // "".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++lineNumber;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find('{') != std::string::npos) {
            const std::string where = source + ":" + std::to_string(lineNumber);
            JsonLimits::RequireTextWithinDepth(line, source, lineNumber);
            ordered_json record;
            try {
                record = ordered_json::parse(line);
            } catch (const ordered_json::parse_error& error) {
                throw QVException(where + ": the record is not valid JSON: " + error.what());
            }
            AddRecord(list, record, index, where, check);
            ++index;
        }
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return list;
}

} // namespace

TBCommandList TBCommmandParser::ReadCommandList(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw QVException("Cannot read the command list " + path);
    }
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw QVException("Cannot read the command list " + path);
    }
    return ParseCommandText(text, path);
}

void TBCommmandParser::ParseCommandList(const std::string& path) {
    // The old list goes before the file is read, so a read that raises leaves no former script
    // behind to be played.
    TBCommand::CleanCommandList();
    QVLogger::Debug("Read commandlist from: " + path);
    TBCommand::SetTestbedCommandList(ReadCommandList(path));
}

void TBCommmandParser::SetASInstance(std::shared_ptr<IServerActionSink> server) {
    std::lock_guard<std::mutex> guard(ServerLock());
    // A replaced sink is released while the lock is held. If this was its last owner, its
    // destructor runs here and must not call back into SetASInstance or GetServerSink.
    ServerForTestbed() = std::move(server);
}

std::shared_ptr<IServerActionSink> TBCommmandParser::GetServerSink() {
    std::lock_guard<std::mutex> guard(ServerLock());
    // The caller gets its own shared pointer, so the sink stays alive for it even when another one
    // is set meanwhile.
    return ServerForTestbed();
}

} // namespace GameplayEngine
