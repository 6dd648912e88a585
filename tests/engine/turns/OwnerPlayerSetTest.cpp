#include "engine/turns/OwnerPlayerSet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/IntProperty.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/AISupportButton.h"
#include "engine/turns/controls/ChooseDrawOrTradeButton.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/SceneSettlementConfirmButton.h"
#include "engine/turns/controls/SeizePowerButton.h"
#include "engine/turns/controls/TradeButton.h"
#include "engine/turns/controls/TurnEndButton.h"
#include "tests/engine/turns/SeatTestSupport.h"
#include "tests/support/HeadlessInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::SeatTable;
using PalaceTest::SeatTestNormalTurn;
using PalaceTest::SeatTestPhase;
using PalaceTest::SeatTestWaitTurn;
using PalaceTest::TestSeat;

class OwnerPlayerSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = PalaceTest::MakeSeatTable({"100", "200"}, 0);
        instance = table.mInstance.get();
        owner = table.mOwner;
        ownerSet = owner->GetOwnerPlayerSet();
    }
    void TearDown() override { PalaceTest::DeleteHeadlessInstances(); }

    std::shared_ptr<SeatTestNormalTurn> StartNormalTurn() {
        auto turn = std::make_shared<SeatTestNormalTurn>(owner, instance);
        owner->StartNewTurn(turn);
        return turn;
    }
    int CountQueued(const std::string& className) {
        instance->GetActionManager()->DispatchThreadActions();
        int count = 0;
        for (const auto& action : instance->GetActionManager()->GetClientActions()) {
            count += action->GetClassName() == className ? 1 : 0;
        }
        return count;
    }

    SeatTable table;
    IGameplayInstance* instance = nullptr;
    TestSeat* owner = nullptr;
    OwnerPlayerSet* ownerSet = nullptr;
};

TEST_F(OwnerPlayerSetTest, RegistersTheTurnCounterUnderTheOwnersID) {
    auto* counter = instance->GetKeyDictHandler()->GetComponent<IntProperty>("100_TurnCount");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter, ownerSet->GetTurnCount());
    EXPECT_EQ(counter->GetValue(), 0);
    EXPECT_TRUE(ownerSet->IsTurnEnd());
    EXPECT_EQ(ownerSet->GetCurrentPhase(), nullptr);
    EXPECT_EQ(ownerSet->GetHistoryPhaseList(), nullptr);
}

TEST_F(OwnerPlayerSetTest, TheOwnersButtonsAreRegisteredUnderTheOwnersIDAndNoOtherSeatHasAny) {
    KeyDictHandler* registry = instance->GetKeyDictHandler();
    const std::vector<std::pair<std::string, ComponentBase*>> buttons = {
        {"100_TurnEndButton", static_cast<ComponentBase*>(ownerSet->GetTurnEndButton())},
        {"100_TradeButton", static_cast<ComponentBase*>(ownerSet->GetTradeButton())},
        {"100_ReturnCardButton", static_cast<ComponentBase*>(ownerSet->GetReturnCardButton())},
        {"100_PresentCardButton", static_cast<ComponentBase*>(ownerSet->GetPresentCardButton())},
        {"100_ChooseDrawOrTradeButton", static_cast<ComponentBase*>(ownerSet->GetChooseDrawOrTradeButton())},
        {"100_ChoosePresentOrTradeButton", static_cast<ComponentBase*>(ownerSet->GetPresentOrTradeButton())},
        {"100_AISupportButton", static_cast<ComponentBase*>(ownerSet->GetAISupportButton())},
    };
    for (const auto& [id, button] : buttons) {
        ComponentBase* registered = registry->GetRegisteredComponent(id, true);
        ASSERT_NE(registered, nullptr) << id;
        EXPECT_EQ(registered, button) << id;
        EXPECT_FALSE(registry->IsRegistered("200" + id.substr(3))) << id;
    }
    EXPECT_EQ(table.Seat("200")->GetOwnerPlayerSet(), nullptr);

    owner->ShowTurnEndButton(true);
    EXPECT_TRUE(ownerSet->GetTurnEndButton()->GetShow());
    owner->ShowTurnEndButton(false);
    EXPECT_FALSE(ownerSet->GetTurnEndButton()->GetShow());
}

TEST_F(OwnerPlayerSetTest, TheVSOwnerSetAddsTheSeizePowerAndSettlementConfirmButtons) {
    VSOwnerPlayerSet vsSet("900", table.Seat("200"), instance);
    KeyDictHandler* registry = instance->GetKeyDictHandler();
    EXPECT_EQ(registry->GetRegisteredComponent("SeizePowerButton", true),
              static_cast<ComponentBase*>(vsSet.GetSeizePowerButton()));
    EXPECT_EQ(registry->GetRegisteredComponent("SceneSettlementConfirmButton", true),
              static_cast<ComponentBase*>(vsSet.GetSceneSettlementConfirmButton()));
    EXPECT_TRUE(registry->IsRegistered("900_TurnEndButton"));
}

TEST_F(OwnerPlayerSetTest, ANewTurnWhileTheCurrentOneRunsIsRefusedAndChangesNothing) {
    auto running = StartNormalTurn();
    try {
        owner->StartNewTurn(std::make_shared<SeatTestWaitTurn>(owner, table.Seat("200"), instance));
        FAIL() << "expected a QVException";
    } catch (const QVException& error) {
        EXPECT_STREQ(error.what(), "Assigning a new turn SeatTestWaitTurn before old turn SeatTestNormalTurn "
                                   "(phase SeatTestPhase) ends!");
    }
    EXPECT_EQ(ownerSet->GetCurrentTurn(), running);
    EXPECT_FALSE(ownerSet->IsTurnEnd());
}

TEST_F(OwnerPlayerSetTest, AnEndedTurnStaysCurrentUntilTheNextOneReplacesIt) {
    auto first = StartNormalTurn();
    owner->TurnProcess(TurnBindFunctions::OnDirectTurnEnd, nullptr, false);
    EXPECT_TRUE(first->IsEnd());
    EXPECT_EQ(ownerSet->GetCurrentTurn(), first);
    EXPECT_TRUE(ownerSet->IsTurnEnd());
    // An ended turn has no current phase: only the empty class name matches.
    EXPECT_TRUE(owner->IsCurrentPhase(""));
    EXPECT_FALSE(owner->IsCurrentPhase("SeatTestPhase"));

    auto second = std::make_shared<SeatTestWaitTurn>(owner, table.Seat("200"), instance);
    EXPECT_NO_THROW(owner->StartNewTurn(second));
    EXPECT_EQ(ownerSet->GetCurrentTurn(), second);
    EXPECT_TRUE(owner->IsCurrentTurn("SeatTestWaitTurn"));
    EXPECT_TRUE(owner->IsCurrentTurn<SeatTestWaitTurn>());
    EXPECT_FALSE(owner->IsCurrentTurn<SeatTestNormalTurn>());
}

TEST_F(OwnerPlayerSetTest, AReportDigestedBeforeTheFirstTurnIsDroppedWithoutEndingTheEngine) {
    PalaceTest::LogLines lines;
    owner->TurnProcess(TurnBindFunctions::OnAddCardAction, nullptr, true);
    EXPECT_NO_THROW(table.Step(2));
    EXPECT_TRUE(lines.Has({"TurnProcess OnAddCardAction: no current turn, the report is dropped"}));
    // The engine goes on: a later turn starts and hears its reports.
    StartNormalTurn();
    owner->TurnProcess(TurnBindFunctions::OnDirectTurnEnd, nullptr, true);
    table.Step(2);
    EXPECT_TRUE(ownerSet->IsTurnEnd());
}

TEST_F(OwnerPlayerSetTest, TurnOperationsWithoutACurrentTurnAreRefused) {
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"TurnAISupport", [&] { owner->TurnAISupport(); }},
        {"InsertNewPhase",
         [&] {
             owner->InsertNewPhase(std::make_shared<SeatTestPhase>(instance, TurnBindFunctionSet{}), true);
         }},
        {"QueueNewPhase",
         [&] {
             owner->QueueNewPhase(std::make_shared<SeatTestPhase>(instance, TurnBindFunctionSet{}), true);
         }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            ADD_FAILURE() << name << " did not raise";
        } catch (const QVException& error) {
            EXPECT_STREQ(error.what(), "mOwnerCurrentTurn is null, make sure player is in a valid turn!")
                << name;
        }
    }
}

TEST_F(OwnerPlayerSetTest, CurrentPhaseQueriesMatchTheExactClass) {
    StartNormalTurn();
    EXPECT_TRUE(owner->IsCurrentPhase("SeatTestPhase"));
    EXPECT_TRUE(owner->IsCurrentPhase<SeatTestPhase>());
    EXPECT_FALSE(owner->IsCurrentPhase<TurnPhaseBase>());
    EXPECT_FALSE(owner->IsCurrentPhase(""));
    ASSERT_NE(owner->GetCurrentTurnPhaseHistory(), nullptr);
    EXPECT_EQ(owner->GetCurrentTurnPhaseHistory()->size(), 1u);
    EXPECT_EQ(owner->GetCurrentPhase(), owner->GetCurrentTurnPhaseHistory()->front());
}

TEST_F(OwnerPlayerSetTest, ActiveTurnUnlessTheCurrentTurnIsAWaitTurn) {
    EXPECT_TRUE(owner->IsInActiveTurn());
    auto normal = StartNormalTurn();
    EXPECT_TRUE(owner->IsInActiveTurn());
    owner->TurnProcess(TurnBindFunctions::OnDirectTurnEnd, nullptr, false);
    owner->StartNewTurn(std::make_shared<SeatTestWaitTurn>(owner, table.Seat("200"), instance));
    EXPECT_FALSE(owner->IsInActiveTurn());
}

// ---- reconnecting ----

std::shared_ptr<Actions::ReconnectAction> ReconnectNaming(IGameplayInstance* instance,
                                                          const std::string& turn) {
    auto action = std::make_shared<Actions::ReconnectAction>("TestGameplayManager", instance);
    action->mCurrentTurn = turn;
    return action;
}

TEST_F(OwnerPlayerSetTest, ReportsWhileReconnectingAreLoggedAndLostAndThePhaseKeepsWaiting) {
    StartNormalTurn();
    owner->EnterReconnecting(ReconnectNaming(instance, ""));
    EXPECT_TRUE(owner->IsReconnecting());
    EXPECT_FALSE(owner->IsCurrentPhase("SeatTestPhase"));
    EXPECT_FALSE(owner->IsCurrentTurn("SeatTestNormalTurn"));

    PalaceTest::LogLines lines;
    owner->TurnProcess(TurnBindFunctions::OnDirectTurnEnd, nullptr, false);
    EXPECT_TRUE(lines.Has({"Owner is reconnecting, skip TurnProcess OnDirectTurnEnd"}));
    EXPECT_FALSE(ownerSet->IsTurnEnd());

    owner->ExitReconnecting();
    EXPECT_TRUE(owner->IsCurrentPhase("SeatTestPhase"));
    owner->TurnProcess(TurnBindFunctions::OnDirectTurnEnd, nullptr, false);
    EXPECT_TRUE(ownerSet->IsTurnEnd());
}

TEST_F(OwnerPlayerSetTest, TheNextTurnStartEndsReconnecting) {
    owner->EnterReconnecting(ReconnectNaming(instance, ""));
    StartNormalTurn();
    EXPECT_FALSE(owner->IsReconnecting());
    EXPECT_TRUE(owner->IsCurrentTurn("SeatTestNormalTurn"));
}

TEST_F(OwnerPlayerSetTest, ReconnectingIntoAnActiveTurnStartsTheOwnersTurnAgain) {
    PalaceTest::RegisterSeatTestTurns();
    struct Row {
        const char* mSavedTurn;
        bool mRestarts;
    };
    const Row rows[] = {
        {"SeatTestNormalTurn", true},         {"SeatTestCountdownTurn", true}, {"SeatTestWaitTurn", false},
        {"SeatTestCountdownWaitTurn", false}, {"NoSuchTurn", false},           {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mSavedTurn);
        const int before = ownerSet->GetTurnCount()->GetValue();
        const int startsBefore = CountQueued("PlayerTurnStartAction");
        owner->EnterReconnecting(ReconnectNaming(instance, row.mSavedTurn));
        EXPECT_EQ(ownerSet->GetTurnCount()->GetValue(), before + (row.mRestarts ? 1 : 0));
        EXPECT_EQ(CountQueued("PlayerTurnStartAction"), startsBefore + (row.mRestarts ? 1 : 0));
        owner->ExitReconnecting();
    }
}

// ---- mirrored turn classes ----

// Turns named as the rule sets' turns, for the mirror look-up only.
class ClassicNormalTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};
class ClassicCountdownWaitTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};
class VSWaitTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};
class VSCountdownTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};
class StarterHideCardTurn : public PlayerTurnBase {
public:
    using PlayerTurnBase::PlayerTurnBase;
};

TEST_F(OwnerPlayerSetTest, OtherSeatsReportTheTurnThatMirrorsTheOwnersTurn) {
    struct Row {
        std::function<std::shared_ptr<PlayerTurnBase>()> mMake;
        const char* mOwnerType;
        const char* mOtherType;
    };
    const std::vector<Row> rows = {
        {[&] { return std::make_shared<ClassicNormalTurn>(owner, instance); }, "ClassicNormalTurn",
         "ClassicWaitTurn"},
        {[&] { return std::make_shared<ClassicCountdownWaitTurn>(owner, instance); },
         "ClassicCountdownWaitTurn", "ClassicCountdownTurn"},
        {[&] { return std::make_shared<VSWaitTurn>(owner, instance); }, "VSWaitTurn", "VSNormalTurn"},
        {[&] { return std::make_shared<VSCountdownTurn>(owner, instance); }, "VSCountdownTurn",
         "VSCountdownWaitTurn"},
        {[&] { return std::make_shared<StarterHideCardTurn>(owner, instance); }, "StarterHideCardTurn", ""},
    };
    TestSeat* other = table.Seat("200");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mOwnerType);
        std::shared_ptr<PlayerTurnBase> turn = row.mMake();
        owner->StartNewTurn(turn);
        EXPECT_EQ(owner->GetCurrentTurnType(), row.mOwnerType);
        EXPECT_EQ(other->GetCurrentTurnType(), row.mOtherType);
        turn->TurnEnd();
    }
}

} // namespace
