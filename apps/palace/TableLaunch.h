#pragma once

#include <functional>
#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace Platform {
class Runtime;
}

namespace PalaceClient {
class IOfflineMatchHost;
}

namespace PalaceApp {

// The developer launch of a table: `palace --table classic --battle DIR [--autoplay] [--screenshots DIR]`
// opens the Classic table on a battle folder (its set-up, extra settings and computer seats) with the
// human seat played by the person, or, with --autoplay, by the scripted pointer.
struct TableLaunchOptions {
    std::string mTable;     // empty: no table launch; "classic"
    std::string mBattle;    // the battle folder, relative to the data folder (default play/table/classic-4)
    bool mAutoplay = false; // the scripted pointer plays the human seat
    // Folder for the pictures of the run (after registration, a dialog, the result): the app's
    // --screenshots option, shared with the walks.
    std::string mScreenshots;
    int mGameSpeed = 1;         // the engine's game speed (autoplay runs may raise it)
    bool mQuitAtResult = false; // quit a few seconds after the result shows
};

void AddTableOptions(CLI::App& cli, TableLaunchOptions& options);

// The engine's tables read from the data folder (settings, cards, skills, in-match texts, scenes),
// through the client's engine services when the app has installed them.
void LoadEngineTables(const std::string& dataFolder);

// Guide battles through the engine's offline match: the human's instance, the computer seats named by
// the folder's extra settings (AI_COUNT, AI_ID_<i>) and the local game server.
std::shared_ptr<PalaceClient::IOfflineMatchHost> MakeOfflineBattleHost();

// Registers the table, sets the guide battle up, signs in and then opens the table scene. False (with a
// message) when the options are wrong.
bool StartTableLaunch(Platform::Runtime& runtime, const TableLaunchOptions& options, std::string* error);

// The developer launch's sign-in: the developer test account of the settings (DEV_TEST_ACCOUNT_EMAIL and
// DEV_TEST_ACCOUNT_PASSWORD), else the stand-in's first seeded account, against the REST server the app
// brought up (its stand-ins on loopback). Once the answer is stored it prints "table: signed in as ..."
// and calls `open` on a later frame; a refused or unreadable answer prints the reason and ends the run.
void SignInThenOpen(Platform::Runtime& runtime, std::function<void()> open);

} // namespace PalaceApp
