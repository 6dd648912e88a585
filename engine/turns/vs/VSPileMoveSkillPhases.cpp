/*
 * Runs the VS skills that follow a card's arrival in a pile, mostly as two sides that meet on a
 * shared event. PhaseStartInternal does its side's work and returns the events to wait for;
 * PhaseEndInternal shows the outcome or returns a follow-up phase. For Expedition and Inspect the
 * targeted side decides and broadcasts the result, for Revive and Assassinate the acting side
 * does. Respect, People Rage and Shame go straight to seizing power, which Expedition reaches only
 * on success. Heal changes the scene and ends without waiting. The makers near the end let the
 * first phase of each skill be built by name.
 */
#include "engine/turns/vs/VSPileMoveSkillPhases.h"

#include <string>
#include <vector>

#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/VSCardBase.h"
#include "engine/cards/vs/VSPileMoveSkills.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"
#include "engine/turns/controls/VSDialogs.h"
#include "engine/turns/vs/VSSceneTargetSkillPhases.h"
#include "engine/turns/vs/VSSkillPhaseSupport.h"

namespace GameplayEngine {

namespace {

using Support = VSSkillPhaseSupport;

std::string CardName(const Cards::ICard* card) {
    return Support::CardName(card);
}

// Builds the set a phase returns to stay open until one of these events arrives; returning
// std::nullopt instead ends the phase at once.
TurnBindFunctionSet Events(std::initializer_list<TurnBindFunctions> events) {
    return TurnBindFunctionSet(events);
}

// Gives null for a null skill, for a skill that is not an inspect skill and for a dialog of
// another class, so callers must test the result before using it.
InspectResultDialog* InspectDialogOf(Cards::SkillBase* skill) {
    auto* inspect = dynamic_cast<Cards::VSInspectSkill*>(skill);
    return inspect != nullptr ? dynamic_cast<InspectResultDialog*>(inspect->GetInspectResultDialog())
                              : nullptr;
}

// Returns -1 when the skill is null or of another class, which lets callers pass the type on
// without testing the skill themselves.
int InspectTypeOf(Cards::SkillBase* skill) {
    auto* inspect = dynamic_cast<Cards::VSInspectSkill*>(skill);
    return inspect != nullptr ? inspect->mInspectType : -1;
}

// A card revealed to this client for the inspection goes face down again, unless it is on its way to a
// discard pile, where every client sees it anyway.
void HideInspectedCardAgain(Cards::CardBase* card) {
    // The DefaultCard test limits the reset to cards that stand for a hidden one; a card of
    // another class keeps its own record. A null card is accepted because an inspection may end
    // without one.
    if (card != nullptr && dynamic_cast<Cards::DefaultCard*>(card) != nullptr && !card->GetDoDiscard()) {
        card->SetCardInfo(ClassicCardBaseInfo::DEFAULT_CARD());
    }
}

// Marks a result for the server and for the clients' own handling. Callers fill the action with
// Init first and then return the event that answers it, since the sending side waits for that
// event as well.
void SendToAll(const std::shared_ptr<Actions::EngineActionBase>& action) {
    action->NeedServerBroadcast();
    action->NeedClientDigest();
}

} // namespace

// The template body lives in this source file, which works because its callers are here too. A
// phase in another source file that calls it would need the definition in the header or an
// explicit instantiation.
template <class Base>
PhaseEventList VSSeizePowerPhaseBase<Base>::SeizePowerAndWait(bool seize, const std::string& tipKey,
                                                              const QVArgList& args) {
    // The acting side passes true and the waiting side false, so power is seized once while both
    // sides wait for the same end event.
    if (seize) {
        Cards::VSSkillSupport::OwnerSeizePower(*this);
    }
    Support::ShowTip(*this, tipKey, args);
    return Events({TurnBindFunctions::OnSeizePowerEnd});
}

PhaseEventList SkillVSRespectActionPhase::PhaseStartInternal(PlayerBase*) {
    // The owner's tip needs the card alone; the waiting side's tip also names the acting player,
    // because there the reader is someone else.
    return SeizePowerAndWait(true, "STRING_SKILL_VS_RESPECT_OWNER", {CardName(mSourceCard)});
}

PhaseEventList SkillVSRespectActionWaitPhase::PhaseStartInternal(PlayerBase*) {
    // The arguments fill the tip by position, so their order belongs to the text key and must
    // change together with it.
    return SeizePowerAndWait(false, "STRING_SKILL_VS_RESPECT",
                             {CardName(mSourceCard), Support::PlayerName(*this, mCurrentProcessPlayer)});
}

PhaseEventList SkillVSPeopleRageActionPhase::PhaseStartInternal(PlayerBase*) {
    // Works like Respect, but the base class ties this phase to the discard pile instead of the
    // scene.
    return SeizePowerAndWait(true, "STRING_SKILL_VS_PEOPLE_RAGE_OWNER", {CardName(mSourceCard)});
}

PhaseEventList SkillVSPeopleRageActionWaitPhase::PhaseStartInternal(PlayerBase*) {
    return SeizePowerAndWait(false, "STRING_SKILL_VS_PEOPLE_RAGE",
                             {CardName(mSourceCard), Support::PlayerName(*this, mCurrentProcessPlayer)});
}

PhaseEventList SkillVSShameActionPhase::PhaseStartInternal(PlayerBase*) {
    // The tip names the card's owner, so the owner is looked up first; it stays null when there is
    // no source card.
    PlayerBase* cardOwner = mSourceCard != nullptr ? mSourceCard->GetCardOwner() : nullptr;
    // Here the player comes before the card, while the waiting side's Shame tip below takes the
    // card first.
    return SeizePowerAndWait(true, "STRING_SKILL_VS_SHAME_OWNER",
                             {Support::PlayerName(*this, cardOwner), CardName(mSourceCard)});
}

PhaseEventList SkillVSShameActionWaitPhase::PhaseStartInternal(PlayerBase*) {
    return SeizePowerAndWait(false, "STRING_SKILL_VS_SHAME",
                             {CardName(mSourceCard), Support::PlayerName(*this, mCurrentProcessPlayer)});
}

// Entered from VSExpeditionActionPhase after a success; it is where Expedition actually seizes
// power.
PhaseEventList VSExpeditionSeizePowerPhase::PhaseStartInternal(PlayerBase*) {
    return SeizePowerAndWait(true, "STRING_SKILL_VS_EXPEDITION_SUCCESS", {CardName(mSourceCard)});
}

// The waiting partner of the phase above, entered from VSExpeditionTargetedPhase on the same
// success event, so both sides stay in step until the seizure ends.
PhaseEventList VSExpeditionWaitSeizePowerPhase::PhaseStartInternal(PlayerBase*) {
    return SeizePowerAndWait(false, "STRING_SKILL_VS_EXPEDITION_TARGETED_SUCCESS",
                             {Support::PlayerName(*this, mCurrentProcessPlayer), CardName(mSourceCard)});
}

// ---- Expedition ----

PhaseEventList VSExpeditionActionPhase::PhaseStartInternal(PlayerBase*) {
    // The acting side computes nothing, since the answer depends on the opponent's hand; it waits
    // for whichever of the two results the targeted side sends.
    return Events(
        {TurnBindFunctions::OnSkillVSExpeditionSuccess, TurnBindFunctions::OnSkillVSExpeditionFail});
}

TurnPhasePtr VSExpeditionActionPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                       const TurnArgumentList&) {
    // Success continues in a new phase rather than seizing power here, because the seizure has an
    // end event of its own to wait for.
    if (event == TurnBindFunctions::OnSkillVSExpeditionSuccess) {
        return std::make_shared<VSExpeditionSeizePowerPhase>(mSourceCard, mSourceSkill, mBaseGame);
    }
    if (event == TurnBindFunctions::OnSkillVSExpeditionFail) {
        Support::ShowTip(*this, "STRING_SKILL_VS_EXPEDITION_FAIL", {CardName(mSourceCard)});
    }
    // Reached after a failure and after any other event; no follow-up phase means the skill is
    // over.
    return nullptr;
}

// Tests the hand of the player this phase runs for and reports whether it holds at least one real
// card whose record is male.
PhaseEventList VSExpeditionTargetedPhase::PhaseStartInternal(PlayerBase* owner) {
    bool success = false;
    for (Cards::ICard* card : owner->GetHandCardList()) {
        // A null card or one without a record is passed over, and the real-type test comes before
        // the gender is read, so a record of another type cannot bring success.
        const ClassicCardBaseInfo* record = card != nullptr ? card->GetCardBaseInfo() : nullptr;
        if (record != nullptr && ClassicCardBaseInfo::IsRealTypeCard(record) &&
            record->mGender == Gender::MALE) {
            // One match is enough: in a hand of three where the second card is male, the third is
            // not looked at.
            success = true;
            break;
        }
    }
    // The action carries the skill's property ID, or an empty one when the phase has no skill.
    auto result = std::make_shared<Actions::VSExpeditionResultAction>(
        mSourceSkill != nullptr ? mSourceSkill->GetPropertyID() : std::string(), mBaseGame);
    // The result is sent for a failure too, because both sides wait for one of the two events and
    // would otherwise stay in this phase.
    result->Init(success);
    SendToAll(result);
    return Events(
        {TurnBindFunctions::OnSkillVSExpeditionSuccess, TurnBindFunctions::OnSkillVSExpeditionFail});
}

TurnPhasePtr VSExpeditionTargetedPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                         const TurnArgumentList&) {
    // Mirrors the acting side's choice, so that a success brings both sides into their seize-power
    // phases and a failure ends both.
    if (event == TurnBindFunctions::OnSkillVSExpeditionSuccess) {
        return std::make_shared<VSExpeditionWaitSeizePowerPhase>(mCurrentProcessPlayer, mSourceCard,
                                                                 mSourceSkill, mBaseGame);
    }
    if (event == TurnBindFunctions::OnSkillVSExpeditionFail) {
        Support::ShowTip(*this, "STRING_SKILL_VS_EXPEDITION_TARGETED_FAIL",
                         {Support::PlayerName(*this, mCurrentProcessPlayer), CardName(mSourceCard)});
    }
    return nullptr;
}

// ---- Heal ----

PhaseEventList SkillVSHealActionPhase::PhaseStartInternal(PlayerBase*) {
    // The amount comes from the skill and the cards from the scene of the source card; when either
    // is unavailable the phase ends without touching any HP.
    auto* heal = dynamic_cast<Cards::VSHealSkill*>(mSourceSkill);
    ScenePileBase* scene = VSDialogUtil::GetScenePileOf(mSourceCard);
    if (heal == nullptr || scene == nullptr) {
        return std::nullopt;
    }
    const int increase = heal->GetIncreaseHP();
    // A scene that had settled before the heal has already been tested; it is not tested again.
    const bool settledBefore = scene->IsSettlement();
    // The tip is raised before the HP changes and receives the amount per card.
    if (TipMessageCollection* tips = Support::Tips(*this)) {
        tips->OnVSHealSkillStart(scene, increase);
    }
    for (const auto& [player, data] : scene->GetCardSet()) {
        (void)player;
        // The loop runs over a copy of the list, so a change to the pile's own list during
        // AddCardHP cannot invalidate the iteration.
        for (Cards::ICard* card : std::vector<Cards::ICard*>(data.mCardList)) {
            // The healing card itself gains nothing, while the other cards of every player in the
            // scene do. With four cards including the source and an increase of 2, AddCardHP(2) is
            // called three times.
            if (card != mSourceCard) {
                card->AddCardHP(increase);
            }
        }
    }
    // The test runs once after the loop, so it sees the final HP of all cards; inside the loop it
    // could settle the scene on a half-healed state.
    if (!settledBefore) {
        scene->CheckAndStartSettlement();
    }
    return std::nullopt;
}

// ---- Inspect ----

PhaseEventList SkillVSInspectPhase::PhaseStartInternal(PlayerBase*) {
    // The card is picked on the targeted side, so this side has nothing to do until the result
    // arrives.
    return Events({TurnBindFunctions::OnSkillInspectResult});
}

// Receives the inspected card as argument 0 and its record as argument 1, reveals the card
// locally, shows it in the dialog and goes on to the confirm phase.
TurnPhasePtr SkillVSInspectPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase* player,
                                                   const TurnArgumentList& arguments) {
    // A skip opens no result dialog: nothing was inspected, and nothing would close it again.
    if (event != TurnBindFunctions::OnSkillInspectResult) {
        return nullptr;
    }
    InspectResultDialog* dialog = InspectDialogOf(mSourceSkill);
    if (dialog != nullptr) {
        dialog->Activate(true);
    }
    Cards::CardBase* card = Support::CardOfArgument(arguments, 0, mBaseGame);
    // A DefaultCard on this client does not carry the real record, so the one sent along is
    // needed. The size test must come before the access to argument 1.
    if (card != nullptr && dynamic_cast<Cards::DefaultCard*>(card) != nullptr && arguments.size() > 1) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing, and it
        // matches only a stored const ClassicCardBaseInfo pointer. The second test rejects a
        // stored null record.
        if (const auto* record = std::any_cast<const ClassicCardBaseInfo*>(&arguments[1]);
            record && *record) {
            card->SetCardInfo(*record);
        }
    }
    // The card is handed over after SetCardInfo, so the dialog receives it with the revealed
    // record already in place.
    if (dialog != nullptr) {
        dialog->SetTargetCard(card);
    }
    GELogger()->Debug("Card [{0}] has been inspected. ",
                      card != nullptr ? card->GetDebugStr() : std::string("None"));
    if (TipMessageCollection* tips = Support::Tips(*this)) {
        tips->OnVSInspectSkillResult(Support::RealType(mSourceCard), card, player,
                                     card != nullptr ? card->GetCardOwner() : nullptr,
                                     InspectTypeOf(mSourceSkill));
    }
    // The confirm phase follows even when no card was found, because the dialog opened above has
    // to be closed again.
    return std::make_shared<SkillVSInspectConfirmedPhase>(mSourceCard, mSourceSkill, card, mBaseGame);
}

PhaseEventList VSInspectTargetedPhase::PhaseStartInternal(PlayerBase* owner) {
    std::vector<Cards::ICard*> hand;
    // The hand is copied into a list of interface pointers, the element type that the CardUtil
    // helpers below work on.
    for (Cards::CardBase* card : owner->GetHandCardList()) {
        hand.push_back(card);
    }
    // Stays null when the inspect type is neither of the two handled below, and the result then
    // goes out empty.
    Cards::ICard* chosen = nullptr;
    const int type = InspectTypeOf(mSourceSkill);
    if (type == static_cast<int>(Cards::VSInspectSkill::InspectType::Random)) {
        chosen = Cards::CardUtil::GetRandomCard(hand, mBaseGame);
    } else if (type == static_cast<int>(Cards::VSInspectSkill::InspectType::MaxHP)) {
        std::vector<Cards::ICard*> strongest;
        // Several cards can share the highest HP, so the tie is broken at random: with 3, 5 and 5
        // one of the two fives is chosen.
        for (Cards::VSCardBase* card : Cards::CardUtil::GetMaxHPCards(hand)) {
            strongest.push_back(card);
        }
        chosen = Cards::CardUtil::GetRandomCard(strongest, mBaseGame);
    }
    auto* card = dynamic_cast<Cards::CardBase*>(chosen);
    auto result = std::make_shared<Actions::VSInspectResultAction>(
        mSourceSkill != nullptr ? mSourceSkill->GetPropertyID() : std::string(), mBaseGame);
    // The record travels with the card's ID because the inspecting client may hold only a
    // face-down card under that ID. With no card chosen an empty info is sent, which still lets
    // the waiting sides continue.
    result->Init(card != nullptr ? Actions::CardRawInfo{card->GetPropertyID(), card->GetCardBaseInfo()}
                                 : Actions::CardRawInfo{});
    SendToAll(result);
    // This side reports the result when it sends it, whereas the inspecting side reports it when
    // it arrives.
    if (TipMessageCollection* tips = Support::Tips(*this)) {
        tips->OnVSInspectSkillResult(Support::RealType(mSourceCard), card, mCurrentProcessPlayer, owner,
                                     type);
    }
    return Events({TurnBindFunctions::OnSkillInspectResult});
}

TurnPhasePtr VSInspectTargetedPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                      const TurnArgumentList& arguments) {
    if (event != TurnBindFunctions::OnSkillInspectResult) {
        return nullptr;
    }
    // The card is taken from the event's argument rather than remembered from the start, so this
    // side follows the same result as the inspecting one. It may be null, and the next phase
    // accepts that.
    return std::make_shared<VSInspectWaitForConfirmedPhase>(mCurrentProcessPlayer, mSourceCard, mSourceSkill,
                                                            Support::CardOfArgument(arguments, 0, mBaseGame),
                                                            mBaseGame);
}

SkillVSInspectConfirmedPhase::SkillVSInspectConfirmedPhase(Cards::CardBase* sourceCard,
                                                           Cards::SkillBase* skill,
                                                           Cards::CardBase* inspectCard,
                                                           IGameplayInstance* instance)
    : VSSceneCardSkillPhaseBase(sourceCard, skill, instance), mInspectCard(inspectCard) {}

PhaseEventList SkillVSInspectConfirmedPhase::PhaseStartInternal(PlayerBase*) {
    GELogger()->Info("Inspect Button Shows up!");
    // The result stays on view until the confirmation arrives; the clean-up waits for the end of
    // this phase.
    return Events({TurnBindFunctions::OnSkillInspectConfirmed});
}

// The event is deliberately left unnamed and untested: however the phase ends, the card is turned
// down again and the dialog closed, so a skip leaves neither behind.
TurnPhasePtr SkillVSInspectConfirmedPhase::PhaseEndInternal(TurnBindFunctions, PlayerBase*,
                                                            const TurnArgumentList&) {
    GELogger()->Info("VSInspect Completes");
    HideInspectedCardAgain(mInspectCard);
    if (InspectResultDialog* dialog = InspectDialogOf(mSourceSkill)) {
        dialog->Activate(false);
    }
    return nullptr;
}

// Confirms for a computer player in two steps: the button's ID is read first and the click is sent
// afterwards. Only a copied string passes between them, so no dialog pointer is kept across the
// steps.
void SkillVSInspectConfirmedPhase::PhaseAISupport(PlayerBase*) {
    std::string confirmID;
    Support::ReadStep(mBaseGame, [&] {
        if (InspectResultDialog* dialog = InspectDialogOf(mSourceSkill);
            dialog && dialog->GetConfirmButton()) {
            confirmID = dialog->GetConfirmButton()->GetPropertyID();
        }
    });
    // Without a dialog or a confirm button there is nothing to press, and no command is sent.
    if (confirmID.empty()) {
        return;
    }
    Support::CommandStep([&] { GetUICommands()->OnConfirmBtnClicked(confirmID, false); });
}

VSInspectWaitForConfirmedPhase::VSInspectWaitForConfirmedPhase(PlayerBase* actingPlayer,
                                                               Cards::CardBase* sourceCard,
                                                               Cards::SkillBase* skill,
                                                               Cards::CardBase* inspectCard,
                                                               IGameplayInstance* instance)
    : VSWaitSceneCardSkillPhaseBase(actingPlayer, sourceCard, skill, instance), mInspectCard(inspectCard) {}

// Holds this side until the inspecting player confirms, so that play does not go on here while the
// result is still being viewed.
PhaseEventList VSInspectWaitForConfirmedPhase::PhaseStartInternal(PlayerBase*) {
    return Events({TurnBindFunctions::OnSkillInspectConfirmed});
}

TurnPhasePtr VSInspectWaitForConfirmedPhase::PhaseEndInternal(TurnBindFunctions, PlayerBase*,
                                                              const TurnArgumentList&) {
    GELogger()->Info("VSInspect Completes");
    // Only the card is reset on this side, since the result dialog is opened and closed by the
    // inspecting side.
    HideInspectedCardAgain(mInspectCard);
    return nullptr;
}

// ---- Revive ----

PhaseEventList VSReviveActionPhase::PhaseStartInternal(PlayerBase*) {
    // Picks one valid card at random from the owner's own cards in the discard pile, moves it to
    // the owner's hand and then announces it to all clients.
    auto* revive = dynamic_cast<Cards::VSReviveSkill*>(mSourceSkill);
    PlayerBase* acting = mSourceCard != nullptr ? mSourceCard->GetCardOwner() : nullptr;
    Cards::CardBase* revived = nullptr;
    // A missing skill, owner or discard pile leaves nothing revived, and the code below then
    // reports that as an ordinary failure.
    if (revive != nullptr && acting != nullptr && acting->GetDiscardPile() != nullptr) {
        std::vector<Cards::CardBase*> candidates;
        for (Cards::ICard* card : acting->GetDiscardPile()->GetPlayerCards(acting)) {
            auto* typed = dynamic_cast<Cards::CardBase*>(card);
            // The skill itself decides what may return; the draw happens after this filter, so
            // each candidate is already valid.
            if (typed != nullptr && revive->IsCardValid(typed)) {
                candidates.push_back(typed);
            }
        }
        if (!candidates.empty()) {
            // The index relies on RandNext leaving out its upper bound: three candidates give
            // RandNext(0, 3) and an index of 0, 1 or 2. The empty test above keeps an empty list
            // from being indexed.
            revived = candidates[static_cast<std::size_t>(
                GetMath()->RandNext(0, static_cast<int32_t>(candidates.size())))];
            Cards::VSSkillSupport::OwnerMoveToPileWithoutCallback(revived, acting->GetHandCardPile());
        }
    }
    auto result = std::make_shared<Actions::VSReviveResultAction>(
        mSourceSkill != nullptr ? mSourceSkill->GetPropertyID() : std::string(), mBaseGame);
    // An empty ID means that no card was revived. It is still sent, because the waiting side has
    // no other way to learn that the attempt is over.
    result->Init(revived != nullptr ? revived->GetPropertyID() : std::string());
    SendToAll(result);
    return Events({TurnBindFunctions::OnSkillVSReviveResult});
}

TurnPhasePtr VSReviveActionPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                   const TurnArgumentList& arguments) {
    if (event != TurnBindFunctions::OnSkillVSReviveResult) {
        return nullptr;
    }
    // There is no separate success flag: the outcome is read from whether argument 0 leads to a
    // card.
    if (Cards::CardBase* revived = Support::CardOfArgument(arguments, 0, mBaseGame)) {
        Support::ShowTip(*this, "STRING_SKILL_VS_REVIVE_YOUR_SUCCESS",
                         {CardName(mSourceCard), CardName(revived)});
    } else {
        Support::ShowTip(*this, "STRING_SKILL_VS_REVIVE_YOUR_FAIL", {CardName(mSourceCard)});
    }
    return nullptr;
}

// This side takes no part in the choice, as the candidates and the random draw belong to the
// acting client.
PhaseEventList VSReviveWaitPhase::PhaseStartInternal(PlayerBase*) {
    return Events({TurnBindFunctions::OnSkillVSReviveResult});
}

TurnPhasePtr VSReviveWaitPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                 const TurnArgumentList& arguments) {
    if (event != TurnBindFunctions::OnSkillVSReviveResult) {
        return nullptr;
    }
    const std::string acting = Support::PlayerName(*this, mCurrentProcessPlayer);
    // Uses the same test as the acting side, so both show matching tips; this one also names the
    // acting player.
    if (Cards::CardBase* revived = Support::CardOfArgument(arguments, 0, mBaseGame)) {
        Support::ShowTip(*this, "STRING_SKILL_VS_REVIVE_SUCCESS",
                         {acting, CardName(mSourceCard), CardName(revived)});
    } else {
        Support::ShowTip(*this, "STRING_SKILL_VS_REVIVE_FAIL", {acting, CardName(mSourceCard)});
    }
    return nullptr;
}

// ---- Assassinate ----

PhaseEventList SkillVSAssassinateActionPhase::PhaseStartInternal(PlayerBase*) {
    PlayerBase* cardOwner = mSourceCard != nullptr ? mSourceCard->GetCardOwner() : nullptr;
    // The target is the player who follows the card's owner in turn order, and null when the card
    // or its owner is missing.
    PlayerBase* victim = cardOwner != nullptr ? cardOwner->NextPlayer() : nullptr;
    Support::ShowTip(*this, "STRING_SKILL_VS_ASSASSINATE_OWNER",
                     {CardName(mSourceCard), Support::PlayerName(*this, victim)});
    // Unlike the seize-power phases, this one does not wait for the end of the seizure; what it
    // waits for is the removal sent below.
    Cards::VSSkillSupport::OwnerSeizePower(*this);
    std::vector<Cards::ICard*> victimCards;
    if (victim != nullptr) {
        // The victim's cards are collected across all scenes first, so the highest HP is sought
        // over the whole board and not scene by scene.
        for (ScenePileBase* scene : VSDialogUtil::GetScenePiles(mBaseGame)) {
            for (Cards::ICard* card : scene->GetPlayerCards(victim)) {
                victimCards.push_back(card);
            }
        }
    }
    std::vector<Cards::ICard*> strongest;
    // With HP of 4 in one scene and 9 in two others, both nines remain and the random pick chooses
    // between them.
    for (Cards::VSCardBase* card : Cards::CardUtil::GetMaxHPCards(victimCards)) {
        strongest.push_back(card);
    }
    Cards::ICard* picked = Cards::CardUtil::GetRandomCard(strongest, mBaseGame);
    auto removal = std::make_shared<Actions::VSPileCardRemoveAction>(
        mSourceSkill != nullptr ? mSourceSkill->GetPropertyID() : std::string(), mBaseGame);
    // The removal is addressed by pile ID and card ID, so the card's present pile is needed as a
    // CardPileBase; a failed cast counts as having no target.
    auto* pile = picked != nullptr ? dynamic_cast<CardPileBase*>(picked->GetCardPile(0)) : nullptr;
    if (picked != nullptr && pile != nullptr) {
        removal->Init(pile->GetID(), {picked->GetPropertyID()});
    } else {
        // An empty removal goes out when there is no target, so that the handled event can still
        // release both sides.
        removal->Init(std::string(), {});
    }
    SendToAll(removal);
    return Events({TurnBindFunctions::OnSkillVSPileCardRemoveHandled});
}

TurnPhasePtr SkillVSAssassinateActionPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                             const TurnArgumentList& arguments) {
    // The result is shown only once the removal has been handled; any other event ends the phase
    // without a tip.
    if (event == TurnBindFunctions::OnSkillVSPileCardRemoveHandled) {
        ShowVSPileCardRemoveResult(*this, mSourceCard, mSourceSkill, arguments);
    }
    return nullptr;
}

PhaseEventList SkillVSAssassinateWaitPhase::PhaseStartInternal(PlayerBase*) {
    // Shown at the start, as on the acting side, so the announcement comes before the result of
    // the removal.
    Support::ShowTip(*this, "STRING_SKILL_VS_ASSASSINATE",
                     {CardName(mSourceCard), Support::PlayerName(*this, mCurrentProcessPlayer)});
    return Events({TurnBindFunctions::OnSkillVSPileCardRemoveHandled});
}

TurnPhasePtr SkillVSAssassinateWaitPhase::PhaseEndInternal(TurnBindFunctions event, PlayerBase*,
                                                           const TurnArgumentList& arguments) {
    if (event == TurnBindFunctions::OnSkillVSPileCardRemoveHandled) {
        // The same helper serves both sides, which keeps their reports of the removal alike.
        ShowVSPileCardRemoveResult(*this, mSourceCard, mSourceSkill, arguments);
    }
    return nullptr;
}

// ---- makers for the skills ----

namespace {

// The lambda runs once during static initialisation and fills the factory before a skill asks for
// a phase; the constant exists only to trigger it. The names are lookup keys and must match what
// the skills request. The follow-up phases of Expedition and Inspect are absent because their
// predecessors construct them directly.
[[maybe_unused]] const bool gPileMovePhasesRegistered = [] {
    VSSkillPhaseSupport::RegisterActor<VSExpeditionActionPhase>("VSExpeditionActionPhase");
    VSSkillPhaseSupport::RegisterWaiter<VSExpeditionTargetedPhase>("VSExpeditionTargetedPhase");
    VSSkillPhaseSupport::RegisterActor<SkillVSHealActionPhase>("SkillVSHealActionPhase");
    // The heal skill asks for the same class on every client; a waiter maker is there for a caller that
    // asks for one by the waiting side.
    Cards::VSSkillPhaseFactory::RegisterWaiter(
        "SkillVSHealActionPhase",
        [](PlayerBase*, Cards::CardBase* card, Cards::SkillBase* skill, IGameplayInstance* instance) {
            // The acting player is dropped here, since the heal phase's constructor has no
            // parameter for it.
            return std::make_shared<SkillVSHealActionPhase>(card, skill, instance);
        });
    VSSkillPhaseSupport::RegisterActor<SkillVSInspectPhase>("SkillVSInspectPhase");
    VSSkillPhaseSupport::RegisterWaiter<VSInspectTargetedPhase>("VSInspectTargetedPhase");
    VSSkillPhaseSupport::RegisterActor<SkillVSRespectActionPhase>("SkillVSRespectActionPhase");
    VSSkillPhaseSupport::RegisterWaiter<SkillVSRespectActionWaitPhase>("SkillVSRespectActionWaitPhase");
    VSSkillPhaseSupport::RegisterActor<VSReviveActionPhase>("VSReviveActionPhase");
    VSSkillPhaseSupport::RegisterWaiter<VSReviveWaitPhase>("VSReviveWaitPhase");
    VSSkillPhaseSupport::RegisterActor<SkillVSAssassinateActionPhase>("SkillVSAssassinateActionPhase");
    VSSkillPhaseSupport::RegisterWaiter<SkillVSAssassinateWaitPhase>("SkillVSAssassinateWaitPhase");
    VSSkillPhaseSupport::RegisterActor<SkillVSPeopleRageActionPhase>("SkillVSPeopleRageActionPhase");
    VSSkillPhaseSupport::RegisterWaiter<SkillVSPeopleRageActionWaitPhase>("SkillVSPeopleRageActionWaitPhase");
    VSSkillPhaseSupport::RegisterActor<SkillVSShameActionPhase>("SkillVSShameActionPhase");
    VSSkillPhaseSupport::RegisterWaiter<SkillVSShameActionWaitPhase>("SkillVSShameActionWaitPhase");
    return true;
}();

} // namespace

} // namespace GameplayEngine

// This list also holds the follow-up phases that have no maker above, so a new phase class needs a
// line here even when another phase builds it directly.
REGISTER_TURN_PHASE(SkillVSRespectActionPhase)
REGISTER_TURN_PHASE(SkillVSRespectActionWaitPhase)
REGISTER_TURN_PHASE(SkillVSPeopleRageActionPhase)
REGISTER_TURN_PHASE(SkillVSPeopleRageActionWaitPhase)
REGISTER_TURN_PHASE(SkillVSShameActionPhase)
REGISTER_TURN_PHASE(SkillVSShameActionWaitPhase)
REGISTER_TURN_PHASE(VSExpeditionSeizePowerPhase)
REGISTER_TURN_PHASE(VSExpeditionWaitSeizePowerPhase)
REGISTER_TURN_PHASE(VSExpeditionActionPhase)
REGISTER_TURN_PHASE(VSExpeditionTargetedPhase)
REGISTER_TURN_PHASE(SkillVSHealActionPhase)
REGISTER_TURN_PHASE(SkillVSInspectPhase)
REGISTER_TURN_PHASE(VSInspectTargetedPhase)
REGISTER_TURN_PHASE(SkillVSInspectConfirmedPhase)
REGISTER_TURN_PHASE(VSInspectWaitForConfirmedPhase)
REGISTER_TURN_PHASE(VSReviveActionPhase)
REGISTER_TURN_PHASE(VSReviveWaitPhase)
REGISTER_TURN_PHASE(SkillVSAssassinateActionPhase)
REGISTER_TURN_PHASE(SkillVSAssassinateWaitPhase)
