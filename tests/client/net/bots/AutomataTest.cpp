/*
 * Runs bot players in a room of an in-process dev server while the test itself plays the host.
 * SetUp starts the server, signs the host in, finds a quick match and joins its room, so a test
 * begins with one seated host and no bots. Step then runs frames and pumps the host's socket
 * before it looks at its condition; the match needs those pumps, because the host has to answer
 * the room and relay its own seat's actions. What the server knows is read from its room list and
 * a sent-message observer, what the client knows from Automata and the runtime's named objects.
 */
#include "client/net/bots/Automata.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "client/foundation/ComputerSeatInstance.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/PoolingCtr.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/QVSocketIngestion.h"
#include "client/net/QVSocketMessages.h"
#include "client/net/QVSocketRelay.h"
#include "client/net/bots/AIPlayerController.h"
#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/InstanceManager.h"
#include "platform/net/HttpClient.h"
#include "tests/client/ClientTestSupport.h"
#include "tests/support/ProcessThreads.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using nlohmann::ordered_json;
using PalaceClient::Automata;
using PalaceClient::DataCtr;
using PalaceClient::HTTPRequestDoll;
using PalaceClient::QVSocketCtr;
using PalaceClient::QVSocketMessageGenerator;

// The host's own seat for these tests: the app's socket client in the room, and, once the match starts, a
// computer-player instance that plays the seat, fed through the ingestion check and relayed through the
// relay helper, as the Classic table does.
struct HostSeat {
    // Player id by seat, filled from the room records and handed to the ingestion check with each
    // in-game message.
    PalaceClient::RoomSeatPlayers mSeats;
    // Stays -1 until a room record carries mUid; SetUp waits for that before it goes on.
    int mSeat = -1;
    std::string mUid;
    // A set, so a seat that reports ready twice still counts once.
    std::set<int> mReadySeats;
    bool mStarted = false;
    // Null until action 7 arrives. In-game messages read before that are dropped, and nothing is
    // relayed.
    std::unique_ptr<PalaceClient::ComputerSeatInstance> mInstance;

    // Handles the messages that have arrived so far, then sends what the host's instance has
    // queued for the server. It never waits, so the room advances only if it is called again and
    // again, which Step does.
    void Pump() {
        QVSocketCtr& socket = QVSocketCtr::Instance();
        while (socket.IfDataAvailable()) {
            const std::string text = socket.GetLatestMessage();
            // The last argument turns exceptions off: text that is not JSON gives a discarded
            // value, which is no object and is skipped below.
            const ordered_json parsed = ordered_json::parse(text, nullptr, false);
            if (!parsed.is_object() || !parsed.contains("clientAction")) {
                continue;
            }
            const ordered_json& action = parsed["clientAction"];
            // -99 matches none of the branches, so an action without an id is ignored.
            const int id = action.value("clientActionID", -99);
            const ordered_json data = action.value("data", ordered_json());
            // Both actions carry seat records under "content"; later records overwrite earlier
            // ones seat by seat.
            if ((id == 0 || id == 14) && data.is_object()) {
                for (const ordered_json& record : data.value("content", ordered_json::array())) {
                    // A record without a usable seat, or one marked notInited, is skipped before
                    // it can touch mSeats or mSeat.
                    const auto seat =
                        PalaceClient::QVSocketIngestion::WireSeat(record.value("seatID", ordered_json()));
                    if (!seat || record.value("status", std::string()) == "notInited") {
                        continue;
                    }
                    // The id may come as text or as a number. dump() turns the number 17 into
                    // "17", which compares with mUid; on a text it would add quotes, hence the two
                    // cases.
                    const ordered_json player = record.value("playerID", ordered_json());
                    const std::string who = player.is_string() ? player.get<std::string>() : player.dump();
                    mSeats[static_cast<std::size_t>(*seat)] = who;
                    // Another player's record leaves the host's seat as it was.
                    mSeat = who == mUid ? *seat : mSeat;
                }
            } else if (id == 2 && data.is_object()) {
                mReadySeats.insert(data["initUser"][0].get<int>());
            } else if (id == 5) {
                // The host answers the room's action 5 with an action 5 of its own.
                Send(5);
            } else if (id == 7) {
                mStarted = true;
                // The instance has to exist before the deal is asked for: the room's 9 and 10
                // messages are taken in only when mInstance is set, and the first of them may be
                // read in this same loop.
                mInstance = PalaceClient::ComputerSeatInstance::Create(mUid, 5000);
                // The host's table asks the room to deal.
                PalaceClient::InGameActionMessage init(9, {mSeat}, {0, 1, 2, 3},
                                                       PalaceClient::InGameData("MatchInitAction"));
                socket.Talk(QVSocketMessageGenerator::GenerateGeneralInGameActionMessage(init));
            } else if ((id == 9 || id == 10) && mInstance) {
                PalaceClient::QVSocketIngestion::Ingest(text, mSeats, mInstance->Queue(), "HOST");
            }
        }
        if (!mInstance) {
            return;
        }
        // Leaves before the queue is extracted, so actions queued ahead of the match's start are
        // not taken out and lost.
        if (!mInstance->MatchHasBegun()) {
            return;
        }
        for (const auto& action : mInstance->Queue().ExtractServerQueue()) {
            // The route is worked out from the action itself. An action for which the helper
            // returns no text is not sent.
            const auto text = PalaceClient::QVSocketRelay::GenerateRelay(
                PalaceClient::QVSocketRelay::RouteOf(*action), action->ToJson(), mUid,
                DataCtr::Instance().PlayerKey, mSeat);
            if (text) {
                socket.Talk(*text);
            }
        }
    }
    // Sends a room action without data from the host's seat, addressed to all four seats. mSeat
    // must be known by then, or the message would name seat -1.
    void Send(int action) {
        PalaceClient::ActionMessage message(action, {mSeat}, {0, 1, 2, 3}, std::string());
        QVSocketCtr::Instance().Talk(QVSocketMessageGenerator::GenerateActionMessage(
            message, QVSocketMessageGenerator::NOT_DEFINED, QVSocketMessageGenerator::NOT_DEFINED));
    }
};

// Gives each test its own server and fresh client singletons. They are reset in SetUp as well as
// in TearDown, so bots counted by an earlier test cannot shift the numbers checked here.
class BotRoomPlayers : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // These settings last until CleanExtraSettings in TearDown. The same 5000 goes to the room
        // options below and to the host's instance.
        GameplayEngine::SettingsReader::AddExtraSettings("REPLAY_SPEED,5000\nAI_LOOK_AHEAD_COUNT,0\n",
                                                         "BotRoomPlayers");
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        options.mRoom.mGameSpeed = 5000;
        options.mRoom.mSeed = 7;
        options.mRoom.mReconnectGraceMs = 1000;
        mWhere = mServer.Start(options);
        // Set before anyone joins, so no result can slip past. It notes the seats that were sent a
        // match result; the lock is there because the test reads the set while the server may be
        // writing to it.
        mServer.Rooms().SetSentObserver([this](int32_t, int seat, const std::string& text) {
            if (text.find("ClassicGameResultAction") != std::string::npos) {
                std::lock_guard guard(mLock);
                mResultSeats.insert(seat);
            }
        });
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.LoadGamePlayStringResources();
        // Request URLs are built on this address, so it has to be set before the login below.
        words.SetServerAddressParams(mWhere.mRestHttp);
        QVSocketCtr::ResetInstance();
        PalaceClient::PoolingCtr::ResetInstance();
        Automata::ResetInstance();
        // The accessor returns a reference to a value shared by the whole process; TearDown puts
        // 2.0 back.
        PalaceClient::AIPlayerController::InstanceDelaySeconds() = 0.2;
        // Recording the answer fills UserData. The uid taken from it is how the host later
        // recognises its own seat record.
        const auto login = Answer(
            PalaceClient::HTTPRequestGenerator::GenerateLoginRequest("alice@palace.test", "alice-pass"));
        ASSERT_TRUE(DataCtr::Instance().RecordUserInformation(login));
        mHost.mUid = DataCtr::Instance().UserData.UID();
        // The host's quick match: the poll opens the room socket, the join text goes out.
        const auto room = Answer(PalaceClient::HTTPRequestGenerator::GenerateFindQuickMatchRequest());
        PalaceClient::PoolingCtr* poller = PalaceClient::PoolingCtr::Instance();
        // The answer holds the id as a number and the poller takes text, so 42 becomes "42".
        poller->SetDjangoRequestID(std::to_string(room["djangoRequestID"].get<int64_t>()));
        poller->waitForRoom(PalaceClient::WordParser::Instance().getUrl("waitforroom"));
        // The join text needs an open socket, and there is nothing to pump before it.
        ASSERT_TRUE(StepUntil([] { return QVSocketCtr::Instance().IfConnected(); }, 2000));
        QVSocketCtr::Instance().Talk(
            QVSocketMessageGenerator::GenerateJoinMessage(DataCtr::Instance().PlayerKey, mHost.mUid));
        ASSERT_TRUE(Step([&] { return mHost.mSeat >= 0; }, 2000));
        DataCtr::Instance().RoomData.RefreshUserState(mHost.mSeat, PalaceClient::RoomDataContent::HOST);
        // The host's room is the first in the server's list. Its id is kept as text, the form
        // AddNewAIPlayer takes.
        mRoomId = std::to_string(mServer.Rooms().Rooms().at(0).mRoomID);
    }
    // The bots quit first and get five frames while the server still runs. The client singletons
    // go next and the server after them, so no client is left talking to a stopped server. The
    // process-wide settings are restored last.
    void TearDown() override {
        if (Automata* automata = Automata::Instance()) {
            automata->CleanUpAIPlayers();
        }
        StepFrames(5);
        QVSocketCtr::ResetInstance();
        GameplayEngine::InstanceManager::DeleteGPInstance();
        PalaceClient::PoolingCtr::ResetInstance();
        Automata::ResetInstance();
        HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        GameplayEngine::SettingsReader::CleanExtraSettings();
        PalaceClient::AIPlayerController::InstanceDelaySeconds() = 2.0;
        ClientFixture::TearDown();
    }
    // Makes a request read like a plain call: it steps frames until the callback has run, then
    // parses the body. A body that is not JSON comes back as a discarded value instead of
    // throwing.
    ordered_json Answer(const std::shared_ptr<Platform::Net::HttpRequest>& request) {
        bool done = false;
        HTTPRequestDoll::Instance().Client().Send(request, [&](Platform::Net::HttpRequest&) { done = true; });
        EXPECT_TRUE(StepUntil([&] { return done; }));
        return ordered_json::parse(request->Response().Body, nullptr, false);
    }
    // The condition sees the state after the pump of the same round. False means that the frames
    // ran out.
    template <class Condition>
    bool Step(Condition condition, int frames) {
        return StepUntil(
            [&] {
                mHost.Pump();
                return condition();
            },
            frames);
    }
    // The server's own count, host included: 1 after SetUp, 4 when the room is full.
    int Players() { return mServer.Rooms().Rooms().at(0).mPlayers; }
    // Three bots joined and readied.
    void FillWithBots() {
        // Bots are added one at a time, each after the server has counted the one before: bot 0
        // makes 2 players, bot 1 makes 3, bot 2 makes 4. A failed ASSERT ends this helper, not the
        // test that called it.
        for (int i = 0; i < 3; ++i) {
            Automata::Instance()->AddNewAIPlayer(ordered_json::object(), mRoomId);
            ASSERT_TRUE(Step([&] { return Players() == i + 2; }, 3000)) << "bot " << i;
        }
        // Joining is not enough: the ready messages reach the host's socket separately.
        ASSERT_TRUE(Step([&] { return mHost.mReadySeats.size() == 3; }, 3000));
    }

    TempFolder mServerFolder;
    // Declared after the folder it writes to, so it is destroyed before the folder is.
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    HostSeat mHost;
    std::string mRoomId;
    // Guards mResultSeats.
    std::mutex mLock;
    std::set<int> mResultSeats;
};

TEST_F(BotRoomPlayers, ThreeBotsFillTheRoomAFourthIsRefusedAndCleanUpStartsTheCountAgain) {
    FillWithBots();
    Automata* automata = Automata::Instance();
    EXPECT_EQ(automata->NumberOfAutomata, 3);
    // A refusal gives no signal to wait for, so the test lets 30 frames pass and then checks that
    // no count has moved.
    automata->AddNewAIPlayer(ordered_json::object(), mRoomId);
    StepFrames(30);
    EXPECT_EQ(automata->NumberOfAutomata, 3);
    EXPECT_EQ(automata->LiveBots().size(), 3u);
    EXPECT_EQ(Players(), 4);
    // Each bot sits on a seat of its own and logs on its own channel.
    std::set<int> seats;
    std::vector<std::string> objects;
    for (auto* bot : automata->LiveBots()) {
        seats.insert(bot->seatId);
        EXPECT_EQ(bot->SocketClient()->LogChannel, bot->GenerateChannel());
        objects.push_back(bot->Object().Name());
        // The names are collected while the bots exist, and each is found once now. Otherwise the
        // later check that they are gone would also pass for a misspelt name.
        objects.push_back("AISocketCtr_" + bot->uid);
        EXPECT_NE(mRuntime->FindByName(objects.back()), nullptr);
    }
    EXPECT_EQ(seats.size(), 3u);
    EXPECT_EQ(seats.count(mHost.mSeat), 0u);

    automata->CleanUpAIPlayers();
    ASSERT_TRUE(Step([&] { return Players() == 1; }, 3000));
    // The bots' objects and their socket clients' objects go 3 s after their quit.
    EXPECT_TRUE(Step(
        [&] {
            return std::all_of(objects.begin(), objects.end(), [&](const std::string& name) {
                return mRuntime->FindByName(name) == nullptr;
            });
        },
        3000));
    EXPECT_EQ(Automata::Instance()->NumberOfAutomata, 0);
}

TEST_F(BotRoomPlayers, AKickedBotQuitsAndIsGoneAfterThreeSeconds) {
    FillWithBots();
    auto bots = Automata::Instance()->LiveBots();
    ASSERT_EQ(bots.size(), 3u);
    // Seat and name are copied before the kick, since the bot behind the pointer is removed by it.
    const int kicked = bots[1]->seatId;
    const std::string kickedName = bots[1]->Object().Name();
    // Addressed to the kicked seat alone, with that seat as text for data: for seat 2 the
    // receivers are {2} and the data is "2".
    PalaceClient::ActionMessage kick(21, {mHost.mSeat}, {kicked}, std::to_string(kicked));
    QVSocketCtr::Instance().Talk(QVSocketMessageGenerator::GenerateActionMessage(
        kick, QVSocketMessageGenerator::NOT_DEFINED, QVSocketMessageGenerator::NOT_DEFINED));
    ASSERT_TRUE(Step([&] { return Players() == 3; }, 3000));
    EXPECT_TRUE(Step([&] { return mRuntime->FindByName(kickedName) == nullptr; }, 3000));
    // The other bots stay.
    EXPECT_EQ(Automata::Instance()->LiveBots().size(), 2u);
}

TEST_F(BotRoomPlayers, ABotWhoseRoomWaitFailsRemovesItself) {
    Palace::DevServer::RestFault fault;
    fault.mKind = Palace::DevServer::RestFault::Kind::FAIL;
    fault.mText = "ERROR_ROOM_NOT_AVAILABLE";
    // Set after SetUp, so the host's own room wait has already succeeded and the bot is the one
    // that meets the fault.
    mServer.Control().SetFault("waitforroom", fault);
    // The host polled under the same name. Counting from here shows that the bot asks once and
    // does not try again.
    const std::size_t hostPolls = mServer.Control().RequestsNamed("waitforroom").size();
    Automata::Instance()->AddNewAIPlayer(ordered_json::object(), mRoomId);
    // Waits for the object to appear first; without this the next wait would pass at once, before
    // the bot was ever made.
    ASSERT_TRUE(Step([&] { return mRuntime->FindByName("AIPlayer_0") != nullptr; }, 3000));
    EXPECT_TRUE(Step([&] { return mRuntime->FindByName("AIPlayer_0") == nullptr; }, 3000));
    // It counts all the same, and it never had a socket client.
    EXPECT_EQ(Automata::Instance()->NumberOfAutomata, 1);
    EXPECT_EQ(mServer.Control().RequestsNamed("waitforroom").size(), hostPolls + 1);
    EXPECT_TRUE(mHost.mReadySeats.empty());
}

TEST_F(BotRoomPlayers, ThreeBotsAndTheHostPlayAClassicMatchToItsResult) {
    // The host is in its room: whatever runs now (its socket client, the stand-ins, the HTTP client)
    // stays; everything the bots and the match add must go again.
    const std::size_t threadsBefore = PalaceTest::ProcessThreadCount();
    const std::size_t instancesBefore =
        GameplayEngine::InstanceManager::InstanceCount(GameplayEngine::InstanceManager::Registry::GAMEPLAY);
    FillWithBots();
    // The host asks for the start with action 4. The room's action 7 sets mStarted.
    mHost.Send(4);
    ASSERT_TRUE(Step([&] { return mHost.mStarted; }, 3000));
    // The match is over when the server has sent a result to all four seats. The outcome is
    // checked with EXPECT, so the clean-up checks below run even if the frames run out.
    const bool ended = Step(
        [&] {
            std::lock_guard guard(mLock);
            return mResultSeats.size() == 4;
        },
        60000);
    EXPECT_TRUE(ended);
    // Taken while the bots live, for the registry look-ups after they are gone. Three entries also
    // show that no two bots share a uid.
    std::set<std::string> uids;
    for (auto* bot : Automata::Instance()->LiveBots()) {
        ASSERT_TRUE(bot->GameplayInstance());
        uids.insert(bot->uid);
    }
    EXPECT_EQ(uids.size(), 3u);
    Automata::Instance()->CleanUpAIPlayers();
    ASSERT_TRUE(Step(
        [&] {
            return Automata::Instance()->LiveBots().empty() && mRuntime->FindByName("AIPlayer_2") == nullptr;
        },
        3000));
    // The bots' instances left with them.
    for (const std::string& uid : uids) {
        EXPECT_EQ(GameplayEngine::InstanceManager::FindInstance(
                      GameplayEngine::InstanceManager::Registry::GAMEPLAY, uid),
                  nullptr);
    }
    // The host leaves its seat's instance too: the instance count and the threads are back where they
    // were (the bots' socket threads and every engine thread joined).
    mHost.mInstance.reset();
    EXPECT_EQ(
        GameplayEngine::InstanceManager::InstanceCount(GameplayEngine::InstanceManager::Registry::GAMEPLAY),
        instancesBefore);
    std::size_t threadsAfter = 0;
    // Threads may end a little after their owners, so this waits for the number to fall. The wait
    // also accepts fewer threads than before; the exact comparison after it does not.
    EXPECT_TRUE(Step(
        [&] {
            threadsAfter = PalaceTest::ProcessThreadCount();
            return threadsAfter <= threadsBefore;
        },
        600))
        << threadsAfter << " threads, " << threadsBefore << " before";
    EXPECT_EQ(threadsAfter, threadsBefore);
}

} // namespace
} // namespace PalaceClientTests
