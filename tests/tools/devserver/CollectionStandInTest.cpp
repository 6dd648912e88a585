/*
 * Checks the level-up terms against a table of rows, each naming a class ID, a stored level and
 * the expected price or end of the line.
 */
#include "tools/devserver/CollectionStandIn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Palace::DevServer;

TEST(CollectionStandInLevelUp, PricesAndHighestLevelsFollowTheShippedCardTable) {
    // The prices come from the card table in this folder, so it must be set before the first
    // query.
    CollectionStandIn::UseDataFolder(PALACE_DATA_DIR);
    struct Row {
        const char* mWhat;
        int mTypeId;
        int mLevel;
        bool mAtMax;
        // The price is a base times the current level: 300 x 5 = 1500 for the SSR leader, 150 x 4
        // = 600 for the SR follower.
        int mCost;
    } rows[] = {
        // The VS king is an SSR leader of six levels; the prince an SR follower of five.
        {"SSR leader, level 1", 100100, 1, false, 300},
        {"SSR leader, level 5", 100104, 5, false, 1500},
        {"SSR leader at its sixth and last level", 100105, 6, true, 0},
        {"SR follower, level 1", 100400, 1, false, 150},
        {"SR follower, level 4", 100403, 4, false, 600},
        {"SR follower at its fifth and last level", 100404, 5, true, 0},
        // Classic classes have one level only.
        {"Classic king", 100, 1, true, 0},
        {"a class the table lacks", 999900, 1, true, 0},
        {"a stored level below 1", 100100, 0, true, 0},
    };
    for (const Row& row : rows) {
        const CollectionStandIn::LevelUpTerms terms =
            CollectionStandIn::LevelUpTermsOf(row.mTypeId, row.mLevel);
        EXPECT_EQ(terms.mAtMaxLevel, row.mAtMax) << row.mWhat;
        // At the highest level the price has no meaning, so the 0 in those rows is not compared.
        if (!row.mAtMax) {
            EXPECT_EQ(terms.mSilverCost, row.mCost) << row.mWhat;
        }
    }
}

} // namespace
