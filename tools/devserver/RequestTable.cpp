/*
 * Parses comma-separated rows of request names and URL paths into a lookup map and a list in row
 * order, and gives up on the whole table at the first bad row. FromFile passes the file's bytes to
 * FromText, PathOf looks a name up, and ApplyPrefix rewrites a path for one API prefix.
 * ApplyPrefix replaces text anywhere in a path, so it depends on the row check that "client"
 * occurs once, as the first element.
 */
#include "tools/devserver/RequestTable.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Palace::DevServer {

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Counts matches that do not overlap. The word must not be empty, or the search would not move on.
size_t CountOf(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so replacing "client" by "client" ends too.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

RequestTable RequestTable::FromText(const std::string& text, const std::string& sourceName) {
    RequestTable table;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        // The first line is dropped whatever it holds. Skipped lines are still counted, so the row
        // in a message is the line number in the file.
        if (number == 1 || line.empty()) {
            continue;
        }
        const std::string where = sourceName + " row " + std::to_string(number);
        const auto comma = line.find(',');
        if (comma == std::string::npos) {
            throw std::runtime_error(where + ": a request name and a path are needed");
        }
        const std::string name = Trim(line.substr(0, comma));
        const std::string path = Trim(line.substr(comma + 1));
        // A third cell would end up inside the path, so a second comma refuses the row. Quotes
        // have no special meaning here.
        if (name.empty() || path.empty() || path.find(',') != std::string::npos) {
            throw std::runtime_error(where + ": a request name and a path are needed");
        }
        if (path[0] != '/') {
            throw std::runtime_error(where + ": the path " + path + " does not start with /");
        }
        for (char c : path) {
            const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '_' || c == '-' || c == '/';
            if (!fine) {
                throw std::runtime_error(where + ": the path " + path + " holds a character routes do not take");
            }
        }
        // The client's address rule replaces every "client" in a path, so a second one (or one inside
        // another word) would be rewritten too and the request would miss its route.
        if (path.rfind("/client/", 0) != 0 || CountOf(path, "client") != 1) {
            throw std::runtime_error(where + ": \"client\" must be the path's first element and appear only there: " +
                                     path);
        }
        // emplace leaves an existing entry alone and reports false. The list grows only after that
        // check, so map and list hold the same names.
        if (!table.mPaths.emplace(name, path).second) {
            throw std::runtime_error(where + ": the request " + name + " is listed twice");
        }
        table.mNames.push_back(name);
    }
    return table;
}

RequestTable RequestTable::FromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("Cannot read the request-path table " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return FromText(text.str(), path);
}

std::string RequestTable::ApplyPrefix(const std::string& path, const std::string& apiPrefix) {
    std::string result = ReplaceAll(path, "client", apiPrefix);
    // With "client" the first replacement changes nothing and only this step counts:
    // "/client/matchmaking/a/" becomes "/client/a/", while the prefix "x" gives
    // "/x/matchmaking/a/".
    if (apiPrefix == "client") {
        result = ReplaceAll(result, "matchmaking/", "");
    }
    return result;
}

const std::string& RequestTable::PathOf(const std::string& name) const {
    auto found = mPaths.find(name);
    if (found == mPaths.end()) {
        throw std::out_of_range("The request-path table has no request " + name);
    }
    return found->second;
}

} // namespace Palace::DevServer
