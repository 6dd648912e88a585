#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/table/UIBinding.h"
#include "engine/match/GameplayInstance.h"
#include "platform/ui/UISystem.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {

// One seat of a fixture match, in seat order (the order is the ring: each seat's next is the one after it).
struct TableSeat {
    using Deck = std::vector<std::pair<std::string, int>>;
    TableSeat(std::string id, bool owner = false, Deck deck = {})
        : mID(std::move(id)), mOwner(owner), mDeck(std::move(deck)) {}

    std::string mID;
    bool mOwner = false;
    // The seat's own deck as the server describes it ("EunuchCard_1" -> count); empty: the seat has none.
    Deck mDeck;
};

// A human instance run by the real Classic match manager without an engine thread: the test sets the
// match up with the set-up action the server would send, so the manager has its seats, its owner, their
// allies and the deck counter, and the table's binding reads them as it does in a match.
class TableMatchFixture : public ClientFixture {
protected:
    static constexpr const char* INSTANCE_ID = "7001";

    void SetUp() override;
    void TearDown() override;

    // Digests the match set-up: the seats as given, a shared deck when sharedDeck is not empty, and each
    // seat's own deck where it has one.
    void SetUpMatch(const std::vector<TableSeat>& seats,
                    const std::vector<std::pair<std::string, int>>& sharedDeck = {});

    GameplayEngine::GameplayInstance* Instance() const { return mInstance.get(); }
    GameplayEngine::GameplayManagerBase* Manager() const { return mInstance->GetGameplayManager(); }
    PalaceClient::ClassicUIDictionary* Binding() const;
    // A registered engine component, for the test to change as the engine would.
    GameplayEngine::ComponentBase* Component(const std::string& id) const;

    std::unique_ptr<Platform::UI::UISystem> mUI;
    std::shared_ptr<GameplayEngine::HumanGameplayInstance> mInstance;
};

} // namespace PalaceClientTests
