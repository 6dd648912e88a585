#pragma once

#include <string>
#include <vector>

#include "engine/cards/CardState.h"
#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {

class ICardPileBase;
class IGameplayInstance;
class IPlayerBase;

namespace Cards {

class ICard;

// Decides which cards on a VS board location a skill or a scene-targeted dialog may choose or affect. A
// plain object owned by its user (the scene buff, pile-card removal and revive skills, every
// scene-targeted dialog, the game server's scene buff). Its rules come from the reset state, from the
// skill table's attribute keys (InitAttributes) and from rules its owner adds in code.
//
// The player rules "self" and "others" are relative to the owner seat of the instance on which the filter
// runs (the card owner's IsOwner), so one filter selects different cards on different clients.
class SceneCardSelectFilter {
public:
    enum class UnAvailablePlayerType { none = 0, self = 1, others = 2 };

    // The reset state; the player type is none.
    SceneCardSelectFilter();

    // All five lists new and empty, then Hidden added to the unavailable states; HP and LP ranges 0 to
    // 999, the upper end excluded (998 is the highest value that passes). The player type stays as it is.
    void Reset();

    // Reads the filter keys from attribute items already split at ";" (the instance is not used). For
    // each non-empty item the text before the first ":" is the key. For the keys below the value is
    // stripped of apostrophes at both ends and split at ",":
    // - UnAvailableCats: CategoryName member names (or their numbers), appended;
    // - UnAvailableGenders: "F", "M", "N" append FEMALE, MALE, NEUTRAL; any other piece is logged as the
    //   assertion "Unsupported genderKey {0}" and skipped;
    // - UnAvailablePlayers: "self" or "others" set the player type (the last piece wins); any other piece
    //   is logged as "Unsupported playerKey {0}" and skipped.
    // Other keys are left to the skill's own readers. Keys and pieces are case-sensitive; gender and
    // player pieces must match exactly, blanks included (category pieces may have blanks around them). A
    // filter key without ":" or a category piece that names no member is a data error (QVException).
    void InitAttributes(const std::vector<std::string>& attrList, IGameplayInstance* instance);

    // A listed player is invalid; with type self the owner seat is invalid, with type others every other
    // seat. A missing player counts as a seat that is not the owner seat.
    bool IsPlayerValid(IPlayerBase* player) const;
    // In this order: an unavailable category, an unavailable gender or a failed state test make the card
    // invalid; otherwise it is valid exactly when its current HP lies in [mMinCardHP, mMaxCardHP) and its
    // current LP in [mMinCardLP, mMaxCardLP).
    bool IsCardValid(const ICard* card) const;
    // With unavailable states listed: valid exactly when the card has none of them (the only-available
    // states are then not consulted). Otherwise, with only-available states listed: valid exactly when the
    // card has one of them. Otherwise valid.
    bool IsCardStateValid(const ICard* card) const;

    // The location's cards of every player, in the location's order, whose owner and card pass.
    std::vector<ICard*> GetSeletableCards(ICardPileBase* targetScene) const;
    // Whether that list would not be empty; stops at the first such card.
    bool SceneHasSelectableCard(ICardPileBase* targetScene) const;

    std::vector<IPlayerBase*> mUnAvailablePlayers;
    std::vector<CategoryName> mUnAvailableCats;
    std::vector<Gender> mUnAvailableGenders;
    std::vector<CardState> mUnAvailableCardStates;
    // Nothing in the rules fills it; kept for owners that want a card to carry one of these states.
    std::vector<CardState> mOnlyAvailableCardStates;
    int mMinCardHP = 0;
    int mMaxCardHP = MAX_RANGE;
    int mMinCardLP = 0;
    int mMaxCardLP = MAX_RANGE;
    UnAvailablePlayerType mUnAvailablePlayerType = UnAvailablePlayerType::none;

    // The excluded upper end of the reset state's HP and LP ranges.
    static constexpr int MAX_RANGE = 999;

private:
    bool IsCardAccepted(ICard* card) const;
};

} // namespace Cards
} // namespace GameplayEngine
