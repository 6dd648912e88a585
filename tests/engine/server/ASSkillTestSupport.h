#pragma once

#include <gtest/gtest.h>

#include "engine/foundation/SettingsReader.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASHandlerTable.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASMatchInitAction.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASStream.h"
#include "tests/support/FakeInstance.h"

namespace GameplayEngine::ServerSkillTest {

using Json = nlohmann::ordered_json;

// The skill rows the server has classes for, one row whose class the server keeps as a plain object,
// and two location skills with attributes.
inline const char* const SKILL_TABLE =
    "SKILL,TYPE,ATTRIBUTES,SCORE,NAME,DESCRIPTION\n"
    "ProtectSkill,ProtectSkill,,4,Protect,d\n"
    "VSProtectSkill,VSProtectSkill,,4,Protect,d\n"
    "ShameSkill,ShameSkill,,0,Shame,d\n"
    "SilentSkill,SilentSkill,,2,Silent,d\n"
    "BackstageSkill,BackstageSkill,,5,Backstage,d\n"
    "DetainSkill,DetainSkill,,2,Detain,d\n"
    "Behead,Behead,,6,Behead,d\n"
    "HaremBuff,SceneBuffSkill,\"mRewardHP:2;UnAvailableCats:'RoyalCat'\",2,Favour,d\n"
    "CourtEndGame,SceneEndGameSkill,mRewardHP:30,5,Court,d\n"
    "TempleEndGame,SceneEndGameSkill,mRewardHP:10;mActivatedHP:12,4,Temple,d\n";

// Attack and recover are chosen so that every change the handlers compute is a different number:
// the Eunuch (the usual skill card) has attack 3 and recover 2, the King attack 4.
inline const char* const CARD_TABLE =
    "TypeID,Name,Category,Rarity,Gender,MaxLevel,LP,MaxLP,HP,MaxHP,Attack,Recover,SkillScore,Skill1,Skill2,"
    "Skill3,LeadInfo\n"
    "1,KingCard,RoyalCat,SSR,M,1,0,0,10,10,4,0,6,SilentSkill,ShameSkill,,\n"
    "10,QueenCard,RoyalCat,SSR,F,1,0,0,8,8,2,5,6,,,,\n"
    "12,DowagerCard,RoyalCat,SR,F,1,0,0,8,8,2,2,7,BackstageSkill,,,\n"
    "14,PrinceCard,RoyalCat,SR,M,1,0,0,6,6,2,1,4,DetainSkill,,,\n"
    "20,MaidCard,PeopleCat,N,F,1,0,0,2,2,1,1,1,,,,\n"
    "30,EunuchCard,OfficialCat,R,M,1,0,0,5,5,3,2,2,Behead,,,\n"
    "60,GeneralCard,MilitaryCat,R,M,1,0,0,4,4,1,1,2,ProtectSkill,,,\n"
    "70,PhysicianCard,OfficialCat,R,F,1,0,0,3,3,6,7,2,,,,\n";

// A seat whose deck is pinned by its deck order: the first `hand` kinds are dealt into the hand, in
// order. Card indices run over the seats in order, so the first seat's first card is "Card_0".
inline Json SeatEntry(const std::string& id, int index, const std::vector<std::string>& kinds, int hand,
                      int hp = 20) {
    Json entry;
    entry["StartHandCount"] = hand;
    entry["playerID"] = id;
    entry["playerIndex"] = index;
    entry["isStarter"] = index == 0 ? 1 : 0;
    entry["isAI"] = 0;
    entry["startHP"] = hp;
    entry["startTP"] = 0;
    entry["startVP"] = 0;
    entry["CardDeckInfo"] = Json::array();
    entry["CardDeckOrder"] = Json::array();
    for (size_t slot = 0; slot < kinds.size(); ++slot) {
        entry["CardDeckInfo"].push_back({{"Type", kinds[slot]}, {"Level", 1}, {"Count", 1}});
        entry["CardDeckOrder"].push_back({{"Type", kinds[slot]}, {"Level", 1}, {"Slot", slot}});
    }
    return entry;
}

inline Json Envelope(const std::string& action, const std::string& target, Json content, int64_t tick = 7) {
    Json envelope;
    envelope["Action"] = action;
    envelope["Tick"] = tick;
    envelope["TargetID"] = target;
    envelope["Content"] = std::move(content);
    return envelope;
}

// A server whose match is set up but whose thread never runs: the test hands received sets to the
// stream itself, so every delivery has happened when DigestAction returns. Clients are named
// "client_" + player ID. Only the skill handlers are registered.
class ASSkillServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cards::CardRegistration::InstallCardClassExistsHook();
        // Loading the shipped table first marks the table as loaded, so the server instance keeps the
        // test's table instead of reading the shipped one over it.
        ClassicSkillInfoReader::InitClassicSkillInfo();
        ClassicSkillInfoReader::LoadFromText(SKILL_TABLE, "ASSkillTestSkills.csv");
        ClassicCardInfoReader::InitStaticClassicCardInfo(CARD_TABLE, "ASSkillTestCards.csv");
        // These tests name cards by their place in the set-up.
        SettingsReader::AddExtraSettings("TEST_OPEN_DEAL,1\n", "ASSkillTest");
    }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        StopServer();
        ClassicSkillInfoReader::ResetSkillInfo();
    }

    // Drops the server and its clients, so a table of cases can start a fresh match per case.
    void StopServer() {
        if (mServer) {
            mServer.reset();
            InstanceManager::DeleteASInstance(mServerID);
        }
        mClients.clear();
        QVExceptionWorker::RestException();
    }

    void StartServer(const Json& seats, bool vsMode = false) {
        ClientInstanceDict dict;
        for (const Json& seat : seats) {
            const std::string id = seat["playerID"].get<std::string>();
            auto client = std::make_shared<PalaceTest::FakeInstance>("client_" + id);
            mClients.push_back(client);
            dict.emplace_back(id, client);
        }
        ASInstanceSettings settings(dict, 0, 5000, InstanceSettings::LoggerType::FULL_LOG);
        mServer = InstanceManager::CreateASInstance(mServerID, settings);
        mServer->PostInit(
            std::make_unique<AIServerManager>(std::make_unique<ASLocalStream>(), mServer.get()));
        Json content;
        content["HideCardSwitch"] = 0;
        content["RandSeed"] = 5;
        if (vsMode) {
            content["VSMode"] = 1;
        }
        content["PlayerList"] = seats;
        Json setUp;
        setUp["Action"] = "ASMatchInitAction";
        setUp["TargetID"] = vsMode ? "VSGameplayManager" : "ClassicGameplayManager";
        setUp["Content"] = content;
        Actions::EngineActionPtr action = EngineActionAPIs::CreateActionFromJson(setUp, mServer.get(), -1);
        auto* init = dynamic_cast<Actions::ASMatchInitAction*>(action.get());
        ASSERT_NE(init, nullptr);
        Manager().InitFromASMatchInitAction(*init);
        for (const auto& [type, factory] : ASSkillHandlerRegistrations()) {
            mServer->GetASHandlerDict().AddHandler(type, factory(mServer.get()));
        }
    }

    AIServerManager& Manager() { return *static_cast<AIServerManager*>(mServer->GetAIServerManager()); }
    ASPlayerBase& Player(const std::string& id) { return *Manager().GetPlayerByID(id); }
    ASClassicPlayer& Classic(const std::string& id) { return dynamic_cast<ASClassicPlayer&>(Player(id)); }
    ASCardBase* Card(int index) {
        return dynamic_cast<ASCardBase*>(
            mServer->GetASComponentDict().GetRegisteredComponent("Card_" + std::to_string(index)));
    }

    // Hands one received set to the stream, as the server frame does.
    void Digest(const std::string& fromPlayer, const Json& envelope, const std::string& to) {
        ASLocalStream().DigestAction(ServerActionSet("client_" + fromPlayer, envelope, to), mServer.get());
    }

    // What each client received, by client order.
    std::vector<std::vector<Json>> DeliveredToEach() {
        std::vector<std::vector<Json>> all;
        for (auto& client : mClients) {
            std::vector<Json> received;
            while (client->Queues().HasServerAction()) {
                for (auto& envelope : client->Queues().ExtractFromServerQueue()) {
                    received.push_back(envelope);
                }
            }
            all.push_back(std::move(received));
        }
        return all;
    }

    static std::vector<std::string> CardIDs(const std::vector<Cards::ICard*>& cards) {
        std::vector<std::string> ids;
        for (Cards::ICard* card : cards) {
            ids.push_back(card->GetPropertyID());
        }
        return ids;
    }
    std::vector<std::string> Hand(const std::string& id) { return CardIDs(Player(id).GetHandCardList()); }
    std::vector<std::string> Discard(const std::string& id) {
        return CardIDs(Player(id).GetDiscardCardDeck().GetCardList());
    }

    std::string mServerID = "AS_skill_test";
    std::vector<std::shared_ptr<PalaceTest::FakeInstance>> mClients;
    std::shared_ptr<ASInstance> mServer;
};

} // namespace GameplayEngine::ServerSkillTest
