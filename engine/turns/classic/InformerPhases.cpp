/*
 * Runs the informer skill as a chain of turn phases, one chain for the acting client and a
 * mirrored one for the others. The acting side opens the target dialog, then waits for the
 * target's reaction. The other side first waits to learn whether its own player was targeted, then
 * either answers with a card or waits for the result. The Cards::Informer handed from phase to
 * phase carries the chosen target and category, so it must be bound before a phase starts. The
 * strong informer adds no steps of its own: it queues the plain chain twice on both sides.
 */
#include "engine/turns/classic/InformerPhases.h"

#include <utility>
#include <vector>

#include "engine/cards/CardBase.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/IPhaseDecisions.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"

namespace GameplayEngine {

namespace {

using SkillPhaseSupport::AI_CLICK_PAUSE_MS;
using SkillPhaseSupport::SupportStep;

// Card type at which the computer's search for an answer stops; see
// SkillInformerTaregetedPhase::PhaseAISupport.
constexpr const char* MAID_CARD_CLASS = "MaidCard";

// Empty without an informer, so the tip calls need no null check of their own.
std::string SkillName(const Cards::Informer* informer) {
    return informer != nullptr ? informer->GetSkillInfo().mName : std::string();
}

// MaxCatCount stands for "no category" here and when the discard buttons are switched off.
CategoryName CategoryOf(const Cards::Informer* informer) {
    return informer != nullptr ? informer->mTargetCardCategory : CategoryName::MaxCatCount;
}

// The informer's own source player wins. The fallback, which the callers fill with the processing
// player, serves when there is no informer or its source is unset.
PlayerBase* SourceOf(const Cards::Informer* informer, PlayerBase* fallback) {
    return informer != nullptr && informer->mSourcePlayer != nullptr ? informer->mSourcePlayer : fallback;
}

// The binding of both informer waiters: the skill, the presenting player (when known) and the card type.
void BindInformerWaiter(Cards::PresentSkill* skill, PlayerBase* presentingPlayer,
                        const std::string& cardRealType, Cards::Informer*& informer,
                        PlayerBase*& currentProcessPlayer, std::string& cardType) {
    // A null skill, or one that is not an informer, gives a null informer. The waiting phases
    // accept that and show their tips with empty values.
    informer = dynamic_cast<Cards::Informer*>(skill);
    // A null presenting player keeps the processing player set by the constructor instead of
    // wiping it.
    if (presentingPlayer != nullptr) {
        currentProcessPlayer = presentingPlayer;
    }
    cardType = cardRealType;
}

} // namespace

// ---- acting client ----

SkillInformerStartPhase::SkillInformerStartPhase(IGameplayInstance* instance, Cards::Informer* informer)
    : CardSkillPhaseBase(instance), mInformer(informer) {}

// A skill of another kind leaves mInformer null, which PhaseStart then reports through its
// assertion.
void SkillInformerStartPhase::BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*, const std::string&) {
    mInformer = dynamic_cast<Cards::Informer*>(skill);
}

// Gives the owner control, opens the dialog and waits for the processed event. When the dialog has
// no valid candidate, the phase sends the skip itself, since the player would have nothing to
// choose.
PhaseEventList SkillInformerStartPhase::PhaseStart(PlayerBase* owner) {
    owner->OnPlayerEnterControlAction();
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillTargetCardYourStart(SkillName(mInformer));
    }
    if (mInformer != nullptr) {
        mInformer->ActivateInformerDialog(true);
        if (!mInformer->GetInformerDialog()->GetHasValidCandidate()) {
            SkillPhaseSupport::SendSkipSkill(owner, GetClassName(), mBaseGame);
        }
    } else {
        QVException::ASSERT(false, "SkillInformerStartPhase runs without its informer skill");
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInformerProcessed};
}

// Only the processed event leads on to the reaction phase; with any other event the chain stops
// here.
TurnPhasePtr SkillInformerStartPhase::PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                                               const TurnArgumentList&) {
    if (event != TurnBindFunctions::OnSkillInformerProcessed) {
        // A skip: the dialog found nobody to target and stays as it is, hidden.
        return nullptr;
    }
    if (mInformer != nullptr) {
        mInformer->ActivateInformerDialog(false);
    }
    owner->OnPlayerLeaveControlAction();
    // The informer goes along because the next phase reads the chosen target and category from it.
    return std::make_shared<SkillInformerWaitTargetReactionPhase>(mBaseGame, mInformer);
}

// Plays the owner's choice in three stages: collect the candidates in one support step, let the
// decision object pick outside that step, then replay the pick as the clicks a player would make.
// Candidates are pairs of opponent and category: with two targetable opponents and one closed
// category, both opponents are listed with each category of the range except the closed one.
void SkillInformerStartPhase::PhaseAISupport(PlayerBase* owner) {
    std::vector<InformerTargetChoice> candidates;
    IPhaseDecisions* decider = nullptr;
    SupportStep(mBaseGame, [&] {
        // A closed category icon (an exempt card shut it) cannot be chosen, so it is no candidate: the
        // dialog would refuse the choice and the informer would wait for ever.
        auto* gameplay = dynamic_cast<GameplayInstance*>(mBaseGame);
        // A category counts as closed only when its icon is a CardInfoIcon that reports itself
        // unavailable. No gameplay instance, no entry, a null entry or another icon type all count
        // as open.
        const auto isOpen = [gameplay](CategoryName category) {
            if (gameplay == nullptr) {
                return true;
            }
            auto found = gameplay->GetCategoryIconDict().find(category);
            return found == gameplay->GetCategoryIconDict().end() || found->second == nullptr ||
                   dynamic_cast<CardInfoIcon*>(found->second.get()) == nullptr ||
                   dynamic_cast<CardInfoIcon*>(found->second.get())->IsAvailable();
        };
        for (PlayerBase* opponent : owner->GetAllTargetableOpponents()) {
            // Both ends are included, and the loop steps through the integer values, so the
            // enumerators from SlaveCat to RoyalCat must stay contiguous. A category placed
            // outside that range is not offered to the computer.
            for (int category = static_cast<int>(CategoryName::SlaveCat);
                 category <= static_cast<int>(CategoryName::RoyalCat); ++category) {
                if (!isOpen(static_cast<CategoryName>(category))) {
                    continue;
                }
                candidates.push_back(InformerTargetChoice{opponent, static_cast<CategoryName>(category)});
            }
        }
        if (GameplayManagerBase* manager = GetGameplayManager()) {
            decider = manager->GetPhaseDecisions();
        }
    });
    std::optional<InformerTargetChoice> informer;
    // Without a decision object or without candidates the choice stays empty, and
    // PlayDecisionOrFallback receives no decision to play.
    if (decider != nullptr && !candidates.empty()) {
        informer = decider->ChooseInformerTarget(owner, candidates);
    }
    PlayDecisionOrFallback(owner, informer, [&](const InformerTargetChoice& decision) {
        std::string targetID;
        std::string iconID;
        std::string okID;
        // The IDs are read together in one step, so the clicks below carry only strings across the
        // pauses and need no pointers to players or icons. Whatever cannot be found leaves its ID
        // empty.
        SupportStep(mBaseGame, [&] {
            targetID = decision.mTargetPlayer != nullptr ? decision.mTargetPlayer->GetID() : std::string();
            if (auto* gameplay = dynamic_cast<GameplayInstance*>(mBaseGame)) {
                auto found = gameplay->GetCategoryIconDict().find(decision.mTargetCategory);
                if (found != gameplay->GetCategoryIconDict().end() && found->second != nullptr) {
                    iconID = found->second->GetPropertyID();
                }
            }
            if (mInformer != nullptr && mInformer->GetInformerDialog()->GetOKButton() != nullptr) {
                okID = mInformer->GetInformerDialog()->GetOKButton()->GetPropertyID();
            }
        });
        // The order is that of a player using the dialog: target, category icon, then OK, which
        // confirms the two choices before it. A pause precedes each click.
        QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
        const QVArgList targeted{true};
        AISupportThread::RunEngineStep(
            mBaseGame, [&] { GetUICommands()->OnPlayerTargeted(targetID, false, &targeted); });
        QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
        AISupportThread::RunEngineStep(mBaseGame,
                                       [&] { GetUICommands()->OnToggleCharacIcon(iconID, false); });
        QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
        AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnOKBtnClicked(okID, false); });
    });
}

// Sends the same skip as PhaseStart does when the dialog has no candidate, so the skill ends
// without a target.
void SkillInformerStartPhase::PhaseAISupportFallback(PlayerBase* owner) {
    SupportStep(mBaseGame, [&] { SkillPhaseSupport::SendSkipSkill(owner, GetClassName(), mBaseGame); });
}

SkillInformerWaitTargetReactionPhase::SkillInformerWaitTargetReactionPhase(IGameplayInstance* instance,
                                                                           Cards::Informer* informer)
    : CardSkillPhaseBase(instance), mInformer(informer) {}

PhaseEventList SkillInformerWaitTargetReactionPhase::PhaseStart(PlayerBase*) {
    // Kept as the phase's own copy because PhaseEnd resets the informer before it releases the
    // target.
    mTargetedPlayer = mInformer != nullptr ? mInformer->mTargetPlayer : nullptr;
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillTargetCardWaitForReaction(mTargetedPlayer, CategoryOf(mInformer));
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInformerResult};
}

// Any event ends the wait. The informer is reset for its next use, the target's mark is taken off
// through the copy from PhaseStart, and no further phase follows.
TurnPhasePtr SkillInformerWaitTargetReactionPhase::PhaseEnd(TurnBindFunctions, PlayerBase* owner,
                                                            const TurnArgumentList&) {
    if (mInformer != nullptr) {
        mInformer->ResetInfo();
    }
    if (mTargetedPlayer != nullptr) {
        mTargetedPlayer->OnTargeted(false, owner, true);
    }
    return nullptr;
}

// ---- other clients ----

WaitForSkillInformerProcessPhase::WaitForSkillInformerProcessPhase(PlayerBase* currentProcessPlayer,
                                                                   std::string cardType,
                                                                   IGameplayInstance* instance,
                                                                   Cards::Informer* informer)
    : WaitCardSkillPhaseBase(currentProcessPlayer, std::move(cardType), instance), mInformer(informer) {}

// Starts with no informer and an empty card type; BindClassicSkill supplies both before the phase
// starts.
WaitForSkillInformerProcessPhase::WaitForSkillInformerProcessPhase(PlayerBase* currentProcessPlayer,
                                                                   IGameplayInstance* instance)
    : WaitForSkillInformerProcessPhase(currentProcessPlayer, std::string(), instance, nullptr) {}

void WaitForSkillInformerProcessPhase::BindClassicSkill(Cards::PresentSkill* skill,
                                                        PlayerBase* presentingPlayer,
                                                        const std::string& cardRealType) {
    BindInformerWaiter(skill, presentingPlayer, cardRealType, mInformer, mCurrentProcessPlayer, mCardType);
}

// Two events can end this wait, and which one arrives decides the role of this client:
// OnSkillInformerTargeted makes it the one that answers, OnSkillInformerProcessed makes it an
// onlooker.
PhaseEventList WaitForSkillInformerProcessPhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInformerProcessed,
                               TurnBindFunctions::OnSkillInformerTargeted};
}

// Both successors receive the same processing player, card type and informer. Any other event ends
// the chain without a successor.
TurnPhasePtr WaitForSkillInformerProcessPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                                        const TurnArgumentList&) {
    GELogger()->Info("WaitForSkillInformerProcessPhase End, TurnBindFunction: " +
                     TurnBindFunctionsName(event));
    switch (event) {
    case TurnBindFunctions::OnSkillInformerTargeted:
        return std::make_shared<SkillInformerTaregetedPhase>(mCurrentProcessPlayer, mCardType, mBaseGame,
                                                             mInformer);
    case TurnBindFunctions::OnSkillInformerProcessed:
        return std::make_shared<WaitForSkillInformerResultPhase>(mCurrentProcessPlayer, mCardType, mBaseGame,
                                                                 mInformer);
    default:
        return nullptr;
    }
}

SkillInformerTaregetedPhase::SkillInformerTaregetedPhase(PlayerBase* currentProcessPlayer,
                                                         std::string cardType, IGameplayInstance* instance,
                                                         Cards::Informer* informer)
    : WaitCardSkillPhaseBase(currentProcessPlayer, std::move(cardType), instance), mInformer(informer) {}

// The targeted player's side: takes control, shows the discard buttons for the named category and
// waits for the result event. The buttons get the processing player and the owner, while the tip
// names the informer's source player where one is set.
PhaseEventList SkillInformerTaregetedPhase::PhaseStart(PlayerBase* owner) {
    GELogger()->Info("SkillInformerTaregetedPhase Start");
    owner->OnPlayerEnterControlAction();
    if (mInformer != nullptr) {
        mInformer->ActivateInformerDiscardCardBtnSet(true, mCurrentProcessPlayer, owner,
                                                     CategoryOf(mInformer));
    }
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillTargetCardYourTargeted(SourceOf(mInformer, mCurrentProcessPlayer), CategoryOf(mInformer),
                                            SkillName(mInformer));
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInformerResult};
}

// Undoes PhaseStart: control is given back and the buttons are hidden. Hiding needs no players or
// category, hence the null pointers and MaxCatCount.
TurnPhasePtr SkillInformerTaregetedPhase::PhaseEnd(TurnBindFunctions, PlayerBase* owner,
                                                   const TurnArgumentList&) {
    owner->OnPlayerLeaveControlAction();
    if (mInformer != nullptr) {
        mInformer->ActivateInformerDiscardCardBtnSet(false, nullptr, nullptr, CategoryName::MaxCatCount);
    }
    return nullptr;
}

// Answers for the targeted player with clicks: select a card and confirm, or dismiss when no card
// qualifies. The IDs are gathered in one support step, before the first click.
void SkillInformerTaregetedPhase::PhaseAISupport(PlayerBase* owner) {
    std::string chosenID;
    std::string okID;
    std::string dismissID;
    SupportStep(mBaseGame, [&] {
        for (const auto& [index, card] : owner->GetHandCardDict()) {
            (void)index;
            // Only highlighted cards can be the answer; empty slots are passed over.
            if (card == nullptr || !card->GetIsHighlighted()) {
                continue;
            }
            // Overwritten by each later highlighted card until a MaidCard stops the loop.
            // Highlighted cards A, MaidCard, B give the MaidCard; A, B without one give B, the
            // last.
            chosenID = card->GetPropertyID();
            if (card->GetRealType() == MAID_CARD_CLASS) {
                break;
            }
        }
        if (mInformer != nullptr) {
            okID = mInformer->GetInformerDiscardCardBtnSet()->GetOKButton()->GetPropertyID();
            dismissID = mInformer->GetInformerDiscardCardBtnSet()->GetDismissButton()->GetPropertyID();
        }
    });
    // No highlighted card was found, so there is nothing to select and the dismiss button is the
    // answer.
    if (chosenID.empty()) {
        AISupportThread::RunEngineStep(mBaseGame,
                                       [&] { GetUICommands()->OnDismissBtnClicked(dismissID, false); });
        return;
    }
    // The selection must come before OK, since OK confirms the selected card.
    AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnCardSelected(chosenID, false); });
    QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
    AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnOKBtnClicked(okID, false); });
}

WaitForSkillInformerResultPhase::WaitForSkillInformerResultPhase(PlayerBase* currentProcessPlayer,
                                                                 std::string cardType,
                                                                 IGameplayInstance* instance,
                                                                 Cards::Informer* informer)
    : WaitCardSkillPhaseBase(currentProcessPlayer, std::move(cardType), instance), mInformer(informer) {}

// The onlooker's side: names source, target and category in a tip, then waits for the same result
// event as the acting and the targeted client. Without an informer the target is passed as null.
PhaseEventList WaitForSkillInformerResultPhase::PhaseStart(PlayerBase*) {
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillTargetCardPlayerTargeted(SourceOf(mInformer, mCurrentProcessPlayer),
                                              mInformer != nullptr ? mInformer->mTargetPlayer : nullptr,
                                              CategoryOf(mInformer), SkillName(mInformer));
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillInformerResult};
}

// ---- strong informer ----

SkillStrongInformerStartPhase::SkillStrongInformerStartPhase(IGameplayInstance* instance,
                                                             Cards::Informer* informer)
    : TurnPhaseBase(instance), mInformer(informer) {}

// Only the informer is needed here; PhaseStart hands it to both queued runs.
void SkillStrongInformerStartPhase::BindClassicSkill(Cards::PresentSkill* skill, PlayerBase*,
                                                     const std::string&) {
    mInformer = dynamic_cast<Cards::Informer*>(skill);
}

// Shows its tip, then queues two complete informer runs, each with its own dialog and reaction.
// Both share the one informer, so the reset at the end of a run's reaction phase is what clears
// the way for the next run.
PhaseEventList SkillStrongInformerStartPhase::PhaseStart(PlayerBase* owner) {
    GELogger()->Info("SkillStrongInformerStartPhase Start");
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillStrongInformerStart(owner);
    }
    owner->QueueNewPhase(std::make_shared<SkillInformerStartPhase>(mBaseGame, mInformer), false);
    owner->QueueNewPhase(std::make_shared<SkillInformerStartPhase>(mBaseGame, mInformer), false);
    // No event to wait for: the work lies in the queued phases.
    return std::nullopt;
}

WaitForStrongInformerProcessPhase::WaitForStrongInformerProcessPhase(PlayerBase* currentProcessPlayer,
                                                                     Cards::Informer* informer,
                                                                     std::string cardType,
                                                                     IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance), mInformer(informer), mCardType(std::move(cardType)) {}

// Leaves the informer null and the card type empty until BindClassicSkill fills them.
WaitForStrongInformerProcessPhase::WaitForStrongInformerProcessPhase(PlayerBase* currentProcessPlayer,
                                                                     IGameplayInstance* instance)
    : WaitForStrongInformerProcessPhase(currentProcessPlayer, nullptr, std::string(), instance) {}

// Must run before PhaseStart, which copies the bound player, card type and informer into the
// phases it queues.
void WaitForStrongInformerProcessPhase::BindClassicSkill(Cards::PresentSkill* skill,
                                                         PlayerBase* presentingPlayer,
                                                         const std::string& cardRealType) {
    BindInformerWaiter(skill, presentingPlayer, cardRealType, mInformer, mCurrentProcessPlayer, mCardType);
}

PhaseEventList WaitForStrongInformerProcessPhase::PhaseStart(PlayerBase* owner) {
    GELogger()->Info("WaitForStrongInformerProcessPhase Start");
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnSkillStrongInformerStart(mCurrentProcessPlayer);
    }
    // The number of runs must match the two SkillInformerStartPhase queued by
    // SkillStrongInformerStartPhase. With fewer, the second informer would find no waiter here;
    // with more, a waiter would be left without its event.
    for (int run = 0; run < 2; ++run) {
        owner->QueueNewPhase(std::make_shared<WaitForSkillInformerProcessPhase>(
                                 mCurrentProcessPlayer, mCardType, mBaseGame, mInformer),
                             false);
    }
    return std::nullopt;
}

} // namespace GameplayEngine

// The seven phase classes above are registered here under their exact class names, so a renamed or
// added phase needs its line changed or added too.
REGISTER_TURN_PHASE(SkillInformerStartPhase)
REGISTER_TURN_PHASE(SkillInformerWaitTargetReactionPhase)
REGISTER_TURN_PHASE(WaitForSkillInformerProcessPhase)
REGISTER_TURN_PHASE(SkillInformerTaregetedPhase)
REGISTER_TURN_PHASE(WaitForSkillInformerResultPhase)
REGISTER_TURN_PHASE(SkillStrongInformerStartPhase)
REGISTER_TURN_PHASE(WaitForStrongInformerProcessPhase)
