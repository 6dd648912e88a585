/*
 * Tests how card objects come into being, change class and report their data. Cards are built by
 * class name, from JSON, from rows of the card table or as temporary cards, then looked up in the
 * instance's registry by an ID of the form Card_ plus index. The swap tests push one ID through
 * hidden and visible piles: entering a hidden pile replaces a known card with a face-down object,
 * and leaving with a real record replaces it again. The tests share a fixture whose base sets up
 * the instance before two seats are created in it.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/CharacterCard.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/TempCard.h"
#include "engine/cards/VSCardBase.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/KeyDictHandler.h"
#include "tests/engine/cards/CardTestSupport.h"
#include "tests/support/RecordingOwnerSeat.h"

namespace CardTest {
namespace {

using PalaceTest::RecordingOwnerSeat;

// Tells the creation test which one of three downcasts must succeed for a class: CharacterCard,
// VSCardBase or DefaultCard.
enum class Family { Classic, VS, FaceDown };

// The name is stored without the GameplayEngine.Cards. prefix, because MakeCard and GetClassName
// use the short form; the registry checks add the prefix themselves.
struct ClassCase {
    const char* mName;
    Family mFamily;
};

// Hand-kept list of the creatable classes: 13 classic, 33 VS and the one face-down class. A new
// class needs an entry here and a change to the counts in the tests, including the 46 rows
// expected of the shipped table, which has no row for DefaultCard. The list is built on the first
// call and returned by reference, so later calls reuse it.
const std::vector<ClassCase>& EveryCardClass() {
    static const std::vector<ClassCase> classes = {
        {"BaronCard", Family::Classic},      {"ConcubineCard", Family::Classic},
        {"DowagerCard", Family::Classic},    {"DukeCard", Family::Classic},
        {"DuskPoisonCard", Family::Classic}, {"EunuchCard", Family::Classic},
        {"GeneralCard", Family::Classic},    {"KingCard", Family::Classic},
        {"MaidCard", Family::Classic},       {"PhysicianCard", Family::Classic},
        {"PrinceCard", Family::Classic},     {"QueenCard", Family::Classic},
        {"OrsavelCard", Family::Classic},    {"VSEunuchCard", Family::VS},
        {"VSGeneralCard", Family::VS},       {"VSGuardCard", Family::VS},
        {"VSKingCard", Family::VS},          {"VSMaidCard", Family::VS},
        {"VSSlaveMaleCard", Family::VS},     {"VSSlaveFemaleCard", Family::VS},
        {"VSMayorCard", Family::VS},         {"VSPhysicianCard", Family::VS},
        {"VSPriestCard", Family::VS},        {"VSBaronCard", Family::VS},
        {"VSBaronQinCard", Family::VS},      {"VSPeopleMaleCard", Family::VS},
        {"VSPeopleFemaleCard", Family::VS},  {"VSPrinceCard", Family::VS},
        {"VSQueenCard", Family::VS},         {"VSDowagerCard", Family::VS},
        {"VSConsortCard", Family::VS},       {"VSDukeCard", Family::VS},
        {"TessalyCard", Family::VS},         {"DravikCard", Family::VS},
        {"VSAssassinCard", Family::VS},      {"PellamyCard", Family::VS},
        {"SorrinCard", Family::VS},          {"IlvaneCard", Family::VS},
        {"VSMaidQinCard", Family::VS},       {"VSPhysicianQinCard", Family::VS},
        {"VSGeneralQinCard", Family::VS},    {"VSKingQinCard", Family::VS},
        {"VSPrinceQinCard", Family::VS},     {"VSQueenQinCard", Family::VS},
        {"VSDowagerQinCard", Family::VS},    {"VSConsortQinCard", Family::VS},
        {"DefaultCard", Family::FaceDown},
    };
    return classes;
}

class CardClassesTest : public CardFixture {
protected:
    // The base SetUp has to run first, since both seats are created inside mInstance. The seats
    // get different IDs and positions so that a test can tell whose card it is looking at.
    void SetUp() override {
        CardFixture::SetUp();
        mOwnerSeat = KeyDictHandler::Create<RecordingOwnerSeat>("1001", &mInstance, 0, true);
        mOtherSeat = KeyDictHandler::Create<RecordingOwnerSeat>("1002", &mInstance, 1, false);
    }

    RecordingOwnerSeat* mOwnerSeat = nullptr;
    RecordingOwnerSeat* mOtherSeat = nullptr;
};

TEST_F(CardClassesTest, EveryCardClassOfBothRuleSetsIsCreatedByItsName) {
    // Guards the list itself: an entry dropped by accident would otherwise just shrink the loop
    // below and still pass.
    EXPECT_EQ(EveryCardClass().size(), 13u + 33u + 1u);
    // Each card gets its own index, so the IDs run from Card_100 upwards and no card collides with
    // one made earlier in the loop.
    int index = 100;
    for (const ClassCase& c : EveryCardClass()) {
        SCOPED_TRACE(c.mName);
        const std::string fullName = std::string("GameplayEngine.Cards.") + c.mName;
        EXPECT_TRUE(CardRegistry::IsCreatable(fullName));
        CardBase* card = MakeCard(c.mName, index, mOwnerSeat);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->GetClassName(), c.mName);
        EXPECT_EQ(CardRegistry::NameOf(*card), fullName);
        EXPECT_EQ(card->GetPropertyID(), "Card_" + std::to_string(index));
        EXPECT_EQ(CardUtil::GetCard(card->GetPropertyID(), &mInstance), card);
        // The three casts are each compared with the expected family, so a class that derived from
        // two of these types would fail as surely as one that derived from none.
        EXPECT_EQ(dynamic_cast<CharacterCard*>(card) != nullptr, c.mFamily == Family::Classic);
        EXPECT_EQ(dynamic_cast<VSCardBase*>(card) != nullptr, c.mFamily == Family::VS);
        EXPECT_EQ(dynamic_cast<DefaultCard*>(card) != nullptr, c.mFamily == Family::FaceDown);
        ++index;
    }
    // The shared bases are known to the registry but must not be instantiable by name, so Contains
    // and IsCreatable have to disagree for them.
    for (const char* base : {"CardBase", "CharacterCard", "VSCardBase"}) {
        SCOPED_TRACE(base);
        EXPECT_TRUE(CardRegistry::Contains(std::string("GameplayEngine.Cards.") + base));
        EXPECT_FALSE(CardRegistry::IsCreatable(std::string("GameplayEngine.Cards.") + base));
    }
}

TEST_F(CardClassesTest, TheCardTableAcceptsOnlyCardClassesThatCanBeCreated) {
    const std::string header = "TypeID,Name,Category,Rarity,Gender,MaxLevel,LP,MaxLP,HP,MaxHP,Attack,Recover,"
                               "SkillScore,Skill1,Skill2,"
                               "Skill3,LeadInfo\n";
    for (const char* name : {"JesterCard", "CharacterCard", "VSCardBase"}) {
        SCOPED_TRACE(name);
        const std::string failure = FailureOf([&] {
            ClassicCardInfoReader::InitStaticClassicCardInfo(
                header + "5," + name + ",RoyalCat,N,M,1,0,0,1,1,0,0,0,,,,\n", "Cards.csv");
        });
        EXPECT_EQ(failure, std::string("Failed to load Cards.csv line 2: the card class \"") + name +
                               "\" does not exist");
    }
    // Same row with a creatable class: the empty failure text shows that the rejections above came
    // from the name and not from the other columns.
    EXPECT_EQ(FailureOf([&] {
                  ClassicCardInfoReader::InitStaticClassicCardInfo(
                      header + "5,SorrinCard,RoyalCat,N,M,1,0,0,1,1,0,0,0,,,,\n", "Cards.csv");
              }),
              "");
}

TEST_F(CardClassesTest, EveryRowOfTheShippedCardTableMakesACardOfItsClass) {
    DataFolderLoadCtr shipped(PALACE_DATA_DIR);
    // A missing file is reported with its path and then read as empty text, so the test carries on
    // to its later checks instead of dereferencing an empty optional.
    const auto read = [&](const char* path) {
        std::optional<std::string> text = shipped.LoadTextFile(path, false);
        EXPECT_TRUE(text.has_value()) << path;
        return text.value_or("");
    };
    ClassicSkillInfoReader::LoadFromText(read("csv/ClassicSkillInfo.csv"), "csv/ClassicSkillInfo.csv");
    ClassicCardInfoReader::InitStaticClassicCardInfo(read("csv/ClassicCardInfo.csv"),
                                                     "csv/ClassicCardInfo.csv");
    const std::vector<const ClassicCardBaseInfo*> records =
        ClassicCardInfoReader::GetTypeSpecificCardInfoList();
    EXPECT_EQ(records.size(), 13u + 33u);
    int index = 500;
    // Round trip for each record: it is written to JSON with a fresh index and a card is made from
    // that. The base info is compared by pointer, so the card must refer to the very record in the
    // table and not to an equal copy.
    for (const ClassicCardBaseInfo* record : records) {
        SCOPED_TRACE(record->GetCardClassName());
        CardBase* card =
            CardUtil::CreateClientCardFromJsonData(record->ToJsonData(index), mOwnerSeat, &mInstance);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->GetClassName(), record->GetCardClassName());
        EXPECT_EQ(card->GetCardBaseInfo(), record);
        EXPECT_EQ(dynamic_cast<VSCardBase*>(card) != nullptr, record->IsVSCard());
        ++index;
    }
}

// Separates three outcomes. A Type that is unknown, abstract or not a string yields null; a
// missing Type yields a face-down card; a missing or non-integer Index, or JSON that is not an
// object, raises an error.
TEST_F(CardClassesTest, AJsonThatNamesNoCardClassCreatesNothing) {
    PalaceTest::LogLineCapture lines;
    EXPECT_EQ(MakeCard("JesterCard", 1), nullptr);
    EXPECT_TRUE(lines.Has("Cannot create new card: JesterCard"));
    EXPECT_EQ(MakeCard("CharacterCard", 2), nullptr) << "an abstract base is no card class";
    EXPECT_EQ(CardUtil::CreateClientCardFromJsonData(ordered_json::parse(R"({"Index":3,"Type":7})"), nullptr,
                                                     &mInstance),
              nullptr);
    EXPECT_FALSE(mInstance.Registry().IsRegistered("Card_1"));
    EXPECT_FALSE(mInstance.Registry().IsRegistered("Card_3"));

    // Leaving Type out is valid input and means an unknown card, unlike the numeric Type above,
    // which creates nothing.
    CardBase* noType =
        CardUtil::CreateClientCardFromJsonData(ordered_json::parse(R"({"Index":4})"), nullptr, &mInstance);
    ASSERT_NE(dynamic_cast<DefaultCard*>(noType), nullptr);
    EXPECT_EQ(noType->GetCardBaseInfo(), ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_TRUE(lines.Has("GameplayEngine.Cards.DefaultCard"));

    for (const char* bad : {R"({"Type":"KingCard"})", R"({"Type":"KingCard","Index":"4"})", R"("Card_4")"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(FailureOf([&] {
                      CardUtil::CreateClientCardFromJsonData(ordered_json::parse(bad), nullptr, &mInstance);
                  }),
                  "");
    }
    // A malformed add-on leaves no half-made card behind in the registry.
    EXPECT_NE(FailureOf([&] { MakeCard("KingCard", 5, nullptr, {{"AddOnHP", "x"}, {"AddOnLP", 0}}); }), "");
    EXPECT_FALSE(mInstance.Registry().IsRegistered("Card_5"));
}

// The add-on is applied on top of the record's HP: a total of 10 with an add-on of -2 implies 12
// for the level 2 queen. State 2 in the JSON is read back as Frozen.
TEST_F(CardClassesTest, AFullCardJsonBringsItsAddOnsAndStates) {
    CardBase* card =
        MakeCard("QueenCard", 9, mOtherSeat,
                 ordered_json::parse(R"({"Level":2,"AddOnHP":-2,"AddOnLP":1,"CardState":[)"
                                     R"({"State":2,"ResetInfo":{"ResetPoint":2,"CycleCount":1}}]})"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetCardLevel(), 2);
    EXPECT_EQ(card->GetCardTotalHP(), 10);
    EXPECT_TRUE(card->HasState(CardState::Frozen));
    // Compares the dumped text, so the order of the keys is part of the expectation as well as
    // their values. Reordering the output fields breaks this test.
    EXPECT_EQ(card->GetCardCommonData().ToJsonData().dump(),
              R"({"Type":"QueenCard","Level":2,"Index":9,"AddOnHP":-2,"AddOnLP":1,"CardState":[)"
              R"({"State":2,"ResetInfo":{"ResetPoint":2,"CycleCount":1}}]})");
}

// ---- face-down swaps ----

class CardSwapTest : public CardClassesTest {
protected:
    // Looks up the table record that a move would carry for a card whose identity is known.
    const ClassicCardBaseInfo* Record(const char* name, int level = 1) {
        return ClassicCardInfoReader::GetCardInfo(name, level);
    }
    CardBase* Registered(const std::string& id) { return CardUtil::GetCard(id, &mInstance); }

    // One pile for each case the swaps distinguish: a deck whose cards have no object yet, a
    // visible pile, and a hidden hand. The leave swap is told only the pile's ID.
    RecordingPile mDeck{"CardDeckPile_1001"};
    RecordingPile mVisible{"DiscardPile_1002"};
    RecordingHandPile mHiddenHand{"HandCardPile_1002"};
};

// Follows Card_3 through both swaps. Owner, add-ons, state, pile history and the discard flag must
// survive while the object behind the ID changes twice.
TEST_F(CardSwapTest, AKnownCardEnteringAHiddenPileBecomesAFaceDownCardUnderItsIDAndKeepsItsData) {
    CardBase* king = MakeCard("KingCard", 3, mOtherSeat);
    king->AddToNewPile(&mVisible);
    king->AddCardHP(2);
    king->AddCardLP(-1);
    king->AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 1);
    king->SetDoDiscard(true);

    // The second argument says whether the pile being entered is hidden. The result must be used
    // from here on, because king is no longer the object registered under Card_3.
    ICard* entered = CardUtil::ApplyEnterSwap(king, true, &mInstance);
    auto* faceDown = dynamic_cast<DefaultCard*>(entered);
    ASSERT_NE(faceDown, nullptr);
    EXPECT_EQ(Registered("Card_3"), faceDown);
    EXPECT_TRUE(king->GetIsDeprecated()) << "the old object left the registry";
    EXPECT_EQ(faceDown->GetCardBaseInfo(), ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_EQ(faceDown->GetCardIndex(), 3);
    EXPECT_EQ(faceDown->GetCardOwner(), mOtherSeat);
    EXPECT_EQ(faceDown->GetCardCommonData().GetAddOnHP(), 2);
    EXPECT_EQ(faceDown->GetCardCommonData().GetAddOnLP(), -1);
    EXPECT_TRUE(faceDown->HasState(CardState::Frozen));
    EXPECT_EQ(faceDown->GetCardPile(0), &mVisible);
    EXPECT_TRUE(faceDown->GetDoDiscard());
    // The swap itself does not move the card, so it is put into the hidden hand here. That makes
    // the hand pile 0 and pushes the visible pile to position 1, which the last checks rely on.
    faceDown->AddToNewPile(&mHiddenHand);

    // Out again with its real record: the real class comes back with the same data.
    ICard* left = CardUtil::ApplyLeaveSwap("Card_3", Record("KingCard"), mHiddenHand.GetID(), &mInstance);
    auto* back = dynamic_cast<KingCard*>(left);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Registered("Card_3"), back);
    EXPECT_TRUE(faceDown->GetIsDeprecated());
    EXPECT_EQ(back->GetCardOwner(), mOtherSeat);
    // The add-on of 2 set on the first king went through the face-down object and still counts,
    // giving 12 from a static HP of 10.
    EXPECT_EQ(back->GetCardTotalHP(), 12);
    EXPECT_TRUE(back->HasState(CardState::Frozen));
    EXPECT_EQ(back->GetCardPile(0), &mHiddenHand);
    EXPECT_EQ(back->GetCardPile(1), &mVisible);
    EXPECT_TRUE(back->GetDoDiscard());
}

// With the default record or none at all there is nothing to turn the card into, so the same
// object must come back and no swap may deprecate it.
TEST_F(CardSwapTest, ACardWhoseIdentityIsNotLearnedStaysFaceDownWhereverItGoes) {
    CardBase* faceDown = MakeCard("DefaultCard", 4, mOtherSeat);
    faceDown->AddToNewPile(&mHiddenHand);
    ICard* left = CardUtil::ApplyLeaveSwap("Card_4", ClassicCardBaseInfo::DEFAULT_CARD(), mHiddenHand.GetID(),
                                           &mInstance);
    EXPECT_EQ(left, faceDown);
    EXPECT_EQ(CardUtil::ApplyEnterSwap(left, false, &mInstance), faceDown);
    EXPECT_FALSE(faceDown->GetIsDeprecated());
    EXPECT_EQ(CardUtil::ApplyLeaveSwap("Card_4", nullptr, mVisible.GetID(), &mInstance), faceDown)
        << "a move without a record is a move of an unknown card";
}

TEST_F(CardSwapTest, VisibleCardsAndFaceDownCardsInHiddenPilesMoveUnchanged) {
    // The move carries a queen record on purpose: for a card leaving a visible pile the record
    // must not be able to change its class.
    CardBase* maid = MakeCard("MaidCard", 5, mOwnerSeat);
    EXPECT_EQ(CardUtil::ApplyLeaveSwap("Card_5", Record("QueenCard"), mVisible.GetID(), &mInstance), maid)
        << "a visible card keeps its class whatever record the move carries";
    EXPECT_EQ(CardUtil::ApplyEnterSwap(maid, false, &mInstance), maid);
    CardBase* faceDown = MakeCard("DefaultCard", 6, mOtherSeat);
    EXPECT_EQ(CardUtil::ApplyEnterSwap(faceDown, true, &mInstance), faceDown);
    EXPECT_FALSE(maid->GetIsDeprecated());
    EXPECT_FALSE(faceDown->GetIsDeprecated());
}

// No object exists for Card_9 beforehand, so the leave swap creates one. Its index 9 comes from
// the ID and its level from the record; the owner stays null after the draw. The log names it by
// class, level and ID.
TEST_F(CardSwapTest, ACardDrawnFromADeckIsBornWithoutAnOwnerWhenItLeaves) {
    PalaceTest::LogLineCapture lines;
    ICard* drawn = CardUtil::ApplyLeaveSwap("Card_9", Record("QueenCard", 2), mDeck.GetID(), &mInstance);
    auto* queen = dynamic_cast<QueenCard*>(drawn);
    ASSERT_NE(queen, nullptr);
    EXPECT_EQ(Registered("Card_9"), queen);
    EXPECT_EQ(queen->GetCardOwner(), nullptr);
    EXPECT_EQ(queen->GetCardLevel(), 2);
    EXPECT_EQ(queen->GetCardIndex(), 9);
    EXPECT_TRUE(lines.Has("A new card QueenCard_2-Card_9 is left from Pile CardDeckPile_1001"));

    ICard* unknown =
        CardUtil::ApplyLeaveSwap("Card_10", ClassicCardBaseInfo::DEFAULT_CARD(), mDeck.GetID(), &mInstance);
    EXPECT_NE(dynamic_cast<DefaultCard*>(unknown), nullptr) << "a card drawn unseen is born face down";
}

// ---- the eunuch ----

TEST_F(CardClassesTest, AEunuchSelectedOutsideAPresentCardPhaseHighlightsNobody) {
    CardBase* eunuch = MakeCard("EunuchCard", 1, mOwnerSeat);
    // Drains the actions queued so far, so the loop below sees only those caused by the selection.
    mInstance.TakeClientActions();
    // The argument is not the new selection state: the card ends up selected although false is
    // passed.
    eunuch->OnSelected(false);
    EXPECT_TRUE(eunuch->GetSelected());
    for (const auto& action : mInstance.TakeClientActions()) {
        EXPECT_NE(action->GetClassName(), "HighlightAction");
    }
}

// ---- temporary cards ----

TEST_F(CardClassesTest, TemporaryCardsTakeConsecutiveIndexesAndKeepTheRecordTheyAskAbout) {
    // Peeking does not use up an index. The test measures from the current value instead of
    // assuming a start, as other temporary cards may already have advanced the counter: the two
    // cards take first and first + 1, leaving first + 2 next.
    const int first = TempCard::PeekNextTempCardIndex();
    TempCard queen(ClassicCardInfoReader::GetCardInfo("QueenCard", 2), &mInstance);
    TempCard royal(ClassicCardBaseInfo::GetCategoryCard(CategoryName::RoyalCat), &mInstance);
    EXPECT_EQ(queen.GetCardCommonData().GetCardIndex(), first);
    EXPECT_EQ(royal.GetCardCommonData().GetCardIndex(), first + 1);
    EXPECT_EQ(TempCard::PeekNextTempCardIndex(), first + 2);

    // The property ID is the same fixed text for temporary cards and is not entered in the
    // registry, so only the index tells two of them apart. GetRealType gives the class named by
    // the record.
    EXPECT_EQ(queen.GetPropertyID(), "TempCard");
    EXPECT_EQ(queen.GetDebugStr(), "TempCard");
    EXPECT_EQ(queen.GetRealType(), "QueenCard");
    EXPECT_EQ(queen.GetCardLevel(), 2);
    // A category placeholder is no table record; the card must still carry its category.
    EXPECT_EQ(royal.GetCardBaseInfo(), ClassicCardBaseInfo::GetCategoryCard(CategoryName::RoyalCat));
    EXPECT_EQ(royal.GetCardBaseInfo()->mCategoryName, CategoryName::RoyalCat);
    EXPECT_FALSE(mInstance.Registry().IsRegistered("TempCard"));
}

TEST_F(CardClassesTest, ATemporaryCardHasNoOwnerNorPileButCountsLikeACard) {
    TempCard card(ClassicCardInfoReader::GetCardInfo("QueenCard", 1), &mInstance);
    EXPECT_THROW(card.GetOwner(), QVNotImplementedException);
    EXPECT_THROW(card.GetCardPile(0), QVNotImplementedException);
    QVExceptionWorker::RestException();

    // Setting the HP to 11 stores only the difference from the static 8, so the value returned
    // below is the add-on, 11 - 8 = 3.
    card.SetCardHP(11);
    int hp = 0;
    EXPECT_EQ(card.GetCardHP(hp), 3);
    card.AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
    EXPECT_TRUE(card.HasState(CardState::Hidden));
    card.ResetCardState(CardStateResetPoint::CardPileStatusUpdate);
    EXPECT_FALSE(card.HasState(CardState::Hidden));
    // The result set does not exist until ShowResult is called, so callers have to expect null
    // before that.
    EXPECT_EQ(card.GetResultSet(), nullptr);
    card.ShowResult({});
    ASSERT_NE(card.GetResultSet(), nullptr);
    EXPECT_EQ(card.GetResultSet()->mResultHP, 8) << "the static HP, without the add-on";
}

} // namespace
} // namespace CardTest
