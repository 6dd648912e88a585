/*
 * Drives the turn-report handler and the turn dump by hand on a server whose thread has already
 * ended. A report becomes the turn spec of the reporting player, and once every seat has reported,
 * the handler may write the match to a dump file, depending on ENABLE_TURN_LOGGER and on whether
 * the server was itself started from a record. The same dump is then used as the set-up of a new
 * server to show that it reads back. The setting has to be in place before a server is started,
 * and one handler must see the whole cycle because it spans several reports.
 */
#include "engine/server/ASTurnRecord.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/foundation/SettingsReader.h"
#include "engine/server/ASPlayer.h"
#include "tests/engine/server/ServerMatchSupport.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

// Three seats whose server thread is stopped after the deal, so the test drives the turn-report handler
// itself, one object across a whole cycle as the server would.
class OwnerTurnReportTest : public ServerMatchTest {
protected:
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        // Files are known here only if DumpsOf listed them. A path listed twice does no harm,
        // since removing a file that is gone just returns false.
        for (const std::string& file : mDumpFiles) {
            std::filesystem::remove(file);
        }
        ServerMatchTest::TearDown();
    }

    std::shared_ptr<ASInstance> Start(const std::string& serverID, const Json& json, bool reconnect = false) {
        mClients.clear();
        auto server = StartServer(serverID, json, {"100", "200", "300"}, reconnect);
        // Waiting for the first delivery to each client makes sure the deal is done before the
        // shutdown. EXPECT is used because an ASSERT cannot stand in a function that returns a
        // value.
        for (auto& client : mClients) {
            EXPECT_EQ(Receive(*client, 1).size(), 1u);
        }
        server->GetAIServerManager()->SetShutDown();
        // After this the server thread no longer runs, so a test may change manager fields and
        // call the handler without a race.
        EXPECT_TRUE(server->GetAIServerManager()->WaitForComplete(0));
        return server;
    }
    static Json ThreeSeats() {
        return SetUpEnvelope(Json::array({ClassicEntry("100", 0, true, false, {"KingCard", "MaidCard"}, 1),
                                          ClassicEntry("200", 1, false, true, {"QueenCard", "EunuchCard"}, 1),
                                          ClassicEntry("300", 2, false, true, {"GeneralCard"}, 1)}));
    }
    // The stamp goes into the first random seed, where it marks which report a kept turn spec came
    // from.
    static ServerActionSet Report(const std::string& playerID, int stamp) {
        return ServerActionSet(
            "client_" + playerID,
            Envelope("OwnerTurnReportAction", playerID,
                     {{"RandSeeds", Json::array({stamp, 0, 0, 0})}, {"StatsComp", Json::array()}}),
            "TO_INVALID");
    }
    // The dumps of a server, found where the handler writes them.
    std::vector<std::string> DumpsOf(ASInstance* server) {
        // The turn number and flag do not matter here, as only the folder of the path is used.
        const std::filesystem::path folder =
            std::filesystem::path(ASTurnRecord::TurnDumpPath(server, 0, true)).parent_path();
        std::vector<std::string> found;
        // Without this check, listing a folder that no dump has created yet would throw.
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                // A match at position 0 means "starts with". The underscore keeps AS_dump_1 from
                // also claiming the files of AS_dump_10.
                if (name.rfind(server->GetID() + "_", 0) == 0) {
                    found.push_back(entry.path().string());
                    mDumpFiles.push_back(entry.path().string());
                }
            }
        }
        return found;
    }
    static AIServerManager& ManagerOf(ASInstance* server) {
        return *static_cast<AIServerManager*>(server->GetAIServerManager());
    }

    std::vector<std::string> mDumpFiles;
};

TEST_F(OwnerTurnReportTest, ReportsBecomeTheTurnSpecAndAreNeverRelayed) {
    struct Case {
        int mSetting;
        int mKeptStamp; // the stamp of seat 100's turn spec after it reported 1, then 2
    };
    // Seat 100 reports 1 and then 2. With the logger at 0 the later report replaces the earlier
    // one; at 1 and 7 the first is kept while the cycle is still incomplete.
    for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{7, 1}}) {
        SCOPED_TRACE("ENABLE_TURN_LOGGER " + std::to_string(c.mSetting));
        SettingsReader::CleanExtraSettings();
        SettingsReader::AddExtraSettings("ENABLE_TURN_LOGGER," + std::to_string(c.mSetting) + "\n");
        auto server = Start("AS_report_" + std::to_string(c.mSetting), ThreeSeats());
        OwnerTurnReportActionHanlder handler(server.get());
        for (int stamp : {1, 2}) {
            auto results = handler.ServerHandler(Report("100", stamp));
            // A present but empty result means the report was handled and there is nothing to send
            // on.
            ASSERT_TRUE(results.has_value());
            EXPECT_TRUE(results->empty());
        }
        ASPlayerBase* player = ManagerOf(server.get()).GetPlayerByID("100");
        ASSERT_TRUE(player->mTurnSpecData);
        EXPECT_EQ((*player->mTurnSpecData)["RandSeeds"][0], c.mKeptStamp);
        EXPECT_EQ(player->ToJsonData()["TurnSpec"], *player->mTurnSpecData);
        EXPECT_THROW(handler.ServerHandler(Report("999", 3)), QVException);
        QVExceptionWorker::RestException();
    }
}

TEST_F(OwnerTurnReportTest, ACompleteCycleWritesOneDumpWhenTheSettingAsksForIt) {
    struct Case {
        int mSetting;
        bool mReconnected;
        size_t mDumps;
    };
    // A fresh server dumps at setting 1 and a reconnected one at setting 2; setting 1 after a
    // reconnect, and 0 or 3 on a fresh server, write nothing.
    const std::vector<Case> cases{{0, false, 0}, {1, false, 1}, {1, true, 0}, {2, true, 1}, {3, false, 0}};
    // A turn record to start the reconnected servers from.
    const Json record = [&] {
        // The source server is released when the lambda ends, leaving just the JSON. It is
        // recorded at turn 3, so the 6 checked below cannot come from the record.
        auto source = Start("AS_dump_source", ThreeSeats());
        return ASTurnRecord::MakeTurnDump(source.get(), source->GetAIServerManager()->GetPlayerStatsData(),
                                          3);
    }();
    // The run number gives each case its own server ID, so DumpsOf cannot pick up the file of
    // another case.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("setting " + std::to_string(c.mSetting) + (c.mReconnected ? " reconnected" : ""));
        SettingsReader::CleanExtraSettings();
        SettingsReader::AddExtraSettings("ENABLE_TURN_LOGGER," + std::to_string(c.mSetting) + "\n");
        auto server =
            Start("AS_dump_" + std::to_string(run++), c.mReconnected ? record : ThreeSeats(), c.mReconnected);
        AIServerManager& manager = ManagerOf(server.get());
        // With the thread stopped nothing advances the turn, so its player and count are set by
        // hand before the first report.
        manager.mCurrTurnPlayer = manager.GetPlayerByID("200");
        manager.mTurnCount = 6;
        OwnerTurnReportActionHanlder handler(server.get());
        handler.ServerHandler(Report("100", 1));
        handler.ServerHandler(Report("200", 1));
        // Writing may still be going on when the handler returns. Without the wait, an empty
        // folder could just mean a late file.
        handler.WaitForDumps();
        EXPECT_TRUE(DumpsOf(server.get()).empty()); // two of three seats: the cycle is not complete
        handler.ServerHandler(Report("300", 1));
        handler.WaitForDumps();
        const std::vector<std::string> dumps = DumpsOf(server.get());
        ASSERT_EQ(dumps.size(), c.mDumps);
        if (dumps.empty()) {
            continue;
        }
        // The turn count is the one the current turn player reported at; the start flag names the file.
        EXPECT_NE(dumps[0].find("_turn_6_s.txt"), std::string::npos) << dumps[0];
        std::ifstream file(dumps[0]);
        std::stringstream text;
        text << file.rdbuf();
        const Json dump = Json::parse(text.str());
        EXPECT_EQ(dump["CurrentTurnCount"], 6);
        EXPECT_EQ(dump["TargetID"], "ClassicGameplayManager");
        EXPECT_EQ(dump["PlayerList"].size(), 3u);
        // A new cycle starts after the dump: one more report alone writes nothing.
        handler.ServerHandler(Report("100", 2));
        handler.WaitForDumps();
        EXPECT_EQ(DumpsOf(server.get()).size(), c.mDumps);
    }
}

TEST_F(OwnerTurnReportTest, ADumpInTheCountdownNamesTheLastPlayerAndReadsBackAsATurnRecord) {
    auto server = Start("AS_countdown_dump", ThreeSeats());
    AIServerManager& manager = ManagerOf(server.get());
    // The dump takes the last player of the countdown from the previous turn player, so that has
    // to be set first.
    manager.mPrevTurnPlayer = manager.GetPlayerByID("300");
    manager.SetCurrentGameState("CountdownStage");
    const Json dump = ASTurnRecord::MakeTurnDump(server.get(), manager.GetPlayerStatsData(), 9);
    EXPECT_EQ(dump["CurrentClassicGameState"], "CountdownStage");
    EXPECT_EQ(dump["CountdownLastPlayer"], "300");

    auto rebuilt = Start("AS_countdown_rebuilt", Json::parse(dump.dump(2)), true);
    AIServerManager& again = ManagerOf(rebuilt.get());
    EXPECT_EQ(again.GetCurrentGameState(), "CountdownStage");
    EXPECT_EQ(again.mTurnCount, 9);
    EXPECT_EQ(again.mCountdownLastTurnPlayer, again.GetPlayerByID("300"));
    // The test sets no previous turn player on the rebuilt server, so the name in this second dump
    // must come from what the first one restored.
    EXPECT_EQ(ASTurnRecord::MakeTurnDump(rebuilt.get(), again.GetPlayerStatsData(), 9)["CountdownLastPlayer"],
              "300");
}

} // namespace
} // namespace GameplayEngine::ServerTest
