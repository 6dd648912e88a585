/*
 * Checks the match set-up and reconnect actions in both directions: which JSON the writer
 * produces, what the reader makes of it, and that reading and writing again changes nothing. Most
 * tests build a record with ClassicContent or VSContent, turn it into content text with
 * WriteSetUp, alter single keys with With, and pass the text to Receive, which wraps it in an
 * envelope and lets the action factory read it. Refusals are compared by their message through
 * FailureOf, while gaps the reader tolerates are looked up in LogLines. Writer and reader within a
 * test work on the same mInstance.
 */
#include "engine/actions/MatchInitAction.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/foundation/QVDataReader.h"
#include "tests/engine/actions/CatalogueTestSupport.h"

namespace {

using namespace CatalogueTest;

// The order of the result is the point: ordered_json iterates in insertion order, so parsed text
// gives its keys as they were written. The default nlohmann json type would sort them and hide a
// change of order.
std::vector<std::string> KeysOf(const ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// The index and the record are independent, so a face-down placeholder can carry DEFAULT_CARD and
// still have its real index. The record is handed over as a pointer, and the tests later compare
// that pointer, not the card's values.
CardObjectInfo CardObject(int index, const ClassicCardBaseInfo* record) {
    CardObjectInfo card;
    card.mCardIndex = index;
    card.mCardInfo = record;
    return card;
}

// Tests start from a valid content and change as little as they can, so a failure points to one
// key. The numbers in the two seats differ on purpose, which makes swapped seats or swapped fields
// visible.
class MatchInitActionTest : public CatalogueFixture {
protected:
    // A Classic set-up as the server writes it for seat 1001: its own hand with real cards, the other
    // seat's hand as face-down placeholders with the real indexes.
    MatchInitContent ClassicContent() {
        MatchInitContent content;
        // The match deck size of 20 differs from the seat counts 9 and 11 of VSContent, so a seat
        // that fell back to the match value can be told from one that kept its own.
        content.mCardDeck = 20;
        content.mHideCardSwitch = 0;
        content.mComboSwitch = 1;
        // Larger than 2147483647, the highest signed 32-bit value, so a seed that passes through a
        // signed int on its way would not compare equal afterwards.
        content.mRandSeed = 3000000000u;
        content.mSeperatedDeckSwitch = 1;
        MatchInitSeatRecord owner;
        owner.mPlayerID = "1001";
        owner.mPlayerIndex = 0;
        owner.mIsStarter = true;
        owner.mIsOwner = true;
        owner.mStartHP = 30;
        owner.mStartVP = 2;
        owner.mStartTP = 5;
        // Neither value is 0.5, the reader's fallback, so a reader that ignored the written
        // numbers would be noticed. Both are exact in binary and survive the trip through text.
        owner.mAIProperty = {0.25, 0.75};
        owner.mCardList = {CardObject(1, Card("KingCard", 2)), CardObject(2, Card("MaidCard", 1))};
        owner.mHasPlayerCardDeckInfo = true;
        // A deck key joins the card class and the level with an underscore, and the number is the
        // count: two KingCard of level 1 and one QueenCard of level 2.
        owner.mPlayerCardDeckInfo.mCardCounts = {{"KingCard_1", 2}, {"QueenCard_2", 1}};
        MatchInitSeatRecord other;
        other.mPlayerID = "1002";
        other.mPlayerIndex = 1;
        other.mIsAI = true;
        other.mStartHP = 28;
        other.mStartVP = 1;
        other.mStartTP = 4;
        other.mCardList = {CardObject(3, ClassicCardBaseInfo::DEFAULT_CARD()),
                           CardObject(4, ClassicCardBaseInfo::DEFAULT_CARD())};
        other.mHasPlayerCardDeckInfo = true;
        other.mPlayerCardDeckInfo.mCardCounts = {{"MaidCard_1", 3}};
        content.mPlayerList = {owner, other};
        return content;
    }

    // Reuses the Classic seats, including their start VP and TP. The VS output has no keys for
    // these two, so the key order test also shows that the writer drops them by mode and not
    // because they are unset.
    MatchInitContent VSContent() {
        MatchInitContent content = ClassicContent();
        content.mIsVSMode = true;
        content.mPlayerList[0].mCardDeckCount = 9;
        content.mPlayerList[1].mCardDeckCount = 11;
        SceneObjectRecord court;
        court.mType = "Court";
        court.mOwner = "1001";
        // The scene exists twice in the record: mType and mOwner as separate fields, and the whole
        // object as JSON. SceneID is Court_01 while the expected property ID is Court_1001, so a
        // test can tell which of the values the ID is made from.
        court.mSceneJson = ordered_json::parse(
            R"({"Type":"Court","Owner":"1001","SceneID":"Court_01","TotalHP":0,"SettlementHP":12,"PlayerList":""})");
        content.mSceneList = {court};
        return content;
    }

    // Returns only the content object as text, without an envelope; Receive adds that. The
    // reconnect argument is used only when T is ReconnectAction and is ignored otherwise. Leaving
    // it null for a ReconnectAction writes the action's own initial reconnect content.
    template <class T = MatchInitAction>
    std::string WriteSetUp(const MatchInitContent& content, const ReconnectContent* reconnect = nullptr) {
        auto action = std::make_shared<T>("ClassicGameplayManager", &mInstance);
        action->mContent = content;
        // The branch has to be if constexpr: for a plain MatchInitAction it is discarded at
        // compile time, so that class needs no mReconnectContent member.
        if constexpr (std::is_same_v<T, ReconnectAction>) {
            if (reconnect != nullptr) {
                action->mReconnectContent = *reconnect;
            }
        }
        return Written(action);
    }

    // Reads a content the way a client receives it: from an envelope.
    template <class T = MatchInitAction>
    std::shared_ptr<T> Receive(const std::string& content, const std::string& name = "MatchInitAction") {
        // The envelope is put together as text, so name is inserted without escaping and content
        // must itself be valid JSON. The tick 12 appears both here and as the last argument of the
        // factory call.
        const std::string envelope = R"({"Action":")" + name +
                                     R"(","Tick":12,"TargetID":"ClassicGameplayManager","Content":)" +
                                     content + "}";
        // The factory chooses the class from the Action name and returns a base pointer. The cast
        // gives null when the result is not a T, for example when name and T do not belong
        // together.
        auto action = std::dynamic_pointer_cast<T>(
            EngineActionAPIs::CreateActionFromJson(ordered_json::parse(envelope), &mInstance, 12));
        if (!action) {
            // ASSERT macros need a function that returns void, so a wrong type is recorded with
            // ADD_FAILURE and the null pointer is still returned to the caller.
            ADD_FAILURE() << "no " << name;
        }
        return action;
    }

    // The content with one member of one seat (or of the top level) replaced.
    static std::string With(const std::string& content, const std::string& key, const ordered_json& value,
                            int seat = -1) {
        ordered_json json = ordered_json::parse(content);
        // A negative seat selects the top level, otherwise seat is a zero-based position in
        // PlayerList. With(content, "CardDeckCount", Removed(), 1) therefore drops the key from
        // the second seat only.
        ordered_json& target = seat < 0 ? json : json["PlayerList"][static_cast<std::size_t>(seat)];
        // The discarded state is the marker for removal because null would be ambiguous: null is a
        // legal JSON value that a test could want to write.
        if (value.is_discarded()) {
            target.erase(key);
        } else {
            // An existing key keeps its position when its value is replaced, while a new key goes
            // to the end. The rest of the text keeps its order either way.
            target[key] = value;
        }
        return json.dump();
    }
    static ordered_json Removed() { return ordered_json(ordered_json::value_t::discarded); }
};

// ---------------------------------------------------------------------------------------------------
// The writer.

TEST_F(MatchInitActionTest, WriterKeyOrderFollowsTheSetUpFormat) {
    const ordered_json classic = ordered_json::parse(WriteSetUp(ClassicContent()));
    EXPECT_EQ(KeysOf(classic),
              (std::vector<std::string>{"CardDeck", "HideCardSwitch", "ComboSwitch", "RandSeed",
                                        "SeperatedDeckSwitch", "VSMode", "PlayerList", "SceneList"}));
    EXPECT_EQ(
        KeysOf(classic["PlayerList"][0]),
        (std::vector<std::string>{"playerID", "playerIndex", "isStarter", "isOwner", "isAI", "AIProperty",
                                  "startHP", "startVP", "startTP", "cardList", "PlayerCardDeckInfo"}));
    EXPECT_EQ(KeysOf(classic["PlayerList"][0]["AIProperty"]),
              (std::vector<std::string>{"Difficulty", "Personality"}));
    EXPECT_EQ(KeysOf(classic["PlayerList"][0]["cardList"][0]),
              (std::vector<std::string>{"Type", "Level", "Index"}));
    EXPECT_TRUE(classic["PlayerList"][0]["playerID"].is_number_integer()) << "player IDs travel as integers";
    EXPECT_EQ(classic["SceneList"], ordered_json::array()) << "a Classic set-up has an empty scene list";

    const ordered_json vs = ordered_json::parse(WriteSetUp(VSContent()));
    EXPECT_EQ(vs["VSMode"], 1);
    // Against the Classic seat, startVP and startTP are gone and CardDeckCount stands in their
    // place, between startHP and cardList.
    EXPECT_EQ(
        KeysOf(vs["PlayerList"][1]),
        (std::vector<std::string>{"playerID", "playerIndex", "isStarter", "isOwner", "isAI", "AIProperty",
                                  "startHP", "CardDeckCount", "cardList", "PlayerCardDeckInfo"}));

    ReconnectContent reconnect;
    reconnect.mCurrentClassicGameState = "CountdownStage";
    reconnect.mCountdownLastPlayer = "1002";
    reconnect.mCurrentTurnCount = 9;
    reconnect.mSkipFirstDrawCard = 1;
    reconnect.mCurrentTurn = "ClassicCountdownTurn";
    reconnect.mCurrentPhase = "PresentCardPhase";
    reconnect.mTurnSpec = ordered_json::parse(R"({"RandSeeds":[1,2,3,4],"StatsComp":[]})");
    const ordered_json rejoin =
        ordered_json::parse(WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect));
    // The reconnect keys come first and the complete set-up follows in the same order as in a
    // plain MatchInitAction, so both actions share one set-up format.
    EXPECT_EQ(KeysOf(rejoin),
              (std::vector<std::string>{"CurrentClassicGameState", "CountdownLastPlayer", "CurrentTurnCount",
                                        "SkipFirstDrawCard", "CurrentTurn", "CurrentPhase", "TurnSpec",
                                        "CardDeck", "HideCardSwitch", "ComboSwitch", "RandSeed",
                                        "SeperatedDeckSwitch", "VSMode", "PlayerList", "SceneList"}));

    // Without a current turn or phase those keys are left out.
    reconnect.mCurrentTurn.clear();
    reconnect.mCurrentPhase.clear();
    // An empty JsonValue does for TurnSpec what an empty text does for the turn and the phase. The
    // key is left out and not written as null.
    reconnect.mTurnSpec = JsonValue();
    const ordered_json waiting =
        ordered_json::parse(WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect));
    EXPECT_EQ(waiting.find("CurrentTurn"), waiting.end());
    EXPECT_EQ(waiting.find("CurrentPhase"), waiting.end());
    EXPECT_EQ(waiting.find("TurnSpec"), waiting.end());
}

// The ID is text in the record but a number in the JSON, so only texts that survive this
// conversion may be written. 007 would come back as 7, and 4294967296 is one more than 32 bits can
// hold. Letters, the empty text and a trailing space have no number form at all.
TEST_F(MatchInitActionTest, WriterRefusesPlayerIDsThatAreNotDecimal32BitNumbers) {
    for (const char* id : {"abc", "007", "", "4294967296", "12 "}) {
        SCOPED_TRACE(id);
        MatchInitContent content = ClassicContent();
        content.mPlayerList[1].mPlayerID = id;
        EXPECT_NE(FailureOf([&] { WriteSetUp(content); }).find("is not a decimal number that fits 32 bits"),
                  std::string::npos);
    }
    MatchInitContent negative = ClassicContent();
    // A minus sign is allowed, so the check is not limited to digits.
    negative.mPlayerList[1].mPlayerID = "-7";
    EXPECT_NO_THROW(WriteSetUp(negative));
}

// Neither gap stops the writer. An empty main state is replaced by NormalStage and logged, and a
// countdown without a last player is written and logged.
TEST_F(MatchInitActionTest, ReconnectWriterFallsBackToNormalStageAndFlagsAMissingLastPlayer) {
    LogLines log;
    ReconnectContent reconnect;
    const ordered_json written =
        ordered_json::parse(WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect));
    EXPECT_EQ(written["CurrentClassicGameState"], "NormalStage");
    EXPECT_EQ(written["CountdownLastPlayer"], "");
    EXPECT_TRUE(log.Has("no Classic main state to write"));
    // This has to be checked before the second write below, because that write logs exactly this
    // line into the same log.
    EXPECT_FALSE(log.Has("CountdownStage without a countdown last player"));

    // Only the state is set and the last player stays empty, which is the one combination that
    // triggers the second message.
    reconnect.mCurrentClassicGameState = "CountdownStage";
    WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect);
    EXPECT_TRUE(log.Has("CountdownStage without a countdown last player"));
}

// ---------------------------------------------------------------------------------------------------
// Round trips.

TEST_F(MatchInitActionTest, SetUpsReadAndWrittenAgainAreByteIdentical) {
    ReconnectContent reconnect;
    reconnect.mCurrentClassicGameState = "NormalStage";
    reconnect.mCurrentTurnCount = 4;
    reconnect.mCurrentTurn = "ClassicNormalTurn";
    // The first word is above the signed 32-bit range and the statistics are nested, so both
    // number width and depth must survive the round trip.
    reconnect.mTurnSpec =
        ordered_json::parse(R"({"RandSeeds":[4000000000,2,3,4],"StatsComp":{"1001":{"Seen":[1,2]}}})");

    // The comparison is made on text and not on parsed JSON, so key order, spacing and the form of
    // the numbers count as well.
    const std::vector<std::string> contents = {WriteSetUp(ClassicContent()), WriteSetUp(VSContent())};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        EXPECT_EQ(Written(Receive(content)), content);
    }
    // The rejoin case uses the VS content, which also covers the scene list and the seat deck
    // counts together with the reconnect keys.
    const std::string rejoin = WriteSetUp<ReconnectAction>(VSContent(), &reconnect);
    EXPECT_EQ(Written(Receive<ReconnectAction>(rejoin, "ReconnectAction")), rejoin);
}

// ---------------------------------------------------------------------------------------------------
// The reader.

TEST_F(MatchInitActionTest, ClassicSetUpFillsSwitchesSeedDeckAndSeats) {
    auto action = Receive(WriteSetUp(ClassicContent()));
    EXPECT_FALSE(action->mIsVSMode) << "a content without VSMode 1 is Classic";
    EXPECT_EQ(action->mHideCardSwitch, 0);
    EXPECT_EQ(action->mComboSwitch, 1);
    EXPECT_EQ(action->mSeperatedDeckSwitch, 1);
    EXPECT_EQ(action->mCardDeckCount, 20);
    // The single-seed form: a second word of 0.
    EXPECT_EQ(action->mRandSeed, (std::array<std::uint32_t, 4>{3000000000u, 0, 0, 0}));

    const std::vector<MatchInitSeatRecord>& seats = action->mContent.mPlayerList;
    ASSERT_EQ(seats.size(), 2u);
    EXPECT_EQ(seats[0].mPlayerID, "1001");
    EXPECT_TRUE(seats[0].mIsOwner);
    EXPECT_TRUE(seats[0].mIsStarter);
    EXPECT_EQ(seats[0].mStartHP, 30);
    EXPECT_EQ(seats[0].mStartVP, 2);
    EXPECT_EQ(seats[0].mStartTP, 5);
    EXPECT_EQ(seats[0].mCardDeckCount, 20) << "a Classic seat draws from the match's deck size";
    EXPECT_DOUBLE_EQ(seats[0].mAIProperty.mDifficulty, 0.25);
    EXPECT_DOUBLE_EQ(seats[0].mAIProperty.mPersonality, 0.75);
    ASSERT_EQ(seats[0].mCardList.size(), 2u);
    // The ID comes from the card's index, not from its class or level: index 1 gives Card_1,
    // although the card is a KingCard of level 2.
    EXPECT_EQ(seats[0].mCardList[0].GetCardID(), "Card_1");
    // Compares addresses. The reader must turn Type and Level back into the very catalogue record
    // that Card returns, not into an equal copy.
    EXPECT_EQ(seats[0].mCardList[0].mCardInfo, Card("KingCard", 2));

    // Another client's seat: face-down placeholders of level 1 with the real indexes.
    ASSERT_EQ(seats[1].mCardList.size(), 2u);
    for (const CardObjectInfo& card : seats[1].mCardList) {
        EXPECT_EQ(card.mCardInfo, ClassicCardBaseInfo::DEFAULT_CARD());
    }
    EXPECT_EQ(seats[1].mCardList[1].GetCardID(), "Card_4");
    EXPECT_TRUE(seats[1].mIsAI);

    // One deck record per seat, owned by that seat, in seat order.
    ASSERT_EQ(action->mCardCountInfoList.size(), 2u);
    EXPECT_EQ(action->mCardCountInfoList[0].mOwnerPlayerID, "1001");
    EXPECT_EQ(action->mCardCountInfoList[0].mCardCounts,
              (std::vector<std::pair<std::string, int>>{{"KingCard_1", 2}, {"QueenCard_2", 1}}));
    EXPECT_EQ(action->mCardCountInfoList[1].mOwnerPlayerID, "1002");
}

// Only the second seat loses its key. The first keeps its own 9, while the second takes 20 from
// the top-level CardDeck and not the 11 that was written before the removal.
TEST_F(MatchInitActionTest, VSSeatWithoutDeckCountGetsTheMatchDeckSize) {
    const std::string content = With(WriteSetUp(VSContent()), "CardDeckCount", Removed(), 1);
    auto action = Receive(content);
    EXPECT_TRUE(action->mIsVSMode);
    EXPECT_EQ(action->mContent.mPlayerList[0].mCardDeckCount, 9);
    EXPECT_EQ(action->mContent.mPlayerList[1].mCardDeckCount, 20);

    // VS seats carry no VP and TP, and need none.
    EXPECT_EQ(ordered_json::parse(content)["PlayerList"][0].count("startTP"), 0u);

    ASSERT_EQ(action->mContent.mSceneList.size(), 1u);
    // Built from the scene's type and its owner, Court and 1001; the SceneID Court_01 plays no
    // part in it.
    EXPECT_EQ(action->mContent.mSceneList[0].GetPropertyID(), "Court_1001");
    EXPECT_EQ(action->mContent.mSceneList[0].mSceneJson.Get()["SettlementHP"], 12)
        << "the scene pile gets the whole scene object";
}

// Removes five keys one after another from the same text and expects reading to succeed.
// CardDeckInfo needs no removal because the writer did not put it into this content, yet its
// absence is logged too.
TEST_F(MatchInitActionTest, MissingOptionalKeysOnlyLog) {
    LogLines log;
    std::string content = WriteSetUp(ClassicContent());
    for (const char* key : {"HideCardSwitch", "ComboSwitch", "SeperatedDeckSwitch", "VSMode", "SceneList"}) {
        content = With(content, key, Removed());
    }
    auto action = Receive(content);
    // ClassicContent writes 1 for this switch and the next, so the zeros come from the reader's
    // defaults. HideCardSwitch is written as 0 anyway and would prove nothing here.
    EXPECT_EQ(action->mComboSwitch, 0);
    EXPECT_EQ(action->mSeperatedDeckSwitch, 0);
    EXPECT_FALSE(action->mIsVSMode);
    EXPECT_TRUE(action->mContent.mSceneList.empty());
    for (const char* line :
         {"MatchInitAction no HideCardSwitch. ", "MatchInitAction no ComboSwitch. ",
          "MatchInitAction no SeperatedDeckSwitch. ", "MatchInitAction no CardDeckInfo. "}) {
        EXPECT_TRUE(log.Has(line)) << line;
    }
}

TEST_F(MatchInitActionTest, RandSeedIsTakenModulo2To32AndANonIntegerGivesZero) {
    struct SeedCase {
        ordered_json mValue;
        std::uint32_t mExpected;
    };
    // Integers wrap around at 4294967296: -1 becomes 4294967295, and 4294967297 becomes 1. A
    // fraction or a text is not converted or rounded but gives 0, so "7" does not become 7.
    const std::vector<SeedCase> cases = {
        {ordered_json(42), 42u}, {ordered_json(-1), 4294967295u}, {ordered_json(4294967297LL), 1u},
        {ordered_json(1.5), 0u}, {ordered_json("7"), 0u},
    };
    const std::string content = WriteSetUp(ClassicContent());
    for (const SeedCase& c : cases) {
        SCOPED_TRACE(c.mValue.dump());
        EXPECT_EQ(Receive(With(content, "RandSeed", c.mValue))->mRandSeed[0], c.mExpected);
    }
    // An absent seed is treated more strictly than one of the wrong type: the wrong type reads as
    // 0, but without the key the whole action is refused.
    EXPECT_NE(FailureOf([&] {
                  Receive(With(content, "RandSeed", Removed()));
              }).find(R"(the required key "RandSeed" is missing)"),
              std::string::npos);
}

TEST_F(MatchInitActionTest, MalformedSeatsAreRefusedWithTheirPath) {
    const std::string content = WriteSetUp(ClassicContent());
    struct Case {
        std::string mContent;
        const char* mExpected;
    };
    // Paths name the seat by its zero-based position, so a key changed at seat 1 is reported under
    // PlayerList[1], while top-level keys have no prefix. 5000000000 does not fit an int and is
    // reported as long. A JSON true is refused both where a flag is expected and where an int is
    // expected.
    const std::vector<Case> cases = {
        {With(content, "playerID", "1002", 1), R"("PlayerList[1].playerID" must be an int, got string)"},
        {With(content, "playerID", 5000000000LL, 1), R"("PlayerList[1].playerID" must be an int, got long)"},
        {With(content, "startTP", Removed(), 0), R"(the required key "PlayerList[0].startTP" is missing)"},
        {With(content, "isOwner", true, 0), R"("PlayerList[0].isOwner" must be a flag)"},
        {With(content, "cardList", Removed(), 1), R"(the required key "PlayerList[1].cardList" is missing)"},
        {With(content, "PlayerList", Removed()), R"(the required key "PlayerList" is missing)"},
        {With(content, "CardDeck", "20"), R"("CardDeck" must be an int, got string)"},
        {With(content, "VSMode", true), R"("VSMode" must be an int, got bool)"},
        {With(content, "PlayerCardDeckInfo", ordered_json::parse(R"({"KingCard":1})"), 0),
         R"("PlayerList[0].PlayerCardDeckInfo.KingCard" must be a card class and a level joined by _)"},
        {With(content, "PlayerCardDeckInfo", ordered_json::parse(R"({"KingCard_x":1})"), 0),
         "must be a card class and a level joined by _"},
        {With(content, "PlayerCardDeckInfo", ordered_json::parse(R"({"KingCard_1":"2"})"), 0),
         R"("PlayerList[0].PlayerCardDeckInfo.KingCard_1" must be an int count)"},
        {With(content, "SceneList", ordered_json::parse(R"([{"Type":"Court"}])")),
         R"(the required key "SceneList[0].Owner" is missing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mContent);
        const std::string message = FailureOf([&] { Receive(c.mContent); });
        // Two parts of the message are checked separately: the prefix that names the action, and
        // the detail that names the key and its path.
        EXPECT_NE(message.find("Malformed MatchInitAction envelope: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.mExpected), std::string::npos) << message;
    }
}

// A bad AIProperty does not refuse the seat, unlike the keys in the test above. Difficulty and
// Personality fall back independently of each other.
TEST_F(MatchInitActionTest, AIPropertyFallsBackToOneHalfForEveryGap) {
    const std::string content = WriteSetUp(ClassicContent());
    struct Case {
        ordered_json mValue;
        double mDifficulty;
        double mPersonality;
    };
    // The integer 1 counts as a gap, so Difficulty becomes 0.5 while Personality keeps its 0.1;
    // only a number with a fraction part in the JSON is taken. A value that is no object at all
    // loses both.
    const std::vector<Case> cases = {
        {Removed(), 0.5, 0.5},
        {ordered_json::parse(R"({"Difficulty":0.9})"), 0.9, 0.5},
        {ordered_json::parse(R"({"Difficulty":1,"Personality":0.1})"), 0.5, 0.1},
        {ordered_json("hard"), 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mValue.is_discarded() ? "missing" : c.mValue.dump());
        // Seat 0 was written with 0.25 and 0.75, so a result of 0.5 can only be the fallback.
        auto action = Receive(With(content, "AIProperty", c.mValue, 0));
        EXPECT_DOUBLE_EQ(action->mContent.mPlayerList[0].mAIProperty.mDifficulty, c.mDifficulty);
        EXPECT_DOUBLE_EQ(action->mContent.mPlayerList[0].mAIProperty.mPersonality, c.mPersonality);
    }
}

TEST_F(MatchInitActionTest, SharedAndPerSeatDeckRecordsTogetherAreFlaggedAndBothKept) {
    LogLines log;
    ordered_json content = ordered_json::parse(WriteSetUp(ClassicContent()));
    content["CardDeckInfo"] = ordered_json::parse(R"({"KingCard_1":2,"KingCard_01":1})");
    // With the second seat's record gone, the shared deck and the first seat's deck make two
    // entries. Were it kept, the list would have three.
    content["PlayerList"][1].erase("PlayerCardDeckInfo");
    auto action = Receive(content.dump());
    EXPECT_TRUE(log.Has("CardDeckInfo exists in MatchInitAction, PlayerCardDeckInfo should not occur"));
    ASSERT_EQ(action->mCardCountInfoList.size(), 2u);
    EXPECT_TRUE(action->mCardCountInfoList[0].mOwnerPlayerID.empty())
        << "the shared deck comes first, unowned";
    // Two keys may name the same class and level; both are kept, for the deck record to add up.
    EXPECT_EQ(action->mCardCountInfoList[0].mCardCounts,
              (std::vector<std::pair<std::string, int>>{{"KingCard_1", 2}, {"KingCard_01", 1}}));
    EXPECT_EQ(action->mCardCountInfoList[1].mOwnerPlayerID, "1001");
}

TEST_F(MatchInitActionTest, ObjectHooksBuildFromTheCompleteRecords) {
    // Records what each build call can see at that moment. The parameter is the base class, so the
    // cast to ReconnectAction tells the two kinds apart and gives access to the turn count.
    struct BuildHooks : ActionObjectHooks {
        std::vector<std::string> mSeen;
        void BuildMatchInit(MatchInitAction& action) override {
            mSeen.push_back(action.GetClassName() + " " + std::to_string(action.mContent.mPlayerList.size()) +
                            " seats " + std::to_string(action.mCardCountInfoList.size()) + " decks");
            if (auto* reconnect = dynamic_cast<ReconnectAction*>(&action)) {
                mSeen.push_back("turn " + std::to_string(reconnect->mCurrentTurnCount));
            }
        }
    };
    auto hooks = std::make_shared<BuildHooks>();
    // The hooks have to be in place before Receive, because the build call happens while the
    // action is being read. Writing the contents below adds no entries.
    ScopedHooks scope(hooks);
    ReconnectContent reconnect;
    reconnect.mCurrentClassicGameState = "NormalStage";
    reconnect.mCurrentTurnCount = 6;
    Receive(WriteSetUp(ClassicContent()));
    Receive<ReconnectAction>(WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect), "ReconnectAction");
    // The whole list is compared, so a second build call for either action would add lines and
    // fail. A build made before the reconnect keys were read would not show turn 6.
    EXPECT_EQ(hooks->mSeen, (std::vector<std::string>{"MatchInitAction 2 seats 2 decks",
                                                      "ReconnectAction 2 seats 2 decks", "turn 6"}))
        << "a reconnect builds its objects once, after its own keys are read";
}

// ---------------------------------------------------------------------------------------------------
// The reconnect keys.

TEST_F(MatchInitActionTest, ReconnectWithoutItsKeysReadsTheDocumentedDefaults) {
    LogLines log;
    // A plain set-up content sent under the reconnect name, so each of the reconnect keys is
    // absent while the set-up part is complete.
    auto action = Receive<ReconnectAction>(WriteSetUp(ClassicContent()), "ReconnectAction");
    EXPECT_TRUE(log.Has("Reconnect action start"));
    // The defaults are not uniform: the state and the last player get this marker text, while the
    // turn and the phase further down become empty.
    EXPECT_EQ(action->mCurrentState, QVDataReader::FORCE_CRASH_STRING);
    EXPECT_EQ(action->mLastPlayerID, QVDataReader::FORCE_CRASH_STRING);
    EXPECT_EQ(action->mCurrentTurnCount, 0) << "not the 1 of a constructed action";
    EXPECT_EQ(action->mSkipFirstDrawCard, 0);
    EXPECT_EQ(action->mCurrentTurn, "");
    EXPECT_EQ(action->mCurrentPhase, "");
    EXPECT_TRUE(action->mPlayerStatsData.IsNull());
    // Without a TurnSpec there are no stored generator words, so the single-seed form made from
    // RandSeed stays in force.
    EXPECT_EQ(action->mRandSeed, (std::array<std::uint32_t, 4>{3000000000u, 0, 0, 0}));
    EXPECT_EQ(std::make_shared<ReconnectAction>("ClassicGameplayManager", &mInstance)->mCurrentTurnCount, 1);
}

TEST_F(MatchInitActionTest, ReconnectTurnRecordRestoresTheGeneratorStateAndStatistics) {
    ReconnectContent reconnect;
    reconnect.mCurrentClassicGameState = "CountdownStage";
    reconnect.mCountdownLastPlayer = "1002";
    reconnect.mCurrentTurnCount = 7;
    reconnect.mSkipFirstDrawCard = 1;
    reconnect.mCurrentTurn = "ClassicCountdownTurn";
    reconnect.mCurrentPhase = "PresentCardPhase";
    // Four full words replace the generator state derived from RandSeed. The second is 4294967295,
    // the largest 32-bit value, which must not turn negative or be cut.
    reconnect.mTurnSpec =
        ordered_json::parse(R"({"RandSeeds":[11,4294967295,33,44],"StatsComp":{"1001":{"A":1}}})");
    auto action = Receive<ReconnectAction>(WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect),
                                           "ReconnectAction");
    EXPECT_EQ(action->mRandSeed, (std::array<std::uint32_t, 4>{11, 4294967295u, 33, 44}));
    EXPECT_EQ(action->mContent.mRandSeed, 3000000000u) << "the set-up's own seed is kept for writing";
    EXPECT_EQ(action->mCurrentState, "CountdownStage");
    EXPECT_EQ(action->mLastPlayerID, "1002");
    EXPECT_EQ(action->mCurrentTurnCount, 7);
    EXPECT_EQ(action->mSkipFirstDrawCard, 1);
    EXPECT_EQ(action->mCurrentTurn, "ClassicCountdownTurn");
    EXPECT_EQ(action->mCurrentPhase, "PresentCardPhase");
    EXPECT_EQ(action->mPlayerStatsData.Dump(), R"({"1001":{"A":1}})");

    // Fewer words replace only the first ones; statistics that are not an object are no statistics.
    reconnect.mTurnSpec = ordered_json::parse(R"({"RandSeeds":[9],"StatsComp":[]})");
    auto partial = Receive<ReconnectAction>(WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect),
                                            "ReconnectAction");
    // The state starts as 3000000000, 0, 0, 0 from RandSeed; one word replaces the first entry and
    // leaves the three zeros.
    EXPECT_EQ(partial->mRandSeed, (std::array<std::uint32_t, 4>{9, 0, 0, 0}));
    EXPECT_TRUE(partial->mPlayerStatsData.IsNull());

    reconnect.mTurnSpec = ordered_json::parse(R"({"RandSeeds":[1,2,3,4,5]})");
    // Writing five words succeeds, as this line is outside FailureOf. The limit of four is
    // enforced when the content is read.
    const std::string tooMany = WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect);
    EXPECT_NE(FailureOf([&] {
                  Receive<ReconnectAction>(tooMany, "ReconnectAction");
              }).find(R"("TurnSpec.RandSeeds" holds 5 words; the generator has 4)"),
              std::string::npos);
}

TEST_F(MatchInitActionTest, ReconnectKeysOfTheWrongTypeAreRefused) {
    ReconnectContent reconnect;
    reconnect.mCurrentClassicGameState = "NormalStage";
    const std::string content = WriteSetUp<ReconnectAction>(ClassicContent(), &reconnect);
    struct Case {
        const char* mKey;
        ordered_json mValue;
        const char* mExpected;
    };
    // TurnSpec appears twice to test both levels: first it is an array instead of an object, then
    // it is an object whose RandSeeds is a text, reported with the path TurnSpec.RandSeeds.
    const std::vector<Case> cases = {
        {"CurrentTurnCount", "3", R"("CurrentTurnCount" must be an int, got string)"},
        {"CurrentClassicGameState", 2, R"("CurrentClassicGameState" must be a text, got int)"},
        {"TurnSpec", ordered_json::array(), R"("TurnSpec" must be an object)"},
        {"TurnSpec", ordered_json::parse(R"({"RandSeeds":"1,2"})"),
         R"("TurnSpec.RandSeeds" must be an array)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mKey);
        const std::string message =
            FailureOf([&] { Receive<ReconnectAction>(With(content, c.mKey, c.mValue), "ReconnectAction"); });
        EXPECT_NE(message.find(c.mExpected), std::string::npos) << message;
    }
}

} // namespace
