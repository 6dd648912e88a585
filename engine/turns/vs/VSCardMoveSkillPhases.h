#pragma once

#include <vector>

#include "engine/cards/CardMoveInfo.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

class ICardPileBase;

// Starts the post-enter pile skills of one completed card move. The move's source pile queues it at the
// head of the owner's current turn; it queues each skill whose card is still where the move put it (the
// first one interrupts this phase) and ends as soon as it has done so.
class CardPostEnterSkillPhase : public TurnPhaseBase {
public:
    CardPostEnterSkillPhase(CardMoveInfoList cardMoveInfoList,
                            std::vector<CardMoveSkillInfo> postEnterCardInfoList, ICardPileBase* fromPile,
                            IGameplayInstance* instance);

    PhaseEventList PhaseStart(PlayerBase* owner) override;

    const CardMoveInfoList& GetCardMoveInfoList() const { return mCardMoveInfoList; }
    const std::vector<CardMoveSkillInfo>& GetPostEnterCardInfoList() const { return mPostEnterCardInfoList; }
    ICardPileBase* GetFromPile() const { return mFromPile; }

private:
    const CardMoveInfoList mCardMoveInfoList;
    const std::vector<CardMoveSkillInfo> mPostEnterCardInfoList;
    ICardPileBase* mFromPile;
};

// The pre-leave counterpart. Nothing builds it and no pre-leave skill is ever looked up during a move,
// so it takes no part in a match; it only ends when started.
class CardPreLeaveSkillPhase : public TurnPhaseBase {
public:
    CardPreLeaveSkillPhase(CardMoveInfoList cardMoveInfoList,
                           std::vector<CardMoveSkillInfo> preLeaveCardInfoList, ICardPileBase* fromPile,
                           bool needServerBroadcast, IGameplayInstance* instance);

    PhaseEventList PhaseStart(PlayerBase* owner) override;

private:
    const CardMoveInfoList mCardMoveInfoList;
    const std::vector<CardMoveSkillInfo> mPreLeaveCardInfoList;
    ICardPileBase* mFromPile;
    int mCurrentCardIndex = 0;
    bool mNeedServerBroadcast;
};

} // namespace GameplayEngine
