/*
 * Starts local matches from an ASMatchInit.txt script in a data folder and checks that they are
 * dealt fresh, rebuilt from a turn record or refused. The fixture installs a loader that looks in
 * a temporary folder before the previous one, so a test writes its script there, adds any extra
 * settings and then starts the server, in that order. Successful starts are judged by the first
 * envelope each client receives, refused ones by the exception and by the registry holding no
 * server. The turn records are dumped from a real source match that is ended first.
 */
#include "engine/server/ASLocalClassicManager.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/server/ASTurnRecord.h"
#include "tests/engine/server/ServerMatchSupport.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

// Reads a file from a folder of its own first and from the loader it replaced otherwise, so script folders
// live in a temporary folder while the shipped tables still load.
class OverlayLoadCtr : public ILoadCtr {
public:
    OverlayLoadCtr(const std::string& folder, std::shared_ptr<ILoadCtr> fallback)
        : mFolder(folder), mFallback(std::move(fallback)) {}
    // A file in the temporary folder hides one of the same path in the fallback. Even an empty
    // file counts as found, since only a missing value passes the request on.
    std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) override {
        if (std::optional<std::string> text = mFolder.LoadTextFile(path, loadDefault)) {
            return text;
        }
        // With no earlier loader to ask, the file is reported as missing rather than a null
        // pointer being followed.
        return mFallback ? mFallback->LoadTextFile(path, loadDefault) : std::nullopt;
    }

private:
    DataFolderLoadCtr mFolder;
    std::shared_ptr<ILoadCtr> mFallback;
};

// Script folders live in a temporary data folder of their own for the length of a test; the previous
// loader comes back afterwards.
class ScriptFolderTest : public ServerMatchTest {
protected:
    void SetUp() override {
        ServerMatchTest::SetUp();
        // Kept before the overlay is installed; taken afterwards, it would be the overlay itself,
        // and TearDown would put that back.
        mPreviousLoader = ClientServices::Get();
        ClientServices::Install(std::make_shared<LoaderClientServices>(
            std::make_shared<OverlayLoadCtr>(mFolder.Path(), mPreviousLoader)));
    }
    void TearDown() override {
        ClientServices::Install(mPreviousLoader);
        // Settings are shared between tests, so a REPLAY_SPEED or RECONNECT_FROM_TURN_RECORD left
        // here would change how later servers start.
        SettingsReader::CleanExtraSettings();
        ServerMatchTest::TearDown();
    }
    void WriteScript(const std::string& folder, const std::string& text) {
        std::filesystem::create_directories(mFolder.FilePath(folder));
        // Binary mode writes the text byte for byte. The temporary stream closes at the end of the
        // statement, so the script is complete on disk before a server reads it.
        std::ofstream(mFolder.FilePath(folder + "/ASMatchInit.txt"), std::ios::binary) << text;
    }
    std::shared_ptr<ASInstance> StartScripted(const std::string& serverID, const std::string& folder) {
        // Noted before the start, so the ID is on the list even when the start throws.
        mServerIDs.push_back(serverID);
        return ASLocalClassicManager::InitFromScriptFolder(serverID, folder, std::nullopt,
                                                           MakeClients({"100", "200"}),
                                                           InstanceSettings::LoggerType::MEMORY_LOG);
    }
    // Each seat has two cards and a start hand of one, which leaves a card in the deck for a turn
    // record to list.
    static Json TwoSeats() {
        return SetUpEnvelope(
            Json::array({ClassicEntry("100", 0, true, false, {"KingCard", "MaidCard"}, 1),
                         ClassicEntry("200", 1, false, true, {"QueenCard", "EunuchCard"}, 1)}));
    }

    PalaceTest::TempDataFolder mFolder;
    std::shared_ptr<IClientServices> mPreviousLoader;
};

TEST_F(ScriptFolderTest, ScriptedMatchDealsFromTheFolderWithTheScriptedServerSettings) {
    WriteScript("play/Case1", TwoSeats().dump());
    SettingsReader::AddExtraSettings("REPLAY_SPEED,4\n");
    auto server = StartScripted("AS", "play/Case1");
    // The test sets no delay itself: 100 comes from the scripted start, while the speed of 4 comes
    // from the extra setting.
    EXPECT_EQ(server->GetSimulateDelay(), 100);
    EXPECT_EQ(server->GetAIServerManager()->GetGameSpeed(), 4);
    EXPECT_FALSE(server->IsReconnectFromTurnRecord());
    EXPECT_FALSE(server->GetASSettings().mSkipFirstDrawCard);
    for (size_t seat = 0; seat < 2; ++seat) {
        auto delivered = Receive(*mClients[seat], 1);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0]["Action"], "MatchInitAction");
        // Each client's copy marks its own entry as owner: the first client looks at entry 0, the
        // second at entry 1.
        EXPECT_EQ(delivered[0]["Content"]["PlayerList"][seat]["isOwner"], 1);
    }
}

TEST_F(ScriptFolderTest, ATurnRecordInTheFolderRebuildsTheMatchWhenTheSettingAsks) {
    Json record;
    {
        auto source = StartServer("AS_record_source", TwoSeats(), {"100", "200"});
        // Shutdown is asked for before the unlimited wait, which would otherwise not end. Dumping
        // after the wait also means no server thread changes the match while it is read.
        source->GetAIServerManager()->SetShutDown();
        ASSERT_TRUE(source->GetAIServerManager()->WaitForComplete(0));
        // The 5 is the turn count written into the record; it must come back as CurrentTurnCount
        // in the envelopes below.
        record =
            ASTurnRecord::MakeTurnDump(source.get(), source->GetAIServerManager()->GetPlayerStatsData(), 5);
        // Drops the source match's clients so that mClients[seat] further down means those of the
        // rebuilt match.
        mClients.clear();
    }
    WriteScript("play/Case2", record.dump(2));
    // With this setting the script is taken as a turn record, and the clients get a
    // ReconnectAction where a fresh deal sends MatchInitAction.
    SettingsReader::AddExtraSettings("RECONNECT_FROM_TURN_RECORD,1\n");
    auto server = StartScripted("AS", "play/Case2");
    EXPECT_TRUE(server->IsReconnectFromTurnRecord());
    for (size_t seat = 0; seat < 2; ++seat) {
        auto delivered = Receive(*mClients[seat], 1);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0]["Action"], "ReconnectAction");
        EXPECT_EQ(delivered[0]["Content"]["CurrentTurnCount"], 5);
        EXPECT_EQ(delivered[0]["Content"]["SkipFirstDrawCard"], 0);
    }
}

// The registry would give a repeated ID to the newer card silently: a record naming one card twice is
// refused, and no server is left behind.
TEST_F(ScriptFolderTest, ATurnRecordThatNamesOneCardTwiceIsRefused) {
    Json record;
    {
        auto source = StartServer("AS_record_source", TwoSeats(), {"100", "200"});
        source->GetAIServerManager()->SetShutDown();
        ASSERT_TRUE(source->GetAIServerManager()->WaitForComplete(0));
        record =
            ASTurnRecord::MakeTurnDump(source.get(), source->GetAIServerManager()->GetPlayerStatsData(), 5);
        mClients.clear();
    }
    ASSERT_TRUE(record["PlayerList"].is_array());
    Json& deck = record["PlayerList"][1]["RemainingCardDeck"];
    ASSERT_TRUE(deck.is_array() && !deck.empty());
    // Built from the record rather than fixed, because the expected message depends on which card
    // lies first. With an Index of 3, the refusal must contain "names card Card_3 twice".
    const std::string repeated = "Card_" + std::to_string(deck[0]["Index"].get<int>());
    // Only the list entry is doubled; the rest of the record stays valid, so the repeated card is
    // the one reason to refuse it.
    deck.push_back(deck[0]);
    WriteScript("play/Twice", record.dump(2));
    SettingsReader::AddExtraSettings("RECONNECT_FROM_TURN_RECORD,1\n");
    try {
        StartScripted("AS", "play/Twice");
        // Unlike FAIL, this does not leave the test, so the registry check below still runs.
        ADD_FAILURE() << "a record naming " << repeated << " twice was accepted";
    } catch (const QVException& refusal) {
        EXPECT_NE(std::string(refusal.what()).find("names card " + repeated + " twice"), std::string::npos)
            << refusal.what();
    }
    EXPECT_FALSE(InstanceManager::FindInstance(InstanceManager::Registry::AS, "AS"));
    QVExceptionWorker::RestException();
}

TEST_F(ScriptFolderTest, AMissingOrBrokenScriptIsRefusedAndLeavesNoServerBehind) {
    // The text stops after a comma, so it cannot be parsed, whereas the NoPlayers script below is
    // valid JSON without its PlayerList. The Missing folder is never written.
    WriteScript("play/Broken", "{\"Action\": \"ASMatchInitAction\", ");
    Json noPlayers = TwoSeats();
    noPlayers["Content"].erase("PlayerList");
    WriteScript("play/NoPlayers", noPlayers.dump());
    for (const char* folder : {"play/Missing", "play/Broken", "play/NoPlayers"}) {
        SCOPED_TRACE(folder);
        mClients.clear();
        // Each cause has to surface as a QVException; a JSON library error escaping as itself
        // would fail here. The ID "AS" is reused in each round, so a half-made server left
        // registered would also disturb the next one.
        EXPECT_THROW(StartScripted("AS", folder), QVException);
        EXPECT_FALSE(InstanceManager::FindInstance(InstanceManager::Registry::AS, "AS"));
    }
    QVExceptionWorker::RestException();
}

} // namespace
} // namespace GameplayEngine::ServerTest
