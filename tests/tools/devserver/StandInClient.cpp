/*
 * Plays the part of a game client for the tests. PostRequest is the base of the REST side: SignIn
 * uses it to get a client key, and ReserveRoom uses that key to obtain the player key for a room.
 * RoomClient then talks to the room server over a socket. Fill is the one place that reads that
 * socket, and it queues complete messages in mPending for Next and NextOf to take. Nothing here
 * locks, so a RoomClient should stay on one thread.
 */
#include "tests/tools/devserver/StandInClient.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "platform/net/MessageFramer.h"
#include "tools/devserver/RequestTable.h"
#include "tools/devserver/StandInData.h"

namespace PalaceTest {

using Json = nlohmann::ordered_json;

Json HttpAnswer::Json() const {
    // Parsing is told not to throw. A malformed body, or the empty one of a request that did not
    // finish, gives a discarded value whose is_object() is false, which is what callers test.
    return nlohmann::ordered_json::parse(mBody, nullptr, false);
}

HttpAnswer PostRequest(const Palace::DevServer::DevServerAddresses& where, const std::string& dataDir,
                       const std::string& name, const Fields& fields, bool multipart, const std::string& apiPrefix,
                       int readTimeoutMs) {
    // Loaded once, from the folder given in the first call; later calls reuse that table whatever
    // dataDir they pass.
    static const Palace::DevServer::RequestTable table =
        Palace::DevServer::RequestTable::FromFile(dataDir + "/csv/requestUrl.csv");
    const std::string path = Palace::DevServer::RequestTable::ApplyPrefix(table.PathOf(name), apiPrefix);
    httplib::Client client(where.mRestHttp);
    client.set_read_timeout(std::chrono::milliseconds(readTimeoutMs));
    httplib::MultipartFormDataItems items;
    std::string body;
    for (const auto& [key, value] : fields) {
        // An empty file name and content type make the part a plain form field instead of an
        // upload.
        items.push_back({key, value, "", ""});
        body += (body.empty() ? "" : "&") + httplib::detail::encode_query_param(key) + "=" +
                httplib::detail::encode_query_param(value);
    }
    httplib::Result result = multipart ? client.Post(path.c_str(), items)
                                       : client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
    HttpAnswer answer;
    if (result) {
        answer.mStatus = result->status;
        answer.mBody = result->body;
    }
    return answer;
}

std::string SignIn(const Palace::DevServer::DevServerAddresses& where, const std::string& dataDir,
                   const std::string& email, const std::string& password) {
    HttpAnswer answer = PostRequest(where, dataDir, "login",
                                    {{"email", email},
                                     {"password", Palace::DevServer::StandInData::PasswordDigest(password)},
                                     {"device", "android"},
                                     {"clientVersion", "1.0.0"}});
    Json json = answer.Json();
    // A refused sign-in gives an empty string, so a test has to check the key before using it.
    return json.is_object() && json.contains("clientkey") ? json["clientkey"].get<std::string>() : std::string();
}

RoomTicket ReserveRoom(const Palace::DevServer::DevServerAddresses& where, const std::string& dataDir,
                       const std::string& clientKey, const std::string& request, int roomID) {
    Fields fields{{"clientKey", clientKey}, {"UID", "0"}};
    if (request == "joinroom") {
        fields.emplace_back("roomID", std::to_string(roomID));
    }
    Json room = PostRequest(where, dataDir, request, fields).Json();
    RoomTicket ticket;
    // An empty ticket, with no player key and room 0, is how failure is reported.
    if (!room.is_object() || room.value("result", "") != "success") {
        return ticket;
    }
    // Asks at most 20 times. Success fills the ticket, "fail" or an unreadable answer ends the
    // polling, and any other result means the room is not ready yet.
    for (int poll = 0; poll < 20; ++poll) {
        Json wait = PostRequest(where, dataDir, "waitforroom",
                                {{"clientKey", clientKey},
                                 {"UID", "0"},
                                 {"djangoRequestID", std::to_string(room["djangoRequestID"].get<int64_t>())}})
                        .Json();
        if (wait.is_object() && wait.value("result", "") == "success") {
            ticket.mPlayerKey = wait["playerKey"].get<std::string>();
            ticket.mRoomID = wait["roomID"].get<int>();
            return ticket;
        }
        if (!wait.is_object() || wait.value("result", "") == "fail") {
            return ticket;
        }
    }
    return ticket;
}

// Does not throw when the connection fails: mSocket goes back to -1, which Connected, SendText,
// Fill and Close all test.
RoomClient::RoomClient(int port) {
    mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(mSocket);
        mSocket = -1;
    }
}

RoomClient::~RoomClient() {
    Close();
}

// May be called more than once; the destructor calls it again after an explicit Close, and the -1
// keeps the descriptor from being closed twice.
void RoomClient::Close() {
    if (mSocket >= 0) {
        ::close(mSocket);
        mSocket = -1;
    }
}

void RoomClient::SendText(const std::string& text) {
    std::optional<std::string> framed = Platform::Net::MessageFramer::Frame(text);
    // A text that cannot be framed, or a client without a connection, sends nothing and reports
    // nothing.
    if (!framed || mSocket < 0) {
        return;
    }
    size_t sent = 0;
    while (sent < framed->size()) {
        // One send may take only part of the message, so the loop continues from the first unsent
        // byte. MSG_NOSIGNAL turns a write to a closed peer into an error return, where SIGPIPE
        // would end the test process.
        const ssize_t n = ::send(mSocket, framed->data() + sent, framed->size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void RoomClient::SendJoin(const std::string& playerKey, const std::string& uid) {
    // The JSON is joined by hand, so the key and the id must not contain quotes or backslashes.
    SendText("{\"playerKey\":\"" + playerKey + "\",\"playerID\":\"" + uid +
             "\",\"socketRequestID\":0,\"clientAction\":{\"clientActionID\":0}}");
}

void RoomClient::SendAction(int actionID, int seat, const Json& data, const std::vector<int>& targets,
                            const std::string& uid, const std::string& playerKey) {
    Json message;
    message["timeStamp"] = std::to_string(std::time(nullptr));
    message["playerKey"] = playerKey;
    message["playerID"] = uid;
    // Counts up from 1 with each action; the join message uses 0.
    message["socketRequestID"] = mCounter++;
    message["clientAction"] = {{"clientActionID", actionID},
                               {"initUser", Json::array({seat})},
                               {"targetUser", targets},
                               {"data", data}};
    SendText(message.dump());
}

// Returns true when bytes arrived, even if they did not complete a message, so callers loop. False
// means a timeout, an error or a closed connection, and mPeerClosed tells the last case apart.
bool RoomClient::Fill(std::chrono::milliseconds bound) {
    if (mSocket < 0 || mPeerClosed) {
        return false;
    }
    pollfd fd{mSocket, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(bound.count())) <= 0) {
        return false;
    }
    char buffer[8192];
    const ssize_t n = ::recv(mSocket, buffer, sizeof(buffer), 0);
    // Zero is an orderly close by the peer and a negative value an error; both are taken as the
    // end of the connection.
    if (n <= 0) {
        mPeerClosed = true;
        return false;
    }
    std::vector<std::string> messages;
    // The framer keeps an unfinished message for the next read, so one read may yield no message,
    // one or several.
    mFramer.Feed(std::string_view(buffer, static_cast<size_t>(n)), messages);
    for (std::string& message : messages) {
        mPending.push_back(std::move(message));
    }
    return true;
}

std::optional<Json> RoomClient::Next(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (mPending.empty()) {
        // At least one look at the socket, however short the bound.
        const auto left = std::max(std::chrono::milliseconds(0),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        // A false Fill ends the wait only if the time is up or the connection is gone. Messages
        // queued before a close are still handed out, because the loop does not run while mPending
        // has any.
        if (!Fill(left) && (mPending.empty() && (left.count() == 0 || mPeerClosed || mSocket < 0))) {
            return std::nullopt;
        }
    }
    std::string text = mPending.front();
    mPending.erase(mPending.begin());
    // Text that is not JSON comes back as a discarded value inside the optional; nullopt is kept
    // for "nothing came".
    return Json::parse(text, nullptr, false);
}

// Messages with other numbers are taken from the queue and lost, so a test must ask for messages
// in the order they arrive. One deadline covers all the skipping.
std::optional<Json> RoomClient::NextOf(int number, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        std::optional<Json> message = Next(left);
        if (!message) {
            return std::nullopt;
        }
        if (message->is_object() && (*message)["clientAction"].value("clientActionID", -1) == number) {
            return message;
        }
    }
}

bool RoomClient::ClosedByServer(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!mPeerClosed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // A false Fill with the peer still open means that the time ran out or that this side has
        // no socket. Messages read while waiting stay queued for Next.
        if (!Fill(left) && !mPeerClosed) {
            return false;
        }
    }
    return true;
}

} // namespace PalaceTest
