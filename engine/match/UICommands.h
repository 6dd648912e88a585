#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

// The engine's only input: one command per user action, each naming its target component by property
// ID. A command runs the target's own handler on the calling thread (the main thread, a computer-support
// thread, a script or replay runner), then hands what the handler queued to the instance's shared queues.
//
// Commands of the player's own (bOnlyDuringConnectedState true) are dropped while the owner seat is not
// connected and are written to the replay log. The engine's own commands (computer players, scripts,
// replays) pass neither the gate nor the recording, with one exception: what the owner seat's computer
// support decides is recorded too, marked as such ("ComputerSupport": true), because a replay cannot play
// it again. Support weighs its moves by roll-outs and real-time pauses, which land differently in a second
// run, so a replaying instance starts no support of its own and plays the recorded decisions instead
// (SetOwnerMovesFromRecording). A command that arrives before the match is set up (no match manager, no
// owner seat yet) is refused with a log line. The click throttle belongs to the buttons, not to this
// stream; it spares a computer's decisions (IsComputerDecision).
//
// A command whose target is missing or whose handler fails is reported (the QVException's log and error
// flag, and a line naming the command) and goes no further; nothing is thrown to the calling thread, and
// the actions that thread had queued are still handed to the shared queues.
class UICommands : public GameBaseObject {
public:
    // The body of a command: (target ID, argument list or null).
    using CallCommandFn = std::function<void(const std::string& targetID, const QVArgList* args)>;

    explicit UICommands(IGameplayInstance* instance);
    ~UICommands() override;

    // Whether the player's commands are written to the replay log: when "PVE_REPLAY_PLAYER_ID" names this
    // instance; otherwise never for a computer instance, and for any other unless the client replays.
    bool IsRecordingFromUICommand() const;

    void OnCardDiscard(const std::string& targetID, bool bOnlyDuringConnectedState,
                       const QVArgList* args = nullptr);
    void OnTurnEndClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                          const QVArgList* args = nullptr);
    void OnAISupportClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                            const QVArgList* args = nullptr);
    void OnCardSelected(const std::string& targetID, bool bOnlyDuringConnectedState,
                        const QVArgList* args = nullptr);
    void OnCardUnSelected(const std::string& targetID, bool bOnlyDuringConnectedState,
                          const QVArgList* args = nullptr);
    void OnTradeButtonClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                              const QVArgList* args = nullptr);
    void OnGameArchiveRequired(const std::string& targetID, bool bOnlyDuringConnectedState,
                               const QVArgList* args = nullptr);
    void OnChoosePresentOrTrade_PresentClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                                               const QVArgList* args = nullptr);
    void OnChoosePresentOrTrade_TradeClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                                             const QVArgList* args = nullptr);
    void OnChooseTradeClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                              const QVArgList* args = nullptr);
    void OnChooseDrawCardClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                                 const QVArgList* args = nullptr);
    void OnReturnCardClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                             const QVArgList* args = nullptr);
    void OnPlayerTargeted(const std::string& targetID, bool bOnlyDuringConnectedState,
                          const QVArgList* args = nullptr);
    void OnPresentCardClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                              const QVArgList* args = nullptr);
    void OnGameSpeedClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                            const QVArgList* args = nullptr);
    void OnToggleCharacIcon(const std::string& targetID, bool bOnlyDuringConnectedState,
                            const QVArgList* args = nullptr);
    void OnOKBtnClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                        const QVArgList* args = nullptr);
    void OnBtnClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                      const QVArgList* args = nullptr);
    void OnDismissBtnClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                             const QVArgList* args = nullptr);
    void OnConfirmBtnClicked(const std::string& targetID, bool bOnlyDuringConnectedState,
                             const QVArgList* args = nullptr);
    void OnPlayerConnectionChange(const std::string& targetID, bool bOnlyDuringConnectedState,
                                  const QVArgList* args = nullptr);
    void OnUIInstructorEnd(const std::string& targetID, bool bOnlyDuringConnectedState,
                           const QVArgList* args = nullptr);
    void OnSceneTargeted(const std::string& targetID, bool bOnlyDuringConnectedState,
                         const QVArgList* args = nullptr);
    void OnSceneUnTargeted(const std::string& targetID, bool bOnlyDuringConnectedState,
                           const QVArgList* args = nullptr);
    void OnCardMovedToPile(const std::string& targetID, bool bOnlyDuringConnectedState,
                           const QVArgList* args = nullptr);
    void OnSeizePowerPressed(const std::string& targetID, bool bOnlyDuringConnectedState,
                             const QVArgList* args = nullptr);
    void OnSeizePowerConfirmed(const std::string& targetID, bool bOnlyDuringConnectedState,
                               const QVArgList* args = nullptr);
    void OnSeizePowerDisableDirectEndTurn(const std::string& targetID, bool bOnlyDuringConnectedState,
                                          const QVArgList* args = nullptr);

    // Whether the owner seat's moves come from a recording: set for a replay (the test bed's replay road
    // sets it). Such an instance starts no computer support for its owner; the recorded support decisions
    // play its moves. A replay that leaves it off runs support of its own and passes over the recorded
    // decisions, so each move is played once.
    void SetOwnerMovesFromRecording(bool fromRecording) { mOwnerMovesFromRecording.store(fromRecording); }
    bool AreOwnerMovesFromRecording() const;

    // Whether the command being made on the calling thread is a computer's decision rather than a
    // person's click: on a computer-support thread, or inside a ComputerDecisionScope (a replay playing a
    // recorded support decision).
    static bool IsComputerDecision();
    class ComputerDecisionScope {
    public:
        ComputerDecisionScope();
        ~ComputerDecisionScope();
        ComputerDecisionScope(const ComputerDecisionScope&) = delete;
        ComputerDecisionScope& operator=(const ComputerDecisionScope&) = delete;
    };

    // The key that marks a recorded computer-support decision in a "Call" record's content.
    static constexpr const char* COMPUTER_SUPPORT_KEY = "ComputerSupport";
    // A support decision also records the match generator's state [x, y, z, w] at the moment it was made:
    // support draws from the match generator (a random target, say) and a replay, which runs no support,
    // would otherwise fall behind by those draws and deal every later draw differently.
    static constexpr const char* RAND_STATE_KEY = "RandState";

    // A batch of outgoing actions ended: a record for the replay (subject to the recording choice, not to
    // the connection gate). The action queues call it with "All".
    void OnServerQueueFlush(const std::string& targetID);

    void InvokeCommand(const CallCommandFn& body, const std::string& commandName, const std::string& targetID,
                       const QVArgList* args, bool bOnlyDuringConnectedState);
    // {"Call", "TargetID", "Args"} as a "Call" record of the replay log, stamped with the current tick;
    // a computer-support decision also carries "ComputerSupport": true and the generator's "RandState".
    void WriteCommandLog(const std::string& commandName, const std::string& targetID, const QVArgList* args,
                         bool computerSupport = false);

    // The content object WriteCommandLog writes (texts, bools and integers of the list; others left out).
    static nlohmann::ordered_json BuildCommandRecord(const std::string& commandName,
                                                     const std::string& targetID, const QVArgList* args,
                                                     bool computerSupport = false);

private:
    // The component registered under the ID as T; a missing ID or another class raises QVException.
    template <class T>
    T* Require(const std::string& targetID, const char* className) const;

    mutable std::once_flag mRecordChoiceOnce;
    mutable bool mRecordFromUICommand = true;
    std::atomic<bool> mOwnerMovesFromRecording{false};
};

} // namespace GameplayEngine
