/*
 * Builds the JSON that sets up a Classic match and runs a server from it against fake clients, so
 * that tests can read what each client is sent. A test puts player entries in a list, wraps the
 * list in the set-up envelope and hands it to the fixture, which creates the clients and starts
 * the server. The test then drains envelopes from the clients' queues. Card, skill and settings
 * data are shared by the whole process, so they are loaded before each test, and the skills and
 * extra settings are dropped after it.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/foundation/SettingsReader.h"

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/server/ASLocalClassicManager.h"
#include "tests/engine/server/ServerTestSupport.h"
#include "tests/support/HeadlessInstance.h"

namespace GameplayEngine::ServerTest {

// Cards without skills, so the server needs no skill objects.
inline const char* const SERVER_CARD_TABLE =
    "TypeID,Name,Category,Rarity,Gender,MaxLevel,LP,MaxLP,HP,MaxHP,Attack,Recover,SkillScore,Skill1,Skill2,"
    "Skill3,LeadInfo\n"
    "1,KingCard,RoyalCat,SSR,M,1,0,0,10,10,3,0,6,,,,\n"
    "10,QueenCard,RoyalCat,SSR,F,2,3,5,8,12,2,2,6,,,,\n"
    "20,MaidCard,PeopleCat,N,F,1,1,1,2,2,0,1,1,,,,\n"
    "30,EunuchCard,OfficialCat,R,M,1,1,1,5,5,1,1,2,,,,\n"
    "60,GeneralCard,MilitaryCat,R,M,1,2,2,7,7,1,1,2,,,,\n"
    "70,PhysicianCard,OfficialCat,R,F,1,2,2,4,4,1,1,2,,,,\n";

// A Classic player entry whose deck is pinned by its deck order, so the deal does not depend on the
// shuffle: every kind appears once and each one is placed on its own slot.
inline nlohmann::ordered_json ClassicEntry(const std::string& id, int index, bool starter, bool ai,
                                           const std::vector<std::string>& kinds, int hand) {
    nlohmann::ordered_json entry;
    entry["StartHandCount"] = hand;
    entry["playerID"] = id;
    entry["playerIndex"] = index;
    entry["isStarter"] = starter ? 1 : 0;
    entry["isAI"] = ai ? 1 : 0;
    entry["startHP"] = 5;
    entry["startTP"] = 1;
    entry["startVP"] = 2;
    entry["CardDeckInfo"] = nlohmann::ordered_json::array();
    entry["CardDeckOrder"] = nlohmann::ordered_json::array();
    // One index fills both lists: kinds {KingCard, MaidCard} give two deck entries of Count 1,
    // with KingCard ordered to Slot 0 and MaidCard to Slot 1. With no kinds both stay empty arrays
    // rather than null, because they are created above.
    for (size_t slot = 0; slot < kinds.size(); ++slot) {
        entry["CardDeckInfo"].push_back({{"Type", kinds[slot]}, {"Level", 1}, {"Count", 1}});
        entry["CardDeckOrder"].push_back({{"Type", kinds[slot]}, {"Level", 1}, {"Slot", slot}});
    }
    return entry;
}

inline nlohmann::ordered_json SetUpEnvelope(const nlohmann::ordered_json& players, int hideCardSwitch = 0) {
    nlohmann::ordered_json content;
    content["HideCardSwitch"] = hideCardSwitch;
    // Fixed, so that random draws made from this seed repeat from run to run.
    content["RandSeed"] = 11;
    content["PlayerList"] = players;
    nlohmann::ordered_json envelope;
    envelope["Action"] = "ASMatchInitAction";
    envelope["TargetID"] = "ClassicGameplayManager";
    envelope["Content"] = content;
    return envelope;
}

class ServerMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cards::CardRegistration::InstallCardClassExistsHook();
        // A header without rows: the card table leaves its skill columns empty, so no skill has to
        // be known.
        ClassicSkillInfoReader::LoadFromText("SKILL,TYPE,ATTRIBUTES,SCORE,NAME,DESCRIPTION\n",
                                             "ServerSkills.csv");
        ClassicCardInfoReader::InitStaticClassicCardInfo(SERVER_CARD_TABLE, "ServerCards.csv");
        // These tests name cards by their place in the set-up.
        SettingsReader::AddExtraSettings("TEST_OPEN_DEAL,1\n", "ServerMatchTest");
    }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        // A listed server may be gone already, deleted by the test, or may never have been
        // registered because its start failed, hence the lookup before each delete.
        for (const std::string& id : mServerIDs) {
            if (InstanceManager::FindInstance(InstanceManager::Registry::AS, id)) {
                InstanceManager::DeleteASInstance(id);
            }
        }
        ClassicSkillInfoReader::ResetSkillInfo();
        QVExceptionWorker::RestException();
    }

    // Clients named "client_" + player ID.
    ClientInstanceDict MakeClients(const std::vector<std::string>& playerIDs) {
        ClientInstanceDict dict;
        for (const std::string& id : playerIDs) {
            auto client = std::make_shared<PalaceTest::FakeInstance>("client_" + id);
            // Kept here as well, so that a test can reach the client once the server runs. Later
            // calls append: after two servers with two players each, mClients[2] is the first
            // client of the second server.
            mClients.push_back(client);
            dict.emplace_back(id, client);
        }
        return dict;
    }

    std::shared_ptr<ASInstance> StartServer(const std::string& serverID, const nlohmann::ordered_json& json,
                                            const std::vector<std::string>& playerIDs,
                                            bool reconnect = false) {
        // Noted before the start, so that TearDown can still remove the server if InitFromJson
        // throws after registering it.
        mServerIDs.push_back(serverID);
        ASInstanceSettings settings(MakeClients(playerIDs), 0, 5000, InstanceSettings::LoggerType::MEMORY_LOG,
                                    false, reconnect);
        return ASLocalClassicManager::InitFromJson(serverID, json, std::nullopt, settings);
    }

    // Waits until the client has received `count` envelopes and returns them.
    std::vector<nlohmann::ordered_json> Receive(PalaceTest::FakeInstance& client, size_t count) {
        // Starts empty on each call, so envelopes returned by an earlier call do not count again.
        // Batches are taken whole: waiting for 2 when a batch of 3 arrives returns 3.
        std::vector<nlohmann::ordered_json> all;
        PalaceTest::SpinUntil([&] {
            while (client.Queues().HasServerAction()) {
                for (auto& envelope : client.Queues().ExtractFromServerQueue()) {
                    all.push_back(envelope);
                }
            }
            return all.size() >= count;
        });
        return all;
    }

    std::vector<std::string> mServerIDs;
    std::vector<std::shared_ptr<PalaceTest::FakeInstance>> mClients;
};

} // namespace GameplayEngine::ServerTest
