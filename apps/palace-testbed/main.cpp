// palace-testbed: Palace Court matches without a screen. It plays a match between computer players
// through the in-app game server, runs a test-bed folder, or plays a recorded replay back, and prints the
// match as the players would read it (or the whole log).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/ai/ACDecisions.h"
#include "engine/foundation/ILoadCtr.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/foundation/SceneInfoReader.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/testbed/ReplayRunner.h"
#include "engine/match/testbed/TBFlowManager.h"
#include "engine/server/ASOfflineMatch.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "engine/turns/controls/GameResultDialogBase.h"

namespace {

using namespace GameplayEngine;
namespace fs = std::filesystem;

// Filled by CLI11 in main and then read only; Run works on a copy in which the time-out is
// settled. The defaults here double as the help text's defaults where main calls
// capture_default_str.
struct Options {
    std::string mMode = "classic";
    int mSeats = 4;
    int mSeed = 1;
    int mSpeed = 5000;
    std::string mOutput = "tips";
    std::string mTestbed;
    std::string mReplay;
    std::string mDataFolder;
    std::string mWorkFolder;
    // 0 takes the default: 300 s, or 900 s for a VS match.
    int mTimeoutSeconds = 0;
    bool mPlainCards = false;
    // Copies of each card class in a deck; 0 takes the rule set's default (2 in Classic, 1 in VS).
    int mCopies = 0;
    // Roll-outs per candidate move of the computer players; -1 takes the engine's own number (5) in both
    // rule sets.
    int mLookAhead = -1;
    // Real milliseconds a Classic computer player pauses before it weighs its presents; -1 keeps the
    // setting AI_PRESENT_PAUSE_MS (200 by default).
    int mPresentPause = -1;
    // Left empty, a VS match takes ASOfflineMatch::DefaultVSScenes. A Classic match refuses a list
    // that is not empty.
    std::vector<std::string> mScenes;
    // Whether --seats was given on the command line (a VS match has exactly two).
    bool mSeatsGiven = false;
};

// A failure that ends the program with a message and a non-zero exit.
struct Failure {
    std::string mMessage;
    // 2 stands for a refused argument, folder or file, 3 for an engine error or a dead engine
    // thread, 1 for a run that timed out, stopped early or had a failing script.
    int mExitCode = 1;
};

// Where the engine log of this run goes; named in failure messages.
std::string gLogPath;

// A function-local static is built on first use, and C++ makes that safe between threads, so Print
// needs no set-up step.
std::mutex& PrintLock() {
    static std::mutex lock;
    return lock;
}

// The lock keeps two threads from mixing their text within a line. std::endl flushes, so a line is
// out even if the process ends abruptly later.
void Print(const std::string& line) {
    std::lock_guard<std::mutex> guard(PrintLock());
    std::cout << line << std::endl;
}

std::string ExecutableFolder() {
    // The error_code overload does not throw: where the link cannot be read the result is an empty
    // string, and ResolveDataFolder then leaves that candidate out.
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

std::string ResolveDataFolder(const Options& options) {
    std::vector<std::string> candidates;
    // A folder given with --data is the sole candidate. A mistyped path therefore fails instead of
    // silently running on the tables of another folder.
    if (!options.mDataFolder.empty()) {
        candidates.push_back(options.mDataFolder);
    } else {
        const std::string beside = ExecutableFolder();
        if (!beside.empty()) {
            candidates.push_back(beside + "/data");
        }
        // Added without a condition, so the list is never empty and front() below is valid.
        candidates.push_back(PALACE_DATA_DIR);
    }
    for (const std::string& folder : candidates) {
        std::error_code error;
        // csv/Settings.csv is the mark of a data folder. With the error_code a missing or
        // unreadable path counts as "not here", and the next candidate is tried.
        if (fs::is_regular_file(fs::path(folder) / "csv/Settings.csv", error)) {
            return folder;
        }
    }
    // The list has one or two entries, so front and back together name each folder that was tried.
    throw Failure{"no data folder with csv/Settings.csv found (looked in " + candidates.front() +
                      (candidates.size() > 1 ? " and " + candidates.back() : std::string()) +
                      "); pass --data",
                  2};
}

// Reads the bytes unchanged, line ends included. A file that cannot be opened ends the run with
// exit code 2; an empty file gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw Failure{"cannot read " + path.string(), 2};
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The Classic card classes of the shipped table (the VS cards start at 100000).
std::vector<std::string> ClassicKinds(const std::string& table) {
    std::vector<std::string> kinds;
    std::istringstream in(table);
    std::string line;
    // The first line holds the column names and is dropped.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream cells(line);
        std::string id;
        std::string name;
        // The ID is the first cell and the class name the second. A row "12,Foo" is kept,
        // "100001,Bar" is left out, and a blank line fails the first read and is skipped. An ID
        // that is not a number makes stol throw, which main reports with exit code 1.
        if (std::getline(cells, id, ',') && std::getline(cells, name, ',') && !id.empty() &&
            std::stol(id) < 100000) {
            kinds.push_back(name);
        }
    }
    return kinds;
}

// The order matters: the work folder must exist before the logger opens its file there, and the
// logger must run before the data is loaded so that messages from the loading reach the log.
void SetUpEngine(const Options& options, const std::string& dataFolder) {
    // The process ID in the default name keeps runs that go on side by side apart: process 4711
    // uses palace-testbed-4711 under the temporary folder.
    const std::string work =
        options.mWorkFolder.empty()
            ? (fs::temp_directory_path() / ("palace-testbed-" + std::to_string(::getpid()))).string()
            : options.mWorkFolder;
    std::error_code error;
    fs::create_directories(work, error);
    // create_directories reports no error for a folder that is already there, so --work may name
    // an existing one. The second test covers a path that exists as something else.
    if (error || !fs::is_directory(work)) {
        throw Failure{"the work folder " + work +
                          " cannot be made: " + (error ? error.message() : std::string("it is not a folder")),
                      2};
    }
    {
        // Every log, replay log and turn dump goes here: a folder that takes no file is refused now, not
        // after a match played without its log.
        const fs::path probe = fs::path(work) / (".palace-testbed-probe-" + std::to_string(::getpid()));
        std::ofstream file(probe, std::ios::binary);
        // Writing a real file tests what the run will need, which permission bits alone would not
        // tell. The probe is removed before the result is judged, so a refused folder is not left
        // with it.
        const bool written = file && (file << "probe").good();
        file.close();
        fs::remove(probe, error);
        if (!written) {
            throw Failure{"the work folder " + work + " is not writable", 2};
        }
    }
    // ReplayFolder reads this path back to place its copy, so it must be set before a replay is
    // prepared.
    QVPaths::SetPersistentDataPath(work);
    const bool fullLog = options.mOutput == "log";
    // Set just before the logger starts. While it is empty, main knows that there is no log to
    // point to.
    gLogPath = work + "/log.txt";
    QVLogger::Init(gLogPath, QVLogger::DEBUG, fullLog, false);
    if (!fullLog) {
        // The log file keeps every line; the console shows only what this program prints.
        QVLogger::SetConsoleSink([](const std::string&) {});
    }
    // The second argument is the reverse of --plain-cards.
    TBFlowManager::LoadDataFolder(dataFolder, !options.mPlainCards);
}

// Prints every tip the watched seat's instance shows, as its player would read it.
void WatchTips(const Options& options, const std::string& watchedID) {
    // Without an observer the modes log and result print no tips through this path. The callers
    // still clear the observer afterwards, which then changes nothing.
    if (options.mOutput != "tips") {
        return;
    }
    // The observer is one for the whole process and outlives this call, so the lambda holds its
    // own copy of the ID rather than a reference to the parameter.
    ClassicRules::SetTipObserver(
        [watchedID](IGameplayInstance* instance, const std::string& key, const QVArgList& args) {
            // The observer is called for the other seats' instances too. Their tips are dropped,
            // or the output would mix what several players read; the key "Clean" is dropped as
            // well.
            if (instance == nullptr || instance->GetID() != watchedID || key == "Clean") {
                return;
            }
            Print("  " + MessageReader::GetString(key, args));
        });
}

// The result of every seat as one instance saw it; empty until that instance has its results.
std::map<std::string, std::pair<bool, int>> ResultsOf(GameplayInstance& instance) {
    // Keyed by player ID; the pair holds whether the seat won and its result HP.
    std::map<std::string, std::pair<bool, int>> results;
    // Held for the whole walk, so the engine cannot change the seats or their results halfway. The
    // values are copied out, and the returned map needs no lock.
    GameplayEngine::EngineStateGuard guard(instance.GetEngineStateLock());
    GameplayManagerBase* manager = instance.GetGameplayManager();
    if (manager == nullptr) {
        return results;
    }
    for (PlayerBase* seat : manager->GetPlayerList()) {
        // A seat without a result set is left out rather than listed as a loser.
        if (const ResultSetProperty* result = seat->GetResultSet()) {
            results[seat->GetID()] = {result->mIsWinner, result->mResultHP};
        }
    }
    return results;
}

// Takes the state lock for itself and releases it on return, so a caller that goes on to ResultsOf
// locks a second time. A missing manager or dialog counts as "not shown yet".
bool ResultShown(GameplayInstance& instance) {
    GameplayEngine::EngineStateGuard guard(instance.GetEngineStateLock());
    GameplayManagerBase* manager = instance.GetGameplayManager();
    GameResultDialogBase* dialog = manager != nullptr ? manager->GetGameResultDialog() : nullptr;
    return dialog != nullptr && dialog->GetShow();
}

void PrintResults(const std::map<std::string, std::pair<bool, int>>& results) {
    Print("Result:");
    std::string winners;
    // The map sorts IDs as text, not as numbers: "1000" would come before "200".
    for (const auto& [id, result] : results) {
        Print("  player " + id + ": " + (result.first ? "wins" : "loses") + ", result HP " +
              std::to_string(result.second));
        if (result.first) {
            // More than one seat can win: with 100 and 300 winning the last line reads "Winner:
            // 100, 300". An empty map gives "Winner: none".
            winners += (winners.empty() ? "" : ", ") + id;
        }
    }
    Print(winners.empty() ? "Winner: none" : "Winner: " + winners);
}

// The failure of an engine thread that died since the run began, as the message of a failed run; empty
// while none has.
std::uint64_t gThreadFailuresBefore = 0;

std::string DeadThreadMessage() {
    // Run stores the count once the engine is set up, and only a higher count is a failure of this
    // run. With 1 stored, a count of 1 gives no message and 2 does.
    if (QVThread::GetEscapedFailureCount() <= gThreadFailuresBefore) {
        return {};
    }
    // If several threads died, the message names the last one only.
    const QVThread::ThreadFailure failure = QVThread::GetLastEscapedFailure();
    return "the engine thread " + failure.mThreadName + " died: " + failure.mText;
}

void CheckNoEngineError() {
    // Asks for the pending exception of the engine, which may have been raised on another thread
    // and so never reached this one as a C++ exception. Both kinds of run call this last, after
    // the result is printed, so a run can show a result and still exit with 3.
    const QVExceptionWorker::PendingException pending = QVExceptionWorker::PeekException();
    if (pending.mShowException) {
        throw Failure{"the engine reported an error: " + pending.mQVExceptionMessage, 3};
    }
}

// The IDs 100 and 200 give "100, 200"; an empty list gives an empty string.
std::string JoinIDs(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) {
        list += (list.empty() ? "" : ", ") + id;
    }
    return list;
}

// Plays one offline match from its set-up envelope through the in-app server and prints its result.
int PlayOfflineMatch(const Options& options, const nlohmann::ordered_json& setUp,
                     const std::vector<std::string>& ids) {
    // The first ID is the watched seat, so ids must hold at least one entry.
    if (options.mOutput == "tips") {
        Print("What player " + ids.front() + " reads:");
    }
    // Set before the match starts, so that the first tips are not missed.
    WatchTips(options, ids.front());

    ASOfflineMatch::Options matchOptions;
    matchOptions.mGameSpeed = options.mSpeed;
    matchOptions.mLoggerType = InstanceSettings::LoggerType::FULL_LOG;
    matchOptions.mRecordDeliveries = false;
    ASOfflineMatch match(matchOptions);
    match.StartFromJson(setUp, ids);
    // Waited for in short steps, so that a thread of the match that dies ends the run at once: the match
    // would only wait for its move until the time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.mTimeoutSeconds);
    bool finished = false;
    std::string died;
    // steady_clock is used because a change of the system's time must not shorten or stretch the
    // time-out.
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        // Returns early when the result is there. Otherwise a pass takes about 200 ms, so the
        // time-out can be overrun by about that much.
        finished = match.WaitForResult(std::chrono::milliseconds(200));
        died = DeadThreadMessage();
        // A stopped server matters only while there is no result; once finished is true, a server
        // that has ended is no failure.
        if (!died.empty() || (!finished && !match.IsServerRunning())) {
            break;
        }
    }
    // Cleared before the branches below, so the failure paths also stop printing tips and no text
    // lands after the result.
    ClassicRules::SetTipObserver(nullptr);
    // Checked before finished: a dead thread fails the run even when the result came in during the
    // same pass.
    if (!died.empty()) {
        // The description is taken before Stop, while the match is still in the state that
        // explains the failure.
        const std::string state = match.Describe();
        match.Stop();
        throw Failure{died + "\n" + state, 3};
    }
    // Reached for two reasons, the deadline or a server that stopped early, hence the wording of
    // the message.
    if (!finished) {
        const std::string state = match.Describe();
        match.Stop();
        throw Failure{"the match did not reach its result within " + std::to_string(options.mTimeoutSeconds) +
                          " s or its server stopped:\n" + state,
                      1};
    }
    std::map<std::string, std::pair<bool, int>> results;
    // The result is reported as the first player saw it, brought into the form PrintResults shares
    // with the script runs.
    for (const auto& [id, result] : match.ResultsSeenBy(ids.front())) {
        results[id] = {result.mIsWinner, result.mResultHP};
    }
    PrintResults(results);
    match.Stop();
    // Asked after Stop, so an error raised while the match shuts down is reported too.
    CheckNoEngineError();
    return 0;
}

int RunClassicMatch(const Options& options, const std::string& dataFolder) {
    // main limits --seats to the same range; this test keeps the rule for a caller that fills
    // Options in another way.
    if (options.mSeats < 2 || options.mSeats > 4) {
        throw Failure{"--seats must be 2, 3 or 4 for a Classic match", 2};
    }
    if (!options.mScenes.empty()) {
        throw Failure{"--scenes sets the board of a VS match; a Classic match has none", 2};
    }
    // 0 cannot come from the command line, where 1 is the lowest value accepted, so it means "not
    // given".
    const int copies = options.mCopies > 0 ? options.mCopies : 2;
    const std::vector<std::string> kinds =
        ClassicKinds(ReadText(fs::path(dataFolder) / "csv/ClassicCardInfo.csv"));
    std::vector<OfflineSeat> seats;
    std::vector<std::string> ids;
    for (int i = 0; i < options.mSeats; ++i) {
        OfflineSeat seat;
        // The seats get the IDs 100, 200, 300 and 400: i = 2 gives 100 * 3 = 300. The first is the
        // one whose tips are printed.
        seat.mPlayerID = std::to_string(100 * (i + 1));
        for (const std::string& kind : kinds) {
            // Each seat gets the same deck: with 30 classes and 2 copies it lists 30 entries of 2,
            // that is 60 cards.
            seat.mDeck.emplace_back(kind, copies);
        }
        ids.push_back(seat.mPlayerID);
        seats.push_back(seat);
    }
    Print("Classic match: " + std::to_string(options.mSeats) + " computer players (" + JoinIDs(ids) +
          "), seed " + std::to_string(options.mSeed) + ", speed " + std::to_string(options.mSpeed) +
          (options.mPlainCards ? ", cards without skills" : ""));
    return PlayOfflineMatch(options, ASOfflineMatch::ClassicSetUpEnvelope(seats, options.mSeed), ids);
}

int RunVSMatch(const Options& options) {
    // mSeats is 4 by default, so its value alone cannot tell a wrong choice from no choice.
    // Without mSeatsGiven a plain "--mode vs" would be refused.
    if (options.mSeatsGiven && options.mSeats != 2) {
        throw Failure{"a VS match has exactly 2 seats; --seats " + std::to_string(options.mSeats) +
                          " is for Classic (or leave --seats out)",
                      2};
    }
    const std::vector<std::string> scenes =
        options.mScenes.empty() ? ASOfflineMatch::DefaultVSScenes() : options.mScenes;
    // Names are looked up before the set-up is built, so a misspelt scene ends with a message that
    // names it. The lookup needs the tables that SetUpEngine loaded.
    for (const std::string& scene : scenes) {
        if (SceneInfoReader::GetSceneInfoFromNameID(scene) == nullptr) {
            throw Failure{"the scene " + scene + " is not in csv/SceneInfo.csv", 2};
        }
    }
    const std::vector<OfflineSeat> seats = ASOfflineMatch::VSSeats(options.mCopies > 0 ? options.mCopies : 1);
    if (seats.front().mDeck.empty()) {
        throw Failure{"the card table holds no VS cards (type IDs from 100000 on)", 2};
    }
    std::vector<std::string> ids;
    ids.reserve(seats.size());
    for (const OfflineSeat& seat : seats) {
        ids.push_back(seat.mPlayerID);
    }
    std::string board;
    for (const std::string& scene : scenes) {
        board += (board.empty() ? "" : ", ") + scene;
    }
    // Declared outside the try block because the match is played after it; only the building of
    // the envelope is guarded there.
    nlohmann::ordered_json setUp;
    try {
        setUp = ASOfflineMatch::VSSetUpEnvelope(seats, scenes, options.mSeed);
    } catch (const QVException& error) {
        // The engine's refusal is turned into a Failure, so it ends with exit code 2 like other
        // bad input.
        QVExceptionWorker::RestException();
        throw Failure{error.what(), 2};
    }
    Print("VS match: 2 computer players (" + JoinIDs(ids) + "), board " + board + ", seed " +
          std::to_string(options.mSeed) + ", speed " + std::to_string(options.mSpeed) + ", look-ahead " +
          std::to_string(options.mLookAhead < 0 ? ACLookAheadDecisionBase::RollOutCount()
                                                : options.mLookAhead) +
          (options.mPlainCards ? ", cards without skills" : ""));
    return PlayOfflineMatch(options, setUp, ids);
}

// A test-bed folder or a replay: the flow manager's run, watched until the human's result shows or the
// runner ends.
int RunScriptFolder(const Options& options, const std::string& givenFolder, bool replay) {
    std::error_code error;
    // The table loader reads relative paths below the data folder, so script folders go in absolute.
    const std::string folder = fs::absolute(givenFolder, error).lexically_normal().string();
    if (!fs::is_directory(folder, error)) {
        throw Failure{"the folder " + folder + " does not exist", 2};
    }
    const fs::path extra = fs::path(folder) / "ExtraSettings.csv";
    // The file is optional. When it is there, it is checked first and added only if the check did
    // not throw.
    if (fs::is_regular_file(extra, error)) {
        const std::string text = ReadText(extra);
        try {
            TBFlowManager::CheckExtraSettings(text, extra.string(), folder);
            SettingsReader::AddExtraSettings(text, extra.string());
        } catch (const QVException& refused) {
            QVExceptionWorker::RestException();
            throw Failure{refused.what(), 2};
        }
    }
    // A script run has no match options to carry the speed, so it goes in as a setting: --speed
    // 100 adds the line "REPLAY_SPEED,100".
    SettingsReader::AddExtraSettings("REPLAY_SPEED," + std::to_string(options.mSpeed) + "\n",
                                     "palace-testbed");
    Print(std::string(replay ? "Replay " : "Test bed ") + folder + ", speed " +
          std::to_string(options.mSpeed));
    if (options.mOutput == "tips") {
        Print("What player " + std::string(TBFlowManager::HUMAN_INSTANCE_ID) + " reads:");
    }
    // As in PlayOfflineMatch, the observer is in place before the start.
    WatchTips(options, TBFlowManager::HUMAN_INSTANCE_ID);

    std::shared_ptr<HumanGameplayInstance> instance;
    try {
        instance = TBFlowManager::Start(folder, false, replay);
    } catch (const QVException& refused) {
        // A folder refused before its match started: the whole message names the file and line.
        QVExceptionWorker::RestException();
        TBFlowManager::Destory();
        throw Failure{refused.what(), 2};
    }
    std::map<std::string, std::pair<bool, int>> results;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.mTimeoutSeconds);
    std::string died;
    while (TBFakeMessageDigest::IsRunning() && std::chrono::steady_clock::now() < deadline) {
        // Results are read while the runner is still going, and kept from the first pass that
        // finds them. If the dialog shows but no seat has a result yet, the map stays empty and
        // the next pass tries again.
        if (results.empty() && ResultShown(*instance)) {
            results = ResultsOf(*instance);
        }
        died = DeadThreadMessage();
        if (!died.empty()) {
            break;
        }
        // The pause is short because the result has to be caught between its showing and the
        // runner's end, which can be close together at high speed.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Worked out before End is called, since ending the run changes what IsRunning returns. A run
    // broken off for a dead thread is not counted as timed out.
    const bool timedOut = TBFakeMessageDigest::IsRunning() && died.empty();
    // A runner still going is ended here; one that has finished by itself is waited for, so that
    // its last failure can be read below.
    if (TBFakeMessageDigest::IsRunning()) {
        TBFlowManager::End(false);
    } else {
        TBFakeMessageDigest::WaitForComplete();
    }
    ClassicRules::SetTipObserver(nullptr);
    // Failures are reported in a fixed order: the script's own first, then a dead thread, then the
    // time-out. The first one found is thrown and hides the others.
    const std::string failure = TBFakeMessageDigest::GetLastFailure();
    if (!failure.empty()) {
        TBFlowManager::Destory();
        throw Failure{"the script failed: " + failure, 1};
    }
    // Asked again because a thread may have died after the loop's last look, for instance while
    // the run was ending.
    if (died.empty()) {
        died = DeadThreadMessage();
    }
    if (!died.empty()) {
        TBFlowManager::Destory();
        throw Failure{died, 3};
    }
    if (timedOut) {
        throw Failure{"the run did not end within " + std::to_string(options.mTimeoutSeconds) + " s", 1};
    }
    // Not a failure: a script may end before its match is decided, and the program then still
    // exits with 0.
    if (results.empty()) {
        Print("The run ended without a match result.");
    } else {
        PrintResults(results);
    }
    CheckNoEngineError();
    return 0;
}

// A replay is played from a folder holding CommandList.txt; a file of another name is copied into one.
std::string ReplayFolder(const Options& options) {
    const fs::path path(options.mReplay);
    std::error_code error;
    // A folder is passed on as it is; whether it holds a command list is not checked here.
    if (fs::is_directory(path, error)) {
        return path.string();
    }
    if (!fs::is_regular_file(path, error)) {
        throw Failure{"the replay " + path.string() + " does not exist", 2};
    }
    if (path.filename() == "CommandList.txt" || path.filename() == "CommandList.json") {
        // A bare "CommandList.txt" has no parent path, so "." stands for the current folder; an
        // empty path would name none.
        return path.parent_path().empty() ? std::string(".") : path.parent_path().string();
    }
    const fs::path folder = fs::path(QVPaths::GetPersistentDataPath()) / "replay";
    fs::create_directories(folder);
    // saved/match7.txt becomes replay/CommandList.txt in the work folder. Overwriting is needed
    // when --work names a folder used for an earlier replay. These two calls throw on failure, and
    // main then exits with 1.
    fs::copy_file(path, folder / "CommandList.txt", fs::copy_options::overwrite_existing);
    return folder.string();
}

// The data folder is found and loaded before a setting is added or a match is built, because the
// later steps look up cards, scenes and settings in it.
int Run(const Options& given) {
    const std::string dataFolder = ResolveDataFolder(given);
    SetUpEngine(given, dataFolder);
    gThreadFailuresBefore = QVThread::GetEscapedFailureCount();
    const bool scripted = !given.mTestbed.empty() || !given.mReplay.empty();
    // A test bed or replay outranks --mode: "--testbed x --mode vs" runs the folder and gets 300
    // s, not 900 s.
    const bool vs = given.mMode == "vs" && !scripted;
    Options options = given;
    if (options.mTimeoutSeconds <= 0) {
        options.mTimeoutSeconds = vs ? 900 : 300;
    }
    // The test is >= 0 and not > 0, because 0 is a real choice that turns the look-ahead off; only
    // -1 means "not given". The same holds for the present pause below.
    if (options.mLookAhead >= 0) {
        SettingsReader::AddExtraSettings("AI_LOOK_AHEAD_COUNT," + std::to_string(options.mLookAhead) + "\n",
                                         "palace-testbed");
    }
    if (options.mPresentPause >= 0) {
        SettingsReader::AddExtraSettings(
            "AI_PRESENT_PAUSE_MS," + std::to_string(options.mPresentPause) + "\n", "palace-testbed");
    }
    // Script runs return before the deck seed is added, so --seed has no effect on them.
    if (!options.mTestbed.empty()) {
        return RunScriptFolder(options, options.mTestbed, false);
    }
    if (!options.mReplay.empty()) {
        return RunScriptFolder(options, ReplayFolder(options), true);
    }
    // The seed fixes the deal as well, so a run can be repeated; the seats receive only their own draws'
    // seed, never this one.
    SettingsReader::AddExtraSettings("OVERRIDE_DECK_SEED," + std::to_string(options.mSeed) + "\n",
                                     "palace-testbed");
    if (vs) {
        return RunVSMatch(options);
    }
    return RunClassicMatch(options, dataFolder);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"palace-testbed: plays Palace Court matches without a screen.\n"
                 "By default it plays a Classic match between computer players through the in-app game "
                 "server and prints what the first player reads, then the result; --mode vs plays a "
                 "two-player VS match on a board of scenes the same way."};
    // CLI11 writes straight into the fields of options, so an option left out keeps the default
    // from the struct.
    app.add_option("--mode", options.mMode, "Rule set of a match between computer players: classic or vs")
        ->check(CLI::IsMember({"classic", "vs"}))
        ->capture_default_str();
    // The option is kept because only it can tell, after the parse, whether --seats was given.
    auto* seats = app.add_option("--seats", options.mSeats,
                                 "Number of players of a Classic match (2 to 4); a VS match has 2")
                      ->check(CLI::Range(2, 4))
                      ->capture_default_str();
    app.add_option("--seed", options.mSeed, "Random seed of the deal and of the match")
        ->capture_default_str();
    app.add_option("--speed", options.mSpeed,
                   "Game speed: 1 is real time, 5000 the computer players' look-ahead speed")
        ->check(CLI::Range(1, 5000))
        ->capture_default_str();
    app.add_option("--output", options.mOutput,
                   "What to print: tips (the tip texts as the first player reads them, then the result), "
                   "log (the full engine log on the console) or result (only the result)")
        ->check(CLI::IsMember({"tips", "log", "result"}))
        ->capture_default_str();
    // The help text spells the default out because the field holds the marker 0. CLI11 checks
    // given values only, so the marker may lie outside the accepted range; --look-ahead,
    // --present-pause and --timeout work the same way.
    app.add_option("--copies", options.mCopies,
                   "Copies of each card class in every player's deck (default 2 in Classic, 1 in VS)")
        ->check(CLI::Range(1, 10));
    app.add_flag("--plain-cards", options.mPlainCards, "Play the cards without their skills");
    app.add_option("--scenes", options.mScenes,
                   "The board of a VS match: scene names of csv/SceneInfo.csv, comma-separated (default "
                   "HallOfHarmony,Temple,Market,Dungeon)")
        ->delimiter(',');
    // A single argument "Temple,Market" is split into two names; see the scene list above.
    app.add_option("--look-ahead", options.mLookAhead,
                   "Roll-outs the computer players play for each candidate move (default: the engine's 5, "
                   "in Classic and in VS); 0 turns the look-ahead off for quick matches")
        ->check(CLI::Range(0, 20));
    app.add_option("--present-pause", options.mPresentPause,
                   "Real milliseconds a Classic computer player pauses before it weighs its presents "
                   "(default: the setting AI_PRESENT_PAUSE_MS, 200, so a person can follow the match); 0 "
                   "plays at full speed")
        ->check(CLI::Range(0, 10000));
    auto* testbed = app.add_option("--testbed", options.mTestbed,
                                   "Run a test-bed folder (ASMatchInit.txt, CommandList.txt or .json, "
                                   "AIAutoTurns_<id>.txt, ExtraSettings.csv) instead of a match");
    // Naming both a test bed and a replay is refused by the parser, so Run never has to choose
    // between them.
    app.add_option("--replay", options.mReplay,
                   "Play a recorded CommandList.txt (or a folder holding one) back instead of a match")
        ->excludes(testbed);
    app.add_option("--data", options.mDataFolder,
                   "The data folder (default: data/ beside the binary, else the source tree's data/)");
    app.add_option("--work", options.mWorkFolder,
                   "Folder for the log and the replay log (default: a new folder under the system's "
                   "temporary folder)");
    app.add_option("--timeout", options.mTimeoutSeconds,
                   "Seconds after which an unfinished run fails (default 300, 900 for a VS match)")
        ->check(CLI::Range(1, 86400));
    // On a bad argument or --help this macro returns from main with CLI11's exit code, before the
    // engine is touched.
    CLI11_PARSE(app, argc, argv);
    options.mSeatsGiven = seats->count() > 0;

    try {
        return Run(options);
    } catch (const Failure& failure) {
        // Flushed first so that the tips already printed come before the error when both streams
        // go to one terminal.
        std::cout.flush();
        std::cerr << "palace-testbed: " << failure.mMessage << std::endl;
        // Empty when the run failed before the log was set up, as with a missing data folder.
        if (!gLogPath.empty()) {
            std::cerr << "palace-testbed: the engine log is " << gLogPath << std::endl;
        }
        // Failure does not derive from std::exception, so it needs its own handler; standard
        // exceptions, such as a failed file copy, end below with exit code 1.
        return failure.mExitCode;
    } catch (const std::exception& failure) {
        std::cerr << "palace-testbed: " << failure.what() << std::endl;
        return 1;
    }
}
