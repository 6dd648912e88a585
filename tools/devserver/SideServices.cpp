/*
 * Serves patch files with faults on demand, a chat endpoint that checks a token, and a clock with
 * an icon source. Each class adds its routes to the server given to Mount, and handlers that use
 * the object's state capture its pointer, so the object must outlive them. Handlers run on the
 * server's threads while other code sets faults or reads the records, so a mutex in each object
 * guards that state and the records are returned as copies.
 */
#include "tools/devserver/SideServices.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"

namespace Palace::DevServer {

namespace {

// A file name from a URL becomes a path under the served folder only when it cannot leave it.
bool IsSafeRelativeName(const std::string& name) {
    // Joining a folder with an absolute path drops the folder, which is why a leading slash is
    // refused. The search for ".." covers the whole text, so a name such as "a..b.txt" is turned
    // away too.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
        name.find('\\') != std::string::npos) {
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> FormFields(const httplib::Request& req) {
    std::vector<std::pair<std::string, std::string>> fields;
    // A file part is reduced to text such as "log.txt (120 bytes)", so its content is not kept
    // with the post. The fields come out ordered by name, not by arrival.
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) {
            fields.emplace_back(name, part.filename.empty() ? part.content
                                                            : part.filename + " (" + std::to_string(part.content.size()) +
                                                                  " bytes)");
        }
    } else {
        for (const auto& [name, value] : req.params) {
            fields.emplace_back(name, value);
        }
    }
    return fields;
}

} // namespace

HotPatchHost::HotPatchHost(std::string folder) : mFolder(std::move(folder)) {}

void HotPatchHost::SetFault(const std::string& name, FileFault fault) {
    std::lock_guard<std::mutex> guard(mLock);
    // A later fault for the same name replaces the earlier one, and it applies to every request
    // for that name until then or until ClearFaults.
    mFaults[name] = fault;
}

void HotPatchHost::ClearFaults() {
    std::lock_guard<std::mutex> guard(mLock);
    mFaults.clear();
}

std::vector<std::string> HotPatchHost::Requested() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRequested;
}

void HotPatchHost::Mount(httplib::Server& server) {
    server.Get("/patch/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1].str();
        // Copied out under the lock, so that the file is read without holding it. An empty
        // optional equals none of the faults compared below.
        std::optional<FileFault> fault;
        {
            std::lock_guard<std::mutex> guard(mLock);
            // Recorded before the checks, so names that end in a 404 are listed as well, once per
            // request.
            mRequested.push_back(name);
            auto found = mFaults.find(name);
            if (found != mFaults.end()) {
                fault = found->second;
            }
        }
        if (!IsSafeRelativeName(name) || fault == FileFault::MISSING) {
            res.status = 404;
            res.set_content("NoSuchKey", "text/plain");
            return;
        }
        std::ifstream file(std::filesystem::path(mFolder) / name, std::ios::binary);
        if (!file) {
            res.status = 404;
            res.set_content("NoSuchKey", "text/plain");
            return;
        }
        std::ostringstream bytes;
        bytes << file.rdbuf();
        // Shared, because the provider used for DROP runs after this handler has returned and
        // still reads the bytes.
        auto body = std::make_shared<std::string>(bytes.str());
        if (fault == FileFault::SHORT_BODY) {
            // The response length follows the cut body: a 101-byte file arrives as a complete
            // answer of 50 bytes, so only a check of size or content can notice.
            body->resize(body->size() / 2);
        }
        if (fault == FileFault::DROP) {
            // The length promised is the whole file; the connection closes after half of it.
            const size_t whole = body->size();
            res.set_content_provider(whole, "application/octet-stream",
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         // For 100 bytes the first call, at offset 0, writes 50;
                                         // the next comes at offset 50 and returns false, which
                                         // makes the library give up with 50 bytes still owed.
                                         if (offset >= body->size() / 2) {
                                             return false;
                                         }
                                         sink.write(body->data(), body->size() / 2);
                                         return true;
                                     });
            return;
        }
        res.set_content(*body, "application/octet-stream");
    });
}

ChatSink::ChatSink(std::string token) : mToken(std::move(token)) {}

void ChatSink::Mount(httplib::Server& server) {
    // These are string literals, so the pointer each handler captures stays valid after the loop.
    for (const char* method : {"chat.postMessage", "files.upload"}) {
        server.Post(std::string("/api/") + method, [this, method](const httplib::Request& req, httplib::Response& res) {
            std::vector<std::pair<std::string, std::string>> fields = FormFields(req);
            std::string token;
            Post post{method, {}};
            for (auto& [name, value] : fields) {
                if (name == "token") {
                    token = value;
                } else {
                    post.mFields.emplace_back(name, value);
                }
            }
            std::lock_guard<std::mutex> guard(mLock);
            // With no token configured every post is refused, even one whose token is empty too. A
            // refusal is told in the JSON body only; no error status is set.
            if (mToken.empty() || token != mToken) {
                ++mRefused;
                res.set_content(R"({"ok":false,"error":"invalid_auth"})", "application/json");
                return;
            }
            mPosts.push_back(std::move(post));
            res.set_content(R"({"ok":true})", "application/json");
        });
    }
}

std::vector<ChatSink::Post> ChatSink::Posts() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mPosts;
}

int ChatSink::RefusedCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRefused;
}

void TimeAndIconHost::Mount(httplib::Server& server) {
    server.Get("/api/json/utc/now", [](const httplib::Request&, httplib::Response& res) {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        // gmtime_r fills the local struct, where gmtime would share one buffer between the
        // server's threads.
        gmtime_r(&now, &utc);
        char text[32];
        std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
        nlohmann::ordered_json answer;
        answer["currentDateTime"] = text;
        answer["utcOffset"] = "00:00:00";
        answer["timeZoneName"] = "UTC";
        // Windows file time counts 100 ns ticks from 1601, so the Unix time is shifted by the
        // seconds between 1601 and 1970 and then scaled: 0 becomes 116444736000000000. The cast
        // keeps the arithmetic in 64 bits.
        answer["currentFileTime"] = (static_cast<int64_t>(now) + 11644473600LL) * 10000000LL;
        res.set_content(answer.dump(), "application/json");
    });
    server.Get("/icon/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            // The whole path is kept, with its "/icon/" prefix.
            mIconRequests.push_back(req.path);
        }
        // A 1 x 1 opaque pixel: enough for the client to decode and cut into a circle.
        static const std::string png = Platform::Crypto::Base64Decode(
                                           "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQ"
                                           "AAAABJRU5ErkJggg==")
                                           .value_or(std::string());
        res.set_content(png, "image/png");
    });
}

std::vector<std::string> TimeAndIconHost::IconRequests() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mIconRequests;
}

} // namespace Palace::DevServer
