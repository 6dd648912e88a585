#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/QVString.h"
#include "engine/match/NeedCheckComponent.h"

namespace GameplayEngine {

class IGameplayInstance;
class IServerActionSink;

namespace Actions {
class EngineActionBase;
}

class TBCommand;
using TBCommandPtr = std::shared_ptr<TBCommand>;
using TBCommandList = std::vector<TBCommandPtr>;

// One command of the script language that replays, test-bed scripts, story triggers and the computer
// players' scripted moves share. A command is made from one record's "Content", then parsed and digested
// on a script thread (the test-bed runner or a story worker), never on the engine thread: it presses the
// buttons the player would press, injects actions as if the server had sent them, or checks and waits.
// Whatever it causes reaches the engine through the instance's thread-safe queues.
//
// The instance is not known when the command is made: the thread that runs it sets it first. The
// instance outlives the command's run, since the runner and the story worker are stopped before any
// instance is deleted.
class TBCommand {
public:
    static constexpr int64_t INVALID_TIMESTAMP_VALUE = -1;

    TBCommand(const nlohmann::ordered_json& content, int index);
    virtual ~TBCommand();

    TBCommand(const TBCommand&) = delete;
    TBCommand& operator=(const TBCommand&) = delete;

    // Reads the content into the command's fields; a malformed content raises a QVException.
    virtual void Parse() = 0;
    // Carries the command out against the instance.
    virtual void Digest() = 0;
    // Blocks the calling thread until the instance clock has advanced that many ticks; a stop request on
    // the calling thread ends the wait (ThreadAborted).
    virtual void Sleep(int64_t ticks);
    // Wait commands pace themselves: runners do not sleep before them, and a story worker lets computer
    // support act while one waits.
    virtual bool IsWaitCommand() const { return false; }
    // The simple class name, for messages.
    virtual std::string GetClassName() const;

    int Index() const { return mIndex; }
    int64_t Timestamp() const { return mTimestampe; }
    void SetTimestamp(int64_t timestamp) { mTimestampe = timestamp; }
    void SetGameplayInstance(IGameplayInstance* instance) { mGameplayInstance = instance; }
    IGameplayInstance* GetGameplayInstance() const { return mGameplayInstance; }
    const nlohmann::ordered_json& GetJsonRawData() const { return *mJsonRawData; }

    // The process's test-bed command list. The runner takes the list it plays at its start, so replacing
    // the list while a run goes on does not touch the commands being played.
    static std::shared_ptr<const TBCommandList> GetTestbedCommandList();
    static void SetTestbedCommandList(TBCommandList list);
    // Replaces the test-bed list by an empty one.
    static void CleanCommandList();

protected:
    // The instance, or a QVException naming the command when none was set.
    IGameplayInstance* RequireInstance() const;

    int mIndex;
    int64_t mTimestampe = INVALID_TIMESTAMP_VALUE;
    std::unique_ptr<nlohmann::ordered_json> mJsonRawData;
    IGameplayInstance* mGameplayInstance = nullptr;
};

// The operations a "Call" record may name, resolved through a fixed table of names. The input operations
// run the instance's UI command of the same name without the connection gate and without writing the
// replay log, so that a played-back replay does not record itself again.
class TBCallCommands {
public:
    using Operation =
        std::function<void(IGameplayInstance* instance, const std::string& targetID, const QVArgList* args)>;

    // Runs the operation of that name. False when no operation has the name.
    static bool Invoke(const std::string& name, IGameplayInstance* instance, const std::string& targetID,
                       const QVArgList* args);
    static bool Has(const std::string& name);
    // Every operation name, sorted.
    static std::vector<std::string> Names();
    // Adds an operation another layer supplies (from a static initialiser). False for an empty name or
    // operation, or a name already taken (the fixed table's names cannot be replaced).
    static bool Register(const std::string& name, Operation operation);
};

// {"Call": operation, "TargetID": target, "Args": [...]}.
class CallCommand : public TBCommand {
public:
    CallCommand(const nlohmann::ordered_json& content, int index);

    void Parse() override;
    // Raises QVException "Something Wrong with calling " + name + " - " + the failure's text when the name
    // matches no operation or the operation fails.
    void Digest() override;
    std::string GetClassName() const override { return "CallCommand"; }

    std::string mMethod;
    std::string mTarget;
    // Null when the record has no "Args".
    std::optional<QVArgList> mArgueArray;
    // A recorded decision of the owner's computer support ("ComputerSupport": true): played as the
    // computer's move it was (a button's click throttle spares it), not as a person's click.
    bool mComputerSupport = false;
    // The match generator's state recorded with such a decision; the instance's generator is set to it
    // before the decision is played, so the replay draws what the recording drew from there on.
    std::optional<std::array<std::uint32_t, 4>> mRandState;
};

// An engine action envelope handed to the instance as if the server had sent it.
class ActionCommand : public TBCommand {
public:
    ActionCommand(const nlohmann::ordered_json& content, int index);

    void Parse() override {}
    void Digest() override;
    // The action checker's hook; an action command has nothing to test on its own.
    virtual void Test() {}
    std::string GetClassName() const override { return "ActionCommand"; }
};

// An envelope handed to the local game server on behalf of a client instance.
class ToServerActionCommand : public TBCommand {
public:
    ToServerActionCommand(const nlohmann::ordered_json& content, std::string fromID, int index,
                          std::shared_ptr<IServerActionSink> server);

    // Builds the named action only to learn its addressee; an unknown action class raises QVException.
    void Parse() override;
    // Appends the envelope to the server's received actions. Without a server it raises QVException.
    void Digest() override;
    std::string GetClassName() const override { return "ToServerActionCommand"; }

    std::string mFromID;
    std::shared_ptr<IServerActionSink> mServer;
    std::shared_ptr<Actions::EngineActionBase> mFakeAction;
};

// One expected action of a queue check: the qualified class name and the target ("RANDOM" for any).
class ActionComponent {
public:
    explicit ActionComponent(const nlohmann::ordered_json& expected);
    std::string mActionID;
    std::string mTargetID;
};

// Checks of the instance's queues and components.
class CheckCommand : public TBCommand {
public:
    CheckCommand(const nlohmann::ordered_json& content, int index);

    void Parse() override;
    // Checks, in this order, the to-server queue, the client queue, the render-update marks and the
    // components; the first failure raises a QVException with its message.
    void Digest() override;
    std::string GetClassName() const override { return "CheckCommand"; }

    std::optional<std::vector<ActionComponent>> mValidateServerQueue;
    std::optional<std::vector<ActionComponent>> mValidateClientQueue;
    // In the order given; one check per target.
    std::vector<NeedCheckComponent> mNeedRenderUpdateComponentDict;
    std::vector<NeedCheckComponent> mValidateComponentDict;

    // Whether an action takes part in queue checks: turn-phase information, turn reports and card-pile
    // moves are left out, since the engine sends them on its own at every step.
    static bool IsCheckedQueueAction(const Actions::EngineActionBase& action);
};

// A one-shot signal that releases one waiter and then closes again. Waits end early on a stop request.
class AutoResetEvent {
public:
    void Set();
    // Blocks until set; ThreadAborted when stop is requested on the calling thread first.
    void WaitOne();

private:
    std::mutex mLock;
    std::condition_variable_any mCondition;
    bool mSignalled = false;
};

// The listener a wait command registers while it waits for an action class.
class WaitCommandComponent : public ComponentBase {
public:
    WaitCommandComponent(const std::string& id, IGameplayInstance* instance);
    ~WaitCommandComponent() override;

    // With activate, listens to the action class (its simple name) and remembers the event to set; without,
    // stops listening.
    void BindWaitAction(bool activate, const std::string& actionType, std::shared_ptr<AutoResetEvent> event);
    // Sets the event when the action's class is exactly the awaited one.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    bool Update() override { return false; }

    std::string mWaitActionType;
    std::shared_ptr<AutoResetEvent> mWaitEvent;

private:
    std::mutex mBindLock;
    bool mBound = false;
};

// {"TimeMS": n} waits n milliseconds of real time; {"WaitForAction": class} waits until the engine thread
// digests an action of that class. The listener is bound when the command is parsed, so an action
// digested before that is not seen.
class WaitCommand : public TBCommand {
public:
    // The category ("Default" for test-bed lists, "Story" for trigger responses) names the listener.
    WaitCommand(const nlohmann::ordered_json& content, int index, std::string category);
    ~WaitCommand() override;

    void Parse() override;
    void Digest() override;
    void Sleep(int64_t) override {}
    bool IsWaitCommand() const override { return true; }
    std::string GetClassName() const override { return "WaitCommand"; }

    std::optional<int64_t> mWaitMS;
    WaitCommandComponent* mWaitCommandComp = nullptr;
    std::shared_ptr<AutoResetEvent> mWaitEvent;
    std::string mCategory;

protected:
    // Stops listening and takes the listener out of the registry.
    void ReleaseWaitComponent();
};

// A wait of game time: n milliseconds at the instance's game speed.
class WaitGameMSCommand : public WaitCommand {
public:
    WaitGameMSCommand(int64_t milliseconds, int index);
    void Digest() override;
    std::string GetClassName() const override { return "WaitGameMSCommand"; }
};

// A wait for the digestion of an action class, built in code.
class WaitActionCommand : public WaitCommand {
public:
    WaitActionCommand(const std::string& actionClassName, int index);
    std::string GetClassName() const override { return "WaitActionCommand"; }
};

// Sets attributes of a component; only the tutorial instructor takes them ("mPartID").
class SetAttributeCommand : public TBCommand {
public:
    SetAttributeCommand(const nlohmann::ordered_json& content, int index);

    void Parse() override;
    // Any other component than the instructor raises QVNotImplementedException.
    void Digest() override;
    std::string GetClassName() const override { return "SetAttributeCommand"; }

    std::optional<NeedCheckComponent> mComponent;
};

// Call commands with a prepared content, built by the computer players' look-ahead.
class SelectCardCommand : public CallCommand {
public:
    SelectCardCommand(const std::string& cardID, int index);
};
class OnPresentCardClickedCommand : public CallCommand {
public:
    OnPresentCardClickedCommand(const std::string& playerID, int index);
};
class OnCardMovedToPileCommand : public CallCommand {
public:
    OnCardMovedToPileCommand(const std::string& pileID, const std::vector<std::string>& cardIDs, int index);
    OnCardMovedToPileCommand(const ComponentBase& pile, const std::vector<const ComponentBase*>& cards,
                             int index);
};
class OnChoosePresentCardClickedCommand : public CallCommand {
public:
    OnChoosePresentCardClickedCommand(const std::string& playerID, int index);
};
class OnSeizePowerPressedCommand : public CallCommand {
public:
    explicit OnSeizePowerPressedCommand(int index);
};
class OnSeizePowerConfirmedCommand : public CallCommand {
public:
    explicit OnSeizePowerConfirmedCommand(int index);
};
class OnSeizePowerDisableDirectEndTurnCommand : public CallCommand {
public:
    explicit OnSeizePowerDisableDirectEndTurnCommand(int index);
};
class OnTurnEndClickedCommand : public CallCommand {
public:
    OnTurnEndClickedCommand(const std::string& playerID, int index);
};
class GameArchiveRequiredCommand : public CallCommand {
public:
    explicit GameArchiveRequiredCommand(int index);
};

} // namespace GameplayEngine
