/*
 * Plays a full online match inside one process: a real server, four room sockets and four engine
 * instances. The test thread signs the accounts in, takes them through the room's opening messages
 * and then starts a pump thread per seat. Each pump carries server messages into its engine and
 * the engine's queued actions back to the server, and notes results and warnings under a lock. The
 * test thread polls those notes until the four seats have finished, then judges the outcome.
 */
#include "tools/devserver/GameTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/actions/BroadCastOnlyAction.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/ServerActionSet.h"
#include "engine/actions/ServerCheckAction.h"
#include "engine/actions/ToServerOnlyAction.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/GameResultDialogBase.h"
#include "tests/support/OfflineMatch.h"
#include "tests/tools/devserver/StandInClient.h"
#include "tools/devserver/DevServer.h"

namespace {

using namespace Palace::DevServer;
using namespace GameplayEngine;
using PalaceTest::RoomClient;
using Json = nlohmann::ordered_json;

const std::string DATA = PALACE_DATA_DIR;

// One seat of an online match: an engine instance on computer support whose traffic with the game
// server goes over its own room socket, as the table scene relays it.
class OnlineSeat {
public:
    OnlineSeat(std::string uid, int seat, std::unique_ptr<RoomClient> client)
        : mUID(std::move(uid)), mSeat(seat), mClient(std::move(client)) {}

    // A seat dropped early by a failed assertion still joins its thread here.
    ~OnlineSeat() { Stop(); }

    // The instance must exist before the thread starts, since the pump uses it without a null
    // check.
    void Start() {
        const InstanceSettings settings(5000, InstanceSettings::LoggerType::MEMORY_LOG);
        // The table scene's own instance kind, put on computer support once its seat exists.
        mInstance = InstanceManager::CreateClassicGPInstance(mUID, settings);
        mThread = std::jthread([this](std::stop_token stop) { Pump(stop); });
    }

    // The pump is joined first because it works on mInstance until it ends. A second call finds no
    // joinable thread and no instance, so it does nothing.
    void Stop() {
        if (mThread.joinable()) {
            mThread.request_stop();
            mThread.join();
        }
        if (mInstance) {
            mInstance.reset();
            // The seat's own reference is already gone here, and the registry is asked first so
            // that only an instance still listed is deleted.
            if (InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, mUID)) {
                InstanceManager::DeleteGPInstance(mUID);
            }
        }
    }

    RoomClient& Client() { return *mClient; }

    // The manager or the dialog may not exist yet early in a match; that counts as not shown.
    bool ResultShown() {
        GameplayEngine::EngineStateGuard guard(mInstance->GetEngineStateLock());
        GameplayManagerBase* manager = mInstance->GetGameplayManager();
        GameResultDialogBase* dialog = manager != nullptr ? manager->GetGameResultDialog() : nullptr;
        return dialog != nullptr && dialog->GetShow();
    }

    // Returns a copy, so the caller can read it after the lock is released while the pump goes on
    // adding.
    std::vector<Json> Results() {
        std::lock_guard<std::mutex> guard(mLock);
        return mResults;
    }
    std::vector<std::string> Warnings() {
        std::lock_guard<std::mutex> guard(mLock);
        return mWarnings;
    }
    int Received() {
        std::lock_guard<std::mutex> guard(mLock);
        return mReceived;
    }

private:
    // One pass empties the socket, puts the seat on computer support once it is possible, then
    // sends what the engine has queued.
    void Pump(std::stop_token stop) {
        bool onSupport = false;
        while (!stop.stop_requested()) {
            // The 1 ms wait for a message also paces the outer loop, which has no other sleep.
            while (std::optional<Json> message = mClient->Next(std::chrono::milliseconds(1))) {
                Receive(*message);
            }
            if (!onSupport && SeatReady()) {
                // The seat exists once its set-up was digested; from then on computer support plays it.
                Json envelope;
                // This envelope is made locally and put into the seat's own queue as if the server
                // had sent it; the flag keeps it to one time.
                envelope["Action"] = "PlayerConnectionChangeAction";
                envelope["Tick"] = 0;
                envelope["TargetID"] = mUID;
                envelope["Content"] = {{"NewStatus", static_cast<int>(ConnectionStatus::AISupport)}};
                mInstance->GetActionManager()->InsertActionDataFromServer(envelope,
                                                                          ServerActionSet::SERVER_MANAGER);
                onSupport = true;
            }
            // Extracting takes the actions out of the queue, so each is sent once.
            for (const Actions::EngineActionPtr& action :
                 mInstance->GetActionManager()->ExtractServerQueue()) {
                int number = 0;
                // The first cast that fits decides the message number. An action of none of these
                // kinds is skipped and not sent.
                if (std::dynamic_pointer_cast<Actions::BroadCastOnlyAction>(action)) {
                    number = 10;
                } else if (std::dynamic_pointer_cast<Actions::ServerCheckAction>(action) ||
                           std::dynamic_pointer_cast<Actions::ToServerOnlyAction>(action)) {
                    number = 9;
                } else if (std::dynamic_pointer_cast<Actions::NormalAction>(action)) {
                    number = 12;
                } else {
                    continue;
                }
                // The action is addressed to the four seats, the sender included, which is why
                // Receive has to deal with echoes.
                mClient->SendAction(number, mSeat, action->ToJsonData(), {0, 1, 2, 3}, mUID);
            }
        }
    }

    // An owner in the manager is the sign that the match set-up has reached this instance.
    bool SeatReady() {
        GameplayEngine::EngineStateGuard guard(mInstance->GetEngineStateLock());
        GameplayManagerBase* manager = mInstance->GetGameplayManager();
        return manager != nullptr && manager->GetOwner() != nullptr;
    }

    // Runs on the pump thread. Number 11 is kept as a warning, 9 and 10 carry engine actions, and
    // other numbers are ignored.
    void Receive(const Json& message) {
        if (!message.is_object() || !message.contains("clientAction")) {
            return;
        }
        const Json& action = message["clientAction"];
        const int number = action.value("clientActionID", -1);
        std::lock_guard<std::mutex> guard(mLock);
        if (number == 11) {
            mWarnings.push_back(message.dump());
            return;
        }
        if (number != 9 && number != 10) {
            return;
        }
        // Counting and result keeping come before the echo check, so a seat's own returned
        // broadcasts are included in both.
        ++mReceived;
        const Json& data = action["data"];
        // The result is noted before the engine has handled it, so it can be present while the
        // result dialog is not yet shown.
        if (data.value("Action", "") == "ClassicGameResultAction") {
            mResults.push_back(data);
        }
        // The seat's own relayed actions would come back as echoes; they are not applied twice.
        if (number == 10 && action["initUser"][0] == mSeat) {
            return;
        }
        mInstance->GetActionManager()->InsertActionDataFromServer(data, "TO_INVALID");
    }

    std::string mUID;
    int mSeat;
    std::unique_ptr<RoomClient> mClient;
    std::shared_ptr<HumanGameplayInstance> mInstance;
    std::jthread mThread;
    std::mutex mLock;
    std::vector<Json> mResults;
    std::vector<std::string> mWarnings;
    int mReceived = 0;
};

class GameTableConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        // The test ends by checking the process-wide error flag, so it must start lowered.
        QVExceptionWorker::RestException();
        mTables =
            std::make_unique<PalaceTest::OfflineMatchTables>(PalaceTest::OfflineMatchTables::Kind::PLAIN);
        // The process ID in the name keeps test processes running side by side out of each other's
        // folder.
        mOut = std::filesystem::temp_directory_path() / ("palace-table-test-" + std::to_string(::getpid()));
    }
    // The order matters: seats stop their pumps while the server still runs, the server ends
    // before the tables it plays with are swapped back, and its output folder goes last.
    void TearDown() override {
        mSeats.clear();
        mServer.reset();
        mTables.reset();
        std::filesystem::remove_all(mOut);
    }

    std::unique_ptr<PalaceTest::OfflineMatchTables> mTables;
    std::filesystem::path mOut;
    std::unique_ptr<DevServer> mServer;
    std::vector<std::unique_ptr<OnlineSeat>> mSeats;
};

// Four engine instances on computer support play a Classic match with each other through the room
// server over real sockets, to its result; every envelope the server hands a seat is judged against
// the server's own piles, and none names a card that seat may not see.
TEST_F(GameTableConcurrency, FourSeatsPlayAnOnlineClassicMatchToItsResult) {
    // The watch is tied to the server instance of room 101, so the room number is asserted further
    // down.
    PalaceTest::HiddenCardWatch watch("AS_room101");
    DevServerOptions options;
    options.mDataDir = DATA;
    options.mOutputDir = mOut.string();
    options.mRoom.mGameSpeed = 5000;
    options.mRoom.mSeed = 7;
    // The default deck is replaced by two copies of each plain kind, matching the skill-free
    // tables loaded in SetUp.
    options.mRoom.mClassicDeck.clear();
    for (const std::string& kind : PalaceTest::OfflineMatchTables::PlainKinds()) {
        options.mRoom.mClassicDeck.emplace_back(kind, 2);
    }
    options.mRoom.mDeliveryObserver = watch.Options().mDeliveryObserver;
    mServer = std::make_unique<DevServer>();
    const DevServerAddresses where = mServer->Start(options);

    const std::vector<std::tuple<std::string, std::string, std::string>> accounts{
        {"1001", "alice@palace.test", "alice-pass"},
        {"1002", "bob@palace.test", "bob-pass"},
        {"1003", "carol@palace.test", "carol-pass"},
        {"1004", "dave@palace.test", "dave-pass"}};
    int roomID = 0;
    for (const auto& [uid, email, password] : accounts) {
        const std::string key = PalaceTest::SignIn(where, DATA, email, password);
        // The first account has no room ID yet and creates the room; the other three join the ID
        // it was given.
        PalaceTest::RoomTicket ticket =
            PalaceTest::ReserveRoom(where, DATA, key, roomID == 0 ? "createroom" : "joinroom", roomID);
        ASSERT_FALSE(ticket.mPlayerKey.empty()) << uid;
        roomID = ticket.mRoomID;
        auto client = std::make_unique<RoomClient>(where.mRoomPort);
        client->SendJoin(ticket.mPlayerKey, uid);
        std::optional<Json> init = client->NextOf(0);
        ASSERT_TRUE(init) << uid;
        // The seat number is looked up by player ID in the room's first message; -1 stays if the
        // player is not listed, and the assertion below stops the test.
        int seat = -1;
        for (const Json& record : (*init)["clientAction"]["data"]["content"]) {
            if (record["playerID"] == uid) {
                seat = record["seatID"].get<int>();
            }
        }
        ASSERT_GE(seat, 0);
        mSeats.push_back(std::make_unique<OnlineSeat>(uid, seat, std::move(client)));
    }
    ASSERT_EQ(roomID, 101) << "the watch names the first room's server";
    for (size_t i = 1; i < mSeats.size(); ++i) {
        // The index serves as the seat number here, so this relies on seats being given out in
        // joining order.
        mSeats[i]->Client().SendAction(2, static_cast<int>(i), "");
    }
    // The host waits for message 4 before answering with the same number, after the other three
    // have sent theirs.
    ASSERT_TRUE(mSeats[0]->Client().NextOf(4));
    mSeats[0]->Client().SendAction(4, 0, "");
    // These reads happen before the pumps start; afterwards each client's incoming messages belong
    // to its pump, and a wait here would compete with it.
    for (auto& seat : mSeats) {
        ASSERT_TRUE(seat->Client().NextOf(7));
    }
    for (auto& seat : mSeats) {
        seat->Start();
    }
    // The host's engine starts the match with the bare set-up request.
    mSeats[0]->Client().SendAction(9, 0, Json{{"Action", "MatchInitAction"}});

    // The deadline turns a stuck match into a failure with details instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // Each pass starts from true and one unfinished seat turns it false. Both the received
        // result and the shown dialog are required, as either can lag behind.
        done = true;
        for (auto& seat : mSeats) {
            done = done && seat->ResultShown() && !seat->Results().empty();
        }
        if (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Gathers each seat's progress for the failure message, so that a timeout shows which seat
    // fell behind.
    std::string where_;
    for (auto& seat : mSeats) {
        where_ += "\nseat: received " + std::to_string(seat->Received()) + ", results " +
                  std::to_string(seat->Results().size()) + ", shown " + (seat->ResultShown() ? "yes" : "no") +
                  (seat->Warnings().empty() ? std::string() : ", warning " + seat->Warnings().front());
    }
    ASSERT_TRUE(done) << "the online match did not reach its result; pending error: "
                      << QVExceptionWorker::PeekException().mQVExceptionMessage << where_;
    int winners = 0;
    for (auto& seat : mSeats) {
        // More than ten messages per seat shows that the match really ran over the sockets.
        EXPECT_GT(seat->Received(), 10);
        const Json result = seat->Results().back();
        ASSERT_TRUE(result["Content"].contains("SelfAddScore")) << result.dump();
        ASSERT_TRUE(result["Content"].contains("MMRChange")) << result.dump();
        // Each seat's last result tells its own score gain, so a positive one marks that seat as a
        // winner; the four together must give exactly one.
        winners += result["Content"]["SelfAddScore"].get<int>() > 0 ? 1 : 0;
        EXPECT_TRUE(seat->Warnings().empty()) << seat->Warnings().front();
    }
    EXPECT_EQ(winners, 1);
    // Without this, a watch that was never called would pass the check for violations with an
    // empty list.
    EXPECT_GT(watch.CheckedCards(), 0u);
    const std::vector<std::string> violations = watch.Violations();
    EXPECT_TRUE(violations.empty()) << violations.size() << " envelopes named hidden cards, first: "
                                    << (violations.empty() ? "" : violations.front());
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
        << QVExceptionWorker::PeekException().mQVExceptionMessage;
}

} // namespace
