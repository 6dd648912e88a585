#include "engine/turns/controls/GameResultDialogBase.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

namespace {

constexpr const char* DISMISS_BUTTON_SUFFIX = "_dismissbtn";

// A script's expected truth value: a JSON truth value, a number (not 0 is true) or the texts "true" and
// "1" in any letter case.
bool ReadTruthValue(const nlohmann::ordered_json& value) {
    const QVArg arg = ComponentAttributeTable::ValueFromJson(value);
    if (arg.IsBool()) {
        return arg.AsBool();
    }
    if (arg.IsInteger()) {
        return arg.AsInt64() != 0;
    }
    if (arg.IsDouble()) {
        return arg.AsDouble() != 0.0;
    }
    std::string text = arg.AsString();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "true" || text == "1";
}

} // namespace

// ---- PlayerResult ----

GameResultDialogBase::PlayerResult::PlayerResult(std::string playerID, int totalHP, int settlementBonusHP,
                                                 WinningStatus winningStatus)
    : mPlayerID(std::move(playerID)), mTotalHP(totalHP), mSettlementBonusHP(settlementBonusHP),
      mWinningStatus(winningStatus) {}

std::string GameResultDialogBase::PlayerResult::GetDetailedHPResult() const {
    return QVString::Format("{0}/{1}", {mTotalHP - mSettlementBonusHP, mSettlementBonusHP});
}

// ---- GameResultDialogBase ----

GameResultDialogBase::GameResultDialogBase(const std::string& id, IGameplayInstance* instance)
    : DialogBase(id, instance) {
    mDismiss = CreateOwnedButton<DialogDismissButton>(id + DISMISS_BUTTON_SUFFIX, instance, this);
}

GameResultDialogBase::~GameResultDialogBase() = default;

PlayerBase* GameResultDialogBase::FindWinner(const std::vector<PlayerBase*>& players) {
    for (PlayerBase* player : players) {
        if (player != nullptr && player->GetResultSet() != nullptr && player->GetResultSet()->mIsWinner) {
            return player;
        }
    }
    QVException::ASSERT(false, "winnerPlayer is null! Something wrong with ResultSet");
    return nullptr;
}

GameResultDialogBase::PlayerResult GameResultDialogBase::MakeRow(PlayerBase* player, WinningStatus status) {
    const ResultSetProperty* result = player->GetResultSet();
    if (result == nullptr) {
        QVException::ASSERT(false, "Player {0} has no result set", player->GetID());
        return PlayerResult(player->GetID(), 0, 0, status);
    }
    return PlayerResult(player->GetID(), result->mResultHP, result->mResultHP - result->mSelfHP, status);
}

std::string GameResultDialogBase::GetPlayerName(const PlayerBase* player) const {
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        return tips->GetPlayerName(player);
    }
    return player->GetID();
}

void GameResultDialogBase::FinishResult() {
    mDismiss->Activate(true);
    NeedsRenderUpdate();
}

void GameResultDialogBase::ValidateAttributes(const nlohmann::ordered_json& attributes) {
    DialogBase::ValidateAttributes(attributes);
    if (!attributes.is_object() || !attributes.contains("mWinTag")) {
        return;
    }
    const bool expected = ReadTruthValue(attributes["mWinTag"]);
    QVException::LOCAL_TEST(expected == mWinTag,
                            QVString::Format("Error Component {0} Validation Failed, mWinTag, Expected {1}, "
                                             "Actual {2}",
                                             {propertyID, expected, mWinTag}));
}

} // namespace GameplayEngine
