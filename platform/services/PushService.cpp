/*
 * Simulates push registration and delivery on later frames. The token is made once in the
 * constructor, so repeated successful registrations return the same one, and Deliver feeds
 * messages to whichever handler is set when they arrive.
 */
#include "platform/services/PushService.h"

#include <algorithm>
#include <random>

#include "platform/core/Runtime.h"

namespace Platform {

StandInPushService::StandInPushService(Runtime& runtime, SettingLookup settings)
    : mRuntime(runtime), mSettings(std::move(settings)), mAlive(std::make_shared<bool>(true)) {
    std::random_device device;
    static const char* const DIGITS = "0123456789abcdef";
    mToken = "standin-push-";
    // The low four bits of each draw pick one digit: a draw ending in 0x2B gives "b".
    for (int i = 0; i < 16; ++i) mToken += DIGITS[device() & 0xFu];
}

StandInPushService::~StandInPushService() { *mAlive = false; }

void StandInPushService::Later(int extraFrames, std::function<void()> work) {
    const int delay = std::max(1, Detail::SettingInt(mSettings, "PUSH_STANDIN_DELAY_FRAMES", 1)) + extraFrames;
    mRuntime.PostAfterFrames(delay, [alive = mAlive, work = std::move(work)] {
        if (*alive) work();
    });
}

void StandInPushService::Register(RegisterCallback done) {
    const std::string outcome = Detail::SettingText(mSettings, "PUSH_STANDIN_REGISTER", "ok");
    Later(0, [this, outcome, done = std::move(done)] {
        if (!done) return;
        if (outcome == "ok") {
            done(true, mToken);
        } else {
            done(false, Detail::SettingText(mSettings, "PUSH_STANDIN_ERROR", "stand-in push failure"));
        }
    });
}

void StandInPushService::SetMessageHandler(MessageHandler handler) { mHandler = std::move(handler); }

void StandInPushService::Deliver(PushMessage message) {
    Later(0, [this, message = std::move(message)] {
        // The handler is looked up on arrival, so one set after Deliver() can still receive the
        // message; with none set, the message is dropped.
        if (mHandler) mHandler(message);
    });
}

} // namespace Platform
