#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

class ClassicModePlayer;
class PlayerBase;

namespace Cards {
class CardBase;
}

// A second, self-contained design of the computer players beside the live roll-out decisions: an
// expectimax-style search over compact models of a Classic match as the owner sees it. An action maps a
// state to weighted next states and may expand into child actions; the final states of an action are
// scored and combined into the same expectation and risk that the live path uses. Nothing in the live
// path builds these states or calls these actions.
//
// States and models are value snapshots: built from the live match once (under the engine-state mutex)
// and copied for every next state, so no operation here changes the live match except an action's
// Execute, which plays its move through the UI command stream.

class ACCardBase {
public:
    virtual ~ACCardBase() = default;
};

class ACClassicCard : public ACCardBase {
public:
    ACClassicCard(Cards::CardBase* card, int typeID) : mCard(card), mTypeID(typeID) {}

    Cards::CardBase* mCard = nullptr;
    int mTypeID = 0;
};

using ACCardDict = std::map<int, std::shared_ptr<ACClassicCard>>;

class ACPlayerBase {
public:
    virtual ~ACPlayerBase() = default;

    // Card index to card; copies share the card objects.
    ACCardDict mCardDict;
    // Copied along; no operation fills it.
    std::map<int, int> mKnownCards;
};

class ACClassicState;

class ACClassicPlayer : public ACPlayerBase {
public:
    ACClassicPlayer() = default;
    // Every hand card, the HP and TP values and the player, read from the live seat.
    explicit ACClassicPlayer(ClassicModePlayer* player);

    // The hand's hit-point worth: for the instance's owner the result of its real hand under the reveal
    // skills that apply; for any other seat the deck's static HP total times min(hand size, 2).
    int HandHP(IGameplayInstance* instance, const ACClassicState& state) const;

    int mPlayerHP = 0;
    int mPlayerTP = 0;
    ClassicModePlayer* mPlayer = nullptr;
};

class ACStateBase {
public:
    ACStateBase() = default;
    // The counts of the first deck description of the instance's Classic match; no description gives
    // empty maps.
    explicit ACStateBase(IGameplayInstance* instance);
    virtual ~ACStateBase() = default;

    // The type's new discard count.
    int AddToDiscard(int typeID, int count);
    bool IsDiscarded(int typeID) const;

    // Card type ID to count.
    std::map<int, int> mDeck;
    std::map<int, int> mDiscardPile;
    // The static record of every type ID the state has met, for the scores and the informer's table.
    std::map<int, const ClassicCardBaseInfo*> mTypeRecords;
};

class ACClassicState : public ACStateBase {
public:
    ACClassicState() = default;
    // The state of the instance's owner: the owner, its ally (when it has one) and the rivals in seat
    // order.
    explicit ACClassicState(IGameplayInstance* instance);

    // The model of that player (a rival first, then the ally, then the owner), or null.
    ACClassicPlayer* GetACPlayer(const PlayerBase* player);
    const ACClassicPlayer* GetACPlayer(const PlayerBase* player) const;

    ACClassicPlayer mOwner;
    std::optional<ACClassicPlayer> mAlly;
    std::vector<ACClassicPlayer> rivals;
};

struct ACStateProbability {
    std::shared_ptr<ACClassicState> mState;
    double mProb = 0.0;
};

using ACStateProbabilityList = std::vector<ACStateProbability>;

class ACActionBase;
using ACActionPtr = std::shared_ptr<ACActionBase>;
using ACActionList = std::vector<ACActionPtr>;

class ACActionBase : public GameBaseObject {
public:
    using GameBaseObject::GameBaseObject;

    virtual void Execute() = 0;
    virtual ACStateProbabilityList NextStates(const ACClassicState& state) = 0;
    // None for an action that does not expand; an empty list for one that expands into nothing.
    virtual std::optional<ACActionList> ChildActions(const ACClassicState& state) = 0;
    virtual std::string GetDebugInfo() = 0;
    virtual std::string GetClassName() const = 0;

    // Without children the next states; otherwise every child's final states from every next state,
    // weighted by both probabilities.
    ACStateProbabilityList FinalStates(const ACClassicState& state);
    // The expectation of the final states' scores, and their spread around the plain (unweighted) mean.
    double GetSE(const ACClassicState& state, IGameplayInstance* instance);
    double GetSR(const ACClassicState& state, IGameplayInstance* instance);
};

class ACPresentCardAction : public ACActionBase {
public:
    ACPresentCardAction(PlayerBase* player, int cardIndex, IGameplayInstance* instance);

    void Execute() override;
    // The owner's card at the index leaves the hand for the discard.
    ACStateProbabilityList NextStates(const ACClassicState& state) override;
    // An informer card expands into the informer's alternatives; any other card into nothing.
    std::optional<ACActionList> ChildActions(const ACClassicState& state) override;
    std::string GetDebugInfo() override;
    std::string GetClassName() const override { return "ACPresentCardAction"; }

    // One present action per card index of the owner's hand.
    static ACActionList SiblingActions(const ACClassicState& state, IGameplayInstance* instance);

    PlayerBase* mPlayer = nullptr;
    int mCardIndex = 0;
};

class ACEunuchSkillAction : public ACActionBase {
public:
    // The informer's guess table: card class to a tally.
    using GuessTable = std::map<std::string, int>;

    ACEunuchSkillAction(PlayerBase* owner, PlayerBase* target, CategoryName category,
                        IGameplayInstance* instance);

    void Execute() override;
    ACStateProbabilityList NextStates(const ACClassicState& state) override;
    std::optional<ACActionList> ChildActions(const ACClassicState&) override { return std::nullopt; }
    std::string GetDebugInfo() override;
    std::string GetClassName() const override { return "ACEunuchSkillAction"; }

    // For each rival holding a card, for each category of the instance's category icons in order.
    static ACActionList SiblingActions(const ACClassicState& state, IGameplayInstance* instance);
    // Per card class: +1 per deck entry, -1 per discard entry, -1 per card of the owner's hand.
    static GuessTable GuessDict(const ACClassicState& state);
    // The chance that a hand of that size holds at least one card of the class: 1 - (1 - a / t)^size.
    static double GuessProb(const GuessTable& table, const std::string& cardClass, int handSize);

    PlayerBase* mOwner = nullptr;
    PlayerBase* mTarget = nullptr;
    CategoryName mTargetCategory = CategoryName::UnknownCat;
    // The informer card's static record (level 1).
    const ClassicCardBaseInfo* mCardInfo = nullptr;
};

} // namespace GameplayEngine
