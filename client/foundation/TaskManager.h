#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Component.h"
#include "platform/script/ScriptValue.h"

namespace Platform::Net {
class HttpClient;
class HttpRequest;
} // namespace Platform::Net
namespace Platform::Script {
class LuaSandbox;
}

namespace PalaceClient {

// One task offered now, as the task module describes it.
class QVTaskItem {
public:
    QVTaskItem(std::int64_t taskID, Platform::Script::ScriptValue objects,
               Platform::Script::ScriptValue rewards, std::string description, std::string condition,
               bool completed);

    std::int64_t TaskID() const { return mTaskID; }
    const Platform::Script::ScriptValue& TaskObject() const { return mTaskObject; }
    const Platform::Script::ScriptValue& TaskReward() const { return mTaskReward; }
    const std::string& TaskDescription() const { return description; }
    const std::string& TaskCondition() const { return condition; }
    bool IsCompleted() const { return mIsCompleted; }
    void SetIsCompleted(bool completed) { mIsCompleted = completed; }

private:
    std::int64_t mTaskID;
    Platform::Script::ScriptValue mTaskObject;
    Platform::Script::ScriptValue mTaskReward;
    std::string description;
    std::string condition;
    bool mIsCompleted;
};

// The daily tasks. Their rules are the Lua module "Task/bwtaskmanager" over the data table
// csv/task_json.txt; the manager asks the game's server which tasks the user completed and when,
// asks the module which are offered now, and copies the user's counters from the server into the
// stored settings (one integer per counted object). The interpreter has no clock: the current time
// goes to the module as an argument. A failure inside the module is raised as an engine exception,
// which the scene's error dialog shows. Lives on "TaskManager", kept across scene loads.
class TaskManager : public Platform::Component {
public:
    static constexpr const char* OBJECT_NAME = "TaskManager";

    static TaskManager& Instance();

    // Loads the module and its data; false (and the failure raised) when either fails.
    bool LoadTaskManager();
    std::string TaskManagerVersion();
    std::string TaskJsonVersion();

    // Refreshes the available tasks from the server's completion records and statistics; `done` runs
    // when the refresh ended (well or not).
    void LoadAvailableTaksList(std::function<void()> done = {});
    const std::vector<QVTaskItem>& AvailableTaskList() const { return availableTask; }
    // Refreshes the user's statistics; a failed request keeps the previous ones.
    void LoadStatisticData(std::function<void()> done = {});

    bool isTaskCompleted(const QVTaskItem& task);
    int SumCompletedTask();

    // The refresh's own work once the records are in (the answer object) at `now` (seconds since
    // 1970-01-01 UTC); the server calls end here.
    void BuildAvailableList(const nlohmann::json& records, std::int64_t now);

    // Replaces the known statistics (counter name to integer), as a successful statistics answer does.
    void SetStatistics(const nlohmann::json& statistics);

    const std::vector<std::int64_t>& AllTaskIdList() const { return allTaskIdList; }
    bool Busy() const { return mRunning > 0; }
    // The current UTC time in seconds (tests set a fixed one).
    std::function<std::int64_t()> mNow;

    TaskManager();
    ~TaskManager() override;

    // The certificate authority file the task requests trust beside the system's (the one the REST
    // transport is given); empty trusts the system's alone. Read when the manager first sends.
    static void SetExtraCaCertificateFile(std::string path);

private:
    // Calls a module function; a failure is raised and given as nothing.
    std::optional<std::vector<Platform::Script::ScriptValue>>
    CallModule(const std::string& function, const std::vector<Platform::Script::ScriptValue>& args);
    void Raise(const std::string& text);
    bool SendForm(const std::string& requestName, std::function<void(Platform::Net::HttpRequest&)> onAnswer);
    Platform::Net::HttpClient& Http();

    std::unique_ptr<Platform::Script::LuaSandbox> script;
    std::vector<std::int64_t> allTaskIdList;
    std::vector<std::int64_t> availableTaskIdList;
    std::vector<QVTaskItem> availableTask;
    std::unique_ptr<nlohmann::json> userStaticData;
    std::unique_ptr<Platform::Net::HttpClient> mHttp;
    // The client holds requests weakly: the controller keeps each one until its answer came.
    std::vector<std::shared_ptr<Platform::Net::HttpRequest>> mInFlight;
    void Keep(const std::shared_ptr<Platform::Net::HttpRequest>& request) { mInFlight.push_back(request); }
    void Forget(const Platform::Net::HttpRequest& request);
    int mRunning = 0;
};

} // namespace PalaceClient
