/*
 * Declares the value types for cards, card groups, card collections, story progress and text
 * styles that are exchanged as JSON. A StandardCardGroup contains its StandardCardGroupCards,
 * which contains the LeaderCards, so copying a group copies all its slots. Slots hold UUID strings
 * and not cards, so a group can name a card that the current card list lacks. The JSON library is
 * only forward declared here; code that calls the JSON methods needs its full header.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/foundation/WordParser.h"

namespace GameplayEngine {
class ClassicCardBaseInfo;
}

namespace PalaceClient {

// Sort criteria of the card list and their direction.
enum class CardGroupOrderingCriteria : int {
    // CompareTo() and SortByCriteria() take these numbers as a plain int, and CriterionName() uses
    // them as an array index. A new value needs a name and a wider bound there as well.
    By_HP = 0,
    By_Battle_Power = 1,
    By_Class = 2,
    By_Obey = 3,
    By_Attack = 4,
    By_Recover = 5,
    By_Locked = 6,
    By_Starred = 7
};
enum class CardGroupDisplayOrdering : int { Increasing = 0, Decreasing = 1 };
// Which kind of card a card group place accepts.
enum class AcceptedCardType : int { Leader = 0, NormalCharacter = 1, Scene = 2, All = 3, NULL_TYPE = 4 };
const char* AcceptedCardTypeName(AcceptedCardType type);

// One owned card.
struct CardDataContent {
    int32_t typeId = 0;
    // An empty optional and an empty string are different states: ToJson() writes null for the
    // first and "" for the second.
    std::optional<std::string> UUID;
    bool locked = false;
    bool stared = false;

    CardDataContent() = default;
    CardDataContent(int32_t type, std::string uuid, bool isLocked, bool isStarred)
        : typeId(type), UUID(std::move(uuid)), locked(isLocked), stared(isStarred) {}

    std::string GetDebugPrint() const;
    const GameplayEngine::ClassicCardBaseInfo* GetCardBaseInfo() const;
    bool IsValidUUID() const;
    // Compares identity, not content: two cards without a UUID are equal whatever their types.
    bool Equals(const CardDataContent& other) const { return UUID == other.UUID; }
    int CompareTo(const CardDataContent& other, int criterion, CardGroupDisplayOrdering ordering) const;

    static CardDataContent FromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json ToJson() const;
};

// The "getcardinfo" answer read as a whole.
struct CardListInformation {
    std::vector<CardDataContent> data;
    std::string result;

    // Raises std::runtime_error for a text that is not a JSON object.
    static CardListInformation CreateFromJSON(const std::string& text);
    std::string SaveToString() const;
    // An unknown criterion does not raise; each comparison then logs a line and counts the pair as
    // equal.
    void SortByCriteria(int criterion, CardGroupDisplayOrdering ordering);
    // The card of a UUID, or none.
    const CardDataContent* Find(const std::string& uuid) const;
};

struct LeaderCards {
    // Bounds the search for a free place in ReplaceCard(). A list read from JSON is not cut to
    // this length.
    static constexpr std::size_t MAX_LEADER_CARD_COUNT = 3;
    // Slots by position. A vacated slot stays in the vector as an empty string, so later slots do
    // not move.
    std::vector<std::string> mLeaderCards;

    std::vector<std::string> GetAllLeadCardIDs() const;
    // Counts filled slots only: A, empty, C gives 2.
    std::size_t GetAvailableCardCount() const { return GetAllLeadCardIDs().size(); }
    std::vector<CardDataContent> GetAllLeadCardContents() const;
    bool HasCard(const std::string& uuid) const;
    // An empty old UUID adds the replacement at the first free place; otherwise the first slot holding
    // the old UUID takes it (none empties the slot). Nothing placed logs the failure assertion.
    bool ReplaceCard(const std::string& oldUuid, const std::optional<std::string>& replacement);
};

struct StandardCardGroupCards {
    LeaderCards mandatoryCards;
    std::vector<std::string> otherCards;
    // Selects the required card count: 0 for 7 cards, 1 for 15.
    int32_t cardSetType = 1;
    bool isValidSet = false;
    bool isDefaultSet = false;

    std::vector<std::string> GetAllOtherCardIDs() const;
    std::vector<CardDataContent> GetAllOtherCardContents() const;
    bool HasCard(const std::string& uuid) const;
    static StandardCardGroupCards CreateFromJSON(const std::string& text);
    static StandardCardGroupCards FromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json ToJson() const;
    std::string SaveToString() const;
};

struct StandardCardGroup {
    // A key for WordParser::getMessage(), not text to display.
    static constexpr const char* CardGroupDisplayKey = "CARD_GROUP";
    StandardCardGroupCards Cards;
    std::string UUID;

    int32_t GetCardSetType() const { return Cards.cardSetType; }
    std::vector<std::string> AllCardsIds() const;
    int GetTotalRequiredCardCount() const;
    int GetLeftOverCardCount() const;
    std::string GetCardGroupName(int number) const;
    bool ReplaceCard(const CardDataContent* oldCard, const CardDataContent* replacingCard,
                     AcceptedCardType acceptedType);

    static StandardCardGroup CreateFromJSON(const std::string& text);
    static StandardCardGroup FromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json ToJson() const;
    std::string SaveToString() const;
};

// The "getcardgroups" answer.
struct GetCardGroupResponse {
    std::vector<StandardCardGroup> data;
    static GetCardGroupResponse CreateFromJSON(const std::string& text);
};

struct SinglePlayerCardCollection {
    std::string Type;
    int32_t Level = 0;
    int32_t Count = 0;
};

struct PlayerCardCollectionList {
    std::vector<SinglePlayerCardCollection> PlayerCardCollection;
    std::string JsonToString() const;
};

struct StoryModeRecord_characterFavorabilityDegree {
    std::string character;
    int32_t favorLevel = 0;
};

struct StoryModeRecord_checkPointScore {
    int32_t checkPointNumber = 0;
    int32_t score = 0;
    std::string savingTime;
    int32_t crisisDegree = 0;
    // Unset means the record had no list, which is kept apart from an empty list when the record
    // is saved.
    std::optional<std::vector<StoryModeRecord_characterFavorabilityDegree>> characterFavorabilityList;
};

struct StoryModeRecordStore {
    int32_t currentCheckPoint = 0;
    std::vector<StoryModeRecord_checkPointScore> checkPointList;

    // An empty text raises std::invalid_argument (the story scene starts a new record then).
    static StoryModeRecordStore CreateFromJSON(const std::string& text);
    std::string JsonToString() const;
};

struct StoryModeRecord {
    static constexpr int DEFAULT_LAST_STORY_LEVEL = 9;
    StoryModeRecordStore mStoreRecords;
    // Levels for the current story level, one per character. SetSavedPreviousLevelRecord()
    // rebuilds the map on each change of level.
    std::map<std::string, int32_t> mFavorabilityDegree;
    // Input to GenerateNewFavorability(); the methods here read it but do not fill it.
    std::map<std::string, int32_t> mSavedfavorabilityDegree;
    // It starts at 0, so a path with level 0 counts as already current and changes nothing on a
    // new record.
    int32_t mCurrentLevel = 0;
    int32_t mCrisisLevel = 0;

    static std::optional<int> GetLevel(const std::string& path);
    void SetSavedPreviousLevelRecord(const std::string& path);
    // Call this after SetSavedPreviousLevelRecord() when both are needed: a change of level clears
    // the map and would discard an earlier merge.
    void GenerateNewFavorability();
};

// The text style of the announcement board.
struct Style {
    std::optional<std::string> font = std::string("syht");
    std::optional<std::string> color = std::string("0xffffff");
    int32_t size = 50;
    std::optional<std::string> type = std::string("normal");
    std::optional<std::string> align = std::string("left");

    // These checks ask whether a value is present, not whether it is usable: an empty font name
    // still passes.
    bool IsFont() const { return font.has_value(); }
    bool IsColor() const { return color.has_value(); }
    // The size has no unset state, so zero and negative numbers count as not given.
    bool IsSize() const { return size > 0; }
    bool IsType() const { return type.has_value(); }
    bool IsAlign() const { return align.has_value(); }
    static Style FromJson(const nlohmann::ordered_json& json);
};

} // namespace PalaceClient
