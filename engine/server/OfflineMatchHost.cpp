/*
 * Runs a match inside one process. It creates the human's instance and those of the computer
 * seats, then either starts a local server for them or plays a recorded command list into the
 * human's instance on a separate thread. The envelope builders make set-ups that StartFromSetUp
 * can take. Both server starts call CreateInstances, then MakeSettings, then PutHumanOnAISupport,
 * while a replay has one instance and no server. A start is refused while instances or a server
 * exist. Stop takes down the replay thread first, then the server, then the instances.
 */
#include "engine/server/OfflineMatchHost.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"
#include "engine/match/TBCommand.h"
#include "engine/match/TBCommandPacing.h"
#include "engine/match/TBCommmandParser.h"
#include "engine/match/UICommands.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASLocalClassicManager.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/GameResultDialogBase.h"
#include "engine/turns/controls/GameSpeedButton.h"

namespace GameplayEngine {

namespace {

using Json = nlohmann::ordered_json;

// The human's table without a screen: a human instance whose Classic or VS manager starts with it.
class OfflineHumanInstance : public HumanGameplayInstance {
public:
    OfflineHumanInstance(const std::string& id, const InstanceSettings& settings, bool vsRules)
        : HumanGameplayInstance(id, settings) {
        if (vsRules) {
            StartGameplayManager([](IGameplayInstance* instance) {
                return std::unique_ptr<GameplayManagerBase>(std::make_unique<VSGameplayManager>(instance));
            });
        } else {
            StartGameplayManager([](IGameplayInstance* instance) {
                return std::unique_ptr<GameplayManagerBase>(
                    std::make_unique<ClassicGameplayManager>(instance));
            });
        }
    }
    // The engine is stopped while the object is still complete; once this body ends, virtual calls
    // reach only the base classes.
    ~OfflineHumanInstance() override { StopEngine(); }
};

// Runs the reader under the instance's engine state lock and returns its result by value. A reader
// should return plain values, since a pointer into the state would be used after the lock is
// released.
template <class Reader>
auto ReadEngineState(GameplayInstance& instance, Reader reader) {
    GameplayEngine::EngineStateGuard guard(instance.GetEngineStateLock());
    return reader(instance);
}

// Polls about once a millisecond. The predicate is tested before the deadline, so a condition that
// already holds succeeds even with a bound of zero. The bound does not interrupt a predicate that
// itself blocks, for example on a lock.
bool SpinUntil(const std::function<bool()>& predicate, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The common keys of a seat's entry in a set-up envelope: the first seat is the human's and starts.
Json SeatEntry(const OfflineSeat& seat, size_t index) {
    Json entry;
    entry["StartHandCount"] = seat.mStartHandCount;
    entry["playerID"] = seat.mPlayerID;
    entry["playerIndex"] = static_cast<int>(index);
    entry["isStarter"] = index == 0 ? 1 : 0;
    entry["isAI"] = index == 0 ? 0 : 1;
    entry["startHP"] = seat.mStartHP;
    return entry;
}

} // namespace

Json OfflineMatchHost::ClassicSetUpEnvelope(const std::vector<OfflineSeat>& seats, int32_t seed) {
    Json players = Json::array();
    for (size_t i = 0; i < seats.size(); ++i) {
        const OfflineSeat& seat = seats[i];
        Json entry = SeatEntry(seat, i);
        entry["startTP"] = seat.mStartTP;
        entry["startVP"] = seat.mStartVP;
        entry["CardDeckInfo"] = Json::array();
        // Each deck row is passed on as given, including a count of zero; the VS builder below
        // drops such rows and also checks the deck's size.
        for (const auto& [type, count] : seat.mDeck) {
            entry["CardDeckInfo"].push_back({{"Type", type}, {"Level", 1}, {"Count", count}});
        }
        entry["CardDeckOrder"] = Json::array();
        players.push_back(entry);
    }
    Json content;
    content["HideCardSwitch"] = 0;
    content["RandSeed"] = seed;
    content["VSMode"] = 0;
    content["PlayerList"] = players;
    Json envelope;
    envelope["Action"] = "ASMatchInitAction";
    envelope["TargetID"] = "ClassicGameplayManager";
    envelope["Content"] = content;
    return envelope;
}

Json OfflineMatchHost::VSSetUpEnvelope(const std::vector<OfflineSeat>& seats,
                                       const std::vector<std::string>& sceneTypes, int32_t seed) {
    // The seat and scene checks come before any JSON is built, so bad input ends in an exception
    // and never in a partial envelope.
    if (seats.size() != 2) {
        throw QVException("OfflineMatchHost: a VS match is set up for exactly 2 seats, not " +
                          std::to_string(seats.size()));
    }
    if (sceneTypes.empty()) {
        throw QVException("OfflineMatchHost: a VS match needs at least one scene on its board");
    }
    for (size_t i = 0; i < sceneTypes.size(); ++i) {
        // Each scene is compared with the ones before it: for A, B, A the third entry fails
        // against the first.
        for (size_t j = 0; j < i; ++j) {
            // Scene piles are named by type and owner, so a second copy would take the first one's ID.
            if (sceneTypes[i] == sceneTypes[j]) {
                throw QVException("OfflineMatchHost: the scene " + sceneTypes[i] +
                                  " is on the VS board twice");
            }
        }
    }
    Json players = Json::array();
    for (size_t i = 0; i < seats.size(); ++i) {
        const OfflineSeat& seat = seats[i];
        Json deck = Json::array();
        int cards = 0;
        for (const auto& [type, count] : seat.mDeck) {
            // Rows with a zero or negative count are neither written nor summed: counts of 3, 0
            // and -1 leave one row and a total of 3.
            if (count > 0) {
                deck.push_back({{"Type", type}, {"Level", 1}, {"Count", count}});
                cards += count;
            }
        }
        // The separate test for zero is needed when the start hand is 0: an empty deck is not
        // smaller than that hand, yet it is refused, and the message then asks for at least 1
        // card.
        if (cards < seat.mStartHandCount || cards == 0) {
            throw QVException("OfflineMatchHost: the VS deck of seat " + seat.mPlayerID + " holds " +
                              std::to_string(cards) + " cards; it needs at least " +
                              std::to_string(std::max<int32_t>(1, seat.mStartHandCount)) +
                              " (its start hand, and never none)");
        }
        Json entry = SeatEntry(seat, i);
        entry["CardDeckInfo"] = deck;
        entry["CardDeckOrder"] = Json::array();
        players.push_back(entry);
    }
    Json scenes = Json::array();
    for (const std::string& type : sceneTypes) {
        scenes.push_back({{"Type", type}, {"Owner", "0"}, {"PlayerList", Json::array()}});
    }
    Json content;
    content["HideCardSwitch"] = 0;
    content["RandSeed"] = seed;
    content["SeperatedDeckSwitch"] = 1;
    content["VSMode"] = 1;
    content["PlayerList"] = players;
    content["SceneList"] = scenes;
    Json envelope;
    envelope["Action"] = "ASMatchInitAction";
    envelope["TargetID"] = VSGameplayManager::NAME;
    envelope["Content"] = content;
    return envelope;
}

namespace {

std::vector<std::string> CardKinds(bool vs) {
    std::vector<std::string> kinds;
    // The result keeps the order of the reader's list, and null entries are skipped.
    for (const ClassicCardBaseInfo* record : ClassicCardInfoReader::GetTypeSpecificCardInfoList()) {
        if (record != nullptr && record->IsVSCard() == vs) {
            kinds.push_back(record->GetCardClassName());
        }
    }
    return kinds;
}

} // namespace

std::vector<std::string> OfflineMatchHost::VSCardKinds() {
    return CardKinds(true);
}

std::vector<std::string> OfflineMatchHost::ClassicCardKinds() {
    return CardKinds(false);
}

// Makes the two seats a VS envelope requires, "100" first and so the human's. Each deck holds
// every VS kind `copies` times: 5 kinds with 2 copies give 10 cards. With 0 copies the rows
// remain, but VSSetUpEnvelope refuses the deck. Fields not set here keep the defaults of
// OfflineSeat.
std::vector<OfflineSeat> OfflineMatchHost::VSSeats(int copies) {
    std::vector<OfflineSeat> seats;
    for (const char* id : {"100", "200"}) {
        OfflineSeat seat;
        seat.mPlayerID = id;
        for (const std::string& kind : VSCardKinds()) {
            seat.mDeck.emplace_back(kind, copies);
        }
        seats.push_back(seat);
    }
    return seats;
}

const std::vector<std::string>& OfflineMatchHost::DefaultVSScenes() {
    // A local static is built once, on the first call, so the returned reference stays valid for
    // later callers. The four names differ, as the VS envelope demands.
    static const std::vector<std::string> scenes{"HallOfHarmony", "Temple", "Market", "Dungeon"};
    return scenes;
}

// Accepts both a full envelope and bare content. A matching TargetID settles the answer; otherwise
// the VSMode key decides, and anything that is not an object counts as not VS.
bool OfflineMatchHost::IsVSSetUp(const Json& setUp) {
    if (!setUp.is_object()) {
        return false;
    }
    if (setUp.contains("TargetID") && setUp["TargetID"] == VSGameplayManager::NAME) {
        return true;
    }
    // A turn record is the content itself; an envelope holds it under "Content".
    const Json& content =
        setUp.contains("Content") && setUp["Content"].is_object() ? setUp["Content"] : setUp;
    // contains() must come first, because operator[] on a const JSON object requires the key to
    // exist. The comparison is with a number, so a boolean true does not count as 1.
    return content.contains("VSMode") && content["VSMode"] == 1;
}

OfflineMatchHost::OfflineMatchHost() : OfflineMatchHost(Options()) {}

OfflineMatchHost::OfflineMatchHost(Options options) : mOptions(std::move(options)) {}

namespace {

// The owner seat's player ID of a set-up record's content, or "".
std::string OwnerOfSetUp(const Json& content) {
    if (!content.is_object() || !content.contains("PlayerList") || !content["PlayerList"].is_array()) {
        return "";
    }
    // The first owner seat with a usable ID wins. Entries lacking either key are passed over, and
    // an owner whose ID is neither text nor an integer does not end the search.
    for (const Json& seat : content["PlayerList"]) {
        if (!seat.is_object() || !seat.contains("isOwner") || !seat.contains("playerID")) {
            continue;
        }
        const Json& owner = seat["isOwner"];
        // The owner mark may be the integer 1 or the boolean true; the type is tested before the
        // value is read, since get() throws on a mismatch.
        const bool isOwner = (owner.is_number_integer() && owner.get<int64_t>() == 1) ||
                             (owner.is_boolean() && owner.get<bool>());
        if (!isOwner) {
            continue;
        }
        const Json& id = seat["playerID"];
        if (id.is_string()) {
            return id.get<std::string>();
        }
        if (id.is_number_integer()) {
            // Player IDs are compared as text elsewhere in the host, so a numeric 100 becomes
            // "100".
            return std::to_string(id.get<int64_t>());
        }
    }
    return "";
}

// The owner of the first set-up record (MatchInitAction or ReconnectAction) among the records.
std::string OwnerOfRecords(const std::vector<Json>& records) {
    for (const Json& record : records) {
        if (!record.is_object() || record.value("Type", std::string()) != TBCommmandParser::TYPE_ACTION) {
            continue;
        }
        const Json* envelope = record.contains("Content") ? &record["Content"] : nullptr;
        if (envelope == nullptr || !envelope->is_object()) {
            continue;
        }
        const std::string action = envelope->value("Action", std::string());
        if (action != "MatchInitAction" && action != "ReconnectAction") {
            continue;
        }
        // An envelope without content is passed on as a null value, for which OwnerOfSetUp returns
        // "". The loop then goes on to the next set-up record.
        const std::string owner =
            OwnerOfSetUp(envelope->contains("Content") ? (*envelope)["Content"] : Json());
        if (!owner.empty()) {
            return owner;
        }
    }
    return "";
}

} // namespace

// Finds whose seat a recording was made from. The file may be one JSON array or one record a line,
// told apart by its first character. An unreadable file, a broken array or a missing owner gives
// "", for which StartReplay has a fallback.
std::string OfflineMatchHost::RecordingOwnerID(const std::string& commandListPath) {
    std::ifstream stream(commandListPath, std::ios::binary);
    if (!stream) {
        return "";
    }
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // A UTF-8 byte order mark is three bytes long. It has to go before the test for '[' below, and
    // before the first line is parsed, or that line would not start with its record.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    std::vector<Json> records;
    if (!text.empty() && text.front() == '[') {
        // Nesting depth is checked on the raw text, before the parser descends into it. The parse
        // call has exceptions turned off and marks bad input as discarded instead.
        if (JsonLimits::LineBeyondDepth(text, JsonLimits::MaxDepth())) {
            return "";
        }
        Json array = Json::parse(text, nullptr, false);
        if (array.is_discarded() || !array.is_array()) {
            return "";
        }
        for (Json& record : array) {
            records.push_back(std::move(record));
        }
        return OwnerOfRecords(records);
    }
    // One record a line: the set-up comes first in a recording, so the search stops at the first one.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A line that is empty, too deep or not valid JSON is skipped, so one bad line does not
        // end the search. A carriage return left by getline is JSON whitespace and does no harm to
        // a record.
        if (line.empty() || JsonLimits::LineBeyondDepth(line, JsonLimits::MaxDepth())) {
            continue;
        }
        Json record = Json::parse(line, nullptr, false);
        if (record.is_discarded()) {
            continue;
        }
        records.clear();
        records.push_back(std::move(record));
        std::string owner = OwnerOfRecords(records);
        if (!owner.empty()) {
            return owner;
        }
    }
    return "";
}

void OfflineMatchHost::StartReplay(const std::string& replayFolder) {
    if (!mInstances.empty() || mServer || mReplayThread.joinable()) {
        throw QVException("OfflineMatchHost has already been started");
    }
    const std::string commandList = MatchFolder::CommandListLocationGenerator(replayFolder);
    // The whole log is read and checked first: a broken replay fails here, before any instance exists.
    auto list = std::make_shared<TBCommandList>(TBCommmandParser::ReadCheckedCommandList(commandList, true));
    if (!ClientServices::Get()->IsReplayMode()) {
        QVLogger::Info("Warning: OfflineMatchHost replays " + replayFolder +
                       " while the client's replay flag is off: the replay may be recorded again");
    }
    const bool vsRules = MatchFolder::GetGameMode(replayFolder) == MatchFolder::GameMode::VS;
    std::string owner = RecordingOwnerID(commandList);
    // Without an owner in the recording the viewer takes seat "100", the same ID VSSeats gives the
    // human.
    if (owner.empty()) {
        owner = "100";
    }
    QVLogger::Info("OfflineMatchHost replays " + replayFolder + " as player " + owner);
    // A single ID makes only the human's instance: the loop for computer seats in CreateInstances
    // starts at index 1 and has nothing to do.
    CreateInstances({owner}, vsRules);
    // The recording holds the seat's own moves, its computer support's included: the replay plays them
    // instead of deciding again.
    if (UICommands* commands = mHuman->GetUICommands()) {
        commands->SetOwnerMovesFromRecording(true);
    }
    {
        // The viewer's one control of a replay: its pace.
        EngineStateGuard guard(mHuman->GetEngineStateLock());
        if (auto* speed = KeyDictHandler::Create<GameSpeedButton>("GameSpeedButton", mHuman.get())) {
            speed->Activate(true);
        }
    }
    const std::string matchInit = MatchFolder::MatchInitLocationGenerator(replayFolder);
    std::error_code error;
    // The set-up file is optional. The error code form answers false for a missing or unreachable
    // file instead of throwing.
    if (std::filesystem::is_regular_file(matchInit, error)) {
        MatchFolder::MatchInit(matchInit, mHuman.get());
    }
    {
        std::lock_guard<std::mutex> guard(mReplayLock);
        mReplayFailure.clear();
    }
    // Set before the thread exists. If the thread set it itself, WaitForReplay called right after
    // the start could find it false and report a replay as finished that had not begun.
    mReplayRunning.store(true);
    // The thread holds its own share of the instance, and of the command list, so both live as
    // long as the playing does, whatever happens to the host's members.
    std::shared_ptr<HumanGameplayInstance> human = mHuman;
    mReplayThread = QVThread::ThreadSafeCreate(
        [this, human, list] {
            // The destructor runs when the lambda is left, normally or by an exception, so the
            // flag cannot stay set. It goes false last: whoever sees it false finds the thread's
            // registration removed and the failure text already stored. The thread itself may
            // still be ending; only the join settles that.
            struct Ended {
                std::atomic<bool>& mRunning;
                int32_t mThreadID;
                ~Ended() {
                    InstanceManager::RemoveThreadInstance(mThreadID, true);
                    mRunning.store(false);
                }
            } ended{mReplayRunning, QVThread::GetManagedThreadID()};
            InstanceManager::AddThreadInstance(ended.mThreadID, human.get());
            try {
                PlayCommandList(human.get(), *list, CommandListKind::Replay);
                QVLogger::Info("OfflineMatchHost replay played to its end");
            } catch (const std::exception& failure) {
                std::lock_guard<std::mutex> guard(mReplayLock);
                mReplayFailure = failure.what();
                // Rethrown so that the thread's wrapper sees the failure as well; the host only
                // keeps its text for GetReplayFailure.
                throw;
            }
        },
        "OfflineReplay");
}

bool OfflineMatchHost::IsReplayRunning() const {
    return mReplayRunning.load();
}

bool OfflineMatchHost::WaitForReplay(std::chrono::milliseconds bound) const {
    // Also true at once when no replay was ever started, so a true result says only that none is
    // running. Whether it failed is for GetReplayFailure to tell.
    return SpinUntil([this] { return !mReplayRunning.load(); }, bound);
}

std::string OfflineMatchHost::GetReplayFailure() const {
    std::lock_guard<std::mutex> guard(mReplayLock);
    return mReplayFailure;
}

// Asks the thread to stop and blocks until it has ended. It must not be called from the replay
// thread, which would be joining itself. Without a replay, or after an earlier join, it does
// nothing.
void OfflineMatchHost::StopReplayThread() {
    if (mReplayThread.joinable()) {
        mReplayThread.request_stop();
        mReplayThread.join();
    }
}

OfflineMatchHost::~OfflineMatchHost() {
    try {
        Stop();
    } catch (const std::exception&) {
        // A destructor cannot report; Stop has already taken down what it could.
    }
}

// Builds the instances so that mPlayerIDs and mInstances match by index; MakeSettings and
// GetInstance rely on that. The first ID is the human's, and the others become computer seats.
void OfflineMatchHost::CreateInstances(const std::vector<std::string>& playerIDs, bool vsRules) {
    if (!mInstances.empty() || mServer) {
        throw QVException("OfflineMatchHost has already been started");
    }
    if (playerIDs.empty()) {
        throw QVException("OfflineMatchHost needs at least one seat");
    }
    // Stored before anything is created, so that if a later step throws, Stop still knows which
    // IDs to look for in the registry.
    mPlayerIDs = playerIDs;
    const InstanceSettings settings(mOptions.mGameSpeed, mOptions.mLoggerType);
    if (vsRules) {
        // The computer seats' instances find the VS manager by its registered factory.
        VSGameplayManager::RegisterVSRules();
    }
    mHuman = mOptions.mHumanFactory
                 ? mOptions.mHumanFactory(playerIDs[0], settings, vsRules)
                 : InstanceManager::Create<OfflineHumanInstance>(InstanceManager::Registry::GAMEPLAY,
                                                                 playerIDs[0], settings, vsRules);
    if (mHuman == nullptr) {
        throw QVException("OfflineMatchHost: the human's instance factory made no instance");
    }
    mInstances.push_back(mHuman);
    const GameplayManagerKind kind = vsRules ? GameplayManagerKind::VS : GameplayManagerKind::CLASSIC;
    // Starts at 1 because the human is already in the list: "100" and "200" give one human and one
    // computer instance. Each computer seat is handed the human's instance, which therefore has to
    // exist first.
    for (size_t i = 1; i < playerIDs.size(); ++i) {
        mInstances.push_back(InstanceManager::CreateAIInstance(playerIDs[i], settings, kind, mHuman));
    }
}

// Pairs each player ID with its instance by index, so CreateInstances must have run to its end
// before.
ASInstanceSettings OfflineMatchHost::MakeSettings(bool reconnectFromTurnRecord) {
    ClientInstanceDict clients;
    for (size_t i = 0; i < mPlayerIDs.size(); ++i) {
        clients.emplace_back(mPlayerIDs[i], mInstances[i]);
    }
    ASInstanceSettings settings(clients, mOptions.mNetworkDelay, mOptions.mGameSpeed, mOptions.mLoggerType,
                                false, reconnectFromTurnRecord);
    settings.mDeliveryObserver = mOptions.mDeliveryObserver;
    return settings;
}

void OfflineMatchHost::StartFromSetUp(const Json& setUp, const std::vector<std::string>& playerIDs,
                                      bool reconnectFromTurnRecord) {
    // The rule set is read from the set-up first, because the instances' managers are made for
    // Classic or VS. The server comes after them, as its settings carry the finished instances.
    CreateInstances(playerIDs, IsVSSetUp(setUp));
    mServer = ASLocalClassicManager::InitFromJson(mOptions.mServerID, setUp, std::nullopt,
                                                  MakeSettings(reconnectFromTurnRecord));
    PutHumanOnAISupport();
}

void OfflineMatchHost::StartFromScriptFolder(const std::string& scriptFolder,
                                             const std::vector<std::string>& playerIDs,
                                             const std::optional<std::string>& playerCardCollectionJson) {
    // The rule set of the seats' managers comes from the folder's set-up; a missing or broken one is left
    // to the server's start, which refuses it with its own message.
    bool vsRules = false;
    std::shared_ptr<IClientServices> loader = ClientServices::Get();
    if (loader) {
        const std::optional<std::string> text =
            loader->LoadTextFile(scriptFolder + "/ASMatchInit.txt", false);
        // The depth check precedes the parse, which does not throw. Any failure here leaves
        // vsRules false, and the start goes on with Classic managers.
        if (text && !JsonLimits::LineBeyondDepth(*text, JsonLimits::MaxDepth())) {
            const Json setUp = Json::parse(*text, nullptr, false);
            vsRules = !setUp.is_discarded() && IsVSSetUp(setUp);
        }
    }
    CreateInstances(playerIDs, vsRules);
    // InitFromScriptFolder takes its inputs one by one, so just the client list and the delivery
    // observer are read out of these settings.
    ASInstanceSettings settings = MakeSettings(false);
    ClientInstanceDict clients = settings.mClientInstanceDict;
    mServer = ASLocalClassicManager::InitFromScriptFolder(mOptions.mServerID, scriptFolder,
                                                          playerCardCollectionJson, clients,
                                                          mOptions.mLoggerType, settings.mDeliveryObserver);
    PutHumanOnAISupport();
}

void OfflineMatchHost::PutHumanOnAISupport() {
    if (!mOptions.mHumanOnAISupport) {
        return;
    }
    // The owner seat exists once the human's instance digested its set-up; the status change is then
    // handed to it as a received action, so the seat's own handling starts support for a running turn.
    const bool seated = SpinUntil(
        [this] {
            // A server that is no longer running ends the wait early instead of using up the 30
            // seconds. The result is then true without a seat, which is why the server is tested
            // again after the wait.
            if (!IsServerRunning()) {
                return true;
            }
            // The manager and its owner are read under the engine state lock, because the instance
            // may be digesting its set-up at this moment. Only the yes or no leaves the lock.
            return ReadEngineState(*mHuman, [](GameplayInstance& instance) {
                GameplayManagerBase* manager = instance.GetGameplayManager();
                return manager != nullptr && manager->GetOwner() != nullptr;
            });
        },
        std::chrono::seconds(30));
    if (!seated || !IsServerRunning()) {
        throw QVException("OfflineMatchHost: the human's seat did not receive its set-up");
    }
    Json envelope;
    envelope["Action"] = "PlayerConnectionChangeAction";
    envelope["Tick"] = 0;
    envelope["TargetID"] = mPlayerIDs[0];
    envelope["Content"] = {{"NewStatus", static_cast<int>(ConnectionStatus::AISupport)}};
    mHuman->GetActionManager()->InsertActionDataFromServer(envelope, ServerActionSet::SERVER_MANAGER);
}

bool OfflineMatchHost::IsServerRunning() const {
    // The order matters: the server and its manager are tested for null before the manager is
    // asked anything. A manager that is shut down, or whose thread has ended, counts as not
    // running.
    return mServer && mServer->GetAIServerManager() != nullptr &&
           !mServer->GetAIServerManager()->IsShutDown() && mServer->GetAIServerManager()->IsThreadRunning();
}

// Takes the match down from the outside in. The flag is set before the first step, so a later
// call, the destructor's included, returns at once even if a step threw.
void OfflineMatchHost::Stop() {
    if (mStopped) {
        return;
    }
    mStopped = true;
    StopReplayThread();
    if (mServer) {
        AIServerManagerBase* manager = mServer->GetAIServerManager();
        if (manager != nullptr) {
            Json archive;
            archive["Action"] = "GameArchiveAction";
            archive["Tick"] = 0;
            archive["TargetID"] = "GameArchive";
            archive["Content"] = Json::object();
            // The server is told to end through an ordinary received action, sent in the first
            // seat's name. The wait after it is bounded and its result is not used, so the
            // teardown goes on either way.
            manager->RecieveAction(mPlayerIDs.empty() ? std::string() : mPlayerIDs[0], archive,
                                   ServerActionSet::TO_INVALID);
            manager->WaitForComplete(10000);
        }
        // The ID is copied while the server can still be asked. The host then gives up its own
        // reference, and the registry's entry is deleted only if it is still there.
        const std::string serverID = mServer->GetID();
        mServer.reset();
        if (InstanceManager::FindInstance(InstanceManager::Registry::AS, serverID)) {
            InstanceManager::DeleteASInstance(serverID);
        }
    }
    // The human is held twice, here and as the first of mInstances. Both references go before the
    // registry entries are deleted, so the host itself keeps no instance alive past that point.
    mHuman.reset();
    std::vector<std::string> ids = mPlayerIDs;
    mInstances.clear();
    for (const std::string& id : ids) {
        // An instance that was never created, or that is not in the registry, is skipped rather
        // than deleted.
        if (InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, id)) {
            InstanceManager::DeleteGPInstance(id);
        }
    }
}

std::shared_ptr<GameplayInstance> OfflineMatchHost::GetInstance(const std::string& playerID) const {
    // Both sizes bound the loop because the lists can differ: after Stop the IDs remain while the
    // instances are gone, and each lookup then gives null.
    for (size_t i = 0; i < mPlayerIDs.size() && i < mInstances.size(); ++i) {
        if (mPlayerIDs[i] == playerID) {
            return mInstances[i];
        }
    }
    return nullptr;
}

} // namespace GameplayEngine
