#pragma once

#include <string>
#include <vector>

#include "engine/cards/CardState.h"

namespace GameplayEngine {

class ClassicCardBaseInfo;
class ICardPileBase;
class IPlayerBase;
class ResultSetProperty;

namespace Cards {

class CardCommonData;
class IRevealSkill;
class VSPostEnterPileSkill;
class VSPreLeavePileSkill;

// What every card offers: the client's card components, the temporary cards that dialogs make to ask a
// question of the hold skills, and the local game server's cards. Piles, skills and phases work on cards
// through it, so they need not know which side made a card.
class ICard {
public:
    virtual ~ICard() = default;

    // "Card_" + the card index for a client card.
    virtual const std::string& GetPropertyID() const = 0;
    // The card table name of the static record's class, e.g. "KingCard"; "DefaultCard" for a face-down
    // card whose identity is not known here.
    virtual std::string GetRealType() const = 0;
    // A short text for logs: "{0} {1} {2}" with the real type, the level and the property ID.
    virtual std::string GetDebugStr() const = 0;
    virtual int GetCardLevel() const = 0;
    virtual CardCommonData& GetCardCommonData() = 0;
    virtual const CardCommonData& GetCardCommonData() const = 0;
    // The static record; never null.
    virtual const ClassicCardBaseInfo* GetCardBaseInfo() const = 0;
    // The owning seat, or null.
    virtual IPlayerBase* GetOwner() const = 0;
    // 0 is the pile the card is in now, 1 the one before; null beyond the history.
    virtual ICardPileBase* GetCardPile(int countFromLast) const = 0;
    // Null until the first ShowResult.
    virtual const ResultSetProperty* GetResultSet() const = 0;
    // Computes and stores the card's end-of-match result under the given reveal skills (the first decides;
    // without one, the static HP, TP 0, not a winner).
    virtual void ShowResult(const std::vector<IRevealSkill*>& revealSkillList) = 0;
    virtual void AddCardState(CardState state, CardStateResetPoint resetPoint, int cycleCount) = 0;
    virtual void ResetCardState(CardStateResetPoint cardStateResetPoint) = 0;
    virtual bool HasState(CardState state) const = 0;
    virtual void AddCardHP(int HP) = 0;
    virtual void SetCardHP(int HP) = 0;
    // Returns the HP add-on; gives the total HP in HP.
    virtual int GetCardHP(int& HP) const = 0;
    virtual void AddCardLP(int LP) = 0;
    virtual void SetCardLP(int LP) = 0;
    // Returns the LP add-on; gives the total LP in LP.
    virtual int GetCardLP(int& LP) const = 0;
    virtual void AddToNewPile(ICardPileBase* cardPile) = 0;
    // The card's post-enter pile skill that is activated for this move, or null.
    virtual VSPostEnterPileSkill* GetVSPostEnterSceneSkill(ICardPileBase* fromPile,
                                                           ICardPileBase* toPile) = 0;
    // The same for the pre-leave pile skills; no skill class is one, so this is always null.
    virtual VSPreLeavePileSkill* GetVSPreLeaveSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) = 0;

    // The total HP, for callers that only compare totals.
    int GetCardTotalHP() const {
        int hp = 0;
        GetCardHP(hp);
        return hp;
    }
};

} // namespace Cards
} // namespace GameplayEngine
