/*
 * Converts owned cards, card groups, story records and text styles between JSON and plain structs,
 * and holds the rules for sorting cards, filling group slots and carrying story progress forward.
 * Reading is lenient below the top level: a missing or mistyped field takes its default, while a
 * text that is not a JSON object raises. Groups refer to their cards by UUID, and an empty string
 * marks a vacated slot. Card contents are looked up in the list DataCtr currently holds, so that
 * list has to be loaded before a group's cards can be resolved.
 */
#include "client/foundation/CardRecords.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;

namespace {

Json ParseObject(const std::string& text, const char* what) {
    // With exceptions switched off, a syntax error gives a discarded value, which is_object()
    // rejects. Broken text and a valid array or number therefore end in the same exception.
    Json json = Json::parse(text, nullptr, false);
    if (!json.is_object())
        throw std::runtime_error(std::string("The text is not a JSON object of ") + what);
    return json;
}

// Absent, null and unconvertible fields all give the fallback. find() on a value that is not an
// object returns end(), so callers may pass array entries unchecked. A list converts as a whole:
// one entry that is not a string makes a string list fall back entirely.
template <class T>
T Field(const Json& json, const char* key, T fallback) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return fallback;
    try {
        return found->get<T>();
    } catch (const Json::exception&) {
        return fallback;
    }
}

// Order and duplicates are kept, but positions in the result no longer match slot numbers once a
// vacated slot has been dropped.
std::vector<std::string> NonEmpty(const std::vector<std::string>& entries) {
    std::vector<std::string> ids;
    for (const std::string& entry : entries) {
        if (!entry.empty())
            ids.push_back(entry);
    }
    return ids;
}

// Returns copies in the order of the entries. A UUID the list does not hold is skipped, and a list
// not yet loaded gives an empty result, so there can be fewer cards than filled slots.
std::vector<CardDataContent> LookUp(const std::vector<std::string>& entries) {
    std::vector<CardDataContent> cards;
    const auto& list = DataCtr::Instance().CurrentCardListInformation;
    if (!list)
        return cards;
    for (const std::string& uuid : NonEmpty(entries)) {
        if (const CardDataContent* card = list->Find(uuid))
            cards.push_back(*card);
    }
    return cards;
}

const char* CriterionName(int criterion) {
    static const char* const names[] = {"By_HP",     "By_Battle_Power", "By_Class",  "By_Obey",
                                        "By_Attack", "By_Recover",      "By_Locked", "By_Starred"};
    // The bounds have to follow both the array and CardGroupOrderingCriteria. A null name is how
    // CompareTo() recognises an unknown criterion.
    return criterion >= 0 && criterion <= 7 ? names[criterion] : nullptr;
}

// Comparing instead of subtracting cannot overflow, and it keeps the answer to -1, 0 or 1, which
// CompareTo() can negate.
int Compare(int64_t a, int64_t b) {
    return a > b ? 1 : a < b ? -1 : 0;
}

} // namespace

const char* AcceptedCardTypeName(AcceptedCardType type) {
    switch (type) {
    case AcceptedCardType::Leader:
        return "Leader";
    case AcceptedCardType::NormalCharacter:
        return "NormalCharacter";
    case AcceptedCardType::Scene:
        return "Scene";
    case AcceptedCardType::All:
        return "All";
    case AcceptedCardType::NULL_TYPE:
        return "NULL";
    }
    // Reached only for a number cast to the enum that matches none of its values.
    return "NULL";
}

std::string CardDataContent::GetDebugPrint() const {
    return GameplayEngine::QVString::Format("{0}-{1}", {UUID.value_or(""), static_cast<int64_t>(typeId)});
}

const GameplayEngine::ClassicCardBaseInfo* CardDataContent::GetCardBaseInfo() const {
    return GameplayEngine::ClassicCardInfoReader::GetCardInfo(typeId);
}

bool CardDataContent::IsValidUUID() const {
    return UUID.has_value() && *UUID != WordParser::CARD_HIDDEN_UUID && *UUID != WordParser::CARD_DUMMY_UUID;
}

// The locked and starred flags live on the card itself, while the other criteria need the base
// info of both type ids. The direction only flips the sign at the end, so cards that tie in one
// direction also tie in the other.
int CardDataContent::CompareTo(const CardDataContent& other, int criterion,
                               CardGroupDisplayOrdering ordering) const {
    const char* name = CriterionName(criterion);
    if (!name) {
        QVLogger::Info("Unknown criteria: " + std::to_string(criterion) + ". Skip sorting");
        return 0;
    }
    const GameplayEngine::ClassicCardBaseInfo* mine = GetCardBaseInfo();
    const GameplayEngine::ClassicCardBaseInfo* theirs = other.GetCardBaseInfo();
    int result = 0;
    switch (static_cast<CardGroupOrderingCriteria>(criterion)) {
    case CardGroupOrderingCriteria::By_Locked:
        // Increasing puts unlocked cards first: locked against unlocked gives 1, which Decreasing
        // turns into -1.
        result = locked == other.locked ? 0 : locked ? 1 : -1;
        break;
    case CardGroupOrderingCriteria::By_Starred:
        result = stared == other.stared ? 0 : stared ? 1 : -1;
        break;
    default:
        // The cases below dereference both pointers, so a type id without base info has to leave
        // before them.
        if (!mine || !theirs)
            break;
        switch (static_cast<CardGroupOrderingCriteria>(criterion)) {
        case CardGroupOrderingCriteria::By_HP:
        case CardGroupOrderingCriteria::By_Battle_Power:
            result = Compare(mine->mHP, theirs->mHP);
            break;
        case CardGroupOrderingCriteria::By_Obey:
            result = Compare(mine->mLoyalty, theirs->mLoyalty);
            break;
        case CardGroupOrderingCriteria::By_Attack:
            result = Compare(mine->mAttack, theirs->mAttack);
            break;
        case CardGroupOrderingCriteria::By_Recover:
            result = Compare(mine->mRecover, theirs->mRecover);
            break;
        case CardGroupOrderingCriteria::By_Class: {
            const int order = mine->mCardType.compare(theirs->mCardType);
            result = order > 0 ? 1 : order < 0 ? -1 : 0;
            break;
        }
        default:
            break;
        }
    }
    return ordering == CardGroupDisplayOrdering::Decreasing ? -result : result;
}

CardDataContent CardDataContent::FromJson(const Json& json) {
    CardDataContent card;
    card.typeId = Field<int32_t>(json, "typeId", 0);
    // There is no default text for the UUID: a missing, null or non-string value leaves the
    // optional empty, and ToJson() writes that back as null.
    if (json.contains("UUID") && json["UUID"].is_string())
        card.UUID = json["UUID"].get<std::string>();
    card.locked = Field<bool>(json, "locked", false);
    card.stared = Field<bool>(json, "stared", false);
    return card;
}

Json CardDataContent::ToJson() const {
    Json json;
    json["typeId"] = typeId;
    json["UUID"] = UUID ? Json(*UUID) : Json(nullptr);
    json["locked"] = locked;
    json["stared"] = stared;
    return json;
}

// Entries of data that are not objects are dropped, whereas an object with missing fields still
// becomes a card with defaults. A missing data array gives an empty list, not an error.
CardListInformation CardListInformation::CreateFromJSON(const std::string& text) {
    const Json json = ParseObject(text, "the card list");
    CardListInformation list;
    if (json.contains("data") && json["data"].is_array()) {
        for (const Json& card : json["data"]) {
            if (card.is_object())
                list.data.push_back(CardDataContent::FromJson(card));
        }
    }
    list.result = Field<std::string>(json, "result", "");
    return list;
}

// The keys come out in the order they are assigned here, because ordered_json keeps insertion
// order. dump() raises for a string that is not valid UTF-8.
std::string CardListInformation::SaveToString() const {
    Json json;
    json["data"] = Json::array();
    for (const CardDataContent& card : data)
        json["data"].push_back(card.ToJson());
    json["result"] = result;
    return json.dump();
}

// Sorts in place, so a pointer obtained from Find() earlier may afterwards refer to a different
// card. Cards that compare equal may change places, as std::sort is not stable.
void CardListInformation::SortByCriteria(int criterion, CardGroupDisplayOrdering ordering) {
    std::sort(data.begin(), data.end(), [&](const CardDataContent& a, const CardDataContent& b) {
        return a.CompareTo(b, criterion, ordering) < 0;
    });
}

// The pointer leads into data and must not be kept across a change to that vector. The search is
// linear, the first match wins, and cards without a UUID are passed over.
const CardDataContent* CardListInformation::Find(const std::string& uuid) const {
    for (const CardDataContent& card : data) {
        if (card.UUID && *card.UUID == uuid)
            return &card;
    }
    return nullptr;
}

std::vector<std::string> LeaderCards::GetAllLeadCardIDs() const {
    return NonEmpty(mLeaderCards);
}

std::vector<CardDataContent> LeaderCards::GetAllLeadCardContents() const {
    return LookUp(mLeaderCards);
}

// Searches the raw slots, so an empty uuid matches a vacated slot.
bool LeaderCards::HasCard(const std::string& uuid) const {
    return std::find(mLeaderCards.begin(), mLeaderCards.end(), uuid) != mLeaderCards.end();
}

bool LeaderCards::ReplaceCard(const std::string& oldUuid, const std::optional<std::string>& replacement) {
    bool placed = false;
    if (oldUuid.empty()) {
        // Slots are tried from the left, and the first step past the end of the vector appends.
        // With A, empty, C a new B goes to index 1; with only A it is appended at index 1; with
        // three filled slots nothing is placed.
        for (std::size_t index = 0; index < MAX_LEADER_CARD_COUNT && !placed; ++index) {
            if (index < mLeaderCards.size()) {
                if (mLeaderCards[index].empty()) {
                    mLeaderCards[index] = replacement.value_or("");
                    placed = true;
                }
            } else {
                mLeaderCards.push_back(replacement.value_or(""));
                placed = true;
            }
        }
    } else {
        auto slot = std::find(mLeaderCards.begin(), mLeaderCards.end(), oldUuid);
        if (slot != mLeaderCards.end()) {
            *slot = replacement.value_or("");
            placed = true;
        }
    }
    if (!placed) {
        std::string slots;
        // The separator stands before each slot but the first, so a vacated slot stays visible in
        // the message, as in "A;;C".
        for (std::size_t i = 0; i < mLeaderCards.size(); ++i)
            slots += (i ? ";" : "") + mLeaderCards[i];
        QVException::ASSERT(false, GameplayEngine::QVString::Format(
                                       "ReplaceCard {0} failed! LeaderCard {1}, originalCardID is {2}",
                                       {replacement.value_or(""), slots, oldUuid}));
    }
    return placed;
}

std::vector<std::string> StandardCardGroupCards::GetAllOtherCardIDs() const {
    return NonEmpty(otherCards);
}

std::vector<CardDataContent> StandardCardGroupCards::GetAllOtherCardContents() const {
    return LookUp(otherCards);
}

bool StandardCardGroupCards::HasCard(const std::string& uuid) const {
    return mandatoryCards.HasCard(uuid) ||
           std::find(otherCards.begin(), otherCards.end(), uuid) != otherCards.end();
}

// The fallbacks repeat the member defaults, so an absent field and a value that is no object end
// the same way: set type 1 and both flags false.
StandardCardGroupCards StandardCardGroupCards::FromJson(const Json& json) {
    StandardCardGroupCards cards;
    if (!json.is_object())
        return cards;
    if (json.contains("mandatoryCards") && json["mandatoryCards"].is_object()) {
        cards.mandatoryCards.mLeaderCards =
            Field<std::vector<std::string>>(json["mandatoryCards"], "mLeaderCards", {});
    }
    cards.otherCards = Field<std::vector<std::string>>(json, "otherCards", {});
    cards.cardSetType = Field<int32_t>(json, "cardSetType", 1);
    cards.isValidSet = Field<bool>(json, "isValidSet", false);
    cards.isDefaultSet = Field<bool>(json, "isDefaultSet", false);
    return cards;
}

StandardCardGroupCards StandardCardGroupCards::CreateFromJSON(const std::string& text) {
    return FromJson(ParseObject(text, "a card group's cards"));
}

Json StandardCardGroupCards::ToJson() const {
    Json json;
    // The leader list sits one level down, matching the path FromJson() reads. Empty strings are
    // written too, so slot positions survive a round trip.
    json["mandatoryCards"] = {{"mLeaderCards", mandatoryCards.mLeaderCards}};
    json["otherCards"] = otherCards;
    json["cardSetType"] = cardSetType;
    json["isValidSet"] = isValidSet;
    json["isDefaultSet"] = isDefaultSet;
    return json;
}

std::string StandardCardGroupCards::SaveToString() const {
    return ToJson().dump();
}

// Leaders come first, then the other cards. Vacated slots are left out, so an index here is not a
// slot number.
std::vector<std::string> StandardCardGroup::AllCardsIds() const {
    std::vector<std::string> ids = Cards.mandatoryCards.GetAllLeadCardIDs();
    for (const std::string& id : Cards.GetAllOtherCardIDs())
        ids.push_back(id);
    return ids;
}

// Set type 0 needs 7 cards and type 1 needs 15, leaders included. An unknown type needs none.
int StandardCardGroup::GetTotalRequiredCardCount() const {
    return Cards.cardSetType == 0 ? 7 : Cards.cardSetType == 1 ? 15 : 0;
}

// Type 1 with 3 leader entries and 10 others leaves 15 - 3 - 10 = 2. The vector sizes are used,
// empty strings included, and the result is negative when there are more entries than the type
// requires.
int StandardCardGroup::GetLeftOverCardCount() const {
    return GetTotalRequiredCardCount() - static_cast<int>(Cards.mandatoryCards.mLeaderCards.size()) -
           static_cast<int>(Cards.otherCards.size());
}

// The name is built on each call and not stored, so it follows a change of language or of the
// default flag.
std::string StandardCardGroup::GetCardGroupName(int number) const {
    WordParser& words = WordParser::Instance();
    return GameplayEngine::QVString::Format("{0}{1}{2}",
                                            {words.getMessage(CardGroupDisplayKey),
                                             words.Geti18nNumber(number, words.GetCurrentLanguage()),
                                             std::string(Cards.isDefaultSet ? "★" : "")});
}

// Changes one slot among the leaders or the other cards, chosen by the accepted type. A null
// replacing card, or one without a UUID, vacates the slot by writing an empty string, which leaves
// the positions of the remaining cards alone. isValidSet keeps its value.
bool StandardCardGroup::ReplaceCard(const CardDataContent* oldCard, const CardDataContent* replacingCard,
                                    AcceptedCardType acceptedType) {
    QVLogger::InfoFormat("Replace card {0} with card {1} for card group {2}, acceptedCardType {3}",
                         oldCard ? oldCard->GetDebugPrint() : std::string("null"),
                         replacingCard ? replacingCard->GetDebugPrint() : std::string("null"), UUID,
                         std::string(AcceptedCardTypeName(acceptedType)));
    const std::optional<std::string> replacement = replacingCard ? replacingCard->UUID : std::nullopt;
    switch (acceptedType) {
    case AcceptedCardType::NormalCharacter:
        // Without an old card, or while the list is still empty, the new entry is appended. An old
        // card that has no UUID searches for the empty string and so matches the first vacated
        // slot.
        if (oldCard && !Cards.otherCards.empty()) {
            auto entry =
                std::find(Cards.otherCards.begin(), Cards.otherCards.end(), oldCard->UUID.value_or(""));
            if (entry == Cards.otherCards.end()) {
                QVException::ASSERT(false,
                                    GameplayEngine::QVString::Format("Card {0} not in the card group {1}",
                                                                     {oldCard->GetDebugPrint(), UUID}));
                return false;
            }
            *entry = replacement.value_or("");
        } else {
            Cards.otherCards.push_back(replacement.value_or(""));
        }
        return true;
    case AcceptedCardType::Leader:
        // A null old card and one without a UUID both become the empty string, which
        // LeaderCards::ReplaceCard() takes as a request for the first free place.
        return Cards.mandatoryCards.ReplaceCard(oldCard ? oldCard->UUID.value_or("") : std::string(),
                                                replacement);
    default:
        QVException::ASSERT(
            false, GameplayEngine::QVString::Format("ReplaceCard failed! Type {0} is not implemented!",
                                                    {std::string(AcceptedCardTypeName(acceptedType))}));
        return false;
    }
}

StandardCardGroup StandardCardGroup::FromJson(const Json& json) {
    StandardCardGroup group;
    if (!json.is_object())
        return group;
    // No type check is needed, since the nested FromJson() turns null or an array into a default
    // set.
    if (json.contains("Cards"))
        group.Cards = StandardCardGroupCards::FromJson(json["Cards"]);
    group.UUID = Field<std::string>(json, "UUID", "");
    return group;
}

StandardCardGroup StandardCardGroup::CreateFromJSON(const std::string& text) {
    return FromJson(ParseObject(text, "a card group"));
}

Json StandardCardGroup::ToJson() const {
    Json json;
    json["Cards"] = Cards.ToJson();
    json["UUID"] = UUID;
    return json;
}

std::string StandardCardGroup::SaveToString() const {
    return ToJson().dump();
}

GetCardGroupResponse GetCardGroupResponse::CreateFromJSON(const std::string& text) {
    const Json json = ParseObject(text, "the card group list");
    GetCardGroupResponse response;
    if (json.contains("data") && json["data"].is_array()) {
        // Unlike in the card list, entries that are not objects are kept as default groups, so
        // indexes match those of the answer.
        for (const Json& group : json["data"])
            response.data.push_back(StandardCardGroup::FromJson(group));
    }
    return response;
}

std::string PlayerCardCollectionList::JsonToString() const {
    Json json;
    json["PlayerCardCollection"] = Json::array();
    for (const SinglePlayerCardCollection& entry : PlayerCardCollection) {
        json["PlayerCardCollection"].push_back(
            {{"Type", entry.Type}, {"Level", entry.Level}, {"Count", entry.Count}});
    }
    return json.dump();
}

StoryModeRecordStore StoryModeRecordStore::CreateFromJSON(const std::string& text) {
    // The empty text has an exception type apart from the runtime_error for broken JSON, so a
    // caller can tell an absent record from an unreadable one.
    if (text.empty())
        throw std::invalid_argument("");
    const Json json = ParseObject(text, "the story record");
    StoryModeRecordStore store;
    store.currentCheckPoint = Field<int32_t>(json, "currentCheckPoint", 0);
    if (json.contains("checkPointList") && json["checkPointList"].is_array()) {
        // An entry that is not an object still becomes a record of defaults. This keeps the list
        // positions, which SetSavedPreviousLevelRecord() uses as its index.
        for (const Json& entry : json["checkPointList"]) {
            StoryModeRecord_checkPointScore point;
            point.checkPointNumber = Field<int32_t>(entry, "checkPointNumber", 0);
            point.score = Field<int32_t>(entry, "score", 0);
            point.savingTime = Field<std::string>(entry, "savingTime", "");
            point.crisisDegree = Field<int32_t>(entry, "crisisDegree", 0);
            if (entry.contains("characterFavorabilityList") &&
                entry["characterFavorabilityList"].is_array()) {
                // Creating the list before the loop keeps a present but empty list distinct from
                // an absent or null one. JsonToString() writes the first as an empty array and the
                // second as null.
                point.characterFavorabilityList.emplace();
                for (const Json& favour : entry["characterFavorabilityList"]) {
                    point.characterFavorabilityList->push_back({Field<std::string>(favour, "character", ""),
                                                                Field<int32_t>(favour, "favorLevel", 0)});
                }
            }
            store.checkPointList.push_back(std::move(point));
        }
    }
    return store;
}

std::string StoryModeRecordStore::JsonToString() const {
    Json json;
    json["currentCheckPoint"] = currentCheckPoint;
    json["checkPointList"] = Json::array();
    for (const StoryModeRecord_checkPointScore& point : checkPointList) {
        Json entry;
        entry["checkPointNumber"] = point.checkPointNumber;
        entry["score"] = point.score;
        entry["savingTime"] = point.savingTime;
        entry["crisisDegree"] = point.crisisDegree;
        if (point.characterFavorabilityList) {
            entry["characterFavorabilityList"] = Json::array();
            for (const auto& favour : *point.characterFavorabilityList) {
                entry["characterFavorabilityList"].push_back(
                    {{"character", favour.character}, {"favorLevel", favour.favorLevel}});
            }
        } else {
            entry["characterFavorabilityList"] = nullptr;
        }
        json["checkPointList"].push_back(entry);
    }
    return json.dump();
}

// Takes the first run of digits in the path: "ch12_3" gives 12, and a path without digits gives
// nothing.
std::optional<int> StoryModeRecord::GetLevel(const std::string& path) {
    std::size_t at = 0;
    // isdigit() is undefined for negative values other than EOF, and a plain char may be negative
    // for bytes above 127, hence the cast.
    while (at < path.size() && !std::isdigit(static_cast<unsigned char>(path[at])))
        ++at;
    if (at == path.size())
        return std::nullopt;
    int level = 0;
    // The limit stops the loop before another digit could overflow an int: the largest result is
    // 99999999 * 10 + 9 = 999999999, and further digits are ignored.
    while (at < path.size() && std::isdigit(static_cast<unsigned char>(path[at])) && level < 100000000) {
        level = level * 10 + (path[at] - '0');
        ++at;
    }
    return level;
}

// Loads the state a level starts with from an earlier checkpoint. Nothing changes when the path
// has no number, the level is already current, or its number is not below the checkpoint count.
void StoryModeRecord::SetSavedPreviousLevelRecord(const std::string& path) {
    const std::optional<int> level = GetLevel(path);
    if (!level)
        return;
    const int L = *level;
    if (L == mCurrentLevel || L >= static_cast<int>(mStoreRecords.checkPointList.size()))
        return;
    mCurrentLevel = L;
    // Cleared before loading, so characters missing from the checkpoint do not carry over from the
    // level played before.
    mFavorabilityDegree.clear();
    // Levels 0 and 1 have no earlier checkpoint: favourability stays empty and mCrisisLevel keeps
    // its value.
    if (L == 1 || L < 2)
        return;
    // Level 5 reads index 3, the fourth record, going by position and not by checkPointNumber. The
    // checks above keep the index from falling below 0 or past the end.
    const StoryModeRecord_checkPointScore& checkpoint = mStoreRecords.checkPointList[L - 2];
    mCrisisLevel = checkpoint.crisisDegree;
    if (checkpoint.characterFavorabilityList) {
        // A character named twice keeps its last level (the list is written from a map).
        for (const auto& favour : *checkpoint.characterFavorabilityList)
            mFavorabilityDegree[favour.character] = favour.favorLevel;
    }
}

// Raises levels and never lowers them: current 3 with saved 5 becomes 5, while current 3 with
// saved 2 stays 3. Characters found only in the saved map are added, and the saved map itself is
// unchanged.
void StoryModeRecord::GenerateNewFavorability() {
    for (const auto& [character, level] : mSavedfavorabilityDegree) {
        auto current = mFavorabilityDegree.find(character);
        if (current == mFavorabilityDegree.end() || current->second < level)
            mFavorabilityDegree[character] = level;
    }
}

// The fallbacks equal the member defaults of Style, so the two places must change together. Null
// and mistyped fields take them too, which means a style read here has a value in each optional
// field.
Style Style::FromJson(const Json& json) {
    Style style;
    if (!json.is_object())
        return style;
    style.font = Field<std::string>(json, "font", "syht");
    style.color = Field<std::string>(json, "color", "0xffffff");
    style.size = Field<int32_t>(json, "size", 50);
    style.type = Field<std::string>(json, "type", "normal");
    style.align = Field<std::string>(json, "align", "left");
    return style;
}

} // namespace PalaceClient
