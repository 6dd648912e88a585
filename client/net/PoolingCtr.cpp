/*
 * Repeats a room request by frame count until the server names a room or the tries run out. Update
 * counts frames and starts one routine per poll; the routine judges the answer and then opens the
 * socket, leaves the wait running for another round, or ends it and tells the player. Two flags
 * steer this: ifPoolingBegin says that a wait is on, performingPooling that a request is in
 * flight. The ticket in djangoRequestID is read anew for each poll, so it has to be in place
 * before the first one.
 */
#include "client/net/PoolingCtr.h"

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/legacy/RESTfulCtr.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {
// The component belongs to its scene object, so the raw pointer may be used only while mObject has
// not expired and the runtime is still the same one.
struct Holder {
    Platform::Runtime* mRuntime = nullptr;
    std::weak_ptr<Platform::SceneObject> mObject;
    PoolingCtr* mCtr = nullptr;
};
Holder& TheHolder() {
    static Holder holder;
    return holder;
}
} // namespace

PoolingCtr* PoolingCtr::Instance() {
    Holder& holder = TheHolder();
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (!runtime) {
        return nullptr;
    }
    if (runtime != holder.mRuntime || holder.mObject.expired() || !holder.mCtr) {
        Platform::SceneObject* object = runtime->CreateObject(OBJECT_NAME);
        object->DontDestroyOnLoad();
        holder.mCtr = object->AddComponent<PoolingCtr>();
        holder.mObject = object->Weak();
        holder.mRuntime = runtime;
        // Done at each creation, because the sender would otherwise still point at the component
        // of an earlier runtime or object.
        HTTPRequestDoll::Instance().SetRoomWaitPoll(holder.mCtr);
    }
    return holder.mCtr;
}

void PoolingCtr::ResetInstance() {
    Holder& holder = TheHolder();
    // When the object has already gone, nothing is unregistered here: OnDestroy does that for the
    // held component.
    if (holder.mCtr != nullptr && !holder.mObject.expired()) {
        HTTPRequestDoll::Instance().SetRoomWaitPoll(nullptr);
    }
    holder = Holder();
}

void PoolingCtr::InstallLegacyHandOff() {
    RESTfulCtr::Hooks().mStartRoomWaitPoll = [](const std::string& requestId, const std::string& url) {
        if (PoolingCtr* poller = Instance()) {
            poller->SetDjangoRequestID(requestId);
            poller->waitForRoom(url);
        }
    };
}

void PoolingCtr::OnDestroy() {
    Holder& holder = TheHolder();
    // A component that has already been replaced must not unregister its successor, so only the
    // one currently held clears the sender's pointer and the holder.
    if (holder.mCtr == this) {
        HTTPRequestDoll::Instance().SetRoomWaitPoll(nullptr);
        holder = Holder();
    }
}

// Zeroing both counters gives a restarted wait its full interval and its full number of tries,
// whatever an earlier wait had used up.
void PoolingCtr::waitForRoom(const std::string& waitRoomUrl) {
    timeCounter = 0;
    poolingCount = 0;
    poolingUrl = waitRoomUrl;
    ifPoolingBegin = true;
    performingPooling = false;
}

void PoolingCtr::StopPooling() {
    ifPoolingBegin = false;
    performingPooling = false;
    // An exception from the abort is logged and goes no further, so callers can carry on with
    // their own clean-up after the wait has ended.
    try {
        HTTPRequestDoll::Instance().AbortCurrentTask();
    } catch (const std::exception& error) {
        QVLogger::Error(error.what());
    }
}

void PoolingCtr::Update() {
    if (!ifPoolingBegin || performingPooling) {
        return;
    }
    // Starting from zero, 300 calls raise the counter to 300 and the 301st sends the poll. Frames
    // that pass while a request is in flight are not counted, so the interval runs from the end of
    // one poll to the start of the next.
    if (timeCounter < POOLING_INTERVAL_FRAMES) {
        ++timeCounter;
        return;
    }
    timeCounter = 0;
    QVLogger::Info("Pooling for room socket info", "DEFAULT");
    auto request = HTTPRequestGenerator::GenerateWaitForRoomRequest(djangoRequestID);
    performingPooling = true;
    StartRoutine(PoolingRoutine(request));
}

Platform::Routine PoolingCtr::PoolingRoutine(std::shared_ptr<Platform::Net::HttpRequest> request) {
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    // Lowered before the answer is judged, since each path that continues the wait relies on
    // Update being free to count again.
    performingPooling = false;
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    DataCtr& data = DataCtr::Instance();
    bool roomNamed = false;
    if (verdict.IsValid() && verdict.ResponseJson() != nullptr) {
        const nlohmann::ordered_json& answer = *verdict.ResponseJson();
        try {
            // All three values are read before any is stored. A missing key or a wrong type throws
            // here, and the room data then keeps its earlier values in full.
            const std::string ip = answer.at("agentIP").get<std::string>();
            const int32_t port = answer.at("agentPort").get<int32_t>();
            const std::string key = answer.at("playerKey").get<std::string>();
            data.RoomData.RoomIP = ip;
            data.RoomData.RoomPort = port;
            data.PlayerKey = key;
            roomNamed = true;
        } catch (const std::exception& error) {
            // A valid answer without a usable room counts as a failed poll.
            QVLogger::Error(std::string("The room wait answer names no room: ") + error.what());
        }
    }
    if (roomNamed) {
        ifPoolingBegin = false;
        // The four seats are cleared before the socket opens, so players from an earlier room do
        // not show up in the new one.
        for (int seat = 0; seat < 4; ++seat) {
            data.RoomData.RefreshUserState(seat, RoomDataContent::INVALID);
        }
        QVSocketCtr::Instance().buildCon(data.RoomData.RoomIP, data.RoomData.RoomPort);
        data.RoomData.RoomState = 0;
        if (data.ifReconnect) {
            SceneControllerBase::SwitchToTableScene(static_cast<int>(DataCtr::GameMode::CLASSIC));
        }
        co_return;
    }
    const nlohmann::ordered_json* answer = verdict.ResponseJson();
    const bool serverRefused = answer != nullptr && answer->is_object() && answer->contains("result") &&
                               (*answer)["result"].is_string() &&
                               (*answer)["result"].get<std::string>() == "fail";
    // With MAX_RETRIES at 10, the first ten failed polls raise the count from 0 to 10 and the
    // eleventh gives up. An answer whose "result" is the string "fail" ends the wait at once, even
    // on the first poll.
    if (poolingCount <= MAX_RETRIES - 1 && !serverRefused) {
        ++poolingCount;
        QVLogger::Info("Continue with pooling " + std::to_string(poolingCount));
        co_return;
    }
    StopPooling();
    if (LoadWaiting* waiting = LoadWaiting::Instance()) {
        waiting->hideWaitLoading();
    }
    // The wait survives scene switches, so it may give up while another scene is showing. The
    // notice appears only when the room list is active and its controller can be found.
    Platform::SceneObject* communication = GetRuntime().FindByName("Communication");
    auto* controller = communication ? communication->GetComponent<SceneControllerBase>() : nullptr;
    if (controller != nullptr &&
        GetRuntime().Scenes().ActiveScene().mBuildIndex == SceneControllerBase::ROOM_LIST) {
        controller->OnLoadingFinish();
        RoomListNotice()(*controller, "Unable to get into the room after trys. " + verdict.HTTPMessage(),
                         "Unknown");
    }
}

// Returned by reference so that a scene can assign its own notice; the default shows the message
// and ignores the title.
std::function<void(SceneControllerBase&, const std::string&, const std::string&)>&
PoolingCtr::RoomListNotice() {
    static std::function<void(SceneControllerBase&, const std::string&, const std::string&)> notice =
        [](SceneControllerBase& controller, const std::string& message, const std::string&) {
            controller.DisplayErrorMessageDialog(message);
        };
    return notice;
}

} // namespace PalaceClient
