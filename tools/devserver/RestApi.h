#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace Palace::DevServer {

class Database;
class RequestTable;
class RestControl;
class RoomServer;
class ReplayStorage;

struct RestSettings {
    // Polls of "waitforroom" until the ticket names the room server (1: the first poll does).
    int mRoomWaitPolls = 1;
    // The team-chat token handed out in sign-in answers as "slackKey".
    std::string mChatToken;
    // Client versions below this one get "INVALID_CLIENT_VERSION" (dotted numbers).
    std::string mMinimumClientVersion = "0.0.0";
    // Which storage kind the replay authorisation hands out: "aliOSS" or "awsS3".
    std::string mStorageType = "aliOSS";
    std::string mReplayBucket = "palace-replays";
};

// A form request as the REST stand-in received it: its name (from the route) and its fields in the
// order they came, URL-encoded or multipart alike.
struct FormRequest {
    std::string mName;
    std::vector<std::pair<std::string, std::string>> mFields;

    bool Has(const std::string& field) const;
    // The first value of a field, or the empty text.
    std::string Get(const std::string& field) const;
};

// The game's REST API over the seeded database: one route per request of the request-path table (for
// the API prefixes "client" and "tambrisk", by the client's own address rule), each answering the
// envelope {"result", "message", ...} with the members its callers read. Faults and the request record
// come from the RestControl.
class RestApi {
public:
    RestApi(Database& db, const RequestTable& table, RestControl& control, RestSettings settings,
            RoomServer* rooms, ReplayStorage* storage);
    ~RestApi();
    RestApi(const RestApi&) = delete;
    RestApi& operator=(const RestApi&) = delete;

    void Mount(httplib::Server& server);

    // The request names this stand-in answers (every name of the table must be one of them).
    static std::vector<std::string> HandledNames();

    // The room wait answers "fail" to every poll while this is on.
    void SetRoomWaitFails(bool fails);
    void SetRoomWaitPolls(int polls);
    void SetStorageType(const std::string& storageType);

    // Answers one request as a route would, without HTTP (the status and the body); used by the routes.
    std::pair<int, std::string> Answer(const FormRequest& request);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Palace::DevServer
