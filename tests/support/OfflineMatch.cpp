/*
 * Prepares card tables, settings and seats for offline matches and checks how the matches went.
 * OfflineMatchTables changes process-wide tables and settings for its lifetime, so it must outlive
 * the matches that depend on them. ExpectOneAgreedResult compares the players' views of the
 * outcome after a match, while HiddenCardWatch hooks into message delivery during it and looks for
 * cards a client should not yet see. Its findings sit in a locked state shared by the watch and
 * the observer on the server thread.
 */
#include "tests/support/OfflineMatch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/ai/ACDecisions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"

namespace PalaceTest {

namespace {

using Json = nlohmann::ordered_json;
using namespace GameplayEngine;

// Reads in binary mode so that line ends reach the parsers unchanged. A file that cannot be opened
// gives an empty text.
std::string ShippedText(const std::string& relative) {
    std::ifstream file(std::string(PALACE_DATA_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each row leaves the three skill columns and LeadInfo empty, so these cards carry numbers only:
// KingCard has HP 10 of 10, Attack 3, Recover 0 and SkillScore 6. The names must match PlainKinds,
// which builds decks from them.
const char* const PLAIN_CARD_TABLE =
    "TypeID,Name,Category,Rarity,Gender,MaxLevel,LP,MaxLP,HP,MaxHP,Attack,Recover,SkillScore,Skill1,Skill2,"
    "Skill3,LeadInfo\n"
    "100,KingCard,RoyalCat,SSR,M,1,0,0,10,10,3,0,6,,,,\n"
    "200,QueenCard,RoyalCat,SSR,F,1,0,0,8,8,2,2,6,,,,\n"
    "500,DukeCard,OfficialCat,R,M,1,0,0,5,5,2,1,4,,,,\n"
    "600,BaronCard,OfficialCat,N,M,1,0,0,4,4,1,2,3,,,,\n"
    "900,EunuchCard,SlaveCat,N,N,1,0,0,3,3,2,2,4,,,,\n"
    "1000,MaidCard,SlaveCat,N,F,1,0,0,2,2,1,1,3,,,,\n"
    "1100,PhysicianCard,PeopleCat,N,M,1,0,0,3,3,1,3,3,,,,\n";

// Serves both set-up and restoring, so it can run repeatedly in one process. The hooks are
// installed first, so they are in place while the tables load.
void LoadShipped() {
    Cards::SkillFactory::InstallSkillTableHooks();
    Cards::CardRegistration::InstallCardClassExistsHook();
    ClassicSkillInfoReader::LoadFromText(ShippedText("csv/ClassicSkillInfo.csv"), "csv/ClassicSkillInfo.csv");
    ClassicCardInfoReader::InitStaticClassicCardInfo(ShippedText("csv/ClassicCardInfo.csv"));
    MessageReader::InitStringResources(ShippedText("csv/InGameStringResources.csv"));
}

} // namespace

namespace {

// The setting is passed as one line of settings text, the name and the value parted by a comma.
// Restoring works by adding another such line with the old value.
void SetLookAheadCount(int count) {
    SettingsReader::AddExtraSettings(std::string(ACLookAheadDecisionBase::ROLL_OUT_COUNT_SETTING) + "," +
                                         std::to_string(count) + "\n",
                                     "OfflineMatchTables");
}

void SetPresentPause(int milliseconds) {
    SettingsReader::AddExtraSettings(std::string(SettingKeys::AI_PRESENT_PAUSE_MS.mName) + "," +
                                         std::to_string(milliseconds) + "\n",
                                     "OfflineMatchTables");
}

} // namespace

// The initialisers read both settings before the body overwrites them; reading them later would
// save the zeros instead.
OfflineMatchTables::OfflineMatchTables(Kind kind)
    : mLookAheadCountBefore(ACLookAheadDecisionBase::RollOutCount()),
      mPresentPauseBefore(SettingKeys::AI_PRESENT_PAUSE_MS.Read()) {
    LoadShipped();
    if (kind == Kind::PLAIN) {
        // The plain cards go in after the shipped ones, so the skill and message tables stay the
        // shipped ones for either kind.
        ClassicCardInfoReader::InitStaticClassicCardInfo(PLAIN_CARD_TABLE, "OfflinePlainCards.csv");
    }
    SetLookAheadCount(0);
    SetPresentPause(0);
}

// The tables return to the shipped ones, whatever was loaded before construction, while the two
// settings return to their saved values.
OfflineMatchTables::~OfflineMatchTables() {
    LoadShipped();
    SetLookAheadCount(mLookAheadCountBefore);
    SetPresentPause(mPresentPauseBefore);
}

const std::vector<std::string>& OfflineMatchTables::PlainKinds() {
    static const std::vector<std::string> kinds{"KingCard",   "QueenCard", "DukeCard",     "BaronCard",
                                                "EunuchCard", "MaidCard",  "PhysicianCard"};
    return kinds;
}

// Numbers the seats in hundreds: a count of 3 gives "100", "200" and "300".
std::vector<std::string> SeatIDs(size_t count) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < count; ++i) {
        ids.push_back(std::to_string(100 * (i + 1)));
    }
    return ids;
}

// Gives every seat the same deck. An empty list of kinds selects the plain ones, so copies = 2
// gives each seat seven entries with a count of 2.
std::vector<OfflineSeat> ClassicSeats(size_t count, int copies, const std::vector<std::string>& kinds) {
    const std::vector<std::string>& deckKinds = kinds.empty() ? OfflineMatchTables::PlainKinds() : kinds;
    std::vector<OfflineSeat> seats;
    for (const std::string& id : SeatIDs(count)) {
        OfflineSeat seat;
        seat.mPlayerID = id;
        for (const std::string& kind : deckKinds) {
            seat.mDeck.emplace_back(kind, copies);
        }
        seats.push_back(seat);
    }
    return seats;
}

void VisitCards(const nlohmann::ordered_json& value,
                const std::function<void(const nlohmann::ordered_json&)>& visit) {
    if (value.is_object()) {
        // The contains checks come first because reading a missing key of a const JSON object is
        // undefined.
        if (value.contains("Type") && value["Type"].is_string() && value.contains("Index") &&
            value["Index"].is_number_integer()) {
            visit(value);
        }
        // The search also goes on inside a card that was just visited, so cards nested in it are
        // found, after their parent.
        for (const auto& item : value.items()) {
            VisitCards(item.value(), visit);
        }
    } else if (value.is_array()) {
        for (const Json& item : value) {
            VisitCards(item, visit);
        }
    }
}

// Takes the first player's view as the reference and holds every player's view against it. The
// match needs at least one player, because ids[0] is read unchecked.
void ExpectOneAgreedResult(const ASOfflineMatch& match, bool tieAllowed) {
    const std::vector<std::string>& ids = match.GetPlayerIDs();
    const auto reference = match.ResultsSeenBy(ids[0]);
    // Everyone must have a result, so a player missing from the reference stops the check before
    // winners are counted.
    ASSERT_EQ(reference.size(), ids.size());
    int winners = 0;
    for (const auto& [id, result] : reference) {
        winners += result.mIsWinner ? 1 : 0;
    }
    if (tieAllowed) {
        EXPECT_GE(winners, 1);
    } else {
        EXPECT_EQ(winners, 1);
    }
    for (const std::string& id : ids) {
        const auto seen = match.ResultsSeenBy(id);
        ASSERT_EQ(seen.size(), ids.size()) << id;
        for (const auto& [player, result] : reference) {
            EXPECT_EQ(seen.at(player).mIsWinner, result.mIsWinner) << id << " sees " << player;
            EXPECT_EQ(seen.at(player).mResultHP, result.mResultHP) << id << " sees " << player;
        }
    }
}

HiddenCardWatch::HiddenCardWatch(std::string serverID)
    : mServerID(std::move(serverID)), mState(std::make_shared<State>()) {}

ASOfflineMatch::Options HiddenCardWatch::Options() const {
    ASOfflineMatch::Options options;
    options.mServerID = mServerID;
    // The observer captures the shared state rather than the watch, so it remains valid if the
    // options outlive the watch.
    std::shared_ptr<State> state = mState;
    options.mDeliveryObserver = [state](ASInstance& server, const std::string& clientID, const Json& envelope,
                                        const std::string&) {
        const std::string action = envelope.value("Action", std::string());
        // These two actions exist to show cards, so hidden kinds in them are no violation.
        if (action == "RevealPlayerCardResultAction" || action == "InspectResultAction") {
            return;
        }
        // The observer runs on the server thread, between the handler and the delivery, so the server's
        // piles say where each card is now.
        const std::string receiver = server.GetClientPlayerID(clientID);
        // A message without Content turns into a null value, in which nothing is visited.
        VisitCards(envelope.contains("Content") ? envelope["Content"] : Json(), [&](const Json& card) {
            const std::string type = card["Type"].get<std::string>();
            // A DefaultCard gives away no real kind, so it is neither judged nor counted.
            if (type == "DefaultCard") {
                return;
            }
            const std::string cardID = "Card_" + std::to_string(card["Index"].get<int>());
            std::lock_guard<std::mutex> guard(state->mLock);
            // Counted before the lookup, so the total also includes cards the server does not
            // know.
            ++state->mChecked;
            auto& dict = server.GetASComponentDict();
            auto* serverCard = dict.Contains(cardID)
                                   ? dynamic_cast<ASCardBase*>(dict.GetRegisteredComponent(cardID))
                                   : nullptr;
            if (serverCard == nullptr) {
                return;
            }
            // A card that never left its deck has no pile history yet.
            ICardPileBase* current = serverCard->GetCardPile(0);
            auto* pile = dynamic_cast<ASPlayerOwnedSingleListCardPile*>(current);
            // A card in any deck is hidden from everyone, even from the deck's owner.
            const bool inDeck = current == nullptr || dynamic_cast<ASCardDeckPile*>(current) != nullptr;
            // A hand is hidden from all but its owner: a card in the hand of player 200 is a
            // violation when sent to player 100, but not when sent to 200. The owner is compared
            // with the player ID, since the client ID is a separate name.
            const bool inOtherHand = dynamic_cast<ASHandCardPile*>(current) != nullptr && pile != nullptr &&
                                     pile->GetASPileOwner()->GetID() != receiver;
            if (inDeck || inOtherHand) {
                state->mViolations.push_back(clientID + " got " + action + " naming " + type + " " + cardID +
                                             " on " + (current != nullptr ? current->GetID() : "its deck"));
            }
        });
    };
    return options;
}

std::vector<std::string> HiddenCardWatch::Violations() const {
    std::lock_guard<std::mutex> guard(mState->mLock);
    return mState->mViolations;
}

// A test can use this to tell a clean run from one in which no card was looked at, as both leave
// the violations empty.
size_t HiddenCardWatch::CheckedCards() const {
    std::lock_guard<std::mutex> guard(mState->mLock);
    return mState->mChecked;
}

} // namespace PalaceTest
