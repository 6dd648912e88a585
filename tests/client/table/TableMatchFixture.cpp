/*
 * Builds a Classic match that a test can inspect without a running engine. SetUp registers an
 * instance, gives it a Classic manager and hands it to the table's binding. SetUpMatch then
 * describes the seats and decks as JSON, turns that into an action and digests it on the calling
 * thread, so it has to run before a test reads the seats. TearDown takes the links apart again,
 * starting with the binding.
 */
#include "tests/client/table/TableMatchFixture.h"

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"

namespace PalaceClientTests {

namespace Engine = GameplayEngine;
using nlohmann::ordered_json;

namespace {

// The human instance with its match manager made by the test and no engine thread, so the test digests
// the set-up on its own thread and nothing moves under it afterwards.
class ThreadlessHumanInstance final : public Engine::HumanGameplayInstance {
public:
    using HumanGameplayInstance::HumanGameplayInstance;
    // Stops the engine while this object is still whole, before the base destructors run.
    ~ThreadlessHumanInstance() override { StopEngine(); }

    // The lambda names the base pointer as its return type because a unique_ptr to the concrete
    // manager is a different type.
    void InstallClassicManager() {
        InstallGameplayManager([](Engine::IGameplayInstance* instance) {
            return std::unique_ptr<Engine::GameplayManagerBase>(
                std::make_unique<Engine::ClassicGameplayManager>(instance));
        });
    }
};

// A key listed twice keeps its last count: 2 followed by 1 for the same card gives 1, not 3.
ordered_json DeckContent(const std::vector<std::pair<std::string, int>>& deck) {
    ordered_json content = ordered_json::object();
    for (const auto& [key, count] : deck)
        content[key] = count;
    return content;
}

} // namespace

void TableMatchFixture::SetUp() {
    ClientFixture::SetUp();
    mUI = std::make_unique<Platform::UI::UISystem>(*mRuntime);
    Engine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR);
    // Kept as the derived type until the manager is installed, since InstallClassicManager does
    // not exist on the base that mInstance points to.
    auto instance = Engine::InstanceManager::Create<ThreadlessHumanInstance>(
        Engine::InstanceManager::Registry::GAMEPLAY, INSTANCE_ID, Engine::InstanceSettings());
    instance->InstallClassicManager();
    mInstance = instance;
    PalaceClient::ClassicUIDictionary* binding = Binding();
    ASSERT_NE(binding, nullptr);
    binding->SetMainGameplayInstance(mInstance);
}

// The binding lets go of the instance before it is released and removed from the registry. The
// null check covers a set-up that stopped for want of a binding, and mUI goes before the base
// tears down the runtime it was built on.
void TableMatchFixture::TearDown() {
    if (PalaceClient::ClassicUIDictionary* binding = Binding())
        binding->SetMainGameplayInstance(nullptr);
    mInstance.reset();
    Engine::InstanceManager::DeleteGPInstance(INSTANCE_ID);
    mUI.reset();
    ClientFixture::TearDown();
}

// Gives null when the current dictionary is of another type, so callers have to check.
PalaceClient::ClassicUIDictionary* TableMatchFixture::Binding() const {
    return dynamic_cast<PalaceClient::ClassicUIDictionary*>(PalaceClient::UIDictionary::Instance());
}

Engine::ComponentBase* TableMatchFixture::Component(const std::string& id) const {
    return mInstance->GetKeyDictHandler()->GetRegisteredComponent(id, true);
}

void TableMatchFixture::SetUpMatch(const std::vector<TableSeat>& seats,
                                   const std::vector<std::pair<std::string, int>>& sharedDeck) {
    ordered_json content = ordered_json::object();
    content["CardDeck"] = 20;
    content["HideCardSwitch"] = 0;
    content["ComboSwitch"] = 0;
    content["RandSeed"] = 12345;
    // Without a shared deck the switch is 1 and CardDeckInfo is left out; with one it is 0 and the
    // deck is included.
    content["SeperatedDeckSwitch"] = sharedDeck.empty() ? 1 : 0;
    content["VSMode"] = 0;
    if (!sharedDeck.empty())
        content["CardDeckInfo"] = DeckContent(sharedDeck);
    ordered_json players = ordered_json::array();
    for (size_t i = 0; i < seats.size(); ++i) {
        const TableSeat& seat = seats[i];
        ordered_json entry = ordered_json::object();
        // The ID must start with a number: "200" becomes 200, while text without leading digits
        // makes std::stoi throw.
        entry["playerID"] = std::stoi(seat.mID);
        entry["playerIndex"] = static_cast<int>(i);
        entry["isOwner"] = seat.mOwner ? 1 : 0;
        entry["isStarter"] = i == 0 ? 1 : 0;
        entry["startTP"] = 0;
        entry["startVP"] = 0;
        entry["startHP"] = 20;
        entry["cardList"] = ordered_json::array();
        if (!seat.mDeck.empty())
            entry["PlayerCardDeckInfo"] = DeckContent(seat.mDeck);
        players.push_back(entry);
    }
    content["PlayerList"] = players;
    ordered_json envelope = ordered_json::object();
    envelope["Action"] = "MatchInitAction";
    envelope["Tick"] = 1;
    envelope["TargetID"] = Engine::ClassicGameplayManager::NAME;
    envelope["Content"] = content;
    auto action = Engine::EngineActionAPIs::CreateActionFromJson(envelope, mInstance.get(), 1);
    ASSERT_NE(action, nullptr);
    // The state lock is held while the manager changes the match, and released when this method
    // returns.
    Engine::EngineStateGuard lock(mInstance.get());
    Manager()->DigestOneAction(action, 1);
}

} // namespace PalaceClientTests
