/*
 * Types an address, a port and one of two prefixes into the server panel, then checks the word
 * parser's address, the API prefix, the message and the stored settings. Each case builds its own
 * runtime, settings store and session, and a second panel must then start from what was stored.
 * Both cases use the same settings file, while the singletons are reset after each.
 */
#include "client/foundation/DevInputCtr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/WordParser.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"

namespace {

using namespace PalaceClient;
namespace fs = std::filesystem;

TEST(DevInputCtr, TheTypedServerBecomesTheAddressWithItsPrefixAndIsStored) {
    // The process id in the name keeps test processes running side by side out of each other's
    // settings file.
    const fs::path folder =
        fs::temp_directory_path() / ("palace-devinput-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Case {
        const char* mPrefix;
        const char* mAddress;
        const char* mApiPrefix;
    };
    for (const Case& c : {Case{"tambrisk", "http://10.0.0.5:8009", "tambrisk"},
                          Case{"client", "http://10.0.0.5:8009/client", "client"}}) {
        Platform::Runtime runtime;
        auto settings = std::make_unique<Platform::SettingsStore>(folder / "settings.json");
        FoundationSessionStandIn session;
        session.mSettings = settings.get();
        InstallFoundationSession(&session);
        auto* panel = runtime.CreateObject("DevPanel")->AddComponent<DevInputCtr>();
        // By the end of its first step a panel has taken over stored values, as the second panel
        // below shows, so typing comes after it.
        runtime.Step(1.0 / 60);
        panel->ServerAddr = "10.0.0.5";
        panel->ServerPort = "8009";
        panel->APIPrefix = c.mPrefix;
        panel->UpdateServerAddr();
        EXPECT_EQ(WordParser::Instance().ServerAddress(), c.mAddress) << c.mPrefix;
        EXPECT_EQ(DataCtr::Instance().APIPrefix, c.mApiPrefix) << c.mPrefix;
        EXPECT_TRUE(DataCtr::Instance().isUsingCustomizedURL);
        EXPECT_EQ(panel->ErrorMessage, "成功更换目标服务器地址 10.0.0.5:8009");
        EXPECT_EQ(settings->GetString("apiPrefix", ""), c.mPrefix);

        // A new panel starts with what was typed last.
        auto* again = runtime.CreateObject("DevPanel2")->AddComponent<DevInputCtr>();
        runtime.Step(1.0 / 60);
        EXPECT_EQ(again->ServerAddr, "10.0.0.5");
        EXPECT_EQ(again->APIPrefix, c.mPrefix);
        // The session is local to this pass, so the installed pointer is cleared before it
        // dangles.
        InstallFoundationSession(nullptr);
        DataCtr::ResetInstance();
        WordParser::ResetInstance();
    }
    fs::remove_all(folder);
}

} // namespace
