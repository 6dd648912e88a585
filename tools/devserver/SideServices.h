#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace Palace::DevServer {

// The hot-patch host: serves a folder (the manifest "external-resources.txt" and the files it lists)
// by name. Switches per file name make a file missing (404), its body short (half of it) or its
// connection dropped part-way; a test reads which names were asked for.
class HotPatchHost {
public:
    enum class FileFault { MISSING, SHORT_BODY, DROP };

    explicit HotPatchHost(std::string folder);
    void Mount(httplib::Server& server);

    void SetFault(const std::string& name, FileFault fault);
    void ClearFaults();
    std::vector<std::string> Requested() const;
    const std::string& Folder() const { return mFolder; }

private:
    std::string mFolder;
    mutable std::mutex mLock;
    std::map<std::string, FileFault> mFaults;
    std::vector<std::string> mRequested;
};

// The team-chat sink: "/api/chat.postMessage" and "/api/files.upload" as the diagnostics reporter posts
// them. A request without the right token is refused ({"ok":false}); accepted posts are recorded
// without their token.
class ChatSink {
public:
    struct Post {
        std::string mMethod;  // "chat.postMessage" or "files.upload"
        std::vector<std::pair<std::string, std::string>> mFields;  // token left out; file parts by size
    };

    explicit ChatSink(std::string token);
    void Mount(httplib::Server& server);
    std::vector<Post> Posts() const;
    int RefusedCount() const;

private:
    std::string mToken;
    mutable std::mutex mLock;
    std::vector<Post> mPosts;
    int mRefused = 0;
};

// The public UTC-time service: GET "/api/json/utc/now" answers {"currentDateTime": ISO time with "Z", ...}.
// The icon host: GET "/icon/<anything>" answers a small PNG and records the addresses asked for.
class TimeAndIconHost {
public:
    void Mount(httplib::Server& server);
    std::vector<std::string> IconRequests() const;

private:
    mutable std::mutex mLock;
    std::vector<std::string> mIconRequests;
};

} // namespace Palace::DevServer
