/*
 * Hands out grants for single replay transfers, then answers the PUT and GET requests made with
 * them, keeping the objects in memory. Grant either records temporary credentials for one path and
 * method, or signs a token with a secret drawn at construction; Handle later checks a request
 * against the one or the other. Mount leads both kinds of route to Handle, while Stored and Store
 * reach the objects without a grant. One mutex covers the credentials and the objects, since
 * requests may run on several threads.
 */
#include "tools/devserver/ReplayStorage.h"

#include <ctime>
#include <stdexcept>

#include <httplib.h>

#include "platform/crypto/Crypto.h"

namespace Palace::DevServer {

namespace {

// Each byte becomes two hexadecimal digits, so 16 bytes give 32 characters. A failed source
// throws, so no grant is built on an empty secret.
std::string RandomText(size_t bytes) {
    std::optional<std::string> random = Platform::Crypto::RandomBytes(bytes);
    if (!random) {
        throw std::runtime_error("The system's random source failed");
    }
    return Platform::Crypto::HexEncode(*random);
}

// RFC 1123, the form the client writes its request date in.
std::string HttpDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's own structure, where gmtime would share one buffer between
    // threads.
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

bool IsSafePath(const std::string& path) {
    // The ".." test looks at the plain text, so "a..b" is refused as well as "a/../b".
    if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos || path.size() > 256) {
        return false;
    }
    for (char c : path) {
        const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '/';
        if (!fine) {
            return false;
        }
    }
    return true;
}

} // namespace

// The secret is new for each object, so tokens signed by an earlier instance no longer match.
ReplayStorage::ReplayStorage(std::string bucket) : mBucket(std::move(bucket)), mServerSecret(RandomText(32)) {}

ReplayStorage::~ReplayStorage() = default;

std::string ReplayStorage::OssSignature(const std::string& secret, const std::string& method, const std::string& date,
                                        const std::string& securityToken, const std::string& bucket,
                                        const std::string& filePath) {
    // A method other than PUT and GET leaves the verb empty. The line after the verb, where OSS
    // puts a Content-MD5, stays empty, and the content type is fixed, so both sides must sign
    // "text/plain".
    const std::string verb = method == "PUT" || method == "GET" ? method : std::string();
    const std::string text = verb + "\n\ntext/plain\n" + date + "\nx-oss-security-token:" + securityToken + "\n/" +
                             bucket + "/" + filePath;
    return Platform::Crypto::Base64Encode(Platform::Crypto::HmacSha1(secret, text));
}

std::string ReplayStorage::S3Token(const std::string& method, const std::string& date,
                                   const std::string& filePath) const {
    // Method, date and path are all part of the signed text, so a token fits one combination and
    // nothing has to be stored for it.
    return "PALACE-S3 " + Platform::Crypto::Base64Encode(Platform::Crypto::HmacSha1(
                              mServerSecret, method + "\n" + date + "\n/" + mBucket + "/" + filePath));
}

StorageGrant ReplayStorage::Grant(const std::string& storageType, const std::string& filePath,
                                  const std::string& method) {
    StorageGrant grant;
    // Any kind other than "awsS3", an empty one included, becomes "aliOSS".
    grant.mStorageType = storageType == "awsS3" ? "awsS3" : "aliOSS";
    if (grant.mStorageType == "aliOSS") {
        grant.mAccessKeyId = "STS." + RandomText(8);
        grant.mAccessKeySecret = RandomText(16);
        grant.mSecurityToken = RandomText(24);
        std::lock_guard<std::mutex> guard(mLock);
        mOssCredentials[grant.mAccessKeyId] =
            OssCredential{grant.mAccessKeySecret, grant.mSecurityToken, filePath, method};
    } else {
        // The date handed out must be the very text that was signed, because Handle recomputes the
        // token from the request's Date header.
        grant.mTimeStamp = HttpDate();
        grant.mToken = S3Token(method, grant.mTimeStamp, filePath);
    }
    return grant;
}

std::pair<int, std::string> ReplayStorage::Handle(bool oss, const std::string& method, const std::string& filePath,
                                                  const std::map<std::string, std::string>& headers,
                                                  const std::string& body) {
    auto header = [&](const std::string& name) {
        auto found = headers.find(name);
        return found != headers.end() ? found->second : std::string();
    };
    if (!IsSafePath(filePath)) {
        return {403, "AccessDenied: bad object path"};
    }
    const std::string authorization = header("Authorization");
    const std::string date = header("Date");
    if (oss) {
        // "OSS <key id>:<signature>", signed with the secret of a grant for this very path and method.
        if (authorization.rfind("OSS ", 0) != 0 || authorization.find(':') == std::string::npos) {
            return {403, "AccessDenied: no OSS signature"};
        }
        // "OSS STS.ab:xyz" gives the key id "STS.ab" and the signature "xyz": the first four
        // characters are skipped and the first colon splits the rest.
        const std::string keyId = authorization.substr(4, authorization.find(':') - 4);
        const std::string signature = authorization.substr(authorization.find(':') + 1);
        // A copy, so the signature can be computed after the lock is released.
        OssCredential credential;
        {
            std::lock_guard<std::mutex> guard(mLock);
            auto found = mOssCredentials.find(keyId);
            if (found == mOssCredentials.end()) {
                return {403, "AccessDenied: unknown access key"};
            }
            credential = found->second;
        }
        if (credential.mFilePath != filePath || credential.mMethod != method ||
            header("x-oss-security-token") != credential.mSecurityToken ||
            signature != OssSignature(credential.mSecret, method, date, credential.mSecurityToken, mBucket, filePath)) {
            return {403, "SignatureDoesNotMatch"};
        }
    } else if (date.empty() || authorization != S3Token(method, date, filePath)) {
        return {403, "SignatureDoesNotMatch"};
    }
    // The credential lookup's guard has ended by now; std::mutex must not be locked twice by one
    // thread.
    std::lock_guard<std::mutex> guard(mLock);
    if (method == "PUT") {
        mObjects[filePath] = body;
        return {200, ""};
    }
    auto found = mObjects.find(filePath);
    if (found == mObjects.end()) {
        return {404, "NoSuchKey"};
    }
    return {200, found->second};
}

void ReplayStorage::Mount(httplib::Server& server) {
    for (const bool oss : {true, false}) {
        const std::string route = oss ? "/oss/(.+)" : "/s3/(.+)";
        // The handler keeps a plain pointer to this storage, which therefore has to outlive the
        // server's use of its routes.
        auto handler = [this, oss](const httplib::Request& req, httplib::Response& res) {
            std::map<std::string, std::string> headers;
            // These spellings become the map's keys, and Handle looks them up by exact case,
            // whatever case the client sent.
            for (const char* name : {"Authorization", "Date", "x-oss-security-token", "Content-Type"}) {
                if (req.has_header(name)) {
                    headers[name] = req.get_header_value(name);
                }
            }
            auto [status, body] = Handle(oss, req.method, req.matches[1].str(), headers, req.body);
            res.status = status;
            res.set_content(body, "text/plain");
        };
        server.Put(route, handler);
        server.Get(route, handler);
    }
}

std::optional<std::string> ReplayStorage::Stored(const std::string& filePath) const {
    std::lock_guard<std::mutex> guard(mLock);
    auto found = mObjects.find(filePath);
    if (found == mObjects.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ReplayStorage::Store(const std::string& filePath, const std::string& content) {
    std::lock_guard<std::mutex> guard(mLock);
    mObjects[filePath] = content;
}

} // namespace Palace::DevServer
