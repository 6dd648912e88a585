#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/foundation/CardRecords.h"
#include "client/foundation/WordParser.h"
#include "platform/scene/Routine.h"

namespace GameplayEngine {
class ClassicCardBaseInfo;
class LeaderCardBaseInfo;
enum class CategoryName;
} // namespace GameplayEngine

namespace PalaceClient {

// One category line of a group's check: the other cards of that category in the group and the summed
// need of the group's leaders.
struct FollowerCardInfo {
    GameplayEngine::CategoryName mCatName;
    int mCurrentCount = 0;
    int mMaxCount = 0;
};

// The verdict on a group and the tip that explains it. The tip is a key of the in-match text table with
// the arguments that fill its places; `outlined` says the tip is drawn with the red outline.
struct CardGroupCheck {
    bool valid = false;
    bool outlined = true;
    std::string tipKey;
    std::vector<std::string> tipArgs;
    // Categories in the order they were first needed.
    std::vector<FollowerCardInfo> followers;
    bool allNeedsMet = true;
    int size = 0;
    int count = 0;
};

// The card-group rules and the automatic builder. The owned cards, the card records and the random
// source are handed in, so the rules can be checked against any collection; the overloads without them
// read the client's data model and the engine's card table.
class CardGroupUtil {
public:
    static constexpr std::array<int, 2> sCardSetSizeByType{7, 15};
    // The size of a type; 0 for a value that is not a size class.
    static int CardSetSize(int cardSetType);

    // The record of a type ID, or null for a card without one.
    using CardLookup = std::function<const GameplayEngine::ClassicCardBaseInfo*(int typeId)>;
    // A uniform draw in [0, bound) for a bound of at least 1.
    using RandomSource = std::function<int(int bound)>;
    // The display text of a text key.
    using TextLookup = std::function<std::string(const std::string& key)>;

    // The engine's card table and in-match texts, and a non-reproducible random source.
    static CardLookup EngineCards();
    static TextLookup InMatchTexts();
    static RandomSource FreshRandom();

    // One candidate leader set: its leaders in the order given and the summed needs of all of them.
    struct LeaderCardSetInfo {
        std::vector<CardDataContent> mLeaderCardList;
        std::map<GameplayEngine::CategoryName, int> mFollowerSet;
        // The sum of the leaders' hit points.
        int Strength(const CardLookup& lookup) const;
    };

    static AcceptedCardType ToUIType(const GameplayEngine::ClassicCardBaseInfo* record);
    // The filter of an accepted type over owned cards; an unsupported type logs its assertion and
    // accepts nothing.
    static std::function<bool(const CardDataContent&)> GetPredicate(AcceptedCardType type,
                                                                    const CardLookup& lookup);
    static std::vector<CardDataContent> GetCardListByCat(const std::vector<CardDataContent>& owned,
                                                         GameplayEngine::CategoryName category,
                                                         AcceptedCardType type, const CardLookup& lookup);
    static std::vector<CardDataContent> GetLeaderCardList(const std::vector<CardDataContent>& owned,
                                                          const CardLookup& lookup);

    // The check of a group against the owned cards; the tip's category names and the random-card word
    // come from `texts`.
    static CardGroupCheck CheckCardGroup(const StandardCardGroupCards& cards,
                                         const std::vector<CardDataContent>& owned, const CardLookup& lookup,
                                         const TextLookup& texts);

    // The candidate leader sets: exactly the given leaders (those that are owned) when any are given,
    // otherwise singles and both orders of pairs (pairs not for SMALL) over the strongest card of each
    // leader class, at most MAX_PENDING_SETS of them.
    static constexpr std::size_t MAX_PENDING_SETS = 20;
    static std::vector<LeaderCardSetInfo> GetPendingLeaderSets(CardSetType type,
                                                               const std::vector<CardDataContent>& owned,
                                                               const std::vector<std::string>* givenLeaders,
                                                               const CardLookup& lookup);

    // Fisher-Yates from the last position with the given source.
    static void Shuffle(std::vector<CardDataContent>& cards, const RandomSource& random);

    // A new group (no UUID) of the type built from the owned cards, or none when no candidate leader set
    // can be filled.
    static std::optional<StandardCardGroup> AutoCreateCardGroup(CardSetType type,
                                                                const std::vector<CardDataContent>& owned,
                                                                const std::vector<std::string>* givenLeaders,
                                                                const CardLookup& lookup,
                                                                const RandomSource& random);
    // The same over the data model's owned cards and the engine's table.
    static std::optional<StandardCardGroup> AutoCreateCardGroup(CardSetType type,
                                                                const std::vector<std::string>* givenLeaders);

    // The stored setting that remembers the group tab the editor showed last.
    static constexpr const char* LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING =
        "LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING";
    // The stored tab number (1 when none is stored) kept within 1 .. the number of cached groups; 0 when
    // no group is cached.
    static int GetCurrentTabIndex();
    // The cached group of the current tab, or null when there is none.
    static StandardCardGroup* GetCurrentCardGroup();
    // Puts the cards into the current group (when there is one) and logs the change.
    static void UpdateCurrentCardGroup(const StandardCardGroupCards& cards);

    // After a card draw: when the data model caches no group, builds a SMALL default group and starts
    // the data model's first-group routine with it through `startOnHost`. Returns the group handed on.
    static std::optional<StandardCardGroup>
    CreateFirstCardGroup(const std::function<void(Platform::Routine)>& startOnHost, const CardLookup& lookup,
                         const RandomSource& random);
};

} // namespace PalaceClient
