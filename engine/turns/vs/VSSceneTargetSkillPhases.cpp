/*
 * Runs the skills that pick a scene (behead, rectify and slut) and the pile card removal, which
 * offers no choice. The acting seat's phase opens the skill's dialog or triggers the skill, and
 * the waiting seat's phase binds the same events, so one result or cancellation ends both. Results
 * arrive as event arguments, and shared helpers turn them into tips for either seat. Computer
 * support first copies IDs out of the game in a read step and then sends UI commands. Phases are
 * made by name through the makers registered near the end.
 */
#include "engine/turns/vs/VSSceneTargetSkillPhases.h"

#include <string>
#include <vector>

#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardPileBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/vs/VSActivateSkills.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/VSDialogs.h"
#include "engine/turns/vs/VSSkillPhaseSupport.h"

namespace GameplayEngine {

namespace {

using Support = VSSkillPhaseSupport;

// The dialogs are the skills' own components; every client holds them under the same property IDs.
template <class Dialog>
Dialog* DialogOf(IGameplayInstance* instance, Cards::SkillBase* skill, const std::string& prefix,
                 const std::string& suffix) {
    // Without a skill there is no ID to search by, so the phases may hold a null dialog and test
    // for it before use.
    if (skill == nullptr) {
        return nullptr;
    }
    // The callers differ in where the skill's ID goes. For a skill with the ID S1, behead looks
    // for S1_VSBeheadDialog, while rectify looks for VSRectifyDialog_S1. These strings must match
    // the IDs the dialogs were given, or nothing is found.
    return Support::Find<Dialog>(instance, prefix + skill->GetPropertyID() + suffix);
}

std::string SkillName(Cards::SkillBase* skill) {
    return skill != nullptr ? skill->GetSkillInfo().mName : std::string();
}

PlayerBase* OwnerSeatOfCard(const GameBaseObject&, const Cards::CardBase* card) {
    return card != nullptr ? card->GetCardOwner() : nullptr;
}

std::string PileDisplayName(ICardPileBase* pile) {
    // The display name is read through CardPileBase, so a null pile or one of another type gives
    // an empty name.
    auto* typed = dynamic_cast<CardPileBase*>(pile);
    return typed != nullptr ? typed->GetDisplayName() : std::string();
}

// The behead process tip: the pile the discarded card came from is the one before its discard pile.
void ShowBeheadProcess(const GameBaseObject& phase, Cards::CardBase* sourceCard, Cards::CardBase* discarded) {
    TipMessageCollection* tips = Support::Tips(phase);
    if (tips == nullptr || discarded == nullptr) {
        return;
    }
    // Index 0 is the card's latest pile and index 1 the one before. If a card went from a scene to
    // a discard pile, index 0 is the discard pile and the scene at index 1 is named. If the card
    // has not reached a discard pile yet, index 0 is already its origin and stays.
    ICardPileBase* from = discarded->GetCardPile(0);
    if (dynamic_cast<IDiscardPileBase*>(from) != nullptr) {
        from = discarded->GetCardPile(1);
    }
    tips->OnVSBeheadSkillProcess(Support::RealType(sourceCard), PileDisplayName(from),
                                 Support::RealType(discarded));
}

void ShowRectifyResult(const GameBaseObject& phase, TurnBindFunctions event,
                       const TurnArgumentList& arguments) {
    // Whatever is not the handled event counts as a skip. The arguments are then not read, as they
    // carry no result action.
    if (event != TurnBindFunctions::OnSkillVSRectifyHandled) {
        Support::ShowTip(phase, "STRING_SKILL_VS_RECTIFY_SKIP");
        return;
    }
    // Gives null when the first argument is not a rectify result. In that case no tip is shown at
    // all, neither result nor skip.
    auto result = Support::ActionOfArgument<Actions::VSRectifyResultAction>(arguments, 0);
    TipMessageCollection* tips = Support::Tips(phase);
    if (result == nullptr || tips == nullptr) {
        return;
    }
    auto* scene = Support::Find<ScenePileBase>(phase.GetBaseGame(), result->mTargetScene);
    std::vector<Cards::ICard*> cards;
    // The action carries IDs, not pointers, so each is looked up in this instance. An ID that
    // finds no card is left out of the list, and the rest are still shown.
    for (const std::string& id : result->mRectifiedCardList) {
        if (auto* card = Support::Find<Cards::CardBase>(phase.GetBaseGame(), id)) {
            cards.push_back(card);
        }
    }
    tips->OnVSRectifyResult(scene, cards);
}

// The slut result as the given key: the scene's name, the card's name and (for the waiters) the new
// owner's name.
void ShowSlutResult(const GameBaseObject& phase, TurnBindFunctions event, const TurnArgumentList& arguments,
                    bool isActor) {
    if (event != TurnBindFunctions::OnSkillVSSlutHandled) {
        Support::ShowTip(phase, "STRING_SKILL_VS_SLUT_SKIP");
        return;
    }
    auto result = Support::ActionOfArgument<Actions::VSSlutResultAction>(arguments, 0);
    if (result == nullptr) {
        return;
    }
    IGameplayInstance* instance = phase.GetBaseGame();
    auto* scene = Support::Find<ScenePileBase>(instance, result->mTargetScene);
    auto* card = Support::Find<Cards::CardBase>(instance, result->mTargetCard);
    const std::string sceneName = scene != nullptr ? scene->GetDisplayName() : std::string();
    // The two seats use different texts: the acting seat's takes two values, the scene and the
    // card, and the waiting seat's takes the new owner's name as a third. The values must stay in
    // this order to fit the texts.
    if (isActor) {
        Support::ShowTip(phase, "STRING_SKILL_VS_SLUT_RESULT_OWNER", {sceneName, Support::CardName(card)});
        return;
    }
    auto* newOwner = Support::Find<PlayerBase>(instance, result->mNewOwner);
    Support::ShowTip(phase, "STRING_SKILL_VS_SLUT_RESULT",
                     {sceneName, Support::CardName(card), Support::PlayerName(phase, newOwner)});
}

// Computer support picks a scene at random from the list, targets it and confirms; with none it skips.
void TargetRandomSceneAndConfirm(TurnPhaseBase& phase, IGameplayInstance* instance, PlayerBase* owner,
                                 const std::vector<std::string>& sceneIDs, const std::string& okID,
                                 const std::string& skipID) {
    // An empty list has to be caught before the draw, since there would be no valid index to pick.
    if (sceneIDs.empty()) {
        Support::CommandStep([&] { phase.GetUICommands()->OnBtnClicked(skipID, false); });
        return;
    }
    // The index is used directly on the list, so this relies on RandNext leaving out its upper
    // bound: with three scenes it must give 0, 1 or 2.
    const auto index =
        static_cast<std::size_t>(instance->GetMath()->RandNext(0, static_cast<int32_t>(sceneIDs.size())));
    std::string ownerID;
    // The owner's ID is read inside a read step, like the other game state in these phases, and
    // the command below then works with the copied string.
    Support::ReadStep(instance, [&] { ownerID = owner->GetID(); });
    const QVArgList source{ownerID};
    // The target is set before OK is pressed, with a pause between, since OK confirms whatever
    // scene is targeted at that moment.
    Support::CommandStep([&] { phase.GetUICommands()->OnSceneTargeted(sceneIDs[index], false, &source); });
    Support::Pause(instance);
    Support::CommandStep([&] { phase.GetUICommands()->OnOKBtnClicked(okID, false); });
}

} // namespace

// Shared by the acting and the waiting removal phase. The tip is shown even when the event carries
// no removal action; the pile name and the card names are then empty.
void ShowVSPileCardRemoveResult(const GameBaseObject& phase, Cards::CardBase* sourceCard,
                                Cards::SkillBase* skill, const TurnArgumentList& arguments) {
    auto removal = Support::ActionOfArgument<Actions::VSPileCardRemoveAction>(arguments, 0);
    TipMessageCollection* tips = Support::Tips(phase);
    if (tips == nullptr) {
        return;
    }
    std::string pileName;
    std::string removedNames;
    if (removal != nullptr) {
        IGameplayInstance* instance = phase.GetBaseGame();
        // A removal need not have a target pile, so the ID is looked up just when the action says
        // it has one. Otherwise the pile name stays empty.
        if (removal->HasTargetPile()) {
            pileName = PileDisplayName(Support::Find<CardPileBase>(instance, removal->mTargetPile));
        }
        std::vector<Cards::ICard*> cards;
        for (const std::string& id : removal->mRemovedCardList) {
            if (auto* card = Support::Find<Cards::CardBase>(instance, id)) {
                cards.push_back(card);
            }
        }
        // With no card found the name list stays empty, and the formatter is not called on an
        // empty vector.
        if (!cards.empty()) {
            removedNames = Cards::CardUtil::GetCardListNameString(cards, instance);
        }
    }
    tips->OnVSPileCardRemoveResult(Support::RealType(sourceCard), SkillName(skill), pileName, removedNames);
}

// ---- VS Behead ----

SkillVSBeheadPhase::SkillVSBeheadPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                                       IGameplayInstance* instance)
    : VSSceneCardSkillPhaseBase(sourceCard, skill, instance),
      mVSBeheadDialog(DialogOf<VSBeheadDialog>(instance, skill, "", "_VSBeheadDialog")) {}

// Shows the start tip, opens the dialog and skips at once if there is nothing to choose. The
// events are returned even after a skip, because the phase still ends through one of them.
PhaseEventList SkillVSBeheadPhase::PhaseStartInternal(PlayerBase* owner) {
    if (TipMessageCollection* tips = Support::Tips(*this)) {
        // The flag tells the tip whether the player in this phase is also the owner of the source
        // card.
        tips->OnVSBeheadSkillStart(Support::RealType(mSourceCard),
                                   OwnerSeatOfCard(*this, mSourceCard) == owner);
    }
    if (mVSBeheadDialog != nullptr) {
        mVSBeheadDialog->Activate(true);
    }
    // With no dialog or no scene to target the player could not finish the choice, so the phase
    // asks for the skip itself instead of waiting for input that cannot come.
    if (mVSBeheadDialog == nullptr || mVSBeheadDialog->GetAvailableSceneList().empty()) {
        Support::SendSkipSkill(mBaseGame, owner);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSBeheadProcessed,
                               TurnBindFunctions::OnSceneTargetCancelled};
}

TurnPhasePtr SkillVSBeheadPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                  const TurnArgumentList& arguments) {
    GELogger()->Info("VSBehead phase ends");
    // Closes the dialog for both events, before the tip, so a cancelled choice does not leave it
    // open.
    if (mVSBeheadDialog != nullptr) {
        mVSBeheadDialog->Activate(false);
    }
    if (event == TurnBindFunctions::OnSkillVSBeheadProcessed) {
        // The first argument stands for the discarded card. ShowBeheadProcess does nothing if it
        // cannot be resolved.
        ShowBeheadProcess(*this, mSourceCard, Support::CardOfArgument(arguments, 0, mBaseGame));
    }
    return nullptr;
}

// Chooses the card of another player with the highest score plus scene weight, then targets,
// selects and confirms it by command. If no card has a value above 0, it skips.
void SkillVSBeheadPhase::PhaseAISupport(PlayerBase* owner) {
    std::string skipID;
    std::string okID;
    std::string bestSceneID;
    std::string bestCardID;
    int bestValue = 0;
    // All reading of scenes and cards happens in this one step. The results leave it as strings
    // and a number, so the later steps hold no pointers across the pauses.
    Support::ReadStep(mBaseGame, [&] {
        if (mVSBeheadDialog == nullptr) {
            return;
        }
        skipID = mVSBeheadDialog->GetSkipButton()->GetPropertyID();
        okID = mVSBeheadDialog->GetOKButton()->GetPropertyID();
        const std::vector<ScenePileBase*> scenes = mVSBeheadDialog->GetAvailableSceneList();
        if (scenes.empty()) {
            return;
        }
        PlayerBase* opponent = owner->NextPlayer();
        int handHP = 0;
        // The returned HP of the best hand card within the bound is what counts here. The card
        // itself comes back through an out parameter that the call requires. Without a hand pile
        // the value stays 0.
        if (HandCardPile* hand = owner->GetHandCardPile()) {
            Cards::CardBase* unused = nullptr;
            handHP = hand->GetCardWithHighestHP(AI_HAND_HP_BOUND, unused);
        }
        ScenePileBase* bestScene = nullptr;
        Cards::ICard* bestCard = nullptr;
        bool skipped = false;
        for (ScenePileBase* scene : scenes) {
            const int opponentHP = scene->GetTotalHP(opponent);
            const bool opponentAdvantage = scene->IsPlayerInAdvantage(opponent);
            // The scene is passed over if the owner's best hand card could settle it in the
            // owner's favour. With a settlement HP of 20, a scene total of 18, 8 of it the
            // owner's, and a hand HP of 5, 23 is above 20 and 13 is above 10, so it is skipped.
            // The flag allows this for one scene; a later scene that also fits is scored normally.
            if (!skipped && scene->GetTotalHP() + handHP > scene->GetSettlementHP() &&
                scene->GetTotalHP(owner) + handHP > scene->GetSettlementHP() / 2) {
                GELogger()->Info("VSBehead AI: Skip scene " + scene->GetID() +
                                 ", as it's almost settled for owner player");
                skipped = true;
                continue;
            }
            // The opponent's HP makes a scene more worth hitting, and counts double where the
            // opponent leads. A card scoring 3 in a scene with 6 opponent HP is worth 15 if the
            // opponent leads there and 9 if not.
            const int weight = opponentAdvantage ? opponentHP * 2 : opponentHP;
            for (Cards::ICard* card : mVSBeheadDialog->GetSeletableCards(scene)) {
                // The owner's own cards are passed over, and a card without a record has no score
                // to compare.
                if (card->GetOwner() == owner || card->GetCardBaseInfo() == nullptr) {
                    continue;
                }
                const int value = card->GetCardBaseInfo()->GetCardScore() + weight;
                // Strictly greater, so among equal values the first card found stays chosen, and a
                // value of 0 or less is not taken.
                if (value > bestValue) {
                    bestValue = value;
                    bestScene = scene;
                    bestCard = card;
                }
            }
        }
        if (bestScene != nullptr && bestCard != nullptr) {
            bestSceneID = bestScene->GetID();
            bestCardID = bestCard->GetPropertyID();
        }
    });
    // An empty skip ID shows that the read step found no dialog. There is then no button to press,
    // so nothing is sent.
    if (skipID.empty()) {
        return;
    }
    // A dialog exists but no card qualified, so the skip button ends the phase.
    if (bestSceneID.empty()) {
        Support::CommandStep([&] { GetUICommands()->OnBtnClicked(skipID, false); });
        return;
    }
    GELogger()->Info("VSBehead AI: Select scene {0} and card {1}, with score {2}", bestSceneID, bestCardID,
                     bestValue);
    std::string ownerID;
    Support::ReadStep(mBaseGame, [&] { ownerID = owner->GetID(); });
    const QVArgList source{ownerID};
    // The order is fixed: scene, card, OK. The pauses between the commands give each one time to
    // take effect and be seen before the next.
    Support::CommandStep([&] { GetUICommands()->OnSceneTargeted(bestSceneID, false, &source); });
    Support::Pause(mBaseGame);
    Support::CommandStep([&] { GetUICommands()->OnCardSelected(bestCardID, false); });
    Support::Pause(mBaseGame, 1000);
    Support::CommandStep([&] { GetUICommands()->OnOKBtnClicked(okID, false); });
}

WaitForVSBeheadPhase::WaitForVSBeheadPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard,
                                           Cards::SkillBase* skill, IGameplayInstance* instance)
    : VSWaitSceneCardSkillPhaseBase(actingPlayer, sourceCard, skill, instance) {}

// Opens no dialog and sends no skip, since both belong to the acting seat. The ownership flag is
// worked out against the owner of this phase, so the two seats can get different wording for the
// same card.
PhaseEventList WaitForVSBeheadPhase::PhaseStartInternal(PlayerBase* owner) {
    GELogger()->Info("VSBehead wait phase starts");
    if (TipMessageCollection* tips = Support::Tips(*this)) {
        tips->OnVSBeheadSkillStart(Support::RealType(mSourceCard),
                                   OwnerSeatOfCard(*this, mSourceCard) == owner);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSBeheadProcessed,
                               TurnBindFunctions::OnSceneTargetCancelled};
}

TurnPhasePtr WaitForVSBeheadPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                    const TurnArgumentList& arguments) {
    GELogger()->Info("VSBehead wait phase ends");
    if (event == TurnBindFunctions::OnSkillVSBeheadProcessed) {
        // Resolves the card from this seat's own copy of the event's arguments, with the same
        // helper as the acting seat, so both tips name the same pile and card.
        ShowBeheadProcess(*this, mSourceCard, Support::CardOfArgument(arguments, 0, mBaseGame));
    }
    return nullptr;
}

// ---- VS Rectify ----

SkillVSRectifyPhase::SkillVSRectifyPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                                         IGameplayInstance* instance)
    : VSSceneCardSkillPhaseBase(sourceCard, skill, instance),
      mVSRectifyDialog(DialogOf<VSRectifyDialog>(instance, skill, "VSRectifyDialog_", "")) {}

PhaseEventList SkillVSRectifyPhase::PhaseStartInternal(PlayerBase* owner) {
    // The reward comes first: the acting player keeps it even when the scene choice is then cancelled.
    Cards::VSSkillSupport::OwnerSeizePower(*this);
    if (mVSRectifyDialog != nullptr) {
        mVSRectifyDialog->Activate(true);
    }
    // The start tip asks for a choice, so it is shown just when there is a scene to choose.
    // Otherwise the skip is sent and the cancel event ends the phase.
    if (mVSRectifyDialog != nullptr && !mVSRectifyDialog->GetAvailableSceneList().empty()) {
        Support::ShowTip(*this, "STRING_SKILL_VS_RECTIFY_START_OWNER", {Support::CardName(mSourceCard)});
    } else {
        Support::SendSkipSkill(mBaseGame, owner);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSRectifyHandled,
                               TurnBindFunctions::OnSceneTargetCancelled};
}

TurnPhasePtr SkillVSRectifyPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                   const TurnArgumentList& arguments) {
    GELogger()->Info("VSRectify phase ends");
    if (mVSRectifyDialog != nullptr) {
        mVSRectifyDialog->Activate(false);
    }
    // Called for both events; the helper picks the result or the skip tip from the event itself.
    ShowRectifyResult(*this, event, arguments);
    return nullptr;
}

// Collects the worthwhile scenes and leaves the choice among them to a random draw.
void SkillVSRectifyPhase::PhaseAISupport(PlayerBase* owner) {
    std::vector<std::string> sceneIDs;
    std::string okID;
    std::string skipID;
    Support::ReadStep(mBaseGame, [&] {
        if (mVSRectifyDialog == nullptr) {
            return;
        }
        okID = mVSRectifyDialog->GetOKButton()->GetPropertyID();
        skipID = mVSRectifyDialog->GetSkipButton()->GetPropertyID();
        // Being available is not enough: a scene has to have a value above 0. With values 0, 4 and
        // 2, the last two are collected with equal chances, as the size of the value plays no part
        // in the draw. If none remains, the shared helper presses skip.
        for (const auto& [scene, value] : mVSRectifyDialog->GetAvailableSceneValueSet()) {
            if (value > 0) {
                sceneIDs.push_back(scene->GetID());
            }
        }
    });
    // No dialog was found, so there is neither a button to press nor a scene to target.
    if (skipID.empty()) {
        return;
    }
    TargetRandomSceneAndConfirm(*this, mBaseGame, owner, sceneIDs, okID, skipID);
}

WaitForVSRectifyPhase::WaitForVSRectifyPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard,
                                             Cards::SkillBase* skill, IGameplayInstance* instance)
    : VSWaitSceneCardSkillPhaseBase(actingPlayer, sourceCard, skill, instance) {}

// Does not seize power, as the acting seat's phase has that task. The tip names the source card,
// and the events match the acting seat's.
PhaseEventList WaitForVSRectifyPhase::PhaseStartInternal(PlayerBase*) {
    Support::ShowTip(*this, "STRING_SKILL_VS_RECTIFY_START", {Support::CardName(mSourceCard)});
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSRectifyHandled,
                               TurnBindFunctions::OnSceneTargetCancelled};
}

TurnPhasePtr WaitForVSRectifyPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                     const TurnArgumentList& arguments) {
    ShowRectifyResult(*this, event, arguments);
    return nullptr;
}

// ---- VS Slut ----

SkillVSSlutPhase::SkillVSSlutPhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                                   IGameplayInstance* instance)
    : VSSceneCardSkillPhaseBase(sourceCard, skill, instance),
      mVSSlutDialog(DialogOf<VSSlutDialog>(instance, skill, "VSSlutDialog_", "")) {}

PhaseEventList SkillVSSlutPhase::PhaseStartInternal(PlayerBase* owner) {
    if (mVSSlutDialog != nullptr) {
        // This dialog is opened with the source card, unlike the behead and rectify dialogs, but
        // it is closed by the same Activate(false).
        mVSSlutDialog->ActivateWithSourceCard(mSourceCard);
    }
    // As with rectify, a missing dialog or an empty scene list leads to a skip, so the phase does
    // not wait for a choice nobody can make.
    if (mVSSlutDialog != nullptr && !mVSSlutDialog->GetAvailableSceneList().empty()) {
        Support::ShowTip(*this, "STRING_SKILL_VS_SLUT_START_OWNER", {Support::CardName(mSourceCard)});
    } else {
        Support::SendSkipSkill(mBaseGame, owner);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSSlutHandled,
                               TurnBindFunctions::OnSceneTargetCancelled};
}

TurnPhasePtr SkillVSSlutPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                const TurnArgumentList& arguments) {
    GELogger()->Info("VSSlut phase ends");
    if (mVSSlutDialog != nullptr) {
        mVSSlutDialog->Activate(false);
    }
    // The true selects the acting seat's text, which leaves out the new owner's name.
    ShowSlutResult(*this, event, arguments, true);
    return nullptr;
}

void SkillVSSlutPhase::PhaseAISupport(PlayerBase* owner) {
    std::vector<std::string> sceneIDs;
    std::string okID;
    std::string skipID;
    Support::ReadStep(mBaseGame, [&] {
        if (mVSSlutDialog == nullptr) {
            return;
        }
        okID = mVSSlutDialog->GetOKButton()->GetPropertyID();
        skipID = mVSSlutDialog->GetSkipButton()->GetPropertyID();
        // Takes every available scene, without the value test that rectify applies, so each has
        // the same chance in the draw.
        for (ScenePileBase* scene : mVSSlutDialog->GetAvailableSceneList()) {
            sceneIDs.push_back(scene->GetID());
        }
    });
    if (skipID.empty()) {
        return;
    }
    TargetRandomSceneAndConfirm(*this, mBaseGame, owner, sceneIDs, okID, skipID);
}

WaitForVSSlutPhase::WaitForVSSlutPhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard,
                                       Cards::SkillBase* skill, IGameplayInstance* instance)
    : VSWaitSceneCardSkillPhaseBase(actingPlayer, sourceCard, skill, instance) {}

PhaseEventList WaitForVSSlutPhase::PhaseStartInternal(PlayerBase*) {
    // The HP comes back through a reference, so it starts at 0 for the case that there is no
    // source card.
    int hp = 0;
    if (mSourceCard != nullptr) {
        mSourceCard->GetCardHP(hp);
    }
    // The waiting seat's text takes the card's HP as a second value, which the acting seat's start
    // tip does not have.
    Support::ShowTip(*this, "STRING_SKILL_VS_SLUT_START", {Support::CardName(mSourceCard), hp});
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSSlutHandled,
                               TurnBindFunctions::OnSceneTargetCancelled};
}

TurnPhasePtr WaitForVSSlutPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                  const TurnArgumentList& arguments) {
    // The false selects the text with the new owner's name.
    ShowSlutResult(*this, event, arguments, false);
    return nullptr;
}

// ---- pile card removal ----

namespace {

void TriggerPileCardRemove(Cards::SkillBase* skill, Cards::CardBase* sourceCard) {
    // A skill of another type, or null, fails the cast and nothing is triggered.
    if (auto* removal = dynamic_cast<Cards::VSPileCardRemoveASkill*>(skill)) {
        removal->TriggerSkill(sourceCard);
    }
}

} // namespace

SkillPileCardRemovePhase::SkillPileCardRemovePhase(Cards::CardBase* sourceCard, Cards::SkillBase* skill,
                                                   IGameplayInstance* instance)
    : VSSceneCardSkillPhaseBase(sourceCard, skill, instance) {}

// There is no dialog and so no choice to cancel, which is why one event is bound here and not two.
// The skill is triggered first, and the phase then waits for its result.
PhaseEventList SkillPileCardRemovePhase::PhaseStartInternal(PlayerBase*) {
    TriggerPileCardRemove(mSourceSkill, mSourceCard);
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSPileCardRemoveHandled};
}

TurnPhasePtr SkillPileCardRemovePhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                        const TurnArgumentList& arguments) {
    GELogger()->Info("VSPileCardRemoveASkill phase ends");
    if (event == TurnBindFunctions::OnSkillVSPileCardRemoveHandled) {
        // The removed cards are known just from the event's action, so the tip has to wait until
        // the phase ends.
        ShowVSPileCardRemoveResult(*this, mSourceCard, mSourceSkill, arguments);
    }
    return nullptr;
}

WaitForPileCardRemovePhase::WaitForPileCardRemovePhase(PlayerBase* actingPlayer, Cards::CardBase* sourceCard,
                                                       Cards::SkillBase* skill, IGameplayInstance* instance)
    : VSWaitSceneCardSkillPhaseBase(actingPlayer, sourceCard, skill, instance) {}

// Triggers the skill on this seat as well, unlike the other waiting phases here, which leave the
// work to the acting seat. A change to the trigger therefore affects both seats.
PhaseEventList WaitForPileCardRemovePhase::PhaseStartInternal(PlayerBase*) {
    TriggerPileCardRemove(mSourceSkill, mSourceCard);
    return TurnBindFunctionSet{TurnBindFunctions::OnSkillVSPileCardRemoveHandled};
}

TurnPhasePtr WaitForPileCardRemovePhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                          const TurnArgumentList& arguments) {
    if (event == TurnBindFunctions::OnSkillVSPileCardRemoveHandled) {
        ShowVSPileCardRemoveResult(*this, mSourceCard, mSourceSkill, arguments);
    }
    return nullptr;
}

// ---- makers for the skills ----

namespace {

// The lambda runs while static objects are initialized, so the makers are in place before they are
// asked for in a match. The bool exists just to give that initialization something to set. Actors
// and waiters are registered by different functions because their constructors differ: a waiter
// takes the acting player as an extra first argument.
[[maybe_unused]] const bool gSceneTargetPhasesRegistered = [] {
    // The strings are the keys the makers are found by. Renaming a class does not change them, so
    // a string must be kept equal to the name a skill asks for.
    VSSkillPhaseSupport::RegisterActor<SkillVSBeheadPhase>("SkillVSBeheadPhase");
    VSSkillPhaseSupport::RegisterWaiter<WaitForVSBeheadPhase>("WaitForVSBeheadPhase");
    VSSkillPhaseSupport::RegisterActor<SkillVSRectifyPhase>("SkillVSRectifyPhase");
    VSSkillPhaseSupport::RegisterWaiter<WaitForVSRectifyPhase>("WaitForVSRectifyPhase");
    VSSkillPhaseSupport::RegisterActor<SkillVSSlutPhase>("SkillVSSlutPhase");
    VSSkillPhaseSupport::RegisterWaiter<WaitForVSSlutPhase>("WaitForVSSlutPhase");
    VSSkillPhaseSupport::RegisterActor<SkillPileCardRemovePhase>("SkillPileCardRemovePhase");
    VSSkillPhaseSupport::RegisterWaiter<WaitForPileCardRemovePhase>("WaitForPileCardRemovePhase");
    return true;
}();

} // namespace

} // namespace GameplayEngine

// A second registration beside the makers above, covering the same eight classes. A new phase has
// to be added in both places to be known to both.
REGISTER_TURN_PHASE(SkillVSBeheadPhase)
REGISTER_TURN_PHASE(WaitForVSBeheadPhase)
REGISTER_TURN_PHASE(SkillVSRectifyPhase)
REGISTER_TURN_PHASE(WaitForVSRectifyPhase)
REGISTER_TURN_PHASE(SkillVSSlutPhase)
REGISTER_TURN_PHASE(WaitForVSSlutPhase)
REGISTER_TURN_PHASE(SkillPileCardRemovePhase)
REGISTER_TURN_PHASE(WaitForPileCardRemovePhase)
