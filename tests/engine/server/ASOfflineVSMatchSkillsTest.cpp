// Whole offline VS matches through the local game server between computer-supported seats, with decks
// chosen so that every skill of the shipped VS cards comes into play. Each match must reach every seat's
// result without an engine error, with both seats agreeing on the results and the server agreeing with
// both on where every card lies; across the named seeds every skill must have taken effect at least once:
// seen in an envelope the server delivered (the skill's own action, addressed to the skill) or, for the
// skills that send no action, in a tip a seat showed.

#include "engine/server/ASOfflineMatch.h"

#include <climits>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/cards/CardPileBase.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASPlayer.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace GameplayEngine {
namespace {

using Json = nlohmann::ordered_json;
using Deck = std::vector<std::pair<std::string, int32_t>>;

// A tip as a pattern over the texts a seat's tip history holds: the key's text with every placeholder
// open, except those given a fixed value.
std::regex TipPattern(const std::string& key, const std::map<int, std::string>& fixed = {}) {
    const std::string text = MessageReader::GetMessageEntity(key).mText;
    std::string pattern;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            const std::size_t close = text.find('}', i);
            if (close != std::string::npos) {
                const int index = std::stoi(text.substr(i + 1, close - i - 1));
                auto value = fixed.find(index);
                pattern += value != fixed.end() ? value->second : std::string(".*");
                i = close;
                continue;
            }
        }
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return std::regex(pattern);
}

// How a match shows that a skill took effect.
struct SkillSign {
    // An envelope of this action addressed to the skill's ID; for a pile removal it must name a card.
    std::string mAction;
    // Otherwise a tip of one of these keys on some seat (the acting seat's text or the other seat's).
    std::vector<std::string> mTipKeys;
    // Placeholders of the tips fixed to a value of the skill's attributes: placeholder index to key.
    std::map<int, std::string> mAttributeArgs;
};

// By skill class (the TYPE cell of the skill table).
const std::map<std::string, SkillSign>& SignsByClass() {
    static const std::map<std::string, SkillSign> signs{
        {"VSAuditSkill", {"VSAuditResultAction", {}, {}}},
        {"VSBeheadSkill", {"VSBeheadProcessAction", {}, {}}},
        {"VSPileCardRemoveASkill", {"VSPileCardRemoveAction", {}, {}}},
        {"VSRectifySkill", {"VSRectifyResultAction", {}, {}}},
        {"VSRobSkill", {"RobEndsAction", {}, {}}},
        {"VSSlutSkill", {"VSSlutResultAction", {}, {}}},
        {"VSExpeditionSkill", {"VSExpeditionResultAction", {}, {}}},
        {"VSInspectSkill", {"VSInspectResultAction", {}, {}}},
        {"VSReviveSkill", {"VSReviveResultAction", {}, {}}},
        {"VSAssassinateSkill", {"VSPileCardRemoveAction", {}, {}}},
        {"VSHealSkill", {"", {"STRING_SKILL_VS_HEAL"}, {{1, "mIncreaseHP"}}}},
        {"VSRespectSkill", {"", {"STRING_SKILL_VS_RESPECT_OWNER", "STRING_SKILL_VS_RESPECT"}, {}}},
        {"VSPeopleRageSkill", {"", {"STRING_SKILL_VS_PEOPLE_RAGE_OWNER", "STRING_SKILL_VS_PEOPLE_RAGE"}, {}}},
        {"VSShameSkill", {"", {"STRING_SKILL_VS_SHAME_OWNER", "STRING_SKILL_VS_SHAME"}, {}}},
        {"VSProtectSkill", {"", {"STRING_SKILL_VS_PROTECT_OWNER", "STRING_SKILL_VS_PROTECT"}, {}}},
        {"VSSilentSkill", {"", {"STRING_SKILL_VS_SILENT_OWNER", "STRING_SKILL_VS_SILENT"}, {}}},
        {"VSScapegoatSkill", {"", {"STRING_SKILL_VS_SCAPEGOAT"}, {}}},
    };
    return signs;
}

// The value of an attribute in a skill's attribute cell ("key:value;..."), empty without it.
std::string AttributeValue(const ClassicSkillInfo& skill, const std::string& key) {
    std::stringstream items(skill.mAttributesInfo);
    std::string item;
    while (std::getline(items, item, ';')) {
        const auto colon = item.find(':');
        if (colon != std::string::npos && item.substr(0, colon) == key) {
            return item.substr(colon + 1);
        }
    }
    return std::string();
}

// Every skill the VS cards of the loaded card table name, by skill ID.
std::map<std::string, const ClassicSkillInfo*> ShippedVSCardSkills() {
    std::map<std::string, const ClassicSkillInfo*> skills;
    for (const ClassicCardBaseInfo* record : ClassicCardInfoReader::GetTypeSpecificCardInfoList()) {
        if (record == nullptr || !record->IsVSCard()) {
            continue;
        }
        for (const ClassicSkillInfo* skill : record->mSkillList) {
            if (skill != nullptr) {
                skills[skill->mPropertyID] = skill;
            }
        }
    }
    return skills;
}

// The skill IDs whose sign one finished match shows.
std::set<std::string> FiredSkills(const ASOfflineMatch& match,
                                  const std::map<std::string, const ClassicSkillInfo*>& skills) {
    std::set<std::string> fired;
    std::vector<std::string> tips;
    for (const std::string& id : match.GetPlayerIDs()) {
        for (const Json& envelope : match.Delivered(id)) {
            const std::string target = envelope.value("TargetID", std::string());
            auto skill = skills.find(target);
            if (skill == skills.end()) {
                continue;
            }
            auto sign = SignsByClass().find(skill->second->GetTypeName());
            if (sign == SignsByClass().end() ||
                sign->second.mAction != envelope.value("Action", std::string())) {
                continue;
            }
            const Json& content = envelope.contains("Content") ? envelope["Content"] : Json::object();
            if (sign->second.mAction == "VSPileCardRemoveAction" &&
                content.value("RemovedCardList", Json::array()).empty()) {
                continue;
            }
            fired.insert(target);
        }
        std::shared_ptr<GameplayInstance> instance = match.GetInstance(id);
        GameplayEngine::EngineStateGuard lock(instance->GetEngineStateLock());
        if (TipMessageCollection* collection = instance->GetTipMessageCollection()) {
            for (const std::string& text : collection->GetHistoryMessages(INT_MAX)) {
                tips.push_back(text);
            }
        }
    }
    for (const auto& [skillID, skill] : skills) {
        auto sign = SignsByClass().find(skill->GetTypeName());
        if (sign == SignsByClass().end() || sign->second.mTipKeys.empty()) {
            continue;
        }
        std::map<int, std::string> fixed;
        for (const auto& [index, key] : sign->second.mAttributeArgs) {
            fixed[index] = AttributeValue(*skill, key);
        }
        for (const std::string& key : sign->second.mTipKeys) {
            const std::regex pattern = TipPattern(key, fixed);
            for (const std::string& text : tips) {
                if (std::regex_match(text, pattern)) {
                    fired.insert(skillID);
                    break;
                }
            }
        }
    }
    return fired;
}

// Where the cards lie at the end, by place ("<scene>/<player>", "discard/<player>", "hand/<player>"), as
// the server holds them and as one seat's instance does. The skills move cards between hands, locations
// and discard piles (and win cards over on a location); the server must follow every one of them.
using CardPlaces = std::map<std::string, std::set<std::string>>;

void AddCards(CardPlaces& places, const std::string& place, const std::vector<Cards::ICard*>& cards) {
    std::set<std::string>& ids = places[place];
    for (const Cards::ICard* card : cards) {
        ids.insert(card->GetPropertyID());
    }
}

CardPlaces ServerCardPlaces(const ASOfflineMatch& match) {
    CardPlaces places;
    auto* manager = dynamic_cast<AIServerManager*>(match.GetServer()->GetAIServerManager());
    if (manager == nullptr) {
        return places;
    }
    for (const std::string& id : match.GetPlayerIDs()) {
        ASPlayerBase* player = manager->GetPlayerByID(id);
        if (player == nullptr) {
            continue;
        }
        AddCards(places, "hand/" + id, player->GetHandCardList());
        AddCards(places, "discard/" + id, player->GetDiscardCardDeck().GetCardList());
        for (const auto& scene : manager->GetScenePiles()) {
            AddCards(places, scene->GetID() + "/" + id, scene->GetPlayerCardsOnScene(player));
        }
    }
    return places;
}

// The seat's view of every seat's board and discard pile, and of its own hand.
CardPlaces SeatCardPlaces(const ASOfflineMatch& match, const std::string& seatID) {
    CardPlaces places;
    std::shared_ptr<GameplayInstance> instance = match.GetInstance(seatID);
    GameplayEngine::EngineStateGuard lock(instance->GetEngineStateLock());
    auto* manager = dynamic_cast<VSGameplayManager*>(instance->GetGameplayManager());
    if (manager == nullptr) {
        return places;
    }
    for (const std::string& id : match.GetPlayerIDs()) {
        auto* player =
            dynamic_cast<PlayerBase*>(instance->GetKeyDictHandler()->GetRegisteredComponent(id, true));
        if (player == nullptr) {
            continue;
        }
        if (id == seatID) {
            AddCards(places, "hand/" + id, player->GetHandCardPile()->GetPlayerCards(player));
        }
        AddCards(places, "discard/" + id, player->GetDiscardPile()->GetPlayerCards(player));
        for (ScenePileBase* scene : manager->GetScenePileList()) {
            AddCards(places, scene->GetID() + "/" + id, scene->GetPlayerCards(player));
        }
    }
    return places;
}

// One match of the table: its seed and each seat's deck.
struct SkillMatch {
    const char* mName;
    int32_t mSeed;
    Deck mDeck100;
    Deck mDeck200;
};

// Board skills: the activated skills and the cards they act on.
const Deck BOARD_DECK{{"VSDowagerCard", 1}, {"VSKingCard", 1},         {"VSDukeCard", 1},
                      {"VSQueenCard", 1},   {"VSBaronCard", 1},        {"VSConsortCard", 1},
                      {"VSEunuchCard", 1},  {"VSGeneralQinCard", 1},   {"VSGeneralCard", 1},
                      {"TessalyCard", 1},   {"VSPeopleFemaleCard", 2}, {"VSSlaveFemaleCard", 1},
                      {"VSMaidCard", 1},    {"VSSlaveMaleCard", 1}};
// Enter skills: played onto a location, or reaching the discard pile.
const Deck ENTER_DECK{{"VSPrinceCard", 1},    {"VSMayorCard", 1},        {"VSPhysicianCard", 1},
                      {"VSPriestCard", 1},    {"VSPrinceQinCard", 1},    {"VSConsortQinCard", 1},
                      {"VSQueenQinCard", 1},  {"VSPhysicianQinCard", 1}, {"IlvaneCard", 1},
                      {"PellamyCard", 1},     {"VSAssassinCard", 1},     {"VSPeopleMaleCard", 2},
                      {"VSSlaveMaleCard", 1}, {"VSPeopleFemaleCard", 1}};
// Hold skills and the hand removals: scapegoats and commoners against audits and levies.
const Deck HOLD_DECK{{"VSMaidCard", 3},       {"SorrinCard", 1},         {"PellamyCard", 1},
                     {"VSPeopleMaleCard", 2}, {"VSPeopleFemaleCard", 2}, {"VSDowagerQinCard", 1},
                     {"VSGuardCard", 1},      {"VSKingQinCard", 1},      {"VSQueenCard", 1},
                     {"VSConsortCard", 1},    {"VSPrinceCard", 1}};
const Deck LEVY_DECK{{"VSBaronQinCard", 3}, {"VSEunuchCard", 2},     {"VSDowagerCard", 1},
                     {"VSKingQinCard", 1},  {"VSPeopleMaleCard", 2}, {"VSPeopleFemaleCard", 2},
                     {"VSAssassinCard", 1}, {"VSDukeCard", 1},       {"VSSlaveMaleCard", 1},
                     {"VSGuardCard", 1}};

// Levies and robberies against a hoarder: cards of equal HP can be played only one a turn (each further
// card of a turn needs less HP), so the hoarder's hand fills with the commoners a levy takes, and the
// maids on its board take their place.
const Deck LEVY_ROB_DECK{{"VSBaronQinCard", 3}, {"VSBaronCard", 2},     {"IlvaneCard", 1},
                         {"VSEunuchCard", 1},   {"VSSlaveMaleCard", 2}, {"VSPeopleFemaleCard", 2},
                         {"VSGuardCard", 1},    {"VSDukeCard", 1}};
const Deck HOARD_DECK{{"VSPeopleMaleCard", 4},
                      {"VSPeopleFemaleCard", 4},
                      {"VSMaidCard", 2},
                      {"VSSlaveFemaleCard", 2},
                      {"PellamyCard", 1}};

const std::vector<SkillMatch>& SkillMatches() {
    static const std::vector<SkillMatch> matches{
        {"board_1", 11, BOARD_DECK, BOARD_DECK},    {"board_2", 12, BOARD_DECK, BOARD_DECK},
        {"enter_1", 21, ENTER_DECK, ENTER_DECK},    {"enter_2", 22, ENTER_DECK, BOARD_DECK},
        {"hold_1", 31, HOLD_DECK, LEVY_DECK},       {"hold_2", 32, LEVY_DECK, HOLD_DECK},
        {"hoard_1", 41, LEVY_ROB_DECK, HOARD_DECK}, {"hoard_2", 42, HOARD_DECK, LEVY_ROB_DECK},
    };
    return matches;
}

std::vector<OfflineSeat> Seats(const SkillMatch& table) {
    std::vector<OfflineSeat> seats(2);
    seats[0].mPlayerID = "100";
    seats[0].mDeck = table.mDeck100;
    seats[1].mPlayerID = "200";
    seats[1].mDeck = table.mDeck200;
    return seats;
}

class ASOfflineVSMatchSkillsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VSMatchTest::LoadVSTables();
        QVExceptionWorker::RestException();
        mWaitTicks = QVSettings::GAME_WAIT_RESULT_TIME.exchange(3);
        // The skills are under test, not the computer's present choice: no look-ahead roll-outs.
        SettingsReader::AddExtraSettings("AI_LOOK_AHEAD_COUNT,0\n");
        // The seeds were chosen for the deals they give, each skill firing in one of them.
        SettingsReader::AddExtraSettings("TEST_OPEN_DEAL,1\n");
    }
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        QVSettings::GAME_WAIT_RESULT_TIME.store(mWaitTicks);
        QVExceptionWorker::RestException();
    }

    int mWaitTicks = 0;
};

TEST_F(ASOfflineVSMatchSkillsTest, EveryShippedSkillFiresAcrossTheSeedsAndEveryMatchEnds) {
    const auto skills = ShippedVSCardSkills();
    ASSERT_FALSE(skills.empty());
    for (const auto& [skillID, skill] : skills) {
        EXPECT_TRUE(SignsByClass().count(skill->GetTypeName()) > 0)
            << skillID << " of class " << skill->GetTypeName() << " has no sign to look for";
    }
    std::map<std::string, std::vector<std::string>> firedIn;
    std::map<std::string, std::vector<std::string>> skipsIn;
    for (const SkillMatch& table : SkillMatches()) {
        SCOPED_TRACE(table.mName);
        QVExceptionWorker::RestException();
        ASOfflineMatch match;
        match.StartFromJson(
            ASOfflineMatch::VSSetUpEnvelope(Seats(table), ASOfflineMatch::DefaultVSScenes(), table.mSeed),
            {"100", "200"});
        ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(60))) << match.Describe();
        EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException)
            << QVExceptionWorker::PeekException().mQVExceptionMessage;
        const auto reference = match.ResultsSeenBy("100");
        EXPECT_EQ(reference.size(), 2u);
        EXPECT_EQ(match.ResultsSeenBy("200").size(), reference.size());
        for (const auto& [player, result] : match.ResultsSeenBy("200")) {
            ASSERT_TRUE(reference.count(player) > 0) << player;
            EXPECT_EQ(reference.at(player).mIsWinner, result.mIsWinner) << player;
            EXPECT_EQ(reference.at(player).mResultHP, result.mResultHP) << player;
        }
        for (const std::string& skillID : FiredSkills(match, skills)) {
            firedIn[skillID].push_back(table.mName);
        }
        // Read after the delivery logs, which the server thread fills under their lock once it has handled
        // an action: the server's piles are read after its last change.
        const CardPlaces server = ServerCardPlaces(match);
        for (const std::string& id : match.GetPlayerIDs()) {
            for (const auto& [place, cards] : SeatCardPlaces(match, id)) {
                auto held = server.find(place);
                EXPECT_EQ(held != server.end() ? held->second : std::set<std::string>(), cards)
                    << "the server (left) and " << id << " (right) on " << place;
            }
        }
        for (const std::string& id : match.GetPlayerIDs()) {
            for (const Json& envelope : match.Delivered(id)) {
                const std::string action = envelope.value("Action", std::string());
                if (action == "PlayerSkipSkillAction" || action == "SceneTargetCancelled") {
                    skipsIn[action].push_back(table.mName);
                }
            }
        }
        match.Stop();
    }
    // The skip variants went through the server as well, in matches that then ran to their results: a
    // skill skipped for want of a candidate, and a scene choice cancelled with the skip button.
    EXPECT_FALSE(skipsIn["PlayerSkipSkillAction"].empty());
    EXPECT_FALSE(skipsIn["SceneTargetCancelled"].empty());
    std::string summary;
    for (const auto& [skillID, names] : firedIn) {
        summary += "\n  " + skillID + ":";
        for (const std::string& name : names) {
            summary += " " + name;
        }
    }
    for (const auto& [skillID, skill] : skills) {
        EXPECT_TRUE(firedIn.count(skillID) > 0) << skillID << " never fired; fired:" << summary;
    }
}

} // namespace
} // namespace GameplayEngine
