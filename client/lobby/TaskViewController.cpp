/*
 * Builds the task list scene, fills it with rows and reports finished tasks to the server. Each
 * load runs as a routine: it waits for TaskManager, rebuilds the rows and then closes the loading
 * state. A row's collect button and the collect-all button both end in ReportTasks, which sends
 * the ids, shows a notice and, when the server accepted the report, starts a new load. Rows keep
 * their own copy of their task and find the controller by its tag, so they hold no pointer to it.
 */
#include "client/lobby/TaskViewController.h"

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyRules.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/LoginServices.h"
#include "client/net/HTTPRequestDoll.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Platform::SceneObject;
using Platform::Script::ScriptValue;
using namespace LobbyUi;

namespace {

// Unlike a plain text setter this also shows the object. ShowTaskItems relies on that: it hides
// the slot labels first, and only the ones filled through here become visible.
void SetLabel(SceneObject* object, const std::string& text) {
    if (!object)
        return;
    if (auto* label = object->GetComponent<Platform::UI::UILabel>())
        label->SetText(text);
    object->SetActive(true);
}

std::string TaskText(const std::string& key) {
    return WordParser::Instance().getTaskString(key);
}

// Numbers are written by WholeNumber and other values as their string. A field that was not found
// arrives as a null pointer and gives an empty text, so callers can pass the result of Find
// directly.
std::string ValueText(const ScriptValue* value) {
    if (!value)
        return {};
    if (value->IsNumber())
        return LobbyRules::WholeNumber(value->AsNumber());
    return value->AsString();
}

// The tag is the one BuildScene puts on the Communication object, so the two strings must stay
// equal. The result is null when no runtime is current, no object has the tag or the tagged object
// lacks the component.
TaskViewController* Controller() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (!runtime)
        return nullptr;
    SceneObject* tagged = runtime->FindWithTag("TaskViewController");
    return tagged ? tagged->GetComponent<TaskViewController>() : nullptr;
}

} // namespace

// ---- Rows -----------------------------------------------------------------------------------------

void TaskItemCtr::ShowTaskDetails() {
    // The row must have been given its task before this runs, otherwise nothing is filled in and
    // its labels stay hidden.
    if (!mTaskItem)
        return;
    SetLabel(TaskDescription, TaskText(mTaskItem->TaskDescription()));
    const ScriptValue& rewards = mTaskItem->TaskReward();
    // Both bounds are needed: a row has three label slots, while a task may list fewer or more
    // rewards. With five rewards the first three are shown, yet CollectRewardInfo still counts all
    // five.
    for (std::size_t k = 0; k < rewards.Size() && k < RewardNameLabels.size(); ++k) {
        const ScriptValue& reward = rewards.ValueAt(k);
        const ScriptValue* type = reward.Find("type");
        SetLabel(RewardNameLabels[k], TaskText(type ? type->AsString() : std::string()));
        SetLabel(RewardAmountLabels[k], ValueText(reward.Find("amount")));
    }
    const ScriptValue& objects = mTaskItem->TaskObject();
    // Progress is read from the local settings store, not from the task. The objective's name
    // serves twice, as the key of its display text and as the key of its counter, and a counter
    // that was never stored shows as 0.
    Platform::SettingsStore* stored = FoundationSession().Settings();
    for (std::size_t k = 0; k < objects.Size() && k < ObjectNameLabels.size(); ++k) {
        const ScriptValue& object = objects.ValueAt(k);
        const ScriptValue* name = object.Find("name");
        const std::string key = name ? name->AsString() : std::string();
        SetLabel(ObjectNameLabels[k], TaskText(key));
        SetLabel(ObjectCurrentLabels[k], std::to_string(stored ? stored->GetInt(key, 0) : 0));
        SetLabel(ObjectTargetLabels[k], ValueText(object.Find("amount")));
    }
    // The button follows TaskManager's verdict rather than the numbers shown above, so the row and
    // the collect-all button use the same test of completion.
    if (CompleteTaskButton)
        CompleteTaskButton->SetActive(TaskManager::Instance().isTaskCompleted(*mTaskItem));
}

void TaskItemCtr::CompleteTask() {
    if (!mTaskItem)
        return;
    // The routine is started on the controller, not on this row, because a successful report
    // refreshes the list and destroys the rows. The braces copy the task into a list of one, which
    // the routine then owns.
    if (TaskViewController* controller = Controller())
        controller->StartRoutine(controller->ReportTasks({*mTaskItem}, false));
}

std::vector<std::pair<std::string, std::int64_t>>
TaskItemCtr::CollectRewardInfo(const std::vector<QVTaskItem>& tasks) {
    std::vector<std::pair<std::string, double>> rewards;
    for (const QVTaskItem& task : tasks) {
        const ScriptValue& list = task.TaskReward();
        for (std::size_t k = 0; k < list.Size(); ++k) {
            const ScriptValue* type = list.ValueAt(k).Find("type");
            const ScriptValue* amount = list.ValueAt(k).Find("amount");
            // A reward without a type is counted under the empty type and one without an amount as
            // 0, so incomplete data never stops the sum. The order of the pairs matters, since the
            // totals keep the order in which types are first met.
            rewards.emplace_back(type ? type->AsString() : std::string(), amount ? amount->AsNumber() : 0.0);
        }
    }
    return LobbyRules::SumRewards(rewards);
}

std::string TaskItemCtr::RewardNoticeText(const std::vector<std::pair<std::string, std::int64_t>>& totals) {
    // The heading comes first, then one line for each type. A total of 15 for some type adds a
    // line break, the type's translated text and ": 15"; without totals only the heading remains.
    std::string text = TaskText("REWARD_RESULT");
    for (const auto& [type, total] : totals)
        text += "\n" + TaskText(type) + ": " + std::to_string(total);
    return text;
}

// ---- Scene ----------------------------------------------------------------------------------------

void TaskViewController::Register(Platform::Runtime& runtime) {
    // Nothing is built here: the scene table keeps the function and gets the runtime passed in
    // when it runs it.
    runtime.Scenes().RegisterScene(SceneControllerBase::TASKS, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

void TaskViewController::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("Communication");
    communication->AddTag("TaskViewController");
    // The component has to exist before the buttons, since their click handlers capture this
    // pointer.
    auto* self = communication->AddComponent<TaskViewController>();

    SceneObject* back = Node(canvas, "Background", 0, 0);
    Rect(back, 4000, 2400, Palette::Night, -20);
    Text(canvas, "Title", 0, 470, "Daily tasks", 60, 2, Palette::Gold);
    Button(
        canvas, "Back", -580, 470, 220, 80, "Back", [self] { self->ReturnToMainScene(); }, 5);
    auto* onetap = Button(
        canvas, "Onetap", 540, 470, 300, 80, "Collect all", [self] { self->FinishTask(); }, 5,
        Palette::Crimson);
    self->Onetap = &onetap->Object();
    // Hidden until a load has finished and found a completed task, so it cannot be pressed on a
    // list that has not arrived.
    self->Onetap->SetActive(false);

    SceneObject* frame = Node(canvas, "ListFrame", 0, -50);
    // The face below is 10 units smaller than this frame in both directions and one depth higher,
    // so the frame shows as a thin edge around it.
    Rect(frame, 1400, 860, Palette::PanelEdge, 1);
    SceneObject* face = Node(frame, "Face", 0, 0);
    Rect(face, 1390, 850, Palette::Panel, 2);
    SceneObject* scroll = Node(canvas, "ScrollView", 0, -50);
    auto* panel = scroll->AddComponent<Platform::UI::UIPanel>();
    // The list's panel has depth 10, and the row parts use 11 for the background, 12 for text and
    // 13 for the button. New row parts must keep that order to stay visible on their background.
    panel->mDepth = 10;
    panel->SetClipRegion(0, 0, 1380, 840);
    auto* view = scroll->AddComponent<Platform::UI::UIScrollView>();
    view->mMovement = Platform::UI::UIScrollView::Movement::Vertical;
    self->ScrollView = scroll;
    self->UIGrid = Node(scroll, "UIGrid", 0, 290);
    self->mDialogs.Build(canvas, 400);
}

void TaskViewController::StartInternal() {
    // The loading state opened here is closed at the end of ShowAllTaskAndButton, so the two calls
    // belong together.
    OnLoadingStart(false, false);
    StartRoutine(ShowAllTaskAndButton());
}

Platform::Routine TaskViewController::ShowAllTaskAndButton() {
    // The flag lives outside the routine's frame: the wait's condition only reads it through `this`.
    mLoadDone = std::make_shared<bool>(false);
    // The callback holds its own share of the flag, so it can still write to it if the controller
    // has gone by then. The flag must be set up before the load is requested, in case the callback
    // runs at once.
    std::shared_ptr<bool> done = mLoadDone;
    TaskManager::Instance().LoadAvailableTaksList([done] { *done = true; });
    co_await Platform::WaitUntil{[this] { return *mLoadDone; }};
    if (TaskManager::Instance().SumCompletedTask() > 0 && Onetap)
        Onetap->SetActive(true);
    // The rows can be built only now, after the wait, because they are read from the list that the
    // load fills. The scroll position is reset afterwards so that the new list starts at its top.
    ShowTaskItems("all");
    if (ScrollView) {
        if (auto* view = ScrollView->GetComponent<Platform::UI::UIScrollView>())
            view->ResetPosition();
    }
    OnLoadingFinish();
}

void TaskViewController::Refresh() {
    ++mRefreshes;
    OnLoadingStart(false, false);
    StartRoutine(ShowAllTaskAndButton());
}

void TaskViewController::OnUpdateInternal() {
    const double frame = GetRuntime().Clock().DeltaTime();
    // The limit is sixty times the current frame time, not a fixed number of seconds. At a steady
    // 0.016 s the limit is 0.96 s, which the sum passes after about 61 updates; the next one sets
    // the button and starts again from zero. This keeps the completion test from running on each
    // frame.
    if (timer > 60 * frame) {
        if (Onetap)
            Onetap->SetActive(TaskManager::Instance().SumCompletedTask() != 0);
        timer = 0;
    } else {
        timer += frame;
    }
}

bool TaskViewController::OnetapShown() const {
    return Onetap && Onetap->ActiveSelf();
}

void TaskViewController::ShowTaskItems(const std::string& kind) {
    QVLogger::Info("Show task items for type of " + kind);
    for (SceneObject* row : UIGrid->Children())
        row->Destroy();
    TaskManager& tasks = TaskManager::Instance();
    // Two passes over the same list split it into completed and open tasks while keeping the
    // list's order within each group. For tasks A, B, C with only B completed the rows are B, A,
    // C. The pointers serve this call alone.
    std::vector<const QVTaskItem*> ordered;
    for (const QVTaskItem& task : tasks.AvailableTaskList()) {
        if (tasks.isTaskCompleted(task))
            ordered.push_back(&task);
    }
    for (const QVTaskItem& task : tasks.AvailableTaskList()) {
        if (!tasks.isTaskCompleted(task))
            ordered.push_back(&task);
    }
    int n = 0;
    for (const QVTaskItem* task : ordered) {
        ++n;
        // Row n sits at (n - 1) * -270, so the first three are at 0, -270 and -540. With rows 250
        // high this leaves a gap of 20.
        SceneObject* row =
            Node(UIGrid, "TaskItem" + std::to_string(n), 0, static_cast<float>((n - 1) * -ROW_SPACING));
        Rect(row, 1340, 250, Palette::Field, 11);
        auto* item = row->AddComponent<TaskItemCtr>();
        auto left = [&](const std::string& name, float x, float y, int size, Platform::Gfx::Color colour) {
            Platform::UI::UILabel* label = Text(row, name, x, y, "", size, 12, colour);
            // A pivot of 0 puts the left edge of the text at x, so columns line up whatever the
            // length of their text.
            label->mPivotX = 0.0f;
            label->SetAlignment(Platform::Gfx::TextAlign::Left);
            return &label->Object();
        };
        item->TaskDescription = left("Description", -640, 80, 38, Palette::Ivory);
        for (int k = 0; k < TaskItemCtr::SLOTS; ++k) {
            // The three slots lie at 20, -30 and -80; objectives take the left half of the row and
            // rewards the right half at the same heights.
            const float y = 20.0f - 50.0f * static_cast<float>(k);
            item->ObjectNameLabels.push_back(
                left("ObjectName" + std::to_string(k), -640, y, 28, Palette::Muted));
            item->ObjectCurrentLabels.push_back(
                left("ObjectCurrent" + std::to_string(k), -280, y, 28, Palette::Gold));
            item->ObjectTargetLabels.push_back(
                left("ObjectTarget" + std::to_string(k), -180, y, 28, Palette::Ivory));
            Text(row, "Slash" + std::to_string(k), -205, y, "/", 28, 12, Palette::Muted)
                ->Object()
                .SetActive(false);
            item->RewardNameLabels.push_back(
                left("RewardName" + std::to_string(k), 40, y, 28, Palette::Muted));
            item->RewardAmountLabels.push_back(
                left("RewardAmount" + std::to_string(k), 260, y, 28, Palette::Gold));
        }
        // Hidden before ShowTaskDetails runs, so that afterwards an active label means a slot that
        // was filled.
        for (auto* list : {&item->ObjectNameLabels, &item->ObjectCurrentLabels, &item->ObjectTargetLabels,
                           &item->RewardNameLabels, &item->RewardAmountLabels}) {
            for (SceneObject* label : *list)
                label->SetActive(false);
        }
        auto* collect =
            Button(row, "CompleteTaskButton", 500, 0, 240, 96, "Collect", {}, 13, Palette::Crimson);
        item->CompleteTaskButton = &collect->Object();
        item->CompleteTaskButton->SetActive(false);
        collect->mOnClick.Add([item] { item->TryCompleteTask(); });
        // The row takes a copy, since its button may be pressed long after this call. It must be
        // set before ShowTaskDetails, which does nothing without it.
        item->mTaskItem = std::make_unique<QVTaskItem>(*task);
        item->ShowTaskDetails();
        // The slash between progress and target is not known to the row component, so it is shown
        // here for the slots whose target label was just filled.
        for (int k = 0; k < TaskItemCtr::SLOTS; ++k) {
            if (item->ObjectTargetLabels[static_cast<std::size_t>(k)]->ActiveSelf())
                row->FindChild("Slash" + std::to_string(k))->SetActive(true);
        }
    }
    // Numbering continues after the last task. With two tasks this adds rows 3, 4 and 5 at -540,
    // -810 and -1080; with five or more tasks it adds none.
    for (int i = n + 1; i <= MIN_ROWS; ++i) {
        SceneObject* empty = Node(UIGrid, "ScrollEmptyItem" + std::to_string(i), 0,
                                  static_cast<float>((i - 1) * -ROW_SPACING));
        Rect(empty, 1340, 250, Platform::Gfx::Color{0.12f, 0.10f, 0.13f, 1}, 11);
    }
}

void TaskViewController::FinishTask() {
    CompletedTaskIDList.clear();
    TaskManager& tasks = TaskManager::Instance();
    // Completion is tested again at the press, because the button's visibility can be up to one
    // timer round old.
    for (const QVTaskItem& task : tasks.AvailableTaskList()) {
        if (tasks.isTaskCompleted(task))
            CompletedTaskIDList.push_back(task);
    }
    TaskCount = static_cast<int>(CompletedTaskIDList.size());
    StartRoutine(ReportTasks(CompletedTaskIDList, true));
}

bool TaskViewController::AllGranted(const std::string& answerText, const std::vector<std::int64_t>& ids,
                                    bool& refresh) {
    refresh = false;
    // With exceptions turned off, malformed text gives a discarded value that is not an object, so
    // a broken answer is handled like a refused one.
    const nlohmann::json answer = nlohmann::json::parse(answerText, nullptr, false);
    if (!answer.is_object() || !answer.contains("result") || answer["result"] != "success")
        return false;
    // From here on the server has accepted the report, so the list must reload even if some id was
    // not granted.
    refresh = true;
    if (!answer.contains("responseToReportedTaskId") || !answer["responseToReportedTaskId"].is_object())
        return false;
    const nlohmann::json& granted = answer["responseToReportedTaskId"];
    // The ids are looked up as text, 42 as "42". For ids 3 and 8 with only 3 completed the result
    // is false while refresh stays true. The contains test must come first, since reading a
    // missing key of a constant object is undefined.
    for (std::int64_t id : ids) {
        const std::string key = std::to_string(id);
        if (!granted.contains(key) || granted[key] != "completed")
            return false;
    }
    return true;
}

// The tasks are taken by value because the routine outlives the caller's list, and the reward text
// is made from them after the wait.
Platform::Routine TaskViewController::ReportTasks(std::vector<QVTaskItem> tasks, bool collectAll) {
    std::vector<std::int64_t> ids;
    for (const QVTaskItem& task : tasks)
        ids.push_back(task.TaskID());
    // The single form is used for a row's own button. Collecting all with just one completed task
    // still goes through TaskIdList.
    const std::string list =
        !collectAll && ids.size() == 1 ? LobbyRules::SingleTaskIdList(ids[0]) : LobbyRules::TaskIdList(ids);
    QVLogger::Info(list);
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("reporttaskcomplete"));
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    request->AddField("UID", DataCtr::Instance().UserData.UID());
    request->AddField("toCompleteTaskIdList", list);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const bool finished =
        request->State() == Platform::Net::RequestState::Finished && request->Response().StatusCode == 200;
    bool refresh = false;
    // The body is read only after a finished request with status 200; otherwise AllGranted is not
    // called and refresh keeps its false.
    const bool granted = finished && AllGranted(request->Response().Body, ids, refresh);
    if (finished && refresh) {
        QVLogger::Info(std::string("服务器返回信息：") + request->Response().Body);
        if (granted) {
            std::string joined;
            for (std::int64_t id : ids)
                joined += std::to_string(id);
            QVLogger::Info("Finish task " + joined + ", collect rewards");
            const std::string text = TaskItemCtr::RewardNoticeText(TaskItemCtr::CollectRewardInfo(tasks));
            QVLogger::Info("You have collected " + text);
            ShowNotice(text);
        } else {
            ShowNotice(REPORT_ERROR);
        }
        // An accepted report reloads the list whether or not every id was granted. The return
        // below keeps the error path from showing a second notice.
        Refresh();
        co_return;
    }
    QVLogger::Error("Request finish with error");
    // Reached when the request failed or its result was not success. The list stays as it is, so
    // the player can try again.
    ShowNotice(REPORT_ERROR);
}

void TaskViewController::ShowNotice(const std::string& text) {
    mNoticeKeys.push_back(text);
    mDialogs.ShowNotice(text, WordParser::Instance().getText(STR_OKAY_I_KNOW), {}, "", {});
}

} // namespace PalaceClient
