#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/cards/CardClientData.h"
#include "engine/cards/CardCommonData.h"
#include "engine/cards/CardMoveInfo.h"
#include "engine/cards/ICard.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/Registry.h"

namespace GameplayEngine {

class PlayerBase;

namespace Cards {

class PresentSkill;

// The client card: a component registered under "Card_<index>" in its gameplay instance, which the
// screen binds to and actions target. A card never moves itself; piles move it and the card keeps the
// history of the piles it entered. Its data core (record, add-ons, states, history) is a CardCommonData.
//
// Every concrete card class takes the same four constructor arguments and is created by name through
// CardRegistry ("GameplayEngine.Cards." + the card table's class name), so the registry owns the object
// (KeyDictHandler::Create). A face-down swap makes a new object under the same property ID: the old one
// leaves the registry first (SelfDelete keeps it alive, so pointers held elsewhere do not dangle), then
// the new one registers and takes the dynamic data over.
//
// Threads. Changes run on the engine thread while actions are digested. The requests OnSelected(true),
// OnUnSelected(true) and OnDiscarded may run on the thread of a user or computer-support command; they
// only read flags and queue actions, so the flags they read are atomic.
class CardBase : public ComponentBase, public ICard {
public:
    enum class PresentStatus { CannotPresent = 0, PresentWithoutSkill = 1, PresentWithSkill = 2 };

    using RegistryFactorySignature = CardBase*(const std::string& ID, IGameplayInstance* instance,
                                               const nlohmann::ordered_json& cardData, PlayerBase* owner);

    CardBase(const std::string& ID, IGameplayInstance* instance, const nlohmann::ordered_json& cardData,
             PlayerBase* owner);
    ~CardBase() override;

    // A CardDiscardAction applies the discard, CardSelected and CardUnSelected apply the selection; every
    // other action goes to the component base (highlights).
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    bool Update() override { return false; }
    // After the component's own checks, the first of "mDoDiscard", "mCardOwnerID" and "HasState" that the
    // dictionary holds is tested (LOCAL_TEST).
    void ValidateAttributes(const nlohmann::ordered_json& dict) override;

    // ICard.
    const std::string& GetPropertyID() const override { return propertyID; }
    std::string GetRealType() const override;
    std::string GetDebugStr() const override;
    int GetCardLevel() const override;
    CardCommonData& GetCardCommonData() override { return mCardCommonData; }
    const CardCommonData& GetCardCommonData() const override { return mCardCommonData; }
    const ClassicCardBaseInfo* GetCardBaseInfo() const override { return mCardCommonData.GetCardInfo(); }
    IPlayerBase* GetOwner() const override;
    ICardPileBase* GetCardPile(int countFromLast) const override;
    const ResultSetProperty* GetResultSet() const override { return mCardCommonData.GetResultSet(); }
    void ShowResult(const std::vector<IRevealSkill*>& revealSkillList) override;
    void AddCardState(CardState state, CardStateResetPoint resetPoint, int cycleCount) override;
    void ResetCardState(CardStateResetPoint cardStateResetPoint) override;
    bool HasState(CardState state) const override { return mCardCommonData.HasState(state); }
    void AddCardHP(int HP) override;
    void SetCardHP(int HP) override;
    int GetCardHP(int& HP) const override { return mCardCommonData.GetCardHP(HP); }
    void AddCardLP(int LP) override;
    void SetCardLP(int LP) override;
    int GetCardLP(int& LP) const override { return mCardCommonData.GetCardLP(LP); }
    VSPostEnterPileSkill* GetVSPostEnterSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) override;
    VSPreLeavePileSkill* GetVSPreLeaveSceneSkill(ICardPileBase* fromPile, ICardPileBase* toPile) override;
    void AddToNewPile(ICardPileBase* cardPile) override;

    // Selection: with initiative only a CardSelected / CardUnSelected action is queued (digested here and
    // sent); without it (the action digested) the flag changes.
    virtual void OnSelected(bool initiative);
    virtual void OnUnSelected(bool initiative);
    // The discard request: a CardDiscardAction for this card, queued for digestion and, unless internal
    // only, for sending. A card whose discard is under way or done raises a QVException.
    virtual void OnDiscarded(bool isInternalOnly, const ClassicCardBaseInfo* cardInfo);
    // The discard applied: the discard flag, the record of a face-down card, the owner's rule, the
    // match's graveyard and the tip.
    virtual void OnDiscardedInternal(bool isInternalOnly, const ClassicCardBaseInfo* cardInfo);

    // The card's present skill: the first countdown present skill when asked for one and the card has
    // one, else its first other present skill; null when it has none.
    PresentSkill* GetPresentSkill(bool getCountdownSkill);
    // A single-target present skill decides whether presenting the card uses the skill now.
    void CheckPresentStatus(PlayerBase* sourcePlayer);

    // Arms the move-end callback of the card's current pile on every instance; only the instance whose
    // owner seat owns the card starts the move (with server broadcast).
    void OwnerMoveToPile(ICardPileBase* targetPile, CardMoveEndCallBack cardMoveEndCallBack);

    // The record revealed in place; the card keeps its class, index, owner, add-ons and states.
    void SetCardInfo(const ClassicCardBaseInfo* cardInfo);
    // Takes another card object's dynamic data and its client data (a face-down swap).
    void CopyDynamicData(CardBase& fromCard);
    // The discard pile's reset: add-ons 0 and no states.
    void ClearDynamicStates();
    std::shared_ptr<CardClientData> GetCardClientData() const;
    void SetCardClientData(std::shared_ptr<CardClientData> data);

    // The state of the card as the screen and the rules read it. Setting the selectable or discardable
    // flag or the owner, and changing the selection, present status or discard flag, marks a render
    // update; the hidden-discard flag changes without one.
    bool GetSelected() const { return mSelected.load(); }
    bool GetIsSelectable() const { return mIsSelectable.load(); }
    void SetIsSelectable(bool selectable);
    bool GetIsDiscardable() const { return mIsDiscardable.load(); }
    void SetIsDiscardable(bool discardable);
    PresentStatus GetPresentStatus() const { return mPresentStatus.load(); }
    void SetPresentStatus(PresentStatus status);
    bool GetIsHidden() const { return mIsHidden.load(); }
    void SetIsHidden(bool hidden) { mIsHidden.store(hidden); }
    PlayerBase* GetCardOwner() const { return mCardOwner.load(); }
    // Also clears the selection.
    void SetCardOwner(PlayerBase* owner);
    bool GetDoDiscard() const;
    // Also sets the highlight to the same value.
    void SetDoDiscard(bool doDiscard);
    int GetCardIndex() const { return mCardCommonData.GetCardIndex(); }

protected:
    void SetSelected(bool selected);

private:
    std::atomic<bool> mSelected{false};
    std::atomic<bool> mIsSelectable{false};
    std::atomic<bool> mIsDiscardable{false};
    std::atomic<PresentStatus> mPresentStatus{PresentStatus::PresentWithSkill};
    std::atomic<bool> mIsHidden{false};
    std::atomic<PlayerBase*> mCardOwner{nullptr};
    CardCommonData mCardCommonData;
    // Replaced only by a swap on the engine thread; the lock lets a command thread read it meanwhile.
    mutable std::mutex mClientDataLock;
    std::shared_ptr<CardClientData> mCardClientData;
};

// The registry of card classes by full name ("GameplayEngine.Cards." + class name). Its factories hand
// the new card to the instance's component registry, which owns it; Create gives null for an unknown
// or abstract name, and when the instance has no component registry.
using CardRegistry = Registry<CardBase>;

namespace CardRegistration {
// Points the card table reader's class check at the card registry: a card table row must name a card
// class that can be created. Done once at start-up by the card classes' registration; tests that
// cleared the check call it to put it back.
void InstallCardClassExistsHook();
} // namespace CardRegistration

} // namespace Cards
} // namespace GameplayEngine

// Registers a concrete card class with CardRegistry under "GameplayEngine.Cards." + its name. Put it
// once in the class's .cpp, at file scope; the class must be in namespace GameplayEngine::Cards.
#define REGISTER_CARD_CLASS(ClassName)                                                                       \
    PALACE_REGISTER_CLASS_WITH(                                                                              \
        ::GameplayEngine::Cards::CardRegistry, ::GameplayEngine::Cards::ClassName,                           \
        [](const std::string& ID, ::GameplayEngine::IGameplayInstance* instance,                             \
           const nlohmann::ordered_json& cardData,                                                           \
           ::GameplayEngine::PlayerBase* owner) -> ::GameplayEngine::Cards::CardBase* {                      \
            return ::GameplayEngine::KeyDictHandler::Create<::GameplayEngine::Cards::ClassName>(             \
                ID, instance, cardData, owner);                                                              \
        })

// Names an abstract card base in the registry, so derivation questions about it can be answered.
#define REGISTER_CARD_BASE(ClassName)                                                                        \
    PALACE_REGISTER_ABSTRACT(::GameplayEngine::Cards::CardRegistry, ::GameplayEngine::Cards::ClassName)
