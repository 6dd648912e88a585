#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

// The developers' diagnostics over the team-chat service's web API: a text message and three file
// uploads (the log, the match's replay command log, a screenshot) to one channel. Fire and forget:
// nothing is shown and nothing is retried. The token lives in memory only and is never logged.
class Slackctr : public Platform::Component {
public:
    static constexpr const char* mChannel = "exceptions";
    static constexpr const char* mServerWarning = "Server Warning";
    static constexpr const char* mUIInternalError = "UI Internal Error";

    // Made on first use in the current runtime on a kept-alive object "SlackCtr"; null without one.
    static Slackctr* Instance();
    static void ResetInstance();

    // The screen as PNG bytes, or nothing when there is no picture. The app installs the capture of
    // its render device; without one the screenshot upload ends at once.
    static void SetScreenCapture(std::function<std::optional<std::string>()> capture);

    void Initialize();
    void SetKey(const std::string& mKey) { mLegacyKey = mKey; }
    void SendExceptionMsg(const std::string& errorMsg);
    void UploadLog(const std::string& errorMsg, bool sendScreenshot);

    // The service's base address: the setting TEAM_CHAT_URL.
    static std::string BaseAddress();

    std::string mLegacyKey;

private:
    Platform::Routine PostText(std::string text);
    Platform::Routine PostLog(std::string text);
    Platform::Routine PostReplayLog(std::string text);
    Platform::Routine PostScreenshot(std::string text);
    // Hands the request to the HTTP client and resumes when it has ended.
    Platform::Routine SendAndWait(std::shared_ptr<Platform::Net::HttpRequest> request);
};

} // namespace PalaceClient
