/*
 * Drives a Classic match by turning engine actions into stage changes. MatchInit stores the
 * switches, sets up seats and deck, then starts the first stage or jumps to the one a reconnecting
 * client names. HandleAction moves on when the first turn starts, the countdown begins or revealed
 * cards arrive, and UpdateAtPlayerTurnEnd starts the reveal after the very-last player's turn.
 * Each MoveNext is followed by ReportState, so the server hears of every such step. After the
 * reveal the manager queries the result, which HandleAction checks against the local seats.
 */
#include "engine/match/ClassicGameplayManager.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/ResultActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/actions/TurnBindFunctions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/classic/ClassicCardDeckProperty.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/ClassicMatchObjectHooks.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/stats/GameStatsComponentBase.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/ClassicGameResultDialog.h"

namespace GameplayEngine {

using State = ClassicGameMainState::State;

namespace {

// Initialising this constant runs the registration at program start; the comma expression only
// supplies a value to store.
[[maybe_unused]] const bool gClassicRulesRegistered = (ClassicGameplayManager::RegisterClassicRules(), true);

} // namespace

void ClassicGameplayManager::RegisterClassicRules() {
    // Registration is requested at program start and again by each constructor; the flag lets it
    // run once. If it throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        GameplayManagerBase::RegisterManagerFactory(
            GameplayManagerKind::CLASSIC, [](IGameplayInstance* instance) {
                return std::unique_ptr<GameplayManagerBase>(
                    std::make_unique<ClassicGameplayManager>(instance));
            });
        ClassicMatchObjectHooks::InstallOnce();
    });
}

ClassicGameplayManager::ClassicGameplayManager(IGameplayInstance* instance)
    : RuleSetGameplayManagerBase(NAME, instance) {
    RegisterClassicRules();
    mHideCardSwitch = true;
    if (EngineActionQueueManager* queues = instance->GetActionManager()) {
        // The queue manager is given a pointer to this object, so the destructor has to take the
        // listener off again.
        queues->AddListener<Actions::PlayerTurnStartAction>(this);
    }
    mGameResultDialog = KeyDictHandler::Create<ClassicGameResultDialog>("ClassicGameResultDialog", instance);
    CreateAIClientManager();
}

ClassicGameplayManager::~ClassicGameplayManager() {
    if (EngineActionQueueManager* queues = mBaseGame->GetActionManager()) {
        queues->RemoveListener<Actions::PlayerTurnStartAction>(this);
    }
}

// Sends the stage as it is now, so it must be called after MoveNext.
void ClassicGameplayManager::ReportState() {
    auto change =
        std::make_shared<Actions::ClassicGameStateChange>(NAME, mFlowState.CurrentStateName(), mBaseGame);
    change->NeedServerBroadcast();
}

// The second argument is used only in the failure text, as in "The turn-ending seat P2 is not a
// seat".
PlayerBase* ClassicGameplayManager::SeatAt(const std::string& playerID, const char* what) {
    // An ID that names nothing raises here (the registry's lookup failure); one that names another kind of
    // component is only asserted, as the seat may legitimately be missing from a test-bed set-up.
    ComponentBase* component = GetRegisteredComponent(playerID);
    auto* seat = dynamic_cast<PlayerBase*>(component);
    QVException::ASSERT(seat != nullptr, std::string(what) + " " + playerID + " is not a seat");
    return seat;
}

void ClassicGameplayManager::MatchInit(const std::shared_ptr<Actions::MatchInitAction>& action) {
    mHideCardSwitch = action->mHideCardSwitch != 0;
    // Only the value 1 turns combos on, whereas the switches before and after it accept any
    // non-zero number.
    mComboSwitch.store(SettingKeys::COMBO_SWITCH.Read(action->mComboSwitch) == 1);
    mSeperatedDeckSwitch = action->mSeperatedDeckSwitch != 0;

    std::vector<CardDeckInfoItem> items = ReadSeatsAndDeck(*action);
    auto* deck = KeyDictHandler::Create<ClassicCardDeckProperty>("CardDeck", action->mCardDeckCount,
                                                                 std::move(items), mBaseGame);
    ClassicCardDeckProperty::MatchFacts facts;
    // The deck gets functions rather than values, so each question is answered with the switch,
    // owner or card owner of that moment. Two of them capture this manager, which must therefore
    // outlive their use. A missing owner is given as an empty ID.
    facts.mIsSeperatedDeck = [this] { return mSeperatedDeckSwitch; };
    facts.mOwnerPlayerID = [this] {
        PlayerBase* owner = GetOwner();
        return owner != nullptr ? owner->GetID() : std::string();
    };
    facts.mCardOwnerID = [](ComponentBase* component) {
        auto* card = dynamic_cast<Cards::CardBase*>(component);
        PlayerBase* owner = card != nullptr ? card->GetCardOwner() : nullptr;
        return owner != nullptr ? owner->GetID() : std::string();
    };
    deck->SetMatchFacts(std::move(facts));
    mCardDeck = deck;
    OrderSeats();

    QVException::ASSERT(mFlowState.CurrentState() == State::InActive,
                        "MatchInit: the state is " + mFlowState.CurrentStateName() + ", not InActive");

    // A reconnect shares the set-up above but returns early: it neither reports a stage nor enters
    // the starter preparation.
    if (auto reconnect = std::dynamic_pointer_cast<Actions::ReconnectAction>(action)) {
        mFlowState.Reconnect(ProcessStateBase(reconnect->mCurrentState));
        // The very-last player matters only in this stage, where UpdateAtPlayerTurnEnd compares
        // the seat that ends its turn with it.
        if (mFlowState.CurrentState() == State::CountdownStage) {
            mVeryLastPlayer =
                dynamic_cast<PlayerBase*>(GetRegisteredComponent(reconnect->mLastPlayerID, true));
        }
        RestoreReconnectCounters(*reconnect);
        OwnerEnterReconnecting(reconnect);
        return;
    }

    mFlowState.MoveNext(Command::Next, State::GameStarterPrepare);
    ReportState();
    if (auto* owner = dynamic_cast<ClassicModePlayer*>(GetOwner())) {
        owner->EnterStarterPrepareState(mHideCardSwitch);
    }
}

void ClassicGameplayManager::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    using namespace Actions;
    if (auto hide = std::dynamic_pointer_cast<HideCardAction>(action)) {
        // Remembered before the owner's turn is processed; OnRevealResult later compares this
        // card's ID with the revealed one.
        mHiddenCard = dynamic_cast<Cards::CardBase*>(hide->mHiddenCard);
        if (PlayerBase* owner = GetOwner()) {
            owner->TurnProcess(TurnBindFunctions::OnOneCardHidden, nullptr, true);
        }
    } else if (auto countdown = std::dynamic_pointer_cast<CountDownStartAction>(action)) {
        // Accepted in NormalStage only. From any other stage Next does not lead to CountdownStage,
        // so a repeated countdown action throws.
        mFlowState.MoveNext(Command::Next, State::CountdownStage);
        ReportState();
        AssignVeryLastPlayer(SeatAt(countdown->mVeryLastPlayerID, "The very-last player"),
                             countdown->mVeryLastPlayerID);
    } else if (std::dynamic_pointer_cast<RevealPlayerCardResultAction>(action)) {
        OnRevealResult(action);
    } else if (std::dynamic_pointer_cast<PlayerTurnStartAction>(action)) {
        GELogger()->Debug("UpdatePlayerTurnStartAction. Current Game State: " +
                          mFlowState.CurrentStateName());
        // Only the first turn start moves the match on; later ones find another stage and change
        // nothing.
        if (mFlowState.CurrentState() == State::GameStarterPrepare) {
            mFlowState.MoveNext(Command::Next, State::NormalStage);
            ReportState();
        }
    } else if (auto result = std::dynamic_pointer_cast<ClassicGameResultAction>(action)) {
        for (const auto& [playerID, received] : result->mPlayerResultDict) {
            PlayerBase* seat = SeatAt(playerID, "The result's player");
            ResultSetProperty* own = seat != nullptr ? seat->GetResultSet() : nullptr;
            if (own == nullptr) {
                throw QVException("ResultHP mismatch+! player " + playerID + " has no result set");
            }
            // The received HP must match what this instance worked out itself: 12 here against 10
            // received throws before that player's values are updated.
            if (own->mResultHP != received.mResultHP) {
                throw QVException(
                    "ResultHP mismatch+! player.mResultSet.mResultHP:" + std::to_string(own->mResultHP) +
                    " pair.Value.mResultHP:" + std::to_string(received.mResultHP));
            }
            own->UpdateValues(received);
        }
        // Reached only after every player in the result has passed the check and been updated.
        WaitForShowResult();
    } else {
        GameplayManagerBase::HandleAction(action);
    }
}

void ClassicGameplayManager::OnRevealResult(const std::shared_ptr<Actions::EngineActionBase>& action) {
    auto reveal = std::static_pointer_cast<Actions::RevealPlayerCardResultAction>(action);
    // Stands outside the try block, so a wrong stage is reported with its own message and not as a
    // failure to show the result.
    mFlowState.MoveNext(Command::Next, State::SettlementStage);
    ReportState();
    try {
        ShowResult();
        if (!reveal->mHiddenCardID.empty()) {
            const std::string& hiddenID = reveal->mHiddenCardID;
            // A null pointer means this client never saw the card being hidden, so there is
            // nothing to compare and the card is found or made below.
            if (mHiddenCard != nullptr && mHiddenCard->GetPropertyID() != hiddenID) {
                throw QVException("HiddenCardID Mismatch!");
            }
            Cards::CardBase* hidden = nullptr;
            if (mHiddenCard != nullptr) {
                hidden = dynamic_cast<Cards::CardBase*>(GetRegisteredComponent(hiddenID));
            } else {
                // A client that reconnected has never seen the hidden card: it makes a face-down one now,
                // unless a card is registered under the ID already.
                hidden = Cards::CardUtil::GetCard(hiddenID, mBaseGame);
                if (hidden == nullptr) {
                    nlohmann::ordered_json data = nlohmann::ordered_json::object();
                    data["Type"] = "DefaultCard";
                    data["Level"] = 1;
                    data["Index"] = Cards::CardUtil::GetCardIndexFromID(hiddenID);
                    hidden = Cards::CardUtil::CreateClientCardFromJsonData(data, nullptr, mBaseGame);
                }
            }
            if (hidden == nullptr) {
                throw QVException("The hidden card " + hiddenID + " cannot be resolved");
            }
            hidden->SetCardInfo(reveal->GetHiddenCardInfo());
            mHiddenCard = hidden;
        }
        NeedsRenderUpdate();
    } catch (const std::exception& failure) {
        // The failure leaves the method here, so no result is queried, although the stage has
        // already moved to SettlementStage and been reported.
        throw QVException(std::string("ShowResult exception: ") + failure.what());
    }
    auto query = std::make_shared<Actions::ClassicGameResultQueryAction>(NAME, mBaseGame);
    query->NeedServerBroadcast();
}

void ClassicGameplayManager::UpdateAtPlayerTurnEnd(
    const std::shared_ptr<Actions::PlayerTurnEndAction>& action) {
    GELogger()->Debug("UpdateAtPlayerTurnEnd Current Game State: " + mFlowState.CurrentStateName());
    // In both stages every seat drops its selected cards, but only the countdown goes on to the
    // reveal check.
    const bool normal = mFlowState.CurrentState() == State::NormalStage;
    const bool countdown = mFlowState.CurrentState() == State::CountdownStage;
    if (normal || countdown) {
        for (PlayerBase* seat : mPlayerList) {
            GELogger()->Debug("Player {0} unselects handcards.", seat->GetID());
            seat->UnselectHandcards(false);
        }
    }
    if (!countdown) {
        return;
    }
    PlayerBase* seat = SeatAt(action->mTargetID, "The turn-ending seat");
    // With seats A, B and C and B as the very-last player, the end of A's turn stops here and the
    // end of B's turn starts the reveal.
    if (seat == nullptr || seat != mVeryLastPlayer) {
        return;
    }
    mFlowState.MoveNext(Command::Next, State::RevealStage);
    ReportState();
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->OnRevealAllCard();
    }
    std::vector<std::string> others;
    PlayerBase* owner = GetOwner();
    for (PlayerBase* other : mPlayerList) {
        // The owner is left out of the request: with four seats, three IDs are sent. Without an
        // owner the comparison excludes nobody and all seats are listed.
        if (other != owner) {
            others.push_back(other->GetID());
        }
    }
    auto reveal = std::make_shared<Actions::RevealPlayerCardAction>(NAME, mBaseGame);
    reveal->Init(others);
    reveal->NeedServerBroadcast();
}

bool ClassicGameplayManager::IsCountDownStage() {
    return mFlowState.CurrentState() == State::CountdownStage;
}

GameStatsComponentBase* ClassicGameplayManager::InitGameStatsComponent() {
    // Every Classic instance keeps its own statistics, so a computer player judges the other seats only by
    // what its own instance saw.
    return KeyDictHandler::Create<ClassicGameStatsComponent>(mBaseGame);
}

nlohmann::ordered_json ClassicGameplayManager::ToJsonData() {
    nlohmann::ordered_json snapshot = GameplayManagerBase::ToJsonData();
    snapshot["HideCardSwitch"] = mHideCardSwitch ? 1 : 0;
    // Stored by name, the form from which MatchInit builds the state on a reconnect.
    snapshot["CurrentClassicGameState"] = mFlowState.CurrentStateName();
    return snapshot;
}

PlayerBase* ClassicGameplayManager::GetPlayerByIndex(int32_t index) const {
    for (PlayerBase* seat : mPlayerList) {
        // Compares the index the seat itself holds, not its position in the list; null when no
        // seat has it.
        if (seat->GetPlayerIndex() == index) {
            return seat;
        }
    }
    return nullptr;
}

// Cleans the tips, then shuts down the action queues, skipping whichever is absent. The destructor
// does not call this; it only removes the listener.
void ClassicGameplayManager::Destory() {
    GELogger()->Debug("Destory ClassicGameplayManager!");
    if (TipMessageCollection* tips = GetTipMessageCollection()) {
        tips->CleanAll();
    }
    if (EngineActionQueueManager* queues = GetActionManager()) {
        queues->Destory();
    }
}

} // namespace GameplayEngine
