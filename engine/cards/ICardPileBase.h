#pragma once

#include <string>
#include <vector>

#include "engine/cards/CardMoveInfo.h"

namespace GameplayEngine {

class IPlayerBase;
class SceneBaseInfo;

namespace Cards {
class ICard;
class ISceneEndGameSkill;
} // namespace Cards

// A place a card can be in: a seat's deck, hand or discard pile, or a VS board location. The client's
// piles and the local game server's piles both implement it, so card moves, skills and the card history
// can name a pile without knowing which side made it.
//
// Piles are engine state: they change on the instance's engine thread while a move is digested, and any
// other thread (the render pass, a computer-support thread) reads them under the instance's engine-state
// mutex only.
class ICardPileBase {
public:
    virtual ~ICardPileBase() = default;

    // Arms the continuation that runs once, after this pile's next completed move.
    virtual void SetCardMoveEndCallBack(CardMoveEndCallBack callback) = 0;
    // Requests a move out of this pile: nothing moves until the move action is digested. The instance
    // that decides the move passes needServerBroadcast true, so the other seats see it too.
    virtual void OnCardMove(const CardMoveInfoList& cardMoveInfoList, bool needServerBroadcast) = 0;
    // The same for one card to one pile.
    virtual void OnOneCardMove(Cards::ICard* card, ICardPileBase* targetPile, bool needServerBroadcast) = 0;
    virtual bool HasCard(Cards::ICard* card) = 0;
    // The cards of one player in this pile; every card for no player.
    virtual std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase* player) = 0;
    virtual std::string GetID() const = 0;
};

// Marks a seat's hand; a card moving from a hand into a scene pile is freshly presented.
class IHandCardPile {
public:
    virtual ~IHandCardPile() = default;
};

// Marks a seat's discard pile; the VS discard-pile-enter skills test for it.
class IDiscardPileBase {
public:
    virtual ~IDiscardPileBase() = default;
};

// A pile that belongs to one seat.
class IPlayerOwnedCardPileBase {
public:
    virtual ~IPlayerOwnedCardPileBase() = default;
    virtual IPlayerBase* GetPileOwner() const = 0;
};

// A VS board location, on the client or on the local game server.
class IScenePileBase {
public:
    virtual ~IScenePileBase() = default;
    // The first end-game skill of the scene's record, or null.
    virtual Cards::ISceneEndGameSkill* GetEndGameSkill() = 0;
    // The scene record; null when the scene table lacks the scene type.
    virtual const SceneBaseInfo* GetSceneBaseInfo() const = 0;
    // Whether the hit points placed on the scene have reached its settlement threshold.
    virtual bool IsSettlement() = 0;
};

} // namespace GameplayEngine
