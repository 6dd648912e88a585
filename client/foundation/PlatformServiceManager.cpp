/*
 * Connects the client to the platform's game services through one shared pointer, sServices.
 * SetServices has to run before the first Instance() call, because the manager attaches its status
 * handler once, in Awake. GPGSAuthentication stores the caller's callbacks and starts the sign-in;
 * the result comes back through that handler to OnAuthStatusChange, which picks the callback to
 * run. The static getters and the achievement report need no manager object: they ask the services
 * directly, and the id and name can fall back to debug settings.
 */
#include "client/foundation/PlatformServiceManager.h"

#include <sstream>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/GameServices.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {

// Not owned: whoever installs the services must keep them alive until another pointer or null is
// set. Null means there are no services, and the code here has to allow for that.
Platform::GameServices* sServices = nullptr;

// The signed-in platform player, unless the debug switch of a development build asks for the debug
// identity.
std::optional<Platform::PlatformPlayer> SignedInPlayer() {
    if (sServices == nullptr) {
        return std::nullopt;
    }
    // The build flavour is tested first, so a production build doesn't even read the debug switch.
    if (!BuildFlavour::IsProduction() &&
        ClientEnvironment::Current().Setting("DEBUG_PLATFORM_USER_LOGIN_TEST", "0") == "1") {
        return std::nullopt;
    }
    std::optional<Platform::PlatformPlayer> player = sServices->LocalPlayer();
    // A player can be known yet not signed in. Both cases become an empty result, so callers have
    // one thing to test.
    if (!player || !player->mSignedIn) {
        return std::nullopt;
    }
    return player;
}

} // namespace

// Just stores the pointer. A manager that already exists isn't attached to the new services.
void PlatformServiceManager::SetServices(Platform::GameServices* services) {
    sServices = services;
}

// The manager is looked up by object name in the current runtime instead of being cached, so a new
// runtime gets its own. An object of that name without the component doesn't count, and a fresh
// object is then created. Throws std::logic_error when no runtime is running.
PlatformServiceManager& PlatformServiceManager::Instance() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr) {
        throw std::logic_error("PlatformServiceManager needs a running runtime");
    }
    if (Platform::SceneObject* object = runtime->FindByName(OBJECT_NAME)) {
        if (auto* manager = object->GetComponent<PlatformServiceManager>()) {
            return *manager;
        }
    }
    Platform::SceneObject* object = runtime->CreateObject(OBJECT_NAME);
    object->DontDestroyOnLoad();
    return *object->AddComponent<PlatformServiceManager>();
}

void PlatformServiceManager::Awake() {
    QVLogger::Info("GPGS Init");
    if (sServices != nullptr) {
        // The handler may outlive this component, so it carries a weak pointer and checks it
        // before touching `this`.
        std::weak_ptr<Platform::Component> alive = weak_from_this();
        sServices->SetStatusHandler(
            [this, alive](Platform::AuthStatus status, const std::optional<std::string>& error) {
                if (alive.lock()) {
                    OnAuthStatusChange(status, error);
                }
            });
    }
}

void PlatformServiceManager::OnDestroy() {
    if (sServices != nullptr) {
        sServices->SetStatusHandler(nullptr);
    }
}

void PlatformServiceManager::GPGSAuthentication(std::function<void()> onComplete,
                                                std::function<void()> onFailed) {
    // The callbacks are stored before the request starts, so they are in place even if the
    // services report a status during the call. A second sign-in request replaces both.
    mLoginCompleteCallback = std::move(onComplete);
    mLoginFailedCallback = std::move(onFailed);
    DoAuthenticate();
}

void PlatformServiceManager::DoAuthenticate() {
    QVLogger::Info("GPGS Authenticating...");
    if (sServices != nullptr) {
        sServices->Authenticate();
    }
}

void PlatformServiceManager::OnAuthStatusChange(Platform::AuthStatus status,
                                                const std::optional<std::string>& error) {
    // An error wins over whatever status comes with it: the failure callback runs and the status
    // isn't looked at.
    if (error) {
        QVLogger::Error("GPGS Failed login with error : " + *error);
        if (mLoginFailedCallback) {
            mLoginFailedCallback();
        }
        return;
    }
    QVLogger::Info(std::string("GPGS Received auth status change event status: ") +
                   Platform::AuthStatusName(status));
    // Other statuses are logged and run neither callback, so the caller keeps waiting for an error
    // or for Authenticated.
    if (status != Platform::AuthStatus::Authenticated) {
        return;
    }
    // The player is fetched for the log line alone. The completion callback runs even when none is
    // returned, and it stays stored, so a later Authenticated status runs it again.
    std::optional<Platform::PlatformPlayer> player =
        sServices != nullptr ? sServices->LocalPlayer() : std::nullopt;
    QVLogger::Info("GPGS Authenticated. Hello player: " +
                   (player ? player->mName + " (" + player->mId + ")" : "-"));
    if (mLoginCompleteCallback) {
        mLoginCompleteCallback();
    }
}

// Tries the signed-in player first. Without one, a production build returns an empty string, which
// callers must treat as "no id", and a development build returns the configured debug id.
std::string PlatformServiceManager::GetPlatformUserId() {
    const std::optional<Platform::PlatformPlayer> player = SignedInPlayer();
    if (player) {
        QVLogger::Info("Social user id " + player->mId);
        return player->mId;
    }
    // A production client signs in only as the platform's own player; a settings file must not be able
    // to name the account it plays as.
    if (BuildFlavour::IsProduction()) {
        QVLogger::Error("No platform player is signed in; there is no platform user id");
        return {};
    }
    const std::string id = ClientEnvironment::Current().Setting("DEBUG_PLATFORM_USER_ID", "googleTest0");
    QVLogger::Info("Social user id " + id + " (the debug identity: no platform player is signed in)");
    return id;
}

std::string PlatformServiceManager::GetPlatformUserName() {
    // Uses the same test as the id, so the debug switch changes id and name together.
    const std::optional<Platform::PlatformPlayer> player = SignedInPlayer();
    return player ? player->mName
                  : ClientEnvironment::Current().Setting("DEBUG_PLATFORM_USER_NAME", "googleTest0");
}

// Asks the services without going through SignedInPlayer, so the debug switch has no effect on the
// picture.
std::optional<Platform::Bytes> PlatformServiceManager::GetPlatformUserIcon() {
    return sServices != nullptr ? sServices->PlayerPicture() : std::nullopt;
}

void PlatformServiceManager::ReportAchievementProgress(const std::string& achievementId, double percent) {
    // Stream formatting keeps the log short: 50.0 prints as "50" and 33.333333 as "33.3333". The
    // services still receive the full value.
    std::ostringstream percentText;
    percentText << percent;
    QVLogger::Info("PlatformServiceManager: ReportAchievementProgress " + achievementId + " " +
                   percentText.str());
    std::optional<Platform::PlatformPlayer> player =
        sServices != nullptr ? sServices->LocalPlayer() : std::nullopt;
    // This test also covers missing services, since the player is then empty. The use of sServices
    // below relies on it.
    if (!player || !player->mSignedIn) {
        QVLogger::Error("PlatformServiceManager: GPGS LocalPlayer is not authenticated yet");
        return;
    }
    // The id is captured by value because the answer may arrive after this method has returned.
    sServices->ReportAchievementProgress(
        achievementId, percent, [achievementId](bool ok, const std::string& error) {
            if (ok) {
                QVLogger::Info("PlatformServiceManager: Request to submit " + achievementId +
                               " progress finished successfully.");
            } else {
                QVLogger::Info("PlatformServiceManager: Request to submit " + achievementId +
                               " progress failed with error. Error: " + error);
            }
        });
}

} // namespace PalaceClient
