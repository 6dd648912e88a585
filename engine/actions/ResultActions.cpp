/*
 * Turns the end-of-match actions into JSON content and back. Each Content method lists its keys
 * once and serves both directions, with IsReading and IsWriting guarding the steps that belong to
 * one of them. The maker's values arrive through Init or a constructor and wait in public fields
 * until they are written. The two server results do more when read: the reveal passes itself to
 * the card layer's hooks once its fields are filled, and the match result rebuilds its per-player
 * list.
 */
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

void CountDownStartAction::Init(const std::string& veryLastPlayerID) {
    mVeryLastPlayerID = veryLastPlayerID;
}

void CountDownStartAction::Content(ContentIO& io) {
    // The ID goes through Ref with the player kind, not through Text, so it is handled as a
    // reference to a player.
    io.Ref("VeryLastPlayerID", mVeryLastPlayerID, RefKind::Player);
}

AssignCountdownLastPlayer::AssignCountdownLastPlayer(const std::string& managerID,
                                                     const std::string& veryLastPlayerID,
                                                     IGameplayInstance* instance)
    : ContentAction(managerID, instance), mCountdownLastPlayer(veryLastPlayerID) {}

void AssignCountdownLastPlayer::Content(ContentIO& io) {
    // This player ID travels as plain text, unlike the player reference in CountDownStartAction.
    io.Text("CountdownLastPlayer", mCountdownLastPlayer);
}

ClassicGameStateChange::ClassicGameStateChange(const std::string& managerID, const std::string& state,
                                               IGameplayInstance* instance)
    : ContentAction(managerID, instance), mCurrentState(state) {}

void ClassicGameStateChange::Content(ContentIO& io) {
    io.Text("CurrentState", mCurrentState);
}

void RevealPlayerCardAction::Init(std::vector<std::string> playerIDs) {
    // The list is taken by value and moved in, so a caller that gives up its own vector pays for
    // no copy.
    mPlayerList = std::move(playerIDs);
}

void RevealPlayerCardAction::Content(ContentIO& io) {
    io.TextList("PlayerIDList", mPlayerList);
}

const ClassicCardBaseInfo* RevealPlayerCardResultAction::GetHiddenCardInfo() const {
    // The fallback is chosen on each call and never stored, so mHiddenCardInfo still tells whether
    // there was a record.
    return mHiddenCardInfo != nullptr ? mHiddenCardInfo : ClassicCardBaseInfo::DEFAULT_CARD();
}

void RevealPlayerCardResultAction::Content(ContentIO& io) {
    if (io.Present("HiddenCardID", !mHiddenCardID.empty())) {
        io.Text("HiddenCardID", mHiddenCardID);
    } else if (io.IsReading()) {
        // Drops an ID held from before, so that a missing key reads as no hidden card.
        mHiddenCardID.clear();
    }
    io.CardRecord("HiddenCardType", "HiddenCardLevel", mHiddenCardInfo);
    io.List<RevealedPlayerRecord>(
        "PlayerList", mPlayerList, [](ContentIO& entry, RevealedPlayerRecord& player) {
            entry.Ref("playerID", player.mPlayerID, RefKind::Player);
            entry.List<CardObjectInfo>("cardList", player.mCardList,
                                       [](ContentIO& card, CardObjectInfo& object) {
                                           card.CardObject(object, CardKeyOrder::IndexTypeLevel);
                                       });
        });
    // The hooks come last because they receive the whole action and need the hidden card and the
    // player list filled. Writing skips them, so producing the JSON reveals nothing at the maker's
    // seat.
    if (io.IsReading()) {
        ActionObjectHooks::Get()->ApplyReveal(*this);
    }
}

// Searches the list from the front. The pointer leads into mPlayerResultDict and is good only
// until that list changes, for example when Content reads again and clears it.
const ResultSetProperty* ClassicGameResultAction::FindPlayerResult(const std::string& playerID) const {
    for (const auto& [id, result] : mPlayerResultDict) {
        if (id == playerID) {
            return &result;
        }
    }
    return nullptr;
}

namespace {
// One entry of the result list as it travels.
struct PlayerResultEntry {
    std::string mPlayerID;
    int mTotalHP = 0;
    int mTotalTP = 0;
    bool mIsWinner = false;
};
} // namespace

void ClassicGameResultAction::Content(ContentIO& io) {
    // List works on these flat entries in both directions: writing copies the stored pairs into
    // them, reading fills them and converts them below. A winner "p1" with 40 hit points and 3 TP
    // becomes playerID "p1", totalHP 40, totalTP 3, isWinner 1.
    std::vector<PlayerResultEntry> entries;
    if (io.IsWriting()) {
        for (const auto& [id, result] : mPlayerResultDict) {
            entries.push_back({id, result.mResultHP, result.mResultTP, result.mIsWinner});
        }
    }
    io.List<PlayerResultEntry>("PlayerList", entries, [](ContentIO& entry, PlayerResultEntry& result) {
        entry.Text("playerID", result.mPlayerID);
        entry.Int("totalHP", result.mTotalHP);
        entry.Int("totalTP", result.mTotalTP);
        entry.Flag("isWinner", result.mIsWinner);
    });
    if (!io.IsReading()) {
        return;
    }
    mPlayerResultDict.clear();
    // mPlayerResultDict is a vector and would accept a repeated player, so this set does the
    // duplicate test. With the IDs A, B, A the third insert reports false and the content is
    // refused.
    std::set<std::string> players;
    for (const PlayerResultEntry& entry : entries) {
        // A map from player to result set takes each player once.
        if (!players.insert(entry.mPlayerID).second) {
            io.Refuse(io.PathOf("PlayerList") + " holds two results for the player \"" + entry.mPlayerID +
                      "\"");
        }
        mPlayerResultDict.emplace_back(entry.mPlayerID,
                                       ResultSetProperty(entry.mTotalHP, entry.mTotalTP, entry.mIsWinner));
    }
}

} // namespace Actions
} // namespace GameplayEngine
