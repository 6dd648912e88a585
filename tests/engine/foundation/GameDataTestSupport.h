#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/DataFolderLoadCtr.h"
#include "engine/foundation/ILoadCtr.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/SceneInfoReader.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine::GameDataTest {

// The folder of the small tables these tests load.
inline std::string FixtureFolder(const std::string& name) {
    return std::string(PALACE_TEST_FIXTURES_DIR) + "/tables/" + name;
}

// Collects the lines the main log prints while it lives (the error and debug lines of assertions and
// exceptions); the binary's silent console comes back afterwards.
class ConsoleCapture {
public:
    ConsoleCapture() {
        QVLogger::SetConsoleSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mLock);
            mLines.push_back(line);
        });
    }
    ~ConsoleCapture() { PalaceTest::ApplyTestConsoleSink(); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    bool Has(const std::string& piece) const { return Count(piece) > 0; }
    int Count(const std::string& piece) const {
        std::lock_guard<std::mutex> lock(mLock);
        int count = 0;
        for (const std::string& line : mLines) {
            count += line.find(piece) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mLock);
        mLines.clear();
    }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mLines;
};

// Installs a table loader for the length of a test and puts the previous one back.
class ScopedLoader {
public:
    explicit ScopedLoader(std::shared_ptr<ILoadCtr> loader) : mPrevious(ILoadCtr::GetInstance()) {
        ILoadCtr::SetInstance(std::move(loader));
    }
    explicit ScopedLoader(const std::string& fixtureName)
        : ScopedLoader(std::make_shared<DataFolderLoadCtr>(FixtureFolder(fixtureName))) {}
    ~ScopedLoader() { ILoadCtr::SetInstance(mPrevious); }
    ScopedLoader(const ScopedLoader&) = delete;
    ScopedLoader& operator=(const ScopedLoader&) = delete;

private:
    std::shared_ptr<ILoadCtr> mPrevious;
};

// Loads the basic fixture's tables in the client's order: texts, skills, cards, scenes. The class
// hooks are cleared first, so every class name of the fixtures is accepted.
inline void LoadBasicTables() {
    ClassicSkillInfoReader::SetSkillClassExistsHook({});
    ClassicSkillInfoReader::SetSkillClassDerivesHook({});
    ClassicSkillInfoReader::SetSkillObjectFactory({});
    ClassicCardInfoReader::SetCardClassExistsHook({});
    ClassicCardInfoReader::SetCategoryIconFactory({});
    MessageReader::InitStringResources(
        ILoadCtr::LoadRequiredTextFile(std::string(MessageReader::MESSAGE_TABLE_PATH)));
    ClassicSkillInfoReader::ResetSkillInfo();
    ClassicSkillInfoReader::InitClassicSkillInfo();
    ClassicCardInfoReader::InitStaticClassicCardInfo(
        ILoadCtr::LoadRequiredTextFile(std::string(ClassicCardInfoReader::CARD_TABLE_PATH)));
    SceneInfoReader::ResetStaticSceneInfo();
    SceneInfoReader::InitStaticSceneInfo(
        ILoadCtr::LoadRequiredTextFile(std::string(SceneInfoReader::SCENE_TABLE_PATH)));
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
