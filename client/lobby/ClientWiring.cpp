/*
 * Fills the foundation layer's global slots with working services and empties them again.
 * InstallClientFoundation creates the owning ClientFoundation, sets the slots to lambdas and raw
 * pointers, and returns the owner; destroying it clears them. The lambdas find their singleton or
 * environment when called, not when installed, so they can be set before their target exists, and
 * those whose accessor returns a pointer check it for null. The session, ad and game services live
 * in Parts, so pointers to them have to be withdrawn before Parts is freed.
 */
#include "client/lobby/ClientWiring.h"

#include <fstream>
#include <string>
#include <vector>

#include "client/foundation/AdManage.h"
#include "client/foundation/ClientEngineServices.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/PlaceholderScenes.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/MetricsSyncCtr.h"
#include "client/net/NetWiring.h"
#include "client/net/PoolingCtr.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/RemoteManagers.h"
#include "client/net/Slackctr.h"
#include "platform/core/Runtime.h"
#include "platform/services/AdService.h"
#include "platform/services/GameServices.h"

namespace PalaceClient {

// Owns the objects that the global slots refer to by raw pointer. It sits on the heap behind
// mParts, so handing the returned unique_ptr around leaves their addresses unchanged.
struct ClientFoundation::Parts {
    ClientFoundationSession mSession;
    std::unique_ptr<Platform::StandInAdService> mAds;
    std::unique_ptr<Platform::StandInGameServices> mGameServices;
};

// Defined here, like the destructor, because unique_ptr needs the complete Parts type to delete
// it.
ClientFoundation::ClientFoundation() : mParts(std::make_unique<Parts>()) {}

// This body runs before mParts is destroyed, so the session, ad and game-service pointers are
// withdrawn while their objects still exist. The slots are global, so this clears whatever they
// hold at that moment, whoever set it.
ClientFoundation::~ClientFoundation() {
    NetWiring::Uninstall();
    SceneControllerBase::ScreenCapture() = nullptr;
    AdManage::SetService(nullptr);
    PlatformServiceManager::SetServices(nullptr);
    InstallFoundationSession(nullptr);
    LoadingProbes::Current() = LoadingProbes{};
    RewardDialogManagr::Acknowledge() = nullptr;
    SceneServices::ResetToRecording();
}

namespace {

// The platform stand-ins read their outcomes from the client's configuration at the time they ask.
Platform::SettingLookup ConfigurationLookup() {
    return [](std::string_view key) -> std::optional<std::string> {
        const ClientEnvironment& environment = ClientEnvironment::Current();
        // Calling an empty std::function would throw, so an environment without a settings
        // accessor counts as having no value for the key.
        if (!environment.mSetting) {
            return std::nullopt;
        }
        return environment.mSetting(std::string(key));
    };
}

void InstallSceneServices() {
    SceneServices& services = SceneServices::Current();
    // With no metrics instance at the time of the call the update is dropped silently; the two
    // chat reporters below do the same.
    services.mInsertMetricsUpdate = [](const std::string& counter) {
        if (MetricsSyncCtr* metrics = MetricsSyncCtr::Instance()) {
            metrics->InsertMetricsUpdate(counter, 1);
        }
    };
    services.mSendExceptionMsg = [](const std::string& message) {
        if (Slackctr* chat = Slackctr::Instance()) {
            chat->SendExceptionMsg(message);
        }
    };
    services.mUploadLog = [](const std::string& comment, bool screenshot) {
        if (Slackctr* chat = Slackctr::Instance()) {
            chat->UploadLog(comment, screenshot);
        }
    };
    services.mSocketDryRun = [] {
        QVSocketCtr& socket = QVSocketCtr::Instance();
        // Set before the socket is marked connected, so whatever that call triggers already sees
        // the dry run.
        socket.DryRun = true;
        socket.SetIfConnected(true);
    };
    services.mVSAIMatchPath = [] {
        return WordParser::Instance().getVSAIMatchPath().value_or(std::string());
    };
    services.mGetUnacknowledgedRewards =
        [](std::function<void(std::optional<UnacknowledgedRewards>)> answer) {
            GameManager* game = GameManager::Instance();
            // The caller gets an answer here too, before the call returns. An empty optional means
            // the rewards could not be fetched, which differs from a fetched result with no
            // rewards in it.
            if (game == nullptr || game->rewardManager == nullptr) {
                answer(std::nullopt);
                return;
            }
            // Both actions hold their own copy of answer, so it stays callable after this function
            // has returned.
            auto callback = std::make_shared<BaseRemoteManager::Callback<Remote::Rewards>>();
            callback->onSuccessAction = [answer](const Remote::Rewards& rewards) {
                UnacknowledgedRewards shown;
                shown.mRewardIds.assign(rewards.rewardIds.begin(), rewards.rewardIds.end());
                for (const auto& [item, count] : rewards.items) {
                    shown.mItems.emplace_back(item, count);
                }
                answer(std::move(shown));
            };
            callback->onFailureAction = [answer] { answer(std::nullopt); };
            game->rewardManager->GetUnacknowledgedRewards(callback);
        };
}

void InstallProbes() {
    LoadingProbes& probes = LoadingProbes::Current();
    probes.mRestBusy = [] { return HTTPRequestDoll::Instance().IsVioletBusyOnHttpRequest(); };
    probes.mAbortRest = [] { HTTPRequestDoll::Instance().AbortCurrentTask(); };
    probes.mSocketConnecting = [] { return QVSocketCtr::Instance().isConnecting(); };
    probes.mDisconnectSocket = [] { QVSocketCtr::Instance().Disconnect(false); };
    // A missing poller counts as not running, and stopping it below is then a no-op.
    probes.mRoomPollRunning = [] {
        PoolingCtr* poll = PoolingCtr::Instance();
        return poll != nullptr && poll->IsPolling();
    };
    probes.mStopRoomPoll = [] {
        if (PoolingCtr* poll = PoolingCtr::Instance()) {
            poll->StopPooling();
        }
    };
}

void InstallRewardAcknowledgement() {
    RewardDialogManagr::Acknowledge() = [](const std::vector<std::int64_t>& ids) {
        GameManager* game = GameManager::Instance();
        if (game == nullptr || game->rewardManager == nullptr) {
            return;
        }
        // The manager takes 32-bit ids while the dialog hands over 64-bit ones; only ids within
        // the 32-bit range keep their value.
        std::vector<int32_t> narrow(ids.begin(), ids.end());
        // Nobody waits for the answer: a failed acknowledgement shows the rewards again next time.
        game->rewardManager->AcknowledgeRewards(std::make_shared<BaseRemoteManager::JsonCallback>(), narrow);
    };
}

} // namespace

std::unique_ptr<ClientFoundation> InstallClientFoundation(Platform::Runtime& runtime) {
    auto foundation = std::make_unique<ClientFoundation>();
    ClientFoundation::Parts& parts = *foundation->mParts;
    InstallFoundationSession(&parts.mSession);
    InstallSceneServices();
    InstallProbes();
    InstallRewardAcknowledgement();
    // Stored in parts before its address is published: the slot holds only a raw pointer, and
    // parts keeps the service alive. The game services below follow the same order.
    parts.mAds = std::make_unique<Platform::StandInAdService>(runtime, ConfigurationLookup());
    AdManage::SetService(parts.mAds.get());
    parts.mGameServices = std::make_unique<Platform::StandInGameServices>(runtime, ConfigurationLookup());
    PlatformServiceManager::SetServices(parts.mGameServices.get());
    SharedDialogTemplates::Register(runtime);
    PlaceholderScenes::Register(runtime);
    InstallClientEngineServices();
    // The REST side's calls out, its screenshot and the user-detail popup's requests.
    NetWiring::Install();
    SceneControllerBase::ScreenCapture() = [](const std::string& fileName) {
        const std::optional<std::string> png = NetWiring::CaptureScreenPng();
        if (!png) {
            return false;
        }
        // Binary mode keeps the PNG bytes from newline translation, and an older file of the same
        // name is replaced. If the file cannot be opened the stream is in a failed state and the
        // result is false.
        std::ofstream out(ClientEnvironment::Current().mPersistentDataFolder / fileName,
                          std::ios::binary | std::ios::trunc);
        out << *png;
        return static_cast<bool>(out);
    };
    return foundation;
}

} // namespace PalaceClient
