/*
 * Builds Classic tables of headless clients and plays the server for them. The constructor makes
 * one instance per owner, gives each the same seats, and connects them all to one relay. Run then
 * drives everything: clients step a frame, cards for earlier draws are handed out, new messages
 * are relayed, and OnServer looks at those messages to prepare its next answers. Cards reach the
 * seats through GiveCardsOn, whether they are dealt or drawn. Tips arrive through a single static
 * observer and are stored by the owner's seat ID, so one table should be alive at a time.
 */
#include "tests/engine/turns/ClassicTurnTestSupport.h"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/ResultActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVMath.h"
#include "engine/turns/ConnectionStatus.h"

namespace PalaceTest {

using namespace GameplayEngine;

// ---- manager ----

ClassicTestManager::ClassicTestManager(IGameplayInstance* instance) : TestGameplayManager(instance) {}

// Handles two actions itself and returns, so the base manager does not see them; everything else
// is passed on to it.
void ClassicTestManager::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto countdown = std::dynamic_pointer_cast<Actions::CountDownStartAction>(action)) {
        mCountDownStage.store(true);
        // The action carries the last player as an ID, which is resolved to this client's own seat
        // object.
        mVeryLastPlayer = GetKeyDictHandler()->GetComponent<PlayerBase>(countdown->mVeryLastPlayerID);
        return;
    }
    if (std::dynamic_pointer_cast<Actions::HideCardAction>(action)) {
        // The hidden card named in the action is not read; only the fact is reported to the owner.
        // A manager without an owner ignores the action.
        if (PlayerBase* owner = GetOwner()) {
            owner->TurnProcess(TurnBindFunctions::OnOneCardHidden, nullptr, true);
        }
        return;
    }
    TestGameplayManager::HandleAction(action);
}

void ClassicTestManager::SetSeats(const std::vector<PlayerBase*>& seats) {
    mPlayerList = seats;
    // Clears the stored owner along with the old seat list, so it cannot point to a seat of that
    // list.
    mOwnerPlayer = nullptr;
    PlayerBase::SetPlayerOrderFromList(mPlayerList, mBaseGame);
}

void ClassicTestManager::SetDeckCount(int count) {
    // The deck property is created on the first call only; later calls change the count of the
    // same object, so pointers to it stay good.
    if (mCardDeck == nullptr) {
        mCardDeck = KeyDictHandler::Create<CardDeckProperty>(CardDeckProperty::PROPERTY_ID, count,
                                                             std::vector<CardDeckInfoItem>{}, mBaseGame);
    }
    mCardDeck->SetCount(count);
}

// ---- clients ----

ClassicModePlayer* ClassicClient::Seat(const std::string& id) const {
    for (ClassicModePlayer* seat : mSeats) {
        if (seat->GetID() == id) {
            return seat;
        }
    }
    // Throws instead of returning null, so tests can chain calls on the result and a mistyped ID
    // stops the test with its name.
    throw std::runtime_error("no seat " + id);
}

ClassicTable::ClassicTable(const ClassicTableOptions& options) {
    // The observer captures this table and is set through a static call, so the destructor has to
    // take it away again.
    ClassicRules::SetTipObserver(
        [this](IGameplayInstance* instance, const std::string& key, const QVArgList& args) {
            auto found = mOwnerOfInstance.find(instance);
            // Tips from an instance that is not in the map are dropped. This includes tips raised
            // while a client is still being built, since it is entered in the map near the end of
            // its set-up.
            if (found == mOwnerOfInstance.end()) {
                return;
            }
            std::string line = key;
            // The key stands alone when there are no arguments. Otherwise they follow in brackets
            // without spaces: key K with arguments 100 and X becomes "K(100,X)".
            if (!args.empty()) {
                line += "(";
                for (std::size_t i = 0; i < args.size(); ++i) {
                    line += (i > 0 ? "," : "") + args[i].ToString();
                }
                line += ")";
            }
            mTips[found->second].push_back(line);
        });
    for (std::size_t ownerIndex : options.mClientOwners) {
        ClassicClient client;
        HeadlessOptions headless;
        // The at call throws when an owner index lies outside the seat list, before an instance is
        // made for it.
        headless.mID = "Client_" + options.mSeatIDs.at(ownerIndex);
        // Without its own thread an instance advances only when StepFrame is called, which lets
        // Run fix the order of events.
        headless.mStartThread = false;
        headless.mManagerFactory = [](IGameplayInstance* instance) {
            return std::unique_ptr<GameplayManagerBase>(std::make_unique<ClassicTestManager>(instance));
        };
        client.mInstance = CreateHeadlessInstance(headless);
        // The instance owns the manager its factory made. This is a borrowed pointer to the same
        // object, valid as long as the instance lives.
        client.mManager = dynamic_cast<ClassicTestManager*>(client.mInstance->GetGameplayManager());
        client.mManager->mCombo = options.mCombo;
        // The shipped card table (the process-wide tables may hold another test's small one), and a seeded
        // match generator, as a match set-up leaves them.
        ClassicCardInfoReader::InitStaticClassicCardInfo(
            ClientServices::LoadRequiredTextFile(std::string(ClassicCardInfoReader::CARD_TABLE_PATH)));
        // Every client gets the same four seeds, so their generators start out identical.
        client.mInstance->GetMath()->RandInit(11, 22, 33, 44);
        std::vector<PlayerBase*> order;
        for (std::size_t i = 0; i < options.mSeatIDs.size(); ++i) {
            // All clients create the same seats in the same order; only the owner flag differs.
            // With owner index 1, seat 0 is passive on this client and seat 1 is its own.
            ClassicModePlayer* seat = KeyDictHandler::Create<ClassicModePlayer>(
                ClassicModePlayerInitParams::Create(options.mSeatIDs[i], static_cast<int32_t>(i),
                                                    i == ownerIndex, i == options.mStarter, 0, 0,
                                                    options.mStartHP, 0, PlayerAIProperty()),
                client.mInstance.get());
            // Not Connected: present skills stay out of these tests (a seat that may not use skills
            // presents without one), and no computer support starts.
            seat->SetConnectionStatus(ConnectionStatus::Disconnected);
            client.mSeats.push_back(seat);
            order.push_back(seat);
        }
        client.mOwner = client.mSeats.at(ownerIndex);
        client.mManager->SetSeats(order);
        client.mManager->SetDeckCount(options.mDeckCount);
        // The map is keyed by the raw instance pointer. Moving the client into the list below
        // moves the shared pointer but not the instance, so the key stays right.
        mOwnerOfInstance[client.mInstance.get()] = client.mOwner->GetID();
        mClients.push_back(std::move(client));
    }
    // The relay is given clients only once all of them are complete.
    for (ClassicClient& client : mClients) {
        mRelay.AddClient(client.mInstance.get());
    }
}

ClassicTable::~ClassicTable() {
    // The observer goes first because it points to this table; a tip raised while the clients are
    // torn down would otherwise be written to an object being destroyed. The clients then release
    // their instances before those are deleted.
    ClassicRules::SetTipObserver(nullptr);
    mClients.clear();
    DeleteHeadlessInstances();
}

ClassicClient& ClassicTable::Client(const std::string& ownerID) {
    for (ClassicClient& client : mClients) {
        if (client.mOwner->GetID() == ownerID) {
            return client;
        }
    }
    throw std::runtime_error("no client of " + ownerID);
}

void ClassicTable::Run(int rounds) {
    // A draw takes two rounds to answer. If it is relayed in round 1, OnServer notes it at the end
    // of that round, and the card is given in round 2 after the clients have stepped. A draw noted
    // in the last round waits for the next Run.
    for (int round = 0; round < rounds; ++round) {
        for (ClassicClient& client : mClients) {
            client.mInstance->StepFrame();
        }
        // The server answers after the clients digested what was relayed before, as its messages queue up
        // behind those on every client.
        const auto answers = std::move(mPendingDraws);
        // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
        // before new draws are noted.
        mPendingDraws.clear();
        for (const auto& [seatID, card] : answers) {
            GiveCards(seatID, {card});
        }
        // The log keeps growing over the table's life, so its length before relaying marks where
        // this round's messages begin. With 5 entries before and 7 after, the last two are
        // examined.
        const std::size_t before = mRelay.Log().size();
        mRelay.Relay();
        const std::vector<EnvelopeRelay::Delivery> fresh(
            mRelay.Log().begin() + static_cast<std::ptrdiff_t>(before), mRelay.Log().end());
        // The loop runs over a copy of the new entries, so it does not depend on the log while
        // OnServer delivers messages of its own.
        for (const EnvelopeRelay::Delivery& delivery : fresh) {
            OnServer(delivery);
        }
    }
}

void ClassicTable::OnServer(const EnvelopeRelay::Delivery& delivery) {
    const std::string action = delivery.ActionName();
    if (action == "PlayerDrawCardAction") {
        // With no card queued the request stays unanswered. Otherwise each draw takes one card
        // from the front, and the target of the action is the seat that receives it.
        if (mDrawQueue.empty()) {
            return;
        }
        mPendingDraws.emplace_back(delivery.TargetID(), mDrawQueue.front());
        mDrawQueue.erase(mDrawQueue.begin());
    } else if (action == "EnterStarterPrepareAction") {
        // Each client gets its own envelope, addressed to its manager's property ID, so that
        // ClassicTestManager::HandleAction receives it.
        for (ClassicClient& client : mClients) {
            nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
            envelope["Action"] = "HideCardAction";
            envelope["Tick"] = 1;
            envelope["TargetID"] = client.mManager->GetPropertyID();
            envelope["Content"] = nlohmann::ordered_json{{"HiddenCard", ""}};
            mRelay.Deliver(client.ID(), envelope);
        }
    }
}

void ClassicTable::GiveCardsOn(ClassicClient& client, const std::string& seatID,
                               const std::vector<std::pair<std::string, int>>& cards, bool report) {
    IGameplayInstance* instance = client.mInstance.get();
    ClassicModePlayer* seat = client.Seat(seatID);
    auto added = std::make_shared<Actions::AddCardAction>(seatID, instance);
    for (const auto& [type, index] : cards) {
        // Visibility is decided per client: card DukeCard 1 for seat 100 is a real duke on client
        // 100 and a DefaultCard on client 200, with the same index and therefore the same ID.
        const bool visible = seat == client.mOwner;
        nlohmann::ordered_json json = {
            {"Type", visible ? type : std::string("DefaultCard")}, {"Level", 1}, {"Index", index}};
        // The server's added card replaces the one this client knew under the same ID (a traded card).
        if (Cards::CardBase* known =
                Cards::CardUtil::GetCard(Cards::CardUtil::GetCardIDFromIndex(index), instance)) {
            // The old card is taken out of both dictionaries of its holder, who may be another
            // seat, before it is deleted. Skipping either would leave a pointer to a deleted card,
            // and deleting after the new card is made would put two cards under one ID.
            if (PlayerBase* holder = known->GetCardOwner()) {
                holder->GetCardDict()->Remove(index);
                holder->GetHandCardPile()->GetCardDict()->Remove(index);
            }
            known->SelfDelete();
        }
        Cards::CardBase* card = Cards::CardUtil::CreateClientCardFromJsonData(json, seat, instance);
        if (card == nullptr) {
            throw std::runtime_error("cannot make card " + type);
        }
        // The card is in the hand pile before the seat hears of it, on both paths below.
        seat->GetHandCardPile()->GetCardDict()->Set(index, card);
        added->mNewCardList.push_back(card);
    }
    // A reported gift passes all cards to the seat in one action. A deal adds them one by one, so
    // the seat does not react as it would to drawn cards.
    if (report) {
        seat->OnAddCardAction(added);
    } else {
        for (ComponentBase* card : added->mNewCardList) {
            // The cast is sound because the list was filled above with CardBase objects only.
            seat->AddOneCard(static_cast<Cards::CardBase*>(card));
        }
    }
}

void ClassicTable::Deal(const std::string& seatID, const std::vector<std::pair<std::string, int>>& cards) {
    for (ClassicClient& client : mClients) {
        GiveCardsOn(client, seatID, cards, false);
    }
}

// Leaves the report flag at its default of true, which is the one difference from Deal.
void ClassicTable::GiveCards(const std::string& seatID,
                             const std::vector<std::pair<std::string, int>>& cards) {
    for (ClassicClient& client : mClients) {
        GiveCardsOn(client, seatID, cards);
    }
}

std::vector<std::string> ClassicTable::Tips(const std::string& ownerID) const {
    // An owner with no tips, or an unknown ID, gives an empty list and not an error. The result is
    // a copy, so a later ClearTips does not change it.
    auto found = mTips.find(ownerID);
    return found != mTips.end() ? found->second : std::vector<std::string>{};
}

void ClassicTable::ClearTips() {
    // Clears the tips of all clients, not just one.
    mTips.clear();
}

void StartTurnOf(ClassicTable& table, const std::string& ownerID) {
    // The start is triggered on the owner's client alone. The default six rounds that follow let
    // the other clients learn of it and let the server part answer.
    table.Client(ownerID).mOwner->OnPlayerTurnStartAction(true);
    table.Run();
}

} // namespace PalaceTest
