#pragma once

#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace GameplayEngine {

class IGameplayInstance;
class ICardPileBase;

namespace Cards {
class ICard;
class PileMoveSkillBase;
} // namespace Cards

// One entry of a card move: these cards, in this order, go to this pile. A move is a list of entries
// that all leave the pile on which the move is started; a move names each target pile once.
class CardMoveInfo {
public:
    CardMoveInfo() = default;
    CardMoveInfo(std::vector<Cards::ICard*> cardList, ICardPileBase* targetPile)
        : mCardList(std::move(cardList)), mTargetPile(targetPile) {}

    std::vector<Cards::ICard*> mCardList;
    ICardPileBase* mTargetPile = nullptr;
};

using CardMoveInfoList = std::vector<CardMoveInfo>;

// A card of a completed move whose post-enter pile skill is to run: the card, where it came from and
// went to, and the skill found for that move.
class CardMoveSkillInfo {
public:
    CardMoveSkillInfo() = default;
    CardMoveSkillInfo(Cards::ICard* card, ICardPileBase* sourcePile, ICardPileBase* targetPile,
                      Cards::PileMoveSkillBase* pileMoveSkill)
        : mCard(card), mTargetPile(targetPile), mSourcePile(sourcePile), mPileMoveSkill(pileMoveSkill) {}

    Cards::ICard* mCard = nullptr;
    ICardPileBase* mTargetPile = nullptr;
    ICardPileBase* mSourcePile = nullptr;
    Cards::PileMoveSkillBase* mPileMoveSkill = nullptr;
};

// The untyped arguments a continuation is handed back (an action, a skill record, ...).
using CardMoveArgumentList = std::vector<std::any>;

// A continuation that runs once, after the next move of the pile it is armed on has completed. Skills
// that must wait for a card to reach its new pile on every instance arm one, then let the move travel.
// An empty callback (no function) stands for "none".
class CardMoveEndCallBack {
public:
    using Function = std::function<void(IGameplayInstance*, const CardMoveArgumentList&)>;

    CardMoveEndCallBack() = default;
    CardMoveEndCallBack(Function callback, IGameplayInstance* instance, CardMoveArgumentList arguelist = {})
        : mCallback(std::move(callback)), mInstance(instance), mArguelist(std::move(arguelist)) {}

    explicit operator bool() const { return static_cast<bool>(mCallback); }

    // Calls the function with the instance and the argument list; does nothing when empty.
    void Invoke() const {
        if (mCallback) {
            mCallback(mInstance, mArguelist);
        }
    }

    Function mCallback;
    IGameplayInstance* mInstance = nullptr;
    CardMoveArgumentList mArguelist;
};

} // namespace GameplayEngine
