#pragma once

#include "engine/foundation/QVString.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace GameplayEngine {

// The kind of an in-match text: it chooses the pool of tip slots the text is shown in.
enum class MessageType { NORMAL = 0, PHASE = 1, UNREPEATABLE = 2 };

// One text of the in-match text table.
struct MessageEntity {
    // A format with {0}, {1}, ... placeholders where the caller gives arguments.
    std::string mText;
    MessageType mType = MessageType::NORMAL;
};

// The in-match text table (csv/InGameStringResources.csv): key, text, type after one header row.
class MessageReader {
public:
    static constexpr std::string_view MESSAGE_TABLE_PATH = "csv/InGameStringResources.csv";

    // Builds a new text table from the file's text and publishes it. A key that occurs twice, a key,
    // text or type cell that the table reader did not take as text (unless quoted), or a row with fewer
    // than three cells fails the load (QVException naming the file and line) and keeps the old table.
    static void InitStringResources(std::string_view infoCSV,
                                    std::string_view sourceName = MESSAGE_TABLE_PATH);

    // The entity; for a key that is not in the table, a new entity "Invalid_" + key of type NORMAL
    // (not added to the table).
    static MessageEntity GetMessageEntity(const std::string& key);
    // The text, or the key itself when it is not in the table.
    static std::string GetString(const std::string& key);
    // The text with its placeholders filled from the arguments, or empty text when the key is not in
    // the table.
    static std::string GetString(const std::string& key, const QVArgList& arguments);

    static bool HasKey(const std::string& key);

    // "NORMAL", "PHASE" and "UNREPEATABLE" (exact letter case); anything else is NORMAL.
    static MessageType ParseMessageType(std::string_view text);

    using Table = std::unordered_map<std::string, MessageEntity>;
    // The current table.
    static const Table& GetTable();
};

} // namespace GameplayEngine
