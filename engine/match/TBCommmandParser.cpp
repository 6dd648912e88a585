#include "engine/match/TBCommmandParser.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine {

namespace {

using ordered_json = nlohmann::ordered_json;

std::mutex& ServerLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<ASInstance>& ServerForTestbed() {
    static std::shared_ptr<ASInstance> instance;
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

void AddRecord(TBCommandList& list, const ordered_json& record, int index, const std::string& where) {
    try {
        TBCommmandParser::AddInfoToCmdList(list, record, index, "Default");
    } catch (const std::exception& failure) {
        throw QVException(where + ": " + failure.what());
    }
}

} // namespace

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

    int64_t timestamp = TBCommand::INVALID_TIMESTAMP_VALUE;
    if (auto it = record.find("Timestamp"); it != record.end()) {
        if (!it->is_number_integer() || QVDataReader::GetNumberKind(*it) == JsonNumberKind::Double) {
            throw QVException("the record's \"Timestamp\" must be a whole number, got " + it->dump());
        }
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
        command = std::make_shared<ToServerActionCommand>(content, fromIt->get<std::string>(), index,
                                                          GetASInstance());
    } else if (type == TYPE_CHECK) {
        command = std::make_shared<CheckCommand>(content, index);
    } else if (type == TYPE_WAIT) {
        command = std::make_shared<WaitCommand>(content, index, category);
    } else if (type == TYPE_CALL) {
        command = std::make_shared<CallCommand>(content, index);
    } else {
        command = std::make_shared<SetAttributeCommand>(content, index);
    }
    command->SetTimestamp(timestamp);
    list.push_back(std::move(command));
}

TBCommandList TBCommmandParser::ParseCommandText(const std::string& rawText, const std::string& source) {
    // A byte-order mark is not part of the text: the first real character decides the form.
    const std::string text = rawText.rfind("\xEF\xBB\xBF", 0) == 0 ? rawText.substr(3) : rawText;
    TBCommandList list;
    if (!text.empty() && text.front() == '[') {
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
            AddRecord(list, records[j], static_cast<int>(j), source + ": record " + std::to_string(j));
        }
        return list;
    }
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    int index = 0;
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
            ordered_json record;
            try {
                record = ordered_json::parse(line);
            } catch (const ordered_json::parse_error& error) {
                throw QVException(where + ": the record is not valid JSON: " + error.what());
            }
            AddRecord(list, record, index, where);
            ++index;
        }
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return list;
}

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
    TBCommand::CleanCommandList();
    QVLogger::Debug("Read commandlist from: " + path);
    TBCommand::SetTestbedCommandList(ReadCommandList(path));
}

void TBCommmandParser::SetASInstance(std::shared_ptr<ASInstance> instance) {
    std::lock_guard<std::mutex> guard(ServerLock());
    ServerForTestbed() = std::move(instance);
}

std::shared_ptr<ASInstance> TBCommmandParser::GetASInstance() {
    std::lock_guard<std::mutex> guard(ServerLock());
    return ServerForTestbed();
}

} // namespace GameplayEngine
