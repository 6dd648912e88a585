#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/actions/ActionContent.h"
#include "engine/actions/BroadCastOnlyAction.h"
#include "engine/actions/ClientInternalAction.h"
#include "engine/actions/NormalAction.h"
#include "engine/actions/ServerCheckAction.h"
#include "engine/actions/ToServerOnlyAction.h"
#include "engine/actions/TurnBindFunctions.h"
#include "engine/actions/TurnPhaseInfoActionBase.h"

namespace GameplayEngine {
namespace Actions {

// The actions that report and drive the flow of turns. Each names its target by property ID: a player's
// ID, "TurnPhaseInfo" for the turn and phase reports, the match manager's registration ID, or
// "GameArchiveAction". What the target does with them belongs to the target's class.

// ---- turn and phase reports (to the server; in a client only their listeners hear them) ----

// Sent, then digested, at every turn start. Content {"CurrentTurn": class name of the starting turn}.
class TurnStartAction : public ContentAction<TurnPhaseInfoActionBase> {
public:
    using ContentAction::ContentAction;
    // Made by the turn machinery, addressed to "TurnPhaseInfo".
    explicit TurnStartAction(IGameplayInstance* instance);
    // The class name of the turn (ClassNameOf(turn)).
    void Init(const std::string& turnClassName);

    std::string mCurrentTurn;

protected:
    void Content(ContentIO& io) override;
};

// Sent, then digested, at every turn end. Content {"CurrentTurn": class name of the ending turn}.
class TurnEndAction : public ContentAction<TurnPhaseInfoActionBase> {
public:
    using ContentAction::ContentAction;
    explicit TurnEndAction(IGameplayInstance* instance);
    void Init(const std::string& turnClassName);

    std::string mCurrentTurn;

protected:
    void Content(ContentIO& io) override;
};

// Sent, then digested, when a phase starts; the match manager listens to it. Content {"CurrentPhase"}.
class PhaseStartAction : public ContentAction<TurnPhaseInfoActionBase> {
public:
    using ContentAction::ContentAction;
    explicit PhaseStartAction(IGameplayInstance* instance);
    // The class name of the phase; logs "PhaseStartAction:{0}".
    void Init(const std::string& phaseClassName);

    std::string mCurrentPhase;

protected:
    void Content(ContentIO& io) override;
};

// Sent, then digested, when a phase ends. Content {"CurrentPhase": class name of the ending phase}.
class PhaseEndAction : public ContentAction<TurnPhaseInfoActionBase> {
public:
    using ContentAction::ContentAction;
    explicit PhaseEndAction(IGameplayInstance* instance);
    void Init(const std::string& phaseClassName);

    std::string mCurrentPhase;

protected:
    void Content(ContentIO& io) override;
};

// ---- player reports ----

// The owner's client reports its random state and statistics at every turn start, right after its
// TurnStartAction. The server keeps the content as the seat's turn record and returns it as "TurnSpec"
// on reconnect. Content {"RandSeeds": [x, y, z, w], "StatsComp": the statistics JSON as it is, or []
// when the statistics text is empty}.
class OwnerTurnReportAction : public ContentAction<ToServerOnlyAction> {
public:
    // The target is the owner's player ID.
    using ContentAction::ContentAction;

    // Takes both values from the instance at the time of the call: the match generator's state words
    // and the statistics component's JSON text.
    void Init();
    // The same with given values. A statistics text that is not JSON raises a QVException.
    void Init(const JsonValue& randSeeds, const std::string& statsJsonText);

    // The JSON array of the four generator state words.
    JsonValue mRandSeeds;
    // The statistics JSON (an empty array when there were none).
    JsonValue mStatsComp;

protected:
    void Content(ContentIO& io) override;
};

// A turn event delivered as an action: the owner seat's TurnProcess queues it for a later digestion pass
// of its own instance. It is never sent, so it has no content; it carries the event and the event's
// argument list (engine objects of any type).
class PlayerTurnProcessAction : public ClientInternalAction {
public:
    using ArgumentList = TurnArgumentList;

    using ClientInternalAction::ClientInternalAction;
    // The target is the player's ID. Logs "TurnProcess with {0}" with the event's name.
    PlayerTurnProcessAction(const std::string& playerID, IGameplayInstance* instance, TurnBindFunctions event,
                            ArgumentList arguments);

    TurnBindFunctions mTurnBindFunction = TurnBindFunctions::None;
    ArgumentList mArgumentList;
};

// A seat's turn starts (server-checked). No content.
class PlayerTurnStartAction : public ServerCheckAction {
public:
    using ServerCheckAction::ServerCheckAction;
};

// A seat's turn ends (server-checked); the match manager counts the turn on it. No content.
class PlayerTurnEndAction : public ServerCheckAction {
public:
    using ServerCheckAction::ServerCheckAction;
};

// A seat ends its turn at once. No content.
class PlayerDirectTurnEndAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// A seat asks the server for cards; answered with an AddCardAction. Content {"CardCount": int}, 1 unless
// set.
class PlayerDrawCardAction : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    void Init(int cardCount);

    int mCardCount = 1;

protected:
    void Content(ContentIO& io) override;
};

// The owner chooses to trade (by the trade option button). No content.
class PlayerChooseTradeAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// The owner chooses to draw (by the draw-or-trade button). No content.
class PlayerChooseDrawCardAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// The owner chooses to present (by the present-or-trade button). No content.
class PlayerChoosePresentAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// A Classic player skips the trade. No content.
class PlayerSkipTradeAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// A skill phase is skipped; it ends the running skill phase on every client. Content {"CurrentPhase"}:
// the writer puts the class name of the writing instance's owner's current phase at the moment of
// writing (the value read, or "", when the instance has no owner phase to name).
class PlayerSkipSkillAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;

    std::string mCurrentPhase;

protected:
    void Content(ContentIO& io) override;
};

// A dying Classic owner revives with the cards of its discard dictionary. Content {"DiscardCardList":
// [{"ID": card ID, "Type": class name, "Level": int}]}, one entry per card in the dictionary's order.
class PlayerReviveAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    // One entry per card, in order, each with its ID and current record.
    void Init(std::vector<CardRawInfo> discardCards);

    std::vector<CardRawInfo> mDiscardCardList;

protected:
    void Content(ContentIO& io) override;
};

// A player is highlighted; no engine component makes it, a player that receives it reacts. No content.
class PlayerHighlight : public BroadCastOnlyAction {
public:
    using BroadCastOnlyAction::BroadCastOnlyAction;
};

// A player is targeted or released on the targeting player's own initiative. The target is the targeted
// player. Content {"IsTargeted": flag, "SourcePlayerID": the targeting player}; the source is always
// written and read when present.
class PlayerTargeted : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(bool isTargeted, const std::string& sourcePlayerID);

    bool mIsTargeted = false;
    std::string mSourcePlayerID;

protected:
    void Content(ContentIO& io) override;
};

// The Classic starter enters its preparation. No content.
class EnterStarterPrepareAction : public NormalAction {
public:
    using NormalAction::NormalAction;
};

// The owner's connection status changes (by the computer-support button). Content {"NewStatus": int,
// a ConnectionStatus value}.
class PlayerConnectionChangeAction : public ContentAction<NormalAction> {
public:
    using ContentAction::ContentAction;
    void Init(int newStatus);
    template <class Status, std::enable_if_t<std::is_enum_v<Status>, int> = 0>
    void Init(Status newStatus) {
        Init(static_cast<int>(newStatus));
    }

    // The ConnectionStatus value.
    int mNewStatus = 0;

protected:
    void Content(ContentIO& io) override;
};

// The owner's card states are reset at a reset point. The target is the VS match manager. Content
// {"TargetPlayerID": player ID, "StateResetPoint": int, a CardStateResetPoint value}.
class ResetPlayerCardStateAction : public ContentAction<ToServerOnlyAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& targetPlayerID, int stateResetPoint);
    template <class Point, std::enable_if_t<std::is_enum_v<Point>, int> = 0>
    void Init(const std::string& targetPlayerID, Point stateResetPoint) {
        Init(targetPlayerID, static_cast<int>(stateResetPoint));
    }

    std::string mTargetPlayerID;
    // The CardStateResetPoint value.
    int mStateResetPoint = 0;

protected:
    void Content(ContentIO& io) override;
};

// The owner seizes power. The target is the VS match manager. Content {"PlayerID", "HPReward": int}.
class SeizePowerAction : public ContentAction<ServerCheckAction> {
public:
    using ContentAction::ContentAction;
    void Init(const std::string& playerID, int hpReward);

    std::string mPlayerID;
    int mHPReward = 0;

protected:
    void Content(ContentIO& io) override;
};

// The UI command stream asks for the match to be archived. Target "GameArchiveAction"; no content.
class GameArchiveAction : public ToServerOnlyAction {
public:
    using ToServerOnlyAction::ToServerOnlyAction;
    explicit GameArchiveAction(IGameplayInstance* instance);
};

} // namespace Actions
} // namespace GameplayEngine
