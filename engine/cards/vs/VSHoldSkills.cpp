/*
 * Applies three card effects that trigger while piles are being updated, without a player choosing
 * anything. For each skill, HasHoldSkill accepts a firing by the runtime type of the condition and
 * by the skill card lying in a scene pile, and HandleHoldSkillImpl then carries out the effect.
 * Protect and silent change card state or HP in place and consult HasHandled just for their tip.
 * Scapegoat edits the move list inside the condition itself, so the pile step that raised the
 * condition sees the changed list.
 */
#include "engine/cards/vs/VSHoldSkills.h"

#include "engine/cards/CardBase.h"
#include "engine/cards/CardState.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/VSCardBase.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/QVString.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/IPlayerBase.h"

namespace GameplayEngine::Cards {

namespace {

using Support = VSSkillSupport;

// Index 0 of a card's pile history is the pile it is in now; index 1, used by scapegoat, is the
// one before. A card in no pile gives a null cast and therefore false.
bool LiesInScenePile(const ICard* card) {
    return card != nullptr && dynamic_cast<IScenePileBase*>(card->GetCardPile(0)) != nullptr;
}

// Owners are compared by ID, so two player objects with the same ID match. A missing card or owner
// on either side gives false, which means two ownerless cards do not count as having the same
// owner.
bool SameOwner(const ICard* first, const ICard* second) {
    const IPlayerBase* a = first != nullptr ? first->GetOwner() : nullptr;
    const IPlayerBase* b = second != nullptr ? second->GetOwner() : nullptr;
    return a != nullptr && b != nullptr && a->GetID() == b->GetID();
}

// A card without a base record counts as not royal, so silent leaves it alone.
bool IsRoyal(const ICard* card) {
    const ClassicCardBaseInfo* record = card != nullptr ? card->GetCardBaseInfo() : nullptr;
    return record != nullptr && record->mCategoryName == CategoryName::RoyalCat;
}

} // namespace

// ---- VSProtectSkill ----

VSProtectSkill::~VSProtectSkill() = default;

// The condition carries its trigger in its type, so the cast is the test for a pile status update.
// A post-enter condition that does not derive from that type is refused here.
bool VSProtectSkill::HasHoldSkill(const HoldSkillCondition& condition) {
    return dynamic_cast<const CardPileHoldSkillCondition*>(&condition) != nullptr &&
           LiesInScenePile(condition.mSkillCard);
}

void VSProtectSkill::HandleHoldSkillImpl(HoldSkillCondition& condition) {
    ICard* card = condition.mSkillCard;
    if (card == nullptr) {
        return;
    }
    GameplayManagerBase* manager = GetGameplayManager();
    const std::vector<ScenePileBase*>* scenes = manager != nullptr ? manager->GetScenePiles() : nullptr;
    // The cards are gathered over all scenes before the maximum is taken, so the comparison spans
    // the whole board. With owner cards of HP 4 on one scene and 7 on another, just the 7 is
    // hidden; picking per scene would hide both.
    std::vector<ICard*> ownerCards;
    if (scenes != nullptr) {
        for (ScenePileBase* scene : *scenes) {
            if (scene == nullptr) {
                continue;
            }
            // The null player asks for cards without narrowing to one player; SameOwner does the
            // narrowing by ID.
            for (ICard* held : scene->GetPlayerCards(nullptr)) {
                if (SameOwner(held, card)) {
                    ownerCards.push_back(held);
                }
            }
        }
    }
    // GetMaxHPCards skips the cards already hidden, so the strongest visible tier is the one hidden now.
    for (VSCardBase* strongest : CardUtil::GetMaxHPCards(ownerCards)) {
        strongest->AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
    }
    // This guards the tip alone. The hiding above has to run again at every firing, because the
    // Hidden state it sets lasts just until the next pile status update.
    if (HasHandled(card)) {
        return;
    }
    const std::string cardName = Support::CardName(card);
    if (Support::IsOwnerClientOf(*this, card)) {
        ShowTipMessage(OWNER_TIP, {cardName});
    } else {
        ShowTipMessage(OTHERS_TIP, {cardName, Support::PlayerName(*this, card->GetOwner())});
    }
}

// ---- VSSilentSkill ----

VSSilentSkill::~VSSilentSkill() = default;

bool VSSilentSkill::HasHoldSkill(const HoldSkillCondition& condition) {
    return dynamic_cast<const CardPileHoldSkillCondition*>(&condition) != nullptr &&
           LiesInScenePile(condition.mSkillCard);
}

// Works on the pile the skill card is in at this moment, so royals in other scenes keep their HP.
// Every client that runs this changes its own copy of the cards directly; no action is created
// here.
void VSSilentSkill::HandleHoldSkillImpl(HoldSkillCondition& condition) {
    ICard* card = condition.mSkillCard;
    ICardPileBase* pile = card != nullptr ? card->GetCardPile(0) : nullptr;
    if (pile == nullptr) {
        return;
    }
    std::vector<std::string> names;
    for (ICard* held : pile->GetPlayerCards(nullptr)) {
        // The skill card is left out by pointer, so it would keep its HP even if it were royal
        // itself.
        if (held == card || !IsRoyal(held)) {
            continue;
        }
        held->SetCardHP(0);
        names.push_back(Support::CardName(held));
    }
    std::string joined;
    // The separator goes in front of a name once something has been joined: "A" and "B" become "A,
    // B", and one name stays without a comma.
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    Support::LogDebug(*this, QVString::Format("{0}: HP to 0", {joined}));
    if (HasHandled(card)) {
        return;
    }
    // The display name exists on ScenePileBase; a pile of another class is named by its ID
    // instead.
    auto* scene = dynamic_cast<ScenePileBase*>(pile);
    const std::string sceneName = scene != nullptr ? scene->GetDisplayName() : pile->GetID();
    const std::string cardName = Support::CardName(card);
    if (Support::IsOwnerClientOf(*this, card)) {
        ShowTipMessage(OWNER_TIP, {cardName, sceneName});
    } else {
        // Tip arguments are positional and differ per text: here the player comes first, while the
        // protect tip for others puts the card first. Keep each order in step with its string.
        ShowTipMessage(OTHERS_TIP, {Support::PlayerName(*this, card->GetOwner()), cardName, sceneName});
    }
}

// ---- VSScapegoatSkill ----

VSScapegoatSkill::~VSScapegoatSkill() = default;

// Looks one step back because in the post-enter step the current pile is already the destination.
// That destination is not checked here; both callers test the move's target pile for a discard
// pile first.
bool VSScapegoatSkill::IsMovingFromHandToDiscard(const ICard* pendingMoveCard, const ICard* skillCard) {
    return pendingMoveCard != nullptr &&
           dynamic_cast<IHandCardPile*>(pendingMoveCard->GetCardPile(1)) != nullptr &&
           SameOwner(pendingMoveCard, skillCard);
}

bool VSScapegoatSkill::HasHoldSkill(const HoldSkillCondition& condition) {
    const auto* postEnter = dynamic_cast<const CardPilePostEnterHoldSkillCondition*>(&condition);
    if (postEnter == nullptr || !LiesInScenePile(condition.mSkillCard)) {
        return false;
    }
    // One matching card is enough. Entries with other targets are skipped, so a hand card played
    // onto a scene does not trigger the skill.
    for (const CardMoveInfo& move : postEnter->mOutCardMoveInfoList) {
        if (dynamic_cast<IDiscardPileBase*>(move.mTargetPile) == nullptr) {
            continue;
        }
        for (const ICard* card : move.mCardList) {
            if (IsMovingFromHandToDiscard(card, condition.mSkillCard)) {
                return true;
            }
        }
    }
    return false;
}

// Repeats the target and hand tests of HasHoldSkill, since that method reports just that a match
// exists and not which card it was.
void VSScapegoatSkill::HandleHoldSkillImpl(HoldSkillCondition& condition) {
    auto* postEnter = dynamic_cast<CardPilePostEnterHoldSkillCondition*>(&condition);
    ICard* skillCard = condition.mSkillCard;
    if (postEnter == nullptr || skillCard == nullptr) {
        return;
    }
    for (CardMoveInfo& move : postEnter->mOutCardMoveInfoList) {
        if (dynamic_cast<IDiscardPileBase*>(move.mTargetPile) == nullptr) {
            continue;
        }
        bool replaced = false;
        std::vector<ICard*> kept;
        for (ICard* card : move.mCardList) {
            // Once one card has been replaced, the rest are kept even if they match too. For hand
            // cards A and B discarded in one move, A is saved and kept ends as B alone.
            if (replaced || !IsMovingFromHandToDiscard(card, skillCard)) {
                kept.push_back(card);
                continue;
            }
            replaced = true;
            // The condition is handled on every client, so this test keeps the power gain from
            // being requested more than once. It comes before the moves: where the amount is
            // derived from the scenes' LP, the skill card still counts on its scene.
            if (Support::IsOwnerClientOf(*this, skillCard)) {
                Support::OwnerSeizePower(*this);
            }
            if (TipMessageCollection* tips = GetTipMessageCollection()) {
                tips->OnVSScapegoatSkillStart(skillCard->GetRealType(), dynamic_cast<CardBase*>(card));
            }
            // Read before either move starts, because moving the card changes its pile history and
            // index 1 would then name another pile.
            ICardPileBase* previousPile = card->GetCardPile(1);
            Support::OwnerMoveToPileWithoutCallback(dynamic_cast<CardBase*>(skillCard), move.mTargetPile);
            Support::OwnerMoveToPileWithoutCallback(dynamic_cast<CardBase*>(card), previousPile);
        }
        // Cards that were not replaced stay in their former order. If nothing matched, kept holds
        // the same cards as before and the entry is in effect unchanged.
        move.mCardList = std::move(kept);
        if (replaced) {
            break;
        }
    }
}

// Registration makes the classes available to the skill registry, so a new hold skill needs its
// own line here.
PALACE_REGISTER_CLASS(SkillRegistry, VSProtectSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSSilentSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSScapegoatSkill)

} // namespace GameplayEngine::Cards
