// palace-devserver: the local stand-ins for the game's outside servers, for local play and for trying
// requests by hand (curl). Every service listens on 127.0.0.1 on a free port; the addresses are printed
// and written to addresses.json in the output folder.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/match/MatchFolder.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ResourceEncryptor.h"

namespace {

std::atomic<bool> gStop{false};

// Sets the flag and nothing else: a signal can interrupt code that holds a lock, so printing or
// stopping the servers from here could deadlock. The loop in main does that work.
void OnSignal(int) {
    gStop.store(true);
}

// An unset variable and an empty one both come back as "", so callers cannot tell them apart. The
// null test is needed because building a std::string from a null pointer is undefined.
std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    CLI::App app{
        "Local stand-ins for Palace Court's outside servers: REST API (HTTP and HTTPS), room server, "
        "hot-patch host, replay storage, team-chat sink, UTC-time service and icon host, all on 127.0.0.1."};
    Palace::DevServer::DevServerOptions options;
    // Must be set before the options are bound, since capture_default_str() copies the value held
    // at that moment into the help text.
    options.mDataDir = PALACE_DATA_DIR;
    int runForMs = 0;
    app.add_option("--data", options.mDataDir, "Data folder (csv/requestUrl.csv and the card tables)")
        ->capture_default_str();
    app.add_option(
        "--out", options.mOutputDir,
        "Folder for the certificate (devserver-ca.pem), its key and addresses.json (default: a new "
        "temporary folder)");
    app.add_option("--db", options.mDatabasePath, "SQLite database file, or :memory:")->capture_default_str();
    app.add_option("--hot-patch-dir", options.mHotPatchDir, "Folder served as the hot-patch remote folder");
    app.add_option("--room-wait-polls", options.mRoomWaitPolls, "Room wait polls until the room is named")
        ->capture_default_str();
    app.add_option("--storage-type", options.mStorageType, "Replay storage kind handed out: aliOSS or awsS3")
        ->check(CLI::IsMember({"aliOSS", "awsS3"}))
        ->capture_default_str();
    app.add_option("--reconnect-grace-ms", options.mRoom.mReconnectGraceMs,
                   "How long a dropped seat may take to reconnect before the match ends")
        ->capture_default_str();
    app.add_option("--game-speed", options.mRoom.mGameSpeed, "Game speed of the room server's referee")
        ->capture_default_str();
    app.add_option("--run-for-ms", runForMs, "Stop after this many milliseconds (0: until interrupted)");

    std::string input;
    std::string output;
    // The two required positionals apply only when this subcommand is named, so a plain start of
    // the servers needs no arguments.
    CLI::App* encrypt = app.add_subcommand(
        "encrypt",
        "Publish a folder of texts and pictures for the hot patch, encrypted with the key and vector of "
        "the environment variables PALACE_RESOURCE_AES_KEY and PALACE_RESOURCE_AES_IV, with the manifest");
    encrypt->add_option("input", input, "Folder of resources")->required();
    encrypt->add_option("output", output, "Folder to publish into")->required();
    // Leaves main here on --help or a bad argument, with the exit code CLI11 picks.
    CLI11_PARSE(app, argc, argv);

    if (encrypt->parsed()) {
        try {
            const int count = Palace::DevServer::ResourceEncryptor::Publish(
                input, output, FromEnvironment("PALACE_RESOURCE_AES_KEY"),
                FromEnvironment("PALACE_RESOURCE_AES_IV"));
            std::cout << "Published " << count << " resources and external-resources.txt in " << output
                      << "\n";
            return 0;
        } catch (const std::exception& error) {
            std::cerr << "encrypt: " << error.what() << "\n";
            return 1;
        }
    }

    // Replaces the default chat token only when the variable holds text; unset or empty keeps the
    // default.
    if (const std::string token = FromEnvironment("PALACE_DEVSERVER_CHAT_TOKEN"); !token.empty()) {
        options.mChatToken = token;
    }
    try {
        // Without --out, process 4242 works in palace-devserver-work-4242 under the system's
        // temporary folder. options.mOutputDir itself stays empty and reaches Start that way.
        const fs::path work =
            options.mOutputDir.empty()
                ? fs::temp_directory_path() / ("palace-devserver-work-" + std::to_string(::getpid()))
                : fs::path(options.mOutputDir);
        fs::create_directories(work);
        GameplayEngine::QVPaths::SetPersistentDataPath(work.string());
        GameplayEngine::QVLogger::Init((work / "devserver-log.txt").string(), GameplayEngine::QVLogger::INFO,
                                       false, false);
        GameplayEngine::QVLogger::SetConsoleSink([](const std::string&) {});
        GameplayEngine::MatchFolder::LoadDataFolder(options.mDataDir, true);

        // Installed before Start, so an interrupt during start-up is remembered: the addresses are
        // still printed, then the loop ends at once and Stop runs.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        Palace::DevServer::DevServer server;
        const Palace::DevServer::DevServerAddresses where = server.Start(options);
        std::cout << "REST (HTTP)     " << where.mRestHttp << "\n"
                  << "REST (HTTPS)    " << where.mRestHttps << "\n"
                  << "Room server     " << where.mRoomHost << ":" << where.mRoomPort << "\n"
                  << "Hot patch       " << where.mHotPatchUrl << "\n"
                  << "Replay storage  " << where.mStorageOssBase << " (OSS), " << where.mStorageS3Base
                  << " (S3)\n"
                  << "Team chat       " << where.mChatBase << "/api/chat.postMessage\n"
                  << "UTC time        " << where.mTimeBase << "/api/json/utc/now\n"
                  << "Icons           " << where.mIconBase << "\n"
                  << "CA file         " << where.mCaFile << "\n"
                  << "Addresses JSON  " << where.mAddressesFile << "\n"
                  << std::flush;
        // The clock is steady, so changing the system time neither shortens nor lengthens the run,
        // and start-up time is not counted.
        const auto started = std::chrono::steady_clock::now();
        while (!gStop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Zero or less means no limit. The test follows a 50 ms sleep, so the limit is rounded
            // up: 120 ends the run at roughly 150 ms.
            if (runForMs > 0 &&
                std::chrono::steady_clock::now() - started > std::chrono::milliseconds(runForMs)) {
                break;
            }
        }
        server.Stop();
        std::cout << "Stopped.\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "palace-devserver: " << error.what() << "\n";
        return 1;
    }
}
