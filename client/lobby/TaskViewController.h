#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/TaskManager.h"
#include "client/lobby/LobbyDialogs.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

class TaskViewController;

// One row of the task list: the task's text, its objectives with progress and its rewards, and the
// collect button of a completed task.
class TaskItemCtr : public Platform::Component {
public:
    static constexpr int SLOTS = 3;
    Platform::SceneObject* TaskDescription = nullptr;
    std::vector<Platform::SceneObject*> RewardNameLabels;
    std::vector<Platform::SceneObject*> RewardAmountLabels;
    std::vector<Platform::SceneObject*> ObjectNameLabels;
    std::vector<Platform::SceneObject*> ObjectCurrentLabels;
    std::vector<Platform::SceneObject*> ObjectTargetLabels;
    Platform::SceneObject* CompleteTaskButton = nullptr;
    std::unique_ptr<QVTaskItem> mTaskItem;

    void ShowTaskDetails();
    void TryCompleteTask() { CompleteTask(); }
    void CompleteTask();

    // Reward totals of the tasks, per type in the order first met.
    static std::vector<std::pair<std::string, std::int64_t>>
    CollectRewardInfo(const std::vector<QVTaskItem>& tasks);
    static std::string RewardNoticeText(const std::vector<std::pair<std::string, std::int64_t>>& totals);

private:
    Platform::Routine Report(std::int64_t id);
};

// The task list scene ("taskScene", build index 7).
class TaskViewController : public LobbySceneController {
public:
    static constexpr const char* SCENE_NAME = "taskScene";
    static constexpr const char* REPORT_ERROR =
        "Error when check task status, please reload and try again later";
    static constexpr int ROW_SPACING = 270;
    static constexpr int MIN_ROWS = 5;

    Platform::SceneObject* ScrollView = nullptr;
    Platform::SceneObject* UIGrid = nullptr;
    Platform::SceneObject* Onetap = nullptr;
    std::vector<QVTaskItem> CompletedTaskIDList;
    int TaskCount = 0;
    double timer = 0.0;
    int mRefreshes = 0;

    static void BuildScene(Platform::Runtime& runtime);
    static void Register(Platform::Runtime& runtime);

    // Rebuilds the rows: completed tasks first, then the others, padded with empty rows up to five.
    void ShowTaskItems(const std::string& kind);
    void FinishTask();
    void Refresh();
    void ShowNotice(const std::string& text);
    void OnCloseDialogue() { mDialogs.HideNotice(); }
    void ReturnToMainScene() { SwitchToMainSceneS(); }
    // The answer of a report of these ids, as the scene reads it: the reward notice's tasks when every
    // id was granted, nothing otherwise. Whether the list refreshes is in `refresh`.
    static bool AllGranted(const std::string& answerText, const std::vector<std::int64_t>& ids,
                           bool& refresh);
    // Sends one report (one task, or every completed one) and handles its answer.
    Platform::Routine ReportTasks(std::vector<QVTaskItem> tasks, bool collectAll);
    bool OnetapShown() const;

protected:
    void StartInternal() override;
    void OnUpdateInternal() override;
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "TaskViewController"; }

private:
    Platform::Routine ShowAllTaskAndButton();
    std::shared_ptr<bool> mLoadDone = std::make_shared<bool>(true);
};

} // namespace PalaceClient
