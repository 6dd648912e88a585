/*
 * Posts error reports from the client to a team chat: a text message, the log, the current match's
 * replay commands and a screenshot. SendExceptionMsg and UploadLog only start routines and return
 * at once; each routine drops unwanted texts, builds its own form request and ends in SendAndWait.
 * The component is kept by a holder, while the screenshot source is a separate static set from
 * outside. A failed report is logged and not sent again.
 */
#include "client/net/Slackctr.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/ReplayerLogger.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/KeptComponent.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {
KeptComponent<Slackctr>& Kept() {
    static KeptComponent<Slackctr> kept("SlackCtr");
    return kept;
}
// Kept apart from the component, so ResetInstance does not clear it and a capture function set
// once serves later instances too.
std::function<std::optional<std::string>()>& Capture() {
    static std::function<std::optional<std::string>()> capture;
    return capture;
}

// Matches either marker anywhere in the text. Each Post routine asks this first, so a skipped
// report costs no request.
bool Skipped(const std::string& text) {
    return text.find(Slackctr::mServerWarning) != std::string::npos ||
           text.find(Slackctr::mUIInternalError) != std::string::npos;
}

// Stands in for a missing name in upload file names, which would otherwise begin with an
// underscore.
std::string UserName() {
    const std::string& name = DataCtr::Instance().UserData.UserName;
    return name.empty() ? std::string("NoneUser") : name;
}

// The current match's replay command log, read without closing the logger's writer (the match may
// still be recording).
std::string CurrentReplayCommandLog() {
    const DataCtr& data = DataCtr::Instance();
    // Without a match, or when the file cannot be opened, the result is empty text, and
    // PostReplayLog still uploads with that empty content.
    if (data.matchId.empty())
        return {};
    const auto path = ReplayerLogger::GetCommandListFilePath(
        ReplayerLogger::GetReplayRootPath(), ReplayerLogger::GetReplayFolderName(data.matchId));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    // An empty file sets the stream's fail bit here, but str() still returns the empty text, so no
    // check is needed.
    text << in.rdbuf();
    return text.str();
}
} // namespace

Slackctr* Slackctr::Instance() {
    return Kept().Get();
}

void Slackctr::ResetInstance() {
    Kept().Reset();
}

void Slackctr::SetScreenCapture(std::function<std::optional<std::string>()> capture) {
    Capture() = std::move(capture);
}

std::string Slackctr::BaseAddress() {
    std::string base = ClientEnvironment::Current().Setting("TEAM_CHAT_URL", "https://slack.com");
    // The callers append paths that begin with a slash, so all trailing slashes go: a setting
    // ending in "//" loses both.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

void Slackctr::Initialize() {
    QVLogger::Info("Initialize slack talker");
}

void Slackctr::SendExceptionMsg(const std::string& errorMsg) {
    QVLogger::Info("slack: " + errorMsg, "DEFAULT");
    StartRoutine(PostText(errorMsg));
}

void Slackctr::UploadLog(const std::string& errorMsg, bool sendScreenshot) {
    QVLogger::Info("slack file");
    // Three independent routines: if one upload fails or is skipped, the others still run.
    StartRoutine(PostLog(errorMsg));
    StartRoutine(PostReplayLog(errorMsg));
    if (sendScreenshot)
        StartRoutine(PostScreenshot(errorMsg));
}

Platform::Routine Slackctr::SendAndWait(std::shared_ptr<Platform::Net::HttpRequest> request) {
    // Shorter than the 30 seconds the remote managers allow a request.
    request->SetConnectTimeout(std::chrono::seconds(5));
    request->SetRequestTimeout(std::chrono::seconds(5));
    // Reports are fire and forget: the loading dialog's abort spares them.
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request, HTTPRequestDoll::Waiter::Nobody);
    // Reports are not retried, but a lost one leaves a trace for the developers.
    if (request->State() != Platform::Net::RequestState::Finished)
        QVLogger::Error("slack request ended in state " + std::to_string(static_cast<int>(request->State())) +
                        ": " + request->ErrorText());
}

// The text is taken by value because the coroutine can outlive the string its caller passed by
// reference. The same holds for the other Post routines.
Platform::Routine Slackctr::PostText(std::string text) {
    if (Skipped(text))
        co_return;
    auto request = Platform::Net::HttpRequest::Post(BaseAddress() + "/api/chat.postMessage");
    request->AddField("token", mLegacyKey);
    request->AddField("channel", mChannel);
    request->AddField("text", text);
    const std::string& name = DataCtr::Instance().UserData.UserName;
    request->AddField("username", name.empty() ? std::string("BeforeLogin") : name);
    co_await SendAndWait(request);
}

Platform::Routine Slackctr::PostLog(std::string text) {
    if (Skipped(text))
        co_return;
    // Written before the log is read below, so the uploaded content can include this line.
    QVLogger::Info("slack log: " + text);
    auto request = Platform::Net::HttpRequest::Post(BaseAddress() + "/api/files.upload");
    request->AddField("token", mLegacyKey);
    request->AddField("channels", mChannel);
    // Reading the log closes and reopens its writer; a failure there must not swallow the report.
    std::string content;
    try {
        // If this throws, content stays empty and the upload goes on, with the error in the log.
        content = QVLogger::LogContent();
    } catch (const std::exception& error) {
        QVLogger::Error(std::string("slack log could not be read: ") + error.what());
    }
    request->AddField("content", content);
    request->AddField("filename", UserName() + "_error_log.txt");
    co_await SendAndWait(request);
}

Platform::Routine Slackctr::PostReplayLog(std::string text) {
    if (Skipped(text))
        co_return;
    QVLogger::Info("slack replay log: " + text);
    auto request = Platform::Net::HttpRequest::Post(BaseAddress() + "/api/files.upload");
    request->AddField("token", mLegacyKey);
    request->AddField("channels", mChannel);
    request->AddField("content", CurrentReplayCommandLog());
    // With neither a user name nor a match the name becomes NoneUser_matchid__replay_log.txt, the
    // double underscore marking the empty match id.
    request->AddField("filename", UserName() + "_matchid_" + DataCtr::Instance().matchId + "_replay_log.txt");
    co_await SendAndWait(request);
}

Platform::Routine Slackctr::PostScreenshot(std::string text) {
    if (Skipped(text))
        co_return;
    // Waits for the end of the frame so the capture finds a completely drawn picture.
    co_await Platform::FrameEnd{};
    QVLogger::Info("slack screenshot: " + text);
    // Calling an empty std::function throws, hence the test first. With no capture function, no
    // picture or an empty one, the routine ends without an upload.
    std::optional<std::string> png = Capture() ? Capture()() : std::nullopt;
    if (!png || png->empty())
        co_return;
    const std::string stem = UserName() + "_matchid_" + DataCtr::Instance().matchId + "_screen_shot";
    auto request = Platform::Net::HttpRequest::Post(BaseAddress() + "/api/files.upload");
    request->AddField("token", mLegacyKey);
    request->AddField("channels", mChannel);
    request->AddFile("file", stem + ".txt", *png, "image/png");
    request->AddField("filename", stem + ".png");
    // The picture is also kept beside the app's data. It is small, so it is written here rather than
    // on a detached thread that could outlive the folder it writes to.
    {
        // The file name is fixed, so a new screenshot replaces the last one. If the file cannot be
        // opened, the write does nothing and the upload still follows.
        std::ofstream out(ClientEnvironment::Current().mPersistentDataFolder / "ErrorScreenshot.png",
                          std::ios::binary);
        out << *png;
    }
    co_await SendAndWait(request);
    // The response is read only once the request is done; otherwise, or with an empty body, "null"
    // is logged.
    QVLogger::Info("slack screenshot upload request returns: " +
                   (request->IsDone() && !request->Response().Body.empty() ? request->Response().Body
                                                                           : std::string("null")));
}

} // namespace PalaceClient
