/*
 * Decides whether a card group is valid, builds complete groups from the owned cards, and finds or
 * updates the group behind the stored tab. The automatic path splits the owned normal cards by
 * category, gathers candidate leader sets, keeps the strongest one whose needs can be met, fills
 * those needs and then draws the rest at random. The finished group goes through the same check as
 * any other group. Card records, texts and random numbers are passed in as functions, while the
 * shorter entry points plug in the engine's tables and the shared DataCtr lists, which must be
 * loaded first to give a result.
 */
#include "client/collection/CardGroupUtil.h"

#include <algorithm>
#include <random>
#include <utility>

#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/storage/SettingsStore.h"

namespace PalaceClient {

using GameplayEngine::CategoryName;
using GameplayEngine::ClassicCardBaseInfo;
using GameplayEngine::LeaderCardBaseInfo;
using GameplayEngine::QVException;
using GameplayEngine::QVLogger;

namespace {

// Category values from 0 up to this bound index the per-category lists in AutoCreateCardGroup; a
// need for a category outside the range finds no cards there.
constexpr int kCategoryCount = static_cast<int>(CategoryName::MaxCatCount);

// The cast relies on IsLeaderCard being true only for LeaderCardBaseInfo objects. Null gives null,
// so callers can pass the result of a failed lookup straight in.
const LeaderCardBaseInfo* AsLeader(const ClassicCardBaseInfo* record) {
    return record != nullptr && record->IsLeaderCard() ? static_cast<const LeaderCardBaseInfo*>(record)
                                                       : nullptr;
}

// Returns a pointer into the given vector, so it holds only while that vector is unchanged. Cards
// without a UUID never match.
const CardDataContent* FindOwned(const std::vector<CardDataContent>& owned, const std::string& uuid) {
    for (const CardDataContent& card : owned) {
        if (card.UUID && *card.UUID == uuid)
            return &card;
    }
    return nullptr;
}

// Needs add up across leaders: one leader asking for 2 of a category and another asking for 3 make
// a need of 5. A null or non-leader record adds nothing.
void AddNeeds(std::map<CategoryName, int>& needs, const ClassicCardBaseInfo* record) {
    if (const LeaderCardBaseInfo* leader = AsLeader(record)) {
        for (const auto& [category, count] : leader->mFollowerSet)
            needs[category] += count;
    }
}

} // namespace

// An unknown type gives 0, which CheckCardGroup then treats as a limit that any group with a
// leader exceeds.
int CardGroupUtil::CardSetSize(int cardSetType) {
    if (cardSetType < 0 || cardSetType >= static_cast<int>(sCardSetSizeByType.size()))
        return 0;
    return sCardSetSizeByType[static_cast<std::size_t>(cardSetType)];
}

CardGroupUtil::CardLookup CardGroupUtil::EngineCards() {
    return [](int typeId) { return GameplayEngine::ClassicCardInfoReader::GetCardInfo(typeId); };
}

CardGroupUtil::TextLookup CardGroupUtil::InMatchTexts() {
    return [](const std::string& key) { return GameplayEngine::MessageReader::GetMessageEntity(key).mText; };
}

CardGroupUtil::RandomSource CardGroupUtil::FreshRandom() {
    return [](int bound) {
        // Groups are not replayed, so each thread's generator starts from the device's entropy.
        thread_local std::mt19937 generator{std::random_device{}()};
        // The distribution includes both ends, so the result runs from 0 to bound - 1 and can
        // index a list of that length directly. The bound must be at least 1.
        return std::uniform_int_distribution<int>(0, bound - 1)(generator);
    };
}

// Sums the HP of the leaders alone; the followers they ask for play no part. A leader without a
// record counts as 0.
int CardGroupUtil::LeaderCardSetInfo::Strength(const CardLookup& lookup) const {
    int strength = 0;
    for (const CardDataContent& card : mLeaderCardList) {
        if (const ClassicCardBaseInfo* record = lookup(card.typeId))
            strength += record->mHP;
    }
    return strength;
}

AcceptedCardType CardGroupUtil::ToUIType(const ClassicCardBaseInfo* record) {
    if (record == nullptr)
        return AcceptedCardType::All;
    return record->IsLeaderCard() ? AcceptedCardType::Leader : AcceptedCardType::NormalCharacter;
}

// The returned function carries its own copy of the lookup, so it can outlive the argument. A card
// without a record is no leader and therefore passes as NormalCharacter; callers that need a
// record must test for one themselves.
std::function<bool(const CardDataContent&)> CardGroupUtil::GetPredicate(AcceptedCardType type,
                                                                        const CardLookup& lookup) {
    switch (type) {
    case AcceptedCardType::Leader:
        return [lookup](const CardDataContent& card) { return AsLeader(lookup(card.typeId)) != nullptr; };
    case AcceptedCardType::NormalCharacter:
        return [lookup](const CardDataContent& card) { return AsLeader(lookup(card.typeId)) == nullptr; };
    case AcceptedCardType::All:
        return [](const CardDataContent&) { return true; };
    default:
        QVException::ASSERT(false, std::string("Unsupport AcceptedCardType:") + AcceptedCardTypeName(type));
        return [](const CardDataContent&) { return false; };
    }
}

std::vector<CardDataContent> CardGroupUtil::GetCardListByCat(const std::vector<CardDataContent>& owned,
                                                             CategoryName category, AcceptedCardType type,
                                                             const CardLookup& lookup) {
    const auto accepts = GetPredicate(type, lookup);
    std::vector<CardDataContent> found;
    for (const CardDataContent& card : owned) {
        const ClassicCardBaseInfo* record = lookup(card.typeId);
        // The null test must come first: it protects the category read and also drops cards
        // without a record, which the NormalCharacter predicate would let through.
        if (record != nullptr && record->mCategoryName == category && accepts(card))
            found.push_back(card);
    }
    return found;
}

// Each card returned has a leader record, because the predicate rejects failed lookups.
// GetPendingLeaderSets depends on this when it reads records without testing them.
std::vector<CardDataContent> CardGroupUtil::GetLeaderCardList(const std::vector<CardDataContent>& owned,
                                                              const CardLookup& lookup) {
    const auto accepts = GetPredicate(AcceptedCardType::Leader, lookup);
    std::vector<CardDataContent> found;
    std::copy_if(owned.begin(), owned.end(), std::back_inserter(found), accepts);
    return found;
}

// Resolves the stored UUIDs to owned cards, builds a table of what the leaders need, counts the
// other cards against it, and then picks one tip. Empty slots and UUIDs that are not in the owned
// list are skipped, so a group holding a card the player no longer has is treated as short of one
// card.
CardGroupCheck CardGroupUtil::CheckCardGroup(const StandardCardGroupCards& cards,
                                             const std::vector<CardDataContent>& owned,
                                             const CardLookup& lookup, const TextLookup& texts) {
    CardGroupCheck check;
    std::vector<const CardDataContent*> leaders;
    for (const std::string& uuid : cards.mandatoryCards.mLeaderCards) {
        if (!uuid.empty())
            if (const CardDataContent* card = FindOwned(owned, uuid))
                leaders.push_back(card);
    }
    std::vector<const CardDataContent*> others;
    for (const std::string& uuid : cards.otherCards) {
        if (!uuid.empty())
            if (const CardDataContent* card = FindOwned(owned, uuid))
                others.push_back(card);
    }
    check.size = CardSetSize(cards.cardSetType);
    // Counts the cards that were found, not the stored entries, so open slots do not use up the
    // limit.
    check.count = static_cast<int>(leaders.size() + others.size());

    // The table keeps the order in which categories were first needed (a leader's own needs come in
    // category order).
    for (const CardDataContent* leader : leaders) {
        if (const LeaderCardBaseInfo* record = AsLeader(lookup(leader->typeId))) {
            for (const auto& [category, count] : record->mFollowerSet) {
                auto line =
                    std::find_if(check.followers.begin(), check.followers.end(),
                                 [category](const FollowerCardInfo& f) { return f.mCatName == category; });
                // Insertion can move the table's storage, so the iterator is taken again from
                // insert before the need is added. A second leader asking for the same category
                // finds this line and raises it, for example from 2 to 3.
                if (line == check.followers.end())
                    line = check.followers.insert(check.followers.end(), FollowerCardInfo{category, 0, 0});
                line->mMaxCount += count;
            }
        }
    }
    // Only the other cards count towards needs; a leader does not help to fill its own or another
    // leader's category. Cards of a category nobody asked for have no line and only add to the
    // total.
    for (const CardDataContent* other : others) {
        const ClassicCardBaseInfo* record = lookup(other->typeId);
        if (record == nullptr)
            continue;
        for (FollowerCardInfo& line : check.followers) {
            if (line.mCatName == record->mCategoryName)
                ++line.mCurrentCount;
        }
    }
    // An empty table counts as met, so leaders without needs only require the group to be full.
    check.allNeedsMet = std::all_of(check.followers.begin(), check.followers.end(),
                                    [](const FollowerCardInfo& f) { return f.mCurrentCount >= f.mMaxCount; });

    // The order of the tests matters: without a leader no other tip is given, and once the limit
    // test has passed, the later branches can rely on the count being at most the size.
    if (leaders.empty()) {
        check.tipKey = "UI_CARD_GROUP_TIP_NEED_LEAD";
    } else if (check.count > check.size) {
        check.tipKey = "UI_CARD_GROUP_TIP_OVER_LIMIT";
        check.tipArgs = {std::to_string(check.size)};
    } else if (check.allNeedsMet && check.count == check.size) {
        check.tipKey = "UI_CARD_GROUP_TIP_DONE";
        // This is the only branch that marks the group valid; the others leave the flag as
        // CardGroupCheck initialises it.
        check.valid = true;
        check.outlined = false;
    } else {
        // Lists what is still lacking. With size 10, 4 cards present, one category at 1 of 3 and
        // another at 0 of 2, the missing cards are 2 and 2, and 10 - 4 - 4 leaves 2 slots for
        // cards of any kind.
        std::string list;
        int missingSum = 0;
        for (const FollowerCardInfo& line : check.followers) {
            if (line.mMaxCount <= line.mCurrentCount)
                continue;
            const int missing = line.mMaxCount - line.mCurrentCount;
            missingSum += missing;
            if (!list.empty())
                list += ", ";
            list += texts("STRING_" + std::string(GameplayEngine::ToString(line.mCatName))) +
                    std::to_string(missing);
        }
        const int remainder = check.size - check.count - missingSum;
        // The remainder can be negative when the needs exceed the open slots: size 10 with 9 cards
        // and 3 missing gives -2. No free-choice entry is added then.
        if (remainder > 0) {
            if (!list.empty())
                list += ", ";
            list += texts("STRING_RandomCard") + ": " + std::to_string(remainder);
        }
        if (check.count < check.size) {
            check.tipKey = "UI_CARD_GROUP_TIP_MORE_CARDS";
            check.tipArgs = {list};
        } else {
            // Here the group is exactly full but some need is unmet, so the list is never empty
            // and cards have to be swapped rather than added.
            check.tipKey = "UI_CARD_GROUP_TIP_MORE_CARDS_HIT_LIMIT";
            check.tipArgs = {std::to_string(check.size), list};
        }
    }
    return check;
}

// With at least one non-empty given UUID, all the given leaders that are owned form a single set.
// A null list, or one holding only empty strings, means no choice was made, and sets are then
// built from all owned leaders.
std::vector<CardGroupUtil::LeaderCardSetInfo>
CardGroupUtil::GetPendingLeaderSets(CardSetType type, const std::vector<CardDataContent>& owned,
                                    const std::vector<std::string>* givenLeaders, const CardLookup& lookup) {
    std::vector<LeaderCardSetInfo> sets;
    const bool anyGiven =
        givenLeaders != nullptr && std::any_of(givenLeaders->begin(), givenLeaders->end(),
                                               [](const std::string& uuid) { return !uuid.empty(); });
    if (anyGiven) {
        LeaderCardSetInfo set;
        for (const std::string& uuid : *givenLeaders) {
            const CardDataContent* card = uuid.empty() ? nullptr : FindOwned(owned, uuid);
            if (card == nullptr)
                continue;
            set.mLeaderCardList.push_back(*card);
            AddNeeds(set.mFollowerSet, lookup(card->typeId));
        }
        // Given leaders that are all unknown leave no leader, and a group without one can never be
        // valid, so there is no candidate at all then.
        if (!set.mLeaderCardList.empty())
            sets.push_back(std::move(set));
        QVLogger::Info("GetPendingLeaderSets get " + std::to_string(sets.size()) + " leaderCardSets");
        return sets;
    }

    // One card per leader class: the first met, replaced only by a strictly higher level.
    std::vector<CardDataContent> kept;
    for (const CardDataContent& card : GetLeaderCardList(owned, lookup)) {
        const ClassicCardBaseInfo* record = lookup(card.typeId);
        // Replacing a card keeps its place in the list, so the order of classes follows their
        // first appearance. With levels 2, 3 and 3 of one class, the first level 3 card is kept.
        auto same = std::find_if(kept.begin(), kept.end(), [&](const CardDataContent& k) {
            return lookup(k.typeId)->mCardType == record->mCardType;
        });
        if (same == kept.end())
            kept.push_back(card);
        else if (record->mLevel > lookup(same->typeId)->mLevel)
            *same = card;
    }

    auto makeSet = [&](std::initializer_list<const CardDataContent*> cards) {
        LeaderCardSetInfo set;
        for (const CardDataContent* card : cards) {
            set.mLeaderCardList.push_back(*card);
            AddNeeds(set.mFollowerSet, lookup(card->typeId));
        }
        return set;
    };
    // Each leader gives a set of its own and, except for SMALL, a pair with every other leader.
    // Three leaders give 3 single sets and 6 ordered pairs, 9 in total, unless the cap is reached
    // first. The inner loop tests the cap too, since it can fill the list midway.
    for (std::size_t a = 0; a < kept.size(); ++a) {
        if (sets.size() >= MAX_PENDING_SETS) {
            QVLogger::Info("GetPendingLeaderSets list full");
            break;
        }
        sets.push_back(makeSet({&kept[a]}));
        if (type != CardSetType::SMALL) {
            for (std::size_t b = 0; b < kept.size() && sets.size() < MAX_PENDING_SETS; ++b) {
                if (b != a)
                    sets.push_back(makeSet({&kept[a], &kept[b]}));
            }
        }
    }
    QVLogger::Info("GetPendingLeaderSets get " + std::to_string(sets.size()) + " leaderCardSets");
    return sets;
}

// Swaps each position from the back with a random one at or before it, so random(i) must return 0
// to i - 1. Three cards take two calls, random(3) and random(2); an empty or single-card list
// takes none.
void CardGroupUtil::Shuffle(std::vector<CardDataContent>& cards, const RandomSource& random) {
    for (std::size_t i = cards.size(); i >= 2; --i) {
        const int j = random(static_cast<int>(i));
        std::swap(cards[static_cast<std::size_t>(j)], cards[i - 1]);
    }
}

// Returns nothing when no leader set is feasible or there are too few normal cards to fill the
// group. Random numbers are used first for the shuffles in category order and then for the free
// slots, so the same source sequence and input give the same group.
std::optional<StandardCardGroup>
CardGroupUtil::AutoCreateCardGroup(CardSetType type, const std::vector<CardDataContent>& owned,
                                   const std::vector<std::string>* givenLeaders, const CardLookup& lookup,
                                   const RandomSource& random) {
    StandardCardGroup group;
    group.Cards.cardSetType = static_cast<int32_t>(type);
    const int size = CardSetSize(static_cast<int>(type));

    std::array<std::vector<CardDataContent>, kCategoryCount> lists;
    int total = 0;
    for (int category = 0; category < kCategoryCount; ++category) {
        auto& list = lists[static_cast<std::size_t>(category)];
        // Leaders are left out here, so none can end up among the other cards and the total counts
        // normal cards only.
        list = GetCardListByCat(owned, static_cast<CategoryName>(category), AcceptedCardType::NormalCharacter,
                                lookup);
        // Once shuffled, taking cards from the front of a list is a random pick.
        Shuffle(list, random);
        total += static_cast<int>(list.size());
    }

    const std::vector<LeaderCardSetInfo> candidates = GetPendingLeaderSets(type, owned, givenLeaders, lookup);
    const LeaderCardSetInfo* chosen = nullptr;
    int chosenStrength = 0;
    for (const LeaderCardSetInfo& candidate : candidates) {
        const int leaderCount = static_cast<int>(candidate.mLeaderCardList.size());
        bool feasible = true;
        int needSum = 0;
        for (const auto& [category, need] : candidate.mFollowerSet) {
            const int index = static_cast<int>(category);
            const int available = index >= 0 && index < kCategoryCount
                                      ? static_cast<int>(lists[static_cast<std::size_t>(index)].size())
                                      : 0;
            feasible = feasible && available >= need;
            needSum += need;
        }
        // Leaders whose needs do not fit the slots left beside them would make an oversized group.
        feasible = feasible && needSum <= size - leaderCount;
        if (!feasible)
            continue;
        const int strength = candidate.Strength(lookup);
        // A tie keeps the earlier candidate. The null test lets a first candidate of strength 0 be
        // chosen.
        if (chosen == nullptr || strength > chosenStrength) {
            chosen = &candidate;
            chosenStrength = strength;
        }
    }

    const int chosenLeaders = chosen != nullptr ? static_cast<int>(chosen->mLeaderCardList.size()) : -1;
    QVLogger::Info("AutoCreateCardGroup: Check " + std::to_string(chosenLeaders) + " Leaders and " +
                   std::to_string(total) + " other cards");
    // The null test comes first because the leader count is -1 without a choice. Size 10 with 2
    // leaders needs at least 8 normal cards.
    if (chosen == nullptr || total < size - chosenLeaders) {
        QVLogger::Info(std::string("AutoCreateCardGroup: Cannot find enough cards for card group ") +
                       CardSetTypeName(type));
        return std::nullopt;
    }

    for (const CardDataContent& leader : chosen->mLeaderCardList)
        group.Cards.mandatoryCards.mLeaderCards.push_back(leader.UUID.value_or(""));
    // Needs are served before any free slot so that random draws cannot use up cards the leaders
    // require. The feasibility test above ensures each list is long enough, and erasing the taken
    // cards keeps them from being drawn again.
    for (const auto& [category, need] : chosen->mFollowerSet) {
        auto& list = lists[static_cast<std::size_t>(category)];
        for (int i = 0; i < need; ++i)
            group.Cards.otherCards.push_back(list[static_cast<std::size_t>(i)].UUID.value_or(""));
        list.erase(list.begin(), list.begin() + need);
    }

    // With size 10, 2 leaders and 5 needed followers, 3 slots remain. The result is not negative,
    // since the needs were tested against the slots beside the leaders.
    const int freeSlots = size - static_cast<int>(group.Cards.mandatoryCards.mLeaderCards.size()) -
                          static_cast<int>(group.Cards.otherCards.size());
    for (int slot = 0; slot < freeSlots; ++slot) {
        int category = random(kCategoryCount);
        int walked = 0;
        // Starts at a random category and moves on to the next one that still has cards, wrapping
        // from the last to 0. The step count ends the walk after one full round, which would
        // otherwise never stop with every list empty.
        while (lists[static_cast<std::size_t>(category)].empty() && walked < kCategoryCount) {
            category = (category + 1) % kCategoryCount;
            ++walked;
        }
        auto& list = lists[static_cast<std::size_t>(category)];
        if (list.empty())
            break;
        group.Cards.otherCards.push_back(list.front().UUID.value_or(""));
        list.erase(list.begin());
    }

    // The verdict comes from the rule itself rather than being assumed.
    group.Cards.isValidSet = CheckCardGroup(group.Cards, owned, lookup, InMatchTexts()).valid;
    group.Cards.isDefaultSet = false;
    QVLogger::Info("AutoCreateCardGroup: Successfully added card group " + group.Cards.SaveToString());
    return group;
}

std::optional<StandardCardGroup>
CardGroupUtil::AutoCreateCardGroup(CardSetType type, const std::vector<std::string>* givenLeaders) {
    const DataCtr& data = DataCtr::Instance();
    // An empty list with static lifetime lets the reference below bind without copying the owned
    // cards, even when no list is loaded.
    static const std::vector<CardDataContent> none;
    const std::vector<CardDataContent>& owned =
        data.CurrentCardListInformation ? data.CurrentCardListInformation->data : none;
    return AutoCreateCardGroup(type, owned, givenLeaders, EngineCards(), FreshRandom());
}

std::optional<StandardCardGroup>
CardGroupUtil::CreateFirstCardGroup(const std::function<void(Platform::Routine)>& startOnHost,
                                    const CardLookup& lookup, const RandomSource& random) {
    QVLogger::Info("CreateFirstCardGroup Start");
    DataCtr& data = DataCtr::Instance();
    // A list that is not loaded is treated like an empty one; only an existing group stops the
    // creation.
    if (data.CurrentStandardGroupList && !data.CurrentStandardGroupList->empty())
        return std::nullopt;
    static const std::vector<CardDataContent> none;
    const std::vector<CardDataContent>& owned =
        data.CurrentCardListInformation ? data.CurrentCardListInformation->data : none;
    std::optional<StandardCardGroup> group =
        AutoCreateCardGroup(CardSetType::SMALL, owned, nullptr, lookup, random);
    if (!group)
        return std::nullopt;
    // Must be set before the routine is created from the group, since AutoCreateCardGroup clears
    // the flag. The group is returned whatever the outcome of the routine handed to startOnHost.
    group->Cards.isDefaultSet = true;
    startOnHost(data.CreateFirstCardGroup(*group));
    return group;
}

// Tabs count from 1, and 0 means there is no group. With 3 cached groups a stored 5 gives 3 and a
// stored 0 gives 1; with none cached the result is 0.
int CardGroupUtil::GetCurrentTabIndex() {
    const Platform::SettingsStore* stored = FoundationSession().Settings();
    int tab = stored ? stored->GetInt(LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING, 1) : 1;
    tab = std::max(tab, 1);
    const auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    const int cached = groups ? static_cast<int>(groups->size()) : 0;
    return std::min(tab, cached);
}

// The pointer leads into the cached list, so it must not be kept across a change to that list. Tab
// 2 is the element at index 1.
StandardCardGroup* CardGroupUtil::GetCurrentCardGroup() {
    const int tab = GetCurrentTabIndex();
    auto& groups = DataCtr::Instance().CurrentStandardGroupList;
    if (tab <= 0 || !groups || tab > static_cast<int>(groups->size()))
        return nullptr;
    return &(*groups)[static_cast<std::size_t>(tab - 1)];
}

// Changes only the cached group and its cards; the UUID stays, and nothing is sent from here.
// Without a current group the call does nothing.
void CardGroupUtil::UpdateCurrentCardGroup(const StandardCardGroupCards& cards) {
    StandardCardGroup* group = GetCurrentCardGroup();
    if (group == nullptr)
        return;
    group->Cards = cards;
    QVLogger::Info("Update CardGroup " + group->UUID + " cards to: " + cards.SaveToString());
}

} // namespace PalaceClient
