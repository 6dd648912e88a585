#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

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

    // Makes the command of one record and appends it to the list; the index is the record's position. A
    // record of an unknown type appends nothing. Raises QVException for a malformed record.
    static void AddInfoToCmdList(TBCommandList& list, const nlohmann::ordered_json& record, int index,
                                 const std::string& category);

    // The local game server that "ToServerAction" records address; null until set.
    static void SetASInstance(std::shared_ptr<ASInstance> instance);
    static std::shared_ptr<ASInstance> GetASInstance();
};

} // namespace GameplayEngine
