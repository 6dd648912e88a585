/*
 * Tests a keyed container that reports its changes to the render update list. A test alters the
 * dictionary and then asks Marked() whether its name was put on the registry's list. Since that
 * question also empties the list, an answer covers just the changes made since the previous call.
 */
#include "engine/foundation/QVDictionary.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/KeyDictHandler.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::FakeInstance;

using CardDict = QVDictionary<int, std::string>;

class QVDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name must match the one Marked() looks up. The fixture keeps a plain pointer and
        // does not delete it.
        mDict = KeyDictHandler::Create<CardDict>("HandCardPile_P1_CardDict", &mInstance);
        // Discards any mark left by the creation, so each test starts unmarked.
        Marked();
    }
    bool Marked() {
        // Has to be read before the extraction below, which empties the list.
        const bool marked = mInstance.Registry().IsInRenderUpdateComponentDict("HandCardPile_P1_CardDict");
        mInstance.Registry().ExtractRenderUpdateComponentList();
        return marked;
    }

    FakeInstance mInstance{"DictInstance"};
    CardDict* mDict = nullptr;
};

TEST_F(QVDictionaryTest, ChangesMarkButTheIndexerSetterDoesNot) {
    mDict->Add(3, "King");
    EXPECT_TRUE(Marked());
    // Set() replaces the value under 3 and inserts the absent 4, hence the count of 2.
    mDict->Set(3, "Queen");
    mDict->Set(4, "Maid");
    EXPECT_FALSE(Marked());
    EXPECT_EQ((*mDict)[3], "Queen");
    EXPECT_EQ(mDict->Count(), 2u);

    // Removing what is not there still tells the screen to look again.
    EXPECT_FALSE(mDict->Remove(9));
    EXPECT_TRUE(Marked());
    // Removal by pair compares the value too: 3 now holds Queen, so King removes nothing.
    EXPECT_FALSE(mDict->Remove(std::make_pair(3, std::string("King"))));
    EXPECT_TRUE(Marked());
    EXPECT_TRUE(mDict->Remove(std::make_pair(3, std::string("Queen"))));
    EXPECT_TRUE(mDict->Remove(4));
    EXPECT_TRUE(Marked());

    // Both entries are gone by now, so this shows that clearing an empty dictionary marks as well.
    mDict->Clear();
    EXPECT_TRUE(Marked());
}

TEST_F(QVDictionaryTest, FailuresAreThoseOfTheWrappedDictionary) {
    mDict->Add(std::make_pair(1, std::string("Minister")));
    Marked();
    // A duplicate key is refused without touching the stored value or the mark.
    EXPECT_THROW(mDict->Add(1, "General"), std::invalid_argument);
    EXPECT_EQ((*mDict)[1], "Minister");
    EXPECT_FALSE(Marked());
    EXPECT_THROW((void)(*mDict)[2], std::out_of_range);

    std::string value;
    EXPECT_FALSE(mDict->TryGetValue(2, value));
    EXPECT_TRUE(mDict->TryGetValue(1, value));
    EXPECT_EQ(value, "Minister");
    EXPECT_TRUE(mDict->Contains(std::make_pair(1, std::string("Minister"))));
    EXPECT_FALSE(mDict->Contains(std::make_pair(1, std::string("General"))));
    EXPECT_FALSE(mDict->IsReadOnly());
}

TEST_F(QVDictionaryTest, WalksInKeyOrderAndCopiesOut) {
    for (int key : {5, 1, 3}) {
        mDict->Add(key, "Card" + std::to_string(key));
    }
    EXPECT_EQ(mDict->Keys(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(mDict->Values(), (std::vector<std::string>{"Card1", "Card3", "Card5"}));

    // Three entries from index 1 fill slots 1 to 3 of 4. An array of 3 has just two slots left
    // from there, and index 4 lies past its end, so both later calls throw.
    std::vector<std::pair<int, std::string>> array(4);
    mDict->CopyTo(array, 1);
    EXPECT_EQ(array[1], std::make_pair(1, std::string("Card1")));
    EXPECT_EQ(array[3], std::make_pair(5, std::string("Card5")));
    std::vector<std::pair<int, std::string>> small(3);
    EXPECT_THROW(mDict->CopyTo(small, 1), std::out_of_range);
    EXPECT_THROW(mDict->CopyTo(small, 4), std::out_of_range);

    int sum = 0;
    for (const auto& [key, name] : *mDict) {
        sum += key;
    }
    EXPECT_EQ(sum, 9);
}

} // namespace
