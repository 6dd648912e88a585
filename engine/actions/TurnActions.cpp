/*
 * Implements the turn and phase reports, the owner's turn report and the player actions of a turn.
 * The turn and phase reports share one fixed target, so their constructors take only the game
 * instance and Init adds the class name. Content methods serve both reading and writing. Two
 * actions collect live state through the hooks, at different moments: the owner's report when Init
 * runs, the skill skip when its content is written.
 */
#include "engine/actions/TurnActions.h"

#include <nlohmann/json.hpp>

#include "engine/actions/ActionObjectHooks.h"
#include "engine/foundation/Constants.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"

namespace GameplayEngine {
namespace Actions {

REGISTER_ENGINE_ACTION(TurnStartAction)
REGISTER_ENGINE_ACTION(TurnEndAction)
REGISTER_ENGINE_ACTION(PhaseStartAction)
REGISTER_ENGINE_ACTION(PhaseEndAction)
REGISTER_ENGINE_ACTION(OwnerTurnReportAction)
REGISTER_ENGINE_ACTION(PlayerTurnProcessAction)
REGISTER_ENGINE_ACTION(PlayerTurnStartAction)
REGISTER_ENGINE_ACTION(PlayerTurnEndAction)
REGISTER_ENGINE_ACTION(PlayerDirectTurnEndAction)
REGISTER_ENGINE_ACTION(PlayerDrawCardAction)
REGISTER_ENGINE_ACTION(PlayerChooseTradeAction)
REGISTER_ENGINE_ACTION(PlayerChooseDrawCardAction)
REGISTER_ENGINE_ACTION(PlayerChoosePresentAction)
REGISTER_ENGINE_ACTION(PlayerSkipTradeAction)
REGISTER_ENGINE_ACTION(PlayerSkipSkillAction)
REGISTER_ENGINE_ACTION(PlayerReviveAction)
REGISTER_ENGINE_ACTION(PlayerHighlight)
REGISTER_ENGINE_ACTION(PlayerTargeted)
REGISTER_ENGINE_ACTION(EnterStarterPrepareAction)
REGISTER_ENGINE_ACTION(PlayerConnectionChangeAction)
REGISTER_ENGINE_ACTION(ResetPlayerCardStateAction)
REGISTER_ENGINE_ACTION(SeizePowerAction)
REGISTER_ENGINE_ACTION(GameArchiveAction)

// ---- turn and phase reports ----

TurnStartAction::TurnStartAction(IGameplayInstance* instance)
    : ContentAction(std::string(Constants::TURN_PHASE_INFO), instance) {}
void TurnStartAction::Init(const std::string& turnClassName) {
    mCurrentTurn = turnClassName;
}
// The turn travels as a class name, under the same key that TurnEndAction uses.
void TurnStartAction::Content(ContentIO& io) {
    io.Text("CurrentTurn", mCurrentTurn);
}

TurnEndAction::TurnEndAction(IGameplayInstance* instance)
    : ContentAction(std::string(Constants::TURN_PHASE_INFO), instance) {}
void TurnEndAction::Init(const std::string& turnClassName) {
    mCurrentTurn = turnClassName;
}
void TurnEndAction::Content(ContentIO& io) {
    io.Text("CurrentTurn", mCurrentTurn);
}

PhaseStartAction::PhaseStartAction(IGameplayInstance* instance)
    : ContentAction(std::string(Constants::TURN_PHASE_INFO), instance) {}
void PhaseStartAction::Init(const std::string& phaseClassName) {
    mCurrentPhase = phaseClassName;
    // Of the four turn and phase reports, only this one writes a log line in its Init.
    ActionLogInfo(*this, "PhaseStartAction:" + phaseClassName);
}
void PhaseStartAction::Content(ContentIO& io) {
    io.Text("CurrentPhase", mCurrentPhase);
}

PhaseEndAction::PhaseEndAction(IGameplayInstance* instance)
    : ContentAction(std::string(Constants::TURN_PHASE_INFO), instance) {}
void PhaseEndAction::Init(const std::string& phaseClassName) {
    mCurrentPhase = phaseClassName;
}
void PhaseEndAction::Content(ContentIO& io) {
    io.Text("CurrentPhase", mCurrentPhase);
}

// ---- OwnerTurnReportAction ----

void OwnerTurnReportAction::Init() {
    // Starts as an empty array, so a report made without a base game or a math object still
    // carries the array that Content demands on reading.
    JsonValue seeds(nlohmann::ordered_json::array());
    // GetMath is asked only when there is a base game; a null result from either leaves the seeds
    // empty.
    if (QVMath* math = GetBaseGame() != nullptr ? GetMath() : nullptr) {
        seeds = JsonValue(math->GetRandSeedsJson());
    }
    // Passes both values to the other Init, so collected statistics go through the same parsing as
    // those handed in by a caller.
    Init(seeds, ActionObjectHooks::Get()->GetMatchStatsJson(GetBaseGame()));
}

void OwnerTurnReportAction::Init(const JsonValue& randSeeds, const std::string& statsJsonText) {
    mRandSeeds = randSeeds;
    if (statsJsonText.empty()) {
        // The statistics are inserted as JSON, so an empty text would leave the content without a
        // value; the server reads an empty array as "no statistics".
        mStatsComp = JsonValue(nlohmann::ordered_json::array());
        return;
    }
    // The last argument turns parse exceptions off, so bad text comes back as a discarded value
    // and can be reported below with the text itself. The text {"a":1} is accepted, while {"a": is
    // discarded and throws.
    nlohmann::ordered_json stats = nlohmann::ordered_json::parse(statsJsonText, nullptr, false);
    if (stats.is_discarded()) {
        throw QVException("OwnerTurnReportAction: the match statistics are not JSON: " + statsJsonText);
    }
    mStatsComp = JsonValue(stats);
}

void OwnerTurnReportAction::Content(ContentIO& io) {
    io.Raw("RandSeeds", mRandSeeds);
    // The type can be checked only after Raw has read the value. On writing the seeds go out as
    // they are.
    if (io.IsReading() && !mRandSeeds.Get().is_array()) {
        io.Refuse(io.PathOf("RandSeeds") + " must be an array");
    }
    // Null statistics are written as an empty array, the same form Init gives to an empty text.
    // The array is a local value, so writing leaves mStatsComp null.
    if (io.IsWriting() && mStatsComp.IsNull()) {
        JsonValue empty(nlohmann::ordered_json::array());
        io.Raw("StatsComp", empty);
        return;
    }
    io.Raw("StatsComp", mStatsComp);
}

// ---- PlayerTurnProcessAction ----

PlayerTurnProcessAction::PlayerTurnProcessAction(const std::string& playerID, IGameplayInstance* instance,
                                                 TurnBindFunctions event, ArgumentList arguments)
    : ClientInternalAction(playerID, instance), mTurnBindFunction(event),
      mArgumentList(std::move(arguments)) {
    // Logged when the action is constructed, not when the turn event is processed.
    ActionLogInfo(*this, "TurnProcess with " + TurnBindFunctionsName(event));
}

// ---- actions with content ----

void PlayerDrawCardAction::Init(int cardCount) {
    mCardCount = cardCount;
}
void PlayerDrawCardAction::Content(ContentIO& io) {
    io.Int("CardCount", mCardCount, 1);
}

// Works on a local copy of the phase, so that writing never changes mCurrentPhase. The owner's
// current phase takes precedence and the field is the fallback: with A in the field and B from the
// hooks, B is written; with an empty text from the hooks, A is written.
void PlayerSkipSkillAction::Content(ContentIO& io) {
    std::string phase = mCurrentPhase;
    if (io.IsWriting()) {
        // Asked at the moment of writing, so the content names the phase the owner is in then, not
        // the one in which the action was made.
        std::string ownerPhase = ActionObjectHooks::Get()->GetOwnerCurrentPhaseName(GetBaseGame());
        if (!ownerPhase.empty()) {
            phase = std::move(ownerPhase);
        }
    }
    io.Text("CurrentPhase", phase);
    // Only reading stores the phase in the field.
    if (io.IsReading()) {
        mCurrentPhase = phase;
    }
}

void PlayerReviveAction::Init(std::vector<CardRawInfo> discardCards) {
    mDiscardCardList = std::move(discardCards);
}

void PlayerReviveAction::Content(ContentIO& io) {
    // Each discarded card travels as its ID plus a card record spread over the two keys "Type" and
    // "Level".
    io.List<CardRawInfo>("DiscardCardList", mDiscardCardList, [](ContentIO& card, CardRawInfo& info) {
        card.Text("ID", info.mCardID);
        card.CardRecord("Type", "Level", info.mCardInfo);
    });
}

void PlayerTargeted::Init(bool isTargeted, const std::string& sourcePlayerID) {
    mIsTargeted = isTargeted;
    mSourcePlayerID = sourcePlayerID;
}

void PlayerTargeted::Content(ContentIO& io) {
    io.Flag("IsTargeted", mIsTargeted);
    // The constant true writes the key for a release as well, whereas ScenePileTargeted writes its
    // source only while the flag is set. On reading, the key may be missing.
    if (io.Present("SourcePlayerID", true)) {
        // Empty must be allowed, because a release can come without a source and Init accepts any
        // combination of flag and player.
        io.Ref("SourcePlayerID", mSourcePlayerID, RefKind::Player, RefEmpty::Allowed);
    }
}

void PlayerConnectionChangeAction::Init(int newStatus) {
    mNewStatus = newStatus;
}
void PlayerConnectionChangeAction::Content(ContentIO& io) {
    // The status is carried as a bare integer; no meaning is attached to its values here.
    io.Int("NewStatus", mNewStatus);
}

void ResetPlayerCardStateAction::Init(const std::string& targetPlayerID, int stateResetPoint) {
    mTargetPlayerID = targetPlayerID;
    mStateResetPoint = stateResetPoint;
}

void ResetPlayerCardStateAction::Content(ContentIO& io) {
    // The player whose cards are reset is named in the content, apart from the action's own target
    // ID.
    io.Ref("TargetPlayerID", mTargetPlayerID, RefKind::Player);
    io.Int("StateResetPoint", mStateResetPoint);
}

void SeizePowerAction::Init(const std::string& playerID, int hpReward) {
    mPlayerID = playerID;
    mHPReward = hpReward;
}

void SeizePowerAction::Content(ContentIO& io) {
    // The rewarded player is likewise content, independent of the action's target.
    io.Ref("PlayerID", mPlayerID, RefKind::Player);
    io.Int("HPReward", mHPReward);
}

// The target is a fixed constant, so the maker supplies only the instance. As a ToServerOnlyAction
// it is addressed to no client and cannot be built from an envelope.
GameArchiveAction::GameArchiveAction(IGameplayInstance* instance)
    : ToServerOnlyAction(std::string(Constants::GAME_ARCHIVE_ACTION), instance) {}

} // namespace Actions
} // namespace GameplayEngine
