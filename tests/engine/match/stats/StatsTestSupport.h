/*
 * Builds the card records the statistics tests compare: named cards are looked up through Card,
 * which loads the shipped tables on first use, while the hidden, gender and category records come
 * straight from ClassicCardBaseInfo and trigger no load here.
 */
#pragma once

// Card records of the shipped card table for the statistics tests.

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/match/stats/CardDeckInfo.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"

namespace StatsTest {

using namespace GameplayEngine;
using StatsRecorder::CardRecord;

// The static initialiser runs the load on the first call only. Because the function is inline,
// test files linked into one binary share the same flag; a load that throws leaves it unset, so
// the next call tries again.
inline void EnsureTables() {
    static const bool loaded = [] {
        ClassicMatchTest::LoadShippedTables();
        return true;
    }();
    (void)loaded;
}

inline CardRecord Card(const std::string& name) {
    EnsureTables();
    return ClassicCardInfoReader::GetCardInfo(name, 1);
}
inline CardRecord King() {
    return Card("KingCard");
} // male, royal
inline CardRecord Maid() {
    return Card("MaidCard");
} // female, slave
inline CardRecord Eunuch() {
    return Card("EunuchCard");
} // neutral, slave
inline CardRecord Duke() {
    return Card("DukeCard");
} // male, official
inline CardRecord Hidden() {
    return ClassicCardBaseInfo::DEFAULT_CARD();
}
inline CardRecord GenderCard(Gender gender) {
    return ClassicCardBaseInfo::GetGenderCard(gender);
}
inline CardRecord CategoryCard(CategoryName category) {
    return ClassicCardBaseInfo::GetCategoryCard(category);
}

using Counts = std::vector<std::pair<CardRecord, int>>;

} // namespace StatsTest
