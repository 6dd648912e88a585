/*
 * Builds the starting state of a match from a JSON set-up and writes it out again as seen by one
 * receiving player. Reading fills collection placeholders, checks the whole content, draws a
 * random numbering for the cards, and then builds players, decks, hands and scene piles in that
 * order. A reconnect follows the same path, but it restores its piles from a turn record through
 * an overridden step. Clones share the players and piles, and a copy needs its receiver set before
 * it can be written.
 */
#include "engine/server/ASMatchInitAction.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/FastRandom.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASCardBase.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"

REGISTER_ENGINE_ACTION(ASMatchInitAction)
REGISTER_ENGINE_ACTION(ASReconnectAction)

namespace GameplayEngine::Actions {

namespace {

using Json = nlohmann::ordered_json;

// Player IDs travel as decimal text and are written back as numbers, so only IDs that fit 32 bits
// are accepted.
int32_t PlayerIDAsInt(const std::string& id) {
    // The longest 32-bit number, -2147483648, has 11 characters. Refusing longer text here also
    // keeps std::stoll below from overflowing a 64-bit value.
    if (id.empty() || id.size() > 11) {
        throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits");
    }
    size_t start = id[0] == '-' ? 1 : 0;
    // A lone "-" has no digits, and std::stoll would answer it with an exception of its own
    // instead of this message.
    if (start == id.size()) {
        throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits");
    }
    // std::stoll stops at the first character that is not a digit, so without this loop "12a"
    // would be accepted as 12.
    for (size_t i = start; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') {
            throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits");
        }
    }
    long long value = std::stoll(id);
    // Eleven digits can still be too large: 99999999999 passes the length test and is refused
    // here.
    if (value < INT32_MIN || value > INT32_MAX) {
        throw QVException("Player ID \"" + id + "\" is not a decimal number that fits 32 bits");
    }
    // The seats get the ID back as a number, so "0100" would reach them as 100 and "-0" as 0: only the
    // number's own decimal text is an ID.
    if (std::to_string(value) != id) {
        throw QVException("Player ID \"" + id +
                          "\" is not written as its number is (no leading zeros, no \"-0\")");
    }
    return static_cast<int32_t>(value);
}

int32_t FreshSeed() {
    std::random_device device;
    return static_cast<int32_t>(device());
}

// The generator of the deal. The seats receive "RandSeed" for their own draws, so the deal must not come
// from it: a seat that knows the shuffle could rebuild every deck. A fresh 128-bit state is out of reach
// of a search; the override fixes it for a reproducible run and is never sent to a seat.
std::shared_ptr<FastRandom> MakeDealRandom() {
    // The lookup decides whether the override applies, not the value, so a deck seed of 0 can be
    // used as well.
    if (SettingsReader::GetTargetDict(ASMatchInitAction::OVERRIDE_DECK_SEED) != nullptr) {
        const int32_t seed = SettingsReader::GetInt(ASMatchInitAction::OVERRIDE_DECK_SEED, 0);
        // Mixed so that a deck seed equal to a match seed still deals apart from the seats' draws.
        std::uint32_t mixed = static_cast<std::uint32_t>(seed) ^ 0x9E3779B9u;
        // Each step can be undone in 32-bit arithmetic, because the multipliers are odd, so two
        // different deck seeds never mix to the same word.
        mixed = (mixed ^ (mixed >> 16)) * 0x85EBCA6Bu;
        mixed = (mixed ^ (mixed >> 13)) * 0xC2B2AE35u;
        mixed ^= mixed >> 16;
        return std::make_shared<FastRandom>(mixed, FastRandom::Y ^ static_cast<std::uint32_t>(seed),
                                            FastRandom::Z, FastRandom::W);
    }
    std::random_device device;
    std::uint32_t words[4] = {device(), device(), device(), device()};
    if ((words[0] | words[1] | words[2] | words[3]) == 0) {
        // The one state xorshift never leaves.
        words[0] = 1;
    }
    return std::make_shared<FastRandom>(words[0], words[1], words[2], words[3]);
}

// A whole number that fits 32 bits, as a set-up number must be.
std::optional<int32_t> Int32Of(const Json& value) {
    // A number written as 3.0 is parsed as floating point and is refused here, although its value
    // is whole.
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    // Unsigned values are tested in their own type first. Read as a signed number,
    // 18446744073709551615 would turn into -1 and pass the range test below.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        return number <= static_cast<uint64_t>(INT32_MAX)
                   ? std::optional<int32_t>(static_cast<int32_t>(number))
                   : std::nullopt;
    }
    const int64_t number = value.get<int64_t>();
    if (number < INT32_MIN || number > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(number);
}

using Fault = ASMatchInitAction::SetUpFault;

// Returns nothing when the number is acceptable, otherwise the fault. Both bounds are inclusive. A
// missing key is reported at the path of the object, a wrong value at the path of the key itself.
// The output is written only on success, so a caller's initial value survives an optional key that
// is absent.
std::optional<Fault> CheckNumber(const Json& object, const std::string& pointer, const char* key, int32_t low,
                                 int32_t high, bool required, int32_t* out = nullptr) {
    auto found = object.find(key);
    if (found == object.end()) {
        if (required) {
            return Fault{pointer, std::string("\"") + key + "\" is missing"};
        }
        return std::nullopt;
    }
    const std::optional<int32_t> value = Int32Of(*found);
    const std::string where = pointer + "/" + key;
    if (!value) {
        return Fault{where, std::string("\"") + key + "\" must be a whole number that fits 32 bits, got " +
                                found->dump()};
    }
    if (*value < low || *value > high) {
        return Fault{where, std::string("\"") + key + "\" must lie from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", got " + std::to_string(*value)};
    }
    if (out != nullptr) {
        *out = *value;
    }
    return std::nullopt;
}

// A card of the card table: a known class at a level the table holds.
std::optional<Fault> CheckCard(const Json& element, const std::string& pointer, std::string& key) {
    // The checks run from class to level to table entry, since the table can only be asked about a
    // known class and a valid number. The key is set only when all of them pass.
    auto type = element.find("Type");
    if (type == element.end() || !type->is_string()) {
        return Fault{pointer + "/Type", "\"Type\" must be the text of a card class, got " +
                                            (type == element.end() ? std::string("nothing") : type->dump())};
    }
    if (!ClassicCardInfoReader::GetCardTypeFromName(type->get<std::string>()).has_value()) {
        return Fault{pointer + "/Type",
                     "the card class \"" + type->get<std::string>() + "\" is not in the card table"};
    }
    int32_t level = 1;
    if (auto fault = CheckNumber(element, pointer, "Level", 1, INT32_MAX, true, &level)) {
        return fault;
    }
    // The table answers an unknown class and level with its default card, so comparing against
    // that card is how a missing level is noticed.
    if (ClassicCardInfoReader::GetCardInfo(type->get<std::string>(), level) ==
        ClassicCardBaseInfo::DEFAULT_CARD()) {
        return Fault{pointer + "/Level", "the card table has no " + type->get<std::string>() + " at level " +
                                             std::to_string(level)};
    }
    // Class and level together identify a card, for example class X at level 2 becomes "X_2".
    // CheckDeck uses this text to match fixed positions against the deck entries.
    key = type->get<std::string>() + "_" + std::to_string(level);
    return std::nullopt;
}

// Works in two passes: the first counts the cards per class and level, the second takes the fixed
// positions out of that count. The order matters, because the slot range and the number of copies
// available are known only once the whole deck has been read.
std::optional<Fault> CheckDeck(const Json& entry, const std::string& pointer, int32_t startHandCount) {
    auto deck = entry.find("CardDeckInfo");
    if (deck == entry.end() || !deck->is_array()) {
        return Fault{pointer + "/CardDeckInfo", "\"CardDeckInfo\" must be an array of deck entries"};
    }
    // The tallies are 64 bits wide, so a long list of entries cannot overflow them before the
    // total is compared with the limit.
    std::map<std::string, int64_t> held;
    int64_t total = 0;
    bool placeholderSkipped = false;
    for (size_t i = 0; i < deck->size(); ++i) {
        const std::string where = pointer + "/CardDeckInfo/" + std::to_string(i);
        const Json& element = (*deck)[i];
        if (!element.is_object()) {
            return Fault{where, "a deck entry must be an object, got " + element.dump()};
        }
        // One placeholder is passed over, just as ConstructPlayerDetailedInfo removes one. A
        // second would be built as a card there, so here it has to pass as a card.
        if (element.contains("PLAYER_CARD_COLLECTION") && !placeholderSkipped) {
            placeholderSkipped = true;
            continue;
        }
        std::string key;
        if (auto fault = CheckCard(element, where, key)) {
            return fault;
        }
        int32_t count = 0;
        if (auto fault = CheckNumber(element, where, "Count", 0, ASMatchInitAction::MAX_DECK_ENTRY_COUNT,
                                     true, &count)) {
            return fault;
        }
        held[key] += count;
        total += count;
    }
    if (total > ASMatchInitAction::MAX_SET_UP_CARDS) {
        return Fault{pointer + "/CardDeckInfo", "the deck holds " + std::to_string(total) +
                                                    " cards, more than " +
                                                    std::to_string(ASMatchInitAction::MAX_SET_UP_CARDS)};
    }
    // The opening hand comes out of this deck, so it may be as large as the deck but no larger. A
    // count of 0 with an empty deck is accepted.
    if (startHandCount > total) {
        return Fault{pointer + "/StartHandCount", "\"StartHandCount\" " + std::to_string(startHandCount) +
                                                      " is more than the deck's " + std::to_string(total) +
                                                      " cards"};
    }
    auto order = entry.find("CardDeckOrder");
    if (order == entry.end() || !order->is_array()) {
        return Fault{pointer + "/CardDeckOrder", "\"CardDeckOrder\" must be an array of fixed positions"};
    }
    std::set<int32_t> slots;
    for (size_t i = 0; i < order->size(); ++i) {
        const std::string where = pointer + "/CardDeckOrder/" + std::to_string(i);
        const Json& element = (*order)[i];
        if (!element.is_object()) {
            return Fault{where, "a deck position must be an object, got " + element.dump()};
        }
        std::string key;
        if (auto fault = CheckCard(element, where, key)) {
            return fault;
        }
        int32_t slot = 0;
        // Slots count from 0, so a deck of 40 cards allows 0 to 39. For an empty deck the upper
        // bound is held at 0 to keep the range valid, and the entry is then refused below because
        // no card is left.
        if (auto fault = CheckNumber(element, where, "Slot", 0,
                                     static_cast<int32_t>(std::max<int64_t>(total - 1, 0)), true, &slot)) {
            return fault;
        }
        // The count is tested before it is lowered: with 2 copies held, the first two positions
        // see 2 and 1 and pass, and a third sees 0 and is refused. A card that is not in the deck
        // starts at 0 and fails at once.
        if (held[key]-- <= 0) {
            return Fault{where, "the deck holds no more " + key + " to put at slot " + std::to_string(slot)};
        }
        // Two cards cannot share one position, and insert reports a slot that is already in the
        // set.
        if (!slots.insert(slot).second) {
            return Fault{where + "/Slot", "slot " + std::to_string(slot) + " is fixed twice"};
        }
    }
    return std::nullopt;
}

// The cards a match set-up deals, counted before any is made so that the numbering can be a random
// order of all of them. A malformed entry counts nothing here; building the deck refuses it.
int32_t CountSetUpCards(const Json& players) {
    int64_t total = 0;
    if (!players.is_array()) {
        return 0;
    }
    for (const Json& entry : players) {
        if (!entry.is_object() || !entry.contains("CardDeckInfo") || !entry["CardDeckInfo"].is_array()) {
            continue;
        }
        // The placeholder is tracked anew for each player and skipped by the same rule as in
        // CheckDeck, so that the count agrees with the cards that are built.
        bool placeholderSkipped = false;
        for (const Json& element : entry["CardDeckInfo"]) {
            if (!element.is_object()) {
                continue;
            }
            if (element.contains("PLAYER_CARD_COLLECTION") && !placeholderSkipped) {
                placeholderSkipped = true;
                continue;
            }
            auto count = element.find("Count");
            if (count != element.end() && count->is_number_integer() && count->get<int64_t>() > 0) {
                total += count->get<int64_t>();
            }
        }
    }
    // The cap bounds the size of the index table made from this number and keeps the 64-bit sum
    // within the return type.
    return static_cast<int32_t>(std::min<int64_t>(total, ASMatchInitAction::MAX_SET_UP_CARDS));
}

} // namespace

ASMatchInitAction::ASMatchInitAction(const std::string& targetID, IGameplayInstance* instance)
    : EngineActionBase(targetID, instance) {
    mGameTick = -1;
}

ASMatchInitAction::~ASMatchInitAction() = default;

// Throws instead of returning null, so callers use the result without a test of their own.
ASInstance* ASMatchInitAction::GetASInstance() const {
    auto* instance = dynamic_cast<ASInstance*>(GetBaseGame());
    if (instance == nullptr) {
        throw QVException(GetClassName() + " must be created on a server instance");
    }
    return instance;
}

// The copy is shallow for players, scene piles and the generator: these are shared pointers, so a
// clone shows later changes to a player's hand or hit points. The index table and its counter are
// separate in each copy. A field added to the class has to be added here too, or clones will carry
// its default.
void ASMatchInitAction::CopyFieldsTo(ASMatchInitAction& copy) const {
    copy.mGameTick = mGameTick;
    copy.mPlayerList = mPlayerList;
    copy.mScenePiles = mScenePiles;
    copy.mHideCardSwitch = mHideCardSwitch;
    copy.mRandSeed = mRandSeed;
    copy.mSeperatedDeckSwitch = mSeperatedDeckSwitch;
    copy.mTurnCount = mTurnCount;
    copy.mOwnerPlayer = mOwnerPlayer;
    copy.mClientID = mClientID;
    copy.mIsVSMode = mIsVSMode;
    copy.mCardIndexCounter = mCardIndexCounter;
    copy.mLocalRand = mLocalRand;
    copy.mCardIndexOrder = mCardIndexOrder;
}

std::shared_ptr<ASMatchInitAction> ASMatchInitAction::Clone() const {
    auto copy = std::make_shared<ASMatchInitAction>(mTargetID, GetBaseGame());
    CopyFieldsTo(*copy);
    return copy;
}

// Builds the derived type even though it returns the base pointer, so that writing the clone still
// reaches the reconnect version of ContentWriter. The three fields below exist only in this class,
// so CopyFieldsTo does not cover them.
std::shared_ptr<ASMatchInitAction> ASReconnectAction::Clone() const {
    auto copy = std::make_shared<ASReconnectAction>(mTargetID, GetBaseGame());
    CopyFieldsTo(*copy);
    copy->mCurrentState = mCurrentState;
    copy->mSkipFirstDrawCard = mSkipFirstDrawCard;
    copy->mLastPlayerID = mLastPlayerID;
    return copy;
}

void ASMatchInitAction::InitFromJsonData(const Json& envelope) {
    ReadSetUp(envelope);
}

void ASMatchInitAction::ReadSetUp(const Json& envelope) {
    ASInstance* server = GetASInstance();
    auto* manager = dynamic_cast<AIServerManager*>(server->GetAIServerManager());
    const Json& content = ContentOf(envelope);

    mHideCardSwitch = ReadInt(content, "HideCardSwitch", 0);
    // A seed in the content wins over the setting, and the setting wins over a fresh random one.
    // This lets a record or a test repeat the seats' own draws.
    if (HasKey(content, "RandSeed")) {
        mRandSeed = ReadInt(content, "RandSeed");
    } else {
        mRandSeed = SettingsReader::GetInt("OVERRIDE_RAND_SEED", FreshSeed());
    }
    mSeperatedDeckSwitch = ReadInt(content, "SeperatedDeckSwitch", 1);
    mIsVSMode = ReadInt(content, "VSMode", 0) == 1;
    if (manager != nullptr) {
        manager->mHideCardSwitch = mHideCardSwitch == 1;
        manager->mRandSeed = mRandSeed;
    }
    // With the test setting at 1, the decks are shuffled from the match seed and the indices stay
    // in plain order, so the same RandSeed and set-up give the same deal. Otherwise the deal has a
    // generator of its own.
    const bool openDeal = SettingsReader::GetInt(TEST_OPEN_DEAL, 0) == 1;
    mLocalRand = openDeal ? std::make_shared<FastRandom>(mRandSeed) : MakeDealRandom();
    if (mHideCardSwitch == 1) {
        server->GetLogger()->Error(
            "Warning: HideCardSwitch 1 is not served by the local game server; the match is set up with 0");
    }

    const Json* collections =
        envelope.contains("PlayerCardCollectionList") ? &envelope["PlayerCardCollectionList"] : nullptr;
    // The test looks at the dynamic type, so this method must run on a finished object. Called
    // from the base constructor, it would take a reconnect for a fresh match.
    const bool reconnect = dynamic_cast<const ASReconnectAction*>(this) != nullptr;
    // A fresh set-up deals the human's collection where its deck names it; a turn record already holds
    // every card it dealt.
    Json filled;
    // The envelope is read-only, so the placeholders are replaced in a copy. A reconnect needs no
    // copy and is read in place.
    if (!reconnect) {
        filled = content;
        FillCollectionPlaceholders(filled);
    }
    const Json& setUp = reconnect ? content : filled;
    // The check comes after the placeholders are filled, so cards from the collection are held to
    // the same rules as the listed ones, and it comes before any player exists. The message joins
    // the path and the reason, as in "Content/PlayerList/1/startHP: ...".
    if (std::optional<SetUpFault> fault = CheckSetUpContent(setUp, reconnect)) {
        RefuseContent("Content" + fault->mPointer + ": " + fault->mMessage);
    }
    const Json& players = ReadArray(setUp, "PlayerList");
    // The order of all indices is drawn before any deck is shuffled; a reconnect record numbers nothing.
    mCardIndexOrder.resize(static_cast<size_t>(CountSetUpCards(players)));
    for (size_t i = 0; i < mCardIndexOrder.size(); ++i) {
        mCardIndexOrder[i] = static_cast<int32_t>(i);
    }
    // Swaps an entry picked from the first n into slot n - 1 and then shrinks n, so a settled slot
    // is not touched again: for 4 cards n runs 4, 3, 2. The open deal starts at 0 and skips the
    // loop, which leaves each index equal to its position.
    for (size_t n = openDeal ? 0 : mCardIndexOrder.size(); n > 1; --n) {
        const size_t k = static_cast<size_t>(mLocalRand->Next(static_cast<int32_t>(n)));
        std::swap(mCardIndexOrder[k], mCardIndexOrder[n - 1]);
    }
    for (size_t i = 0; i < players.size(); ++i) {
        const Json& entry = AsObject(players[i], "PlayerList[" + std::to_string(i) + "]");
        const int startHandCount = ReadInt(entry, "StartHandCount");
        PlayerAIProperty aiProperty =
            PlayerAIProperty::FromJsonData(entry.contains("AIProperty") ? entry["AIProperty"] : Json());
        const std::string playerID = ReadString(entry, "playerID");
        // Called only for its exception. The ID stays text inside the server and becomes a number
        // again in WriteSetUpKeys.
        PlayerIDAsInt(playerID);
        const int index = ReadInt(entry, "playerIndex");
        const bool isStarter = ReadFlag(entry, "isStarter");
        const bool isAI = ReadFlag(entry, "isAI");
        const int hp = ReadInt(entry, "startHP");
        std::shared_ptr<ASPlayerBase> player;
        // A VS player has no TP or VP, so those keys are read only for Classic, in line with
        // CheckSetUpContent, which requires them only there.
        if (mIsVSMode) {
            player = std::make_shared<ASVSPlayer>(playerID, index, isStarter, isAI, hp, aiProperty, server);
        } else {
            player = std::make_shared<ASClassicPlayer>(playerID, index, isStarter, isAI, hp,
                                                       ReadInt(entry, "startTP"), ReadInt(entry, "startVP"),
                                                       startHandCount, aiProperty, server);
        }
        // The deck has to be filled and in its final order before the opening hand is drawn from
        // it. The call is virtual: a fresh match builds and shuffles the deck, while a reconnect
        // restores it from the record.
        ConstructPlayerDetailedInfo(*player, entry, collections);
        player->DrawCards(startHandCount);
        mPlayerList.push_back(player);
    }
    if (HasKey(setUp, "SceneList")) {
        const Json& scenes = ReadArray(setUp, "SceneList");
        for (size_t i = 0; i < scenes.size(); ++i) {
            const Json& entry = AsObject(scenes[i], "SceneList[" + std::to_string(i) + "]");
            const std::string type = ReadString(entry, "Type");
            const Json& ownerValue = ReadValue(entry, "Owner");
            // The owner may be given as text or as a number. Both 100 and "100" become the text
            // 100, so they lead to the same pile ID.
            const std::string owner =
                ownerValue.is_string() ? ownerValue.get<std::string>() : ownerValue.dump();
            // The ID joins type and owner, so type X with owner 7 gives "X_7".
            std::string pileID = type;
            pileID.append("_").append(owner);
            mScenePiles.push_back(std::make_shared<ASScenePileBase>(pileID, type, owner, entry, server));
        }
    }
}

// Edits the given content in place and puts the collection's entries where a deck names it.
// Malformed players or decks are passed over without a message, because CheckSetUpContent runs on
// the result and reports them with their path.
void ASMatchInitAction::FillCollectionPlaceholders(Json& content) const {
    auto players = content.find("PlayerList");
    if (players == content.end() || !players->is_array()) {
        return;
    }
    std::optional<Json> collection;
    // Kept apart from the collection itself so that a missing or refused collection is asked for,
    // and logged, only once even when several seats name it.
    bool fetched = false;
    for (Json& entry : *players) {
        if (!entry.is_object()) {
            continue;
        }
        auto deck = entry.find("CardDeckInfo");
        if (deck == entry.end() || !deck->is_array()) {
            continue;
        }
        // Finds the first placeholder only, so at most one per deck is replaced.
        auto placeholder = std::find_if(deck->begin(), deck->end(), [](const Json& element) {
            return element.is_object() && element.contains("PLAYER_CARD_COLLECTION");
        });
        if (placeholder == deck->end()) {
            continue;
        }
        // Stored as an offset because erasing from the array invalidates the iterator, while the
        // number still marks the place for the insertion.
        const auto position = placeholder - deck->begin();
        const bool isAI = entry.contains("isAI") && ReadFlag(entry, "isAI", false);
        if (!isAI && !fetched) {
            fetched = true;
            if (std::optional<std::string> text = ClientServices::Get()->PlayerCardCollection()) {
                // A text that cannot be parsed is logged and leaves the collection empty, so it is
                // then treated like a client that has none.
                try {
                    Json parsed = JsonLimits::Parse(*text, "the player card collection");
                    if (parsed.is_array()) {
                        collection = std::move(parsed);
                    } else {
                        GetBaseGame()->GetLogger()->Error(
                            "The player card collection is not an array of deck entries: {0}", parsed.dump());
                    }
                } catch (const QVException& failure) {
                    GetBaseGame()->GetLogger()->Error("The player card collection is refused: {0}",
                                                      std::string(failure.what()));
                }
            }
        }
        // An AI seat does not receive the human's collection. The placeholder is taken out before
        // the assertion is raised, and the deck keeps its other entries.
        if (isAI || !collection.has_value()) {
            deck->erase(placeholder);
            QVException::ASSERT(false, "No valid playerCardCollection");
            continue;
        }
        deck->erase(placeholder);
        // The new entries take the place of the old one in their own order: a placeholder at
        // position 2 replaced by 3 entries puts them at 2, 3 and 4, and what followed moves back.
        deck->insert(deck->begin() + position, collection->begin(), collection->end());
    }
}

void ASMatchInitAction::ConstructPlayerDetailedInfo(ASPlayerBase& player, const Json& playerEntry,
                                                    const Json*) {
    ASInstance* server = GetASInstance();
    // A copy, because each card's index is written into its entry before the card is made.
    Json deckInfo = ReadArray(playerEntry, "CardDeckInfo");
    for (size_t i = 0; i < deckInfo.size(); ++i) {
        if (deckInfo[i].is_object() && deckInfo[i].contains("PLAYER_CARD_COLLECTION")) {
            // Only a placeholder the set-up could not fill is still here (FillCollectionPlaceholders
            // asserted then); it deals nothing.
            deckInfo.erase(deckInfo.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    for (size_t i = 0; i < deckInfo.size(); ++i) {
        Json& element = deckInfo[i];
        AsObject(element, "CardDeckInfo[" + std::to_string(i) + "]");
        CardDeckInfo record(element);
        player.mCardDeckInfo.push_back(record);
        // One entry stands for several cards: a Count of 3 makes three cards that differ only in
        // their index. A Count of 0 makes none, but the entry is still recorded in mCardDeckInfo.
        for (int copy = 0; copy < record.mCount; ++copy) {
            element["Index"] = NextCardIndex();
            // The player adopts the card first, and the pointer it hands back is what the pile
            // receives.
            ASCardBase* card =
                player.AdoptCard(ASCardBase::CreateASCardFromJsonData(element, &player, server));
            player.GetRemainingCardDeck().AddCard(card);
        }
    }
    const Json& order = ReadArray(playerEntry, "CardDeckOrder");
    // Shuffled once, after the last card is in, with the fixed positions from the set-up. All
    // decks draw from the same generator in list order, so an extra draw for one player changes
    // the decks of those after it, even with a fixed deck seed.
    player.GetRemainingCardDeck().ShuffleDeck(order, *mLocalRand);
}

// Stops at the first fault and returns its path within the content, or nothing if the set-up can
// be built. It changes no state.
std::optional<ASMatchInitAction::SetUpFault> ASMatchInitAction::CheckSetUpContent(const Json& content,
                                                                                  bool reconnect) {
    if (!content.is_object()) {
        return SetUpFault{"", "the set-up content must be an object"};
    }
    // Only the value 1 means VS, as in ReadSetUp. The two tests must agree, or the keys required
    // here would not be the ones read there.
    const bool vs = content.contains("VSMode") && content["VSMode"] == 1;
    auto players = content.find("PlayerList");
    if (players == content.end() || !players->is_array()) {
        return SetUpFault{"/PlayerList", "\"PlayerList\" must be an array of players"};
    }
    if (players->empty()) {
        return SetUpFault{"/PlayerList", "\"PlayerList\" holds no player"};
    }
    if (players->size() > static_cast<size_t>(MAX_PLAYERS)) {
        return SetUpFault{"/PlayerList", "\"PlayerList\" holds " + std::to_string(players->size()) +
                                             " players, more than " + std::to_string(MAX_PLAYERS)};
    }
    // Indices run from 0 to one less than the number of players. As duplicates are refused too,
    // they fill that range without gaps: two players must take 0 and 1, in either order.
    const int32_t lastIndex = static_cast<int32_t>(players->size()) - 1;
    std::set<std::string> ids;
    std::set<int32_t> indices;
    for (size_t i = 0; i < players->size(); ++i) {
        const std::string pointer = "/PlayerList/" + std::to_string(i);
        const Json& entry = (*players)[i];
        if (!entry.is_object()) {
            return SetUpFault{pointer, "a player entry must be an object, got " + entry.dump()};
        }
        auto id = entry.find("playerID");
        if (id == entry.end() || !id->is_string()) {
            return SetUpFault{pointer + "/playerID",
                              "\"playerID\" must be a decimal text, got " +
                                  (id == entry.end() ? std::string("nothing") : id->dump())};
        }
        // Turns the exception into a fault, so a bad ID is reported with its path like other bad
        // values.
        try {
            PlayerIDAsInt(id->get<std::string>());
        } catch (const std::exception& error) {
            return SetUpFault{pointer + "/playerID", error.what()};
        }
        // Comparing text is enough to find equal numbers, because PlayerIDAsInt accepts only one
        // spelling of each.
        if (!ids.insert(id->get<std::string>()).second) {
            return SetUpFault{pointer + "/playerID",
                              "the player ID \"" + id->get<std::string>() + "\" is given twice"};
        }
        int32_t index = 0;
        if (auto fault = CheckNumber(entry, pointer, "playerIndex", 0, lastIndex, true, &index)) {
            return fault;
        }
        if (!indices.insert(index).second) {
            return SetUpFault{pointer + "/playerIndex",
                              "the player index " + std::to_string(index) + " is given twice"};
        }
        int32_t startHandCount = 0;
        if (auto fault = CheckNumber(entry, pointer, "StartHandCount", 0, MAX_START_HAND_COUNT, true,
                                     &startHandCount)) {
            return fault;
        }
        if (auto fault = CheckNumber(entry, pointer, "startHP", 0, MAX_START_POINTS, true)) {
            return fault;
        }
        if (!vs) {
            for (const char* key : {"startTP", "startVP"}) {
                if (auto fault = CheckNumber(entry, pointer, key, 0, MAX_START_POINTS, true)) {
                    return fault;
                }
            }
        }
        // A reconnect record describes its cards by remaining and discard piles instead of deck
        // entries, so the deck rules apply only to a fresh match.
        if (!reconnect) {
            if (auto fault = CheckDeck(entry, pointer, startHandCount)) {
                return fault;
            }
        }
    }
    return std::nullopt;
}

int32_t ASMatchInitAction::NextCardIndex() {
    // The table holds each number from 0 to its size minus 1 exactly once, which is why a position
    // beyond it cannot repeat one. With 60 counted cards, positions 0 to 59 give shuffled indices
    // and position 60 would give 60.
    const int32_t position = mCardIndexCounter++;
    // Past the counted cards (none should be) the position itself is still an unused index.
    return position < static_cast<int32_t>(mCardIndexOrder.size())
               ? mCardIndexOrder[static_cast<size_t>(position)]
               : position;
}

void ASMatchInitAction::ContentWriter(Json& content) const {
    WriteSetUpKeys(content);
}

// Writes the match from the view of mOwnerPlayer, so each receiver needs its own copy with that
// field set. Hands, decks and points are read from the live players at the time of writing.
void ASMatchInitAction::WriteSetUpKeys(Json& content) const {
    if (mOwnerPlayer == nullptr) {
        throw QVException(GetClassName() + " copy has no receiver");
    }
    int deckCount = static_cast<int>(mOwnerPlayer->GetRemainingCardDeck().GetCardList().size());
    // In VS mode the hand is counted with the deck, in Classic it is not: 30 cards left and 5 in
    // hand are sent as 35 or as 30.
    if (mIsVSMode) {
        deckCount += mOwnerPlayer->GetHandCardCount();
    }
    content["CardDeck"] = deckCount;
    // Nothing on this server answers the starter's hide-card rule, so every set-up it sends switches
    // it off; otherwise an offline match would wait for a hidden card that never comes.
    content["HideCardSwitch"] = 0;
    content["ComboSwitch"] = 1;
    content["RandSeed"] = mRandSeed;
    content["SeperatedDeckSwitch"] = mSeperatedDeckSwitch;
    content["VSMode"] = mIsVSMode ? 1 : 0;
    Json players = Json::array();
    for (const auto& player : mPlayerList) {
        Json entry;
        entry["playerID"] = PlayerIDAsInt(player->GetID());
        entry["playerIndex"] = player->mPlayerIndex;
        entry["isStarter"] = player->mIsStarter ? 1 : 0;
        entry["isOwner"] = player.get() == mOwnerPlayer ? 1 : 0;
        entry["isAI"] = player->mIsAI ? 1 : 0;
        entry["AIProperty"] = player->mPlayerAIProperty.ToJsonData();
        // The player's class decides which keys are written. A VS entry has hit points and a card
        // count that includes the hand, while a Classic entry has HP, VP and TP.
        if (auto* vs = dynamic_cast<ASVSPlayer*>(player.get())) {
            entry["startHP"] = vs->mHP;
            entry["CardDeckCount"] = static_cast<int>(player->GetRemainingCardDeck().GetCardList().size()) +
                                     player->GetHandCardCount();
        } else if (auto* classic = dynamic_cast<ASClassicPlayer*>(player.get())) {
            entry["startHP"] = classic->GetHP();
            entry["startVP"] = classic->mVP;
            entry["startTP"] = classic->mTP;
        }
        Json cards = Json::array();
        const bool own = player.get() == mOwnerPlayer;
        for (Cards::ICard* card : player->GetHandCardList()) {
            Json cardJson;
            // Another seat's hand is hidden: only its real indices travel, so later moves can name cards.
            cardJson["Type"] = own ? card->GetRealType() : std::string("DefaultCard");
            // The level is masked along with the class, because a real level would narrow down
            // what the hidden card can be.
            cardJson["Level"] = own ? card->GetCardLevel() : 1;
            // The real index goes to every seat, which is why a normal deal numbers the cards in
            // random order. Numbered by deck entry, an index would hint at the hidden card's
            // class.
            cardJson["Index"] = card->GetCardCommonData().GetCardIndex();
            cards.push_back(cardJson);
        }
        entry["cardList"] = cards;
        Json deckCounts = Json::object();
        for (const CardDeckInfo& info : player->mCardDeckInfo) {
            const std::string key = info.mCardTypeLevelPair.GetNameString();
            // Several deck entries may name the same card, so their counts are added: entries of 2
            // and 3 become 5 under one key. Plain assignment would keep only the last.
            deckCounts[key] = (deckCounts.contains(key) ? deckCounts[key].get<int>() : 0) + info.mCount;
        }
        entry["PlayerCardDeckInfo"] = deckCounts;
        players.push_back(entry);
    }
    content["PlayerList"] = players;
    Json scenes = Json::array();
    for (const auto& scene : mScenePiles) {
        scenes.push_back(scene->ToJsonData());
    }
    content["SceneList"] = scenes;
}

// The shared reading comes first and rebuilds players and piles, then the keys that only a turn
// record has are added. Without a stored game state, mCurrentState keeps the value it had.
void ASReconnectAction::InitFromJsonData(const Json& envelope) {
    ReadSetUp(envelope);
    const Json& content = ContentOf(envelope);
    mTurnCount = ReadInt(content, "CurrentTurnCount");
    const Json& last = ReadValue(content, "CountdownLastPlayer");
    // Accepts the ID as text or as a number and keeps it as text, like the scene owners.
    mLastPlayerID = last.is_string() ? last.get<std::string>() : last.dump();
    if (HasKey(content, "CurrentClassicGameState")) {
        mCurrentState = ReadString(content, "CurrentClassicGameState");
    }
}

// Restores the piles in the order of the record, without a shuffle and without new indices, since
// each card is created from its own stored JSON. The hand is not read here: ReadSetUp draws it
// afterwards from the remaining deck, so that pile has to include the hand cards.
void ASReconnectAction::ConstructPlayerDetailedInfo(ASPlayerBase& player, const Json& playerEntry,
                                                    const Json*) {
    ASInstance* server = GetASInstance();
    player.SetCurrentTurn(ReadString(playerEntry, "CurrentTurn", ""));
    if (playerEntry.contains("TurnSpec")) {
        player.mTurnSpecData = std::make_shared<Json>(playerEntry["TurnSpec"]);
    }
    std::vector<CardDeckInfo> counted;
    // Keeps one record per class and level, in order of first appearance. Two copies in the
    // remaining deck and a discard entry with a count of 1 give a single record of 3.
    auto count = [&counted](const CardTypeLevelPair& pair, int amount) {
        for (CardDeckInfo& info : counted) {
            if (info.mCardTypeLevelPair == pair) {
                info.mCount += amount;
                return;
            }
        }
        counted.emplace_back(pair, amount);
    };
    if (playerEntry.contains("RemainingCardDeck") && playerEntry["RemainingCardDeck"].is_array()) {
        for (const Json& cardJson : playerEntry["RemainingCardDeck"]) {
            ASCardBase* card =
                player.AdoptCard(ASCardBase::CreateASCardFromJsonData(cardJson, &player, server));
            player.GetRemainingCardDeck().AddCard(card);
            count(card->GetCardBaseInfo()->GetCardTypeLevelPair(), 1);
        }
    }
    // Discarded cards are stored as class, level and count, so no card objects are made for them,
    // but they still count towards the player's full deck list.
    if (playerEntry.contains("DiscardCardDeck") && playerEntry["DiscardCardDeck"].is_array()) {
        for (const Json& entry : playerEntry["DiscardCardDeck"]) {
            CardDeckInfo info(entry);
            player.GetDiscardCardDeck().AddDiscardCard(info.mCardTypeLevelPair, info.mCount);
            count(info.mCardTypeLevelPair, info.mCount);
        }
    }
    for (const CardDeckInfo& info : counted) {
        player.mCardDeckInfo.push_back(info);
    }
}

// Writes the keys of the turn record first and the common set-up keys last. The JSON type keeps
// insertion order, so this is also their order in the message.
void ASReconnectAction::ContentWriter(Json& content) const {
    content["CurrentClassicGameState"] = mCurrentState;
    // An empty last player is accepted in the other stages. Only the countdown needs to name one.
    QVException::ASSERT(!(mCurrentState == "CountdownStage" && mLastPlayerID.empty()),
                        "CountdownLastPlayer is empty in CountdownStage");
    content["CountdownLastPlayer"] = mLastPlayerID;
    content["CurrentTurnCount"] = mTurnCount;
    content["SkipFirstDrawCard"] = mSkipFirstDrawCard;
    // A missing receiver only skips this block. WriteSetUpKeys below then throws, so no message
    // without a receiver is completed.
    if (mOwnerPlayer != nullptr) {
        if (!mOwnerPlayer->GetCurrentTurn().empty()) {
            content["CurrentTurn"] = mOwnerPlayer->GetCurrentTurn();
        }
        if (!mOwnerPlayer->GetCurrentPhase().empty()) {
            content["CurrentPhase"] = mOwnerPlayer->GetCurrentPhase();
        }
        // Written for every receiver, as empty text if there is no turn data, whereas the turn and
        // phase above are left out when empty.
        content["TurnSpec"] = mOwnerPlayer->mTurnSpecData ? *mOwnerPlayer->mTurnSpecData : Json("");
    }
    WriteSetUpKeys(content);
}

} // namespace GameplayEngine::Actions
