#pragma once

// A Classic table of one or more client instances for the Classic turn tests. Every client is a headless
// instance (frames stepped by the test) with the same seats, its own owner seat among them, and a small
// Classic manager that keeps the combo switch, the shared deck count and the countdown stage. The clients
// talk through an EnvelopeRelay; the test plays the server's part for what only the server answers (the
// drawn and traded cards, the starter's hidden card).
//
// Every tip the Classic turns show is recorded per client as "KEY" or "KEY(arg,arg)", and a Clean of the
// NORMAL tips as "Clean", so a test can compare what each client shows without the texts.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "tests/support/EnvelopeRelay.h"
#include "tests/support/HeadlessInstance.h"

namespace PalaceTest {

class ClassicTestManager : public TestGameplayManager, public GameplayEngine::IClassicRuleValues {
public:
    explicit ClassicTestManager(GameplayEngine::IGameplayInstance* instance);

    bool GetComboSwitch() const override { return mCombo; }
    // CountDownStartAction enters the countdown; HideCardAction reports OnOneCardHidden to the owner seat.
    void HandleAction(const std::shared_ptr<GameplayEngine::Actions::EngineActionBase>& action) override;

    void SetSeats(const std::vector<GameplayEngine::PlayerBase*>& seats);
    void SetDeckCount(int count);

    bool mCombo = false;
};

struct ClassicClient {
    std::shared_ptr<HeadlessInstance> mInstance;
    ClassicTestManager* mManager = nullptr;
    std::vector<GameplayEngine::ClassicModePlayer*> mSeats;
    GameplayEngine::ClassicModePlayer* mOwner = nullptr;

    GameplayEngine::ClassicModePlayer* Seat(const std::string& id) const;
    std::string ID() const { return mInstance->GetID(); }
};

struct ClassicTableOptions {
    std::vector<std::string> mSeatIDs = {"100", "200"};
    // One client per listed owner index (a single-client table leaves the other seats passive).
    std::vector<std::size_t> mClientOwners = {0, 1};
    std::size_t mStarter = 0;
    bool mCombo = false;
    int mDeckCount = 20;
    int mStartHP = 10;
};

class ClassicTable {
public:
    explicit ClassicTable(const ClassicTableOptions& options);
    ~ClassicTable();
    ClassicTable(const ClassicTable&) = delete;
    ClassicTable& operator=(const ClassicTable&) = delete;

    ClassicClient& Client(const std::string& ownerID);
    std::vector<ClassicClient>& Clients() { return mClients; }
    EnvelopeRelay& Relay() { return mRelay; }

    // Steps every client one frame and relays, `rounds` times.
    void Run(int rounds = 6);

    // Gives cards to a seat on every client: a real card on the client whose owner it is, a face-down
    // card elsewhere, added to the seat's hand, as the server's added-card action does; then reports
    // OnAddCardAction as the seat's digestion of it would. Types are card table names, the indexes are
    // the card indexes.
    void GiveCards(const std::string& seatID, const std::vector<std::pair<std::string, int>>& cards);
    // The same for one client only (a card that the server sends to the receiving seat's client alone).
    void GiveCardsOn(ClassicClient& client, const std::string& seatID,
                     const std::vector<std::pair<std::string, int>>& cards, bool report = true);
    // The hands a match set-up deals: the same cards on every client, without the added-card report.
    void Deal(const std::string& seatID, const std::vector<std::pair<std::string, int>>& cards);

    // The tips shown on the client of that owner since the last ClearTips.
    std::vector<std::string> Tips(const std::string& ownerID) const;
    void ClearTips();

    // The cards the server hands out for the next draws, in order; a draw with none left gives nothing.
    std::vector<std::pair<std::string, int>> mDrawQueue;

private:
    void OnServer(const EnvelopeRelay::Delivery& delivery);

    std::vector<ClassicClient> mClients;
    EnvelopeRelay mRelay;
    std::map<GameplayEngine::IGameplayInstance*, std::string> mOwnerOfInstance;
    std::map<std::string, std::vector<std::string>> mTips;
    std::vector<std::pair<std::string, std::pair<std::string, int>>> mPendingDraws;
};

// Starts the owner's turn on its client (the turn-start action with initiative), as the previous seat's
// turn end or the starter's preparation would.
void StartTurnOf(ClassicTable& table, const std::string& ownerID);

} // namespace PalaceTest
