#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace Palace::DevServer {

// What the REST stand-in hands out for one replay transfer.
struct StorageGrant {
    std::string mStorageType;  // "aliOSS" or "awsS3"
    // aliOSS: temporary credentials the client signs its request with.
    std::string mAccessKeyId;
    std::string mAccessKeySecret;
    std::string mSecurityToken;
    // awsS3: the request date and the server-signed authorisation the client sends as they are.
    std::string mTimeStamp;
    std::string mToken;
};

// Replay object storage of both kinds: "/oss/<file path>" checks the client's HMAC-SHA1 header
// signature made with the temporary credentials of a grant, "/s3/<file path>" checks the server-signed
// token and date of a grant; anything else is answered 403. PUT stores the body, GET returns it.
class ReplayStorage {
public:
    explicit ReplayStorage(std::string bucket);
    ~ReplayStorage();

    // A grant for one method ("PUT" or "GET") on one file path, of the given kind.
    StorageGrant Grant(const std::string& storageType, const std::string& filePath, const std::string& method);
    void Mount(httplib::Server& server);

    const std::string& Bucket() const { return mBucket; }
    std::optional<std::string> Stored(const std::string& filePath) const;
    void Store(const std::string& filePath, const std::string& content);

    // The client's OSS signature (the same text and key the client uses), for checks and tests.
    static std::string OssSignature(const std::string& secret, const std::string& method, const std::string& date,
                                    const std::string& securityToken, const std::string& bucket,
                                    const std::string& filePath);

private:
    // Answers one storage request: status and body.
    std::pair<int, std::string> Handle(bool oss, const std::string& method, const std::string& filePath,
                                       const std::map<std::string, std::string>& headers, const std::string& body);
    std::string S3Token(const std::string& method, const std::string& date, const std::string& filePath) const;

    struct OssCredential {
        std::string mSecret;
        std::string mSecurityToken;
        std::string mFilePath;
        std::string mMethod;
    };

    std::string mBucket;
    std::string mServerSecret;
    mutable std::mutex mLock;
    std::map<std::string, OssCredential> mOssCredentials;
    std::map<std::string, std::string> mObjects;
};

} // namespace Palace::DevServer
