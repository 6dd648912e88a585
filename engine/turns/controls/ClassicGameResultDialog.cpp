/*
 * Turns the final seats into one result row per player, plus the owner's win flag and summary
 * text. FindWinner picks the winner first, the loop compares each seat with it, and FinishResult
 * runs once the rows are in.
 */
#include "engine/turns/controls/ClassicGameResultDialog.h"

#include "engine/foundation/MessageReader.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

ClassicGameResultDialog::ClassicGameResultDialog(const std::string& id, IGameplayInstance* instance)
    : GameResultDialogBase(id, instance) {}

void ClassicGameResultDialog::SetResult(const std::vector<PlayerBase*>& players) {
    PlayerBase* winner = FindWinner(players);
    for (PlayerBase* player : players) {
        if (player == nullptr) {
            continue;
        }
        // Without a winner each row stays LOSER and the loop leaves mWinTag and mSummary
        // untouched.
        WinningStatus status = WinningStatus::LOSER;
        if (winner != nullptr && player == winner) {
            status = WinningStatus::WINNER;
            PlayerBase* ownerAlly = nullptr;
            // The owner may sit after the winner, so the whole list is searched. If the owner's
            // ally wins, the owner's row becomes ALLY_WINNER while mWinTag is true.
            for (PlayerBase* seat : players) {
                if (seat != nullptr && seat->IsOwner()) {
                    ownerAlly = seat->GetAllyPlayer();
                }
            }
            if (winner->IsOwner()) {
                mWinTag = true;
                mSummary = MessageReader::GetString("STRING_YOUR_WIN");
            } else if (ownerAlly != nullptr && winner == ownerAlly) {
                mWinTag = true;
                mSummary = MessageReader::GetString("STRING_YOUR_PARTNER_WIN", {GetPlayerName(winner)});
            } else {
                mWinTag = false;
                mSummary = MessageReader::GetString("STRING_PLAYER_WIN", {GetPlayerName(winner)});
            }
        } else if (winner != nullptr && player->GetAllyPlayer() == winner) {
            status = WinningStatus::ALLY_WINNER;
        }
        mPlayerResultList.push_back(MakeRow(player, status));
    }
    FinishResult();
}

} // namespace GameplayEngine
