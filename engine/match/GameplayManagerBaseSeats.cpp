// The parts of the match manager that read seats and the result dialog.
#include "engine/match/GameplayManagerBase.h"

#include <nlohmann/json.hpp>

#include "engine/actions/TurnBindFunctions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/SkillBase.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/SkillPhaseBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/GameResultDialogBase.h"

namespace GameplayEngine {

// Once a seat is stored, its flag is not read again, so a later change of IsOwner does not alter
// the answer.
PlayerBase* GameplayManagerBase::GetOwner() {
    if (mOwnerPlayer != nullptr) {
        return mOwnerPlayer;
    }
    // Every owner found is stored, so with several the last one wins; none leaves nothing stored and the
    // next call searches again.
    for (PlayerBase* seat : mPlayerList) {
        if (seat->IsOwner()) {
            mOwnerPlayer = seat;
        }
    }
    return mOwnerPlayer;
}

std::vector<TurnPhaseRecord> GameplayManagerBase::GetOwnerCurrentTurnPhaseHistory() {
    std::vector<TurnPhaseRecord> records;
    PlayerBase* owner = GetOwner();
    const std::vector<PlayerBase::PhasePtr>* history =
        owner != nullptr ? owner->GetCurrentTurnPhaseHistory() : nullptr;
    // Covers both cases at once: no owner seat, and an owner that has no history to give.
    if (history == nullptr) {
        return records;
    }
    for (const PlayerBase::PhasePtr& phase : *history) {
        // Empty entries are skipped, so the result can be shorter than the history and an index in
        // one need not match the other.
        if (!phase) {
            continue;
        }
        TurnPhaseRecord record;
        record.mIdentity = phase.get();
        record.mClassName = phase->GetClassName();
        // The interface alone decides the flag. Card and skill are then checked separately, so a
        // record can be marked as a card-skill phase and still have an empty card ID or a null
        // skill.
        if (const auto* skillPhase = dynamic_cast<const IVSCardSkillInterface*>(phase.get())) {
            record.mIsCardSkillPhase = true;
            if (Cards::CardBase* card = skillPhase->GetSourceCard()) {
                record.mSourceCardID = card->GetPropertyID();
            }
            if (Cards::SkillBase* skill = skillPhase->GetSourceSkill()) {
                // Only the address is kept, unlike the copied strings above; the skill's info must
                // outlive the record.
                record.mSourceSkill = &skill->GetSkillInfo();
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Seats are compared by address, not by property ID. A null argument, or a seat that is not in the
// list, gives back the whole list.
std::vector<PlayerBase*> GameplayManagerBase::GetOtherPlayers(const PlayerBase* seat) const {
    std::vector<PlayerBase*> others;
    for (PlayerBase* candidate : mPlayerList) {
        if (candidate != seat) {
            others.push_back(candidate);
        }
    }
    return others;
}

// Searches afresh on each call, unlike GetOwner, so it follows a starter flag that moves to
// another seat.
PlayerBase* GameplayManagerBase::GetStarter() const {
    PlayerBase* starter = nullptr;
    for (PlayerBase* seat : mPlayerList) {
        if (seat->GetIsStarter()) {
            starter = seat;
        }
    }
    return starter;
}

CardDeckProperty* GameplayManagerBase::GetCardDeck() {
    if (mCardDeck == nullptr) {
        GELogger()->Error("mCardDeck is null!");
    }
    return mCardDeck;
}

void GameplayManagerBase::ShowResult() {
    for (PlayerBase* seat : mPlayerList) {
        seat->ShowResult();
    }
}

nlohmann::ordered_json GameplayManagerBase::ToJsonData() {
    nlohmann::ordered_json snapshot = nlohmann::ordered_json::object();
    snapshot["RandSeed"] = 1;
    snapshot["CurrentTurnCount"] = mCurrentTurn.load();
    // Stays empty when there is no last player, so the snapshot carries the "CountdownLastPlayer"
    // key either way.
    std::string lastPlayerID;
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    if (mVeryLastPlayer != nullptr) {
        lastPlayerID = mVeryLastPlayer->GetPropertyID();
    }
    for (PlayerBase* seat : mPlayerList) {
        players.push_back(seat->ToJsonData());
    }
    snapshot["CountdownLastPlayer"] = lastPlayerID;
    snapshot["PlayerList"] = std::move(players);
    return snapshot;
}

void GameplayManagerBase::WaitForShowResult() {
    GELogger()->Debug("***** Trigger WaitForShowResult *****");
    QVException::ASSERT(!mWaitCallback, "WaitForShowResult: a result wait is already pending!");
    // The dialog receives the seats before the countdown starts; ShowResultDialog later only shows
    // it and reads its summary.
    if (mGameResultDialog != nullptr) {
        mGameResultDialog->SetResult(mPlayerList);
    }
    mWaitCallback = [this] { ShowResultDialog(); };
    // With 3, Update returns false on three passes (3 to 2, 1, 0) and runs the callback on the
    // fourth; 0 or less runs it on the first.
    mUpdateTicks = QVSettings::GAME_WAIT_RESULT_TIME.load();
    // Joins the loop last: a pass that found no callback and the initial count of -1 would end the
    // wait at once, showing nothing.
    AddToUpdateLoopComponentDict();
}

void GameplayManagerBase::ShowResultDialog() {
    std::string summary;
    if (mGameResultDialog != nullptr) {
        mGameResultDialog->SetShow(true);
        summary = mGameResultDialog->mSummary;
    }
    // The owner seat is told of the result even when there is no dialog.
    if (PlayerBase* owner = GetOwner()) {
        owner->TurnProcess(TurnBindFunctions::OnGameResultGenerated, nullptr, true);
    }
    GELogger()->Debug("***** Show GameResultDialog: " + summary);
}

} // namespace GameplayEngine
