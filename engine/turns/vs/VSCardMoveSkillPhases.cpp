/*
 * Walks the cards of a finished move in list order and hands each post-enter skill that still
 * applies to the queue. Both phases do their whole work in PhaseStart and return no events, so
 * neither waits for an answer. The lists arrive by value, are moved into const members and stay
 * unchanged for the life of the phase.
 */
#include "engine/turns/vs/VSCardMoveSkillPhases.h"

#include <utility>

#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/foundation/GPLogger.h"

namespace GameplayEngine {

CardPostEnterSkillPhase::CardPostEnterSkillPhase(CardMoveInfoList cardMoveInfoList,
                                                 std::vector<CardMoveSkillInfo> postEnterCardInfoList,
                                                 ICardPileBase* fromPile, IGameplayInstance* instance)
    : TurnPhaseBase(instance), mCardMoveInfoList(std::move(cardMoveInfoList)),
      mPostEnterCardInfoList(std::move(postEnterCardInfoList)), mFromPile(fromPile) {}

PhaseEventList CardPostEnterSkillPhase::PhaseStart(PlayerBase*) {
    for (size_t index = 0; index < mPostEnterCardInfoList.size(); ++index) {
        const CardMoveSkillInfo& info = mPostEnterCardInfoList[index];
        if (info.mCard == nullptr) {
            continue;
        }
        // The pile is read again here because the card may have moved on between the end of the
        // move and the start of this phase; a skill for a pile the card has left must not run.
        ICardPileBase* current = info.mCard->GetCardPile(0);
        if (current != info.mTargetPile) {
            GELogger()->Info("Card {0}'s current pile {1} is not in target pile {2} anymore!",
                             info.mCard->GetDebugStr(),
                             current != nullptr ? current->GetID() : std::string("none"),
                             info.mTargetPile != nullptr ? info.mTargetPile->GetID() : std::string("none"));
            continue;
        }
        // The cast also yields null for a null skill pointer, so entries without a post-enter
        // skill drop out here.
        auto* skill = dynamic_cast<Cards::VSPostEnterPileSkill*>(info.mPileMoveSkill);
        if (skill == nullptr) {
            continue;
        }
        GELogger()->Info("Card {0} has PostEnterSceneSkill", info.mCard->GetDebugStr());
        // The index counts the skipped entries too: if the second of three entries is dropped, the
        // skills are queued with 0 and 2.
        skill->SkillQueued(info.mCard, static_cast<int>(index));
    }
    return std::nullopt;
}

CardPreLeaveSkillPhase::CardPreLeaveSkillPhase(CardMoveInfoList cardMoveInfoList,
                                               std::vector<CardMoveSkillInfo> preLeaveCardInfoList,
                                               ICardPileBase* fromPile, bool needServerBroadcast,
                                               IGameplayInstance* instance)
    : TurnPhaseBase(instance), mCardMoveInfoList(std::move(cardMoveInfoList)),
      mPreLeaveCardInfoList(std::move(preLeaveCardInfoList)), mFromPile(fromPile),
      mNeedServerBroadcast(needServerBroadcast) {}

PhaseEventList CardPreLeaveSkillPhase::PhaseStart(PlayerBase*) {
    return std::nullopt;
}

} // namespace GameplayEngine

REGISTER_TURN_PHASE(CardPostEnterSkillPhase)
REGISTER_TURN_PHASE(CardPreLeaveSkillPhase)
