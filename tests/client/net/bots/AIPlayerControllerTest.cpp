#include "client/net/bots/AIPlayerController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/foundation/WordParser.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/bots/Automata.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/InstanceManager.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using nlohmann::ordered_json;
using PalaceClient::AIPlayerController;
using PalaceClient::QVSocketCtr;

// The room's end of one bot's connection, scripted by the test: it reads what the bot sent without
// blocking, so the test keeps stepping frames, and writes whole messages.
class ScriptedRoom {
public:
    ScriptedRoom() {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(mListen, 1);
        socklen_t length = sizeof(address);
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~ScriptedRoom() {
        if (mClient >= 0)
            ::close(mClient);
        ::close(mListen);
    }
    int Port() const { return mPort; }
    void Accept() { mClient = ::accept(mListen, nullptr, nullptr); }
    void Send(const ordered_json& message) {
        const std::string text = message.dump() + ";";
        ASSERT_EQ(::send(mClient, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    }
    // Takes what has arrived and returns the whole messages received so far, parsed.
    const std::vector<ordered_json>& Received() {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::recv(mClient, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
            mPending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        while ((end = mPending.find(';')) != std::string::npos) {
            mMessages.push_back(ordered_json::parse(mPending.substr(0, end), nullptr, false));
            mPending.erase(0, end + 1);
        }
        return mMessages;
    }
    // The messages of one client action number received so far.
    std::vector<ordered_json> Actions(int number) {
        std::vector<ordered_json> found;
        for (const ordered_json& message : Received()) {
            if (message.is_object() && message.contains("clientAction") &&
                message["clientAction"].value("clientActionID", -99) == number)
                found.push_back(message);
        }
        return found;
    }

private:
    int mListen = -1;
    int mClient = -1;
    int mPort = 0;
    std::string mPending;
    std::vector<ordered_json> mMessages;
};

ordered_json ServerMessage(int number, ordered_json data) {
    return ordered_json{{"clientAction", {{"clientActionID", number}, {"data", std::move(data)}}}};
}

ordered_json SeatRecord(int seat, const std::string& player) {
    return ordered_json{
        {"seatID", seat}, {"playerID", player}, {"status", player.empty() ? "notInited" : "0"}};
}

// One bot connected to a scripted room: the bot's REST part is skipped (its room wait is over and its
// socket client is connected), so each test writes exactly the room messages it is about.
class BotOnAScriptedRoom : public ClientFixture {
protected:
    static constexpr const char* BOT_UID = "9001";

    void SetUp() override {
        ClientFixture::SetUp();
        GameplayEngine::SettingsReader::AddExtraSettings("REPLAY_SPEED,5000\nAI_LOOK_AHEAD_COUNT,0\n",
                                                         "BotOnAScriptedRoom");
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.LoadGamePlayStringResources();
        AIPlayerController::InstanceDelaySeconds() = 0.5;
        mSocket = std::make_unique<QVSocketCtr>();
        mSocket->TriggerSceneReloadOnFailures = false;
        mSocket->buildCon("127.0.0.1", mRoom.Port());
        mRoom.Accept();
        ASSERT_TRUE(Step([&] { return mSocket->IfConnected(); }));
        Platform::SceneObject* object = mRuntime->CreateObject("AIPlayer_0");
        mBot = object->AddComponent<AIPlayerController>();
        mBot->uid = BOT_UID;
        mBot->playerKey = "bot-key";
        mBot->instance = mSocket.get();
        mBot->ifConnectionBuilt = true;
        // The join text goes out first.
        ASSERT_TRUE(Step([&] { return !mRoom.Actions(0).empty(); }));
    }
    void TearDown() override {
        if (Platform::SceneObject* object = mRuntime->FindByName("AIPlayer_0"))
            object->Destroy();
        StepFrames(2);
        mSocket.reset();
        GameplayEngine::InstanceManager::DeleteGPInstance();
        GameplayEngine::SettingsReader::CleanExtraSettings();
        AIPlayerController::InstanceDelaySeconds() = 2.0;
        ClientFixture::TearDown();
    }
    // Steps frames, giving the bot's socket client its per-frame work as its holder object would.
    template <class Condition>
    bool Step(Condition condition, int frames = 3000) {
        return StepUntil(
            [&] {
                if (mSocket)
                    mSocket->Update();
                return condition();
            },
            frames);
    }

    ScriptedRoom mRoom;
    std::unique_ptr<QVSocketCtr> mSocket;
    AIPlayerController* mBot = nullptr;
};

TEST_F(BotOnAScriptedRoom, ABotMissingFromTheSeatRecordsKeepsSeatMinusOneAndStillReadies) {
    mRoom.Send(
        ServerMessage(0, {{"content", {SeatRecord(0, "100"), SeatRecord(1, "200"), SeatRecord(2, "")}}}));
    ASSERT_TRUE(Step([&] { return !mRoom.Actions(2).empty(); }));
    EXPECT_EQ(mBot->seatId, -1);
    const ordered_json ready = mRoom.Actions(2).front();
    EXPECT_EQ(ready["clientAction"]["initUser"], ordered_json::array({-1}));
    EXPECT_EQ(ready["playerID"], BOT_UID);
    EXPECT_EQ(mBot->GenerateChannel(), std::string("AUTOMATA_-1_") + BOT_UID);

    // A later seat record that names the bot gives it its seat.
    mRoom.Send(ServerMessage(14, {{"content", {SeatRecord(0, "100"), SeatRecord(3, BOT_UID)}}}));
    EXPECT_TRUE(Step([&] { return mBot->seatId == 3; }));
}

TEST_F(BotOnAScriptedRoom, MessagesBeforeTheEngineInstanceExistsAreHandledAfterwardsInOrder) {
    mRoom.Send(ServerMessage(0, {{"content", {SeatRecord(0, "100"), SeatRecord(1, BOT_UID)}}}));
    ASSERT_TRUE(Step([&] { return mBot->seatId == 1; }));
    ConsoleLines log;
    mRoom.Send(ServerMessage(7, {{"content", {{"matchID", "m-1"}}}}));
    // Three server messages right behind the start, before the instance is made.
    for (int marker = 1; marker <= 3; ++marker)
        mRoom.Send(ServerMessage(9, {{"Action", "NotAnAction"}, {"marker", marker}}));
    // The bot logs each in-game message's data on the manager's channel as it hands it on.
    const auto markerLines = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : log.Matching("[AUTOMATA][INFO]"))
            if (line.find("\"marker\":") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    bool handledEarly = false;
    ASSERT_TRUE(Step([&] {
        if (!mBot->GameplayInstance() && !markerLines().empty())
            handledEarly = true;
        return mBot->GameplayInstance() != nullptr;
    }));
    EXPECT_FALSE(handledEarly);
    ASSERT_TRUE(Step([&] { return markerLines().size() == 3; }));
    const auto lines = markerLines();
    for (int marker = 1; marker <= 3; ++marker)
        EXPECT_NE(lines[static_cast<std::size_t>(marker - 1)].find("\"marker\":" + std::to_string(marker)),
                  std::string::npos)
            << lines[static_cast<std::size_t>(marker - 1)];
    // Each went to the ingestion check, which refuses a class that is not an action.
    EXPECT_TRUE(Step([&] { return log.Count("Dropped a relayed action") == 3; }));
    // The start asked for the room's seat records again.
    EXPECT_FALSE(mRoom.Actions(5).empty());
}

} // namespace
} // namespace PalaceClientTests
