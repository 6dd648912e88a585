/*
 * Runs a whole match inside one process by handing set-up, start and stop to an OfflineMatchHost,
 * and adds the means to watch it from outside. The constructor hooks an observer into the host,
 * which files each delivered envelope under its receiver in a log shared with Delivered. After
 * StartFromJson, WaitForResult polls the seats' instances until their result dialogs show, and
 * ResultsSeenBy then reads the outcome. Two locks keep the calling thread apart from the running
 * match: each instance's engine-state lock and the log's own mutex.
 */
#include "engine/server/ASOfflineMatch.h"

#include <algorithm>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASLocalClassicManager.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/GameResultDialogBase.h"

namespace GameplayEngine {

namespace {

using Json = nlohmann::ordered_json;

// The plain auto return type hands the result back by value, so it outlives the lock. A reader
// should return copies, since a pointer into the engine state would be used after the guard is
// gone.
template <class Reader>
auto ReadEngineState(GameplayInstance& instance, Reader reader) {
    GameplayEngine::EngineStateGuard guard(instance.GetEngineStateLock());
    return reader(instance);
}

// Tests the predicate before the clock, so even a bound of zero gives it one try. The bound is
// checked only between tries, so a slow predicate can overrun it.
bool SpinUntil(const std::function<bool()>& predicate, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // The pause leaves the engine threads time to take their locks and go on between two
        // polls.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

ASOfflineMatch::ASOfflineMatch() : ASOfflineMatch(Options()) {}

ASOfflineMatch::ASOfflineMatch(Options options) : mDeliveries(std::make_shared<DeliveryLog>()) {
    OfflineMatchHost::Options host;
    host.mServerID = options.mServerID;
    host.mGameSpeed = options.mGameSpeed;
    host.mNetworkDelay = options.mNetworkDelay;
    host.mLoggerType = options.mLoggerType;
    host.mHumanOnAISupport = options.mHumanOnAISupport;
    // Null when recording is off. The log object itself still exists, so Delivered then returns
    // empty lists.
    std::shared_ptr<DeliveryLog> log = options.mRecordDeliveries ? mDeliveries : nullptr;
    ASInstanceSettings::DeliveryObserver extra = options.mDeliveryObserver;
    if (log || extra) {
        // The lambda holds its own shared reference to the log, so a late delivery still finds it
        // alive whatever happens to this object's member.
        host.mDeliveryObserver = [log, extra](ASInstance& server, const std::string& clientID,
                                              const Json& envelope, const std::string& senderID) {
            if (log) {
                std::lock_guard<std::mutex> guard(log->mLock);
                log->mByClient[clientID].push_back(envelope);
            }
            // The log's guard has ended with the block above, so an extra observer may itself call
            // Delivered without locking the mutex twice.
            if (extra) {
                extra(server, clientID, envelope, senderID);
            }
        };
    }
    mHost = std::make_unique<OfflineMatchHost>(std::move(host));
}

// Members go in reverse order of declaration: this object's reference to the log first, then the
// host. The observer's own reference keeps the log valid while the host shuts down.
ASOfflineMatch::~ASOfflineMatch() = default;

Json ASOfflineMatch::ClassicSetUpEnvelope(const std::vector<OfflineSeat>& seats, int32_t seed) {
    return OfflineMatchHost::ClassicSetUpEnvelope(seats, seed);
}

Json ASOfflineMatch::VSSetUpEnvelope(const std::vector<OfflineSeat>& seats,
                                     const std::vector<std::string>& sceneTypes, int32_t seed) {
    return OfflineMatchHost::VSSetUpEnvelope(seats, sceneTypes, seed);
}

bool ASOfflineMatch::IsVSSetUp(const Json& setUp) {
    return OfflineMatchHost::IsVSSetUp(setUp);
}

void ASOfflineMatch::StartFromJson(const Json& setUp, const std::vector<std::string>& playerIDs,
                                   bool reconnectFromTurnRecord) {
    mHost->StartFromSetUp(setUp, playerIDs, reconnectFromTurnRecord);
}

// A stopped server also ends the polling, by returning true from the predicate; serverFailed turns
// that into a false result without waiting out the bound.
bool ASOfflineMatch::WaitForResult(std::chrono::milliseconds bound) {
    bool serverFailed = false;
    const bool done = SpinUntil(
        [&] {
            if (!IsServerRunning()) {
                serverFailed = true;
                return true;
            }
            // All dialogs must show within one pass. With four seats of which three are done, the
            // pass fails at the fourth, and the next one starts again from the first seat.
            for (const auto& instance : mHost->GetInstances()) {
                const bool shown = ReadEngineState(*instance, [](GameplayInstance& gameplay) {
                    GameplayManagerBase* manager = gameplay.GetGameplayManager();
                    GameResultDialogBase* dialog =
                        manager != nullptr ? manager->GetGameResultDialog() : nullptr;
                    return dialog != nullptr && dialog->GetShow();
                });
                if (!shown) {
                    return false;
                }
            }
            return true;
        },
        bound);
    return done && !serverFailed;
}

// Each seat is read under its own lock, one after the other, so in a running match the lines may
// show slightly different moments.
std::string ASOfflineMatch::Describe() const {
    std::string text = std::string("server ") + (IsServerRunning() ? "running" : "stopped");
    const std::shared_ptr<ASInstance>& server = mHost->GetServer();
    if (server && server->GetAIServerManager() != nullptr) {
        // The state and turn count are added only for a manager of this type; for another one the
        // text goes on without them.
        if (auto* manager = dynamic_cast<AIServerManager*>(server->GetAIServerManager())) {
            text += ", state \"" + manager->mCurrentState + "\", turn count " +
                    std::to_string(manager->mTurnCount);
        }
    }
    const QVExceptionWorker::PendingException pending = QVExceptionWorker::PeekException();
    if (!pending.mQVExceptionMessage.empty()) {
        text += "\npending error: " + pending.mQVExceptionMessage;
    }
    const auto& instances = mHost->GetInstances();
    for (size_t i = 0; i < instances.size(); ++i) {
        // The instances and the player IDs are paired by position, so the host's two lists must
        // have the same order and length.
        text += "\n" + mHost->GetPlayerIDs()[i] + ":";
        text += ReadEngineState(*instances[i], [](GameplayInstance& gameplay) {
            GameplayManagerBase* manager = gameplay.GetGameplayManager();
            if (manager == nullptr) {
                return std::string(" no manager");
            }
            std::string line;
            if (auto* classic = dynamic_cast<ClassicGameplayManager*>(manager)) {
                line += " " + classic->GetCurrentStateName();
            } else if (auto* vs = dynamic_cast<VSGameplayManager*>(manager)) {
                line += vs->IsCountDownStage() ? " countdown" : " normal stage";
            }
            if (PlayerBase* owner = manager->GetOwner()) {
                auto phase = owner->GetCurrentPhase();
                line += " " + owner->GetCurrentTurnType() + "/" +
                        (phase ? phase->GetClassName() : std::string("-"));
            }
            // Lists the hand sizes as this instance sees them, for example " | 100 hand 5 | 200
            // hand 4". Two instances that disagree here have drifted apart or are at different
            // points of the match.
            for (PlayerBase* seat : manager->GetPlayerList()) {
                line += " | " + seat->GetID() + " hand " + std::to_string(seat->GetHandCardCount());
            }
            return line;
        });
    }
    return text;
}

std::map<std::string, ASOfflineMatch::SeatResult>
ASOfflineMatch::ResultsSeenBy(const std::string& playerID) const {
    // An unknown player ID or an instance without a manager gives an empty map, and a seat without
    // a result set yet is left out. A caller should look a seat up before using its values.
    std::map<std::string, SeatResult> results;
    std::shared_ptr<GameplayInstance> instance = GetInstance(playerID);
    if (!instance) {
        return results;
    }
    // The results leave through the captured map; the returned 0 has no meaning.
    ReadEngineState(*instance, [&](GameplayInstance& gameplay) {
        GameplayManagerBase* manager = gameplay.GetGameplayManager();
        if (manager == nullptr) {
            return 0;
        }
        for (PlayerBase* seat : manager->GetPlayerList()) {
            if (const ResultSetProperty* result = seat->GetResultSet()) {
                results[seat->GetID()] = SeatResult{result->mIsWinner, result->mResultHP};
            }
        }
        return 0;
    });
    return results;
}

// Returns a copy made under the lock, so the caller can walk it while the server goes on adding
// envelopes. Using find keeps an unknown ID from creating an entry.
std::vector<Json> ASOfflineMatch::Delivered(const std::string& playerID) const {
    std::lock_guard<std::mutex> guard(mDeliveries->mLock);
    auto found = mDeliveries->mByClient.find(playerID);
    return found != mDeliveries->mByClient.end() ? found->second : std::vector<Json>();
}

} // namespace GameplayEngine
