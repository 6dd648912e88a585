#pragma once

// A Classic instance for the match-manager, tip and command tests: a headless instance run by a
// ClassicGameplayManager without an engine thread, the shipped tables loaded, and helpers that feed it
// received envelopes and read what it sent to the server.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/ResultActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/turns/ClassicModePlayer.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/TempDataFolder.h"

namespace ClassicMatchTest {

using nlohmann::ordered_json;
using namespace GameplayEngine;

inline std::string ShippedText(const std::string& relative) {
    std::ifstream file(std::string(PALACE_DATA_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Other suites load small tables of their own; these tests read the shipped ones.
inline void LoadShippedTables() {
    Cards::SkillFactory::InstallSkillTableHooks();
    Cards::CardRegistration::InstallCardClassExistsHook();
    ClassicSkillInfoReader::LoadFromText(ShippedText("csv/ClassicSkillInfo.csv"), "csv/ClassicSkillInfo.csv");
    ClassicCardInfoReader::InitStaticClassicCardInfo(ShippedText("csv/ClassicCardInfo.csv"));
    MessageReader::InitStringResources(ShippedText("csv/InGameStringResources.csv"));
}

// A seat of the set-up: ID, index, owner and starter flags, and its hand as {Type, Level, Index}.
struct Seat {
    std::string mID;
    int mIndex = 0;
    bool mOwner = false;
    bool mStarter = false;
    std::vector<std::pair<std::string, int>> mCards; // (type, index)
};

inline ordered_json MatchInitContent(const std::vector<Seat>& seats, int hideCardSwitch = 0,
                                     int comboSwitch = 0, int deck = 20) {
    ordered_json content = ordered_json::object();
    content["CardDeck"] = deck;
    content["HideCardSwitch"] = hideCardSwitch;
    content["ComboSwitch"] = comboSwitch;
    content["RandSeed"] = 12345;
    content["SeperatedDeckSwitch"] = 0;
    content["VSMode"] = 0;
    content["CardDeckInfo"] = ordered_json::parse(R"({"KingCard_1":2,"MaidCard_1":6})");
    ordered_json players = ordered_json::array();
    for (const Seat& seat : seats) {
        ordered_json entry = ordered_json::object();
        entry["playerID"] = std::stoi(seat.mID);
        entry["playerIndex"] = seat.mIndex;
        entry["isOwner"] = seat.mOwner ? 1 : 0;
        entry["isStarter"] = seat.mStarter ? 1 : 0;
        entry["startTP"] = 0;
        entry["startVP"] = 0;
        entry["startHP"] = 20;
        ordered_json cards = ordered_json::array();
        for (const auto& [type, index] : seat.mCards) {
            cards.push_back(ordered_json{{"Type", type}, {"Level", 1}, {"Index", index}});
        }
        entry["cardList"] = cards;
        players.push_back(entry);
    }
    content["PlayerList"] = players;
    return content;
}

inline ordered_json Envelope(const std::string& action, const std::string& target,
                             const ordered_json& content) {
    ordered_json envelope = ordered_json::object();
    envelope["Action"] = action;
    envelope["Tick"] = 1;
    envelope["TargetID"] = target;
    envelope["Content"] = content.is_null() ? ordered_json::object() : content;
    return envelope;
}

class ClassicMatchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LoadShippedTables();
        PalaceTest::HeadlessOptions options;
        options.mID = "100";
        options.mStartThread = false;
        options.mManagerFactory = [](IGameplayInstance* instance) {
            return std::unique_ptr<GameplayManagerBase>(std::make_unique<ClassicGameplayManager>(instance));
        };
        mHeadless = PalaceTest::CreateHeadlessInstance(options);
        mManager = dynamic_cast<ClassicGameplayManager*>(mHeadless->GetGameplayManager());
        ASSERT_NE(mManager, nullptr);
    }

    void TearDown() override {
        mHeadless.reset();
        PalaceTest::DeleteHeadlessInstances();
        SettingsReader::CleanExtraSettings();
    }

    IGameplayInstance* Instance() { return mHeadless.get(); }

    // Reads the envelope as the engine does (reader and object hooks), for the test to hand on.
    Actions::EngineActionPtr Read(const std::string& action, const std::string& target,
                                  const ordered_json& content) {
        return EngineActionAPIs::CreateActionFromJson(Envelope(action, target, content), Instance(), 1);
    }

    // Digests an action on the calling thread, as the engine thread would: the target, then listeners,
    // then what that queued for digestion.
    void Digest(const Actions::EngineActionPtr& action) {
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        mManager->DigestOneAction(action, 1);
    }

    void DigestEnvelope(const std::string& action, const std::string& target, const ordered_json& content) {
        Digest(Read(action, target, content));
    }

    // Three seats: the owner 1001 (not the starter), 1002 the starter, 1003.
    void SetUpMatch(const std::vector<Seat>& seats = DefaultSeats(), int hideCardSwitch = 0,
                    int comboSwitch = 0) {
        DigestEnvelope("MatchInitAction", ClassicGameplayManager::NAME,
                       MatchInitContent(seats, hideCardSwitch, comboSwitch));
    }

    static std::vector<Seat> DefaultSeats() {
        return {{"1002", 1, false, true, {{"DefaultCard", 4}, {"DefaultCard", 5}}},
                {"1001", 0, true, false, {{"KingCard", 1}, {"MaidCard", 2}}},
                {"1003", 2, false, false, {{"DefaultCard", 7}}}};
    }

    // The actions sent to the server so far, in order (the calling thread's pending ones included).
    Actions::EngineActionList Sent() {
        EngineActionQueueManager* queues = Instance()->GetActionManager();
        queues->DispatchThreadActions();
        return queues->GetToServerActions();
    }

    std::vector<std::string> SentStates() {
        std::vector<std::string> states;
        for (const auto& action : Sent()) {
            if (auto change = std::dynamic_pointer_cast<Actions::ClassicGameStateChange>(action)) {
                states.push_back(change->mCurrentState);
            }
        }
        return states;
    }

    template <class T>
    std::vector<std::shared_ptr<T>> SentOf() {
        std::vector<std::shared_ptr<T>> result;
        for (const auto& action : Sent()) {
            if (auto typed = std::dynamic_pointer_cast<T>(action)) {
                result.push_back(typed);
            }
        }
        return result;
    }

    PlayerBase* SeatOf(const std::string& id) {
        return dynamic_cast<PlayerBase*>(Instance()->GetKeyDictHandler()->GetRegisteredComponent(id, true));
    }

    PalaceTest::TempDataFolder mFolder;
    std::shared_ptr<PalaceTest::HeadlessInstance> mHeadless;
    ClassicGameplayManager* mManager = nullptr;
};

} // namespace ClassicMatchTest
