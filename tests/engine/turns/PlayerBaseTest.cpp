#include "engine/turns/PlayerBase.h"

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/controls/CountdownTimer.h"
#include "tests/engine/turns/SeatTestSupport.h"
#include "tests/support/HeadlessInstance.h"

namespace {

using namespace GameplayEngine;
using PalaceTest::MakeSeatTable;
using PalaceTest::SeatTable;
using PalaceTest::TestSeat;

class PlayerBaseTestBase : public ::testing::Test {
protected:
    void TearDown() override {
        SettingsReader::CleanExtraSettings();
        PalaceTest::DeleteHeadlessInstances();
    }
};

// The actions the calling thread queued in the instance, moved into the shared lists and copied.
Actions::EngineActionList ClientActions(IGameplayInstance* instance) {
    instance->GetActionManager()->DispatchThreadActions();
    return instance->GetActionManager()->GetClientActions();
}
Actions::EngineActionList ServerActions(IGameplayInstance* instance) {
    instance->GetActionManager()->DispatchThreadActions();
    return instance->GetActionManager()->GetToServerActions();
}
template <class T>
int CountOf(const Actions::EngineActionList& actions) {
    int count = 0;
    for (const auto& action : actions) {
        count += std::dynamic_pointer_cast<T>(action) != nullptr ? 1 : 0;
    }
    return count;
}

Cards::CardBase* MakeCard(IGameplayInstance* instance, const std::string& type, int index,
                          PlayerBase* owner) {
    nlohmann::ordered_json json = {{"Type", type}, {"Level", 1}, {"Index", index}};
    return Cards::CardRegistry::Create("GameplayEngine.Cards." + type, "Card_" + std::to_string(index),
                                       instance, json, owner);
}

std::vector<std::string> IDsOf(const std::vector<PlayerBase*>& seats) {
    std::vector<std::string> ids;
    for (PlayerBase* seat : seats) {
        ids.push_back(seat->GetID());
    }
    return ids;
}

// ---- seat links ----

struct SeatLinkCase {
    const char* mName;
    std::vector<std::string> mSeatIDs;
    std::size_t mOwnerIndex;
    // Per seat, in seat order.
    std::vector<int32_t> mPositions;
    std::vector<std::string> mAllies;
};

void PrintTo(const SeatLinkCase& value, std::ostream* out) {
    *out << value.mName;
}

class PlayerSeatLinkTest : public PlayerBaseTestBase, public ::testing::WithParamInterface<SeatLinkCase> {};

TEST_P(PlayerSeatLinkTest, LinksNeighboursAlliesAndPositionsFromTheOwnerSeat) {
    const SeatLinkCase& c = GetParam();
    SeatTable table = MakeSeatTable(c.mSeatIDs, c.mOwnerIndex);
    const std::size_t n = c.mSeatIDs.size();
    for (std::size_t i = 0; i < n; ++i) {
        TestSeat* seat = table.mSeats[i];
        SCOPED_TRACE(seat->GetID());
        EXPECT_EQ(seat->NextPlayer(), table.mSeats[(i + 1) % n]);
        EXPECT_EQ(seat->PreviousPlayer(), table.mSeats[(i + n - 1) % n]);
        EXPECT_EQ(seat->GetSeatPosition(), c.mPositions[i]);
        const std::string ally = seat->GetAllyPlayer() != nullptr ? seat->GetAllyPlayer()->GetID() : "";
        EXPECT_EQ(ally, c.mAllies[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SeatCounts, PlayerSeatLinkTest,
    ::testing::Values(
        // Two seats: the single opponent is both neighbours, sits opposite (2) and is no ally.
        SeatLinkCase{"TwoSeatsOwnerFirst", {"100", "200"}, 0, {0, 2}, {"", ""}},
        SeatLinkCase{"TwoSeatsOwnerSecond", {"100", "200"}, 1, {2, 0}, {"", ""}},
        SeatLinkCase{"ThreeSeatsOwnerFirst", {"100", "200", "300"}, 0, {0, 1, 2}, {"", "", ""}},
        SeatLinkCase{"ThreeSeatsOwnerLast", {"100", "200", "300"}, 2, {1, 2, 0}, {"", "", ""}},
        // Four seats: opposite seats are allies.
        SeatLinkCase{"FourSeatsOwnerFirst",
                     {"100", "200", "300", "400"},
                     0,
                     {0, 1, 2, 3},
                     {"300", "400", "100", "200"}},
        SeatLinkCase{"FourSeatsOwnerLast",
                     {"100", "200", "300", "400"},
                     3,
                     {1, 2, 3, 0},
                     {"300", "400", "100", "200"}}),
    [](const ::testing::TestParamInfo<SeatLinkCase>& info) { return std::string(info.param.mName); });

class PlayerAllySettingTest : public PlayerBaseTestBase {};
class PlayerSeatTest : public PlayerBaseTestBase {};

TEST_F(PlayerAllySettingTest, NamedSeatBecomesOnlyTheOwnersAllyInAThreeSeatMatch) {
    SettingsReader::AddExtraSettings("ALLYPLAYER,300\n");
    SeatTable table = MakeSeatTable({"100", "200", "300"}, 0);
    EXPECT_EQ(table.Seat("100")->GetAllyPlayer(), table.Seat("300"));
    EXPECT_EQ(table.Seat("200")->GetAllyPlayer(), nullptr);
    EXPECT_EQ(table.Seat("300")->GetAllyPlayer(), nullptr);
    // The ally is never offered as an opponent.
    for (TestSeat* seat : table.mSeats) {
        seat->SetPlayerTargetable(true, false);
    }
    EXPECT_EQ(IDsOf(table.Seat("100")->GetAllTargetableOpponents()), (std::vector<std::string>{"200"}));
}

TEST_F(PlayerAllySettingTest, ComponentThatIsNoPlayerLeavesTheOwnerWithoutAlly) {
    SettingsReader::AddExtraSettings("ALLYPLAYER,CardDeckPile_300\n");
    SeatTable table = MakeSeatTable({"100", "200", "300", "400"}, 0);
    EXPECT_EQ(table.Seat("100")->GetAllyPlayer(), nullptr);
    // Only the owner seat's link changes.
    EXPECT_EQ(table.Seat("200")->GetAllyPlayer(), table.Seat("400"));
}

TEST_F(PlayerAllySettingTest, UnregisteredIDIsRefused) {
    SeatTable table = MakeSeatTable({"100", "200", "300"}, 0);
    SettingsReader::AddExtraSettings("ALLYPLAYER,999\n");
    std::vector<PlayerBase*> seats(table.mSeats.begin(), table.mSeats.end());
    try {
        PlayerBase::SetPlayerOrderFromList(seats, table.mInstance.get());
        FAIL() << "expected a QVException";
    } catch (const QVException& error) {
        EXPECT_STREQ(error.what(), "Ally player 999 is not registered.");
    }
}

// ---- player IDs ----

TEST(PlayerIDTest, OnlyDecimalTextsThatFit32BitsAreValid) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"0", true},           {"100", true},  {"-5", true},    {"2147483647", true}, {"-2147483648", true},
        {"", false},           {"abc", false}, {"007", false},  {"+5", false},        {"-0", false},
        {"2147483648", false}, {"1.5", false}, {" 100", false}, {"100 ", false},      {"12ab", false},
    };
    for (const auto& [id, valid] : cases) {
        EXPECT_EQ(PlayerBase::IsValidPlayerID(id), valid) << '"' << id << '"';
    }
}

TEST_F(PlayerSeatTest, SeatWithAnInvalidIDIsRefusedBeforeAnythingRegisters) {
    SeatTable table = MakeSeatTable({"100", "200"}, 0);
    KeyDictHandler* registry = table.mInstance->GetKeyDictHandler();
    const std::size_t before = registry->RegisteredComponentCount();
    EXPECT_THROW(
        KeyDictHandler::Create<TestSeat>("Computer_1", table.mInstance.get(), 2, false, false, 10, 10),
        QVException);
    EXPECT_EQ(registry->RegisteredComponentCount(), before);
    EXPECT_FALSE(registry->IsRegistered("Computer_1_CardDict"));
}

// ---- targeting ----

class PlayerTargetTest : public PlayerBaseTestBase {
protected:
    void SetUp() override { table = MakeSeatTable({"100", "200", "300", "400"}, 0); }
    void AllTargetable(bool exclusive = false) {
        for (TestSeat* seat : table.mSeats) {
            seat->SetPlayerTargetable(true, exclusive);
        }
    }
    SeatTable table;
};

TEST_F(PlayerTargetTest, TargetableOpponentsStartAtTheNextSeatAndNeverIncludeTheAlly) {
    AllTargetable();
    EXPECT_EQ(IDsOf(table.Seat("100")->GetAllTargetableOpponents()),
              (std::vector<std::string>{"200", "400"}));
    EXPECT_EQ(IDsOf(table.Seat("400")->GetAllTargetableOpponents()),
              (std::vector<std::string>{"100", "300"}));
    table.Seat("200")->SetPlayerTargetable(false, false);
    EXPECT_EQ(IDsOf(table.Seat("100")->GetAllTargetableOpponents()), (std::vector<std::string>{"400"}));
}

struct SkillTargetCase {
    const char* mName;
    std::size_t mSeatCount;
    // HP and targetable flag of every seat, in seat order; seat 0 asks.
    std::vector<int> mHP;
    std::vector<bool> mTargetable;
    // The expected choice, or empty when the look-up must fail.
    std::string mExpected;
};

void PrintTo(const SkillTargetCase& value, std::ostream* out) {
    *out << value.mName;
}

class PlayerSkillTargetTest : public PlayerBaseTestBase,
                              public ::testing::WithParamInterface<SkillTargetCase> {};

TEST_P(PlayerSkillTargetTest, ChoosesTheWeakestTargetableOpponentElseTheAlly) {
    const SkillTargetCase& c = GetParam();
    std::vector<std::string> ids = {"100", "200", "300", "400"};
    ids.resize(c.mSeatCount);
    SeatTable table = MakeSeatTable(ids, 0);
    for (std::size_t i = 0; i < c.mSeatCount; ++i) {
        table.mSeats[i]->GetPlayerHP()->SetValue(c.mHP[i]);
        table.mSeats[i]->SetPlayerTargetable(c.mTargetable[i], false);
    }
    if (c.mExpected.empty()) {
        try {
            table.mOwner->GetSkillTargetPlayer();
            FAIL() << "expected a QVException";
        } catch (const QVException& error) {
            EXPECT_STREQ(error.what(), "No targetable player when GetSkillTargetPlayer is called!");
        }
    } else {
        EXPECT_EQ(table.mOwner->GetSkillTargetPlayer()->GetID(), c.mExpected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PlayerSkillTargetTest,
    ::testing::Values(
        SkillTargetCase{"TieGoesToTheNearerSeat", 4, {10, 5, 1, 5}, {true, true, true, true}, "200"},
        SkillTargetCase{"LeastHPWins", 4, {10, 6, 1, 4}, {true, true, true, true}, "400"},
        SkillTargetCase{
            "AllyOnlyWhenNoOpponentIsTargetable", 4, {10, 1, 9, 1}, {true, false, true, false}, "300"},
        SkillTargetCase{"NothingTargetableFails", 4, {10, 1, 9, 1}, {true, false, false, false}, ""},
        SkillTargetCase{"ThreeSeatsHaveNoAlly", 3, {10, 7, 3}, {true, true, true}, "300"},
        SkillTargetCase{"ThreeSeatsNothingTargetableFails", 3, {10, 7, 3}, {true, false, false}, ""}),
    [](const ::testing::TestParamInfo<SkillTargetCase>& info) { return std::string(info.param.mName); });

TEST_F(PlayerTargetTest, InitiativeOnATargetableSeatOnlyQueuesTheActionUntilItIsDigested) {
    AllTargetable();
    TestSeat* owner = table.mOwner;
    TestSeat* target = table.Seat("200");
    target->OnTargeted(true, owner, true);
    EXPECT_FALSE(target->IsTargeted());
    EXPECT_EQ(owner->GetTargetedPlayer(), nullptr);
    EXPECT_EQ(CountOf<Actions::PlayerTargeted>(ServerActions(table.mInstance.get())), 1);

    table.Step(2);
    EXPECT_TRUE(target->IsTargeted());
    EXPECT_EQ(owner->GetTargetedPlayer(), target);
}

TEST_F(PlayerTargetTest, ExclusiveTargetReleasesEveryOtherSeat) {
    AllTargetable(true);
    TestSeat* owner = table.mOwner;
    table.Seat("200")->OnTargeted(true, owner, false);
    table.Seat("400")->OnTargeted(true, owner, false);
    EXPECT_TRUE(table.Seat("400")->IsTargeted());
    EXPECT_FALSE(table.Seat("200")->IsTargeted());
    EXPECT_EQ(owner->GetTargetedPlayer(), table.Seat("400"));
}

TEST_F(PlayerTargetTest, TargetingANonTargetableSeatStaysLocalButAReleaseIsAlwaysSent) {
    TestSeat* owner = table.mOwner;
    TestSeat* target = table.Seat("200");
    target->OnTargeted(true, owner, true);
    EXPECT_TRUE(target->IsTargeted());
    EXPECT_EQ(CountOf<Actions::PlayerTargeted>(ServerActions(table.mInstance.get())), 0);

    target->OnTargeted(false, owner, true);
    EXPECT_EQ(CountOf<Actions::PlayerTargeted>(ServerActions(table.mInstance.get())), 1);
    table.Step(2);
    EXPECT_FALSE(target->IsTargeted());
    EXPECT_EQ(owner->GetTargetedPlayer(), nullptr);
}

// ---- connection status ----

TEST(ConnectionStatusTest, NamesAndSkillEligibility) {
    struct Row {
        ConnectionStatus mStatus;
        const char* mName;
        bool mEligible;
    };
    const Row rows[] = {
        {ConnectionStatus::Invalid, "Invalid", false},
        {ConnectionStatus::Connected, "Connected", true},
        {ConnectionStatus::AISupport, "AISupport", true},
        {ConnectionStatus::Disconnected, "Disconnected", false},
        {ConnectionStatus::Quit, "Quit", false},
        {ConnectionStatus::AITimeoutSupport, "AITimeoutSupport", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ConnectionStatusName(row.mStatus), row.mName);
        EXPECT_EQ(IsEligibleToUseSkill(row.mStatus), row.mEligible) << row.mName;
    }
    EXPECT_EQ(ConnectionStatusName(static_cast<ConnectionStatus>(7)), "7");
    EXPECT_FALSE(IsKnownConnectionStatus(7));
    EXPECT_FALSE(IsKnownConnectionStatus(-2));
}

class PlayerConnectionTest : public PlayerBaseTestBase {
protected:
    void SetUp() override { table = MakeSeatTable({"100", "200"}, 0); }

    // The change as it arrives from another client.
    void Receive(const std::string& seatID, int status) {
        auto change = std::make_shared<Actions::PlayerConnectionChangeAction>(seatID, table.mInstance.get());
        change->Init(status);
        table.mInstance->GetActionManager()->InsertActionDataFromServer(change->ToJsonData(), "SERVER");
        table.Step(2);
    }

    SeatTable table;
};

TEST_F(PlayerConnectionTest, StatusChangeMarksARenderUpdateOnlyWhenTheValueChanges) {
    KeyDictHandler* registry = table.mInstance->GetKeyDictHandler();
    TestSeat* seat = table.Seat("200");
    registry->ExtractRenderUpdateComponentList();
    seat->SetConnectionStatus(ConnectionStatus::Connected);
    EXPECT_FALSE(registry->IsInRenderUpdateComponentDict("200"));
    seat->SetConnectionStatus(ConnectionStatus::Disconnected);
    EXPECT_TRUE(registry->IsInRenderUpdateComponentDict("200"));
    EXPECT_FALSE(seat->IsEligibleToUseSkill());
}

// A phase that computer support can play; it only notes that it was played.
class SupportablePhase : public PalaceTest::SeatTestPhase, public IAISupportPhase {
public:
    explicit SupportablePhase(IGameplayInstance* instance)
        : SeatTestPhase(instance, TurnBindFunctionSet{TurnBindFunctions::OnDirectTurnEnd}) {}
    void PhaseAISupport(PlayerBase*) override {}
};

class SupportableTurn : public PlayerTurnBase {
public:
    SupportableTurn(PlayerBase* owner, IGameplayInstance* instance, std::shared_ptr<SupportablePhase> phase)
        : PlayerTurnBase(owner, instance) {
        QueueNewPhase(std::move(phase), false);
    }
};

TEST_F(PlayerConnectionTest, AnotherSeatsSwitchToComputerSupportStartsNothing) {
    auto phase = std::make_shared<SupportablePhase>(table.mInstance.get());
    table.mOwner->StartNewTurn(std::make_shared<SupportableTurn>(table.mOwner, table.mInstance.get(), phase));

    Receive("200", static_cast<int>(ConnectionStatus::AISupport));
    EXPECT_EQ(table.Seat("200")->GetConnectionStatus(), ConnectionStatus::AISupport);
    EXPECT_FALSE(phase->HasAISupportThread());

    Receive("100", static_cast<int>(ConnectionStatus::AISupport));
    EXPECT_EQ(table.mOwner->GetConnectionStatus(), ConnectionStatus::AISupport);
    EXPECT_TRUE(phase->HasAISupportThread());
}

TEST_F(PlayerConnectionTest, OwnerSwitchingToComputerSupportBeforeItsFirstTurnIsNoFailure) {
    Receive("100", static_cast<int>(ConnectionStatus::AISupport));
    EXPECT_EQ(table.mOwner->GetConnectionStatus(), ConnectionStatus::AISupport);
}

TEST_F(PlayerConnectionTest, UnknownStatusIsRefused) {
    PalaceTest::LogLines lines;
    Receive("200", 9);
    EXPECT_EQ(table.Seat("200")->GetConnectionStatus(), ConnectionStatus::Connected);
    EXPECT_TRUE(lines.Has({"Player 200 connection change to an unknown status 9 is refused"}));
}

// The screen's commands and computer-support threads write a seat's status while the engine thread reads
// it at phase starts and the render pass collects the marked components.
TEST(PlayerConnectionConcurrency, StatusWrittenByOtherThreadsIsReadWhole) {
    SeatTable table = MakeSeatTable({"100", "200"}, 0);
    TestSeat* seat = table.mOwner;
    KeyDictHandler* registry = table.mInstance->GetKeyDictHandler();
    constexpr int ROUNDS = 2000;
    std::atomic<int> unexpected{0};
    {
        std::jthread writer = QVThread::ThreadSafeCreate([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                seat->SetConnectionStatus(i % 2 == 0 ? ConnectionStatus::AITimeoutSupport
                                                     : ConnectionStatus::Connected);
            }
        });
        std::jthread render = QVThread::ThreadSafeCreate([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                registry->ExtractRenderUpdateComponentList();
            }
        });
        for (int i = 0; i < ROUNDS; ++i) {
            const ConnectionStatus status = seat->GetConnectionStatus();
            if (status != ConnectionStatus::Connected && status != ConnectionStatus::AITimeoutSupport) {
                ++unexpected;
            }
            if (!seat->IsEligibleToUseSkill()) {
                ++unexpected;
            }
        }
    }
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(seat->GetConnectionStatus(), ConnectionStatus::Connected);
    PalaceTest::DeleteHeadlessInstances();
}

// ---- owner-only operations ----

TEST_F(PlayerSeatTest, OwnerOnlyOperationsRefuseEveryOtherSeat) {
    SeatTable table = MakeSeatTable({"100", "200"}, 0);
    TestSeat* other = table.Seat("200");
    IGameplayInstance* instance = table.mInstance.get();
    struct Row {
        const char* mName;
        std::function<void()> mCall;
        const char* mText;
    };
    const std::string prefix = "mOwnerPlayerSet is null, make sure only call ";
    const std::vector<Row> rows = {
        {"TurnProcess", [&] { other->TurnProcess(TurnBindFunctions::OnSkipSkill, nullptr, false); },
         "turn process on owner!"},
        {"TurnAISupport", [&] { other->TurnAISupport(); }, "turn process on owner!"},
        {"InsertNewPhase",
         [&] {
             other->InsertNewPhase(
                 std::make_shared<PalaceTest::SeatTestPhase>(instance, TurnBindFunctionSet{}), true);
         },
         "turn process on owner!"},
        {"QueueNewPhase",
         [&] {
             other->QueueNewPhase(
                 std::make_shared<PalaceTest::SeatTestPhase>(instance, TurnBindFunctionSet{}), false);
         },
         "turn process on owner!"},
        {"StartNewTurn",
         [&] { other->StartNewTurn(std::make_shared<PalaceTest::SeatTestNormalTurn>(other, instance)); },
         "StartNewTurn on owner!"},
        {"GetCurrentTurn", [&] { other->GetCurrentTurn(); }, "GetCurrentTurn on owner!"},
        {"GetCurrentPhase", [&] { other->GetCurrentPhase(); }, "GetCurrentPhase on owner!"},
        {"GetCurrentTurnPhaseHistory", [&] { other->GetCurrentTurnPhaseHistory(); },
         "GetCurrentTurnPhaseHistory on owner!"},
        {"IsCurrentPhase", [&] { other->IsCurrentPhase("SeatTestPhase"); }, "IsCurrentPhase on owner!"},
        {"IsCurrentTurn", [&] { other->IsCurrentTurn("SeatTestNormalTurn"); }, "IsCurrentTurn on owner!"},
        {"IsInActiveTurn", [&] { other->IsInActiveTurn(); }, "IsInActiveTurn on owner!"},
        {"ShowTurnEndButton", [&] { other->ShowTurnEndButton(true); }, "StartYourTurn on owner!"},
        {"ActivateTradeButton", [&] { other->ActivateTradeButton(true); }, "StartYourTurn on owner!"},
        {"ActivateReturnCardButton", [&] { other->ActivateReturnCardButton(true, table.mOwner); },
         "StartYourTurn on owner!"},
        {"ActivatePresentCardButton", [&] { other->ActivatePresentCardButton(true); },
         "StartYourTurn on owner!"},
    };
    for (const Row& row : rows) {
        try {
            row.mCall();
            ADD_FAILURE() << row.mName << " did not raise";
        } catch (const QVException& error) {
            EXPECT_EQ(error.what(), prefix + row.mText) << row.mName;
        }
    }
    // With activate, a report is only queued; no owner test is made until it is digested.
    EXPECT_NO_THROW(other->TurnProcess(TurnBindFunctions::OnSkipSkill, nullptr, true));
}

TEST_F(PlayerSeatTest, TurnCounterRisesOnlyOnTheOwnerSeat) {
    SeatTable table = MakeSeatTable({"100", "200"}, 0);
    PalaceTest::LogLines lines;
    table.mOwner->StartYourTurnPreSetup();
    table.mOwner->StartYourTurnPreSetup();
    EXPECT_EQ(table.mOwner->GetOwnerPlayerSet()->GetTurnCount()->GetValue(), 2);
    table.Seat("200")->StartYourTurnPreSetup();
    EXPECT_TRUE(lines.Has({"mOwnerPlayerSet should not be null!"}));
    EXPECT_TRUE(table.mInstance->GetKeyDictHandler()->IsRegistered("100_TurnCount"));
    EXPECT_FALSE(table.mInstance->GetKeyDictHandler()->IsRegistered("200_TurnCount"));
}

// ---- the player record ----

TEST_F(PlayerSeatTest, PlayerRecordHasItsKeysInOrderWithTheValuesOfTheMoment) {
    SeatTable table = MakeSeatTable({"100", "200"}, 0);
    IGameplayInstance* instance = table.mInstance.get();
    auto* seat = KeyDictHandler::Create<TestSeat>("300", instance, 2, false, true, 10, 7,
                                                  PlayerAIProperty{0.25, 0.75});
    // The base counts the seat's cards in its hand pile, not its card dictionary.
    Cards::CardBase* first = MakeCard(instance, "KingCard", 5, seat);
    Cards::CardBase* second = MakeCard(instance, "QueenCard", 6, seat);
    seat->GetHandCardPile()->GetCardDict()->Add(5, first);
    seat->GetHandCardPile()->GetCardDict()->Add(6, second);
    seat->AddOneCard(first);

    EXPECT_EQ(seat->ToJsonData().dump(),
              R"({"AIProperty":{"Difficulty":0.25,"Personality":0.75},"isStarter":1,"playerIndex":2,)"
              R"("playerID":"300","StartHandCount":2,"startHP":7})");

    seat->GetPlayerHP()->SetValue(3);
    EXPECT_EQ(seat->ToJsonData()["startHP"], 3);
}

TEST_F(PlayerSeatTest, AWinningResultNamesTheWinnerByItsRelationToTheOwnerSeat) {
    SeatTable table = MakeSeatTable({"100", "200", "300", "400"}, 0);
    TipMessageCollection* tips = table.mInstance->GetTipMessageCollection();
    ASSERT_NE(tips, nullptr);
    auto history = [&] {
        std::vector<std::string> texts = tips->GetHistoryMessages(10);
        return std::vector<std::string>(texts.rbegin(), texts.rend());
    };
    table.Seat("200")->SetResultSet(std::make_shared<ResultSetProperty>(5, 0, false));
    EXPECT_TRUE(history().empty());

    auto ownerWin = std::make_shared<ResultSetProperty>(9, 0, true);
    table.Seat("100")->SetResultSet(ownerWin);
    table.Seat("300")->SetResultSet(std::make_shared<ResultSetProperty>(9, 0, true));
    table.Seat("400")->SetResultSet(std::make_shared<ResultSetProperty>(9, 0, true));
    // Storing the same result set again raises no second tip.
    table.Seat("100")->SetResultSet(ownerWin);
    EXPECT_EQ(history(), (std::vector<std::string>{"You win!", "Your partner 300 wins!", "400 wins."}));
    EXPECT_EQ(table.Seat("100")->GetResultSet(), ownerWin.get());
}

TEST(PlayerAIPropertyTest, ReadsRealNumbersAndDefaultsEverythingElse) {
    struct Row {
        const char* mJson;
        double mDifficulty;
        double mPersonality;
    };
    const Row rows[] = {
        {R"({"Difficulty":0.8,"Personality":0.1})", 0.8, 0.1},
        {R"({"Difficulty":0.8})", 0.8, 0.5},
        {R"({"Difficulty":1,"Personality":"0.3"})", 0.5, 0.5},
        {R"([0.1,0.2])", 0.5, 0.5},
        {R"(null)", 0.5, 0.5},
    };
    for (const Row& row : rows) {
        PlayerAIProperty property = PlayerAIProperty::FromJsonData(nlohmann::ordered_json::parse(row.mJson));
        EXPECT_DOUBLE_EQ(property.mDifficulty, row.mDifficulty) << row.mJson;
        EXPECT_DOUBLE_EQ(property.mPersonality, row.mPersonality) << row.mJson;
    }
    EXPECT_EQ(PlayerAIProperty().ToJsonData().dump(), R"({"Difficulty":0.5,"Personality":0.5})");
}

// ---- cards of the card dictionary ----

class PlayerCardTest : public PlayerBaseTestBase {
protected:
    void SetUp() override {
        table = MakeSeatTable({"100", "200"}, 0);
        instance = table.mInstance.get();
        owner = table.mOwner;
    }
    Cards::CardBase* Give(PlayerBase* seat, const std::string& type, int index) {
        Cards::CardBase* card = MakeCard(instance, type, index, seat);
        seat->AddOneCard(card);
        return card;
    }
    SeatTable table;
    IGameplayInstance* instance = nullptr;
    TestSeat* owner = nullptr;
};

TEST_F(PlayerCardTest, HasCardCountsExactlyAndZeroMeansNone) {
    Give(owner, "BaronCard", 1);
    Give(owner, "BaronCard", 2);
    Give(owner, "MaidCard", 3);
    EXPECT_TRUE(owner->HasCard("BaronCard", 2));
    EXPECT_FALSE(owner->HasCard("BaronCard", 1));
    EXPECT_TRUE(owner->HasCard("MaidCard", 1));
    EXPECT_TRUE(owner->HasCard("KingCard", 0));
    EXPECT_FALSE(owner->HasCard("MaidCard", 0));
    EXPECT_EQ(owner->ToCardListStr(), "1,2,3,");
}

TEST_F(PlayerCardTest, LeastScoreSkipsUndiscardableCardsAndTakesTheLowestIndexOnATie) {
    // Scores from the card table: King 29, Baron 14, Eunuch 14, Maid 9.
    Give(owner, "KingCard", 4);
    Give(owner, "EunuchCard", 7);
    Give(owner, "BaronCard", 5);
    Cards::CardBase* maid = Give(owner, "MaidCard", 2);
    owner->SetCardDiscardable(true, false);
    maid->SetIsDiscardable(false);

    EXPECT_EQ(owner->GetCharacterCardWithLeastScore(false)->GetCardIndex(), 5);
    EXPECT_EQ(owner->GetCharacterCardWithLeastScore(true)->GetCardIndex(), 2);
    owner->SetCardDiscardable(false, false);
    EXPECT_EQ(owner->GetCharacterCardWithLeastScore(false), nullptr);

    std::vector<int> sorted;
    for (Cards::CardBase* card : owner->GetSortedCardList()) {
        sorted.push_back(card->GetCardIndex());
    }
    EXPECT_EQ(sorted, (std::vector<int>{2, 4, 5, 7}));
}

TEST_F(PlayerCardTest, FaceDownPlaceholdersAreNeverTheLeastScoreCard) {
    TestSeat* other = table.Seat("200");
    Give(other, "DefaultCard", 1);
    Give(other, "KingCard", 9);
    other->SetCardDiscardable(true, false);
    EXPECT_EQ(other->GetCharacterCardWithLeastScore(true)->GetCardIndex(), 9);
    // Without match statistics the remaining count is unknown (-1); the placeholder is not listed.
    EXPECT_EQ(other->GetDebugStr(), "200, HP 10, Remaining -1, HandCard 2:[KingCard 1 Card_9],");
}

TEST_F(PlayerCardTest, RemovingACardFromAnotherSeatsHandHandsItOverWithoutAMove) {
    TestSeat* other = table.Seat("200");
    Cards::CardBase* card = Give(other, "BaronCard", 3);
    other->RemoveCardFromHand(card, owner);
    EXPECT_FALSE(other->GetCardDict()->ContainsKey(3));
    EXPECT_TRUE(owner->GetCardDict()->ContainsKey(3));
    EXPECT_EQ(card->GetCardOwner(), owner);
    // Only the owner seat moves cards between piles; another seat's removal sends nothing.
    EXPECT_TRUE(ServerActions(instance).empty());

    // A card the seat does not hold is left alone.
    other->RemoveCardFromHand(card, nullptr);
    EXPECT_TRUE(owner->GetCardDict()->ContainsKey(3));
}

TEST_F(PlayerCardTest, RemovingACardFromTheOwnersHandMovesItOutOfTheHandPileForEveryone) {
    Cards::CardBase* card = Give(owner, "BaronCard", 3);
    owner->RemoveCardFromHand(card, nullptr);
    EXPECT_FALSE(owner->GetCardDict()->ContainsKey(3));
    const Actions::EngineActionList sent = ServerActions(instance);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->GetClassName(), "CardPileMoveAction");
    EXPECT_EQ(sent[0]->mTargetID, owner->GetHandCardPile()->GetID());
}

TEST_F(PlayerCardTest, UnselectHandcardsOnlyTouchesSelectedCards) {
    Cards::CardBase* selected = Give(owner, "BaronCard", 1);
    Give(owner, "MaidCard", 2);
    selected->OnSelected(false);
    owner->UnselectHandcards(true);
    const Actions::EngineActionList queued = ClientActions(instance);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->mTargetID, "Card_1");
}

TEST_F(PlayerCardTest, ValidationChecksHeldCardsAndTheResultHP) {
    Give(owner, "BaronCard", 1);
    EXPECT_NO_THROW(owner->ValidateAttributes(nlohmann::ordered_json::parse(R"({"mCardDict":[1]})")));
    try {
        owner->ValidateAttributes(nlohmann::ordered_json::parse(R"({"mCardDict":[1,8]})"));
        FAIL() << "expected a validation failure";
    } catch (const LocalTestFailure& failure) {
        EXPECT_STREQ(failure.what(), "Error Component 100 Validation Failed, mCardDict [1,] doesn't have 8");
    }
    owner->SetResultSet(std::make_shared<ResultSetProperty>(12, 0, false));
    EXPECT_NO_THROW(owner->ValidateAttributes(nlohmann::ordered_json::parse(R"({"mResultHP":12})")));
    try {
        owner->ValidateAttributes(nlohmann::ordered_json::parse(R"({"mResultHP":5})"));
        FAIL() << "expected a validation failure";
    } catch (const LocalTestFailure& failure) {
        EXPECT_STREQ(failure.what(),
                     "Error Component 100 Validation Failed, mResultHP expected:5, actual:12");
    }
}

} // namespace
