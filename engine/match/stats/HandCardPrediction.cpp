/*
 * Estimates how many cards of each exact kind, category and gender a seat holds, from the cards
 * known to be in its hand and the counts still in play. Adding or discarding a card changes the
 * hand size first, then the confirmed counts, the estimates or both, in three tables that run side
 * by side. The remaining-deck record comes in with each call and is only queried here. The Classic
 * variant overrides the re-estimation to leave out cards confirmed by linked seats, whose tables
 * it reads through plain pointers. The JSON form carries the tables and the hand size but not
 * those links.
 */
#include "engine/match/stats/HandCardPrediction.h"

#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/QVDictionary.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine::StatsRecorder {

namespace {

using Json = nlohmann::ordered_json;

// An empty table is written as a string instead of an array. TableFromJson skips whatever is not
// an array, so such a table still reads back as empty.
template <class Entry>
Json TableToJson(const PredictionTable<Entry>& table) {
    if (table.Empty()) {
        return Json("");
    }
    Json array = Json::array();
    for (const auto& entry : table) {
        array.push_back(entry.second->ToJsonData());
    }
    return array;
}

// A missing key gives an empty table instead of an error. A malformed element throws out of here,
// so the caller gets either a whole table or none.
template <class Entry>
PredictionTable<Entry> TableFromJson(const Json& json, const char* key) {
    PredictionTable<Entry> table;
    if (auto it = json.find(key); it != json.end() && it->is_array()) {
        for (const Json& element : *it) {
            // The entry starts without a record and takes it from the JSON, so the update has to
            // run before mCardInfo is used as the table key.
            auto entry = std::make_shared<Entry>(nullptr);
            entry->UpdateFromJsonData(element);
            table.Set(entry->mCardInfo, entry);
        }
    }
    return table;
}

// Packs the entries four to a line: nine entries with text give lines of four, four and one.
// Entries with empty text are skipped and take no place in a line.
template <class Entry>
void AppendDebugLines(const PredictionTable<Entry>& table, std::vector<std::string>& lines) {
    std::string line;
    int inLine = 0;
    for (const auto& entry : table) {
        std::string text = entry.second->GetDebugInfo();
        if (text.empty()) {
            continue;
        }
        line += text + "; ";
        if (++inLine == 4) {
            lines.push_back(line);
            line.clear();
            inLine = 0;
        }
    }
    if (inLine > 0) {
        lines.push_back(line);
    }
}

} // namespace

// ---- one entry ----

void CardPredictionInfoSet::ActivateCardCount() {
    // Replaces only the not-estimated mark. An estimate that is already there stays.
    if (mCardCount == CardDeckInfo::UNSURE_COUNT) {
        mCardCount = 0.0;
    }
}

void CardPredictionInfoSet::UpdateCardCount(int32_t handCount, int32_t totalConfirmed, int32_t remaining,
                                            int32_t remainingTotal) {
    // With no cards left there is nothing to divide by, and with an unknown count there is no
    // share to work out. The earlier count, or the mark, then stays as it was.
    if (remainingTotal <= 0 || remaining == CardDeckInfo::UNSURE_COUNT_INT) {
        return;
    }
    ActivateCardCount();
    // The hand must be at least as large as this entry's confirmed count, so callers change the
    // hand size and the confirmed counts before they ask for an estimate.
    QVException::ASSERT(handCount - mConfirmedCardCount >= 0);
    // The hidden cards of the hand are taken as drawn from the cards still in play. The arithmetic is in
    // 32-bit floats on purpose: the look-ahead of every instance must come to the same numbers.
    const float hidden = static_cast<float>(handCount - totalConfirmed);
    // The remaining count still includes the cards held in the hand, so the confirmed ones come
    // off here. Example: hand 5 with 2 confirmed in all, 1 of them of this kind, 4 of this kind
    // among 30 remaining: hidden is 3, ofThisKind is 3, the share is 9 / 30 = 0.3 and the expected
    // count is 1.3.
    const float ofThisKind = static_cast<float>(remaining - mConfirmedCardCount);
    const float total = static_cast<float>(remainingTotal);
    const float confirmed = static_cast<float>(mConfirmedCardCount);
    const float product = hidden * ofThisKind;
    const float share = product / total;
    const float expected = confirmed + share;
    mCardCount = static_cast<double>(expected);
}

// A positive count stays as it is. Otherwise the count becomes the mark when the remaining count
// is unknown, and 0 when it is known.
void CardPredictionInfoSet::ResetCardCount(int32_t remaining) {
    if (mCardCount > 0.0) {
        return;
    }
    mCardCount = remaining == CardDeckInfo::UNSURE_COUNT_INT ? CardDeckInfo::UNSURE_COUNT : 0.0;
}

void CardPredictionInfoSet::AddConfirmedCard() {
    mConfirmedCardCount += 1;
    // The mark has to go first, or the 1 would be added to the mark's value instead of to 0.
    ActivateCardCount();
    mCardCount += 1.0;
}

// Stops at 0, so a discard of a kind that was never confirmed changes nothing here. The expected
// count is left for the caller to re-estimate.
void CardPredictionInfoSet::DiscardAConfirmedCard() {
    if (mConfirmedCardCount != 0) {
        mConfirmedCardCount -= 1;
    }
}

// The confirmed count drops first because the estimate uses it twice, as the part known for
// certain and as cards to leave out of the remaining ones.
void CardPredictionInfoSet::DiscardADefaultCard(int32_t handCount, int32_t totalConfirmed, int32_t remaining,
                                                int32_t remainingTotal) {
    DiscardAConfirmedCard();
    UpdateCardCount(handCount, totalConfirmed, remaining, remainingTotal);
}

void CardPredictionInfoSet::ResetAllCount(int32_t remaining) {
    ResetCardCount(remaining);
    mConfirmedCardCount = 0;
}

// A hidden card confirms no kind, so only the estimate moves.
void CardPredictionInfoSet::AddDefaultCard(int32_t handCount, int32_t totalConfirmed, int32_t remaining,
                                           int32_t remainingTotal) {
    UpdateCardCount(handCount, totalConfirmed, remaining, remainingTotal);
}

// An entry with no estimate and no confirmed card gives empty text, which keeps it out of the
// debug lines.
std::string CardPredictionInfoSet::GetDebugInfo() const {
    if (mCardCount == CardDeckInfo::UNSURE_COUNT && mConfirmedCardCount == 0) {
        return "";
    }
    return QVString::Format("{0}:{1}:{2}", {QVArg(mCardInfo->GetSimpleDebugInfo()), QVArg(mCardCount),
                                            QVArg(mConfirmedCardCount)});
}

void CardPredictionInfoSet::ReadCounts(const Json& json) {
    auto count = json.find("Count");
    auto confirmed = json.find("CCount");
    if (count == json.end() || !count->is_number() || confirmed == json.end() ||
        !confirmed->is_number_integer()) {
        throw QVException("A prediction entry needs a number Count and an integer CCount: " + json.dump());
    }
    mCardCount = count->get<double>();
    mConfirmedCardCount = confirmed->get<int32_t>();
}

Json SpecificCardPrediction::ToJsonData() const {
    Json json = Json::object();
    json["Type"] = CardTypeName(mCardInfo);
    json["Level"] = mCardInfo->mLevel;
    json["Count"] = mCardCount;
    json["CCount"] = mConfirmedCardCount;
    return json;
}

// The record is stored last. If ReadCounts throws, the entry keeps its old card as well as its old
// counts; the category and gender versions keep the same order.
void SpecificCardPrediction::UpdateFromJsonData(const Json& json) {
    CardRecord card = ReadCardRecord(json);
    ReadCounts(json);
    mCardInfo = card;
}

Json CategoryCardPrediction::ToJsonData() const {
    Json json = Json::object();
    json["Category"] = static_cast<int>(mCardInfo->mCategoryName);
    json["Count"] = mCardCount;
    json["CCount"] = mConfirmedCardCount;
    return json;
}

void CategoryCardPrediction::UpdateFromJsonData(const Json& json) {
    // Calling value() on something that is not an object throws a type error of the JSON library,
    // hence the test. A non-object and a missing key both reach the reader as JSON null.
    CardRecord card = ReadCategoryCard(json.is_object() ? json.value("Category", Json()) : Json());
    ReadCounts(json);
    mCardInfo = card;
}

Json GenderCardPrediction::ToJsonData() const {
    Json json = Json::object();
    json["Gender"] = static_cast<int>(mCardInfo->mGender);
    json["Count"] = mCardCount;
    json["CCount"] = mConfirmedCardCount;
    return json;
}

void GenderCardPrediction::UpdateFromJsonData(const Json& json) {
    CardRecord card = ReadGenderCard(json.is_object() ? json.value("Gender", Json()) : Json());
    ReadCounts(json);
    mCardInfo = card;
}

// ---- the prediction ----

HandCardPrediction::HandCardPrediction(PlayerBase* player, CardDeckInfo* remaining) {
    // Virtual calls made during this constructor reach the base versions. A derived class that
    // overrides UpdateAllHandCard therefore uses the deferred constructor and calls Init from its
    // own body, where its override is already in force.
    Init(player, remaining);
}

// Gender and category entries are all created up front, so every one of them takes part in the
// estimates from the start. Entries for exact kinds appear only once a card of that kind is
// confirmed.
void HandCardPrediction::Init(PlayerBase* player, CardDeckInfo* remaining) {
    for (CardRecord gender : ClassicCardBaseInfo::GENDER_CARD_LIST()) {
        mGenderPrediction.Set(gender, std::make_shared<GenderCardPrediction>(gender));
    }
    for (CardRecord category : ClassicCardBaseInfo::CATEGORY_CARD_LIST()) {
        mCategoryPrediction.Set(category, std::make_shared<CategoryCardPrediction>(category));
    }
    // Starts at 0 because AddACard counts each dealt card itself.
    mHandCardCount = 0;
    if (player != nullptr && player->GetCardDict() != nullptr) {
        for (Cards::CardBase* card : player->GetCardDict()->Values()) {
            AddACard(card->GetCardBaseInfo(), remaining);
        }
    }
}

// The size is raised before anything else because the re-estimation works out the hidden cards
// from it.
void HandCardPrediction::AddACard(CardRecord card, CardDeckInfo* remaining) {
    mHandCardCount += 1;
    if (ClassicCardBaseInfo::IsRealTypeCard(card)) {
        AddAConfirmedHandCard(card);
    } else {
        UpdateAllHandCard(remaining);
    }
}

// The exact-kind entry is created on first need. Gender and category are only looked up, so a card
// whose gender or category has no entry leaves that table alone.
void HandCardPrediction::AddAConfirmedHandCard(CardRecord card) {
    mSpecificCardPrediction.GetOrAdd(card, std::make_shared<SpecificCardPrediction>(card))
        ->AddConfirmedCard();
    if (auto* gender = mGenderPrediction.Find(ClassicCardBaseInfo::GetGenderCard(card->mGender))) {
        (*gender)->AddConfirmedCard();
    }
    if (auto* category =
            mCategoryPrediction.Find(ClassicCardBaseInfo::GetCategoryCard(card->mCategoryName))) {
        (*category)->AddConfirmedCard();
    }
}

// The size drops first, so the estimates that follow describe the hand after the card has left.
void HandCardPrediction::DiscardACard(CardRecord card, CardDeckInfo* remaining) {
    mHandCardCount -= 1;
    if (ClassicCardBaseInfo::IsRealTypeCard(card)) {
        DiscardAConfirmedHandCard(card, remaining);
    } else {
        DiscardADefaultHandCard(remaining);
    }
}

// A card whose kind was not confirmed must have been one of the hidden cards, so no confirmed
// count of its kind drops and the smaller hand alone lowers the hidden number. Example for exact
// kinds, hand 5 with 2 confirmed: discarding a confirmed card leaves 4 - 1 = 3 hidden, discarding
// a hidden one leaves 4 - 2 = 2.
void HandCardPrediction::DiscardAConfirmedHandCard(CardRecord card, CardDeckInfo* remaining) {
    if (auto* specific = mSpecificCardPrediction.Find(card)) {
        (*specific)->DiscardAConfirmedCard();
    }
    if (auto* gender = mGenderPrediction.Find(ClassicCardBaseInfo::GetGenderCard(card->mGender))) {
        (*gender)->DiscardAConfirmedCard();
    }
    if (auto* category =
            mCategoryPrediction.Find(ClassicCardBaseInfo::GetCategoryCard(card->mCategoryName))) {
        (*category)->DiscardAConfirmedCard();
    }
    UpdateAllHandCard(remaining);
}

void HandCardPrediction::DiscardADefaultHandCard(CardDeckInfo* remaining) {
    // Any of the entries may have been the card that left, so each loses one confirmed card.
    auto pass = [&](auto& table) {
        for (auto& entry : table) {
            int32_t remainingOfKind = remaining->GetCardCountByInfo(entry.first);
            int32_t totalConfirmed = GetTotalConfirmedCard(table);
            entry.second->DiscardADefaultCard(mHandCardCount, totalConfirmed - 1, remainingOfKind,
                                              remaining->mCount);
        }
    };
    pass(mSpecificCardPrediction);
    pass(mGenderPrediction);
    pass(mCategoryPrediction);
}

void HandCardPrediction::UpdateAllHandCard(CardDeckInfo* remaining) {
    auto pass = [&](auto& table) {
        // One total per table is enough, since the estimation does not change confirmed counts.
        // Each table uses its own total because a single known card is counted once in each of
        // them.
        int32_t totalConfirmed = GetTotalConfirmedCard(table);
        for (auto& entry : table) {
            entry.second->UpdateCardCount(mHandCardCount, totalConfirmed,
                                          remaining->GetCardCountByInfo(entry.first), remaining->mCount);
        }
    };
    pass(mSpecificCardPrediction);
    pass(mGenderPrediction);
    pass(mCategoryPrediction);
}

// Gender and category entries are kept and only reset, because nothing but Init creates them in
// bulk. Exact-kind entries can be dropped, as the next confirmed card brings its entry back.
void HandCardPrediction::Reset(CardDeckInfo* remaining) {
    auto pass = [&](auto& table) {
        for (auto& entry : table) {
            entry.second->ResetAllCount(remaining->GetCardCountByInfo(entry.first));
        }
    };
    pass(mGenderPrediction);
    pass(mCategoryPrediction);
    mSpecificCardPrediction.Clear();
    mHandCardCount = 0;
}

std::vector<std::string> HandCardPrediction::GetDebugInfo() const {
    std::vector<std::string> lines;
    AppendDebugLines(mGenderPrediction, lines);
    AppendDebugLines(mCategoryPrediction, lines);
    AppendDebugLines(mSpecificCardPrediction, lines);
    // The heading is added only above existing lines, so a seat with nothing to show prints
    // nothing.
    if (!lines.empty()) {
        lines.insert(lines.begin(), "##" + GetClassName() + ":" + std::to_string(mHandCardCount));
    }
    return lines;
}

Json HandCardPrediction::ToJsonData() const {
    Json json = Json::object();
    json["mGenderPrediction"] = TableToJson(mGenderPrediction);
    json["mCategoryPrediction"] = TableToJson(mCategoryPrediction);
    json["mSpecificCardPrediction"] = TableToJson(mSpecificCardPrediction);
    json["mHandCardCount"] = mHandCardCount;
    return json;
}

// Only the hand size is required. A table that is absent from the JSON reads as empty and replaces
// the current one.
void HandCardPrediction::UpdateFromJsonData(const Json& json) {
    if (!json.is_object() || !json.contains("mHandCardCount") ||
        !json["mHandCardCount"].is_number_integer()) {
        throw QVException("A hand prediction needs an integer mHandCardCount: " + json.dump());
    }
    // Everything is read first, so a malformed entry leaves the prediction as it was.
    auto gender = TableFromJson<GenderCardPrediction>(json, "mGenderPrediction");
    auto category = TableFromJson<CategoryCardPrediction>(json, "mCategoryPrediction");
    auto specific = TableFromJson<SpecificCardPrediction>(json, "mSpecificCardPrediction");
    mHandCardCount = json["mHandCardCount"].get<int32_t>();
    mGenderPrediction = std::move(gender);
    mCategoryPrediction = std::move(category);
    mSpecificCardPrediction = std::move(specific);
}

// ---- Classic, shared deck ----

ClassicHandCardPrediction::ClassicHandCardPrediction(PlayerBase* player, CardDeckInfo* remaining)
    : HandCardPrediction(DeferInit{}) {
    // The linked list exists (empty) before the base part adds the dealt hand, which re-estimates.
    Init(player, remaining);
}

// The links to other seats go too. Later estimates leave out those seats' cards only after
// AddOtherPlayerPrediction has linked them again.
void ClassicHandCardPrediction::Reset(CardDeckInfo* remaining) {
    HandCardPrediction::Reset(remaining);
    mOtherPlayerHandCardPrediction.clear();
}

// The pointer is kept without ownership, so the linked prediction must outlive its use here.
// Duplicates are not filtered: a prediction linked twice is subtracted twice.
void ClassicHandCardPrediction::AddOtherPlayerPrediction(ClassicHandCardPrediction* prediction) {
    mOtherPlayerHandCardPrediction.push_back(prediction);
}

int32_t ClassicHandCardPrediction::GetSpecificRemainingCardCount(CardRecord card,
                                                                 CardDeckInfo* remaining) const {
    return remaining->GetCardCountByInfo(card);
}

int32_t ClassicHandCardPrediction::GetGenderRemainingCardCount(CardRecord card,
                                                               CardDeckInfo* remaining) const {
    return remaining->GetCardCountByInfo(card);
}

int32_t ClassicHandCardPrediction::GetCategoryRemainingCardCount(CardRecord card,
                                                                 CardDeckInfo* remaining) const {
    return remaining->GetCardCountByInfo(card);
}

void ClassicHandCardPrediction::UpdateAllHandCard(CardDeckInfo* remaining) {
    // Cards confirmed in any hand of the shared deck (this one included) are not among the hidden cards'
    // candidates. A reduced count is no longer the "unknown" mark, so the estimate then goes ahead.
    {
        int32_t totalConfirmed = GetTotalConfirmedSpecificCard();
        for (auto& [card, entry] : mSpecificCardPrediction) {
            // Example: 6 of this card among 40 remaining, and two linked seats that confirm 1 and
            // 2 of it and 3 and 4 cards overall, give r = 6 - 3 = 3 and total = 40 - 7 = 33. If
            // the total falls to 0 or below, UpdateCardCount keeps the earlier estimate.
            int32_t r = GetSpecificRemainingCardCount(card, remaining);
            int32_t total = remaining->mCount;
            for (ClassicHandCardPrediction* other : mOtherPlayerHandCardPrediction) {
                if (auto* theirs = other->mSpecificCardPrediction.Find(card)) {
                    r -= (*theirs)->mConfirmedCardCount;
                }
                total -= other->GetTotalConfirmedSpecificCard();
            }
            entry->UpdateCardCount(mHandCardCount, totalConfirmed, r, total);
        }
    }
    // The same reduction for the other two tables. The member pointers pick the matching table and
    // total of each linked seat, so a gender estimate is reduced only by gender counts and a
    // category estimate only by category counts.
    auto pass = [&](auto& table, auto otherTable, auto otherTotal, auto remainingOf) {
        int32_t totalConfirmed = GetTotalConfirmedCard(table);
        for (auto& [card, entry] : table) {
            int32_t r = remainingOf(card);
            int32_t total = remaining->mCount;
            for (ClassicHandCardPrediction* other : mOtherPlayerHandCardPrediction) {
                if (auto* theirs = (other->*otherTable).Find(card)) {
                    r -= (*theirs)->mConfirmedCardCount;
                }
                total -= (other->*otherTotal)();
            }
            entry->UpdateCardCount(mHandCardCount, totalConfirmed, r, total);
        }
    };
    pass(mGenderPrediction, &HandCardPrediction::mGenderPrediction,
         &HandCardPrediction::GetTotalConfirmedGenderCard,
         [&](CardRecord card) { return GetGenderRemainingCardCount(card, remaining); });
    pass(mCategoryPrediction, &HandCardPrediction::mCategoryPrediction,
         &HandCardPrediction::GetTotalConfirmedCategoryCard,
         [&](CardRecord card) { return GetCategoryRemainingCardCount(card, remaining); });
}

} // namespace GameplayEngine::StatsRecorder
