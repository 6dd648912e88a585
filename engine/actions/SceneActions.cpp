/*
 * Carries the targeting, settlement and reward events of the scene piles as JSON content. The
 * maker fills the fields through Init, and Content writes them or reads them back by the same list
 * of keys. Where a key is optional, the reading branch also clears the field that the content
 * leaves out. The final reward keeps a second list, the player IDs taken from its records, and
 * goes to the player layer's hooks once it has been read.
 */
#include "engine/actions/SceneActions.h"

#include <utility>

#include "engine/actions/ActionObjectHooks.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {
namespace Actions {

// Three of these carry no content and therefore have no methods below: SceneTargetCancelled,
// SceneSettlementConfirmAction and ScenePileEndGameSkillFinishAction.
REGISTER_ENGINE_ACTION(ScenePileTargeted)
REGISTER_ENGINE_ACTION(SceneTargetCancelled)
REGISTER_ENGINE_ACTION(SceneSettlementAction)
REGISTER_ENGINE_ACTION(SceneSettlementConfirmAction)
REGISTER_ENGINE_ACTION(SettlementActivatorRewardAction)
REGISTER_ENGINE_ACTION(SceneEndGameRewardAction)
REGISTER_ENGINE_ACTION(VSCourtSettlementProcessAction)
REGISTER_ENGINE_ACTION(VSSceneFinalRewardAction)
REGISTER_ENGINE_ACTION(ScenePileEndGameSkillFinishAction)

void ScenePileTargeted::Init(bool isTargeted, const std::string& sourcePlayerID) {
    // A release needs no source, so only a targeting with an empty ID fails: (true, "") fails,
    // while (false, "") and (true, "p1") pass.
    QVException::ASSERT(!isTargeted || !sourcePlayerID.empty(),
                        "ScenePileTargeted: " + mTargetID + " is targeted without a source player");
    mIsTargeted = isTargeted;
    mSourcePlayerID = sourcePlayerID;
}

void ScenePileTargeted::Content(ContentIO& io) {
    // The flag must come first, because the branch below depends on the value just read.
    io.Flag("IsTargeted", mIsTargeted);
    if (mIsTargeted) {
        // Written whenever the flag is set; a targeting made without a source writes it empty.
        io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player, RefEmpty::Allowed);
    } else if (io.IsReading()) {
        // A released target names no source, whatever the content says.
        mSourcePlayerID.clear();
    }
}

void SceneSettlementAction::Init(int hpReward, const std::string& playerID, const std::string& sceneID) {
    mHPReward = hpReward;
    mPlayerID = playerID;
    mSceneID = sceneID;
}

void SceneSettlementAction::Content(ContentIO& io) {
    io.Int("HPReward", mHPReward);
    // On writing, HasPlayer decides whether the key appears at all; a settlement without a player
    // leaves it out instead of sending an empty reference.
    if (io.Present("PlayerID", HasPlayer())) {
        io.Ref("PlayerID", mPlayerID, RefKind::Player);
    } else if (io.IsReading()) {
        // HasPlayer judges by the text alone, so an old ID left here would pass for a rewarded
        // player.
        mPlayerID.clear();
    }
    io.Ref("SceneID", mSceneID, RefKind::Scene);
}

void SettlementActivatorRewardAction::Init(int hpReward, const std::string& playerID,
                                           const std::string& targetSceneID) {
    mHPReward = hpReward;
    mPlayerID = playerID;
    mTargetSceneID = targetSceneID;
}

void SettlementActivatorRewardAction::Content(ContentIO& io) {
    io.Int("HPReward", mHPReward);
    // The player is a fixed part of this content, not optional as in SceneSettlementAction.
    io.Ref("PlayerID", mPlayerID, RefKind::Player);
    io.Ref("TargetSceneID", mTargetSceneID, RefKind::Scene);
}

void SceneEndGameRewardAction::Init(const std::string& targetPlayerID, const std::string& targetSceneID,
                                    EndGameRewardType rewardType) {
    mTargetPlayerID = targetPlayerID;
    mTargetSceneID = targetSceneID;
    mRewardType = rewardType;
}

void SceneEndGameRewardAction::Content(ContentIO& io) {
    // The last two arguments are the first and last values of the enum, 0 and 1. A reward type
    // added after NoRewardHPEqual needs the last argument changed too.
    io.Enum("RewardType", mRewardType, EndGameRewardType::Normal, EndGameRewardType::NoRewardHPEqual);
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
    io.Ref("TargetSceneID", mTargetSceneID, RefKind::Scene);
}

void VSCourtSettlementProcessAction::Init(const std::string& discardCardID,
                                          const std::string& sourcePlayerID) {
    mDiscardCardID = discardCardID;
    mSourcePlayerID = sourcePlayerID;
}

void VSCourtSettlementProcessAction::Content(ContentIO& io) {
    // Empty is allowed because the player may confirm without discarding a card; the source player
    // gets no such allowance.
    io.Ref("DiscardCardID", mDiscardCardID, RefKind::Card, RefEmpty::Allowed);
    io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player);
}

void VSSceneFinalRewardAction::Init(std::vector<PlayerSceneRewardRecord> rewardedPlayers) {
    mRewardList = std::move(rewardedPlayers);
    // Clearing first keeps a second Init from appending to the old IDs. The loop has to read
    // mRewardList, since the parameter was moved away one line earlier.
    mRewardedPlayerList.clear();
    for (const PlayerSceneRewardRecord& player : mRewardList) {
        mRewardedPlayerList.push_back(player.mPlayerID);
    }
}

void VSSceneFinalRewardAction::Content(ContentIO& io) {
    io.List<PlayerSceneRewardRecord>(
        "PlayerList", mRewardList, [](ContentIO& entry, PlayerSceneRewardRecord& player) {
            entry.Ref("PlayerID", player.mPlayerID, RefKind::Player);
            entry.List<SceneRewardRecord>("SceneRewardList", player.mSceneRewardList,
                                          [](ContentIO& scene, SceneRewardRecord& reward) {
                                              scene.Ref("ID", reward.mSceneID, RefKind::Scene);
                                              scene.Int("Value", reward.mValue);
                                          });
        });
    // Reading replaces the records, so the ID list is rebuilt from them before the hook sees the
    // action. Records for p2 and then p1 give the list p2, p1.
    if (io.IsReading()) {
        mRewardedPlayerList.clear();
        for (const PlayerSceneRewardRecord& player : mRewardList) {
            mRewardedPlayerList.push_back(player.mPlayerID);
        }
        ActionObjectHooks::Get()->CheckFinalReward(*this);
    }
}

} // namespace Actions
} // namespace GameplayEngine
