#pragma once

#include <string>
#include <vector>

#include "engine/actions/ActionContent.h"
#include "engine/actions/NormalAction.h"

namespace GameplayEngine {
namespace Actions {

// The VS board's scene piles are targeted by skills, settle when enough hit points lie on them, reward
// the players who placed them, and pay out their end-game rewards. All classes here are normal actions.

// A scene pile (the target) is targeted or released. Content {"IsTargeted": flag, "SourcePlayerID": the
// targeting player, written only when the flag is 1}.
class ScenePileTargeted : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // A targeting without a source player logs an assertion error.
    void Init(bool isTargeted, const std::string& sourcePlayerID);

    bool mIsTargeted = false;
    std::string mSourcePlayerID;

protected:
    void Content(ContentIO& io) override;
};

// The scene-targeting dialog's skip button (the target is the dialog). No content.
class SceneTargetCancelled : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// A scene pile (the target) settles. Content {"HPReward": int, "PlayerID": the rewarded player, only when
// there is one, "SceneID": the scene pile}.
class SceneSettlementAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // An empty player ID for none.
    void Init(int hpReward, const std::string& playerID, const std::string& sceneID);

    bool HasPlayer() const { return !mPlayerID.empty(); }

    int mHPReward = 0;
    std::string mPlayerID;
    std::string mSceneID;

protected:
    void Content(ContentIO& io) override;
};

// The settlement confirm button; the target is the owner's player ID. No content.
class SceneSettlementConfirmAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// The Harem settlement skill (the target) rewards the activating player. Content {"HPReward",
// "PlayerID", "TargetSceneID"}.
class SettlementActivatorRewardAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(int hpReward, const std::string& playerID, const std::string& targetSceneID);

    int mHPReward = 0;
    std::string mPlayerID;
    std::string mTargetSceneID;

protected:
    void Content(ContentIO& io) override;
};

// A scene's end-game skill (the target) starts its reward. Content {"RewardType": an EndGameRewardType,
// "TargetPlayerID", "TargetSceneID"}.
class SceneEndGameRewardAction : public ContentAction<NormalAction> {
public:
    enum class EndGameRewardType { Normal = 0, NoRewardHPEqual = 1 };

    using ContentAction::ContentAction;
    void Init(const std::string& targetPlayerID, const std::string& targetSceneID,
              EndGameRewardType rewardType);

    EndGameRewardType mRewardType = EndGameRewardType::Normal;
    std::string mTargetPlayerID;
    std::string mTargetSceneID;

protected:
    void Content(ContentIO& io) override;
};

// The court card select OK button; the target is the Court settlement skill. Content {"DiscardCardID":
// card ID or empty for none, "SourcePlayerID"}.
class VSCourtSettlementProcessAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& discardCardID, const std::string& sourcePlayerID);

    std::string mDiscardCardID;
    std::string mSourcePlayerID;

protected:
    void Content(ContentIO& io) override;
};

// One scene of a player's end-game rewards and its reward hit points.
struct SceneRewardRecord {
    std::string mSceneID;
    int mValue = 0;
};

// One rewarded player of the final reward, with its scenes.
struct PlayerSceneRewardRecord {
    std::string mPlayerID;
    std::vector<SceneRewardRecord> mSceneRewardList;
};

// The VS match manager decides the result. Content {"PlayerList": [{"PlayerID", "SceneRewardList":
// [{"ID": scene pile ID, "Value": int}]}]}. Each seat computes the rewards itself: the content only
// confirms them, and a difference is logged by the seat's check (the player layer's hooks).
class VSSceneFinalRewardAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // Every rewarded player in order, each with its end-game reward scenes and their reward hit points.
    void Init(std::vector<PlayerSceneRewardRecord> rewardedPlayers);

    std::vector<PlayerSceneRewardRecord> mRewardList;
    // The players of the content, in order.
    std::vector<std::string> mRewardedPlayerList;

protected:
    void Content(ContentIO& io) override;
};

// A scene pile's end-game skill has finished. Nothing makes or handles it. No content.
class ScenePileEndGameSkillFinishAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

} // namespace Actions
} // namespace GameplayEngine
