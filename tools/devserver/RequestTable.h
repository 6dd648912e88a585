#pragma once

#include <map>
#include <string>
#include <vector>

namespace Palace::DevServer {

// The request-path table the client ships (csv/requestUrl.csv: a header row, then request name and URL
// path). The stand-in routes from this same table, so the client's paths and the server's routes
// cannot drift apart.
class RequestTable {
public:
    // Reads the table text. A row without two cells, a repeated name, a path that does not start with
    // "/" or holds anything but letters, digits, '_', '-' and '/', and a path in which "client" is not
    // exactly its first element are refused with std::runtime_error naming the row.
    static RequestTable FromText(const std::string& text, const std::string& sourceName);
    static RequestTable FromFile(const std::string& path);

    // The path of a request as the client's address rule makes it for an API prefix: every "client"
    // becomes the prefix, and with the prefix "client" every "matchmaking/" is dropped.
    static std::string ApplyPrefix(const std::string& path, const std::string& apiPrefix);

    const std::map<std::string, std::string>& Paths() const { return mPaths; }
    const std::vector<std::string>& Names() const { return mNames; }
    // Throws std::out_of_range for a name the table does not hold.
    const std::string& PathOf(const std::string& name) const;

private:
    std::map<std::string, std::string> mPaths;
    std::vector<std::string> mNames;
};

} // namespace Palace::DevServer
