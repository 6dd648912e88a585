#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ai/ACScriptedCommands.h"
#include "engine/ai/AIClientManager.h"
#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {

class ScenePileBase;

namespace Cards {
class CardBase;
}

// The candidate decisions that computer-supported phases hand to the decision core. Each is one concrete
// move of the deciding player and scores itself: the informer by a formula on the hand prediction, the
// present-card decisions by five look-ahead roll-outs of the move.
//
// How a phase offers them (on its computer-support thread, reading the match under the engine-state
// mutex, never holding it while MakeDecision runs):
//   std::vector<ACDecisionPtr> candidates = ...one decision per move...;
//   ACDecisionPtr chosen = AIPhaseChoices::CoreOf(manager)->MakeDecision(owner, candidates);
//   if (auto present = std::dynamic_pointer_cast<ACPresentCardDecision>(chosen)) { ...play it... }
//   else { ...the phase's plain computer-support move (no choice)... }
// The chosen decision's fields (mTargetPlayer/mTargetCategory, mCardToPresent, mCardPresentList) are
// what the phase plays; the scripted lists serve only the roll-outs.

// The informer's choice: which opponent to name and which category to guess.
class ACInformerStartDecision : public ACDecisionBase {
public:
    ACInformerStartDecision(PlayerBase* targetPlayer, CategoryName targetCategory, PlayerBase* player,
                            IGameplayInstance* instance);

    // The category's value, weighed by how likely the target holds a card of it: sure with two confirmed
    // cards, otherwise by its expected count, the risk growing as that count falls below 1. A prediction
    // without an estimate gives an invalid score.
    DecisionScore Evaluate(AIPredictionManager* predictionManager) override;
    std::string GetDebugStrImpl() override;

    PlayerBase* mTargetPlayer = nullptr;
    CategoryName mTargetCategory = CategoryName::UnknownCat;
};

// Names a target only; it keeps the default score and no phase makes it.
class ACInformerChoosePlayerDecision : public ACDecisionBase {
public:
    ACInformerChoosePlayerDecision(PlayerBase* targetPlayer, PlayerBase* player, IGameplayInstance* instance);
    std::string GetDebugStrImpl() override;

    PlayerBase* mTargetPlayer = nullptr;
};

// A decision with a fixed score, for test-bed checks of the probabilities.
class ACSimpleTestDecision : public ACDecisionBase {
public:
    ACSimpleTestDecision(const std::string& decisionID, double expectation, double risk, PlayerBase* player,
                         IGameplayInstance* instance);
    std::string GetDebugStrImpl() override { return mDecisionID; }

    std::string mDecisionID;
};

// Shared by the two present-card decisions: roll-outs of the move (five unless the look-ahead setting says
// otherwise), each scored as the change of every seat's score from the start to the end of the roll-out,
// signed by side.
class ACLookAheadDecisionBase : public ACDecisionBase {
public:
    static constexpr int ROLL_OUT_COUNT = 5;
    // The setting that bounds the roll-outs of one candidate: fewer make a choice cheaper and coarser
    // (one gives no risk value), and 0 or below turns the look-ahead off, so that every candidate is
    // worth the same and the choice draws evenly among them.
    static constexpr const char* ROLL_OUT_COUNT_SETTING = "AI_LOOK_AHEAD_COUNT";
    // The number of roll-outs per candidate: the setting, ROLL_OUT_COUNT when it is not set.
    static int RollOutCount();

    using ACDecisionBase::ACDecisionBase;

    // Seat ID to score, from a start or result JSON.
    using SeatScores = std::vector<std::pair<std::string, int>>;
    virtual SeatScores GetPlayerScoresFromJson(const nlohmann::ordered_json& json) = 0;
    // +1 for the deciding player's side, -1 for the others.
    virtual int SeatSign(const std::string& playerID) = 0;

    ACScriptedCommandLists mCACommandList;

protected:
    // The roll-outs (RollOutCount of them): their values averaged (SE) with their population variance
    // (SR); a failed roll-out makes the score (0, 0, valid) whatever came before, and so does a look-ahead
    // that is turned off.
    DecisionScore EvaluateByRollOuts(AIPredictionManager* predictionManager);
    // The value of one roll-out; a start seat that the result lacks is asserted and skipped.
    double RollOutValue(const nlohmann::ordered_json& start, const nlohmann::ordered_json& result);
    // The deciding instance's turn, read once when the decision is made.
    int32_t CurrentTurn() const;
};

// In a Classic turn: present this hand card next, or (none) present nothing.
class ACPresentCardDecision : public ACLookAheadDecisionBase {
public:
    static std::atomic<int32_t> mFakeIndexCounter;

    ACPresentCardDecision(Cards::CardBase* cardToPresent, PlayerBase* player, IGameplayInstance* instance);

    // Without a trustworthy deck record no roll-out can deal the hidden cards: presenting nothing then
    // scores 10 and a card 0. Otherwise the roll-outs.
    DecisionScore Evaluate(AIPredictionManager* predictionManager) override;
    std::string GetDebugStrImpl() override;
    SeatScores GetPlayerScoresFromJson(const nlohmann::ordered_json& json) override;
    int SeatSign(const std::string& playerID) override;

    Cards::CardBase* mCardToPresent = nullptr;

private:
    void BuildCommandLists();
};

// One planned VS placement: this card onto this scene pile.
class VSCardPresentInfo {
public:
    VSCardPresentInfo(Cards::CardBase* cardToPresent, ScenePileBase* targetScenePile)
        : mCardToPresent(cardToPresent), mTargetScenePile(targetScenePile) {}

    // "[" + the card's debug text + " - " + the scene pile's debug text + "]".
    std::string GetDebugInfo() const;

    Cards::CardBase* mCardToPresent = nullptr;
    ScenePileBase* mTargetScenePile = nullptr;
};

// In a VS turn: place these cards, in order, then seize power (fewer than two placements) or end.
class ACVSPresentCardDecision : public ACLookAheadDecisionBase {
public:
    static std::atomic<int32_t> mFakeIndexCounter;

    ACVSPresentCardDecision(std::vector<VSCardPresentInfo> cardPresentList, PlayerBase* player,
                            bool isCountDown, IGameplayInstance* instance);

    DecisionScore Evaluate(AIPredictionManager* predictionManager) override;
    std::string GetDebugStrImpl() override;
    // Hand and hit points per seat, then each scene's shares: hit and loyalty points, the scene's value
    // for a seat that leads it, a bonus for a rival about to settle it, and the fresh cards' skills. A
    // scene entry naming a seat that "PlayerList" lacks raises a QVException.
    SeatScores GetPlayerScoresFromJson(const nlohmann::ordered_json& json) override;
    int SeatSign(const std::string& playerID) override;

    std::vector<VSCardPresentInfo> mCardPresentList;
    bool mIsCountDown = false;

private:
    void BuildCommandLists();
};

} // namespace GameplayEngine
