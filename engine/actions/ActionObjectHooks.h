#pragma once

#include <memory>
#include <string>

namespace GameplayEngine {

class IGameplayInstance;

namespace Actions {

class MatchInitAction;
class AddCardAction;
class HideCardAction;
class RevealPlayerCardResultAction;
class RectifyResultAction;
class VSSceneFinalRewardAction;

// The engine objects that some received actions build or change while they are read: the seats, cards,
// deck records and scene piles of a match set-up, the cards of an added-card action, the face-down card
// of a hidden-card action, and the cards that a reveal or a Rectify result turns face up. Those classes
// belong to the card, pile and player layers, which sit above the actions; so each reader first checks
// and keeps the content as typed records, and then hands the action to the installed hooks, which build
// or change the objects from those records. The same applies to the two values a writer takes from the
// running match (the owner's current phase, the statistics JSON).
//
// Without installed hooks the readers keep their records and build nothing, which is what the action
// layer's own tests rely on. The layer that owns the objects installs its hooks once at start-up.
class ActionObjectHooks {
public:
    virtual ~ActionObjectHooks() = default;

    // After a match-init or reconnect content was read: create the players with their hands (in the
    // order of the seat records) into mPlayerList, the deck-composition records into mCardCountInfoList,
    // and the scene piles into mScenePileList.
    virtual void BuildMatchInit(MatchInitAction& action) { (void)action; }
    // After an added-card content was read: for cards given by a player, remove the card of the same ID
    // from its current owner's hand and delete it; create one client card per record for the receiving
    // player (the action's target) into mNewCardList.
    virtual void BuildAddedCards(AddCardAction& action) { (void)action; }
    // After a hidden-card content naming a card was read: create the face-down card into mHiddenCard.
    virtual void BuildHiddenCard(HideCardAction& action) { (void)action; }
    // After a reveal result was read: every listed face-down hand card takes its record; visible cards
    // and indexes the player does not hold are left alone.
    virtual void ApplyReveal(RevealPlayerCardResultAction& action) { (void)action; }
    // After a Rectify result was read: build the discard results; a listed face-down card takes its
    // record, a visible card of another type ID logs "TypeID mismatch! From Action {0}, Actual {1}".
    virtual void ApplyRectifyResult(RectifyResultAction& action) { (void)action; }

    // After a VS final reward was read: each seat computes the rewards itself, so for every listed scene
    // reward an assertion error is logged when the scene is not among the player's end-game reward scenes
    // or when "Value" differs from the reward of the scene's end-game skill here; the local values stand.
    virtual void CheckFinalReward(VSSceneFinalRewardAction& action) { (void)action; }

    // The class name of the current phase of the instance's owner seat, or "" when there is none.
    // PlayerSkipSkillAction writes it.
    virtual std::string GetOwnerCurrentPhaseName(IGameplayInstance* instance) {
        (void)instance;
        return {};
    }
    // The JSON text of the instance's match statistics component, or "" when there is none.
    // OwnerTurnReportAction sends it.
    virtual std::string GetMatchStatsJson(IGameplayInstance* instance) {
        (void)instance;
        return {};
    }

    // The installed hooks; never null (the plain hooks above when none are installed).
    static std::shared_ptr<ActionObjectHooks> Get();
    // Installs hooks (null puts the plain ones back) and returns the previous ones, so a test can put
    // them back afterwards.
    static std::shared_ptr<ActionObjectHooks> Install(std::shared_ptr<ActionObjectHooks> hooks);
};

} // namespace Actions
} // namespace GameplayEngine
