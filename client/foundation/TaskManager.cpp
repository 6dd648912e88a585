/*
 * Decides which tasks the player is offered and which of those are complete, with the rules held
 * in a Lua module and the player's records fetched from the server. LoadTaskManager has to run
 * first: it creates the sandbox, feeds it the task table and fills allTaskIdList.
 * LoadAvailableTaksList then requests the completion records and after them the statistics, and
 * BuildAvailableList puts both through the module to fill availableTask. Counters pass through the
 * settings store: the build writes them there and isTaskCompleted reads them back. Failures are
 * logged or raised through the error flag, and callers see empty or false results.
 */
#include "client/foundation/TaskManager.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "client/foundation/FoundationSession.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/script/LuaSandbox.h"
#include "platform/storage/SettingsStore.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVLogger;
using Platform::Net::HttpRequest;
using Platform::Script::ScriptValue;

namespace {

// Names the module when it is run and prefixes each call, as in "bwtaskmanager.getAllTid", so both
// uses have to agree.
constexpr const char* MODULE = "bwtaskmanager";

// The answer's JSON object when the request finished with a success status and "result" "success".
std::optional<nlohmann::json> ValidAnswer(const HttpRequest& request) {
    if (request.State() != Platform::Net::RequestState::Finished || request.Response().StatusCode < 200 ||
        request.Response().StatusCode >= 300) {
        return std::nullopt;
    }
    // With exceptions turned off, malformed text parses to a discarded value, which the is_object
    // check below rejects.
    nlohmann::json answer = nlohmann::json::parse(request.Response().Body, nullptr, false);
    if (!answer.is_object() || answer.value("result", "") != "success") {
        return std::nullopt;
    }
    return answer;
}

// Accepts an id as a JSON integer or as a string that is a number to its last character. "42"
// gives 42; for "42x" only 2 of 3 characters are used, so the result is empty.
std::optional<std::int64_t> IdOf(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_string()) {
        // std::stoll throws on text without a number and on overflow; both end as an empty result.
        try {
            std::size_t used = 0;
            const std::int64_t id = std::stoll(value.get<std::string>(), &used);
            if (used == value.get<std::string>().size()) {
                return id;
            }
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// Reads the leading number, so "07" gives 7 and "30.5" gives 30. Empty, non-numeric or overflowing
// text gives 0.
int ToInt(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

QVTaskItem::QVTaskItem(std::int64_t taskID, ScriptValue objects, ScriptValue rewards, std::string description,
                       std::string condition, bool completed)
    : mTaskID(taskID), mTaskObject(std::move(objects)), mTaskReward(std::move(rewards)),
      description(std::move(description)), condition(std::move(condition)), mIsCompleted(completed) {}

// Defaulted here, where the sandbox, HTTP client and JSON types held by unique_ptr are complete,
// as deleting them requires.
TaskManager::TaskManager() = default;
TaskManager::~TaskManager() = default;

TaskManager& TaskManager::Instance() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr) {
        throw std::logic_error("TaskManager needs a running runtime");
    }
    if (Platform::SceneObject* object = runtime->FindByName(OBJECT_NAME)) {
        if (auto* manager = object->GetComponent<TaskManager>()) {
            return *manager;
        }
    }
    Platform::SceneObject* object = runtime->CreateObject(OBJECT_NAME);
    object->DontDestroyOnLoad();
    return *object->AddComponent<TaskManager>();
}

void TaskManager::Forget(const HttpRequest& request) {
    // The answer is read after this returns: the request is dropped once this frame's work is done.
    for (auto it = mInFlight.begin(); it != mInFlight.end(); ++it) {
        if (it->get() == &request) {
            // The posted closure holds a shared reference, so erasing the list entry does not
            // destroy the request while its own callback is still running.
            GetRuntime().QueueHandle()->Post([kept = *it] {});
            mInFlight.erase(it);
            return;
        }
    }
}

// Returns normally, so the caller still has to return its own failure value afterwards.
void TaskManager::Raise(const std::string& text) {
    try {
        throw QVException(text);
    } catch (const QVException&) {
        // Making the exception raised the error flag; the scene's error dialog shows it.
    }
}

// An empty optional means the call failed and has already been raised. A successful call may still
// return no values, which is why callers also test for an empty vector before reading the first
// one.
std::optional<std::vector<ScriptValue>> TaskManager::CallModule(const std::string& function,
                                                                const std::vector<ScriptValue>& args) {
    if (!script) {
        Raise("TaskManager: the task module is not loaded (" + function + ")");
        return std::nullopt;
    }
    Platform::Script::ScriptResult result = script->Call(std::string(MODULE) + "." + function, args);
    if (!result.Ok()) {
        Raise("TaskManager: " + function + " failed: " + result.Error);
        return std::nullopt;
    }
    return std::move(result.Values);
}

// Starts from a fresh sandbox each time. Each failure after that resets script, so later module
// calls report that the module is not loaded instead of running against half-loaded data.
bool TaskManager::LoadTaskManager() {
    Platform::Script::SandboxOptions options;
    options.ModulePatterns = {"Task/lib/?", "Task/?"};
    // Scripts come only from the built-in assets: the data table may be hot-patched, the rules not.
    options.LoadText = [](const std::string& path) -> std::optional<std::string> {
        Platform::Runtime* runtime = Platform::Runtime::Current();
        return runtime != nullptr ? runtime->Assets().LoadText(path) : std::nullopt;
    };
    options.Print = [](const std::string& text) { QVLogger::Debug("Task module: " + text); };
    script = std::make_unique<Platform::Script::LuaSandbox>(std::move(options));
    // Cleared before the first step that can fail, so a failed reload does not leave ids or tasks
    // from the previous load.
    allTaskIdList.clear();
    availableTaskIdList.clear();
    availableTask.clear();

    Platform::Script::ScriptResult loaded = script->RunAsset("Task/bwtaskmanager", MODULE);
    if (!loaded.Ok()) {
        Raise("TaskManager: cannot load the task module: " + loaded.Error);
        script.reset();
        return false;
    }
    const std::optional<std::string> data = FoundationSession().LoadTextFile("csv/task_json");
    if (!data) {
        Raise("TaskManager: csv/task_json.txt is missing");
        script.reset();
        return false;
    }
    // The table goes to the module as raw text; the C++ side never parses it and learns the ids
    // only through getAllTid.
    if (!CallModule("load", {ScriptValue::String(*data)})) {
        script.reset();
        return false;
    }
    auto ids = CallModule("getAllTid", {});
    if (!ids || ids->empty() || !(*ids)[0].IsTable()) {
        Raise("TaskManager: getAllTid gave no list");
        script.reset();
        return false;
    }
    const ScriptValue& list = (*ids)[0];
    QVLogger::Info("Length of task list is: " + std::to_string(list.Size()) +
                   (list.Size() > 0 ? " " + std::to_string(list.ValueAt(0).AsInteger()) : std::string()));
    // ValueAt counts from 0 here, unlike indexes inside Lua.
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const std::int64_t id = list.ValueAt(i).AsInteger();
        QVLogger::Debug(std::to_string(id));
        allTaskIdList.push_back(id);
        QVLogger::Info("Task ID is: " + std::to_string(id));
    }
    return true;
}

// Gives an empty string when the module is not loaded, the call fails or it returns nothing.
std::string TaskManager::TaskManagerVersion() {
    auto values = CallModule("getTaskManagerVersion", {});
    return values && !values->empty() ? (*values)[0].AsString() : std::string();
}

std::string TaskManager::TaskJsonVersion() {
    auto values = CallModule("getTaskInfoVersion", {});
    return values && !values->empty() ? (*values)[0].AsString() : std::string();
}

namespace {

// A function-local static is built on first use, so the path can be set at any point of startup.
std::string& ExtraCaFile() {
    static std::string file;
    return file;
}

} // namespace

// Has to be called before a manager's first request: Http() reads the path once, when it creates
// the client, and keeps that client.
void TaskManager::SetExtraCaCertificateFile(std::string path) {
    ExtraCaFile() = std::move(path);
}

Platform::Net::HttpClient& TaskManager::Http() {
    if (!mHttp) {
        Platform::Net::HttpClientOptions options;
        // Captures the queue handle and not this, so handing work to the main thread does not
        // touch the manager.
        options.PostToMainThread = [queue = GetRuntime().QueueHandle()](std::function<void()> work) {
            queue->Post(std::move(work));
        };
        options.ExtraCaCertificateFile = ExtraCaFile();
        mHttp = std::make_unique<Platform::Net::HttpClient>(std::move(options));
        // A setup error is only logged; the client is still returned and used.
        if (!mHttp->SetupError().empty()) {
            QVLogger::Error("TaskManager: " + mHttp->SetupError());
        }
    }
    return *mHttp;
}

// Posts a form carrying the player's key and id. The handler runs for failed requests too, so it
// has to check the answer itself, as the callers do with ValidAnswer.
bool TaskManager::SendForm(const std::string& requestName, std::function<void(HttpRequest&)> onAnswer) {
    const IFoundationSession& session = FoundationSession();
    auto request = HttpRequest::Post(session.RequestUrl(requestName));
    request->AddField("clientKey", session.ClientKey());
    request->AddField("UID", session.UID());
    ++mRunning;
    // The callback holds a raw this, so it first checks through this weak pointer that the
    // component still exists. If it is gone, the answer is dropped and onAnswer does not run.
    std::weak_ptr<Platform::Component> alive = weak_from_this();
    Keep(request);
    return Http().Send(request, [this, alive, requestName,
                                 onAnswer = std::move(onAnswer)](HttpRequest& done) {
        if (alive.lock()) {
            // A refused certificate or a lost connection must not pass as an empty task list.
            if (done.State() != Platform::Net::RequestState::Finished) {
                QVLogger::Error("TaskManager: the request " + requestName + " failed: " + done.ErrorText());
            }
            Forget(done);
            // Lowered before the handler, which may send a follow-up: when the records answer
            // triggers the statistics request, the count goes from 1 to 0 and back to 1.
            --mRunning;
            onAnswer(done);
        }
    });
}

// Runs done after a rejected records answer as well as after a full build, so done by itself does
// not tell success; on rejection availableTask stays empty.
void TaskManager::LoadAvailableTaksList(std::function<void()> done) {
    availableTask.clear();
    SendForm("gettaskcompleterecords", [this, done](HttpRequest& request) {
        std::optional<nlohmann::json> answer = ValidAnswer(request);
        if (!answer) {
            if (done) {
                done();
            }
            return;
        }
        QVLogger::Info("TaskManager records:" + answer->dump());
        // Seconds since the epoch, or the value from mNow when that is set. Taken when the records
        // arrive, so the wait for the statistics does not shift it.
        const std::int64_t now = mNow ? mNow()
                                      : std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count();
        // The build waits for the statistics because it copies their counters into the settings.
        // The records move into the closure, since the local answer is gone by the time it runs.
        LoadStatisticData([this, records = std::move(*answer), now, done] {
            BuildAvailableList(records, now);
            if (done) {
                done();
            }
        });
    });
}

// A rejected answer leaves the earlier statistics in place and still runs done, so the list is
// built with older counters or none rather than not at all.
void TaskManager::LoadStatisticData(std::function<void()> done) {
    SendForm("statisticdata", [this, done](HttpRequest& request) {
        QVLogger::Info("服务器返回信息：" + request.Response().Body);
        if (std::optional<nlohmann::json> answer = ValidAnswer(request)) {
            auto found = answer->find("userStatisticData");
            if (found != answer->end() && found->is_object()) {
                SetStatistics(*found);
            }
        }
        if (done) {
            done();
        }
    });
}

void TaskManager::SetStatistics(const nlohmann::json& statistics) {
    userStaticData = std::make_unique<nlohmann::json>(statistics);
}

// Asks the module about each known task and keeps the ones it offers. A failed module call ends
// the build, leaving the tasks added up to that point.
void TaskManager::BuildAvailableList(const nlohmann::json& records, std::int64_t now) {
    availableTask.clear();
    std::vector<std::int64_t> completedIds;
    std::vector<std::string> completedTimes;
    if (auto ids = records.find("completedTaskIdList"); ids != records.end() && ids->is_array()) {
        for (const nlohmann::json& id : *ids) {
            // An unreadable id becomes -1 instead of being skipped, because ids and times are
            // matched by index. Of 5, "x" and 7, the 7 has to stay at index 2 to find its own
            // time.
            completedIds.push_back(IdOf(id).value_or(-1));
        }
    }
    if (auto times = records.find("completeTaskTimeStampList"); times != records.end() && times->is_array()) {
        for (const nlohmann::json& time : *times) {
            // The same alignment rule: an entry that is not a string keeps its place as an empty
            // stamp.
            completedTimes.push_back(time.is_string() ? time.get<std::string>() : std::string());
        }
    }
    std::int64_t dailyRefresh = 0;
    if (auto refresh = records.find("serverDailyRefreshTime"); refresh != records.end()) {
        dailyRefresh = IdOf(*refresh).value_or(0);
    }
    std::vector<ScriptValue> completedSequence;
    for (std::int64_t id : completedIds) {
        completedSequence.push_back(ScriptValue::Integer(id));
    }
    const ScriptValue completed = ScriptValue::Array(completedSequence);

    availableTaskIdList = allTaskIdList;
    Platform::SettingsStore* settings = FoundationSession().Settings();
    QVLogger::Info("Load available task list");
    for (std::int64_t id : availableTaskIdList) {
        // Stays 0 for a task that is not among the completed ones.
        std::int64_t seconds = 0;
        auto at = std::find(completedIds.begin(), completedIds.end(), id);
        if (at != completedIds.end()) {
            QVLogger::Debug("Check completed task: " + std::to_string(id));
            const std::size_t index = static_cast<std::size_t>(at - completedIds.begin());
            // The time list may be shorter than the id list; a missing stamp counts as empty and
            // leaves all six parts at 0.
            const std::string stamp = index < completedTimes.size() ? completedTimes[index] : std::string();
            QVLogger::Debug("Timestamp is: " + stamp);
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            const std::size_t space = stamp.find(' ');
            // Without a space, find gives npos, so the whole stamp is taken as the date and the
            // time parts stay 0.
            const std::string date = stamp.substr(0, space);
            const std::string time = space == std::string::npos ? std::string() : stamp.substr(space + 1);
            std::vector<int*> dateParts{&year, &month, &day};
            std::vector<int*> timeParts{&hour, &minute, &second};
            // Fills the parts from left to right and stops when the text runs out: "07:30" sets
            // hour to 7 and minute to 30 and leaves second at 0. Text after the third part is
            // ignored.
            auto split = [](const std::string& text, char separator, std::vector<int*>& into) {
                std::size_t start = 0;
                for (int* part : into) {
                    const std::size_t stop = text.find(separator, start);
                    *part = ToInt(
                        text.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
                    if (stop == std::string::npos) {
                        break;
                    }
                    start = stop + 1;
                }
            };
            split(date, '-', dateParts);
            split(time, ':', timeParts);
            auto values = CallModule("transferTimestampToSecOffset",
                                     {ScriptValue::Integer(year), ScriptValue::Integer(month),
                                      ScriptValue::Integer(day), ScriptValue::Integer(hour),
                                      ScriptValue::Integer(minute), ScriptValue::Integer(second)});
            if (!values || values->empty()) {
                return;
            }
            // The module returns a Lua number; the cast drops any fraction, so 12.9 becomes 12.
            seconds = static_cast<std::int64_t>((*values)[0].AsNumber());
            QVLogger::Debug("Transferred Timestamp is: " + std::to_string(seconds));
        } else {
            QVLogger::Debug("Check task: " + std::to_string(id));
        }
        // The availability rule itself is in the module. It gets the id, all completed ids, this
        // task's completion offset, the current time and the daily refresh time, in that order.
        auto available = CallModule("checkIfTaskAvailable",
                                    {ScriptValue::Integer(id), completed, ScriptValue::Integer(seconds),
                                     ScriptValue::Integer(now), ScriptValue::Integer(dailyRefresh)});
        if (!available || available->empty()) {
            return;
        }
        const bool offered = (*available)[0].AsBoolean();
        QVLogger::Debug(std::string("Result is ") + (offered ? "True" : "False"));
        if (!offered) {
            continue;
        }
        auto condition = CallModule("getConditionByTaskId", {ScriptValue::Integer(id)});
        auto description = CallModule("getDescriptionByTaskId", {ScriptValue::Integer(id)});
        auto objects = CallModule("getObjectsByTaskId", {ScriptValue::Integer(id)});
        auto rewards = CallModule("getRewardsByTaskId", {ScriptValue::Integer(id)});
        // A task is added only with all four parts present; one missing part ends the whole build,
        // not just this task.
        if (!condition || !description || !objects || !rewards || condition->empty() ||
            description->empty() || objects->empty() || rewards->empty()) {
            return;
        }
        QVLogger::Info((*condition)[0].AsString());
        QVLogger::Info((*description)[0].AsString());
        const ScriptValue& objectList = (*objects)[0];
        for (std::size_t i = 0; i < objectList.Size(); ++i) {
            const ScriptValue* name = objectList.ValueAt(i).Find("name");
            if (name == nullptr) {
                continue;
            }
            const std::string& key = name->AsString();
            QVLogger::Debug("Set " + key);
            // A counter the statistics do not name keeps its stored value.
            if (userStaticData && userStaticData->contains(key) &&
                (*userStaticData)[key].is_number_integer() && settings != nullptr) {
                const int value = (*userStaticData)[key].get<int>();
                // isTaskCompleted reads the counter back under this key. Tasks that are not
                // offered never get here, so counters named only by them are not updated.
                settings->SetInt(key, value);
                QVLogger::Debug("Set " + key + " to: " + std::to_string(value));
            }
        }
        availableTask.emplace_back(id, objectList, (*rewards)[0], (*description)[0].AsString(),
                                   (*condition)[0].AsString(), false);
    }
}

// Pairs each named object with its stored counter and lets the module judge. A counter of 3 is
// passed as a table with the object's name and amount 3; an absent counter or settings store gives
// amount 0.
bool TaskManager::isTaskCompleted(const QVTaskItem& task) {
    Platform::SettingsStore* settings = FoundationSession().Settings();
    std::vector<ScriptValue> counts;
    const ScriptValue& objects = task.TaskObject();
    for (std::size_t i = 0; i < objects.Size(); ++i) {
        const ScriptValue* name = objects.ValueAt(i).Find("name");
        if (name == nullptr) {
            continue;
        }
        ScriptValue count = ScriptValue::Table();
        count.Set(ScriptValue::String("name"), *name);
        count.Set(ScriptValue::String("amount"),
                  ScriptValue::Integer(settings != nullptr ? settings->GetInt(name->AsString(), 0) : 0));
        counts.push_back(std::move(count));
    }
    auto result = CallModule("checkIfTaskToComplete",
                             {ScriptValue::Integer(task.TaskID()), ScriptValue::Array(counts)});
    // A failed call or an empty result counts as not completed.
    return result && !result->empty() && (*result)[0].AsBoolean();
}

// Asks the module again for each available task on every call, so the sum follows the current
// counters; with no available tasks it is 0.
int TaskManager::SumCompletedTask() {
    int sum = 0;
    for (const QVTaskItem& task : availableTask) {
        if (isTaskCompleted(task)) {
            ++sum;
        }
    }
    return sum;
}

} // namespace PalaceClient
