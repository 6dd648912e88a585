#pragma once

// Two client instances of one VS match ("1001" and "1002", one owner seat each) over the envelope relay,
// for the VS skill phase tests. Both are set up by the same match-init content (the other seat's hand face
// down), with the board given as scene JSON, and neither seat starts a turn: a test starts the skill's
// phases itself, the actor phase in the acting client's turn and the waiter phase in a wait turn on the
// other client, each followed by a tail phase that waits for ever, so the chain's end is visible.
//
//     VSPhaseTest::VSTable table({{"Market", {{"1002", {Card("VSMaidCard", 21)}}}}});
//     table.StartSkill("VSBeheadSkill", table.Card(0, 11));
//     table.Run();
//     EXPECT_EQ(table.PhaseName(0), "SkillVSBeheadPhase");

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/ISkillBase.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/WaitTurnBase.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/support/EnvelopeRelay.h"
#include "tests/support/HeadlessInstance.h"

namespace VSPhaseTest {

using namespace GameplayEngine;
using nlohmann::ordered_json;

// A card of a set-up: class, index, and the total HP wanted (-1 keeps the record's HP).
struct CardSpec {
    std::string mType;
    int mIndex = 0;
    int mHP = -1;
};

// One board location: its type and each seat's cards on it.
struct SceneSpec {
    std::string mType;
    std::vector<std::pair<std::string, std::vector<CardSpec>>> mPlayers;
};

inline ordered_json CardJson(const CardSpec& card) {
    ordered_json json = {{"Type", card.mType}, {"Level", 1}, {"Index", card.mIndex}};
    if (card.mHP >= 0) {
        const ClassicCardBaseInfo* record =
            ClassicCardInfoReader::GetCardInfo("GameplayEngine.Cards." + card.mType, 1);
        json["AddOnHP"] = card.mHP - (record != nullptr ? record->mHP : 0);
        json["AddOnLP"] = 0;
        json["CardState"] = "";
    }
    return json;
}

class TestTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};

class TestWaitTurn : public WaitTurnBase {
public:
    using WaitTurnBase::WaitTurnBase;
};

// Waits for an event nobody sends: where a chain comes to rest once it has ended.
class TailPhase : public TurnPhaseBase {
public:
    using TurnPhaseBase::TurnPhaseBase;
    PhaseEventList PhaseStart(PlayerBase*) override {
        return TurnBindFunctionSet{TurnBindFunctions::OnGameResultGenerated};
    }
};

class VSTable {
public:
    static constexpr const char* SEAT_IDS[2] = {"1001", "1002"};

    explicit VSTable(const std::vector<SceneSpec>& scenes,
                     const std::vector<std::vector<CardSpec>>& hands = {{}, {}}) {
        ClassicMatchTest::LoadShippedTables();
        CardInfoIcon::InstallCategoryIconFactory();
        QVExceptionWorker::RestException();
        for (const char* id : SEAT_IDS) {
            PalaceTest::HeadlessOptions options;
            options.mID = id;
            options.mStartThread = false;
            options.mManagerFactory = [](IGameplayInstance* instance) {
                return std::unique_ptr<GameplayManagerBase>(std::make_unique<VSGameplayManager>(instance));
            };
            mClients.push_back(PalaceTest::CreateHeadlessInstance(options));
            mRelay.AddClient(mClients.back().get());
        }
        for (std::size_t owner = 0; owner < 2; ++owner) {
            mRelay.Deliver(SEAT_IDS[owner],
                           ClassicMatchTest::Envelope("MatchInitAction", VSGameplayManager::NAME,
                                                      Content(scenes, hands, owner)));
        }
        Run(2);
    }
    ~VSTable() {
        mClients.clear();
        PalaceTest::DeleteHeadlessInstances();
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
    }
    VSTable(const VSTable&) = delete;
    VSTable& operator=(const VSTable&) = delete;

    IGameplayInstance* Client(std::size_t client) const { return mClients.at(client).get(); }
    PlayerBase* Owner(std::size_t client) const { return Client(client)->GetGameplayManager()->GetOwner(); }
    PlayerBase* Seat(std::size_t client, std::size_t seat) const {
        return dynamic_cast<PlayerBase*>(
            Client(client)->GetKeyDictHandler()->GetRegisteredComponent(SEAT_IDS[seat], true));
    }
    Cards::CardBase* Card(std::size_t client, int index) const {
        return Cards::CardUtil::GetCard("Card_" + std::to_string(index), Client(client));
    }
    ScenePileBase* Scene(std::size_t client, const std::string& type) const {
        return dynamic_cast<ScenePileBase*>(
            Client(client)->GetKeyDictHandler()->GetRegisteredComponent(type + "_Owner", true));
    }
    template <class Skill = Cards::SkillBase>
    Skill* SkillOf(std::size_t client, const std::string& skillID) const {
        SkillDictionary* skills = Client(client)->GetSkillDict();
        auto found = skills->find(skillID);
        return found != skills->end() ? dynamic_cast<Skill*>(found->second.get()) : nullptr;
    }

    // Starts the skill of the card (index) on both clients: the actor phase on the client whose owner
    // seat owns the card, the waiter phase on the other; each turn ends in a tail phase.
    void StartSkill(const std::string& skillID, int cardIndex) {
        for (std::size_t client = 0; client < 2; ++client) {
            Cards::CardBase* card = Card(client, cardIndex);
            ASSERT_NE(card, nullptr) << cardIndex;
            auto* skill = dynamic_cast<Cards::QueuedSkillBase*>(SkillOf(client, skillID));
            ASSERT_NE(skill, nullptr) << skillID;
            PlayerBase* owner = Owner(client);
            const bool acting = card->GetCardOwner() == owner;
            std::shared_ptr<TurnPhaseBase> phase =
                acting ? skill->CreateActorPhase(card) : skill->CreateWaiterPhase(card);
            ASSERT_NE(phase, nullptr) << skillID << " on client " << client;
            if (auto running = owner->GetCurrentTurn(); running != nullptr && !running->IsEnd()) {
                // A turn is resting: the skill's phases go in front of its next phase, and the resting
                // phase gives way.
                running->QueueNewPhase(phase, true);
                running->QueueNewPhase(std::make_shared<TailPhase>(Client(client)), true);
                owner->TurnProcess(TurnBindFunctions::OnGameResultGenerated, nullptr, true);
                continue;
            }
            std::shared_ptr<PlayerTurnBase> turn;
            if (acting) {
                turn = std::make_shared<TestTurn>(owner, Client(client));
            } else {
                turn = std::make_shared<TestWaitTurn>(owner, card->GetCardOwner(), Client(client));
            }
            turn->QueueNewPhase(phase, false);
            turn->QueueNewPhase(std::make_shared<TailPhase>(Client(client)), false);
            owner->StartNewTurn(turn);
        }
    }

    // Starts a turn of the seat (index) that only rests (two tail phases), mirrored by a wait turn on the
    // other client.
    void StartIdleTurns(std::size_t actingSeat) {
        for (std::size_t client = 0; client < 2; ++client) {
            PlayerBase* owner = Owner(client);
            std::shared_ptr<PlayerTurnBase> turn;
            if (client == actingSeat) {
                turn = std::make_shared<TestTurn>(owner, Client(client));
            } else {
                turn = std::make_shared<TestWaitTurn>(owner, Seat(client, actingSeat), Client(client));
            }
            turn->QueueNewPhase(std::make_shared<TailPhase>(Client(client)), false);
            turn->QueueNewPhase(std::make_shared<TailPhase>(Client(client)), false);
            owner->StartNewTurn(turn);
        }
        Run(2);
    }

    // Ends the resting phase of both clients' turns (the next phase of the turn runs).
    void EndRestingPhase() {
        for (std::size_t client = 0; client < 2; ++client) {
            Owner(client)->TurnProcess(TurnBindFunctions::OnGameResultGenerated, nullptr, true);
        }
    }

    // Steps both clients and relays what they sent, round by round.
    void Run(int rounds = 8) {
        for (int round = 0; round < rounds; ++round) {
            for (auto& client : mClients) {
                client->StepFrame();
            }
            mRelay.Relay();
        }
    }

    // Runs rounds until the condition holds (a computer-support thread plays on its own thread between
    // the frames), bounded; returns whether it came to hold.
    bool RunUntil(const std::function<bool()>& done) {
        return PalaceTest::SpinUntil([&] {
            Run(1);
            return done();
        });
    }
    bool RunUntilBothRest() {
        return RunUntil([&] { return PhaseName(0) == "TailPhase" && PhaseName(1) == "TailPhase"; });
    }
    // The seat's client hands it to computer support: its phases are played by their support routines.
    void SetAISupport(std::size_t client) { Owner(client)->SetConnectionStatus(ConnectionStatus::AISupport); }

    // The simple class name of the client's current phase ("" without one).
    std::string PhaseName(std::size_t client) const {
        auto turn = Owner(client)->GetCurrentTurn();
        if (turn == nullptr || turn->GetCurrentPhase() == nullptr) {
            return std::string();
        }
        return turn->GetCurrentPhase()->GetClassName();
    }
    // The class names of the phases the client's turn has run, in order.
    std::vector<std::string> History(std::size_t client) const {
        std::vector<std::string> names;
        if (const auto* history = Owner(client)->GetCurrentTurnPhaseHistory()) {
            for (const auto& phase : *history) {
                names.push_back(phase->GetClassName());
            }
        }
        return names;
    }
    // The client's tips, oldest first.
    std::vector<std::string> Tips(std::size_t client) const {
        std::vector<std::string> texts = Client(client)->GetTipMessageCollection()->GetHistoryMessages(100);
        return std::vector<std::string>(texts.rbegin(), texts.rend());
    }
    bool HasTip(std::size_t client, const std::string& piece) const {
        for (const std::string& text : Tips(client)) {
            if (text.find(piece) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The category icon of the client.
    CardInfoIcon* Icon(std::size_t client, CategoryName category) const {
        return Client(client)->GetKeyDictHandler()->GetComponent<CardInfoIcon>(
            CardInfoIcon::GetIconID(category));
    }
    // The relayed actions of that class sent by the client.
    std::size_t SentCount(const std::string& action, std::size_t client) const {
        return mRelay.Sent(action, SEAT_IDS[client]).size();
    }

    PalaceTest::EnvelopeRelay mRelay;
    std::vector<std::shared_ptr<PalaceTest::HeadlessInstance>> mClients;

private:
    static ordered_json Content(const std::vector<SceneSpec>& scenes,
                                const std::vector<std::vector<CardSpec>>& hands, std::size_t owner) {
        ordered_json content = ordered_json::object();
        content["CardDeck"] = 20;
        content["HideCardSwitch"] = 0;
        content["ComboSwitch"] = 0;
        content["RandSeed"] = 12345;
        content["SeperatedDeckSwitch"] = 0;
        content["VSMode"] = 1;
        content["CardDeckInfo"] = ordered_json::parse(R"({"VSMaidCard_1":20})");
        ordered_json players = ordered_json::array();
        for (std::size_t seat = 0; seat < 2; ++seat) {
            ordered_json entry = ordered_json::object();
            entry["playerID"] = std::stoi(SEAT_IDS[seat]);
            entry["playerIndex"] = static_cast<int>(seat);
            entry["isOwner"] = seat == owner ? 1 : 0;
            entry["isStarter"] = 0;
            entry["startTP"] = 0;
            entry["startVP"] = 0;
            entry["startHP"] = 20;
            entry["CardDeckCount"] = 20;
            ordered_json cards = ordered_json::array();
            if (seat < hands.size()) {
                for (const CardSpec& card : hands[seat]) {
                    cards.push_back(
                        seat == owner
                            ? CardJson(card)
                            : ordered_json{{"Type", "DefaultCard"}, {"Level", 1}, {"Index", card.mIndex}});
                }
            }
            entry["cardList"] = cards;
            players.push_back(entry);
        }
        content["PlayerList"] = players;
        ordered_json sceneList = ordered_json::array();
        for (const SceneSpec& scene : scenes) {
            ordered_json list = ordered_json::array();
            for (const auto& [playerID, cards] : scene.mPlayers) {
                ordered_json cardList = ordered_json::array();
                for (const CardSpec& card : cards) {
                    cardList.push_back(CardJson(card));
                }
                list.push_back(ordered_json{{"playerID", playerID}, {"CardList", cardList}});
            }
            sceneList.push_back(
                ordered_json{{"Type", scene.mType}, {"Owner", "Owner"}, {"PlayerList", list}});
        }
        content["SceneList"] = sceneList;
        return content;
    }
};

} // namespace VSPhaseTest
