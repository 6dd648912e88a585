#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/SceneInfoReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/TestEnvironment.h"

namespace GameplayEngine::GameDataTest {

// The folder of the small tables these tests load.
inline std::string FixtureFolder(const std::string& name) {
    return std::string(PALACE_TEST_FIXTURES_DIR) + "/tables/" + name;
}

// Collects the lines the main log prints while it lives (the error and debug lines of assertions and
// exceptions).
using ConsoleCapture = PalaceTest::LogCapture;

// Installs a table loader for the length of a test and puts the previous one back.
class ScopedLoader {
public:
    explicit ScopedLoader(std::shared_ptr<ILoadCtr> loader) : mPrevious(ClientServices::Get()) {
        ClientServices::Install(std::make_shared<LoaderClientServices>(std::move(loader)));
    }
    explicit ScopedLoader(const std::string& fixtureName)
        : ScopedLoader(std::make_shared<DataFolderLoadCtr>(FixtureFolder(fixtureName))) {}
    ~ScopedLoader() { ClientServices::Install(mPrevious); }
    ScopedLoader(const ScopedLoader&) = delete;
    ScopedLoader& operator=(const ScopedLoader&) = delete;

private:
    std::shared_ptr<IClientServices> mPrevious;
};

// Loads the basic fixture's tables in the client's order: texts, skills, cards, scenes. The class
// hooks are cleared first, so every class name of the fixtures is accepted; the test calls
// ForgetBasicTables when it ends.
inline void LoadBasicTables() {
    ClassicSkillInfoReader::SetSkillClassExistsHook({});
    ClassicSkillInfoReader::SetSkillClassDerivesHook({});
    ClassicSkillInfoReader::SetSkillObjectFactory({});
    ClassicCardInfoReader::SetCardClassExistsHook({});
    ClassicCardInfoReader::SetCategoryIconFactory({});
    MessageReader::InitStringResources(
        ClientServices::LoadRequiredTextFile(std::string(MessageReader::MESSAGE_TABLE_PATH)));
    ClassicSkillInfoReader::ResetSkillInfo();
    ClassicSkillInfoReader::InitClassicSkillInfo();
    ClassicCardInfoReader::InitStaticClassicCardInfo(
        ClientServices::LoadRequiredTextFile(std::string(ClassicCardInfoReader::CARD_TABLE_PATH)));
    SceneInfoReader::ResetStaticSceneInfo();
    SceneInfoReader::InitStaticSceneInfo(
        ClientServices::LoadRequiredTextFile(std::string(SceneInfoReader::SCENE_TABLE_PATH)));
}

// Puts the class hooks back and forgets the fixture's skill and scene tables, so that the next instance
// loads the shipped ones and makes its skill objects from them (the fixture names skill classes that do
// not exist).
inline void ForgetBasicTables() {
    PalaceTest::RestoreTableHooks();
    ClassicSkillInfoReader::ResetSkillInfo();
    SceneInfoReader::ResetStaticSceneInfo();
}

// The message of the QVException a call raises, or "" when it raises none.
template <class F>
std::string FailureOf(F&& call) {
    try {
        call();
    } catch (const QVException& error) {
        QVExceptionWorker::RestException();
        return error.what();
    }
    return std::string();
}

} // namespace GameplayEngine::GameDataTest
