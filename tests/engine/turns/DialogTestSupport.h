#pragma once

// A table for the dialog and button tests: one client instance without an engine thread (the test steps
// its frames), the seat test manager and seats that record the card moves they are asked for. The owner
// seat holds the owner's buttons. Actions the test thread queues stay in its pending list until the test
// looks at them (Pending) or digests them (Step), which also clears the to-server list so that it never
// fills up.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/foundation/UIUitls.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/PlayerTargetedDialogBase.h"
#include "engine/turns/controls/SelectCardOKButton.h"
#include "tests/engine/turns/SeatTestSupport.h"
#include "tests/support/HeadlessInstance.h"

namespace DialogTest {

using namespace GameplayEngine;

// A test seat that records the card moves it is asked for.
class DialogTestSeat : public PalaceTest::TestSeat {
public:
    struct Move {
        bool mInitiative = false;
        std::string mCardID;
        PlayerBase* mTarget = nullptr;
    };
    using TestSeat::TestSeat;

    void MoveOneCard(bool initiative, const std::string& cardID, PlayerBase* targetPlayer) override {
        mMoves.push_back(Move{initiative, cardID, targetPlayer});
    }

    std::vector<Move> mMoves;
};

// What the test thread queued: for digestion here and for sending.
struct Queued {
    Actions::EngineActionList mClient;
    Actions::EngineActionList mServer;

    template <class T>
    std::vector<std::shared_ptr<T>> Of(const Actions::EngineActionList& list) const {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& action : list) {
            if (auto typed = std::dynamic_pointer_cast<T>(action)) {
                found.push_back(typed);
            }
        }
        return found;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> Client() const {
        return Of<T>(mClient);
    }
    template <class T>
    std::vector<std::shared_ptr<T>> Server() const {
        return Of<T>(mServer);
    }
    // Sent: queued both for digestion and for broadcast, as one object.
    template <class T>
    std::vector<std::shared_ptr<T>> Sent() const {
        std::vector<std::shared_ptr<T>> sent;
        for (const auto& action : Client<T>()) {
            for (const auto& server : Server<T>()) {
                if (server == action) {
                    sent.push_back(action);
                }
            }
        }
        return sent;
    }
    bool Empty() const { return mClient.empty() && mServer.empty(); }
};

class DialogTable {
public:
    // Seat order = the IDs' order; the first seat owns this client and starts.
    explicit DialogTable(const std::vector<std::string>& seatIDs, std::size_t ownerIndex = 0) {
        PalaceTest::HeadlessOptions options;
        options.mID = "Dialogs_" + seatIDs.at(ownerIndex);
        options.mStartThread = false;
        options.mManagerFactory = [](IGameplayInstance* instance) {
            return std::unique_ptr<GameplayManagerBase>(
                std::make_unique<PalaceTest::SeatTestManager>(instance));
        };
        mInstance = PalaceTest::CreateHeadlessInstance(options);
        mManager = dynamic_cast<PalaceTest::SeatTestManager*>(mInstance->GetGameplayManager());
        // The shipped card table: other tests may have left a small one behind.
        ClassicCardInfoReader::InitStaticClassicCardInfo(
            ClientServices::LoadRequiredTextFile(std::string(ClassicCardInfoReader::CARD_TABLE_PATH)));
        mInstance->GetMath()->RandInit(11, 22, 33, 44);
        std::vector<PlayerBase*> order;
        for (std::size_t i = 0; i < seatIDs.size(); ++i) {
            auto* seat = KeyDictHandler::Create<DialogTestSeat>(
                seatIDs[i], mInstance.get(), static_cast<int32_t>(i), i == ownerIndex, i == 0, 10, 10);
            seat->SetConnectionStatus(ConnectionStatus::Connected);
            mSeats.push_back(seat);
            order.push_back(seat);
        }
        mOwner = mSeats.at(ownerIndex);
        mManager->SetSeats(order);
        Pending();
    }
    ~DialogTable() {
        SettingsReader::CleanExtraSettings();
        QVExceptionWorker::RestException();
        PalaceTest::DeleteHeadlessInstances();
    }
    DialogTable(const DialogTable&) = delete;
    DialogTable& operator=(const DialogTable&) = delete;

    IGameplayInstance* Instance() const { return mInstance.get(); }
    DialogTestSeat* Seat(std::size_t index) const { return mSeats.at(index); }
    OwnerPlayerSet& OwnerSet() const { return *mOwner->GetOwnerPlayerSet(); }

    // A card of the shipped table in the seat's hand (its card dictionary).
    Cards::CardBase* Give(PlayerBase* seat, const std::string& type) {
        const int index = mNextCardIndex++;
        nlohmann::ordered_json json = {{"Type", type}, {"Level", 1}, {"Index", index}};
        Cards::CardBase* card = Cards::CardRegistry::Create(
            "GameplayEngine.Cards." + type, "Card_" + std::to_string(index), mInstance.get(), json, seat);
        seat->AddOneCard(card);
        return card;
    }

    // Takes what the test thread queued, without digesting it.
    Queued Pending() {
        EngineActionQueueManager* queues = mInstance->GetActionManager();
        queues->DispatchThreadActions();
        Queued queued{queues->ExtractClientQueue(), queues->ExtractServerQueue()};
        return queued;
    }

    // Digests what the test thread queued (and what that causes) in engine frames; the to-server list is
    // emptied afterwards. Each frame is one tick.
    void Step(int frames = 1) {
        for (int frame = 0; frame < frames; ++frame) {
            mInstance->StepFrame();
            mInstance->GetActionManager()->ExtractServerQueue();
        }
    }

    // The owner selects or unselects a card, or targets a seat, as the screen's commands do, and the
    // actions are digested.
    void Select(Cards::CardBase* card) {
        card->OnSelected(true);
        Step();
    }
    void Unselect(Cards::CardBase* card) {
        card->OnUnSelected(true);
        Step();
    }
    void Target(PlayerBase* seat, bool targeted = true) {
        seat->OnTargeted(targeted, mOwner, true);
        Step();
    }

    int64_t Tick() const { return mInstance->GetTimeRegulator()->GetTick(); }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
    PalaceTest::SeatTestManager* mManager = nullptr;
    std::vector<DialogTestSeat*> mSeats;
    DialogTestSeat* mOwner = nullptr;

private:
    int mNextCardIndex = 1;
};

// A Classic card dialog as the skills make them: a selection OK button with a limit, and a dismiss
// button. It counts its OK confirmations.
class TestSelectDialog : public SelectCardDialog {
public:
    TestSelectDialog(const std::string& id, IGameplayInstance* instance, int limit)
        : SelectCardDialog(id, instance, DEFER_CONSTRUCTOR), mLimit(limit) {
        Constructor();
    }
    void OKBtnClicked() override {
        ++mConfirmed;
        SelectCardDialog::OKBtnClicked();
    }
    SelectCardOKButton* OK() const { return dynamic_cast<SelectCardOKButton*>(mOKButton); }

    int mConfirmed = 0;

protected:
    void Constructor() override {
        mOKButton = CreateOwnedButton<SelectCardOKButton>(
            UIUitls::GetPropertyID<SelectCardOKButton>(propertyID), mBaseGame, this, mLimit);
        mDismissButton = CreateOwnedButton<DialogDismissButton>(
            UIUitls::GetPropertyID<DialogDismissButton>(propertyID), mBaseGame, this);
    }

private:
    int mLimit;
};

// The message of the QVException a call raises, or "" when it raises none.
template <class F>
std::string FailureOf(F&& call) {
    try {
        call();
    } catch (const QVException& error) {
        QVExceptionWorker::RestException();
        return error.what();
    }
    return {};
}

} // namespace DialogTest
