/*
 * Builds the result rows and the summary text of a finished match from the list of players. The
 * base class picks the winner first, then one pass marks each row and compares HP, and
 * FinishResult runs last because it needs the rows, summary and win tag already filled.
 */
#include "engine/turns/controls/VSGameResultDialog.h"

#include "engine/foundation/HP.h"
#include "engine/foundation/MessageReader.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

namespace {

// A player without an HP object counts as 0, so it can still be compared.
int CurrentHP(const PlayerBase* player) {
    return player->GetPlayerHP() != nullptr ? player->GetPlayerHP()->GetValue() : 0;
}

} // namespace

VSGameResultDialog::VSGameResultDialog(const std::string& id, IGameplayInstance* instance)
    : GameResultDialogBase(id, instance) {}

void VSGameResultDialog::SetResult(const std::vector<PlayerBase*>& players) {
    PlayerBase* winner = FindWinner(players);
    bool anyPlayer = false;
    bool allEqual = true;
    int firstHP = 0;
    for (PlayerBase* player : players) {
        if (player == nullptr) {
            continue;
        }
        if (!anyPlayer) {
            anyPlayer = true;
            firstHP = CurrentHP(player);
        }
        WinningStatus status = WinningStatus::LOSER;
        if (winner != nullptr && player == winner) {
            status = WinningStatus::WINNER;
            if (winner->IsOwner()) {
                mWinTag = true;
                mSummary = MessageReader::GetString("STRING_YOUR_WIN");
            } else {
                mWinTag = false;
                mSummary = MessageReader::GetString("STRING_PLAYER_WIN", {GetPlayerName(winner)});
            }
        }
        mPlayerResultList.push_back(MakeRow(player, status));
        allEqual = allEqual && CurrentHP(player) == firstHP;
    }
    // The tie text is appended, so a win text set in the loop stays in front of it. Players at 20
    // and 20 tie; 20 and 19 do not.
    if (anyPlayer && allEqual) {
        mSummary += MessageReader::GetString("STRING_GAME_RESULT_TIE");
    }
    FinishResult();
}

} // namespace GameplayEngine
