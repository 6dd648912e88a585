/*
 * Turns JSON commands into work on a gameplay instance: named UI calls, actions put into the
 * queues, checks of queues and components, waits, and attribute changes. A command keeps its raw
 * JSON from construction, Parse reads that into fields, and Digest acts on them, reporting bad
 * content or a failed check by exception. Calls find their operation by name, first in a fixed
 * table and then among the operations registered at run time. Waits join two threads: a registered
 * component hears the action and signals an event on which the digesting thread blocks. The
 * instance must be set before Digest, and before any Parse that creates an action or a listener.
 */
#include "engine/match/TBCommand.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/TurnActions.h"
#include "engine/actions/TurnPhaseInfoActionBase.h"
#include "engine/foundation/Constants.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/UIInstructor.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/IServerActionSink.h"
#include "engine/match/UICommands.h"

namespace GameplayEngine {

namespace {

using ordered_json = nlohmann::ordered_json;

// Guards only the shared pointer. The list behind it is const, so a reader that copied the pointer
// under this lock can keep iterating after releasing it.
std::mutex& TestbedListLock() {
    static std::mutex lock;
    return lock;
}

// The pointer is never null: it starts with an empty list, and SetTestbedCommandList stores only
// freshly made ones.
std::shared_ptr<const TBCommandList>& TestbedList() {
    static std::shared_ptr<const TBCommandList> list = std::make_shared<const TBCommandList>();
    return list;
}

// Gives the namespace-qualified form that ActionComponent also builds for mActionID, so
// ValidateQueue can compare plain strings. An action for which the registry has no name falls back
// to the namespace plus its class name.
std::string QualifiedActionName(const Actions::EngineActionBase& action) {
    std::string name = Actions::ActionRegistry::NameOf(action);
    return name.empty() ? std::string(Constants::ACTION_NAMESPACE) + action.GetClassName() : name;
}

// Returns its own argument, so a caller can check and bind in one statement; the reference lives
// only as long as the JSON passed in.
const ordered_json& RequireObjectContent(const ordered_json& content, const std::string& what) {
    if (!content.is_object()) {
        throw QVException(what + " needs an object content, got " + content.dump());
    }
    return content;
}

// A missing key and a value that is not a string fail alike, while an empty string is accepted.
std::string RequireText(const ordered_json& content, const char* key, const std::string& what) {
    auto it = content.find(key);
    if (it == content.end() || !it->is_string()) {
        throw QVException(what + " needs a text \"" + key + "\": " + content.dump());
    }
    return it->get<std::string>();
}

// ---- the operation table ----

using UICommandMember = void (UICommands::*)(const std::string&, bool, const QVArgList*);

// The command stream is looked up at each call because one table serves every instance. With
// passArguments false the member gets a null list, so any "Args" in the command's JSON are ignored
// for that operation.
TBCallCommands::Operation InputOperation(UICommandMember member, bool passArguments) {
    return [member, passArguments](IGameplayInstance* instance, const std::string& targetID,
                                   const QVArgList* args) {
        UICommands* commands = instance->GetUICommands();
        if (commands == nullptr) {
            throw QVException("Instance " + instance->GetID() + " has no UI command stream");
        }
        (commands->*member)(targetID, false, passArguments ? args : nullptr);
    };
}

// The lambda fills the table once, on first use, and nothing changes it afterwards. That is why
// lookups here take no lock, unlike those in the registered operations.
const std::map<std::string, TBCallCommands::Operation>& OperationTable() {
    static const std::map<std::string, TBCallCommands::Operation> table = [] {
        std::map<std::string, TBCallCommands::Operation> ops;
        ops["OnCardDiscard"] = InputOperation(&UICommands::OnCardDiscard, false);
        ops["OnTurnEndClicked"] = InputOperation(&UICommands::OnTurnEndClicked, false);
        ops["OnAISupportClicked"] = InputOperation(&UICommands::OnAISupportClicked, false);
        ops["OnCardSelected"] = InputOperation(&UICommands::OnCardSelected, false);
        ops["OnCardUnSelected"] = InputOperation(&UICommands::OnCardUnSelected, false);
        ops["OnTradeButtonClicked"] = InputOperation(&UICommands::OnTradeButtonClicked, false);
        ops["OnGameArchiveRequired"] = InputOperation(&UICommands::OnGameArchiveRequired, false);
        ops["OnChoosePresentOrTrade_PresentClicked"] =
            InputOperation(&UICommands::OnChoosePresentOrTrade_PresentClicked, false);
        ops["OnChoosePresentOrTrade_TradeClicked"] =
            InputOperation(&UICommands::OnChoosePresentOrTrade_TradeClicked, false);
        ops["OnChooseTradeClicked"] = InputOperation(&UICommands::OnChooseTradeClicked, false);
        ops["OnChooseDrawCardClicked"] = InputOperation(&UICommands::OnChooseDrawCardClicked, false);
        ops["OnReturnCardClicked"] = InputOperation(&UICommands::OnReturnCardClicked, false);
        ops["OnPlayerTargeted"] = InputOperation(&UICommands::OnPlayerTargeted, true);
        ops["OnPresentCardClicked"] = InputOperation(&UICommands::OnPresentCardClicked, false);
        ops["OnGameSpeedClicked"] = InputOperation(&UICommands::OnGameSpeedClicked, false);
        ops["OnToggleCharacIcon"] = InputOperation(&UICommands::OnToggleCharacIcon, false);
        ops["OnOKBtnClicked"] = InputOperation(&UICommands::OnOKBtnClicked, false);
        ops["OnBtnClicked"] = InputOperation(&UICommands::OnBtnClicked, false);
        ops["OnDismissBtnClicked"] = InputOperation(&UICommands::OnDismissBtnClicked, false);
        ops["OnConfirmBtnClicked"] = InputOperation(&UICommands::OnConfirmBtnClicked, false);
        ops["OnPlayerConnectionChange"] = InputOperation(&UICommands::OnPlayerConnectionChange, true);
        ops["OnUIInstructorEnd"] = InputOperation(&UICommands::OnUIInstructorEnd, false);
        ops["OnSceneTargeted"] = InputOperation(&UICommands::OnSceneTargeted, true);
        ops["OnSceneUnTargeted"] = InputOperation(&UICommands::OnSceneUnTargeted, true);
        ops["OnCardMovedToPile"] = InputOperation(&UICommands::OnCardMovedToPile, true);
        ops["OnSeizePowerPressed"] = InputOperation(&UICommands::OnSeizePowerPressed, true);
        ops["OnSeizePowerConfirmed"] = InputOperation(&UICommands::OnSeizePowerConfirmed, true);
        ops["OnSeizePowerDisableDirectEndTurn"] =
            InputOperation(&UICommands::OnSeizePowerDisableDirectEndTurn, true);
        // As a render pass would: the marks are taken and nothing is drawn.
        ops["OnUpdateFlush"] = [](IGameplayInstance* instance, const std::string&, const QVArgList*) {
            EngineStateGuard scope(instance);
            if (KeyDictHandler* registry = instance->GetKeyDictHandler()) {
                registry->ExtractRenderUpdateComponentList();
            }
        };
        // As the sender would: what the replaying instance would send is dropped, since the recording
        // already holds the server's answers.
        ops["OnServerQueueFlush"] = [](IGameplayInstance* instance, const std::string&, const QVArgList*) {
            if (EngineActionQueueManager* queues = instance->GetActionManager()) {
                queues->ExtractServerQueue();
            }
        };
        return ops;
    }();
    return table;
}

// Operations other layers add (the decision core's probe, from engine/ai/), by name.
std::mutex& RegisteredLock() {
    static std::mutex lock;
    return lock;
}

// Unlike the built-in table this map can grow at run time, so hold RegisteredLock for every
// access, including the use of an iterator into it.
std::map<std::string, TBCallCommands::Operation>& RegisteredOperations() {
    static std::map<std::string, TBCallCommands::Operation> operations;
    return operations;
}

// Returns a copy, so the operation runs after the lock is released. An operation may therefore
// call Register or Invoke itself without blocking on the non-recursive mutex. Built-in names are
// tried first.
std::optional<TBCallCommands::Operation> FindOperation(const std::string& name) {
    const auto& table = OperationTable();
    if (auto it = table.find(name); it != table.end()) {
        return it->second;
    }
    std::lock_guard guard(RegisteredLock());
    if (auto it = RegisteredOperations().find(name); it != RegisteredOperations().end()) {
        return it->second;
    }
    return std::nullopt;
}

} // namespace

// ---- TBCommand ----

TBCommand::TBCommand(const ordered_json& content, int index)
    : mIndex(index), mJsonRawData(std::make_unique<ordered_json>(content)) {}

// Defined here because deleting the JSON held by the unique_ptr needs the complete type, which
// nlohmann/json.hpp supplies.
TBCommand::~TBCommand() = default;

// Zero or negative ticks return before the instance is asked for, so such a call works even on a
// command without one.
void TBCommand::Sleep(int64_t ticks) {
    if (ticks > 0) {
        QVThread::SleepInTicks(ticks, RequireInstance());
    }
}

std::string TBCommand::GetClassName() const {
    return "TBCommand";
}

IGameplayInstance* TBCommand::RequireInstance() const {
    if (mGameplayInstance == nullptr) {
        throw QVException(GetClassName() + " " + std::to_string(mIndex) +
                          " runs without a gameplay instance");
    }
    return mGameplayInstance;
}

// Hands out a snapshot: a later SetTestbedCommandList swaps the shared pointer and leaves the list
// returned here unchanged.
std::shared_ptr<const TBCommandList> TBCommand::GetTestbedCommandList() {
    std::lock_guard<std::mutex> guard(TestbedListLock());
    return TestbedList();
}

void TBCommand::SetTestbedCommandList(TBCommandList list) {
    // The new list is built before the lock is taken, so readers are held up only for the pointer
    // swap.
    auto replacement = std::make_shared<const TBCommandList>(std::move(list));
    std::lock_guard<std::mutex> guard(TestbedListLock());
    TestbedList() = std::move(replacement);
}

void TBCommand::CleanCommandList() {
    SetTestbedCommandList({});
}

// ---- TBCallCommands ----

bool TBCallCommands::Invoke(const std::string& name, IGameplayInstance* instance, const std::string& targetID,
                            const QVArgList* args) {
    // False means only that the name is unknown. Whatever a found operation throws goes on to the
    // caller.
    const std::optional<Operation> operation = FindOperation(name);
    if (!operation) {
        return false;
    }
    (*operation)(instance, targetID, args);
    return true;
}

bool TBCallCommands::Has(const std::string& name) {
    return FindOperation(name).has_value();
}

std::vector<std::string> TBCallCommands::Names() {
    // The set merges both sources into one sorted list.
    std::set<std::string> names;
    for (const auto& [name, operation] : OperationTable()) {
        names.insert(name);
    }
    std::lock_guard guard(RegisteredLock());
    for (const auto& [name, operation] : RegisteredOperations()) {
        names.insert(name);
    }
    return {names.begin(), names.end()};
}

bool TBCallCommands::Register(const std::string& name, Operation operation) {
    // Built-in names cannot be replaced, and an empty function is refused because calling it later
    // would throw. Among registered names the first one stays: registering "Probe" twice returns
    // true, then false, and keeps the first operation.
    if (name.empty() || !operation || OperationTable().count(name) != 0) {
        return false;
    }
    std::lock_guard guard(RegisteredLock());
    return RegisteredOperations().emplace(name, std::move(operation)).second;
}

// ---- CallCommand ----

CallCommand::CallCommand(const ordered_json& content, int index) : TBCommand(content, index) {}

// For {"Call":"OnPlayerTargeted","TargetID":"P1","Args":["C1"]} this sets mMethod to
// OnPlayerTargeted, mTarget to P1 and mArgueArray to the one-value list. The method name is not
// looked up until Digest, so an operation may still be registered between the two.
void CallCommand::Parse() {
    const ordered_json& content = RequireObjectContent(*mJsonRawData, "Call command");
    mMethod = RequireText(content, "Call", "Call command");
    mTarget = RequireText(content, "TargetID", "Call command " + mMethod);
    auto args = content.find("Args");
    // A missing and a null "Args" both mean no arguments, and Digest then passes a null pointer.
    // An empty array still sets mArgueArray, so the operation gets a pointer to a list.
    if (args == content.end() || args->is_null()) {
        mArgueArray.reset();
    } else if (!args->is_array()) {
        throw QVException("Call command " + mMethod + " needs an array \"Args\": " + args->dump());
    } else {
        mArgueArray = QVDataReader::GetValueListFromJson(*args);
    }
    auto support = content.find(UICommands::COMPUTER_SUPPORT_KEY);
    // Only a literal true marks the call as a support decision; a missing flag or a value of
    // another type leaves it an ordinary call.
    mComputerSupport = support != content.end() && support->is_boolean() && support->get<bool>();
    mRandState.reset();
    auto state = content.find(UICommands::RAND_STATE_KEY);
    // The generator state is read only for support decisions. On an ordinary call the key is
    // ignored, even when its value is malformed.
    if (mComputerSupport && state != content.end()) {
        if (!state->is_array() || state->size() != 4) {
            throw QVException("Call command " + mMethod + " needs four words in \"" +
                              UICommands::RAND_STATE_KEY + "\": " + state->dump());
        }
        std::array<std::uint32_t, 4> words{};
        for (std::size_t i = 0; i < words.size(); ++i) {
            const ordered_json& word = (*state)[i];
            // JSON integers may be stored signed or unsigned, so a signed one is tested for a
            // minus sign before it is read as unsigned. Thus -1 stops at the second test and
            // 4294967296 at the third, while 4294967295 is the largest word accepted; 3.0 is not
            // an integer and fails the first.
            if (!word.is_number_integer() || (!word.is_number_unsigned() && word.get<int64_t>() < 0) ||
                word.get<uint64_t>() > UINT32_MAX) {
                throw QVException("Call command " + mMethod + " needs four words in \"" +
                                  UICommands::RAND_STATE_KEY + "\": " + state->dump());
            }
            words[i] = static_cast<std::uint32_t>(word.get<uint64_t>());
        }
        mRandState = words;
    }
}

void CallCommand::Digest() {
    IGameplayInstance* instance = RequireInstance();
    // Tested before the support branch, so an unknown name fails even in a replay that would have
    // skipped the call. Being outside the try block, this message is not wrapped a second time.
    if (!TBCallCommands::Has(mMethod)) {
        throw QVException("Something Wrong with calling " + mMethod + " - no operation has that name");
    }
    if (mComputerSupport) {
        const UICommands* commands = instance->GetUICommands();
        // A support decision is also skipped when the instance has no command stream, whereas an
        // ordinary built-in UI call raises in that case.
        if (commands == nullptr || !commands->AreOwnerMovesFromRecording()) {
            // This replay runs the owner's support itself, which makes the decision again.
            if (GPLogger* logger = instance->GetLogger()) {
                logger->Debug(
                    "Call command {0} {1}: a recorded support decision, made again by this replay's "
                    "own computer support",
                    mMethod, mTarget);
            }
            return;
        }
    }
    try {
        // The optional creates the scope only for support decisions yet lets it last to the end of
        // the try block, around the call below. If the call throws, the scope is gone before the
        // handler builds its message.
        std::optional<UICommands::ComputerDecisionScope> decision;
        if (mComputerSupport) {
            decision.emplace();
        }
        // The state is set directly before the call, so draws made inside the call start from the
        // recorded four words. Anything that drew from the generator in between would shift the
        // result.
        if (mRandState) {
            QVMath* generator = instance->GetMath();
            if (generator == nullptr) {
                throw QVException("Instance " + instance->GetID() + " has no generator to set");
            }
            const auto& [x, y, z, w] = *mRandState;
            generator->RandInit(x, y, z, w);
        }
        TBCallCommands::Invoke(mMethod, instance, mTarget, mArgueArray ? &*mArgueArray : nullptr);
    } catch (const std::exception& exception) {
        // Adds the method name and the exception's type to the text, as the original type is lost
        // in the QVException. Exceptions not derived from std::exception pass through unchanged.
        throw QVException("Something Wrong with calling " + mMethod + " - " + ClassNameOf(exception) + ": " +
                          exception.what());
    }
}

// ---- ActionCommand ----

ActionCommand::ActionCommand(const ordered_json& content, int index) : TBCommand(content, index) {}

void ActionCommand::Digest() {
    IGameplayInstance* instance = RequireInstance();
    EngineActionQueueManager* queues = instance->GetActionManager();
    if (queues == nullptr) {
        throw QVException("Instance " + instance->GetID() + " has no action queues");
    }
    // The queue manager gets the JSON exactly as it stands in the command; turning it into an
    // action is left to that side.
    queues->InsertActionDataFromServer(*mJsonRawData, "TO_INVALID");
}

// ---- ToServerActionCommand ----

ToServerActionCommand::ToServerActionCommand(const ordered_json& content, std::string fromID, int index,
                                             std::shared_ptr<IServerActionSink> server)
    : TBCommand(content, index), mFromID(std::move(fromID)), mServer(std::move(server)) {}

// Needs the instance already set, since the action is created for it. The created action serves
// only to tell Digest which client ID to send to; what the sink receives is the raw JSON.
void ToServerActionCommand::Parse() {
    const ordered_json& content = RequireObjectContent(*mJsonRawData, "ToServerAction");
    const std::string name = RequireText(content, "Action", "ToServerAction");
    std::string target;
    if (auto it = content.find("TargetID"); it != content.end()) {
        // The target is optional here, and a value that is not text is kept as its JSON text: 5
        // becomes "5" and null becomes "null".
        target = it->is_string() ? it->get<std::string>() : it->dump();
    }
    mFakeAction = Actions::ActionRegistry::Create(std::string(Constants::ACTION_NAMESPACE) + name, target,
                                                  RequireInstance());
    if (!mFakeAction) {
        throw QVException("ToServerAction names the unknown action class " + name);
    }
}

void ToServerActionCommand::Digest() {
    // mFakeAction is dereferenced without a test, so a successful Parse must come first. A missing
    // sink short-circuits the call and ends in the same exception as a sink that returns false.
    if (!mServer || !mServer->ReceiveClientAction(mFromID, *mJsonRawData, mFakeAction->GetSendToClientID())) {
        throw QVException("ToServerAction " + std::to_string(mIndex) +
                          " needs the local game server, and none is set for the test bed");
    }
}

// ---- CheckCommand ----

ActionComponent::ActionComponent(const ordered_json& expected) {
    if (!expected.is_object()) {
        throw QVException("An expected queue action must be an object, got " + expected.dump());
    }
    // The JSON holds the bare class name; the namespace is added here to match what
    // QualifiedActionName returns for queued actions.
    mActionID = std::string(Constants::ACTION_NAMESPACE) + RequireText(expected, "Action", "Expected action");
    mTargetID = RequireText(expected, "TargetID", "Expected action");
}

CheckCommand::CheckCommand(const ordered_json& content, int index) : TBCommand(content, index) {}

namespace {

// Keeps the entries in order, because ValidateQueue compares by position. An empty array gives an
// empty list, which demands that no checked action is queued; leaving the key out skips the check
// altogether.
std::vector<ActionComponent> ReadExpectedQueue(const ordered_json& list, const char* key) {
    if (!list.is_array()) {
        throw QVException(std::string("Check \"") + key + "\" needs an array, got " + list.dump());
    }
    std::vector<ActionComponent> expected;
    for (const ordered_json& entry : list) {
        expected.emplace_back(entry);
    }
    return expected;
}

std::vector<NeedCheckComponent> ReadChecks(const ordered_json& list, const char* key) {
    if (!list.is_array()) {
        throw QVException(std::string("Check \"") + key + "\" needs an array, got " + list.dump());
    }
    std::vector<NeedCheckComponent> checks;
    for (const ordered_json& entry : list) {
        NeedCheckComponent check(entry);
        // A second check of the same component is refused instead of merged, so the attributes
        // expected of one component must stand in a single entry.
        for (const NeedCheckComponent& earlier : checks) {
            if (earlier.propertyID == check.propertyID) {
                throw QVException(std::string("Check \"") + key + "\" has two checks of " + check.propertyID);
            }
        }
        checks.push_back(std::move(check));
    }
    return checks;
}

// Filters the queue first, then compares the counts, then each pair in order. With a queue of
// phase info, A, B and an expected list of A, B, two actions remain and match at indexes 0 and 1.
// The index in an error therefore counts checked actions, not places in the real queue.
void ValidateQueue(const char* queueName, const std::vector<ActionComponent>& expected,
                   const Actions::EngineActionList& queue) {
    Actions::EngineActionList checked;
    for (const Actions::EngineActionPtr& action : queue) {
        // Null entries are dropped here too, so they neither count nor reach the dereference
        // below.
        if (action && CheckCommand::IsCheckedQueueAction(*action)) {
            checked.push_back(action);
        }
    }
    if (checked.size() != expected.size()) {
        throw QVException(QVString::Format("ERROR {0} queue count mis-match! Expected {1}, Actual {2}",
                                           {queueName, expected.size(), checked.size()}));
    }
    for (std::size_t i = 0; i < checked.size(); ++i) {
        const std::string actualName = QualifiedActionName(*checked[i]);
        const bool sameClass = actualName == expected[i].mActionID;
        // The random-value constant accepts any target, but the class must still match exactly.
        const bool sameTarget = expected[i].mTargetID == Constants::STRING_RANDOM_VALUE ||
                                expected[i].mTargetID == checked[i]->mTargetID;
        if (!sameClass || !sameTarget) {
            throw QVException(
                QVString::Format("ERROR {0} Validation Failed, Index {1} Expected {2}-{3}, actual {4}-{5}!",
                                 {queueName, i, expected[i].mActionID, expected[i].mTargetID, actualName,
                                  checked[i]->mTargetID}));
        }
    }
}

} // namespace

// The casts also match derived classes, so a new action derived from one of these three types is
// left out of queue checks without a change here.
bool CheckCommand::IsCheckedQueueAction(const Actions::EngineActionBase& action) {
    return dynamic_cast<const Actions::TurnPhaseInfoActionBase*>(&action) == nullptr &&
           dynamic_cast<const Actions::OwnerTurnReportAction*>(&action) == nullptr &&
           dynamic_cast<const Actions::CardPileMoveAction*>(&action) == nullptr;
}

void CheckCommand::Parse() {
    const ordered_json& content = RequireObjectContent(*mJsonRawData, "Check command");
    // Clears the result of an earlier Parse, since a section missing from the JSON would otherwise
    // keep its old expectations.
    mValidateServerQueue.reset();
    mValidateClientQueue.reset();
    mNeedRenderUpdateComponentDict.clear();
    mValidateComponentDict.clear();
    if (auto it = content.find("ServerQueue"); it != content.end()) {
        mValidateServerQueue = ReadExpectedQueue(*it, "ServerQueue");
    }
    if (auto it = content.find("ClientQueue"); it != content.end()) {
        mValidateClientQueue = ReadExpectedQueue(*it, "ClientQueue");
    }
    if (auto it = content.find("NeedRenderUpdateComponent"); it != content.end()) {
        mNeedRenderUpdateComponentDict = ReadChecks(*it, "NeedRenderUpdateComponent");
    }
    if (auto it = content.find("ValidateComponent"); it != content.end()) {
        mValidateComponentDict = ReadChecks(*it, "ValidateComponent");
    }
}

// Runs the queue checks first, then the render marks, then the plain component checks, and stops
// at the first mismatch. The queue manager is required even when only components are to be
// checked.
void CheckCommand::Digest() {
    IGameplayInstance* instance = RequireInstance();
    EngineActionQueueManager* queues = instance->GetActionManager();
    if (queues == nullptr) {
        throw QVException("Instance " + instance->GetID() + " has no action queues to check");
    }
    if (mValidateServerQueue) {
        ValidateQueue("ServerQueue", *mValidateServerQueue, queues->GetToServerActions());
    }
    if (mValidateClientQueue) {
        ValidateQueue("ClientQueue", *mValidateClientQueue, queues->GetClientActions());
    }
    for (const NeedCheckComponent& check : mNeedRenderUpdateComponentDict) {
        // An entry here must pass two tests: the component is marked for a render update, and its
        // values match. Entries of ValidateComponent go through the second test alone.
        if (!instance->GetKeyDictHandler()->IsInRenderUpdateComponentDict(check.propertyID)) {
            throw QVException("ERROR " + check.propertyID +
                              " does not exist in RenderUpdateComponent count! ");
        }
        // A failed validation is turned into a QVException with the same text, so a mismatch in a
        // value reaches the caller as the same type as a mismatch in a queue.
        try {
            check.Validate(instance);
        } catch (const LocalTestFailure& failure) {
            throw QVException(failure.what());
        }
    }
    for (const NeedCheckComponent& check : mValidateComponentDict) {
        try {
            check.Validate(instance);
        } catch (const LocalTestFailure& failure) {
            throw QVException(failure.what());
        }
    }
}

// ---- waits ----

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        // The flag remembers a signal that comes before anyone waits. It is not a counter: two
        // calls before a wait release only one wait.
        mSignalled = true;
    }
    // Wakes all waiters, but the first to get the lock back clears the flag, so the others go on
    // waiting.
    mCondition.notify_all();
}

// The predicate lets a signal given earlier return at once and makes a spurious wake-up wait
// again. The flag is cleared while the lock is still held, so one signal is used up by one wait.
void AutoResetEvent::WaitOne() {
    std::unique_lock<std::mutex> guard(mLock);
    QVThread::Wait(mCondition, guard, [this] { return mSignalled; });
    mSignalled = false;
}

WaitCommandComponent::WaitCommandComponent(const std::string& id, IGameplayInstance* instance)
    : ComponentBase(id, instance) {}

// Unbinds before the memory goes, so the queue manager is not left with a pointer to a deleted
// listener. When nothing is bound the call does nothing.
WaitCommandComponent::~WaitCommandComponent() {
    BindWaitAction(false, mWaitActionType, nullptr);
}

// When activate is false the other two arguments are ignored and the listener is removed under the
// stored type, which is why callers may pass a null event.
void WaitCommandComponent::BindWaitAction(bool activate, const std::string& actionType,
                                          std::shared_ptr<AutoResetEvent> event) {
    std::lock_guard<std::mutex> guard(mBindLock);
    EngineActionQueueManager* queues = GetActionManager();
    if (activate) {
        mWaitActionType = actionType;
        mWaitEvent = std::move(event);
        // mBound pairs each AddListener with one removal, so repeated releases, such as an
        // explicit one followed by the destructor's, are harmless.
        if (queues != nullptr && !mBound) {
            queues->AddListener(actionType, this);
            mBound = true;
        }
        if (GPLogger* logger = GELogger()) {
            logger->Debug("WaitCmd Listener Added: " + std::string(Constants::ACTION_NAMESPACE) + actionType);
        }
    } else if (mBound) {
        if (queues != nullptr) {
            queues->RemoveListener(mWaitActionType, this);
        }
        mBound = false;
        if (GPLogger* logger = GELogger()) {
            logger->Debug("WaitCmd Listener Removed: " + mWaitActionType);
        }
    }
}

// Compares bare class names, the form in which the type was stored, without the namespace. It only
// sets the event; the rest of the command runs on the thread blocked in WaitOne.
void WaitCommandComponent::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (action == nullptr || action->GetClassName() != mWaitActionType) {
        return;
    }
    if (GPLogger* logger = GELogger()) {
        logger->Info("The waiting Action: " + mWaitActionType + " comes, Thread continues.");
    }
    if (mWaitEvent) {
        mWaitEvent->Set();
    }
}

WaitCommand::WaitCommand(const ordered_json& content, int index, std::string category)
    : TBCommand(content, index), mCategory(std::move(category)) {}

// A listener left bound (a parse without its digest) belongs to the instance's registry and goes with it;
// the command may outlive the instance, so it does not touch it here.
WaitCommand::~WaitCommand() = default;

// The listener is bound here and not in Digest, so an action that arrives between the two is kept
// by the event. Both keys may be given: with 500 ms and an action that comes after 200 ms, Digest
// sleeps its 500 ms and then finds the event already set.
void WaitCommand::Parse() {
    const ordered_json& content = RequireObjectContent(*mJsonRawData, "Wait command");
    mWaitMS.reset();
    if (auto it = content.find("TimeMS"); it != content.end()) {
        if (!it->is_number_integer()) {
            throw QVException("Wait command needs a whole number \"TimeMS\": " + it->dump());
        }
        mWaitMS = it->get<int64_t>();
    }
    if (auto it = content.find("WaitForAction"); it != content.end()) {
        if (!it->is_string()) {
            throw QVException("Wait command needs a text \"WaitForAction\": " + it->dump());
        }
        const std::string actionType = it->get<std::string>();
        // Checked early because no action of an unknown class could be created by the registry,
        // and the wait would have nothing to end it.
        if (!Actions::ActionRegistry::Contains(std::string(Constants::ACTION_NAMESPACE) + actionType)) {
            throw QVException("Wait command waits for the unknown action class " + actionType);
        }
        IGameplayInstance* instance = RequireInstance();
        // A repeated Parse would otherwise create a second component under the same ID while the
        // old listener was still bound. It also has to precede the new event, so that the old
        // listener cannot signal it.
        ReleaseWaitComponent();
        mWaitEvent = std::make_shared<AutoResetEvent>();
        EngineStateGuard scope(instance);
        // Index 3 with category "Story" gives "WaitCommandComp3_Story"; the category keeps
        // commands with the same index from different sources apart.
        mWaitCommandComp = KeyDictHandler::Create<WaitCommandComponent>(
            "WaitCommandComp" + std::to_string(mIndex) + "_" + mCategory, instance);
        if (mWaitCommandComp == nullptr) {
            throw QVException("Instance " + instance->GetID() + " has no registry for a wait command");
        }
        mWaitCommandComp->BindWaitAction(true, actionType, mWaitEvent);
    }
}

// Unbinding comes before SelfDelete, and the pointer is cleared last so that a second call returns
// at the top. The component belongs to the registry, so it must not be deleted directly.
void WaitCommand::ReleaseWaitComponent() {
    if (mWaitCommandComp == nullptr) {
        return;
    }
    EngineStateGuard scope(mGameplayInstance);
    mWaitCommandComp->BindWaitAction(false, mWaitCommandComp->mWaitActionType, nullptr);
    mWaitCommandComp->SelfDelete();
    mWaitCommandComp = nullptr;
}

// Sleeps first and waits for the action second. The listener is released afterwards, so digesting
// again without a new Parse repeats only the sleep.
void WaitCommand::Digest() {
    IGameplayInstance* instance = RequireInstance();
    if (mWaitMS) {
        QVThread::SleepInRealtimeMS(static_cast<int32_t>(*mWaitMS), instance);
    }
    if (mWaitCommandComp != nullptr) {
        // Released on every way out, a stop request included, so no listener outlives its wait.
        struct Release {
            WaitCommand* command;
            ~Release() {
                // This destructor may run while another exception unwinds the stack, and one
                // escaping from it would terminate the program.
                try {
                    command->ReleaseWaitComponent();
                } catch (...) {
                }
            }
        } release{this};
        mWaitEvent->WaitOne();
    }
}

// Builds the JSON a script would contain, for example {"TimeMS":500}, so the inherited Parse fills
// mWaitMS; without Parse the Digest below returns at once.
WaitGameMSCommand::WaitGameMSCommand(int64_t milliseconds, int index)
    : WaitCommand(ordered_json{{"TimeMS", milliseconds}}, index, "") {}

// Replaces the base's real-time sleep with GameSleep. It has no action part, since the content
// built by its constructor never names an action.
void WaitGameMSCommand::Digest() {
    if (mWaitMS) {
        QVThread::GameSleep(*mWaitMS, RequireInstance());
    }
}

// Parse must run, with the instance set, before the awaited action can occur; an action digested
// earlier is not noticed.
WaitActionCommand::WaitActionCommand(const std::string& actionClassName, int index)
    : WaitCommand(ordered_json{{"WaitForAction", actionClassName}}, index, "") {}

// ---- SetAttributeCommand ----

SetAttributeCommand::SetAttributeCommand(const ordered_json& content, int index)
    : TBCommand(content, index) {}

void SetAttributeCommand::Parse() {
    mComponent.emplace(*mJsonRawData);
}

void SetAttributeCommand::Digest() {
    IGameplayInstance* instance = RequireInstance();
    // Parses on demand, so this command can be digested directly, unlike ToServerActionCommand.
    if (!mComponent) {
        Parse();
    }
    // Held over both the lookup and the change, so the component pointer is used under the same
    // lock under which it was found.
    EngineStateGuard scope(instance);
    ComponentBase* component =
        instance->GetKeyDictHandler()->GetRegisteredComponent(mComponent->propertyID, true);
    if (component == nullptr) {
        throw QVException("SetAttribute names " + mComponent->propertyID + ", which is not registered");
    }
    // Only a UIInstructor takes attributes here; any other registered component raises, so a
    // script cannot believe that a change was made.
    auto* instructor = dynamic_cast<UIInstructor*>(component);
    if (instructor == nullptr) {
        throw QVNotImplementedException("SetAttribute is not implemented by " + component->GetClassName() +
                                        " " + mComponent->propertyID);
    }
    instructor->SetAttributes(mComponent->GetValidateAttributeDict());
}

// ---- convenience commands ----

namespace {

// Produces the shape CallCommand::Parse reads, so commands built in code and commands from a
// script share one path and the same checks.
ordered_json CallContent(const std::string& call, const std::string& target) {
    return ordered_json{{"Call", call}, {"TargetID", target}};
}

ordered_json PileMoveContent(const std::string& pileID, const std::vector<std::string>& cardIDs) {
    ordered_json content = CallContent("OnCardMovedToPile", pileID);
    // Created before the loop so that an empty card list still yields "Args": [], which Digest
    // passes on as a list. Without this line the key would be missing and the operation would get
    // null. Card order is kept.
    content["Args"] = ordered_json::array();
    for (const std::string& id : cardIDs) {
        content["Args"].push_back(id);
    }
    return content;
}

// Copies the IDs, so the components need not outlive the command; the pointers must not be null.
std::vector<std::string> PropertyIDs(const std::vector<const ComponentBase*>& components) {
    std::vector<std::string> ids;
    ids.reserve(components.size());
    for (const ComponentBase* component : components) {
        ids.push_back(component->propertyID);
    }
    return ids;
}

} // namespace

SelectCardCommand::SelectCardCommand(const std::string& cardID, int index)
    : CallCommand(CallContent("OnCardSelected", cardID), index) {}

// The target is the button and not the player: "P1" becomes "P1_PresentCardButton". The turn-end
// and choose-present commands below add their own suffixes in the same way.
OnPresentCardClickedCommand::OnPresentCardClickedCommand(const std::string& playerID, int index)
    : CallCommand(CallContent("OnPresentCardClicked", playerID + "_PresentCardButton"), index) {}

OnCardMovedToPileCommand::OnCardMovedToPileCommand(const std::string& pileID,
                                                   const std::vector<std::string>& cardIDs, int index)
    : CallCommand(PileMoveContent(pileID, cardIDs), index) {}

OnCardMovedToPileCommand::OnCardMovedToPileCommand(const ComponentBase& pile,
                                                   const std::vector<const ComponentBase*>& cards, int index)
    : CallCommand(PileMoveContent(pile.propertyID, PropertyIDs(cards)), index) {}

OnChoosePresentCardClickedCommand::OnChoosePresentCardClickedCommand(const std::string& playerID, int index)
    : CallCommand(
          CallContent("OnChoosePresentOrTrade_PresentClicked", playerID + "_ChoosePresentOrTradeButton"),
          index) {}

OnSeizePowerPressedCommand::OnSeizePowerPressedCommand(int index)
    : CallCommand(CallContent("OnSeizePowerPressed", "SeizePowerButton"), index) {}

// Goes through the general OK-button operation, aimed at the dialog's OK button, and not through
// OnSeizePowerConfirmed.
OnSeizePowerConfirmedCommand::OnSeizePowerConfirmedCommand(int index)
    : CallCommand(CallContent("OnOKBtnClicked", "SeizePowerConfirmationDialog_DialogOKButton"), index) {}

// The operation is one that accepts arguments, but this content has no "Args", so it receives
// null.
OnSeizePowerDisableDirectEndTurnCommand::OnSeizePowerDisableDirectEndTurnCommand(int index)
    : CallCommand(CallContent("OnSeizePowerDisableDirectEndTurn", "SeizePowerConfirmationDialog"), index) {}

OnTurnEndClickedCommand::OnTurnEndClickedCommand(const std::string& playerID, int index)
    : CallCommand(CallContent("OnTurnEndClicked", playerID + "_TurnEndButton"), index) {}

GameArchiveRequiredCommand::GameArchiveRequiredCommand(int index)
    : CallCommand(CallContent("OnGameArchiveRequired", std::string(Constants::GAME_ARCHIVE_ACTION)), index) {}

} // namespace GameplayEngine
