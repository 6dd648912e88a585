#pragma once

// The bridge to the app's host activity (on a phone, the Android activity; the chat-platform sign-in
// goes through it). The client calls a named method with text arguments and ignores any result; the
// activity answers, when it answers, by sending a text message to a named method of a named scene
// object (Runtime::SendMessage), on the main thread on a later frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/ServiceSettings.h"

namespace Platform {

class Runtime;

class ActivityBridge {
public:
    virtual ~ActivityBridge() = default;
    virtual void Call(const std::string& method, const std::vector<std::string>& args) = 0;
};

// The stand-in knows two methods:
//   "setReceiver"(object name, method name): later messages go there; it answers
//       ACTIVITY_STANDIN_SETRECEIVER_REPLY [Successfully set receiver] (empty: no answer)
//   "weiLogin"(): answers the receiver by ACTIVITY_STANDIN_WEILOGIN [ok]:
//       ok   -> the authorisation code ACTIVITY_STANDIN_WEILOGIN_CODE [standin-auth-code]
//       fail -> ACTIVITY_STANDIN_WEILOGIN_ERROR [] (an empty text: the sign-in was refused)
//       none -> no answer
// Other methods are recorded and answered with nothing. ACTIVITY_STANDIN_DELAY_FRAMES [1].
class StandInActivityBridge : public ActivityBridge {
public:
    struct CallRecord {
        std::string mMethod;
        std::vector<std::string> mArgs;
    };

    StandInActivityBridge(Runtime& runtime, SettingLookup settings);
    ~StandInActivityBridge() override;

    void Call(const std::string& method, const std::vector<std::string>& args) override;
    const std::vector<CallRecord>& Calls() const { return mCalls; }

private:
    void Answer(const std::string& payload);
    Runtime& mRuntime;
    SettingLookup mSettings;
    std::string mReceiverObject;
    std::string mReceiverMethod;
    std::vector<CallRecord> mCalls;
    std::shared_ptr<bool> mAlive;
};

} // namespace Platform
