/*
 * Checks how the info provider answers with and without a gameplay manager behind it. A table of
 * operations is run on a provider built over null, and each must raise its own exact text, while
 * two getters return null instead. The last test builds a headless instance and compares the
 * provider's answers with the manager's own state.
 */
#include "engine/match/GameplayInfoProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/QVException.h"
#include "engine/match/DiscardedCardSet.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "tests/support/HeadlessInstance.h"

using namespace GameplayEngine;

namespace {

struct MissingManagerCase {
    std::string mOperation;
    std::function<void(const GameplayInfoProvider&)> mCall;
    // Compared as a whole string, so spacing and wording both count.
    std::string mExpectedText;
};

// gtest finds this through the case type's namespace and uses it when it prints a parameter.
void PrintTo(const MissingManagerCase& value, std::ostream* out) {
    *out << value.mOperation;
}

class GameplayInfoProviderMissingManagerTest : public ::testing::TestWithParam<MissingManagerCase> {};

// Each case names the operation so a failure says which one.
std::string CaseName(const ::testing::TestParamInfo<MissingManagerCase>& info) {
    // The result becomes part of the test name, so each operation must be unique and hold only
    // letters, digits or underscores.
    return info.param.mOperation;
}

} // namespace

TEST_P(GameplayInfoProviderMissingManagerTest, RaisesItsOwnTextWithoutAManager) {
    const MissingManagerCase& c = GetParam();
    GameplayInfoProvider provider(nullptr);
    try {
        c.mCall(provider);
        FAIL() << c.mOperation << " did not raise";
    } catch (const QVException& failure) {
        EXPECT_EQ(std::string(failure.what()), c.mExpectedText);
    }
    // Reached once the exception has been caught; when nothing is raised, FAIL() returns from the
    // test body first.
    QVExceptionWorker::RestException();
}

// Two texts differ from the rest: GetDiscardedCardSet names both pointers, and IsCountDownStage
// has two spaces and no "is". The null player arguments do not matter here, because the text about
// the manager is the one expected.
INSTANTIATE_TEST_SUITE_P(
    Operations, GameplayInfoProviderMissingManagerTest,
    ::testing::Values(
        MissingManagerCase{"GetOwner", [](const GameplayInfoProvider& p) { p.GetOwner(); },
                           "sGameplayManager is null!"},
        MissingManagerCase{"GetOtherPlayers",
                           [](const GameplayInfoProvider& p) { p.GetOtherPlayers(nullptr); },
                           "sGameplayManager is null!"},
        MissingManagerCase{"GetAllPlayers", [](const GameplayInfoProvider& p) { p.GetAllPlayers(); },
                           "sGameplayManager is null!"},
        MissingManagerCase{"GetStarter", [](const GameplayInfoProvider& p) { p.GetStarter(); },
                           "sGameplayManager is null!"},
        MissingManagerCase{"GetCurrentTurn", [](const GameplayInfoProvider& p) { p.GetCurrentTurn(); },
                           "sGameplayManager is null!"},
        MissingManagerCase{"GetVeryLastPlayer", [](const GameplayInfoProvider& p) { p.GetVeryLastPlayer(); },
                           "sGameplayManager is null!"},
        MissingManagerCase{"SetOtherPlayerTargetable",
                           [](const GameplayInfoProvider& p) { p.SetOtherPlayerTargetable(nullptr, true); },
                           "sGameplayManager is null!"},
        MissingManagerCase{"GetDiscardedCardSet",
                           [](const GameplayInfoProvider& p) { p.GetDiscardedCardSet(); },
                           "sGameplayManager or mDiscardedCardSet is null!"},
        MissingManagerCase{"IsCountDownStage", [](const GameplayInfoProvider& p) { p.IsCountDownStage(); },
                           "sGameplayManager  null!"}),
    CaseName);

TEST(GameplayInfoProviderTest, WithoutAManagerTheManagerAndScenePilesAreNone) {
    GameplayInfoProvider provider(nullptr);
    // Unlike the operations in the table above, these two report a missing manager by returning
    // null, so a caller has to test the result.
    EXPECT_EQ(provider.GetGameplayManagerBase(), nullptr);
    EXPECT_EQ(provider.GetScenePileList(), nullptr);
}

TEST(GameplayInfoProviderTest, ReadsTheManagerOfItsInstance) {
    PalaceTest::HeadlessOptions options;
    options.mStartThread = false;
    auto instance = PalaceTest::CreateHeadlessInstance(options);
    const GameplayInfoProvider& provider = *instance->GetGameplayInfoProvider();

    EXPECT_EQ(provider.GetDiscardedCardSet(), instance->Manager().GetDiscardedCardSet());
    // Comparing addresses proves that the provider returns a reference to the manager's own list
    // and not to a copy.
    EXPECT_EQ(&provider.GetAllPlayers(), &instance->Manager().GetPlayerList());
    EXPECT_EQ(provider.GetCurrentTurn(), 1);
    EXPECT_EQ(provider.GetVeryLastPlayer(), nullptr);
    // Not a VS match: no scene pile list at all, not an empty one.
    EXPECT_EQ(provider.GetScenePileList(), nullptr);
    EXPECT_FALSE(provider.IsCountDownStage());
    // The flag changes on the manager with no frame run in between, so the provider has to read it
    // at the time of the call.
    instance->TestManager()->mCountDownStage.store(true);
    EXPECT_TRUE(provider.IsCountDownStage());
    // A plain TEST has no TearDown, so the instance is deleted here.
    InstanceManager::DeleteGPInstance();
}
