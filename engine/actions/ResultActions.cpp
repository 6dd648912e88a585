#include "engine/actions/ResultActions.h"

#include <set>
#include <utility>

#include "engine/actions/ActionObjectHooks.h"
#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(CountDownStartAction)
REGISTER_ENGINE_ACTION(AssignCountdownLastPlayer)
REGISTER_ENGINE_ACTION(ClassicGameStateChange)
REGISTER_ENGINE_ACTION(ClassicGameResultQueryAction)
REGISTER_ENGINE_ACTION(RevealPlayerCardAction)
REGISTER_ENGINE_ACTION(RevealPlayerCardResultAction)
REGISTER_ENGINE_ACTION(ClassicGameResultAction)

void CountDownStartAction::Init(const std::string& veryLastPlayerID) { mVeryLastPlayerID = veryLastPlayerID; }

void CountDownStartAction::Content(ContentIO& io) {
    io.Ref("VeryLastPlayerID", mVeryLastPlayerID, RefKind::Player);
}

AssignCountdownLastPlayer::AssignCountdownLastPlayer(const std::string& managerID,
                                                     const std::string& veryLastPlayerID,
                                                     IGameplayInstance* instance)
    : ContentAction(managerID, instance), mCountdownLastPlayer(veryLastPlayerID) {}

void AssignCountdownLastPlayer::Content(ContentIO& io) { io.Text("CountdownLastPlayer", mCountdownLastPlayer); }

ClassicGameStateChange::ClassicGameStateChange(const std::string& managerID, const std::string& state,
                                               IGameplayInstance* instance)
    : ContentAction(managerID, instance), mCurrentState(state) {}

void ClassicGameStateChange::Content(ContentIO& io) { io.Text("CurrentState", mCurrentState); }

void RevealPlayerCardAction::Init(std::vector<std::string> playerIDs) { mPlayerList = std::move(playerIDs); }

void RevealPlayerCardAction::Content(ContentIO& io) { io.TextList("PlayerIDList", mPlayerList); }

const ClassicCardBaseInfo* RevealPlayerCardResultAction::GetHiddenCardInfo() const {
    return mHiddenCardInfo != nullptr ? mHiddenCardInfo : ClassicCardBaseInfo::DEFAULT_CARD();
}

void RevealPlayerCardResultAction::Content(ContentIO& io) {
    if (io.Present("HiddenCardID", !mHiddenCardID.empty())) {
        io.Text("HiddenCardID", mHiddenCardID);
    } else if (io.IsReading()) {
        mHiddenCardID.clear();
    }
    io.CardRecord("HiddenCardType", "HiddenCardLevel", mHiddenCardInfo);
    io.List<RevealedPlayerRecord>("PlayerList", mPlayerList, [](ContentIO& entry, RevealedPlayerRecord& player) {
        entry.Ref("playerID", player.mPlayerID, RefKind::Player);
        entry.List<CardObjectInfo>("cardList", player.mCardList, [](ContentIO& card, CardObjectInfo& object) {
            card.CardObject(object, CardKeyOrder::IndexTypeLevel);
        });
    });
    if (io.IsReading()) {
        ActionObjectHooks::Get()->ApplyReveal(*this);
    }
}

const PlayerResultRecord* ClassicGameResultAction::FindPlayerResult(const std::string& playerID) const {
    for (const PlayerResultRecord& result : mPlayerResultDict) {
        if (result.mPlayerID == playerID) {
            return &result;
        }
    }
    return nullptr;
}

void ClassicGameResultAction::Content(ContentIO& io) {
    io.List<PlayerResultRecord>("PlayerList", mPlayerResultDict, [](ContentIO& entry, PlayerResultRecord& result) {
        entry.Text("playerID", result.mPlayerID);
        entry.Int("totalHP", result.mTotalHP);
        entry.Int("totalTP", result.mTotalTP);
        entry.Flag("isWinner", result.mIsWinner);
    });
    if (io.IsReading()) {
        std::set<std::string> players;
        for (const PlayerResultRecord& result : mPlayerResultDict) {
            if (!players.insert(result.mPlayerID).second) {
                io.Refuse(io.PathOf("PlayerList") + " holds two results for the player \"" + result.mPlayerID + "\"");
            }
        }
        ActionObjectHooks::Get()->BuildGameResult(*this);
    }
}

} // namespace Actions
} // namespace GameplayEngine
