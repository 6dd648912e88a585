/*
 * Turns each user or script action, named by a target ID, into a call on the registered component
 * with that ID. The public On... commands each wrap their work in a lambda and pass it to
 * InvokeCommand, which checks that the match exists, applies the connection gate, writes the
 * replay record, runs the lambda under the engine-state lock and then dispatches the calling
 * thread's queued actions. Inside the lambdas, Require turns the ID into a typed component or
 * throws, and InvokeCommand reports that failure. OnServerQueueFlush is the exception: it only
 * writes a record. Two pieces of state steer the stream: a recording choice fixed on first use,
 * and a per-thread depth that marks computer decisions.
 */
#include "engine/match/UICommands.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardMoveInfo.h"
#include "engine/cards/CardPileBase.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/UIInstructor.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayInstance.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/AISupportButton.h"
#include "engine/turns/controls/ButtonBase.h"
#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/GameSpeedButton.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/SeizePowerConfirmationDialog.h"
#include "engine/turns/controls/TradeAndOtherOptionButton.h"
#include "engine/turns/controls/TradeButton.h"
#include "engine/turns/controls/TurnEndButton.h"

namespace GameplayEngine {

namespace {

// A player's connection status before the match has an owner seat: no command of the player's own passes.
constexpr const char* NOT_SET_UP = "NotSetUp";

// How many ComputerDecisionScopes the calling thread is inside.
thread_local int tComputerDecisionDepth = 0;

} // namespace

UICommands::UICommands(IGameplayInstance* instance) : GameBaseObject(instance) {}

// The flag alone is not enough: a computer instance answers false even when the flag was set on
// it, so its own seats keep deciding for themselves.
bool UICommands::AreOwnerMovesFromRecording() const {
    return mOwnerMovesFromRecording.load() && !mBaseGame->IsAIInstance();
}

// Two independent signs count: an open ComputerDecisionScope on this thread, or the thread itself
// being a support thread. The depth is thread_local, so a scope opened on a replay thread does not
// change the answer for clicks handled on another thread at the same moment.
bool UICommands::IsComputerDecision() {
    return tComputerDecisionDepth > 0 || AISupportThread::IsSupportThread();
}

// A counter rather than a flag lets scopes nest: two nested scopes go 0, 1, 2, 1, 0, and the
// thread counts as deciding for a computer until the outer one ends. The scope must be destroyed
// on the thread that created it, since each thread has its own counter.
UICommands::ComputerDecisionScope::ComputerDecisionScope() {
    ++tComputerDecisionDepth;
}

// Running in the destructor keeps the count balanced when a command inside the scope throws; the
// deleted copy operations prevent a second decrement for one increment.
UICommands::ComputerDecisionScope::~ComputerDecisionScope() {
    --tComputerDecisionDepth;
}

bool UICommands::IsRecordingFromUICommand() const {
    // The stream is built inside the instance's constructor, where the instance cannot tell yet whether it
    // is a computer instance; so the choice is made once, on first use, and then kept for the match.
    std::call_once(mRecordChoiceOnce, [this] {
        // The setting is read only once, so changing it after the first call has no effect on this
        // instance. A match with this instance's ID is tested first and therefore wins over both
        // cases below, including for a computer instance. If the lambda throws, std::call_once
        // leaves the flag unset and the next call tries again.
        const std::string replayPlayerID = SettingKeys::PVE_REPLAY_PLAYER_ID.Read();
        if (replayPlayerID == mBaseGame->GetID()) {
            mRecordFromUICommand = true;
        } else if (mBaseGame->IsAIInstance()) {
            mRecordFromUICommand = false;
        } else {
            mRecordFromUICommand = !EngineActionQueueManager::IsClientReplayMode();
        }
    });
    // Reading the plain bool here without a lock is sound because it is written only inside
    // call_once, which every reader passes through first.
    return mRecordFromUICommand;
}

UICommands::~UICommands() = default;

// Looks the ID up and checks its type by dynamic_cast, so T decides what is accepted while
// className only fills the error text. The command bodies call it from inside InvokeCommand, which
// means the lookup happens under the engine-state lock and its exceptions are caught there. It
// never returns null, so callers chain the handler call directly.
template <class T>
T* UICommands::Require(const std::string& targetID, const char* className) const {
    KeyDictHandler* registry = mBaseGame->GetKeyDictHandler();
    ComponentBase* component =
        registry != nullptr ? registry->GetRegisteredComponent(targetID, true) : nullptr;
    // A missing registry and an unknown ID end in the same exception, since both leave component
    // null.
    if (component == nullptr) {
        throw QVException("UICommand target " + targetID + " is not registered");
    }
    T* typed = dynamic_cast<T*>(component);
    if (typed == nullptr) {
        throw QVException("UICommand target " + targetID + " is a " + component->GetClassName() + ", not a " +
                          className);
    }
    return typed;
}

// The shared path of every command, in a fixed order: set-up check, connection gate, record,
// handler, dispatch. The first two can return early, and then nothing is recorded, run or
// dispatched.
void UICommands::InvokeCommand(const CallCommandFn& body, const std::string& commandName,
                               const std::string& targetID, const QVArgList* args,
                               bool bOnlyDuringConnectedState) {
    GameplayInfoProvider* provider = mBaseGame->GetGameplayInfoProvider();
    if (mBaseGame->GetGameplayManager() == nullptr || provider == nullptr ||
        mBaseGame->GetKeyDictHandler() == nullptr) {
        // Before the match manager exists (or after it was deleted) there is nothing a command could reach.
        GELogger()->Error("UICommand Calling {0} refused: the match is not set up", commandName);
        return;
    }
    PlayerBase* owner = nullptr;
    {
        // The lock covers only the owner lookup and is released before the gate and the log
        // writing; the handler takes it again further down.
        EngineStateGuard lock(mBaseGame);
        owner = provider->GetOwner();
    }
    // A null owner counts as not connected, so such a command is dropped with the status text
    // "NotSetUp" instead of dereferencing the pointer.
    if (bOnlyDuringConnectedState) {
        const bool connected =
            owner != nullptr && owner->GetConnectionStatus() == ConnectionStatus::Connected;
        if (!connected) {
            const std::string status =
                owner != nullptr ? ConnectionStatusName(owner->GetConnectionStatus()) : NOT_SET_UP;
            GELogger()->Debug(
                "UICommand Calling {0} failed, mConnectionStatus: {1}, bOnlyDuringConnectedState: {2}",
                commandName, status, bOnlyDuringConnectedState);
            return;
        }
    }
    GELogger()->Debug("UICommand {0} {1}", commandName, targetID);
    // The record is written before the handler runs, so it precedes whatever the handler causes,
    // and a command whose handler then fails is still in the log. The second branch asks for the
    // support thread itself and not IsComputerDecision: a recorded decision replayed inside a
    // ComputerDecisionScope on an ordinary thread, with the connection flag false, is therefore
    // not recorded a second time.
    if (bOnlyDuringConnectedState) {
        WriteCommandLog(commandName, targetID, args);
    } else if (AISupportThread::IsSupportThread()) {
        // The owner seat's computer support: a replay plays this decision from the record (see the class
        // comment). Computer players' instances record nothing, so only the owner's support lands here.
        WriteCommandLog(commandName, targetID, args, true);
    }
    try {
        // The handler reads and changes engine components, so it runs under the engine-state lock; it only
        // queues actions and never waits.
        EngineStateGuard lock(mBaseGame);
        body(targetID, args);
    } catch (const QVException& failure) {
        // A click the rules refuse (a turn end with a full hand, a return with no card chosen) or one
        // aimed at nothing has been reported where the exception was made (log and error flag). It must
        // not unwind into the screen's or a support thread's loop, and what the thread queued before
        // still goes out below.
        GELogger()->Error("UICommand {0} {1} failed: {2}", commandName, targetID,
                          std::string(failure.what()));
    } catch (const LocalTestFailure&) {
        // A test-bed check ends its script; that is the runner's to report.
        throw;
    } catch (const std::exception& failure) {
        // Any other failure of a handler is reported the engine's way, without ending the caller. (A
        // support thread being stopped unwinds with ThreadAborted, which is no std::exception and passes.)
        QVException report("UICommand " + commandName + " " + targetID + " failed: " + failure.what());
        (void)report;
    }
    // Reached after a normal run and after the failures swallowed above, but not after a rethrown
    // LocalTestFailure or a thread abort. The guard inside the try block has already been released
    // here, so the dispatch does not run under the lock this method took.
    if (EngineActionQueueManager* queues = mBaseGame->GetActionManager()) {
        queues->DispatchThreadActions();
    }
}

// Builds the content without touching the instance, which is why it can be static. The
// ordered_json type keeps the keys in insertion order. For example, OnPlayerTargeted on "P1" with
// one argument true gives {"Call":"OnPlayerTargeted","TargetID":"P1","Args":[true]}.
nlohmann::ordered_json UICommands::BuildCommandRecord(const std::string& commandName,
                                                      const std::string& targetID, const QVArgList* args,
                                                      bool computerSupport) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["Call"] = commandName;
    record["TargetID"] = targetID;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // A null list and an empty list both produce "Args": [], so the key is present in each record.
    // An argument that is no string, bool or integer adds no entry, and those after it move up one
    // place.
    if (args != nullptr) {
        for (const QVArg& arg : *args) {
            if (arg.IsString()) {
                list.push_back(arg.AsString());
            } else if (arg.IsBool()) {
                list.push_back(arg.AsBool());
            } else if (arg.IsInteger()) {
                list.push_back(arg.AsInt64());
            }
        }
    }
    record["Args"] = std::move(list);
    // The key is written only when true; a reader must treat its absence as a person's or the
    // engine's own record.
    if (computerSupport) {
        record[COMPUTER_SUPPORT_KEY] = true;
    }
    return record;
}

void UICommands::WriteCommandLog(const std::string& commandName, const std::string& targetID,
                                 const QVArgList* args, bool computerSupport) {
    // Checked before anything is built, so an instance that does not record pays only for this
    // test.
    if (!IsRecordingFromUICommand()) {
        return;
    }
    nlohmann::ordered_json record = BuildCommandRecord(commandName, targetID, args, computerSupport);
    // The generator's state is taken here, before InvokeCommand runs the handler, so draws made by
    // the handler itself are not yet in it. With no generator, or one without a random source, the
    // key is left out.
    if (computerSupport) {
        QVMath* generator = mBaseGame->GetMath();
        if (generator != nullptr && generator->HasRand()) {
            record[RAND_STATE_KEY] = generator->GetRandSeedsJson();
        }
    }
    // Without a time regulator the record is stamped with tick 0.
    ITimeRegulator* clock = mBaseGame->GetTimeRegulator();
    QVLogger::ReplayerLog(record, "Call", clock != nullptr ? clock->GetTick() : 0);
}

// Goes straight to WriteCommandLog and so involves no connection gate, engine-state lock or
// dispatch. The null argument list gives the record an empty "Args".
void UICommands::OnServerQueueFlush(const std::string& targetID) {
    GELogger()->Debug("UICommand OnServerQueueFlush " + targetID);
    WriteCommandLog("OnServerQueueFlush", targetID, nullptr);
}

// ---- the commands ----

#define PALACE_UI_COMMAND(Name, BodyExpr)                                                                    \
    void UICommands::Name(const std::string& targetID, bool bOnlyDuringConnectedState,                       \
                          const QVArgList* args) {                                                           \
        InvokeCommand(                                                                                       \
            [this](const std::string& target, const QVArgList* arguments) {                                  \
                (void)arguments;                                                                             \
                BodyExpr;                                                                                    \
            },                                                                                               \
            #Name, targetID, args, bOnlyDuringConnectedState);                                               \
    }

// Each line below defines a whole member function whose body expression runs inside InvokeCommand,
// so a failed Require is caught there. The macro turns the method name into the "Call" text, so
// renaming a method also changes what the replay log contains. These handlers ignore the argument
// list, though it is still recorded. In the two choice buttons, trading is OnYes, while presenting
// or drawing is OnNo. A comma outside parentheses, as in a template list with two types, would
// split the macro's argument.
PALACE_UI_COMMAND(OnCardDiscard, Require<Cards::CardBase>(target, "CardBase")->OnDiscarded(false, nullptr))
PALACE_UI_COMMAND(OnTurnEndClicked, Require<TurnEndButton>(target, "TurnEndButton")->OnClick())
PALACE_UI_COMMAND(OnAISupportClicked, Require<AISupportButton>(target, "AISupportButton")->OnClick())
PALACE_UI_COMMAND(OnCardSelected, Require<Cards::CardBase>(target, "CardBase")->OnSelected(true))
PALACE_UI_COMMAND(OnCardUnSelected, Require<Cards::CardBase>(target, "CardBase")->OnUnSelected(true))
PALACE_UI_COMMAND(OnTradeButtonClicked, Require<TradeButton>(target, "TradeButton")->OnClick())
PALACE_UI_COMMAND(OnChoosePresentOrTrade_PresentClicked,
                  Require<ChoosePresentOrTradeButton>(target, "ChoosePresentOrTradeButton")->OnNo())
PALACE_UI_COMMAND(OnChoosePresentOrTrade_TradeClicked,
                  Require<ChoosePresentOrTradeButton>(target, "ChoosePresentOrTradeButton")->OnYes())
PALACE_UI_COMMAND(OnChooseTradeClicked,
                  Require<ChooseDrawOrTradeButton>(target, "ChooseDrawOrTradeButton")->OnYes())
PALACE_UI_COMMAND(OnChooseDrawCardClicked,
                  Require<ChooseDrawOrTradeButton>(target, "ChooseDrawOrTradeButton")->OnNo())
PALACE_UI_COMMAND(OnReturnCardClicked, Require<ReturnCardButton>(target, "ReturnCardButton")->OnClick())
PALACE_UI_COMMAND(OnPresentCardClicked, Require<PresentCardButton>(target, "PresentCardButton")->OnClick())
PALACE_UI_COMMAND(OnGameSpeedClicked, Require<GameSpeedButton>(target, "GameSpeedButton")->OnClick())
PALACE_UI_COMMAND(OnOKBtnClicked, Require<DialogOKButton>(target, "DialogOKButton")->OnClick())
PALACE_UI_COMMAND(OnBtnClicked, Require<SingleButtonBase>(target, "SingleButtonBase")->OnClick())
PALACE_UI_COMMAND(OnDismissBtnClicked, Require<DialogDismissButton>(target, "DialogDismissButton")->OnClick())
// The inspect result's confirm button is a single button; its own class adds nothing the command needs.
PALACE_UI_COMMAND(OnConfirmBtnClicked, Require<SingleButtonBase>(target, "InspectConfirmBtn")->OnClick())
PALACE_UI_COMMAND(OnUIInstructorEnd, Require<UIInstructor>(target, "UIInstructor")->OnEnd())
PALACE_UI_COMMAND(OnSceneUnTargeted,
                  Require<ScenePileBase>(target, "ScenePileBase")->OnTargeted(false, nullptr))
PALACE_UI_COMMAND(OnSeizePowerPressed, Require<SeizePowerButton>(target, "SeizePowerButton")->OnClick())
PALACE_UI_COMMAND(
    OnSeizePowerConfirmed,
    Require<SeizePowerConfirmationDialog>(target, "SeizePowerConfirmationDialog")->OKBtnClicked())
PALACE_UI_COMMAND(
    OnSeizePowerDisableDirectEndTurn,
    Require<SeizePowerConfirmationDialog>(target, "SeizePowerConfirmationDialog")->OnDisableDirectEndTurn())

#undef PALACE_UI_COMMAND

void UICommands::OnGameArchiveRequired(const std::string& targetID, bool bOnlyDuringConnectedState,
                                       const QVArgList* args) {
    // The target ID is only logged, never looked up, so an unregistered ID does not stop the
    // archive action from being made.
    InvokeCommand(
        [this](const std::string& target, const QVArgList*) {
            GELogger()->Debug("OnGameArchiveRequired " + target);
            auto archive = std::make_shared<Actions::GameArchiveAction>(mBaseGame);
            archive->NeedServerBroadcast();
        },
        "OnGameArchiveRequired", targetID, args, bOnlyDuringConnectedState);
}

void UICommands::OnPlayerTargeted(const std::string& targetID, bool bOnlyDuringConnectedState,
                                  const QVArgList* args) {
    InvokeCommand(
        [this](const std::string& target, const QVArgList* arguments) {
            // The assertion reports a missing list, and the null test below keeps the later
            // dereferences from being reached even if the assertion returns.
            QVException::ASSERT(arguments != nullptr, "OnPlayerTargeted needs an argument list");
            PlayerBase* seat = Require<PlayerBase>(target, "PlayerBase");
            if (arguments == nullptr) {
                return;
            }
            // The empty test must come first, because front() on an empty list is undefined.
            if (arguments->empty() || !arguments->front().IsBool()) {
                throw QVException("OnPlayerTargeted: argument 0 must be a bool");
            }
            // The owner seat is passed as the source of the targeting, whoever issued the command;
            // the one argument says whether the seat becomes targeted or stops being so.
            seat->OnTargeted(arguments->front().AsBool(), mBaseGame->GetGameplayInfoProvider()->GetOwner(),
                             true);
        },
        "OnPlayerTargeted", targetID, args, bOnlyDuringConnectedState);
}

void UICommands::OnToggleCharacIcon(const std::string& targetID, bool bOnlyDuringConnectedState,
                                    const QVArgList* args) {
    InvokeCommand(
        [this](const std::string& target, const QVArgList*) {
            // The category icons are made by the card-data service's icon factory, which the presentation
            // layer installs; without one no icon is registered and the lookup refuses the command.
            ComponentBase* icon = Require<ComponentBase>(target, "CardInfoIcon");
            // Require<ComponentBase> accepts any registered component, so this lookup is the real
            // type check: a component whose attribute table has no "OnToggleIcon" entry is
            // refused. Working through the table also spares this code from needing the icon's
            // class.
            const ComponentAttributeTable::ConditionFn* toggle =
                icon->GetAttributeTable().FindCondition("OnToggleIcon");
            if (toggle == nullptr) {
                throw QVException("UICommand target " + target + " is not a CardInfoIcon");
            }
            (*toggle)(*icon, QVArgList{});
        },
        "OnToggleCharacIcon", targetID, args, bOnlyDuringConnectedState);
}

// Sets a seat's status from argument 0, given as an integer or as text. A change meant to bring
// the owner seat back to Connected has to be sent with bOnlyDuringConnectedState false, since the
// gate would otherwise drop it while the seat is still disconnected.
void UICommands::OnPlayerConnectionChange(const std::string& targetID, bool bOnlyDuringConnectedState,
                                          const QVArgList* args) {
    InvokeCommand(
        [this](const std::string& target, const QVArgList* arguments) {
            PlayerBase* seat = Require<PlayerBase>(target, "PlayerBase");
            if (arguments == nullptr || arguments->empty()) {
                throw QVException("OnPlayerConnectionChange needs the status as argument 0");
            }
            const QVArg& value = arguments->front();
            int32_t status = 0;
            if (value.IsInteger()) {
                status = static_cast<int32_t>(value.AsInt64());
            } else if (value.IsString()) {
                // The text "3" gives 3. Text that does not start with a number makes std::stoi
                // throw a standard exception, which InvokeCommand reports, and the seat keeps its
                // old status.
                status = std::stoi(value.AsString());
            } else {
                throw QVException("OnPlayerConnectionChange: the status must be a number");
            }
            seat->SetConnectionStatus(static_cast<ConnectionStatus>(status));
        },
        "OnPlayerConnectionChange", targetID, args, bOnlyDuringConnectedState);
}

void UICommands::OnSceneTargeted(const std::string& targetID, bool bOnlyDuringConnectedState,
                                 const QVArgList* args) {
    InvokeCommand(
        [this](const std::string& target, const QVArgList* arguments) {
            ScenePileBase* scene = Require<ScenePileBase>(target, "ScenePileBase");
            if (arguments == nullptr || arguments->empty()) {
                throw QVException("OnSceneTargeted needs the source player's ID as argument 0");
            }
            // An ID that is unknown or belongs to something other than a player leaves source
            // null, and the scene is still told it is targeted, with no source player. Only a
            // missing argument refuses the command.
            auto* source = dynamic_cast<PlayerBase*>(
                mBaseGame->GetKeyDictHandler()->GetRegisteredComponent(arguments->front().ToString(), true));
            scene->OnTargeted(true, source);
        },
        "OnSceneTargeted", targetID, args, bOnlyDuringConnectedState);
}

// Moves the cards named in the argument list to the target pile as one move, started by the pile
// that holds the first card.
void UICommands::OnCardMovedToPile(const std::string& targetID, bool bOnlyDuringConnectedState,
                                   const QVArgList* args) {
    InvokeCommand(
        [this](const std::string& target, const QVArgList* arguments) {
            QVException::ASSERT(arguments != nullptr, "OnCardMovedToPile needs an argument list");
            if (arguments == nullptr) {
                return;
            }
            ICardPileBase* destination = Require<CardPileBase>(target, "ICardPileBase");
            std::vector<Cards::ICard*> cards;
            ICardPileBase* source = nullptr;
            for (const QVArg& arg : *arguments) {
                ComponentBase* component =
                    mBaseGame->GetKeyDictHandler()->GetRegisteredComponent(arg.ToString());
                auto* card = dynamic_cast<Cards::CardBase*>(component);
                // Only the first real card can set the source: once it is in the list, cards is no
                // longer empty. With the IDs of card A, a button and card B, the source is A's
                // pile and the list becomes A, B; the button is skipped.
                if (card != nullptr && source == nullptr && cards.empty()) {
                    source = card->GetCardPile(0);
                }
                if (card != nullptr) {
                    cards.push_back(card);
                }
            }
            // An empty list, or one that names no card, ends here as well, so the dereference
            // below always has a pile.
            if (source == nullptr) {
                throw QVException("OnCardMovedToPile: the first card of " + target + " is in no pile");
            }
            source->OnCardMove(CardMoveInfoList{CardMoveInfo(cards, destination)}, true);
        },
        "OnCardMovedToPile", targetID, args, bOnlyDuringConnectedState);
}

} // namespace GameplayEngine
