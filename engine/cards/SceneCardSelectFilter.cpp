/*
 * Decides whether a card on a board location may be selected, testing the seat that owns it first
 * and then its record, its states and its current values. InitAttributes turns skill-table text
 * into entries of the exclusion lists and the player type. The two scene queries run one shared
 * private test over the cards a location returns, so they agree on what is selectable. The rules
 * are public members read afresh by each query. Parsing adds to the lists already present, so a
 * caller wanting fresh lists has to call Reset before it.
 */
#include "engine/cards/SceneCardSelectFilter.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/SkillUtil.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/IPlayerBase.h"

namespace GameplayEngine::Cards {

namespace {

template <class T>
bool Contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Takes off whole runs of apostrophes, not just one pair, and leaves those inside the text alone:
// ''F,M' becomes F,M. The result is a view into the caller's text and must not outlive it.
std::string_view StripApostrophes(std::string_view value) {
    while (!value.empty() && value.front() == '\'') {
        value.remove_prefix(1);
    }
    while (!value.empty() && value.back() == '\'') {
        value.remove_suffix(1);
    }
    return value;
}

// Keeps empty pieces, so n commas give n + 1 pieces: "F,,M" yields "F", "" and "M", and an empty
// value yields one empty piece. The caller therefore has to cope with a piece that has no text.
std::vector<std::string> SplitAtComma(std::string_view value) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) {
            pieces.emplace_back(value.substr(start));
            return pieces;
        }
        pieces.emplace_back(value.substr(start, comma - start));
        start = comma + 1;
    }
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A category by member name or by the number of a member.
CategoryName ParseCategoryPiece(std::string_view piece, const std::string& item) {
    const std::string_view name = TrimBlanks(piece);
    if (std::optional<CategoryName> category = ParseCategoryName(name)) {
        return *category;
    }
    // The number is compared with the listed members instead of being cast, so one that matches
    // none of them ends in the exception below and cannot become a category value outside the
    // enumeration.
    if (std::optional<int> number = SkillUtil::ParseAttributeInt(name)) {
        for (CategoryName category :
             {CategoryName::UnknownCat, CategoryName::PeopleCat, CategoryName::SlaveCat,
              CategoryName::OfficialCat, CategoryName::MilitaryCat, CategoryName::RoyalCat,
              CategoryName::MaxCatCount}) {
            if (static_cast<int>(category) == *number) {
                return category;
            }
        }
    }
    // The message carries the piece untrimmed together with its whole item, so stray blanks show
    // up and the data entry can be found.
    throw QVException("The card filter item \"" + item + "\" names no card category: \"" +
                      std::string(piece) + "\"");
}

} // namespace

SceneCardSelectFilter::SceneCardSelectFilter() {
    Reset();
}

void SceneCardSelectFilter::Reset() {
    mUnAvailablePlayers = {};
    mUnAvailableCats = {};
    mUnAvailableGenders = {};
    // While this entry stands, the only-available list has no effect, because IsCardStateValid
    // consults that list only when this one is empty. An owner that wants to use the other list
    // must clear this one first.
    mUnAvailableCardStates = {CardState::Hidden};
    mOnlyAvailableCardStates = {};
    mMinCardHP = 0;
    mMaxCardHP = MAX_RANGE;
    mMinCardLP = 0;
    mMaxCardLP = MAX_RANGE;
}

void SceneCardSelectFilter::InitAttributes(const std::vector<std::string>& attrList,
                                           IGameplayInstance* instance) {
    (void)instance;
    for (const std::string& item : attrList) {
        if (item.empty()) {
            continue;
        }
        const std::size_t colon = item.find(':');
        // Without a colon the count is npos and the key becomes the whole item. A bare
        // "UnAvailableCats" thus passes the key test and reaches the exception, while any other
        // bare word is skipped.
        const std::string key = item.substr(0, colon);
        if (key != "UnAvailableCats" && key != "UnAvailableGenders" && key != "UnAvailablePlayers") {
            continue;
        }
        if (colon == std::string::npos) {
            throw QVException("The card filter item \"" + item + "\" has no value");
        }
        // The value ends at a second colon if there is one: in "UnAvailableGenders:'F,M':x" the
        // value is 'F,M' and the rest is ignored.
        const std::size_t valueEnd = item.find(':', colon + 1);
        const std::string_view value = StripApostrophes(std::string_view(item).substr(
            colon + 1, valueEnd == std::string::npos ? std::string_view::npos : valueEnd - colon - 1));
        // Rules take effect piece by piece, so when a bad category throws, the entries appended
        // before it stay in the filter.
        for (const std::string& piece : SplitAtComma(value)) {
            if (key == "UnAvailableCats") {
                mUnAvailableCats.push_back(ParseCategoryPiece(piece, item));
            } else if (key == "UnAvailableGenders") {
                if (piece == "F") {
                    mUnAvailableGenders.push_back(Gender::FEMALE);
                } else if (piece == "M") {
                    mUnAvailableGenders.push_back(Gender::MALE);
                } else if (piece == "N") {
                    mUnAvailableGenders.push_back(Gender::NEUTRAL);
                } else {
                    QVException::ASSERT(false, "Unsupported genderKey {0}", piece);
                }
            } else if (piece == "self") {
                mUnAvailablePlayerType = UnAvailablePlayerType::self;
            } else if (piece == "others") {
                mUnAvailablePlayerType = UnAvailablePlayerType::others;
            } else {
                QVException::ASSERT(false, "Unsupported playerKey {0}", piece);
            }
        }
    }
}

bool SceneCardSelectFilter::IsPlayerValid(IPlayerBase* player) const {
    if (player != nullptr && Contains(mUnAvailablePlayers, player)) {
        return false;
    }
    // A missing player gives false here, so type self accepts it and type others rejects it.
    const bool isOwner = player != nullptr && player->IsOwner();
    switch (mUnAvailablePlayerType) {
    case UnAvailablePlayerType::self:
        return !isOwner;
    case UnAvailablePlayerType::others:
        return isOwner;
    case UnAvailablePlayerType::none:
        break;
    }
    return true;
}

bool SceneCardSelectFilter::IsCardValid(const ICard* card) const {
    if (card == nullptr) {
        return false;
    }
    const ClassicCardBaseInfo* record = card->GetCardBaseInfo();
    if (Contains(mUnAvailableCats, record->mCategoryName)) {
        return false;
    }
    if (Contains(mUnAvailableGenders, record->mGender)) {
        return false;
    }
    if (!IsCardStateValid(card)) {
        return false;
    }
    int hp = 0;
    card->GetCardHP(hp);
    int lp = 0;
    card->GetCardLP(lp);
    // The lower ends are included and the upper ends are not: a minimum of 3 and a maximum of 5
    // admit 3 and 4. With the reset minimum of 0, a negative value fails.
    return hp >= mMinCardHP && hp < mMaxCardHP && lp >= mMinCardLP && lp < mMaxCardLP;
}

bool SceneCardSelectFilter::IsCardStateValid(const ICard* card) const {
    if (!mUnAvailableCardStates.empty()) {
        return std::none_of(mUnAvailableCardStates.begin(), mUnAvailableCardStates.end(),
                            [card](CardState state) { return card->HasState(state); });
    }
    if (!mOnlyAvailableCardStates.empty()) {
        return std::any_of(mOnlyAvailableCardStates.begin(), mOnlyAvailableCardStates.end(),
                           [card](CardState state) { return card->HasState(state); });
    }
    return true;
}

// The null test has to come first, because the owner is read from the card before IsCardValid
// makes its own null test.
bool SceneCardSelectFilter::IsCardAccepted(ICard* card) const {
    return card != nullptr && IsPlayerValid(card->GetOwner()) && IsCardValid(card);
}

std::vector<ICard*> SceneCardSelectFilter::GetSeletableCards(ICardPileBase* targetScene) const {
    std::vector<ICard*> selectable;
    if (targetScene == nullptr) {
        return selectable;
    }
    // Passing no player asks for the cards of every player; the player rules are then applied to
    // each card's owner.
    for (ICard* card : targetScene->GetPlayerCards(nullptr)) {
        if (IsCardAccepted(card)) {
            selectable.push_back(card);
        }
    }
    return selectable;
}

bool SceneCardSelectFilter::SceneHasSelectableCard(ICardPileBase* targetScene) const {
    if (targetScene == nullptr) {
        return false;
    }
    // The location still builds its full card list; stopping early saves only the tests on the
    // remaining cards.
    const std::vector<ICard*> cards = targetScene->GetPlayerCards(nullptr);
    return std::any_of(cards.begin(), cards.end(), [this](ICard* card) { return IsCardAccepted(card); });
}

} // namespace GameplayEngine::Cards
