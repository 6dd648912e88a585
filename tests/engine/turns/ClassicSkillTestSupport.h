#pragma once

// A Classic table for the skill tests: two to four clients over the envelope relay, each seat connected
// (so presents use their skills), seat 100 in its present phase with four cards. The test plays the
// server's part through mServer for what only the server decides.

#include <algorithm>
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
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/MessageReader.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "tests/engine/turns/ClassicTurnTestSupport.h"

namespace PalaceTest {

// The skill tests name engine types throughout.
using namespace GameplayEngine;
using nlohmann::ordered_json;

using Hand = std::vector<std::pair<std::string, int>>;

inline ClassicTableOptions Seats(const std::vector<std::string>& ids) {
    // The icons must exist before the clients are made: an earlier test may have cleared the factory.
    CardInfoIcon::InstallCategoryIconFactory();
    // The tips are compared as texts, so the shipped text table is the one in use.
    MessageReader::InitStringResources(
        ClientServices::LoadRequiredTextFile(std::string(MessageReader::MESSAGE_TABLE_PATH)));
    ClassicTableOptions options;
    options.mSeatIDs = ids;
    options.mClientOwners.clear();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        options.mClientOwners.push_back(i);
    }
    return options;
}

inline nlohmann::ordered_json Envelope(const std::string& action, const std::string& target,
                                       const nlohmann::ordered_json& content) {
    return nlohmann::ordered_json{
        {"Action", action}, {"Tick", 1}, {"TargetID", target}, {"Content", content}};
}

// A table whose seat 100 presents a skill card from a hand of four. The server part answers the draw that
// brings the hand to four, and every targeted-skill request through the handler the test gives.
class SkillTable {
public:
    SkillTable(const std::vector<std::string>& seatIDs, const std::map<std::string, Hand>& hands,
               const std::pair<std::string, int>& drawn)
        : table(Seats(seatIDs)) {
        for (const auto& [seat, hand] : hands) {
            table.Deal(seat, hand);
            for (const auto& [type, index] : hand) {
                mTypes[CardID(index)] = type;
            }
        }
        mTypes[CardID(drawn.second)] = drawn.first;
        table.Relay().SetServerHandler([this](EnvelopeRelay& relay, const EnvelopeRelay::Delivery& delivery) {
            if (mServer) {
                mServer(relay, delivery);
            }
        });
        table.Run(1);
        // Seats that may use skills, whatever status an earlier step of the table left them in.
        for (ClassicClient& client : table.Clients()) {
            for (ClassicModePlayer* seat : client.mSeats) {
                seat->SetConnectionStatus(ConnectionStatus::Connected);
            }
        }
        PalaceTest::StartTurnOf(table, "100");
        table.mDrawQueue = {drawn};
        Acting().mOwner->ChooseDrawCard();
        table.Run();
        table.ClearTips();
    }

    static std::string CardID(int index) { return Cards::CardUtil::GetCardIDFromIndex(index); }

    ClassicClient& Acting() { return table.Client("100"); }
    ClassicClient& Client(const std::string& id) { return table.Client(id); }
    IGameplayInstance* Instance(const std::string& id) { return table.Client(id).mInstance.get(); }

    // The acting seat presents its card, as the present button does.
    void Present(int index) {
        Cards::CardBase* card = Cards::CardUtil::GetCard(CardID(index), Instance("100"));
        ASSERT_NE(card, nullptr);
        card->OnDiscarded(false, nullptr);
        table.Run();
    }

    UICommands* Commands(const std::string& client) { return Instance(client)->GetUICommands(); }
    void Target(const std::string& client, const std::string& seat) {
        const QVArgList targeted{true};
        Commands(client)->OnPlayerTargeted(seat, false, &targeted);
        table.Run(3);
    }
    void Select(const std::string& client, int index) {
        Commands(client)->OnCardSelected(CardID(index), false);
        table.Run(3);
    }
    void Ok(const std::string& client, const std::string& buttonID) {
        Commands(client)->OnOKBtnClicked(buttonID, false);
        table.Run();
    }

    int HP(const std::string& client, const std::string& seat) {
        return table.Client(client).Seat(seat)->GetPlayerHP()->GetValue();
    }
    // HP of a seat, the same on every client.
    int HPEverywhere(const std::string& seat) {
        const int first = HP("100", seat);
        for (ClassicClient& client : table.Clients()) {
            EXPECT_EQ(HP(client.mOwner->GetID(), seat), first) << "on " << client.ID();
        }
        return first;
    }
    std::string PhaseOf(const std::string& client) {
        auto phase = table.Client(client).mOwner->GetCurrentPhase();
        return phase != nullptr ? phase->GetClassName() : std::string("None");
    }
    // Whether the client showed that tip, with the client's tips in the message when it did not.
    testing::AssertionResult HasTip(const std::string& client, const std::string& key,
                                    const QVArgList& args = {}) {
        const std::string text = MessageReader::GetString(key, args);
        std::string seen;
        for (const std::string& line : Instance(client)->GetTipMessageCollection()->GetHistoryMessages(200)) {
            if (line == text) {
                return testing::AssertionSuccess();
            }
            seen += "\n  " + line;
        }
        return testing::AssertionFailure() << "no tip \"" << text << "\" on " << client << "; shown:" << seen;
    }
    // Whether the client started a phase of that class since the table was made: every phase start is
    // broadcast, so the relay keeps the record across turns.
    bool RanPhase(const std::string& client, const std::string& phaseClass) {
        for (const EnvelopeRelay::Delivery& start :
             table.Relay().Sent("PhaseStartAction", Client(client).ID())) {
            if (start.Content().value("CurrentPhase", std::string()) == phaseClass) {
                return true;
            }
        }
        return false;
    }
    // Discards a card on every client without presenting it, as an earlier turn would have.
    void DiscardEverywhere(int index, const std::string& type) {
        for (ClassicClient& client : table.Clients()) {
            Cards::CardBase* card = Cards::CardUtil::GetCard(CardID(index), client.mInstance.get());
            ASSERT_NE(card, nullptr);
            card->OnDiscarded(true, ClassicCardInfoReader::GetCardInfo(type, 1));
        }
        table.Run(1);
    }

    // Sends a targeted result to every client, as the server answers a Behead or an Inspect.
    void DeliverToAll(const ordered_json& envelope) {
        for (ClassicClient& client : table.Clients()) {
            table.Relay().Deliver(client.ID(), envelope);
        }
    }
    std::string TypeOf(const std::string& cardID) const {
        auto found = mTypes.find(cardID);
        return found != mTypes.end() ? found->second : std::string("DefaultCard");
    }

    ClassicTable table;
    std::function<void(EnvelopeRelay&, const EnvelopeRelay::Delivery&)> mServer;
    std::map<std::string, std::string> mTypes;
};

inline nlohmann::ordered_json TargetedResult(const std::string& action, const char* cardKey,
                                             const SkillTable& skill, const EnvelopeRelay::Delivery& request,
                                             int sourceChange, int targetChange) {
    const nlohmann::ordered_json& content = request.Content();
    const std::string cardID = content.at("TargetCardID").get<std::string>();
    const std::string prefix = cardKey;
    return Envelope(action, request.TargetID(),
                    nlohmann::ordered_json{{"SourcePlayerID", content.at("SourcePlayerID")},
                                           {"TargetPlayerID", content.at("TargetPlayerID")},
                                           {"SourceHPChange", sourceChange},
                                           {"TargetHPChange", targetChange},
                                           {prefix, cardID},
                                           {prefix + "Type", skill.TypeOf(cardID)},
                                           {prefix + "Level", 1}});
}

} // namespace PalaceTest
