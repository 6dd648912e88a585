/*
 * Keeps one bot manager per runtime and turns each request for a bot into an account request
 * followed by a new AIPlayerController on its own object. A file-wide holder remembers the
 * manager, and the lookups check that its runtime and scene object are still good. The manager
 * holds its bots only weakly, since a bot can remove itself. Clean-up tells the living bots to
 * leave, destroys the manager and empties the holder.
 */
#include "client/net/bots/Automata.h"

#include <exception>

#include "client/foundation/DataCtr.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/bots/AIPlayerController.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {
struct Holder {
    Platform::Runtime* mRuntime = nullptr;
    // The plain manager pointer below may be used only while this object can still be locked.
    std::weak_ptr<Platform::SceneObject> mObject;
    Automata* mManager = nullptr;
};
Holder& TheHolder() {
    static Holder holder;
    return holder;
}
} // namespace

Automata* Automata::Instance() {
    Holder& holder = TheHolder();
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (!runtime) {
        return nullptr;
    }
    auto object = holder.mObject.lock();
    // A manager from another runtime, or one already due for destruction, is replaced by a fresh
    // one that starts with no bots.
    if (runtime != holder.mRuntime || !object || object->DestroyPending() || !holder.mManager) {
        Platform::SceneObject* created = runtime->CreateObject("Automata");
        created->DontDestroyOnLoad();
        holder.mManager = created->AddComponent<Automata>();
        holder.mObject = created->Weak();
        holder.mRuntime = runtime;
    }
    return holder.mManager;
}

Automata* Automata::Existing() {
    Holder& holder = TheHolder();
    auto object = holder.mObject.lock();
    if (holder.mRuntime != Platform::Runtime::Current() || !object || object->DestroyPending()) {
        return nullptr;
    }
    return holder.mManager;
}

void Automata::ResetInstance() {
    // Only forgets the manager; its object and its bots are not destroyed here.
    TheHolder() = Holder();
}

void Automata::OnDestroy() {
    Holder& holder = TheHolder();
    // By now a successor may already be in the holder, and it must not be wiped by the old
    // manager's end.
    if (holder.mManager == this) {
        holder = Holder();
    }
}

Platform::RoutineHandle Automata::AddNewAIPlayer(const nlohmann::ordered_json&, const std::string& roomId) {
    return StartRoutine(AddNewAIPlayerRoutine(roomId));
}

Platform::Routine Automata::AddNewAIPlayerRoutine(std::string roomId) {
    // With a limit of 3, accepted requests get the indexes 0, 1 and 2, and the next one is
    // refused.
    if (NumberOfAutomata >= MAXIMUM_AI_PLAYER_COUNT) {
        QVLogger::Error("Already has " + std::to_string(NumberOfAutomata) +
                            " AI players. This is the maximum allowed",
                        AUTOMATA_LOG_PREFIX);
        co_return;
    }
    // The count is taken before the wait, so two requests in the same frame cannot both pass the limit.
    const int index = NumberOfAutomata++;
    co_await GenerateAIPlayer(index, roomId);
}

Platform::Routine Automata::GenerateAIPlayer(int index, std::string roomId) {
    QVLogger::Info("GenerateAIPlayer: Starts", "DEFAULT");
    auto request = HTTPRequestGenerator::GenerateGetAIUserInfoRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    if (!verdict.IsValid() || verdict.ResponseJson() == nullptr) {
        QVLogger::Info("GenerateAIPlayer: Check UUID fails", AUTOMATA_LOG_PREFIX);
        co_return;
    }
    // Checked after the account answer has arrived, because the room may have emptied during the
    // wait.
    if (RoomDataContent::GetInRoomPlayerCount() == 0) {
        QVLogger::Info("GenerateAIPlayer: No human player in the room, not add AI player", "DEFAULT");
        co_return;
    }
    Platform::SceneObject* object = GetRuntime().CreateObject("AIPlayer_" + std::to_string(index));
    object->DontDestroyOnLoad();
    auto* bot = object->AddComponent<AIPlayerController>();
    bot->InitializeAIPlayer(*verdict.ResponseJson(), roomId);
    AIPlayerSocketControllers.push_back(object->Weak());
}

// Skips bots that are gone or about to go. The result is a list of its own, but its plain pointers
// are for use at once, not for keeping.
std::vector<AIPlayerController*> Automata::LiveBots() const {
    std::vector<AIPlayerController*> bots;
    for (const auto& weak : AIPlayerSocketControllers) {
        if (auto object = weak.lock(); object && !object->DestroyPending()) {
            if (auto* bot = object->GetComponent<AIPlayerController>()) {
                bots.push_back(bot);
            }
        }
    }
    return bots;
}

void Automata::CleanUpAIPlayers() {
    QVLogger::Info("Clean all AI players", AUTOMATA_LOG_PREFIX);
    // Each bot sends its quit and finishes its delayed leaving on its own kept-alive object, so
    // the manager need not wait for it. An exception from one bot does not stop the others from
    // being told.
    for (AIPlayerController* bot : LiveBots()) {
        try {
            QVLogger::Info("Going to destroy " + bot->Object().Name(), AUTOMATA_LOG_PREFIX);
            bot->CloseSocketConnection();
        } catch (const std::exception& error) {
            QVLogger::Error(error.what(), AUTOMATA_LOG_PREFIX);
        }
    }
    QVLogger::Info("Going to destroy " + Object().Name(), AUTOMATA_LOG_PREFIX);
    Object().Destroy();
    // Emptied now, without waiting for OnDestroy, so that Existing() returns null at once and the
    // next Instance() makes a new manager.
    Holder& holder = TheHolder();
    if (holder.mManager == this) {
        holder = Holder();
    }
}

void Automata::RefreshNimboConsole() {
    QVLogger::Info("");
}

} // namespace PalaceClient
