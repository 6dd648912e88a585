/*
 * Moves replay logs between the local replay folder and cloud storage in a chain of HTTP requests,
 * where the answer to one starts the next. An upload first records the match, a download may first
 * list the user's replays; both then go through MakeTokenRequest, OnTokenRequestFinished,
 * SendStorageRequest and OnStorageAnswer. One shared ReplayTransfer travels along that chain and
 * gathers the path, method and credentials. Requests are kept in mInFlight until answered, and
 * mRunning has to rise with each send and fall once with each answer for Busy to be right.
 */
#include "client/foundation/S3Ctr.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "client/foundation/FoundationSession.h"
#include "client/foundation/ReplayerLogger.h"
#include "client/foundation/SafeFolderName.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/crypto/Crypto.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::MatchFolder;
using GameplayEngine::QVException;
using GameplayEngine::QVLogger;
using Platform::Net::HttpRequest;
using Platform::Net::RequestState;

namespace {

bool IsSuccessStatus(const HttpRequest& request) {
    return request.State() == RequestState::Finished && request.Response().StatusCode >= 200 &&
           request.Response().StatusCode < 300;
}

// The answer's JSON object, or a null value when the body is no JSON object.
nlohmann::json ParseObject(const std::string& body) {
    // The false turns parse exceptions off: broken text gives a discarded value, which is no
    // object and so becomes null.
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json();
}

// A missing key and a value of another type both read as empty text, so {"MID": 12} gives "" and
// not "12".
std::string TextOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

// Defined here, where HttpClient is a complete type, because the header only declares it and the
// unique_ptr needs the full type to delete it.
S3Ctr::S3Ctr() = default;
S3Ctr::~S3Ctr() = default;

S3Ctr& S3Ctr::Instance() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr) {
        throw std::logic_error("S3Ctr needs a running runtime");
    }
    if (Platform::SceneObject* object = runtime->FindByName(OBJECT_NAME)) {
        if (auto* controller = object->GetComponent<S3Ctr>()) {
            return *controller;
        }
        return *object->AddComponent<S3Ctr>();
    }
    return *runtime->CreateObject(OBJECT_NAME)->AddComponent<S3Ctr>();
}

ReplayStorageConfig& S3Ctr::Config() {
    static ReplayStorageConfig config;
    return config;
}

// The client is made on first use, and the CA file is taken from the configuration at that moment:
// a later change does not reach a client already made. The posting function holds the queue handle
// rather than this controller, so it does not depend on the controller's lifetime.
Platform::Net::HttpClient& S3Ctr::Http() {
    if (!mHttp) {
        Platform::Net::HttpClientOptions options;
        options.ExtraCaCertificateFile = Config().mExtraCaFile;
        options.PostToMainThread = [queue = GetRuntime().QueueHandle()](std::function<void()> work) {
            queue->Post(std::move(work));
        };
        mHttp = std::make_unique<Platform::Net::HttpClient>(std::move(options));
    }
    return *mHttp;
}

std::string S3Ctr::GameTypeText(MatchFolder::GameMode gameMode, bool isVSAI) {
    const char* mode = gameMode == MatchFolder::GameMode::CLASSIC ? "CLASSIC"
                       : gameMode == MatchFolder::GameMode::VS    ? "VS"
                                                                  : "OTHER";
    return std::string(mode) + "-" + (isVSAI ? "AI" : "Human");
}

// The names come from fixed English tables because strftime would follow the locale. tm_year
// counts from 1900 and tm_mon from 0, so the epoch gives "Thu, 01 Jan 1970 00:00:00 GMT", 29
// characters and well inside the buffer.
std::string S3Ctr::Rfc1123Date(std::chrono::system_clock::time_point when) {
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[utc.tm_wday], utc.tm_mday,
                  MONTHS[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// The storage rebuilds this text from the request and compares signatures, so the type, date and
// security token here have to equal the headers SendStorageRequest adds. The empty second line is
// the place of Content-MD5, which is not sent. With bucket "b" and path "x/y.txt" the last line is
// "/b/x/y.txt".
std::string S3Ctr::OssStringToSign(const ReplayTransfer& transfer, const std::string& bucketName) {
    const std::string verb =
        transfer.mHttpMethod == "PUT" || transfer.mHttpMethod == "GET" ? transfer.mHttpMethod : "";
    return verb + "\n\ntext/plain\n" + transfer.mTimeStamp +
           "\nx-oss-security-token:" + transfer.mSecurityToken + "\n/" + bucketName + "/" +
           transfer.mFilePath;
}

std::string S3Ctr::CalculateOSSAuthToken(const ReplayTransfer& transfer, const std::string& secretKey,
                                         const std::string& bucketName) {
    QVLogger::Info("/" + bucketName + "/" + transfer.mFilePath);
    return Platform::Crypto::Base64Encode(
        Platform::Crypto::HmacSha1(secretKey, OssStringToSign(transfer, bucketName)));
}

std::string S3Ctr::GetOSSSecureToken(const std::string& body) {
    return Platform::Crypto::Base64Encode(Platform::Crypto::Md5(body));
}

void S3Ctr::Forget(const HttpRequest& request) {
    // The answer is read after this returns: the request is dropped once this frame's work is done.
    for (auto it = mInFlight.begin(); it != mInFlight.end(); ++it) {
        if (it->get() == &request) {
            // The empty task exists to own the copied pointer. The copy has to be taken before the
            // erase, which drops the list's reference and invalidates the iterator.
            GetRuntime().QueueHandle()->Post([kept = *it] {});
            mInFlight.erase(it);
            return;
        }
    }
}

// The exception does not leave this method, so callers carry on after it and have to return by
// themselves when the failure ends the transfer.
void S3Ctr::Raise(const std::string& text) {
    mFailures.push_back(text);
    try {
        throw QVException(text);
    } catch (const QVException&) {
        // Making the exception already raised the error flag the scene's dialog shows.
    }
}

void S3Ctr::Assert(const std::string& text) {
    mFailures.push_back(text);
    QVException::ASSERT(false, text);
}

// The answer function has to call Ended itself, as this wrapper only raises the count. The client
// may answer after the scene is gone, so the controller is touched only once the weak pointer
// shows that it still exists; otherwise the answer is dropped.
bool S3Ctr::SendForm(const std::string& requestName,
                     const std::vector<std::pair<std::string, std::string>>& fields, Answer onAnswer) {
    auto request = HttpRequest::Post(FoundationSession().RequestUrl(requestName));
    for (const auto& [name, value] : fields) {
        request->AddField(name, value);
    }
    ++mRunning;
    std::weak_ptr<Platform::Component> alive = weak_from_this();
    Keep(request);
    return Http().Send(request, [this, alive, onAnswer = std::move(onAnswer)](HttpRequest& done) {
        if (alive.lock()) {
            Forget(done);
            onAnswer(done);
        }
    });
}

void S3Ctr::BeginToPutReplyFileToS3(const std::string& matchID, MatchFolder::GameMode gameMode, bool isVSAI,
                                    bool isWin) {
    const IFoundationSession& session = FoundationSession();
    SendForm("addmatchreplay",
             {{"UID", session.RealUID()},
              {"clientKey", session.ClientKey()},
              {"MID", matchID},
              {"gameType", GameTypeText(gameMode, isVSAI)},
              {"gameResult", isWin ? "Win" : "Lose"}},
             [this, matchID](HttpRequest& request) {
                 // The count drops before the next request raises it again: in a lone upload
                 // mRunning goes 1, 0, 1 within this callback.
                 Ended();
                 QVLogger::Debug("PutReplayFile returns：" + request.Response().Body);
                 const nlohmann::json answer = ParseObject(request.Response().Body);
                 if (IsSuccessStatus(request) && TextOf(answer, "result") == "success") {
                     MakeTokenRequest(matchID, TextOf(answer, "filePath"), "PUT", Config().mBucket);
                     return;
                 }
                 // The server's own message is used when the request went through but the result
                 // is not success. Otherwise it is replaced, for example by "status 503", or by
                 // the state's name when the request did not finish.
                 std::string message = TextOf(answer, "message");
                 if (!IsSuccessStatus(request)) {
                     message = request.State() == RequestState::Finished
                                   ? "status " + std::to_string(request.Response().StatusCode)
                                   : std::string(Platform::Net::RequestStateName(request.State()));
                 }
                 const std::string text = "Server Warning: " + message;
                 Raise(text);
                 QVLogger::Debug("PutReplayFile exception " + text + ", " + QVException::CurrentStackTrace());
             });
}

void S3Ctr::BeginToGetFIleFromS3(const std::string& matchID, const std::string& replayFilePath) {
    MakeTokenRequest(matchID, replayFilePath, "GET", Config().mBucket);
}

void S3Ctr::GetReplayFile(const std::string& matchID) {
    const IFoundationSession& session = FoundationSession();
    SendForm("getmatchreplay", {{"UID", session.UID()}, {"clientKey", session.ClientKey()}},
             [this, matchID](HttpRequest& request) {
                 Ended();
                 const nlohmann::json answer = ParseObject(request.Response().Body);
                 // The contains test has to come before the index, because operator[] on a const
                 // object is undefined for a missing key. A failed listing ends here without an
                 // entry in Failures.
                 if (!IsSuccessStatus(request) || !answer.is_object() || !answer.contains("replayPairs") ||
                     !answer["replayPairs"].is_array()) {
                     return;
                 }
                 for (const nlohmann::json& pair : answer["replayPairs"]) {
                     if (TextOf(pair, "MID") == matchID) {
                         MakeTokenRequest(matchID, TextOf(pair, "filePath"), "GET", Config().mBucket);
                     }
                 }
             });
}

// The transfer is shared so that fields filled in by later answers stay with it, while mRecent is
// a copy and has to be refreshed after a change to show it.
void S3Ctr::MakeTokenRequest(const std::string& matchID, const std::string& filePath,
                             const std::string& methodName, const std::string& bucketName) {
    auto transfer = std::make_shared<ReplayTransfer>();
    transfer->mMatchID = matchID;
    transfer->mFilePath = filePath;
    transfer->mHttpMethod = methodName;
    mRecent = *transfer;
    SendForm("getremotestorageauthtoken",
             {{"filePath", filePath},
              {"clientKey", FoundationSession().ClientKey()},
              {"accessMethod", methodName},
              {"bucketName", bucketName}},
             [this, transfer](HttpRequest& request) {
                 Ended();
                 OnTokenRequestFinished(transfer, request);
             });
}

void S3Ctr::OnTokenRequestFinished(std::shared_ptr<ReplayTransfer> transfer, HttpRequest& request) {
    static const std::string UNKNOWN = "Server Warning: Unknown error when connecting to S3";
    if (!IsSuccessStatus(request)) {
        // The answer may carry credentials of a half-made grant: only its status is logged.
        if (request.State() == RequestState::Finished) {
            QVLogger::Error("Storage authorisation request failed with status " +
                            std::to_string(request.Response().StatusCode));
        }
        Raise(UNKNOWN);
        return;
    }
    const nlohmann::json answer = ParseObject(request.Response().Body);
    if (TextOf(answer, "result") != "success") {
        Raise(UNKNOWN);
        return;
    }
    const std::string type = TextOf(answer, "storageType");
    transfer->mStorageType = type;
    if (type == "aliOSS") {
        // A missing token becomes null, from which TextOf reads empty strings. The date and
        // security token have to be set before the signature is calculated, because
        // OssStringToSign reads both from the transfer.
        const nlohmann::json token = answer.value("token", nlohmann::json());
        transfer->mTimeStamp = Rfc1123Date(mNow ? mNow() : std::chrono::system_clock::now());
        transfer->mSecurityToken = TextOf(token, "SecurityToken");
        transfer->mToken =
            "OSS " + TextOf(token, "AccessKeyId") + ":" +
            CalculateOSSAuthToken(*transfer, TextOf(token, "AccessKeySecret"), Config().mBucket);
        mRecent = *transfer;
        SendStorageRequest(transfer, true);
    } else if (type == "awsS3") {
        // The server has signed already, so its time stamp and token pass on unchanged; the local
        // clock is not used.
        transfer->mTimeStamp = TextOf(answer, "timeStamp");
        transfer->mToken = TextOf(answer, "token");
        mRecent = *transfer;
        SendStorageRequest(transfer, false);
    } else {
        Raise("Server Warning: Unknown Storage Type");
    }
}

void S3Ctr::SendStorageRequest(std::shared_ptr<ReplayTransfer> transfer, bool oss) {
    // Base and path are joined as they are, so the slash between them has to come from one of the
    // two.
    const std::string url = (oss ? Config().mOssBase : Config().mS3Base) + transfer->mFilePath;
    std::shared_ptr<HttpRequest> request;
    if (transfer->mHttpMethod == "PUT") {
        // The log goes up as the UTF-8 bytes the file holds. A log that could not be read is not
        // sent as an empty file: the stored replay would then hide that the match was lost.
        std::optional<std::string> log = ReplayerLogger::Instance().ReadLog(transfer->mMatchID);
        // Returning here leaves Busy right, because mRunning has not been raised yet for this
        // request. An empty log is not nullopt and is still sent.
        if (!log) {
            Assert("Server Warning: the replay log of " + transfer->mMatchID +
                   " could not be read; nothing sent");
            return;
        }
        request = HttpRequest::Put(url, *log);
    } else {
        request = HttpRequest::Get(url);
    }
    request->AddHeader("Date", transfer->mTimeStamp);
    request->AddHeader("Authorization", transfer->mToken);
    request->AddHeader("Content-Type", "text/plain");
    if (oss) {
        // This header is part of the signed text, so the signature would not match without it.
        request->AddHeader("x-oss-security-token", transfer->mSecurityToken);
    }
    if (oss) {
        QVLogger::Debug(transfer->mFilePath);
    } else {
        QVLogger::Info(transfer->mFilePath);
    }
    ++mRunning;
    ++mStorageRequestsSent;
    std::weak_ptr<Platform::Component> alive = weak_from_this();
    Keep(request);
    Http().Send(request, [this, alive, transfer, oss](HttpRequest& done) {
        if (alive.lock()) {
            Forget(done);
            Ended();
            OnStorageAnswer(transfer, oss, done);
        }
    });
}

void S3Ctr::OnStorageAnswer(std::shared_ptr<ReplayTransfer> transfer, bool oss, HttpRequest& request) {
    const bool finished = request.State() == RequestState::Finished;
    const bool success = IsSuccessStatus(request);
    const std::string& body = request.Response().Body;
    if (oss) {
        QVLogger::Debug("服务器返回信息：" + body);
        if (!finished) {
            Raise("Server Warning: Unable to send request to OSS");
        } else if (!success) {
            Raise("Server Warning: Fail to upload file to OSS");
        } else {
            ++mTransfersDone;
            if (transfer->mHttpMethod == "GET") {
                saveMatchReplayFile(*transfer, body);
            }
        }
        return;
    }
    // The order matters: the status counts only once the request has finished, and the body only
    // after a good status. The empty-body test is limited to GET, since an upload needs no text in
    // its answer.
    if (!finished) {
        Assert("Server Warning: Unable to send PUT request to S3");
    } else if (!success) {
        Assert("Server Warning: Fail to upload file to S3");
    } else if (body.empty() && transfer->mHttpMethod == "GET") {
        Assert("Server Warning: S3 returns null DataAsText");
    } else {
        QVLogger::Info("S3 response: " + body);
        // Counted before the file is written, so a download whose save fails still counts as done.
        ++mTransfersDone;
        if (transfer->mHttpMethod == "GET") {
            saveMatchReplayFile(*transfer, body);
        }
    }
}

// For an id other than "test" this is the folder GetReplayFolderByMatchId gives, so a reader using
// the same id and user finds the file there.
void S3Ctr::saveMatchReplayFile(const ReplayTransfer& transfer, const std::string& content) {
    IFoundationSession& session = FoundationSession();
    const std::filesystem::path root = ReplayerLogger::GetReplayRootPath();
    // The record's match id already ends in "-" and the real uid (the upload sends it so): the folder
    // is the same one the match was recorded in, where the history looks for it.
    const std::filesystem::path folder =
        root / (SafeFolderPart(session.UID()) + "_" + SafeFolderPart(session.UserName()) + "_Match_" +
                SafeFolderPart(transfer.mMatchID));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The session has to know the folder before mStartReplay runs, because that callback takes no
    // arguments.
    session.SetPlayerChooseToPlay(folder.string());
    std::ofstream out(folder / ReplayerLogger::COMMAND_LIST_FILE, std::ios::binary | std::ios::trunc);
    out << content;
    // Closed before the test because buffered text may be written out only now; a failed open,
    // write or flush then shows in the stream's state.
    out.close();
    if (!out) {
        Assert("Server Warning: cannot write the downloaded replay to " + folder.string());
        return;
    }
    if (mStartReplay) {
        mStartReplay();
    } else {
        QVLogger::Info("Downloaded replay stored in " + folder.string());
    }
}

} // namespace PalaceClient
