#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

class ClassicCardBaseInfo;
class ICardPileBase;
class IGameplayInstance;
class IPlayerBase;
class ResultSetProperty;

namespace Cards {

class CardBase;
class HoldSkillCondition;
class ICard;
class IHoldSkill;
class IRevealSkill;
class SkillBase;
class VSCardBase;

// The static card operations that piles, skills, phases, players and the local game server share.
class CardUtil {
public:
    static constexpr const char* CARD_ID_PREFIX = "Card_";

    // The card registered under the ID, or null when nothing (or something that is not a card) is
    // registered there. Never raises.
    static CardBase* GetCard(const std::string& cardID, IGameplayInstance* instance);

    // Creates a client card from its JSON: the class named by "Type" ("DefaultCard" when missing) under
    // "Card_" + "Index", owned by cardOwner when that is a client seat. An info line names the class.
    // When no card results (a class the registry cannot create, an instance without a component
    // registry) the assertion "Cannot create new card: " + the class name is logged and null returned.
    // A card JSON without an integer "Index" is refused with a QVException.
    static CardBase* CreateClientCardFromJsonData(const nlohmann::ordered_json& cardData,
                                                  IPlayerBase* cardOwner, IGameplayInstance* instance);

    // "Card_" + the decimal index.
    static std::string GetCardIDFromIndex(int index);
    // The integer between the ID's first underscore and the next one (or the end). An ID without an
    // underscore, or whose part there is not a whole 32-bit number, raises a QVException.
    static int GetCardIndexFromID(const std::string& cardID);

    // A card's end-of-match result: the first reveal skill of the list decides; without one, the static
    // HP (without add-ons), TP 0 and not a winner.
    static ResultSetProperty CreateResultSet(ICard* card, const std::vector<IRevealSkill*>& revealSkillList);

    // The first skill of the card's record whose class strictly derives from skillBaseType (a full class
    // name, "GameplayEngine.Cards.VSPostEnterPileSkill") and that is activated for a move of the card
    // from fromPile to toPile; null otherwise.
    static SkillBase* GetSceneMoveSkillByType(ICard* card, ICardPileBase* fromPile, ICardPileBase* toPile,
                                              const std::string& skillBaseType, IGameplayInstance* instance);

    // The first skill of the card's record whose object is a reveal skill; null otherwise.
    static IRevealSkill* GetRevealSkill(const ICard* card, IGameplayInstance* instance);
    // The cards' reveal skills that are active in this match, highest priority first (equal priorities
    // keep the cards' order).
    static std::vector<IRevealSkill*> GetRevealSkillList(const std::vector<ICard*>& cardList,
                                                         IGameplayInstance* instance);
    // The Classic result of a hand: every card shows its result under the list, the card list is sorted
    // by result HP (highest first, ties in order), and the result sums the HP and TP of its first two
    // cards; not a winner.
    static ResultSetProperty GetHandCardResult(std::vector<ICard*>& cardList,
                                               const std::vector<IRevealSkill*>& revealSkillList);

    // The first hold skill of the condition's card that accepts the condition; null otherwise.
    static IHoldSkill* GetHoldSkill(IGameplayInstance* instance, const HoldSkillCondition& condition);
    // Fires that hold skill (with an info line naming it and the condition); returns whether one was found.
    static bool CheckAndExcuteHoldSkill(IGameplayInstance* instance, HoldSkillCondition& condition);

    // The visible cards with the highest total HP, in list order. Cards in state Hidden are skipped; the
    // best starts at -1, so a card below -1 HP is never chosen. The callers pass VS cards; any other card
    // is skipped with an assertion.
    static std::vector<VSCardBase*> GetMaxHPCards(const std::vector<ICard*>& cardList);
    // A random card that is not Hidden: one draw from the match generator picks the start, then the list
    // is walked around once. The draw is made even for an empty list, so every instance's generator
    // stays in step. Null when no card qualifies.
    static ICard* GetRandomCard(const std::vector<ICard*>& cardList, IGameplayInstance* instance);
    // The display names of the cards registered now under the cards' IDs, joined by ", ".
    static std::string GetCardListNameString(const std::vector<ICard*>& cardList,
                                             IGameplayInstance* instance);

    // The face-down swaps that a card move applies, so that an instance never holds the identity of a card
    // its player may not see. Both keep the property ID, the owner and the dynamic data.
    //
    // Leaving the source pile, for a card the move names by ID with the record the sender knows:
    //   - nothing registered under the ID: the card is created in the record's class, with no owner
    //     (a card drawn from a deck is born so), and "A new card {0}-{1} is left from Pile {2}" is logged;
    //   - a DefaultCard, and the record is a real one: the card is re-created in its real class, with
    //     the DefaultCard's owner and dynamic data;
    //   - otherwise the registered card leaves unchanged.
    // Returns the card registered under the ID afterwards (null only when creation failed).
    static ICard* ApplyLeaveSwap(const std::string& cardID, const ClassicCardBaseInfo* cardRecord,
                                 const std::string& sourcePileID, IGameplayInstance* instance);
    // Entering a target pile: a hidden pile turns a card that is not a DefaultCard into one (same ID,
    // owner and dynamic data); otherwise the card enters unchanged. The pile then records itself in the
    // returned card's history.
    static ICard* ApplyEnterSwap(ICard* card, bool isTargetPileHidden, IGameplayInstance* instance);
};

} // namespace Cards
} // namespace GameplayEngine
