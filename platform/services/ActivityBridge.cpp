/*
 * Imitates the host activity by recording each call and scheduling text answers through the
 * runtime. A setReceiver call has to come before weiLogin, because an answer with no receiver is
 * logged and dropped. Settings are read during the call, while delivery waits at least one frame.
 */
#include "platform/services/ActivityBridge.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace Platform {

StandInActivityBridge::StandInActivityBridge(Runtime& runtime, SettingLookup settings)
    : mRuntime(runtime), mSettings(std::move(settings)), mAlive(std::make_shared<bool>(true)) {}

// Queued answers hold their own copy of this shared flag, so one that comes due after destruction
// sees false and does not touch the freed object.
StandInActivityBridge::~StandInActivityBridge() { *mAlive = false; }

void StandInActivityBridge::Answer(const std::string& payload) {
    if (mReceiverObject.empty() || mReceiverMethod.empty()) {
        PlatformLog(LogLevel::Warning, "activity stand-in: no receiver is set for an answer");
        return;
    }
    const int delay = std::max(1, Detail::SettingInt(mSettings, "ACTIVITY_STANDIN_DELAY_FRAMES", 1));
    // The receiver named now gets the answer, even if another is set before it arrives.
    mRuntime.PostAfterFrames(delay, [this, alive = mAlive, object = mReceiverObject, method = mReceiverMethod, payload] {
        if (*alive) mRuntime.SendMessage(object, method, payload);
    });
}

void StandInActivityBridge::Call(const std::string& method, const std::vector<std::string>& args) {
    // Recording comes before the argument check, so Calls() also lists unknown methods and a
    // setReceiver with the wrong number of arguments.
    mCalls.push_back(CallRecord{method, args});
    if (method == "setReceiver") {
        if (args.size() != 2) {
            PlatformLog(LogLevel::Warning, "activity stand-in: setReceiver takes an object name and a method name");
            return;
        }
        mReceiverObject = args[0];
        mReceiverMethod = args[1];
        const std::string reply =
            Detail::SettingText(mSettings, "ACTIVITY_STANDIN_SETRECEIVER_REPLY", "Successfully set receiver");
        if (!reply.empty()) Answer(reply);
        return;
    }
    if (method == "weiLogin") {
        const std::string outcome = Detail::SettingText(mSettings, "ACTIVITY_STANDIN_WEILOGIN", "ok");
        if (outcome == "ok") {
            Answer(Detail::SettingText(mSettings, "ACTIVITY_STANDIN_WEILOGIN_CODE", "standin-auth-code"));
        } else if (outcome == "fail") {
            // The text is sent even when empty, unlike the setReceiver reply above, where empty
            // means no answer.
            Answer(Detail::SettingText(mSettings, "ACTIVITY_STANDIN_WEILOGIN_ERROR", ""));
        }
        return;
    }
}

} // namespace Platform
