#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/match/MatchFolder.h"
#include "platform/scene/Component.h"

namespace Platform::Net {
class HttpClient;
class HttpRequest;
} // namespace Platform::Net

namespace PalaceClient {

// Where replays are stored: the bucket named in every authorisation request and in the OSS
// signature, and the HTTPS base addresses of the two storage kinds (the object's URL is the base
// followed by the file path the server gave).
struct ReplayStorageConfig {
    std::string mBucket = "palace-replays";
    std::string mS3Base;
    std::string mOssBase;
    // A PEM file trusted in addition to the system's roots (the local stand-ins); empty: none.
    std::string mExtraCaFile;
};

// One replay transfer: what the server said about it and the authorisation of its storage request.
// Each transfer keeps its own, so a second transfer started meanwhile cannot change the first's path,
// method or credentials. The credentials are kept only in memory and never logged.
struct ReplayTransfer {
    std::string mMatchID;
    std::string mFilePath;
    std::string mHttpMethod; // "PUT" or "GET"
    std::string mTimeStamp;
    std::string mToken;
    std::string mSecurityToken;
    std::string mStorageType; // "aliOSS" or "awsS3" once authorised
};

// Uploads a match's replay command log to cloud object storage after the match and downloads one for
// the match history. The game's server records the replay and hands out a storage authorisation for
// its path; the storage is either S3-like (the server signs) or OSS-like (the client signs with
// HMAC-SHA1 over temporary credentials). Lives on "S3Ctr" in the current scene; leaving the scene
// ends the transfers still running.
class S3Ctr : public Platform::Component {
public:
    static constexpr const char* OBJECT_NAME = "S3Ctr";

    static S3Ctr& Instance();
    // The process-wide storage configuration (set by the app at start-up, or by a test).
    static ReplayStorageConfig& Config();

    // The upload after a match: records the replay, asks for a PUT authorisation and sends the log.
    void BeginToPutReplyFileToS3(const std::string& matchID, GameplayEngine::MatchFolder::GameMode gameMode,
                                 bool isVSAI, bool isWin);
    // The download for the match history: a GET authorisation for the path, then the file.
    void BeginToGetFIleFromS3(const std::string& matchID, const std::string& replayFilePath);
    // Lists the user's replays and fetches every one recorded for the match id.
    void GetReplayFile(const std::string& matchID);
    void MakeTokenRequest(const std::string& matchID, const std::string& filePath,
                          const std::string& methodName, const std::string& bucketName);

    // "{mode}-{AI|Human}" as the record request sends it.
    static std::string GameTypeText(GameplayEngine::MatchFolder::GameMode gameMode, bool isVSAI);
    // The text the OSS header signature signs, and the signature itself (Base64 of HMAC-SHA1).
    static std::string OssStringToSign(const ReplayTransfer& transfer, const std::string& bucketName);
    static std::string CalculateOSSAuthToken(const ReplayTransfer& transfer, const std::string& secretKey,
                                             const std::string& bucketName);
    static std::string GetOSSSecureToken(const std::string& body);
    // An RFC 1123 date in GMT, as "Thu, 18 Dec 2026 02:40:00 GMT".
    static std::string Rfc1123Date(std::chrono::system_clock::time_point when);

    // Stores a downloaded replay for the transfer's match and starts it.
    void saveMatchReplayFile(const ReplayTransfer& transfer, const std::string& content);

    // The most recent transfer (for the screens and tests); the running transfers keep their own.
    const ReplayTransfer& Recent() const { return mRecent; }
    // Texts of the failures raised or asserted, in order (also raised as engine exceptions or logged).
    const std::vector<std::string>& Failures() const { return mFailures; }
    // How many storage requests were sent, and the transfers that finished well.
    int StorageRequestsSent() const { return mStorageRequestsSent; }
    int TransfersDone() const { return mTransfersDone; }
    bool Busy() const { return mRunning > 0; }

    // Plays a downloaded replay (the match history's StartReplay); unset: only logged.
    std::function<void()> mStartReplay;
    // The current time (tests set a fixed one).
    std::function<std::chrono::system_clock::time_point()> mNow;

    S3Ctr();
    ~S3Ctr() override;

private:
    using Answer = std::function<void(Platform::Net::HttpRequest&)>;
    Platform::Net::HttpClient& Http();
    bool SendForm(const std::string& requestName,
                  const std::vector<std::pair<std::string, std::string>>& fields, Answer onAnswer);
    void OnTokenRequestFinished(std::shared_ptr<ReplayTransfer> transfer,
                                Platform::Net::HttpRequest& request);
    void SendStorageRequest(std::shared_ptr<ReplayTransfer> transfer, bool oss);
    void OnStorageAnswer(std::shared_ptr<ReplayTransfer> transfer, bool oss,
                         Platform::Net::HttpRequest& request);
    // Raises the engine exception (which shows the error dialog) and catches it at once.
    void Raise(const std::string& text);
    void Assert(const std::string& text);
    void Ended() { --mRunning; }

    std::unique_ptr<Platform::Net::HttpClient> mHttp;
    // The client holds requests weakly: the controller keeps each one until its answer came.
    std::vector<std::shared_ptr<Platform::Net::HttpRequest>> mInFlight;
    void Keep(const std::shared_ptr<Platform::Net::HttpRequest>& request) { mInFlight.push_back(request); }
    void Forget(const Platform::Net::HttpRequest& request);
    ReplayTransfer mRecent;
    std::vector<std::string> mFailures;
    int mStorageRequestsSent = 0;
    int mTransfersDone = 0;
    int mRunning = 0;
};

} // namespace PalaceClient
