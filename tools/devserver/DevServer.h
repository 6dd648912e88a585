#pragma once

#include <memory>
#include <string>

#include "tools/devserver/RoomServer.h"

namespace Palace::DevServer {

class RestApi;
class RestControl;
class ReplayStorage;
class HotPatchHost;
class ChatSink;
class TimeAndIconHost;

struct DevServerOptions {
    // The data folder (csv/requestUrl.csv and the engine's tables).
    std::string mDataDir;
    // Where the certificate, its key and addresses.json are written; empty: a new temporary folder.
    std::string mOutputDir;
    // ":memory:" (tests) or a database file.
    std::string mDatabasePath = ":memory:";
    // The folder the hot-patch host serves; empty: <output>/hotpatch, created empty.
    std::string mHotPatchDir;
    // The team-chat token the sign-in answers hand out.
    std::string mChatToken = "devserver-chat-token";
    int mRoomWaitPolls = 1;
    std::string mStorageType = "aliOSS";
    std::string mReplayBucket = "palace-replays";
    RoomServerOptions mRoom;
};

// Where each stand-in listens; written as JSON for other processes.
struct DevServerAddresses {
    std::string mRestHttp;       // http://127.0.0.1:port (the REST server address, plain)
    std::string mRestHttps;      // https://127.0.0.1:port (the same API over TLS)
    std::string mRoomHost = "127.0.0.1";
    int mRoomPort = 0;
    std::string mHotPatchUrl;    // the HOT_PATCH_URL folder: <https base>/patch
    std::string mStorageOssBase; // <https base>/oss/
    std::string mStorageS3Base;  // <https base>/s3/
    std::string mChatBase;       // <https base> ("/api/chat.postMessage", "/api/files.upload")
    std::string mTimeBase;       // http base of "/api/json/utc/now"
    std::string mIconBase;       // http base of "/icon/..."
    std::string mCaFile;         // the PEM file a client trusts the HTTPS stand-ins by
    std::string mAddressesFile;  // where this record was written

    std::string ToJson() const;
};

// Every stand-in in one object: Start brings them all up on 127.0.0.1 on free ports and returns the
// addresses; Stop (or the destructor) ends them all and joins their threads.
//
//     Palace::DevServer::DevServer server;
//     Palace::DevServer::DevServerAddresses where = server.Start(options);
//     ... point the client at where.mRestHttps with where.mCaFile trusted ...
//     server.Stop();
class DevServer {
public:
    DevServer();
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Throws std::runtime_error when a stand-in cannot start (nothing is left running then).
    DevServerAddresses Start(const DevServerOptions& options);
    void Stop();
    const DevServerAddresses& Addresses() const;

    // Test controls.
    RestControl& Control();
    RestApi& Rest();
    RoomServer& Rooms();
    ReplayStorage& Storage();
    HotPatchHost& HotPatch();
    ChatSink& Chat();
    TimeAndIconHost& TimeAndIcons();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace Palace::DevServer
