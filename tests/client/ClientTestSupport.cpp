/*
 * Gives the client tests a clean start: temporary folders, a console capture and a fixture that
 * wires a fresh runtime to the client's global services. SetUp resets the singletons, builds the
 * runtime and the stored settings, then installs an environment that points at them. TearDown
 * resets again and empties that environment before the runtime goes. A test that changes the
 * settings or the language calls Reinstall to make the change count.
 */
#include "tests/client/ClientTestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/QVEventDispatcher.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/RestFoundationTransport.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVLogger.h"

namespace PalaceClientTests {

namespace {
// Keeps names apart when two folders are made within one clock tick, as may happen with the
// fixture's two folders.
std::atomic<int> gFolderCounter{0};

// Runs before and after each fixture test. The null calls-out drops the pointer to the fixture's
// own recorder, which dies with the fixture.
void ResetClient() {
    PalaceClient::HTTPRequestDoll::ResetInstance();
    PalaceClient::QVEventDispatcher::ResetInstance();
    PalaceClient::DataCtr::ResetInstance();
    PalaceClient::WordParser::ResetInstance();
    PalaceClient::LoadCtr::ResetInstance();
    PalaceClient::WordParser::IllegalWordsDetector::SetKeywords({});
    PalaceClient::InstallCallsOut(nullptr);
    // The client data and the hot patch send their requests through the REST layer, as in the app.
    PalaceClient::RestFoundationTransport::Install();
    GameplayEngine::ClientServices::Install(std::make_shared<GameplayEngine::LoaderClientServices>(nullptr));
}
} // namespace

TempFolder::TempFolder() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    mPath = std::filesystem::temp_directory_path() /
            ("palace-client-test-" + std::to_string(stamp) + "-" + std::to_string(gFolderCounter++));
    std::filesystem::create_directories(mPath);
}

TempFolder::~TempFolder() {
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor, which would end the test program.
    std::error_code error;
    std::filesystem::remove_all(mPath, error);
}

void TempFolder::Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = mPath / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// The sink holds its own reference to this state, so an engine thread still inside the sink while
// ConsoleLines is destroyed has a live lock and list.
struct ConsoleLines::Shared {
    mutable std::mutex mLock;
    std::vector<std::string> mLines;
};

ConsoleLines::ConsoleLines() : mShared(std::make_shared<Shared>()) {
    GameplayEngine::QVLogger::SetConsoleSink([shared = mShared](const std::string& line) {
        std::lock_guard guard(shared->mLock);
        shared->mLines.push_back(line);
    });
}

ConsoleLines::~ConsoleLines() {
    GameplayEngine::QVLogger::SetConsoleSink(nullptr);
}

std::vector<std::string> ConsoleLines::Matching(const std::string& piece) const {
    std::lock_guard guard(mShared->mLock);
    std::vector<std::string> found;
    for (const std::string& line : mShared->mLines) {
        if (line.find(piece) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

void ClientFixture::SetUp() {
    ResetClient();
    mRuntime = std::make_unique<Platform::Runtime>();
    mRuntime->Assets().SetDataFolder(PALACE_DATA_DIR);
    mAssets = &mRuntime->Assets();
    mStored = std::make_unique<Platform::SettingsStore>(mPersistent.Path() /
                                                        Platform::SettingsStore::DEFAULT_FILE_NAME);
    mSettings = {{"HOT_PATCH_AES_KEY", "PalaceCourtDevK1"}, {"HOT_PATCH_AES_IV", "PalaceCourtDevIV"}};
    // Reinstall copies mAssets, mStored and mSettings into the environment, so all three must be
    // set before this call.
    Reinstall();
    PalaceClient::InstallCallsOut(&mCallsOut);
}

void ClientFixture::TearDown() {
    ResetClient();
    // The environment holds plain pointers to the runtime's assets and to mStored, so it is
    // emptied while both still exist.
    PalaceClient::ClientEnvironment::Install({});
    mRuntime.reset();
}

void ClientFixture::UseOwnDataFolder() {
    mRuntime->Assets().SetDataFolder(mData.Path());
}

void ClientFixture::Reinstall() {
    PalaceClient::ClientEnvironment environment;
    environment.mAssets = mAssets;
    environment.mStoredSettings = mStored.get();
    environment.mPersistentDataFolder = mPersistent.Path();
    // The lambda keeps a copy of the map, so a later change to mSettings is not seen until
    // Reinstall runs. An unknown key gives nullopt, which differs from a key set to empty text.
    environment.mSetting = [settings = mSettings](const std::string& key) -> std::optional<std::string> {
        auto found = settings.find(key);
        if (found == settings.end())
            return std::nullopt;
        return found->second;
    };
    environment.mDeviceLanguage = mDeviceLanguage;
    PalaceClient::ClientEnvironment::Install(std::move(environment));
    PalaceClient::LoadCtr::Instance()->InitSettings();
}

} // namespace PalaceClientTests
