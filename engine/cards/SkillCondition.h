#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/cards/CardMoveInfo.h"
#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {

class CardInfoIcon;
class DiscardedCardSet;
class ICardPileBase;
class InformerDiscardCardButtonSet;
class PlayerBase;
class PresentCardButton;
class ScenePileBase;
class TurnPhaseBase;

namespace Cards {

class CardBase;
class HoldSkill;
class ICard;
class InformerHoldSkill;
class VSAuditSkill;
class VSCardBase;

// The situation in which a caller asks whether a skill applies. A condition is a plain object made for
// one question and handed to IsSkillActivated or HasHoldSkill; a skill tests the condition's class
// before it reads its fields, so a condition of a class the skill does not know is simply not accepted.
//
// Conditions do not own what they point to: cards, piles, players and phases belong to their instance and
// outlive the question.
class SkillCondition {
public:
    virtual ~SkillCondition();

    // The simple class name, as error texts name a condition.
    std::string GetClassName() const;
};

// The owner seat's current phase; present skills apply on a present-card phase of their own kind.
class PhaseBasedSkillCondition : public SkillCondition {
public:
    explicit PhaseBasedSkillCondition(TurnPhaseBase* currentPhase) : mCurrentPhase(currentPhase) {}

    TurnPhaseBase* mCurrentPhase;
};

// Every hold condition names the card whose skills are asked.
class HoldSkillCondition : public SkillCondition {
public:
    ICard* mSkillCard;

protected:
    explicit HoldSkillCondition(ICard* skillCard) : mSkillCard(skillCard) {}
};

// A hand card's present status is being updated; the present button is named when it asks.
class NormalCardPresentCondition : public HoldSkillCondition {
public:
    explicit NormalCardPresentCondition(ICard* skillCard, PresentCardButton* presentCardButton = nullptr)
        : HoldSkillCondition(skillCard), mPresentCardButton(presentCardButton) {}

    PresentCardButton* mPresentCardButton;
};

// An informer's target looks over its hand: asked once per card of the targeted hand.
class InformerProcessCondition : public HoldSkillCondition {
public:
    InformerProcessCondition(ICard* skillCard, CategoryName informerTargetCardCategory,
                             std::vector<const ClassicCardBaseInfo*> handCardInfoList)
        : HoldSkillCondition(skillCard), mInformerTargetCardCategory(informerTargetCardCategory),
          mHandCardInfoList(std::move(handCardInfoList)) {}

    CategoryName mInformerTargetCardCategory;
    // The records of the targeted hand's cards.
    std::vector<const ClassicCardBaseInfo*> mHandCardInfoList;
};

// The informer's category dialog opens: asked once per category icon, with a temporary card made from the
// icon's card record.
class InformerTargetCardCondition : public HoldSkillCondition {
public:
    InformerTargetCardCondition(ICard* skillCard, CardInfoIcon* targetIcon,
                                DiscardedCardSet* discardedCardSet)
        : HoldSkillCondition(skillCard), mTargetIcon(targetIcon), mDiscardedCardSet(discardedCardSet) {}

    CardInfoIcon* mTargetIcon;
    DiscardedCardSet* mDiscardedCardSet;
};

// The informer's target has chosen the card to give up.
class InformerResultCondition : public HoldSkillCondition {
public:
    InformerResultCondition(ICard* skillCard, CategoryName informerTargetCardCategory,
                            std::vector<const ClassicCardBaseInfo*> handCardInfoList,
                            InformerDiscardCardButtonSet* informerDiscardCardButtonSet)
        : HoldSkillCondition(skillCard), mInformerTargetCardCategory(informerTargetCardCategory),
          mHandCardInfoList(std::move(handCardInfoList)),
          mInformerDiscardCardButtonSet(informerDiscardCardButtonSet) {}

    CategoryName mInformerTargetCardCategory;
    std::vector<const ClassicCardBaseInfo*> mHandCardInfoList;
    // Output: the informer hold skill that fired, which decides the informer's result.
    InformerHoldSkill* mOutInformerHoldSkill = nullptr;
    InformerDiscardCardButtonSet* mInformerDiscardCardButtonSet;
};

// The audit's target looks over its cards: asked once per card. No skill accepts it.
class VSAuditProcessCondition : public HoldSkillCondition {
public:
    explicit VSAuditProcessCondition(ICard* skillCard) : HoldSkillCondition(skillCard) {}
};

// One audit use, from its process action to its end action.
class VSAuditSkillInfo {
public:
    VSAuditSkill* mVSAuditSkill = nullptr;
    CategoryName mTargetCardCategory = CategoryName::MaxCatCount;
    PlayerBase* mSourcePlayer = nullptr;
    PlayerBase* mTargetPlayer = nullptr;
};

// The audit's target has chosen the card to give up. No skill accepts it.
class VSAuditResultCondition : public HoldSkillCondition {
public:
    VSAuditResultCondition(ICard* skillCard, VSAuditSkillInfo* vsAuditSkillInfo)
        : HoldSkillCondition(skillCard), mVSAuditSkillInfo(vsAuditSkillInfo) {}

    // Output: the hold skill that fired.
    HoldSkill* mOutHoldSkill = nullptr;
    VSAuditSkillInfo* mVSAuditSkillInfo;
};

// A pile has updated its card status after a move: asked once per VS card of every player in the pile.
class CardPileHoldSkillCondition : public HoldSkillCondition {
public:
    explicit CardPileHoldSkillCondition(ICard* skillCard) : HoldSkillCondition(skillCard) {}
};

// The post-enter step of a move: asked once per hand and board card of every VS player. The firing skill
// may rewrite the move list, which the step then uses for the checks and skills that follow.
class CardPilePostEnterHoldSkillCondition : public HoldSkillCondition {
public:
    CardPilePostEnterHoldSkillCondition(ICard* skillCard, std::vector<CardMoveInfo> cardMoveInfoList);
    ~CardPilePostEnterHoldSkillCondition() override;

    // Never set by any skill; kept for the step that reads it.
    std::shared_ptr<TurnPhaseBase> mOutNewSkillPhase;
    // A copy of the move list.
    std::vector<CardMoveInfo> mOutCardMoveInfoList;
};

// The trigger-activate step asks each of the owner's board cards for its activate skill.
class VSActivateSkillCondition : public SkillCondition {
public:
    explicit VSActivateSkillCondition(VSCardBase* sourceCard) : mSourceCard(sourceCard) {}

    VSCardBase* mSourceCard;
};

// The card-move pipeline asks a card for the skill to run after it moved from one pile to another.
class PileMoveSkillCondition : public SkillCondition {
public:
    PileMoveSkillCondition(ICardPileBase* fromPile, ICardPileBase* toPile, ICard* card)
        : mFromPile(fromPile), mToPile(toPile), mCard(card) {}

    ICardPileBase* mFromPile;
    ICardPileBase* mToPile;
    ICard* mCard;
    // Never set.
    CardBase* mSourceCard = nullptr;
};

// The scene end-game phase asks a location's end-game skill.
class VSEndGameSkillCondition : public SkillCondition {
public:
    explicit VSEndGameSkillCondition(ScenePileBase* targetScenePile) : mTargetScenePile(targetScenePile) {}

    ScenePileBase* mTargetScenePile;
};

// One player's share of a Classic Rectify result.
class DiscardResult {
public:
    std::string mPlayerID;
    // This player presented the Rectify card.
    bool mIsSource = false;
    std::vector<ICard*> mDiscardCards;
};

} // namespace Cards
} // namespace GameplayEngine
