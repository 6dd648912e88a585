#include "tests/support/TestEnvironment.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/cards/CardBase.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/ILoadCtr.h"
#include "engine/turns/CardInfoIcon.h"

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
        if (!GameplayEngine::ILoadCtr::GetInstance()) {
            GameplayEngine::ILoadCtr::SetInstance(
                std::make_shared<GameplayEngine::DataFolderLoadCtr>(PALACE_DATA_DIR));
        }
    }
};

// gtest owns the environment once it is added.
[[maybe_unused]] ::testing::Environment* const gDataFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment());

} // namespace

} // namespace PalaceTest
