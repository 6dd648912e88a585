#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/turns/controls/DialogBase.h"

namespace GameplayEngine {

class PlayerBase;

// The end-of-match result that the screen shows: whether the local player's side won, a summary text and
// one row per player. The match manager fills it once, from the players' result sets, when the match
// ends, and shows it a few ticks later. Filled and read on the engine thread (the screen reads it under
// the engine-state mutex).
class GameResultDialogBase : public DialogBase {
public:
    // One player's row.
    struct PlayerResult {
        enum class WinningStatus { LOSER = 0, ALLY_WINNER = 1, WINNER = 2 };

        PlayerResult(std::string playerID, int totalHP, int settlementBonusHP, WinningStatus winningStatus);

        // "{0}/{1}": the player's own HP (the total less the bonus) and the bonus.
        std::string GetDetailedHPResult() const;

        // The player's property ID.
        std::string mPlayerID;
        // The result HP.
        int mTotalHP = 0;
        // The part of the result HP that settlements gave.
        int mSettlementBonusHP = 0;
        WinningStatus mWinningStatus = WinningStatus::LOSER;
    };
    using WinningStatus = PlayerResult::WinningStatus;

    // The dismiss button registers as ID + "_dismissbtn".
    GameResultDialogBase(const std::string& id, IGameplayInstance* instance);
    ~GameResultDialogBase() override;

    // Appends one row per player, in the order given, and sets the win tag and the summary.
    virtual void SetResult(const std::vector<PlayerBase*>& players) = 0;

    const std::vector<PlayerResult>& GetPlayerResults() const { return mPlayerResultList; }
    bool GetWinTag() const { return mWinTag; }
    const std::string& GetSummaryString() const { return mSummary; }
    DialogDismissButton* GetDismissButton() const { return mDismiss; }

    // The component's checks, then "mWinTag" (read as a truth value) against the win tag.
    void ValidateAttributes(const nlohmann::ordered_json& attributes) override;

    DialogDismissButton* mDismiss = nullptr;
    std::vector<PlayerResult> mPlayerResultList;
    bool mWinTag = false;
    std::string mSummary;

protected:
    // The first player whose result set marks a winner; null, with the assertion "winnerPlayer is null!
    // Something wrong with ResultSet", when there is none.
    static PlayerBase* FindWinner(const std::vector<PlayerBase*>& players);
    // The row of a player from its result set (zeros, with an assertion, when it has none).
    static PlayerResult MakeRow(PlayerBase* player, WinningStatus status);
    // The display name of a player: the tip service's name for it, or its ID.
    std::string GetPlayerName(const PlayerBase* player) const;
    // The dismiss button is shown and a render update marked; the dialog itself is shown later.
    void FinishResult();
};

} // namespace GameplayEngine
