#pragma once

// Push notifications: register the device for pushes (a token or an error comes back), and hear the
// pushes that arrive. Contract: both callbacks run on the main thread on a later frame.

#include <functional>
#include <memory>
#include <string>

#include "platform/services/ServiceSettings.h"

namespace Platform {

class Runtime;

struct PushMessage {
    std::string mTitle;
    std::string mBody;
    std::string mData;  // the payload as text (JSON in practice)
};

class PushService {
public:
    using RegisterCallback = std::function<void(bool ok, const std::string& tokenOrError)>;
    using MessageHandler = std::function<void(const PushMessage&)>;

    virtual ~PushService() = default;
    virtual void Register(RegisterCallback done) = 0;
    virtual void SetMessageHandler(MessageHandler handler) = 0;
};

// Settings (defaults in brackets):
//   PUSH_STANDIN_REGISTER      [ok]  ok | fail
//   PUSH_STANDIN_ERROR         [stand-in push failure]
//   PUSH_STANDIN_DELAY_FRAMES  [1]
// The token is "standin-push-" + 16 hex digits, the same for the life of the stand-in.
class StandInPushService : public PushService {
public:
    StandInPushService(Runtime& runtime, SettingLookup settings);
    ~StandInPushService() override;

    void Register(RegisterCallback done) override;
    void SetMessageHandler(MessageHandler handler) override;
    // Makes a push arrive (a later frame). For tests and the developer stand-in server.
    void Deliver(PushMessage message);
    const std::string& Token() const { return mToken; }

private:
    void Later(int extraFrames, std::function<void()> work);
    Runtime& mRuntime;
    SettingLookup mSettings;
    MessageHandler mHandler;
    std::string mToken;
    std::shared_ptr<bool> mAlive;
};

} // namespace Platform
