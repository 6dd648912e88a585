#pragma once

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
// connected and are written to the replay log; the engine's own commands (computer support, computer
// players, replays) pass neither the gate nor the recording. A command that arrives before the match is
// set up (no match manager, no owner seat yet) is refused with a log line. The click throttle belongs to
// the buttons, not to this stream.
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

    // A batch of outgoing actions ended: a record for the replay (subject to the recording choice, not to
    // the connection gate). The action queues call it with "All".
    void OnServerQueueFlush(const std::string& targetID);

    void InvokeCommand(const CallCommandFn& body, const std::string& commandName, const std::string& targetID,
                       const QVArgList* args, bool bOnlyDuringConnectedState);
    // {"Call", "TargetID", "Args"} as a "Call" record of the replay log, stamped with the current tick.
    void WriteCommandLog(const std::string& commandName, const std::string& targetID, const QVArgList* args);

    // The content object WriteCommandLog writes (texts, bools and integers of the list; others left out).
    static nlohmann::ordered_json BuildCommandRecord(const std::string& commandName,
                                                     const std::string& targetID, const QVArgList* args);

private:
    // The component registered under the ID as T; a missing ID or another class raises QVException.
    template <class T>
    T* Require(const std::string& targetID, const char* className) const;

    mutable std::once_flag mRecordChoiceOnce;
    mutable bool mRecordFromUICommand = true;
};

} // namespace GameplayEngine
