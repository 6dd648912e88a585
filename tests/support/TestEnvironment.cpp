#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "engine/cards/CardBase.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/turns/controls/CardInfoIcon.h"

namespace PalaceTest {

void RestoreTableHooks() {
    GameplayEngine::Cards::SkillFactory::InstallSkillTableHooks();
    GameplayEngine::Cards::CardRegistration::InstallCardClassExistsHook();
    GameplayEngine::CardInfoIcon::InstallCategoryIconFactory();
}

namespace {

class DataFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The idle loops wait for work without a bound in tests: a way of queueing work that forgets to
        // wake them then hangs the test that meets it, where the bound would only slow the match down.
        // A run that wants the bound sets the variable itself.
        setenv("PALACE_IDLE_WAIT_BOUND_MS", "0", 0); // NOLINT(concurrency-mt-unsafe)
        if (!GameplayEngine::ClientServices::IsInstalled()) {
            GameplayEngine::ClientServices::Install(std::make_shared<GameplayEngine::LoaderClientServices>(
                std::make_shared<GameplayEngine::DataFolderLoadCtr>(PALACE_DATA_DIR)));
        }
        // The file logs' background flush is one thread for the process's life, started with the first
        // log; it starts here so that a test counting the process's threads does not count it as its own.
        GameplayEngine::QVLogger::StartBackgroundFlush();
    }
};

// gtest owns the environment once it is added.
[[maybe_unused]] ::testing::Environment* const gDataFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment());

// The pending engine error is process-wide: a test that provokes a QVException on purpose (a malformed
// script, a refused envelope) leaves the flag raised, and a later test that checks its own run for
// errors would report that one. Every test starts with the flag lowered, so an error it sees is its own.
class PendingErrorReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        GameplayEngine::QVExceptionWorker::RestException();
    }
};

bool InstallPendingErrorReset() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PendingErrorReset());
    return true;
}

[[maybe_unused]] const bool gPendingErrorReset = InstallPendingErrorReset();

} // namespace

} // namespace PalaceTest
