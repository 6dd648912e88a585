#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/match/IServerActionSink.h"
#include "engine/match/TBCommand.h"

namespace GameplayEngine {

class ASInstance;

// Reads command-list files and makes the command of each record.
//
// A file whose first character is "[" is one JSON array of records; any other file holds one record on
// each line that contains "{" (the replay log's form), and its other lines are skipped. A record is
// {"Timestamp": tick (optional), "Type": ..., "Content": {...}, "From": ... (only "ToServerAction")}; a
// record of an unknown type makes no command.
//
// Scripts come from outside the process, so a malformed file never half-loads: a line that is not JSON,
// a record that is not an object, a known type without an object "Content" or a timestamp that is not a
// whole number raises a QVException naming the file and the line (or the array element), and the
// test-bed list is left empty.
class TBCommmandParser {
public:
    static constexpr const char* TYPE_CALL = "Call";
    static constexpr const char* TYPE_ACTION = "Action";
    static constexpr const char* TYPE_TO_SERVER_ACTION = "ToServerAction";
    static constexpr const char* TYPE_CHECK = "Check";
    static constexpr const char* TYPE_WAIT = "Wait";
    static constexpr const char* TYPE_SET_ATTR = "SetAttribute";

    // Replaces the test-bed command list by the commands of the file. A file that cannot be read raises
    // a QVException naming it.
    static void ParseCommandList(const std::string& path);
    // The commands of a file, without touching the test-bed list.
    static TBCommandList ReadCommandList(const std::string& path);
    // The commands of a text; `source` names it in error messages.
    static TBCommandList ParseCommandText(const std::string& text, const std::string& source);

    // What a checked read learned about a script besides its commands.
    struct ScriptSummary {
        // Where the first "Call" record is ("" when there is none), and whether an "Action" record of
        // the match's set-up (MatchInitAction or ReconnectAction) comes before it (true without a Call).
        std::string mFirstCallWhere;
        bool mSetUpBeforeFirstCall = false;
        bool mHasSetUp = false;
    };
    // The largest tick a record's "Timestamp" may carry (about a thousand years of play), so that the
    // runner's differences of two timestamps can never overflow.
    static constexpr int64_t MAX_TIMESTAMP = int64_t{1} << 40;

    // The commands of a test-bed or replay file, every record checked at load so that a broken script
    // fails before its match starts, naming the file and the line: the record's type and timestamp (a
    // tick from 0 to MAX_TIMESTAMP), a "Call" naming a known operation with a text target and an array of
    // arguments, an "Action" naming a registered action class with a target, cards of known classes with
    // indices from 0 (also "Card_<n>" targets and arguments), player IDs that are decimal numbers, and
    // waits of a known action or a time from 0 to an hour. A replay holds only "Call" and "Action"
    // records; anything else is refused. A file that yields no command at all (empty, garbage, or records
    // of unknown types only) is refused too.
    static TBCommandList ReadCheckedCommandList(const std::string& path, bool replay,
                                                ScriptSummary* summary = nullptr);
    static TBCommandList ParseCheckedCommandText(const std::string& text, const std::string& source,
                                                 bool replay, ScriptSummary* summary = nullptr);

    // Makes the command of one record and appends it to the list; the index is the record's position. A
    // record of an unknown type appends nothing. Raises QVException for a malformed record.
    static void AddInfoToCmdList(TBCommandList& list, const nlohmann::ordered_json& record, int index,
                                 const std::string& category);

    // The local game server that "ToServerAction" records address (any server action sink); null until
    // set.
    static void SetASInstance(std::shared_ptr<IServerActionSink> server);
    static std::shared_ptr<IServerActionSink> GetServerSink();
};

} // namespace GameplayEngine
