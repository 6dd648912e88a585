// Offline VS matches through the local game server alone: two computer-supported seats play from the
// server's deal to every seat's result dialog, and the server's copy of the match agrees with theirs.

#include "engine/server/ASOfflineMatch.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASTurnRecord.h"
#include "tests/engine/match/VSMatchTestSupport.h"
#include "tests/support/OfflineMatch.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine {
namespace {

using Json = nlohmann::ordered_json;

const std::vector<std::string> IDS{"100", "200"};

// The tables of a VS match, a short wait before the result dialog and computer seats that choose without
// look-ahead (a roll-out per candidate would make every match take minutes); all put back afterwards.
class VSMatchEnvironment {
public:
    VSMatchEnvironment() {
        VSMatchTest::LoadVSTables();
        QVExceptionWorker::RestException();
        mWaitTicks = QVSettings::GAME_WAIT_RESULT_TIME.exchange(3);
        SettingsReader::AddExtraSettings("AI_LOOK_AHEAD_COUNT,0\n", "ASOfflineVSMatchTest");
    }
    ~VSMatchEnvironment() {
        SettingsReader::CleanExtraSettings();
        QVSettings::GAME_WAIT_RESULT_TIME.store(mWaitTicks);
        QVExceptionWorker::RestException();
    }
    VSMatchEnvironment(const VSMatchEnvironment&) = delete;
    VSMatchEnvironment& operator=(const VSMatchEnvironment&) = delete;

private:
    int mWaitTicks = 0;
};

// VS cards without skills (base HP 3, 4 and 2), so only the turn flow and the scenes act.
std::vector<OfflineSeat> PlainVSSeats(int copies) {
    std::vector<OfflineSeat> seats;
    for (const std::string& id : IDS) {
        OfflineSeat seat;
        seat.mPlayerID = id;
        for (const char* kind : {"VSPeopleFemaleCard", "VSSlaveMaleCard", "VSSlaveFemaleCard"}) {
            seat.mDeck.emplace_back(kind, copies);
        }
        seats.push_back(seat);
    }
    return seats;
}

int CountDelivered(const ASOfflineMatch& match, const std::string& id, const std::string& action) {
    int count = 0;
    for (const Json& envelope : match.Delivered(id)) {
        count += envelope.value("Action", std::string()) == action ? 1 : 0;
    }
    return count;
}

// The server's hit points of every player as they stood at the server's last delivery, recorded on the
// server thread by the delivery observer (the server's players belong to that thread).
class ServerHPWatch {
public:
    ASInstanceSettings::DeliveryObserver Observer() const {
        std::shared_ptr<State> state = mState;
        return [state](ASInstance& server, const std::string&, const Json&, const std::string&) {
            AIServerManagerBase* manager = server.GetAIServerManager();
            if (manager == nullptr) {
                return;
            }
            std::lock_guard<std::mutex> guard(state->mLock);
            for (const auto& player : manager->GetPlayerList()) {
                if (auto* vs = dynamic_cast<ASVSPlayer*>(player.get())) {
                    state->mHP[vs->GetID()] = vs->mHP;
                }
            }
        };
    }
    std::map<std::string, int> HP() const {
        std::lock_guard<std::mutex> guard(mState->mLock);
        return mState->mHP;
    }

private:
    struct State {
        std::mutex mLock;
        std::map<std::string, int> mHP;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
};

// Both seats see one winner, agree on every result, and the server's hit points after the end-game
// rewards are the result hit points: settlements, seizures of power and rewards reached both sides alike.
void ExpectOneAgreedResult(const ASOfflineMatch& match, const std::map<std::string, int>& serverHP) {
    const auto reference = match.ResultsSeenBy(IDS[0]);
    ASSERT_EQ(reference.size(), IDS.size());
    int winners = 0;
    int best = 0;
    for (const auto& [id, result] : reference) {
        winners += result.mIsWinner ? 1 : 0;
        best = std::max(best, result.mResultHP);
    }
    EXPECT_EQ(winners, 1);
    for (const auto& [id, result] : reference) {
        if (result.mIsWinner) {
            EXPECT_EQ(result.mResultHP, best) << id << " wins without the highest result";
        }
    }
    const auto seen = match.ResultsSeenBy(IDS[1]);
    ASSERT_EQ(seen.size(), IDS.size());
    for (const auto& [player, result] : reference) {
        EXPECT_EQ(seen.at(player).mIsWinner, result.mIsWinner) << player;
        EXPECT_EQ(seen.at(player).mResultHP, result.mResultHP) << player;
        ASSERT_EQ(serverHP.count(player), 1u) << player;
        EXPECT_EQ(serverHP.at(player), result.mResultHP) << "server and clients differ on " << player;
    }
}

// The sizes of the draws the server dealt to the seat, in order, as the seat itself was told them.
std::vector<int> OwnDraws(const ASOfflineMatch& match, const std::string& id) {
    std::vector<int> draws;
    for (const Json& envelope : match.Delivered(id)) {
        if (envelope.value("Action", std::string()) == "AddCardAction" && envelope["TargetID"] == id &&
            !envelope["Content"].contains("FromTargetID")) {
            draws.push_back(static_cast<int>(envelope["Content"]["CardList"].size()));
        }
    }
    return draws;
}

// What the server tells each seat about cards, judged by the VS rules: a card's class may reach a seat
// once the card has been in that seat's own hand or face up on the board or in a discard pile; a card
// that never left the deck or the other seat's hand must reach it as "DefaultCard". Judged on the server
// thread right after the handler ran, from each card's pile history on the server.
class VSHiddenCardWatch {
public:
    ASInstanceSettings::DeliveryObserver Observer() const {
        std::shared_ptr<State> state = mState;
        return [state](ASInstance& server, const std::string& clientID, const Json& envelope,
                       const std::string&) {
            const std::string action = envelope.value("Action", std::string());
            const std::string receiver = server.GetClientPlayerID(clientID);
            PalaceTest::VisitCards(
                envelope.contains("Content") ? envelope["Content"] : Json(), [&](const Json& card) {
                    const std::string type = card["Type"].get<std::string>();
                    if (type == "DefaultCard") {
                        return;
                    }
                    const std::string cardID = "Card_" + std::to_string(card["Index"].get<int>());
                    auto& dict = server.GetASComponentDict();
                    auto* serverCard = dict.Contains(cardID)
                                           ? dynamic_cast<ASCardBase*>(dict.GetRegisteredComponent(cardID))
                                           : nullptr;
                    std::lock_guard<std::mutex> guard(state->mLock);
                    ++state->mChecked;
                    if (serverCard == nullptr) {
                        return;
                    }
                    for (ICardPileBase* pile : serverCard->GetCardCommonData().GetCardPileHistory()) {
                        auto* hand = dynamic_cast<ASHandCardPile*>(pile);
                        if (dynamic_cast<ASScenePileBase*>(pile) != nullptr ||
                            dynamic_cast<ASDiscardPile*>(pile) != nullptr ||
                            (hand != nullptr && hand->GetASPileOwner()->GetID() == receiver)) {
                            return;
                        }
                    }
                    ICardPileBase* current = serverCard->GetCardPile(0);
                    state->mViolations.push_back(clientID + " got " + action + " naming " + type + " " +
                                                 cardID + " on " +
                                                 (current != nullptr ? current->GetID() : "its deck"));
                });
        };
    }
    std::vector<std::string> Violations() const {
        std::lock_guard<std::mutex> guard(mState->mLock);
        return mState->mViolations;
    }
    size_t CheckedCards() const {
        std::lock_guard<std::mutex> guard(mState->mLock);
        return mState->mChecked;
    }

private:
    struct State {
        std::mutex mLock;
        std::vector<std::string> mViolations;
        size_t mChecked = 0;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
};

struct SeedCase {
    const char* mName;
    int mSeed;
    int mCopies;
};

void PrintTo(const SeedCase& value, std::ostream* out) {
    *out << value.mName;
}

class ASOfflineVSMatchSeeds : public ::testing::TestWithParam<SeedCase> {
protected:
    VSMatchEnvironment mEnvironment;
};

TEST_P(ASOfflineVSMatchSeeds, BothSeatsReachTheirResultAfterSettlementsAndASeizureOfPower) {
    const SeedCase& param = GetParam();
    PalaceTest::HiddenCardWatch watch;
    ServerHPWatch hp;
    ASOfflineMatch::Options options = watch.Options();
    ASInstanceSettings::DeliveryObserver hidden = options.mDeliveryObserver;
    ASInstanceSettings::DeliveryObserver server = hp.Observer();
    options.mDeliveryObserver = [hidden, server](ASInstance& instance, const std::string& client,
                                                 const Json& envelope, const std::string& sender) {
        hidden(instance, client, envelope, sender);
        server(instance, client, envelope, sender);
    };
    ASOfflineMatch match(options);
    const std::vector<std::string> scenes = ASOfflineMatch::DefaultVSScenes();
    match.StartFromJson(ASOfflineMatch::VSSetUpEnvelope(PlainVSSeats(param.mCopies), scenes, param.mSeed),
                        IDS);
    ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(120))) << match.Describe();
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
        << QVExceptionWorker::PeekException().mQVExceptionMessage;

    for (const std::string& id : IDS) {
        const std::vector<Json> delivered = match.Delivered(id);
        ASSERT_FALSE(delivered.empty()) << id;
        // The deal comes first, by the VS rules, with the board in the order it was set up.
        const Json& setUp = delivered.front();
        EXPECT_EQ(setUp["Action"], "MatchInitAction") << id;
        EXPECT_EQ(setUp["TargetID"], VSGameplayManager::NAME) << id;
        EXPECT_EQ(setUp["Content"]["VSMode"], 1) << id;
        EXPECT_EQ(setUp["Content"]["CardDeck"], 3 * param.mCopies) << id;
        ASSERT_EQ(setUp["Content"]["SceneList"].size(), scenes.size()) << id;
        for (size_t i = 0; i < scenes.size(); ++i) {
            EXPECT_EQ(setUp["Content"]["SceneList"][i].value("SceneID", std::string()), scenes[i] + "_0")
                << id;
        }
    }
    int settlements = 0;
    int seizures = 0;
    int finalRewards = 0;
    for (const std::string& id : IDS) {
        settlements += CountDelivered(match, id, "SceneSettlementAction");
        seizures += CountDelivered(match, id, "SeizePowerAction");
        finalRewards += CountDelivered(match, id, "VSSceneFinalRewardAction");
    }
    EXPECT_GT(settlements, 0);
    EXPECT_GT(seizures, 0);
    EXPECT_EQ(finalRewards, 1) << "the very last seat asks for the result once; the other hears it";

    // A seat draws one card in each of its first four turns and two from its fifth on, until its deck
    // is empty.
    for (const std::string& id : IDS) {
        const std::vector<int> draws = OwnDraws(match, id);
        int drawn = 0;
        for (size_t turn = 0; turn < draws.size(); ++turn) {
            const int expected = std::min(turn < 4 ? 1 : 2, 3 * param.mCopies - 3 - drawn);
            EXPECT_EQ(draws[turn], expected) << id << " turn " << turn + 1;
            drawn += draws[turn];
        }
        EXPECT_EQ(drawn, 3 * param.mCopies - 3) << id << " did not draw its whole deck";
    }

    ExpectOneAgreedResult(match, hp.HP());
    EXPECT_EQ(watch.Violations(), std::vector<std::string>());
    EXPECT_GT(watch.CheckedCards(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ASOfflineVSMatchSeeds,
                         ::testing::Values(SeedCase{"seed3", 3, 4}, SeedCase{"seed7", 7, 4},
                                           SeedCase{"seed11", 11, 5}, SeedCase{"seed29", 29, 6}),
                         [](const ::testing::TestParamInfo<SeedCase>& info) { return info.param.mName; });

// The shipped VS decks, every VS card skill in play: each match ends on both seats with one agreed winner,
// and no seat is told the class of a card it has not seen.
class ASOfflineVSMatchShipped : public ::testing::TestWithParam<SeedCase> {
protected:
    VSMatchEnvironment mEnvironment;
};

TEST_P(ASOfflineVSMatchShipped, EndsWithOneAgreedWinnerAndNoSeatLearnsAHiddenCard) {
    VSHiddenCardWatch watch;
    ServerHPWatch hp;
    ASOfflineMatch::Options options;
    ASInstanceSettings::DeliveryObserver hidden = watch.Observer();
    ASInstanceSettings::DeliveryObserver server = hp.Observer();
    options.mDeliveryObserver = [hidden, server](ASInstance& instance, const std::string& client,
                                                 const Json& envelope, const std::string& sender) {
        hidden(instance, client, envelope, sender);
        server(instance, client, envelope, sender);
    };
    ASOfflineMatch match(options);
    match.StartFromJson(ASOfflineMatch::VSSetUpEnvelope(ASOfflineMatch::VSSeats(GetParam().mCopies),
                                                        ASOfflineMatch::DefaultVSScenes(), GetParam().mSeed),
                        IDS);
    ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(120))) << match.Describe();
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
        << QVExceptionWorker::PeekException().mQVExceptionMessage;
    ExpectOneAgreedResult(match, hp.HP());
    EXPECT_EQ(watch.Violations(), std::vector<std::string>());
    // The watch saw real cards: both seats' own deals and draws at least.
    EXPECT_GT(watch.CheckedCards(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ASOfflineVSMatchShipped,
                         ::testing::Values(SeedCase{"seed1", 1, 1}, SeedCase{"seed4", 4, 1},
                                           SeedCase{"seed6", 6, 1}),
                         [](const ::testing::TestParamInfo<SeedCase>& info) { return info.param.mName; });

// A VS match written to turn dumps as it goes, then started again from a dump in its middle, with cards
// on the board: every seat reconnects with its recorded hand and board and the match runs on to its result.
TEST(ASOfflineVSMatchReconnect, AMatchRestartedFromAMidMatchTurnDumpRunsToItsResult) {
    VSMatchEnvironment environment;
    SettingsReader::AddExtraSettings("ENABLE_TURN_LOGGER,1\n", "ASOfflineVSMatchTest");
    std::vector<std::filesystem::path> dumps;
    {
        ASOfflineMatch::Options options;
        options.mServerID = "AS_vsdumping";
        ASOfflineMatch first(options);
        first.StartFromJson(
            ASOfflineMatch::VSSetUpEnvelope(PlainVSSeats(4), ASOfflineMatch::DefaultVSScenes(), 3), IDS);
        ASSERT_TRUE(first.WaitForResult(std::chrono::seconds(120))) << first.Describe();
        const auto folder =
            std::filesystem::path(ASTurnRecord::TurnDumpPath(first.GetServer().get(), 0, true)).parent_path();
        first.Stop();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("AS_vsdumping_", 0) == 0) {
                dumps.push_back(entry.path());
            }
        }
    }
    SettingsReader::CleanExtraSettings();
    SettingsReader::AddExtraSettings("AI_LOOK_AHEAD_COUNT,0\n", "ASOfflineVSMatchTest");
    ASSERT_GE(dumps.size(), 3u);
    std::sort(dumps.begin(), dumps.end());
    Json record;
    for (const auto& path : dumps) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        Json dump = Json::parse(text.str());
        bool boardHoldsCards = false;
        for (const Json& scene : dump["SceneList"]) {
            boardHoldsCards = boardHoldsCards || scene["PlayerList"].is_array();
        }
        if (record.is_null() && dump["CurrentTurnCount"].get<int>() >= 4 && boardHoldsCards) {
            record = dump;
        }
        std::filesystem::remove(path);
    }
    ASSERT_FALSE(record.is_null()) << "no dump of the middle of the match with cards on the board";
    EXPECT_TRUE(ASOfflineMatch::IsVSSetUp(record));

    ASOfflineMatch again;
    again.StartFromJson(record, IDS, true);
    ASSERT_TRUE(again.WaitForResult(std::chrono::seconds(120))) << again.Describe();
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
        << QVExceptionWorker::PeekException().mQVExceptionMessage;
    const auto first = again.ResultsSeenBy(IDS[0]);
    const auto second = again.ResultsSeenBy(IDS[1]);
    ASSERT_EQ(first.size(), 2u);
    for (const auto& [id, result] : first) {
        EXPECT_EQ(second.at(id).mIsWinner, result.mIsWinner) << id;
        EXPECT_EQ(second.at(id).mResultHP, result.mResultHP) << id;
    }
    for (const std::string& id : IDS) {
        const std::vector<Json> delivered = again.Delivered(id);
        ASSERT_FALSE(delivered.empty()) << id;
        const Json& reconnect = delivered.front();
        EXPECT_EQ(reconnect["Action"], "ReconnectAction") << id;
        EXPECT_EQ(reconnect["TargetID"], VSGameplayManager::NAME) << id;
        // The board comes back as the dump recorded it, scene by scene.
        ASSERT_EQ(reconnect["Content"]["SceneList"].size(), record["SceneList"].size()) << id;
        for (size_t i = 0; i < record["SceneList"].size(); ++i) {
            EXPECT_EQ(reconnect["Content"]["SceneList"][i]["TotalHP"], record["SceneList"][i]["TotalHP"])
                << id << " scene " << i;
        }
    }
}

// Set-ups the VS offline match cannot play are refused before any instance exists, each with a message
// naming its fault.
TEST(ASOfflineVSMatchSetUp, RefusesWhatTwoSeatVSCannotPlay) {
    VSMatchEnvironment environment;
    std::vector<OfflineSeat> three = PlainVSSeats(2);
    three.push_back(three.front());
    three.back().mPlayerID = "300";
    std::vector<OfflineSeat> emptyDeck = PlainVSSeats(2);
    emptyDeck[1].mDeck.clear();
    std::vector<OfflineSeat> shortDeck = PlainVSSeats(2);
    shortDeck[0].mDeck = {{"VSSlaveMaleCard", 2}};
    struct Case {
        const char* mName;
        std::vector<OfflineSeat> mSeats;
        std::vector<std::string> mScenes;
        const char* mMessage;
    };
    const std::vector<Case> cases{
        {"one seat", {PlainVSSeats(2).front()}, {"Temple"}, "exactly 2 seats, not 1"},
        {"three seats", three, {"Temple"}, "exactly 2 seats, not 3"},
        {"no seat", {}, {"Temple"}, "exactly 2 seats, not 0"},
        {"no scene", PlainVSSeats(2), {}, "at least one scene"},
        {"a scene twice",
         PlainVSSeats(2),
         {"Temple", "Market", "Temple"},
         "the scene Temple is on the VS board twice"},
        {"an empty deck", emptyDeck, {"Temple"}, "seat 200 holds 0 cards"},
        {"a deck below the start hand", shortDeck, {"Temple"}, "seat 100 holds 2 cards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        try {
            ASOfflineMatch::VSSetUpEnvelope(c.mSeats, c.mScenes, 1);
            ADD_FAILURE() << "accepted";
        } catch (const QVException& error) {
            EXPECT_NE(std::string(error.what()).find(c.mMessage), std::string::npos) << error.what();
        }
        QVExceptionWorker::RestException();
    }
    EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, "100"), nullptr);
}

TEST(ASOfflineVSMatchSetUp, TheEnvelopeDealsVSDecksOntoTheBoardForTheServer) {
    VSMatchEnvironment environment;
    const Json envelope = ASOfflineMatch::VSSetUpEnvelope(PlainVSSeats(3), {"Market", "Temple"}, 42);
    EXPECT_TRUE(ASOfflineMatch::IsVSSetUp(envelope));
    EXPECT_TRUE(ASOfflineMatch::IsVSSetUp(envelope["Content"])) << "a turn record is the content itself";
    EXPECT_FALSE(
        ASOfflineMatch::IsVSSetUp(ASOfflineMatch::ClassicSetUpEnvelope(PalaceTest::ClassicSeats(2), 42)));
    const Json& content = envelope["Content"];
    EXPECT_EQ(content["RandSeed"], 42);
    ASSERT_EQ(content["PlayerList"].size(), 2u);
    EXPECT_EQ(content["PlayerList"][0]["isStarter"], 1);
    EXPECT_EQ(content["PlayerList"][1]["isStarter"], 0);
    EXPECT_EQ(content["PlayerList"][0]["isAI"], 0) << "the first seat is the human's";
    EXPECT_EQ(content["PlayerList"][1]["isAI"], 1);
    EXPECT_FALSE(content["PlayerList"][0].contains("startTP")) << "a VS seat has no Classic points";
    EXPECT_EQ(content["SceneList"], Json::parse(R"([{"Type":"Market","Owner":"0","PlayerList":[]},)"
                                                R"({"Type":"Temple","Owner":"0","PlayerList":[]}])"));
    // The shipped VS classes are the table's from type ID 100000 on, the named ones above 200000 too,
    // and none of them a Classic card.
    const std::vector<std::string> kinds = ASOfflineMatch::VSCardKinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "VSKingCard");
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "TessalyCard"), kinds.end());
    EXPECT_EQ(std::find(kinds.begin(), kinds.end(), "KingCard"), kinds.end());
    EXPECT_EQ(std::find(kinds.begin(), kinds.end(), "DuskPoisonCard"), kinds.end());
    // The Classic classes are the rest of the table, in its order.
    EXPECT_EQ(OfflineMatchHost::ClassicCardKinds(),
              (std::vector<std::string>{"KingCard", "QueenCard", "DowagerCard", "PrinceCard", "DukeCard",
                                        "BaronCard", "GeneralCard", "OrsavelCard", "EunuchCard", "MaidCard",
                                        "PhysicianCard", "ConcubineCard", "DuskPoisonCard"}));
    const std::vector<OfflineSeat> seats = ASOfflineMatch::VSSeats(2);
    ASSERT_EQ(seats.size(), 2u);
    EXPECT_EQ(seats[0].mDeck.size(), kinds.size());
    EXPECT_EQ(seats[1].mDeck.front(), (std::pair<std::string, int32_t>{"VSKingCard", 2}));
}

// A script folder whose set-up plays by the VS rules seats both players at VS tables.
TEST(ASOfflineVSMatchSetUp, AScriptFolderWithAVSSetUpSeatsBothPlayersAtVSTables) {
    VSMatchEnvironment environment;
    PalaceTest::TempDataFolder folder;
    std::filesystem::create_directories(folder.FilePath("VSCase"));
    std::ofstream(folder.FilePath("VSCase/ASMatchInit.txt"), std::ios::binary)
        << ASOfflineMatch::VSSetUpEnvelope(PlainVSSeats(2), {"Temple"}, 3).dump();
    // The shipped tables load through the data folder; the script is read by its absolute path.
    struct ScopedLoader {
        std::shared_ptr<IClientServices> mPrevious = ClientServices::Get();
        ScopedLoader() {
            ClientServices::Install(
                std::make_shared<LoaderClientServices>(std::make_shared<DataFolderLoadCtr>(PALACE_DATA_DIR)));
        }
        ~ScopedLoader() { ClientServices::Install(mPrevious); }
    } loader;
    SettingsReader::AddExtraSettings("REPLAY_SPEED,5000\n", "ASOfflineVSMatchTest");
    ASOfflineMatch match;
    match.StartFromScriptFolder(folder.FilePath("VSCase"), IDS);
    for (const std::string& id : IDS) {
        std::shared_ptr<GameplayInstance> instance = match.GetInstance(id);
        ASSERT_NE(instance, nullptr) << id;
        GameplayEngine::EngineStateGuard guard(instance->GetEngineStateLock());
        EXPECT_NE(dynamic_cast<VSGameplayManager*>(instance->GetGameplayManager()), nullptr) << id;
    }
    // The server's set-up reaches the seat on the server's thread, a little after the start returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (match.Delivered(IDS[1]).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(match.Delivered(IDS[1]).empty());
    EXPECT_EQ(match.Delivered(IDS[1]).front()["Content"]["VSMode"], 1);
    match.Stop();
}

// The thread checker's share: a short VS match whose engine, computer-support and server threads all
// run, and one stopped in its middle, whose threads end and whose instances leave the registry.
TEST(ASOfflineVSMatchConcurrency, AShortMatchEndsOnBothSeatsAndAStoppedOneLeavesNothingBehind) {
    VSMatchEnvironment environment;
    {
        ASOfflineMatch match;
        match.StartFromJson(ASOfflineMatch::VSSetUpEnvelope(PlainVSSeats(3), {"Dungeon", "Market"}, 5), IDS);
        ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(300))) << match.Describe();
        const auto first = match.ResultsSeenBy(IDS[0]);
        const auto second = match.ResultsSeenBy(IDS[1]);
        ASSERT_EQ(first.size(), 2u);
        for (const auto& [id, result] : first) {
            EXPECT_EQ(second.at(id).mIsWinner, result.mIsWinner) << id;
            EXPECT_EQ(second.at(id).mResultHP, result.mResultHP) << id;
        }
    }
    {
        ASOfflineMatch match;
        match.StartFromJson(ASOfflineMatch::VSSetUpEnvelope(PlainVSSeats(6), {"Temple", "Market"}, 9), IDS);
        // Stopped once the second seat has had a turn: its threads are in the middle of the match.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (CountDelivered(match, IDS[0], "PlayerTurnEndAction") == 0 &&
               std::chrono::steady_clock::now() < deadline && match.IsServerRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        match.Stop();
    }
    EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::AS, "AS"), nullptr);
    for (const std::string& id : IDS) {
        EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, id), nullptr) << id;
    }
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
        << QVExceptionWorker::PeekException().mQVExceptionMessage;
}

} // namespace
} // namespace GameplayEngine
