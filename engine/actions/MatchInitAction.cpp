/*
 * Translates a match set-up, and the state of a running match, between JSON and typed records.
 * Content picks the direction: writing puts the leading keys first and then the set-up, while
 * reading takes the set-up, then the extra keys, and finally calls the object hooks. The virtual
 * steps let ReconnectAction add its own keys around the shared code. Reading the extra keys must
 * come second, because they may overwrite seed words that the set-up has just stored. The records
 * in mContent and mReconnectContent are what the writer uses; the separate public fields are
 * copies filled only by reading.
 */
#include "engine/actions/MatchInitAction.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/actions/ActionObjectHooks.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(MatchInitAction)
REGISTER_ENGINE_ACTION(ReconnectAction)

using nlohmann::ordered_json;

namespace {

constexpr double DEFAULT_AI_VALUE = 0.5;
// Must equal the size of mRandSeed, since it bounds the index used to fill that array.
constexpr std::size_t RAND_SEED_WORDS = 4;

// The player ID of a seat as the set-up writes it: a JSON integer. IDs are decimal texts that fit 32
// bits; any other text would not survive the trip (and "007" would come back as "7"), so it is refused.
int PlayerIDToWire(const std::string& playerID) {
    int value = 0;
    const char* first = playerID.data();
    const char* last = playerID.data() + playerID.size();
    auto result = std::from_chars(first, last, value);
    // Each test catches a different text: "12a" parses but stops before the end, "3000000000"
    // overflows, and "007" or "-0" parses fully but does not print back the same. A negative
    // number such as "-5" passes.
    if (playerID.empty() || result.ec != std::errc() || result.ptr != last ||
        std::to_string(value) != playerID) {
        throw QVException("MatchInitAction: the player ID \"" + playerID +
                          "\" is not a decimal number that fits 32 bits");
    }
    return value;
}

// A real number of "AIProperty"; anything else gives 0.5.
double AIValue(const ordered_json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !QVDataReader::IsDouble(*found)) {
        return DEFAULT_AI_VALUE;
    }
    return found->get<double>();
}

// Checks each key and count but keeps the key text whole; the parsed level is used for validation
// only. Entries stay in the object's order. Neither a negative level nor a negative count is
// refused here.
void ReadDeckComposition(ContentIO& io, std::string_view key, DeckCompositionRecord& record) {
    JsonValue raw;
    io.Raw(key, raw);
    const ordered_json& object = raw.Get();
    if (!object.is_object()) {
        io.Refuse(io.PathOf(key) + " must be an object of card class and level to count");
    }
    record.mCardCounts.clear();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& cardKey = it.key();
        // The split is at the first underscore, so a class name cannot contain one: "KingCard_2"
        // gives level 2, while "King_Card_2" leaves "Card_2" to parse as a number and is refused.
        const std::size_t underscore = cardKey.find('_');
        int level = 0;
        const char* first =
            cardKey.data() + (underscore == std::string::npos ? cardKey.size() : underscore + 1);
        const char* last = cardKey.data() + cardKey.size();
        auto parsed = std::from_chars(first, last, level);
        // Without an underscore the range to parse is empty. "_2" has no class and "KingCard_" has
        // no level, so both are refused, as is "KingCard_2x", where parsing stops before the end.
        if (underscore == std::string::npos || underscore == 0 || first == last || parsed.ec != std::errc() ||
            parsed.ptr != last) {
            io.Refuse(io.PathOf(std::string(key) + "." + cardKey) +
                      " must be a card class and a level joined by _");
        }
        if (!QVDataReader::IsInt(it.value())) {
            io.Refuse(io.PathOf(std::string(key) + "." + cardKey) + " must be an int count");
        }
        record.mCardCounts.emplace_back(cardKey, it.value().get<int>());
    }
}

// The owner's ID is not part of the written object; ReadSeat restores it from the seat that holds
// the deck.
void WriteDeckComposition(ContentIO& io, std::string_view key, const DeckCompositionRecord& record) {
    JsonValue raw(record.ToJsonData());
    io.Raw(key, raw);
}

// An unsigned 32-bit seed word: an integer modulo 2 to the 32nd, anything else 0.
std::uint32_t SeedWord(const ordered_json& value) {
    return QVDataReader::ParseToUInt(value, 0);
}

// A missing switch counts as 0 and is only logged, so a set-up without these keys is still
// accepted.
void OptionalSwitch(ContentIO& io, const char* key, int& value) {
    if (io.Has(key)) {
        io.Int(key, value);
    } else {
        value = 0;
        io.LogInfo(std::string("MatchInitAction no ") + key + ". ");
    }
}

} // namespace

ordered_json DeckCompositionRecord::ToJsonData() const {
    // Starting from an explicit object makes an empty record come out as {} instead of null, which
    // ReadDeckComposition would refuse. Key texts in the record should be distinct, because
    // assigning to an existing key replaces its count.
    ordered_json object = ordered_json::object();
    for (const auto& [cardKey, count] : mCardCounts) {
        object[cardKey] = count;
    }
    return object;
}

std::string SceneObjectRecord::GetPropertyID() const {
    return mType + "_" + mOwner;
}

// ---- MatchInitAction ----

void MatchInitAction::Content(ContentIO& io) {
    if (io.IsWriting()) {
        WriteLeadingKeys(io);
        WriteMatchInitContent(io);
        return;
    }
    OnReadStart(io);
    ReadMatchInitContent(io);
    ReadExtraKeys(io);
    // Comes last because the hooks build from the finished fields, including those that
    // ReadExtraKeys fills.
    ActionObjectHooks::Get()->BuildMatchInit(*this);
}

void MatchInitAction::WriteLeadingKeys(ContentIO& io) {
    (void)io;
}
void MatchInitAction::ReadExtraKeys(ContentIO& io) {
    (void)io;
}
void MatchInitAction::OnReadStart(ContentIO& io) {
    (void)io;
}

void MatchInitAction::ReadMatchInitContent(ContentIO& io) {
    // The match-wide values are collected in a local record and moved into mContent before the
    // seats are read. A failure thrown up to that point therefore leaves the previous mContent
    // untouched; one thrown later does not.
    MatchInitContent content;
    // 1. The switches, each only when present.
    OptionalSwitch(io, "HideCardSwitch", content.mHideCardSwitch);
    OptionalSwitch(io, "ComboSwitch", content.mComboSwitch);
    OptionalSwitch(io, "SeperatedDeckSwitch", content.mSeperatedDeckSwitch);
    // 2. The seed word and the deck size.
    JsonValue seed;
    io.Raw("RandSeed", seed);
    content.mRandSeed = SeedWord(seed.Get());
    io.Int("CardDeck", content.mCardDeck);
    // 3. A shared deck's composition.
    if (io.Has("CardDeckInfo")) {
        content.mHasCardDeckInfo = true;
        ReadDeckComposition(io, "CardDeckInfo", content.mCardDeckInfo);
    } else {
        io.LogInfo("MatchInitAction no CardDeckInfo. ");
    }
    // 4. The rules.
    if (io.Has("VSMode")) {
        int mode = 0;
        io.Int("VSMode", mode);
        // Only 1 selects VS mode; any other number, like a missing key, leaves the Classic rules
        // in force.
        content.mIsVSMode = mode == 1;
    }
    // 5. The seats, in order.
    mContent = std::move(content);
    // ReadSeat looks up the mode, the default deck size and the presence of a shared deck in
    // mContent, so those must already be in place when the list is walked.
    io.List<MatchInitSeatRecord>(
        "PlayerList", mContent.mPlayerList,
        [this](ContentIO& seat, MatchInitSeatRecord& record) { ReadSeat(seat, record); });
    // 6. The board locations.
    if (io.Has("SceneList")) {
        io.List<SceneObjectRecord>("SceneList", mContent.mSceneList,
                                   [](ContentIO& scene, SceneObjectRecord& record) {
                                       scene.Text("Type", record.mType);
                                       scene.Text("Owner", record.mOwner);
                                   });
        // The scene pile reads the whole object.
        JsonValue scenes;
        // The same array is read a second time as raw JSON. Both readings keep the array's order,
        // so index i pairs each typed record with its full object, including keys that the typed
        // record does not hold.
        io.Raw("SceneList", scenes);
        for (std::size_t i = 0; i < mContent.mSceneList.size(); ++i) {
            mContent.mSceneList[i].mSceneJson = JsonValue(scenes.Get()[i]);
        }
    }

    mHideCardSwitch = mContent.mHideCardSwitch;
    mComboSwitch = mContent.mComboSwitch;
    mSeperatedDeckSwitch = mContent.mSeperatedDeckSwitch;
    // The content has a single seed word, so the other three start at 0. A reconnect may replace
    // them afterwards with a saved generator state.
    mRandSeed = {mContent.mRandSeed, 0, 0, 0};
    mCardDeckCount = mContent.mCardDeck;
    mIsVSMode = mContent.mIsVSMode;
    // The lists are emptied before filling so that reading a second content into the same action
    // does not add to the first one's entries.
    mCardCountInfoList.clear();
    if (mContent.mHasCardDeckInfo) {
        mCardCountInfoList.push_back(mContent.mCardDeckInfo);
    }
    for (const MatchInitSeatRecord& seat : mContent.mPlayerList) {
        if (seat.mHasPlayerCardDeckInfo) {
            mCardCountInfoList.push_back(seat.mPlayerCardDeckInfo);
        }
    }
    // These pointers belong to an earlier build, if there was one; the object hooks fill the lists
    // anew after reading.
    mPlayerList.clear();
    mScenePileList.clear();
}

// Fills one seat, relying on the match-wide part of mContent. The mode decides which keys are
// asked for: VS seats have their own deck size, Classic seats have starting TP and VP, and the
// fields of the other mode keep their initial 0.
void MatchInitAction::ReadSeat(ContentIO& seat, MatchInitSeatRecord& record) {
    // a. The computer player's parameters: lenient, every gap gives 0.5.
    if (seat.Has("AIProperty")) {
        JsonValue property;
        seat.Raw("AIProperty", property);
        // A value that is not an object is ignored, and the record keeps its 0.5 defaults.
        if (property.Get().is_object()) {
            record.mAIProperty.mDifficulty = AIValue(property.Get(), "Difficulty");
            record.mAIProperty.mPersonality = AIValue(property.Get(), "Personality");
        }
    }
    if (seat.Has("isAI")) {
        // Not read by the rules, so it is taken only when it is a flag, and kept so that a set-up written
        // again says the same.
        JsonValue isAI;
        seat.Raw("isAI", isAI);
        // The type is tested first because converting a text or an object to int would throw. Any
        // integer other than 1 counts as false.
        record.mIsAI = QVDataReader::IsInt(isAI.Get()) && isAI.Get().get<int>() == 1;
    }
    int playerID = 0;
    if (mContent.mIsVSMode) {
        // c. The deck size, then the seat.
        seat.Int("CardDeckCount", record.mCardDeckCount, mContent.mCardDeck);
        seat.Int("playerID", playerID);
        seat.Int("playerIndex", record.mPlayerIndex);
        seat.Flag("isOwner", record.mIsOwner);
        seat.Flag("isStarter", record.mIsStarter);
        seat.Int("startHP", record.mStartHP);
    } else {
        // b.
        seat.Int("playerID", playerID);
        seat.Int("playerIndex", record.mPlayerIndex);
        seat.Flag("isOwner", record.mIsOwner);
        seat.Flag("isStarter", record.mIsStarter);
        seat.Int("startTP", record.mStartTP);
        seat.Int("startVP", record.mStartVP);
        seat.Int("startHP", record.mStartHP);
        // Classic seats have no deck-size key, so each takes the match's value: with a CardDeck of
        // 30, every seat gets 30. A VS seat gets the same only when its own key is missing.
        record.mCardDeckCount = mContent.mCardDeck;
    }
    // The inverse of PlayerIDToWire: the number 7 becomes "7". It has to be set before the seat's
    // own deck is read, because that deck copies it as its owner.
    record.mPlayerID = std::to_string(playerID);
    seat.List<CardObjectInfo>("cardList", record.mCardList,
                              [](ContentIO& card, CardObjectInfo& object) { card.CardObject(object); });
    // e. A deck of the player's own.
    if (seat.Has("PlayerCardDeckInfo")) {
        // A match has either one shared deck or decks per seat. This check depends on the shared
        // deck's flag having been read before any seat.
        QVException::ASSERT(!mContent.mHasCardDeckInfo,
                            "CardDeckInfo exists in MatchInitAction, PlayerCardDeckInfo should not occur");
        record.mHasPlayerCardDeckInfo = true;
        ReadDeckComposition(seat, "PlayerCardDeckInfo", record.mPlayerCardDeckInfo);
        record.mPlayerCardDeckInfo.mOwnerPlayerID = record.mPlayerID;
    }
}

// Writes from mContent alone, so changes made to the public copies after reading do not reach the
// output. The key order differs from the order of reading, which is harmless because the reader
// looks keys up by name.
void MatchInitAction::WriteMatchInitContent(ContentIO& io) {
    io.Int("CardDeck", mContent.mCardDeck);
    io.Int("HideCardSwitch", mContent.mHideCardSwitch);
    io.Int("ComboSwitch", mContent.mComboSwitch);
    // The seed goes out as raw JSON because it uses the full unsigned 32-bit range: 3000000000 is
    // a valid word but does not fit a signed int.
    JsonValue seed(ordered_json(mContent.mRandSeed));
    io.Raw("RandSeed", seed);
    io.Int("SeperatedDeckSwitch", mContent.mSeperatedDeckSwitch);
    int mode = mContent.mIsVSMode ? 1 : 0;
    io.Int("VSMode", mode);
    if (mContent.mHasCardDeckInfo) {
        WriteDeckComposition(io, "CardDeckInfo", mContent.mCardDeckInfo);
    }
    io.List<MatchInitSeatRecord>(
        "PlayerList", mContent.mPlayerList,
        [this](ContentIO& seat, MatchInitSeatRecord& record) { WriteSeat(seat, record); });
    ordered_json scenes = ordered_json::array();
    for (const SceneObjectRecord& scene : mContent.mSceneList) {
        // Starts from the object that was read, if there is one, so keys unknown to this codec
        // survive rewriting. The typed fields then win: a kept {"Type": "A", "X": 3} with mType
        // "B" is written with Type "B" and X still 3. A record filled by hand starts from an empty
        // object.
        ordered_json object =
            scene.mSceneJson.Get().is_object() ? scene.mSceneJson.Get() : ordered_json::object();
        object["Type"] = scene.mType;
        object["Owner"] = scene.mOwner;
        scenes.push_back(std::move(object));
    }
    JsonValue sceneList(scenes);
    io.Raw("SceneList", sceneList);
}

void MatchInitAction::WriteSeat(ContentIO& seat, MatchInitSeatRecord& record) {
    // Converted before anything else, so an unusable ID throws before any key of this seat is
    // written.
    int playerID = PlayerIDToWire(record.mPlayerID);
    seat.Int("playerID", playerID);
    seat.Int("playerIndex", record.mPlayerIndex);
    seat.Flag("isStarter", record.mIsStarter);
    seat.Flag("isOwner", record.mIsOwner);
    seat.Flag("isAI", record.mIsAI);
    ordered_json property = ordered_json::object();
    // Both values are stored as doubles, so even 1 is written as 1.0 and is still a real number
    // when AIValue reads it. They are written for every seat, computer player or not.
    property["Difficulty"] = record.mAIProperty.mDifficulty;
    property["Personality"] = record.mAIProperty.mPersonality;
    JsonValue aiProperty(property);
    seat.Raw("AIProperty", aiProperty);
    seat.Int("startHP", record.mStartHP);
    // Mirrors the mode split in ReadSeat: a key left out here is one that the reader does not ask
    // for in that mode.
    if (mContent.mIsVSMode) {
        seat.Int("CardDeckCount", record.mCardDeckCount);
    } else {
        seat.Int("startVP", record.mStartVP);
        seat.Int("startTP", record.mStartTP);
    }
    seat.List<CardObjectInfo>("cardList", record.mCardList,
                              [](ContentIO& card, CardObjectInfo& object) { card.CardObject(object); });
    if (record.mHasPlayerCardDeckInfo) {
        WriteDeckComposition(seat, "PlayerCardDeckInfo", record.mPlayerCardDeckInfo);
    }
}

// ---- ReconnectAction ----

void ReconnectAction::OnReadStart(ContentIO& io) {
    io.LogInfo("Reconnect action start");
}

void ReconnectAction::ReadExtraKeys(ContentIO& io) {
    ReconnectContent content;
    // Logs a missing key and then still calls Text, which supplies the fallback.
    auto textOrDefault = [&io](const char* key, std::string& value, const std::string& fallback) {
        if (!io.Has(key)) {
            io.LogDebug(std::string("Key ") + key + " doesn't exist, use default value " + fallback);
        }
        io.Text(key, value, fallback);
    };
    textOrDefault("CurrentClassicGameState", content.mCurrentClassicGameState,
                  QVDataReader::FORCE_CRASH_STRING);
    textOrDefault("CountdownLastPlayer", content.mCountdownLastPlayer, QVDataReader::FORCE_CRASH_STRING);
    io.Int("CurrentTurnCount", content.mCurrentTurnCount, 0);
    io.Int("SkipFirstDrawCard", content.mSkipFirstDrawCard, 0);
    io.Text("CurrentTurn", content.mCurrentTurn, "");
    io.Text("CurrentPhase", content.mCurrentPhase, "");

    // Reset first, so that statistics from an earlier reading do not remain when this content has
    // none.
    mPlayerStatsData = JsonValue();
    if (io.Has("TurnSpec")) {
        io.Raw("TurnSpec", content.mTurnSpec);
        const ordered_json& turnSpec = content.mTurnSpec.Get();
        if (!turnSpec.is_object()) {
            io.Refuse(io.PathOf("TurnSpec") + " must be an object");
        }
        // A null "RandSeeds" is treated like a missing one: the seed words set by the match set-up
        // stay as they are.
        if (auto seeds = turnSpec.find("RandSeeds"); seeds != turnSpec.end() && !seeds->is_null()) {
            if (!seeds->is_array()) {
                io.Refuse(io.PathOf("TurnSpec.RandSeeds") + " must be an array");
            }
            // The loop below writes into the four-word array by index without a check of its own,
            // so a longer list has to be stopped here.
            if (seeds->size() > RAND_SEED_WORDS) {
                io.Refuse(io.PathOf("TurnSpec.RandSeeds") + " holds " + std::to_string(seeds->size()) +
                          " words; the generator has 4");
            }
            // The saved generator state replaces the seed words from the first on.
            for (std::size_t i = 0; i < seeds->size(); ++i) {
                // A shorter list replaces only the leading words: with a set-up seed of 9, the
                // list [5, 6] gives {5, 6, 0, 0}.
                mRandSeed[i] = SeedWord((*seeds)[i]);
            }
        }
        if (auto stats = turnSpec.find("StatsComp"); stats != turnSpec.end() && stats->is_object()) {
            mPlayerStatsData = JsonValue(*stats);
        }
    }

    // Moved only after the last use of turnSpec, which refers into this local record. The public
    // copies below are then taken from the member, not from the emptied local.
    mReconnectContent = std::move(content);
    mCurrentState = mReconnectContent.mCurrentClassicGameState;
    mLastPlayerID = mReconnectContent.mCountdownLastPlayer;
    mCurrentTurnCount = mReconnectContent.mCurrentTurnCount;
    mSkipFirstDrawCard = mReconnectContent.mSkipFirstDrawCard;
    mCurrentTurn = mReconnectContent.mCurrentTurn;
    mCurrentPhase = mReconnectContent.mCurrentPhase;
}

void ReconnectAction::WriteLeadingKeys(ContentIO& io) {
    // A copy, so that the fallback stage below goes into the output without changing the record.
    std::string state = mReconnectContent.mCurrentClassicGameState;
    if (state.empty()) {
        QVException::ASSERT(false, "ReconnectAction: no Classic main state to write, NormalStage is written");
        state = "NormalStage";
    }
    io.Text("CurrentClassicGameState", state);
    QVException::ASSERT(!(state == "CountdownStage" && mReconnectContent.mCountdownLastPlayer.empty()),
                        "ReconnectAction: CountdownStage without a countdown last player");
    io.Text("CountdownLastPlayer", mReconnectContent.mCountdownLastPlayer);
    io.Int("CurrentTurnCount", mReconnectContent.mCurrentTurnCount);
    io.Int("SkipFirstDrawCard", mReconnectContent.mSkipFirstDrawCard);
    // An empty turn or phase is left out, and the reader turns the missing key back into an empty
    // text. The countdown player above is written even when empty, because its missing key would
    // read back as the fallback text instead.
    if (!mReconnectContent.mCurrentTurn.empty()) {
        io.Text("CurrentTurn", mReconnectContent.mCurrentTurn);
    }
    if (!mReconnectContent.mCurrentPhase.empty()) {
        io.Text("CurrentPhase", mReconnectContent.mCurrentPhase);
    }
    if (!mReconnectContent.mTurnSpec.IsNull()) {
        io.Raw("TurnSpec", mReconnectContent.mTurnSpec);
    }
}

} // namespace Actions
} // namespace GameplayEngine
