/*
 * Runs the audit skill as linked turn phases, one chain for the acting client and one for the
 * others. A phase's start method prepares the dialog or tip and returns the events it waits for;
 * its end method undoes that preparation and returns the next phase, or null when nothing follows.
 * The audit info is unpacked from the event arguments once and then passed on by shared pointer.
 * For computer players, PhaseAISupport works through the same UI commands, reading game state in
 * read steps and sending input in command steps.
 */
#include "engine/turns/vs/VSAuditPhases.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cards/CardBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/match/stats/CardDeckInfo.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/match/stats/HandCardPrediction.h"
#include "engine/match/stats/PlayerStatsBase.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/VSAuditDialog.h"
#include "engine/turns/controls/VSDialogs.h"
#include "engine/turns/vs/VSSkillPhaseSupport.h"

namespace GameplayEngine {

namespace {

using Support = VSSkillPhaseSupport;

// Gives the tips an empty name when there is no skill, so callers need no null check of their own.
std::string SkillName(Cards::SkillBase* skill) {
    return skill != nullptr ? skill->GetSkillInfo().mName : std::string();
}

// The dialog is found by a key built from the skill's property ID: a skill with ID "s1" looks up
// "s1_VSAuditDialog". The suffix must match the ID the dialog was created with. Callers have to
// handle a null result.
VSAuditDialog* AuditDialogOf(IGameplayInstance* instance, Cards::SkillBase* skill) {
    return skill != nullptr
               ? Support::Find<VSAuditDialog>(instance, skill->GetPropertyID() + "_VSAuditDialog")
               : nullptr;
}

// Same lookup as AuditDialogOf with another suffix. The targeted phase calls it afresh each time
// and keeps no pointer to the set between start and end.
VSAuditDiscardCardButtonSet* ButtonSetOf(IGameplayInstance* instance, Cards::SkillBase* skill) {
    return skill != nullptr ? Support::Find<VSAuditDiscardCardButtonSet>(
                                  instance, skill->GetPropertyID() + "_DiscardCardButtonSet")
                            : nullptr;
}

// Accepts the info in either of two forms and yields null for an empty list, a null raw pointer or
// any other type. The pointer form of any_cast returns null on a mismatch where the reference form
// would throw, and it matches the stored type exactly, so a pointer to a derived or const type is
// not recognised.
VSAuditSkillInfoPtr InfoOfArgument(const TurnArgumentList& arguments) {
    if (arguments.empty()) {
        return nullptr;
    }
    if (const auto* info = std::any_cast<VSAuditSkillInfoPtr>(&arguments[0])) {
        return *info;
    }
    // A raw pointer carries no ownership, so the info is copied and the phases own the copy. Later
    // changes to the sender's object do not reach it, unlike in the shared case above.
    if (const auto* raw = std::any_cast<Cards::VSAuditSkillInfo*>(&arguments[0])) {
        return *raw != nullptr ? std::make_shared<Cards::VSAuditSkillInfo>(**raw) : nullptr;
    }
    return nullptr;
}

} // namespace

// ---- acting client ----

SkillVSAuditStartPhase::SkillVSAuditStartPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                                               IGameplayInstance* instance)
    : VSSceneCardSkillPhaseBase(sourceCard, skill, instance), mVSAuditDialog(AuditDialogOf(instance, skill)) {
}

// The order matters: the dialog is activated with the source card before it is asked for a valid
// candidate. With no dialog or no candidate the skill is skipped at once, since nobody could
// complete the choice. The skip is not in the returned set, but PhaseEndInternal handles it.
PhaseEventList SkillVSAuditStartPhase::PhaseStartInternal(PlayerBase* owner) {
    if (TipMessageCollection* tips = Support::Tips(*this)) {
        tips->OnSkillTargetCardYourStart(SkillName(mSourceSkill));
    }
    if (mVSAuditDialog != nullptr) {
        mVSAuditDialog->ActivateWithSourceCard(mSourceCard);
    }
    if (mVSAuditDialog == nullptr || !mVSAuditDialog->GetHasValidCandidate()) {
        Support::SendSkipSkill(mBaseGame, owner);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSAuditProcessed};
}

TurnPhasePtr SkillVSAuditStartPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                      const TurnArgumentList& arguments) {
    // The dialog closes on a skip as well: left open, it would keep the players targetable and listen to
    // targetings after the skill has ended.
    if (mVSAuditDialog != nullptr) {
        mVSAuditDialog->Activate(false);
    }
    // Only a processed audit leads on to the waiting phase. A skip falls through to the assertion,
    // passes it and returns null, so no audit phase follows.
    if (event == TurnBindFunctions::OnSkillVSAuditProcessed) {
        return std::make_shared<SkillVSAuditWaitTargetReactionPhase>(mSourceCard, mSourceSkill, mBaseGame,
                                                                     InfoOfArgument(arguments));
    }
    QVException::ASSERT(event == TurnBindFunctions::OnSkipSkill,
                        "Invalid TurnBindFunction for SkillVSAuditStartPhase: " +
                            TurnBindFunctionsName(event));
    return nullptr;
}

// Compares the candidates lexicographically, lowest score first and highest as tie-break, in a
// circle from the start index. With all open, start 3, lowest {2,4,4,1,0} and highest {5,6,8,9,9},
// the visits run 3, 4, 0, 1, 2 and the choice moves 3, 0, 1, 2, so 2 is returned. On a full tie
// the category visited first stays, which is how the start index varies the answer.
int SkillVSAuditStartPhase::ChooseCategory(const CategoryScores& lowest, const CategoryScores& highest,
                                           int startIndex, const CategoryFlags& open) {
    // The double modulo brings every start index into 0 to 4, as % keeps the sign of a negative
    // operand: -1 becomes 4, and 5 becomes 0.
    const int first = ((startIndex % CATEGORY_COUNT) + CATEGORY_COUNT) % CATEGORY_COUNT;
    int choice = -1;
    for (int step = 0; step < CATEGORY_COUNT; ++step) {
        const int j = (first + step) % CATEGORY_COUNT;
        const auto sj = static_cast<std::size_t>(j);
        if (!open[sj]) {
            continue;
        }
        // The first open category is taken without a comparison, so even very low scores can win
        // when nothing else is open.
        if (choice < 0) {
            choice = j;
            continue;
        }
        const auto sk = static_cast<std::size_t>(choice);
        if (lowest[sj] > lowest[sk] || (lowest[sj] == lowest[sk] && highest[sj] > highest[sk])) {
            choice = j;
        }
    }
    return choice;
}

// Plays the acting side in the order a person would: target the opponent, name a category, press
// OK. Objects are looked up inside the read steps and only ID strings are carried across the
// pauses, so no UI pointer has to stay valid between steps. The lambdas write to locals that are
// used right after the call, so a read step must have finished when it returns.
void SkillVSAuditStartPhase::PhaseAISupport(PlayerBase* owner) {
    std::string opponentID;
    std::string okID;
    Support::ReadStep(mBaseGame, [&] {
        if (PlayerBase* opponent = owner->NextPlayer()) {
            opponentID = opponent->GetID();
        }
        if (mVSAuditDialog != nullptr && mVSAuditDialog->GetOKButton() != nullptr) {
            okID = mVSAuditDialog->GetOKButton()->GetPropertyID();
        }
    });
    // Without an opponent or an OK button there is nothing to operate, and the method leaves
    // without sending a command or a skip.
    if (opponentID.empty() || okID.empty()) {
        return;
    }
    Support::Pause(mBaseGame);
    // Passed by address, so the list has to outlive the command step that uses it.
    const QVArgList targeted{true};
    Support::CommandStep([&] { GetUICommands()->OnPlayerTargeted(opponentID, false, &targeted); });
    Support::Pause(mBaseGame);

    CategoryScores lowest{};
    CategoryScores highest{};
    Support::ReadStep(mBaseGame, [&] {
        PlayerBase* opponent = owner->NextPlayer();
        GameplayManagerBase* manager = GetGameplayManager();
        GameStatsComponentBase* stats = manager != nullptr ? manager->GetGameStats() : nullptr;
        StatsRecorder::IPlayerStats* playerStats =
            stats != nullptr ? stats->GetPlayerStats(opponentID) : nullptr;
        // Each link of this lookup may be absent. Then the counts fall back to UNSURE_COUNT_INT
        // and the hand prediction is left out, while the visible scene cards are still evaluated.
        StatsRecorder::CardDeckInfo* remaining =
            playerStats != nullptr ? playerStats->GetRemainingCards() : nullptr;
        const auto& categoryCards = ClassicCardBaseInfo::CATEGORY_CARD_LIST();
        for (int i = 0; i < CATEGORY_COUNT; ++i) {
            const ClassicCardBaseInfo* pseudo = categoryCards[static_cast<std::size_t>(i)];
            const int count = remaining != nullptr && pseudo != nullptr
                                  ? remaining->GetCardCountByInfo(pseudo)
                                  : StatsRecorder::CardDeckInfo::UNSURE_COUNT_INT;
            GELogger()->Debug("VSAudit AI: Player {0} has {1} {2} cards remaining.", opponentID, count,
                              std::string(ToString(static_cast<CategoryName>(i))));
            // Both bounds start at the same count, and the cards folded in below can only widen
            // them. With a count of 4 and card scores 2 and 6, lowest ends at 2 and highest at 6.
            lowest[static_cast<std::size_t>(i)] = count;
            highest[static_cast<std::size_t>(i)] = count;
        }
        // The range check protects the array index: a record whose category lies outside 0 to 4 is
        // ignored. Callers pass only records that IsRealTypeCard has accepted.
        auto fold = [&](const ClassicCardBaseInfo* record) {
            const int category = static_cast<int>(record->mCategoryName);
            if (category < 0 || category >= CATEGORY_COUNT) {
                return;
            }
            const int score = record->GetCardScore();
            const auto c = static_cast<std::size_t>(category);
            lowest[c] = std::min(lowest[c], score);
            highest[c] = std::max(highest[c], score);
        };
        for (ScenePileBase* scene : VSDialogUtil::GetScenePiles(mBaseGame)) {
            for (Cards::ICard* card : scene->GetPlayerCards(opponent)) {
                // Hidden cards are left out, so the choice does not draw on the score of a card
                // that is face down on the scene.
                if (card->HasState(Cards::CardState::Hidden) ||
                    !ClassicCardBaseInfo::IsRealTypeCard(card->GetCardBaseInfo())) {
                    continue;
                }
                fold(card->GetCardBaseInfo());
            }
        }
        StatsRecorder::HandCardPrediction* prediction =
            playerStats != nullptr ? playerStats->GetHandCardPrediction() : nullptr;
        if (prediction != nullptr) {
            // Of the predicted hand cards, only those with a confirmed count above zero are used.
            // The count itself does not matter: a record confirmed twice is folded once, and a
            // second fold would change neither bound.
            for (const auto& [record, entry] : prediction->mSpecificCardPrediction) {
                if (entry == nullptr || entry->mConfirmedCardCount <= 0 ||
                    !ClassicCardBaseInfo::IsRealTypeCard(record)) {
                    continue;
                }
                GELogger()->Info("VSAudit AI: UpdateCatCardScore with confirmed hand card " +
                                 record->GetSimpleDebugInfo());
                fold(record);
            }
        }
    });
    // Only a category whose icon the dialog left open can be named: a closed icon ignores the toggle, the
    // OK button never shows, and the audit would wait for ever.
    CategoryFlags open{};
    Support::ReadStep(mBaseGame, [&] {
        if (mVSAuditDialog == nullptr) {
            return;
        }
        for (CardInfoIcon* icon : mVSAuditDialog->GetCategoryIcons()) {
            const int category = static_cast<int>(icon->GetCategory());
            if (category >= 0 && category < CATEGORY_COUNT && icon->IsAvailable()) {
                open[static_cast<std::size_t>(category)] = true;
            }
        }
    });
    // The drawn start decides between equal categories only. ChooseCategory wraps the value, so it
    // does not depend on whether the upper bound can be drawn.
    const int start = mBaseGame->GetMath()->RandNext(0, CATEGORY_COUNT);
    const int choice = ChooseCategory(lowest, highest, start, open);
    // ChooseCategory returns -1 only when no icon is open. The skip ends the phase through the
    // same event as in PhaseStartInternal, and returning here keeps -1 from being cast to a
    // category.
    if (choice < 0) {
        GELogger()->Info("VSAudit AI: no category can be named, the audit is skipped");
        Support::ReadStep(mBaseGame, [&] { Support::SendSkipSkill(mBaseGame, owner); });
        return;
    }
    const std::string iconID = CardInfoIcon::GetIconID(static_cast<CategoryName>(choice));
    Support::CommandStep([&] { GetUICommands()->OnToggleCharacIcon(iconID, false); });
    Support::Pause(mBaseGame);
    // OK comes after the toggle and a pause, because the button depends on a category having been
    // named.
    Support::CommandStep([&] { GetUICommands()->OnOKBtnClicked(okID, false); });
}

SkillVSAuditWaitTargetReactionPhase::SkillVSAuditWaitTargetReactionPhase(Cards::CardBase* sourceCard,
                                                                         Cards::SkillBase* skill,
                                                                         IGameplayInstance* instance,
                                                                         VSAuditSkillInfoPtr info)
    : VSSceneCardSkillPhaseBase(sourceCard, skill, instance), mVSAuditSkillInfo(std::move(info)) {}

PhaseEventList SkillVSAuditWaitTargetReactionPhase::PhaseStartInternal(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSAuditResult};
}

// Clears the targeted state of the audited player once the result is in. The event is not
// examined, so this happens whichever event ends the phase. Without audit info there is no known
// target and nothing is cleared.
TurnPhasePtr SkillVSAuditWaitTargetReactionPhase::PhaseEndInternal(TurnBindFunctions, PlayerBase* player,
                                                                   const TurnArgumentList&) {
    if (mVSAuditSkillInfo != nullptr && mVSAuditSkillInfo->mTargetPlayer != nullptr) {
        mVSAuditSkillInfo->mTargetPlayer->OnTargeted(false, player, true);
    }
    return nullptr;
}

// ---- every other client ----

WaitForVSAuditStartPhase::WaitForVSAuditStartPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard,
                                                   Cards::SkillBase* skill, IGameplayInstance* instance)
    : VSWaitSceneCardSkillPhaseBase(actingPlayer, sourceCard, skill, instance) {}

// Waits for two events because the clients part ways here: the one that arrives decides in
// PhaseEndInternal whether this client answers the audit or just watches.
PhaseEventList WaitForVSAuditStartPhase::PhaseStartInternal(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSAuditProcessed,
                               TurnBindFunctions::OnSkillVSAuditTargeted};
}

TurnPhasePtr WaitForVSAuditStartPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                        const TurnArgumentList& arguments) {
    GELogger()->Info("WaitForVSAuditStartPhase End, TurnBindFunction: " + TurnBindFunctionsName(event));
    // Both successors receive the same acting player, card and skill, and the info from this
    // event's arguments. That info may be null, which is why the later phases test it before use.
    if (event == TurnBindFunctions::OnSkillVSAuditTargeted) {
        return std::make_shared<SkillVSAuditTargetedPhase>(mCurrentProcessPlayer, mSourceCard, mSourceSkill,
                                                           mBaseGame, InfoOfArgument(arguments));
    }
    if (event == TurnBindFunctions::OnSkillVSAuditProcessed) {
        return std::make_shared<WaitForVSAuditResultPhase>(mCurrentProcessPlayer, mSourceCard, mSourceSkill,
                                                           mBaseGame, InfoOfArgument(arguments));
    }
    QVException::ASSERT(event == TurnBindFunctions::OnSkipSkill,
                        std::string("Invalid TurnBindFunction for WaitForVSAuditStartPhase"));
    return nullptr;
}

SkillVSAuditTargetedPhase::SkillVSAuditTargetedPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard,
                                                     Cards::SkillBase* skill, IGameplayInstance* instance,
                                                     VSAuditSkillInfoPtr info)
    : VSWaitSceneCardSkillPhaseBase(actingPlayer, sourceCard, skill, instance),
      mVSAuditSkillInfo(std::move(info)) {}

// Entering the control action here is paired with leaving it in PhaseEndInternal; keep the two
// together when changing either.
PhaseEventList SkillVSAuditTargetedPhase::PhaseStartInternal(PlayerBase* owner) {
    GELogger()->Info("SkillVSAuditTargetedPhase Start");
    owner->OnPlayerEnterControlAction();
    if (VSAuditDiscardCardButtonSet* set = ButtonSetOf(mBaseGame, mSourceSkill)) {
        // The set gets a raw pointer, while the shared pointer in this phase keeps the info alive.
        // PhaseEndInternal deactivates the set with null before the phase is gone.
        set->Activate(true, mVSAuditSkillInfo.get());
    }
    if (TipMessageCollection* tips = Support::Tips(*this); tips != nullptr && mVSAuditSkillInfo != nullptr) {
        tips->OnSkillTargetCardYourTargeted(mVSAuditSkillInfo->mSourcePlayer,
                                            mVSAuditSkillInfo->mTargetCardCategory, SkillName(mSourceSkill));
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSAuditResult};
}

// Cleans up in the same way for every event, without looking at which one it was. The player and
// the button set are each checked separately, so a missing one does not stop the other's cleanup.
TurnPhasePtr SkillVSAuditTargetedPhase::PhaseEndInternal(TurnBindFunctions, PlayerBase* player,
                                                         const TurnArgumentList&) {
    if (player != nullptr) {
        player->OnPlayerLeaveControlAction();
    }
    if (VSAuditDiscardCardButtonSet* set = ButtonSetOf(mBaseGame, mSourceSkill)) {
        set->Activate(false, nullptr);
    }
    return nullptr;
}

// Answers the audit for a computer player: dismiss if that button is shown, otherwise give up the
// highlighted card with the lowest value. An empty dismissID afterwards means the button set was
// not found, and the method ends without a command.
void SkillVSAuditTargetedPhase::PhaseAISupport(PlayerBase* owner) {
    bool dismissShown = false;
    std::string dismissID;
    std::string okID;
    std::string chosenID;
    Support::ReadStep(mBaseGame, [&] {
        VSAuditDiscardCardButtonSet* set = ButtonSetOf(mBaseGame, mSourceSkill);
        if (set == nullptr) {
            return;
        }
        dismissID = set->GetDismissButton()->GetPropertyID();
        okID = set->GetOKButton()->GetPropertyID();
        dismissShown = set->GetDismissButton()->GetShow();
        // When dismissing is possible no card is evaluated, and without audit info there is no
        // player whose cards could be listed. In the second case chosenID stays empty and the
        // exception below is thrown.
        if (dismissShown || mVSAuditSkillInfo == nullptr) {
            return;
        }
        PlayerBase* opponent = owner->NextPlayer();
        int best = 99999;
        for (Cards::CardBase* card :
             VSDialogUtil::GetHandAndSceneCardList(mVSAuditSkillInfo->mTargetPlayer)) {
            // Only highlighted cards are candidates; selecting another one would not be a valid
            // answer to the audit.
            if (!card->GetIsHighlighted() || card->GetCardBaseInfo() == nullptr) {
                continue;
            }
            int value = card->GetCardBaseInfo()->GetCardScore();
            // Hand cards have no scene pile and keep their plain score. For scene cards the weight
            // of 50 shifts the score: a card worth 4 drops to -46 where the opponent leads, rises
            // to 54 where the owner leads, and to 104 if it is also freshly presented there.
            if (ScenePileBase* scene = VSDialogUtil::GetScenePileOf(card)) {
                if (card->HasState(Cards::CardState::FreshPresented)) {
                    value += AI_SCENE_WEIGHT;
                }
                // The lead counts only when a scene is within 50 HP of settling. With a settlement
                // of 105, a total of 60 qualifies (110 > 105), but 55 does not, because the
                // comparison is strict. If neither player leads, the value is unchanged.
                if (scene->GetTotalHP() + AI_SCENE_WEIGHT > scene->GetSettlementHP()) {
                    if (scene->IsPlayerInAdvantage(opponent)) {
                        value -= AI_SCENE_WEIGHT;
                    } else if (scene->IsPlayerInAdvantage(owner)) {
                        value += AI_SCENE_WEIGHT;
                    }
                }
            }
            // The strict comparison keeps the first of equally valued cards in list order.
            if (value < best) {
                best = value;
                chosenID = card->GetPropertyID();
            }
        }
    });
    if (dismissID.empty()) {
        return;
    }
    if (dismissShown) {
        Support::Pause(mBaseGame);
        Support::CommandStep([&] { GetUICommands()->OnDismissBtnClicked(dismissID, false); });
        return;
    }
    // Nothing can be dismissed and no card qualifies, so the audit could not be answered. Throwing
    // makes that state visible, where returning would leave the phase waiting for a result.
    if (chosenID.empty()) {
        throw QVException("No available card for VSAudit!");
    }
    // The card has to be selected before OK is sent, since OK confirms the current selection.
    Support::CommandStep([&] { GetUICommands()->OnCardSelected(chosenID, false); });
    Support::Pause(mBaseGame);
    Support::CommandStep([&] { GetUICommands()->OnOKBtnClicked(okID, false); });
}

WaitForVSAuditResultPhase::WaitForVSAuditResultPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard,
                                                     Cards::SkillBase* skill, IGameplayInstance* instance,
                                                     VSAuditSkillInfoPtr info)
    : VSWaitSceneCardSkillPhaseBase(actingPlayer, sourceCard, skill, instance),
      mVSAuditSkillInfo(std::move(info)) {}

// Only shows who is audited for which category and then waits. No control action is entered and no
// button set opened, so this phase has nothing of its own to undo and leaves its ending to the
// base class.
PhaseEventList WaitForVSAuditResultPhase::PhaseStartInternal(PlayerBase*) {
    if (TipMessageCollection* tips = Support::Tips(*this); tips != nullptr && mVSAuditSkillInfo != nullptr) {
        tips->OnSkillTargetCardPlayerTargeted(
            mVSAuditSkillInfo->mSourcePlayer, mVSAuditSkillInfo->mTargetPlayer,
            mVSAuditSkillInfo->mTargetCardCategory, SkillName(mSourceSkill));
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSAuditResult};
}

// ---- makers for the skill ----

namespace {

// The lambda runs during static initialisation, and the constant exists only to trigger it. Just
// the first phase of each chain is registered, because the later ones are built by their
// predecessors with the audit info. The strings are lookup keys and must match the names the skill
// asks for.
[[maybe_unused]] const bool gAuditPhasesRegistered = [] {
    Cards::VSSkillPhaseFactory::RegisterActor(
        "SkillVSAuditStartPhase",
        [](Cards::CardBase* card, Cards::SkillBase* skill, IGameplayInstance* instance) {
            return std::make_shared<SkillVSAuditStartPhase>(card, skill, instance);
        });
    Cards::VSSkillPhaseFactory::RegisterWaiter(
        "WaitForVSAuditStartPhase",
        [](PlayerBase* acting, Cards::CardBase* card, Cards::SkillBase* skill, IGameplayInstance* instance) {
            return std::make_shared<WaitForVSAuditStartPhase>(acting, card, skill, instance);
        });
    return true;
}();

} // namespace

} // namespace GameplayEngine

// All five phases are listed, including the three that the factories above do not know. A phase
// added to either chain needs its own line here.
REGISTER_TURN_PHASE(SkillVSAuditStartPhase)
REGISTER_TURN_PHASE(SkillVSAuditWaitTargetReactionPhase)
REGISTER_TURN_PHASE(WaitForVSAuditStartPhase)
REGISTER_TURN_PHASE(SkillVSAuditTargetedPhase)
REGISTER_TURN_PHASE(WaitForVSAuditResultPhase)
