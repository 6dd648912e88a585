#pragma once

// VS matches for the VS rule tests: headless instances run by a VSGameplayManager without an engine
// thread, the shipped tables, set-up contents, and a scenario of two clients over the envelope relay in
// which the test plays the server's part (it answers the draws from a script of cards).

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/VSPlayer.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "engine/turns/controls/SceneSettlementConfirmButton.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/support/EnvelopeRelay.h"
#include "tests/support/HeadlessInstance.h"

namespace VSMatchTest {

using nlohmann::ordered_json;
using namespace GameplayEngine;

// The card, skill and message tables, and the scene table.
inline void LoadVSTables() {
    ClassicMatchTest::LoadShippedTables();
    SceneInfoReader::InitStaticSceneInfo(ClassicMatchTest::ShippedText("csv/SceneInfo.csv"));
}

// A card as a set-up or a draw names it: class (without namespace) and index.
using CardSpec = std::pair<std::string, int>;

struct VSSeat {
    std::string mID;
    int mIndex = 0;
    bool mStarter = false;
    int mHP = 20;
    // Remaining deck plus hand, as the server writes "CardDeckCount".
    int mDeckCount = 10;
    std::vector<CardSpec> mHand;
};

// A board location with the cards already placed on it, by player.
struct VSScene {
    using PlayerCards = std::vector<std::pair<std::string, std::vector<CardSpec>>>;
    VSScene(std::string type, std::string owner = "0", PlayerCards cards = {})
        : mType(std::move(type)), mOwner(std::move(owner)), mCards(std::move(cards)) {}

    std::string mType;
    std::string mOwner;
    PlayerCards mCards;
};

inline ordered_json CardJson(const std::string& type, int index) {
    return ordered_json{{"Type", type}, {"Level", 1}, {"Index", index}};
}

// The set-up as the server sends it to the seat `receiver`: its own hand real, the others face down.
inline ordered_json VSMatchInitContent(const std::vector<VSSeat>& seats, const std::string& receiver,
                                       const std::vector<VSScene>& scenes, int seed = 4242) {
    ordered_json content = ordered_json::object();
    content["CardDeck"] = seats.empty() ? 0 : seats.front().mDeckCount;
    content["HideCardSwitch"] = 0;
    content["ComboSwitch"] = 0;
    content["RandSeed"] = seed;
    content["SeperatedDeckSwitch"] = 1;
    content["VSMode"] = 1;
    ordered_json players = ordered_json::array();
    for (const VSSeat& seat : seats) {
        ordered_json entry = ordered_json::object();
        entry["playerID"] = std::stoi(seat.mID);
        entry["playerIndex"] = seat.mIndex;
        entry["isOwner"] = seat.mID == receiver ? 1 : 0;
        entry["isStarter"] = seat.mStarter ? 1 : 0;
        entry["startHP"] = seat.mHP;
        entry["CardDeckCount"] = seat.mDeckCount;
        ordered_json cards = ordered_json::array();
        for (const auto& [type, index] : seat.mHand) {
            cards.push_back(CardJson(seat.mID == receiver ? type : std::string("DefaultCard"), index));
        }
        entry["cardList"] = cards;
        players.push_back(entry);
    }
    content["PlayerList"] = players;
    ordered_json sceneList = ordered_json::array();
    for (const VSScene& scene : scenes) {
        ordered_json entry = ordered_json::object();
        entry["Type"] = scene.mType;
        entry["Owner"] = scene.mOwner;
        ordered_json sceneCards = ordered_json::array();
        for (const auto& [playerID, cards] : scene.mCards) {
            ordered_json player = ordered_json::object();
            player["playerID"] = playerID;
            ordered_json list = ordered_json::array();
            for (const auto& [type, index] : cards) {
                list.push_back(CardJson(type, index));
            }
            player["CardList"] = list;
            sceneCards.push_back(player);
        }
        entry["PlayerList"] = sceneCards;
        sceneList.push_back(entry);
    }
    content["SceneList"] = sceneList;
    return content;
}

inline std::shared_ptr<PalaceTest::HeadlessInstance> CreateVSInstance(const std::string& id) {
    PalaceTest::HeadlessOptions options;
    options.mID = id;
    options.mStartThread = false;
    options.mManagerFactory = [](IGameplayInstance* instance) {
        return std::unique_ptr<GameplayManagerBase>(std::make_unique<VSGameplayManager>(instance));
    };
    return PalaceTest::CreateHeadlessInstance(options);
}

// One client of a VS match digesting on the test's thread: the test hands it envelopes and digests what
// it queued for itself; what it queued for the server is taken out for inspection.
class VSClient {
public:
    explicit VSClient(const std::string& id) {
        LoadVSTables();
        mHeadless = CreateVSInstance(id);
        mManager = dynamic_cast<VSGameplayManager*>(mHeadless->GetGameplayManager());
    }
    ~VSClient() {
        mHeadless.reset();
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }

    void Digest(const Actions::EngineActionPtr& action) {
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        mManager->DigestOneAction(action, 1);
    }
    void DigestEnvelope(const std::string& action, const std::string& target, const ordered_json& content) {
        auto read = EngineActionAPIs::CreateActionFromJson(
            ClassicMatchTest::Envelope(action, target, content), mHeadless.get(), 1);
        ASSERT_NE(read, nullptr) << action;
        Digest(read);
    }
    // Digests what this thread queued for local digestion until nothing is left; what was queued for the
    // server is kept for TakeServerActions.
    void DigestQueued() {
        for (int pass = 0; pass < 20; ++pass) {
            EngineActionQueueManager* queues = mHeadless->GetActionManager();
            queues->DispatchThreadActions();
            Actions::EngineActionList actions = queues->ExtractClientQueue();
            for (const auto& action : queues->ExtractServerQueue()) {
                mServerActions.push_back(action);
            }
            if (actions.empty()) {
                return;
            }
            for (const auto& action : actions) {
                Digest(action);
            }
        }
    }
    // The class names of the actions queued for the server since the last call.
    std::vector<std::string> TakeServerActions() {
        DigestQueued();
        std::vector<std::string> names;
        for (const auto& action : mServerActions) {
            names.push_back(action->GetClassName());
        }
        mServerActions.clear();
        return names;
    }
    void SetUp(const std::vector<VSSeat>& seats, const std::vector<VSScene>& scenes = {}) {
        DigestEnvelope("MatchInitAction", VSGameplayManager::NAME,
                       VSMatchInitContent(seats, mHeadless->GetID(), scenes));
        DigestQueued();
    }

    VSPlayer* Seat(const std::string& id) {
        return dynamic_cast<VSPlayer*>(mHeadless->GetKeyDictHandler()->GetRegisteredComponent(id, true));
    }
    Cards::CardBase* Card(int index) {
        return Cards::CardUtil::GetCard(Cards::CardUtil::GetCardIDFromIndex(index), mHeadless.get());
    }
    ScenePileBase* Scene(const std::string& id) {
        return dynamic_cast<ScenePileBase*>(mHeadless->GetKeyDictHandler()->GetRegisteredComponent(id, true));
    }
    PalaceTest::HeadlessInstance* Instance() { return mHeadless.get(); }
    VSGameplayManager* Manager() { return mManager; }

private:
    std::shared_ptr<PalaceTest::HeadlessInstance> mHeadless;
    VSGameplayManager* mManager = nullptr;
    Actions::EngineActionList mServerActions;
};

// Two (or more) clients over the relay; the relay's server handler answers each draw request with the
// next cards of mDraws[seat], real for the drawer and face down for the others.
class VSMatchScenario {
public:
    VSMatchScenario(std::vector<VSSeat> seats, std::vector<VSScene> scenes) : mSeats(std::move(seats)) {
        LoadVSTables();
        ClassicRules::SetTipObserver(
            [this](IGameplayInstance* instance, const std::string& key, const QVArgList& args) {
                std::string line = key;
                if (!args.empty()) {
                    line += "(";
                    for (std::size_t i = 0; i < args.size(); ++i) {
                        line += (i > 0 ? "," : "") + args[i].ToString();
                    }
                    line += ")";
                }
                mTips[instance->GetID()].push_back(line);
            });
        for (const VSSeat& seat : mSeats) {
            mClients.push_back(CreateVSInstance(seat.mID));
            mRelay.AddClient(mClients.back().get());
        }
        mRelay.SetServerHandler([this](PalaceTest::EnvelopeRelay& relay,
                                       const PalaceTest::EnvelopeRelay::Delivery& d) {
            if (d.ActionName() != "PlayerDrawCardAction") {
                return;
            }
            const std::string drawer = d.TargetID();
            const int count = d.Content().value("CardCount", 1);
            std::deque<CardSpec>& queue = mDraws[drawer];
            std::vector<CardSpec> drawn;
            for (int i = 0; i < count && !queue.empty(); ++i) {
                drawn.push_back(queue.front());
                queue.pop_front();
            }
            mDrawCounts.push_back({drawer, count});
            for (const VSSeat& seat : mSeats) {
                ordered_json cards = ordered_json::array();
                for (const auto& [type, index] : drawn) {
                    cards.push_back(CardJson(seat.mID == drawer ? type : std::string("DefaultCard"), index));
                }
                relay.Deliver(seat.mID,
                              ClassicMatchTest::Envelope("AddCardAction", drawer, {{"CardList", cards}}));
            }
        });
        for (const VSSeat& seat : mSeats) {
            mRelay.Deliver(seat.mID,
                           ClassicMatchTest::Envelope("MatchInitAction", VSGameplayManager::NAME,
                                                      VSMatchInitContent(mSeats, seat.mID, scenes)));
        }
    }

    ~VSMatchScenario() {
        ClassicRules::SetTipObserver(nullptr);
        mClients.clear();
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }

    // Frames on every client, each followed by a relay pass.
    void Run(int rounds = 8) {
        for (int round = 0; round < rounds; ++round) {
            for (auto& client : mClients) {
                client->StepFrame();
            }
            mRelay.Relay();
        }
    }

    PalaceTest::HeadlessInstance* Client(std::size_t i) { return mClients.at(i).get(); }
    VSGameplayManager* Manager(std::size_t i) {
        return dynamic_cast<VSGameplayManager*>(mClients.at(i)->GetGameplayManager());
    }
    VSPlayer* Owner(std::size_t i) { return dynamic_cast<VSPlayer*>(Manager(i)->GetOwner()); }
    // Client i's copy of the seat `seatID`.
    VSPlayer* Seat(std::size_t i, const std::string& seatID) {
        return dynamic_cast<VSPlayer*>(
            mClients.at(i)->GetKeyDictHandler()->GetRegisteredComponent(seatID, true));
    }
    ScenePileBase* Scene(std::size_t i, const std::string& sceneID) {
        return dynamic_cast<ScenePileBase*>(
            mClients.at(i)->GetKeyDictHandler()->GetRegisteredComponent(sceneID, true));
    }
    Cards::CardBase* Card(std::size_t i, int index) {
        return Cards::CardUtil::GetCard(Cards::CardUtil::GetCardIDFromIndex(index), mClients.at(i).get());
    }

    // Client i's owner presents its hand card onto the scene, as the screen's drop does.
    void Present(std::size_t i, int cardIndex, const std::string& sceneID) {
        GameplayEngine::EngineStateGuard lock(mClients.at(i)->GetEngineStateLock());
        Cards::CardBase* card = Card(i, cardIndex);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->GetIsDiscardable()) << "card " << cardIndex << " is not presentable";
        Owner(i)->GetHandCardPile()->OnCardMove(CardMoveInfoList{CardMoveInfo({card}, Scene(i, sceneID))},
                                                true);
    }
    // Client i's owner clicks the turn-end button.
    void EndTurn(std::size_t i) {
        GameplayEngine::EngineStateGuard lock(mClients.at(i)->GetEngineStateLock());
        Owner(i)->OnPlayerDirectTurnEnd(true);
    }
    void ConfirmSettlement(std::size_t i) {
        GameplayEngine::EngineStateGuard lock(mClients.at(i)->GetEngineStateLock());
        Owner(i)->GetVSOwnerPlayerSet()->GetSceneSettlementConfirmButton()->OnClick();
    }

    std::string Turn(std::size_t i) {
        auto turn = Owner(i)->GetCurrentTurn();
        return turn != nullptr ? turn->GetClassName() : std::string("None");
    }
    std::string Phase(std::size_t i) {
        auto phase = Owner(i)->GetCurrentPhase();
        return phase != nullptr ? phase->GetClassName() : std::string("None");
    }
    // The history of client i's current turn, by class name.
    std::vector<std::string> History(std::size_t i) {
        std::vector<std::string> names;
        if (const auto* history = Owner(i)->GetCurrentTurnPhaseHistory()) {
            for (const auto& phase : *history) {
                names.push_back(phase->GetClassName());
            }
        }
        return names;
    }
    std::vector<std::string>& Tips(const std::string& clientID) { return mTips[clientID]; }
    bool HasTip(const std::string& clientID, const std::string& prefix) {
        for (const std::string& tip : mTips[clientID]) {
            if (tip.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    PalaceTest::EnvelopeRelay& Relay() { return mRelay; }

    std::map<std::string, std::deque<CardSpec>> mDraws;
    // Every draw request: the drawer and the count it asked for.
    std::vector<std::pair<std::string, int>> mDrawCounts;

private:
    std::vector<VSSeat> mSeats;
    std::vector<std::shared_ptr<PalaceTest::HeadlessInstance>> mClients;
    PalaceTest::EnvelopeRelay mRelay;
    std::map<std::string, std::vector<std::string>> mTips;
};

} // namespace VSMatchTest
