/*
 * Builds and runs an older main menu, along with its room slots, a toggled panel and a user panel.
 * Build creates the object tree and wires the buttons to controller methods; StartInternal then
 * checks the login, resets the menu through Initialize, hooks up the room list and asks for tasks
 * and user info. Room requests pass FrontEndReady on their way to the REST front end, and its list
 * answer returns through a hook to DisplayRoomList, which stores the ids that JoinRoom later picks
 * by slot number. Screens hand state to one another through the DataCtr singleton, so it has to be
 * written before a scene switch.
 */
#include "client/legacy/LegacyMainScreens.h"

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/TaskManager.h"
#include "client/foundation/WordParser.h"
#include "client/legacy/DeveloperComponents.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/LoginServices.h"
#include "client/lobby/RoomText.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/legacy/RESTfulCtr.h"
#include "client/story/GalUICtr.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/match/MatchFolder.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;

using namespace PalaceClient::RoomText;

namespace {

// The notice may not exist in the current scene; the message is then dropped without a log entry.
void ShowError(const std::string& key) {
    if (ErrorNotice* notice = ErrorNotice::Instance())
        notice->showError(key);
}

// Shows or hides the shared waiting display, if there is one. Whoever turns it on must see that
// each way out turns it off again or hands that duty on.
void Waiting(bool shown) {
    if (LoadWaiting* waiting = LoadWaiting::Instance()) {
        if (shown)
            waiting->showWaitLoading();
        else
            waiting->hideWaitLoading();
    }
}

} // namespace

// ---- Slot, lines and user panel ----------------------------------------------------------------------

void RoomInfoItemCtr::DisplayInfo(const Json& room) {
    // A room that is not an object, or has no roomID, clears the label, so a reused slot cannot
    // keep the number of an earlier room.
    SetLabel(NumberLabel,
             room.is_object() && room.contains("roomID") ? IdText(room["roomID"]) : std::string());
}

// Opens a hidden board at once; a visible one is closed through LinesReset, the same path the
// delayed reset takes.
void ShowLines::LinesCtr() {
    if (!LineBoard)
        return;
    if (!LineBoard->ActiveSelf()) {
        LineBoard->SetActive(true);
    } else {
        LineBoard->SetActive(false);
        LinesReset();
    }
}

void ShowLines::LinesReset() {
    // The board's tween goes back to its start: the board rests hidden.
    SetActive(LineBoard, false);
}

// Each call starts a wait of its own and LinesCtr does not cancel it, so a board opened during the
// wait is hidden when timeDelay runs out.
void ShowLines::delayReset() {
    StartRoutine(DelayRoutine());
}

Platform::Routine ShowLines::DelayRoutine() {
    co_await Platform::WaitSeconds{timeDelay};
    LinesReset();
}

// Draws what DataCtr holds at this moment and sends no request. New server data reaches the labels
// only when this runs again after it was stored.
void UserBasicUpdate::refreshData() {
    Waiting(true);
    const UserDataContent& user = DataCtr::Instance().UserData;
    WordParser& words = WordParser::Instance();
    SetLabel(Username, user.UserName);
    SetLabel(UserExp, std::to_string(user.Score));
    SetLabel(UserIgnote, user.Jade);
    SetLabel(UserLevelNumber, words.GetUserLevelNumberByScore(user.Score));
    SetLabel(UserLevelDescription, words.GetUserLevelDescriptionByScore(user.Score, true));
    Waiting(false);
}

void UserBasicUpdate::Update() {
    const double frame = GetRuntime().Clock().DeltaTime();
    // The limit is measured in the current frame's length, not in fixed seconds. At a steady 60
    // frames per second it is 1800 / 60 = 30 s; at 30 frames per second it is 60 s. One long frame
    // raises the limit for that frame only.
    if (timer > 1800 * frame) {
        timer = 0;
        refreshUserInfo();
    } else {
        timer += frame;
    }
}

void UserBasicUpdate::refreshUserInfo() {
    // Counts requests started, whether or not they succeed.
    ++mRefreshRequests;
    StartRoutine(MakeRefreshUserInfoRequest());
}

// Fetches the player's own record and stores it in DataCtr. The labels are left alone; refreshData
// draws them.
Platform::Routine UserBasicUpdate::MakeRefreshUserInfoRequest() {
    auto request = HTTPRequestGenerator::GenerateGetSelfInfoRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const Json* answer = verdict.ResponseJson();
    // The null and type tests come before the lookups that rely on them. On any failure the
    // routine ends here and the user data from before stays in place.
    if (!verdict.IsValid() || !answer || !answer->is_object() || !answer->contains("data") ||
        !(*answer)["data"].is_object())
        co_return;
    const Json& data = (*answer)["data"];
    DataCtr& ctr = DataCtr::Instance();
    // Replaces the whole user record, so no field set earlier on the old one survives unless
    // FromJson supplies it.
    ctr.UserData = UserDataContent::FromJson(data);
    // A missing or non-integer score becomes 0 rather than keeping the old value; the progress
    // below follows the same rule.
    ctr.VipScore =
        data.contains("vipscore") && data["vipscore"].is_number_integer() ? data["vipscore"].get<int>() : 0;
    ctr.SetUserProgress(
        data.contains("progress") && data["progress"].is_number_integer() ? data["progress"].get<int>() : 0);
}

// ---- The older main menu -----------------------------------------------------------------------------

MainSceneCtr* MainSceneCtr::Build(Platform::Runtime& runtime) {
    // A developer screen: a shipped build has none.
    if (BuildFlavour::IsProduction())
        return nullptr;
    // The widgets hang on one object and the controller sits on another. The button actions hold a
    // bare pointer to the controller, so it must live as long as the canvas can be clicked.
    SceneObject* canvas = runtime.CreateObject("LegacyCanvas");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("LegacyCommunication");
    auto* self = communication->AddComponent<MainSceneCtr>();
    Rect(Node(canvas, "Background", 0, 0), 4000, 2400, Palette::Night, -20);
    self->ServerAddr = &Text(canvas, "ServerAddr", 600, 500, "", 24, 5, Palette::Muted)->Object();
    Button(
        canvas, "QuickMatch", -500, -400, 280, 100, "Quick match", [self] { self->QuickMatchFind(); }, 10,
        Palette::Crimson);
    Button(
        canvas, "CreateRoom", -180, -400, 280, 100, "Create room", [self] { self->createRoom(); }, 10,
        Palette::Jade);
    Button(
        canvas, "ShowRoomList", 140, -400, 280, 100, "Rooms", [self] { self->ShowRoomList(); }, 10,
        Palette::Plum);
    self->ReSendButton =
        &Button(
             canvas, "ReSendButton", 560, 320, 360, 90, "", [self] { self->ReSendVerificationEmail(); }, 10)
             ->Object();
    // The button's own caption is empty and this child carries the text. Initialize finds it by
    // the name "resend_label" to change the wording for guests, so the name must stay the same in
    // both places.
    Text(self->ReSendButton, "resend_label", 0, 0, "Resend the e-mail", 26, 12);
    // Only the x of 760 matters here; PlaceRightAnchors replaces both heights once the screen size
    // is known.
    self->RightTopAnchor = Node(canvas, "RightTopAnchor", 760, 0);
    self->RightBotAnchor = Node(canvas, "RightBotAnchor", 760, 0);
    // The finished-task notices: one on the task button, one by the menu's trigger.
    SceneObject* task = Node(canvas, "TaskNotice", -560, 430);
    Rect(task, 300, 70, Palette::Crimson, 6);
    self->TaskNotice = task;
    self->TaskNoticeLabel = &Text(task, "TaskNoticeLabel", 0, 0, "", 28, 7)->Object();
    SceneObject* trigger = Node(canvas, "TriggerNotice", -180, 430);
    Rect(trigger, 80, 70, Palette::Crimson, 6);
    self->TriggerNotice = trigger;
    self->TriggerNoticeLabel = &Text(trigger, "TriggerNoticeLabel", 0, 0, "", 28, 7)->Object();
    // The scene buttons, on the right.
    struct SceneButton {
        const char* mName;
        const char* mLabel;
        // A pointer to a member function, so that one loop can wire up every scene button.
        void (MainSceneCtr::*mAction)();
    };
    const SceneButton scenes[] = {{"ShowLeadBoard", "Leaderboard", &MainSceneCtr::ShowLeadBoard},
                                  {"ShowFriend", "Friends", &MainSceneCtr::ShowFriend},
                                  {"ShowTask", "Tasks", &MainSceneCtr::ShowTask},
                                  {"ShowGuide", "Story", &MainSceneCtr::ShowGuide},
                                  {"ShowReplay", "Replay", &MainSceneCtr::ShowReplay},
                                  {"ShowGalWelcome", "Welcome", &MainSceneCtr::ShowGalWelcome}};
    // Heights are relative to the top right anchor and drop by 95 per button: 220, 125, 30, -65,
    // -160, -255.
    float y = 220;
    for (const SceneButton& entry : scenes) {
        // Copied out of the table because the click runs long after Build has returned and the
        // local table is gone.
        const auto action = entry.mAction;
        Button(
            self->RightTopAnchor, entry.mName, 0, y, 280, 80, entry.mLabel,
            [self, action] { (self->*action)(); }, 10, Palette::Plum, 26);
        y -= 95;
    }
    Button(
        canvas, "backToLogin", -760, 460, 240, 80, "Sign out", [self] { self->backToLogin(); }, 10,
        Palette::Plum, 26);
    self->MatchResultMenu = Node(canvas, "MatchResultMenu", 0, 0);
    self->GroupMenu = Node(canvas, "GroupMenu", 0, 0);
    self->GalUI = Node(canvas, "GalUI", 0, 0);
    self->RoomListDisplay = Node(canvas, "RoomListDisplay", 0, 60);
    Rect(self->RoomListDisplay, 1500, 640, Palette::Panel, 1);
    self->RoomList = Node(self->RoomListDisplay, "RoomList", 0, 0);
    for (int i = 0; i < SLOT_COUNT; ++i) {
        // Two rows of five. Slot index 7 is column 7 % 5 = 2, so x = 2 * 280 - 560 = 0, and it
        // falls in the lower row at y = -140.
        const float x = static_cast<float>(i % 5) * 280.0f - 560.0f;
        const float y = i < 5 ? 140.0f : -140.0f;
        // The names run from 1 to 10 and are a contract: Initialize looks the slots up by them and
        // JoinRoom reads the number back out of them.
        SceneObject* slot = Node(self->RoomList, "RoomInfoItem" + std::to_string(i + 1), x, y);
        Rect(slot, 250, 220, Palette::PanelEdge, 2);
        auto* item = slot->AddComponent<RoomInfoItemCtr>();
        item->NumberLabel = &Text(slot, "Number", 0, 40, "", 40, 3, Palette::Night)->Object();
        // The slot is passed rather than a room id, since the id is not known yet and changes with
        // each list that arrives.
        Button(
            slot, "Join", 0, -60, 180, 70, "Join", [self, slot] { self->JoinRoom(*slot); }, 4, Palette::Plum);
    }
    return self;
}

// Initialize has to come before the hook is set, because it finds the slots that DisplayRoomList
// fills.
void MainSceneCtr::StartInternal() {
    CheckLoginStatus();
    Initialize();
    StartBackgroundMusic();
    // The hook is shared by the whole client and holds this controller's bare pointer, so
    // OnDestroyInternal must clear it.
    RESTfulCtr::Hooks().mShowRoomInfoList = [this](const Json& answer) { DisplayRoomList(answer); };
    StartRoutine(TasksRoutine());
    // Counts the tasks already known; TasksRoutine counts again when the fresh list arrives.
    CheckStatus();
    if (RESTfulCtr* rest = RESTfulCtr::Instance())
        rest->RESTRefreshUserInfo();
}

Platform::Routine MainSceneCtr::TasksRoutine() {
    // The notices count again once the task list has come.
    MainSceneCtr* self = this;
    // The list may arrive after the scene has been left. The weak reference lets the callback
    // notice that and keep off the destroyed controller.
    const std::weak_ptr<SceneObject> alive = Object().Weak();
    TaskManager::Instance().LoadAvailableTaksList([self, alive] {
        if (!alive.expired())
            self->CheckStatus();
    });
    // Nothing is awaited: the routine ends as soon as the load is asked for, and the callback does
    // the rest.
    co_return;
}

void MainSceneCtr::OnDestroyInternal() {
    RESTfulCtr::Hooks().mShowRoomInfoList = {};
}

void MainSceneCtr::PlaceRightAnchors() {
    // The right-hand anchors sit at the top and bottom edge of a screen 1440 units wide.
    const float width = static_cast<float>(std::max(1, QVAutoAdjustPosition::sScreenWidth));
    // Half the height is scaled by 1440 / width. On a 1920 x 1080 screen that gives 540 * 0.75 =
    // 405, so the anchors go to y = 405 and y = -405. The width is kept at 1 or more to avoid
    // dividing by zero.
    const float height = static_cast<float>(QVAutoAdjustPosition::sScreenHeight);
    if (RightTopAnchor == nullptr || RightBotAnchor == nullptr)
        return;
    // Both anchors take their x from the top one, which keeps them in one column.
    const float x = RightTopAnchor->LocalPosition().x;
    RightTopAnchor->SetLocalPosition({x, height * 0.5f * 1440.0f / width, 0});
    RightBotAnchor->SetLocalPosition({x, height * -0.5f * 1440.0f / width, 0});
}

void MainSceneCtr::Initialize() {
    PlaceRightAnchors();
    selfUpdateCount = 0;
    DataCtr& data = DataCtr::Instance();
    data.SelfUpdate = 1;
    data.ifReconnect = false;
    data.RecentRoomNumber.clear();
    for (int i = 0; i < SLOT_COUNT; ++i) {
        // A slot that cannot be found is stored as null, and its index still stands for the same
        // room position.
        displayItems[static_cast<std::size_t>(i)] =
            RoomList ? RoomList->FindChild("RoomInfoItem" + std::to_string(i + 1)) : nullptr;
        SetActive(displayItems[static_cast<std::size_t>(i)], false);
        // Forgets the ids of an earlier list, so that a slot cannot join a room from before the
        // reset.
        roomListIDs[static_cast<std::size_t>(i)].clear();
    }
    CheckForDevOnlyFeatures();
    // Everything optional is hidden first; the account checks further down may show the resend
    // button again, so they must come after this.
    for (SceneObject* hidden : {ReSendButton, MatchResultMenu, GroupMenu, RoomListDisplay, GalUI})
        SetActive(hidden, false);
    const std::string address = WordParser::Instance().ServerAddress();
    const std::string devWord = ClientEnvironment::Current().Setting("DEV_SERVER_DOMAIN_WORD", "127.0.0.1");
    // An address that contains the configured development word is shown as "Dev Server"; any other
    // is shown as it is.
    SetLabel(ServerAddr, address.find(devWord) != std::string::npos ? "Dev Server" : address);
    if (Stored::GetString("ifverified", "") == "NOT") {
        ShowError("ERROR_R_NOT_VERIFIED");
        SetActive(ReSendButton, true);
    }
    if (Stored::GetString("ifQuickLogin", "") == "YES") {
        // A guest is sent to the settings to bind an account, and reminded on about one visit in three.
        if (ReSendButton != nullptr) {
            // The resend button is reused for guests with another text and action. This block runs
            // after the unverified one, so when both settings apply the guest's wording stands.
            SetLabel(ReSendButton->FindChild("resend_label"),
                     WordParser::Instance().getText("QUICK_LOGIN_CHECK"));
            if (auto* button = ReSendButton->GetComponent<Platform::UI::UIButton>())
                button->mOnClick.Set([] { SwitchToSettingsScene(); });
        }
        SetActive(ReSendButton, true);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
        // The clock picks the visits: a second divisible by 3 shows the reminder, so 9 does while
        // 10 and 11 do not.
        if (seconds % 3 == 0)
            ShowError("ERROR_QUICK_LOGIN");
    }
    Waiting(false);
}

void MainSceneCtr::CheckStatus() {
    const int finished = TaskManager::Instance().SumCompletedTask();
    SetActive(TaskNotice, finished > 0);
    SetActive(TriggerNotice, finished > 0);
    // The labels are written only when there is something to count; with none finished the notices
    // are hidden and their old text does not matter.
    if (finished > 0) {
        SetLabel(TaskNoticeLabel, std::to_string(finished));
        SetLabel(TriggerNoticeLabel, std::to_string(finished));
    }
    DataCtr& data = DataCtr::Instance();
    if (data.isKickedOutByRoomOwner) {
        ShowError("NOTICE_KICKED_BY_OWNER");
        // Cleared once shown, because CheckStatus runs again when the task list arrives and would
        // repeat the notice.
        data.isKickedOutByRoomOwner = false;
    }
}

void MainSceneCtr::ReSendVerificationEmail() {
    if (ErrorNotice* notice = ErrorNotice::Instance())
        notice->closeError();
    Waiting(true);
    // Hidden before the request goes out, so that a second press cannot send another e-mail while
    // the first is under way.
    SetActive(ReSendButton, false);
    StartRoutine(ResendRoutine());
}

Platform::Routine MainSceneCtr::ResendRoutine() {
    auto request = HTTPRequestGenerator::GenerateReSendEmailRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    if (HTTPRequestValidator::IsHTTPRequestValidate(*request).IsValid())
        ShowError("HAS_RESEND_EMAIL");
    // Runs for success and failure alike, since ReSendVerificationEmail turned the waiting display
    // on.
    Waiting(false);
}

void MainSceneCtr::UpdateInformation() {
    SwitchToSettingsScene();
}

void MainSceneCtr::showUserDetail() {
    SwitchToSettingsScene();
}

void MainSceneCtr::CopyQQGroupNumber() {
    Platform::UI::DesktopServices::SetClipboardText(
        ClientEnvironment::Current().Setting("PLAYER_CHAT_GROUP_NUMBER", "000000000"));
    // The number is copied on each press, but the notice appears only on the first one in this
    // controller's life.
    if (!ifNoticeCopyQQGroup) {
        ifNoticeCopyQQGroup = true;
        ShowError("COPIED_QQ_GROUP");
    }
}

// Hands back the routine's handle, so a caller can follow the binding to its end.
Platform::RoutineHandle MainSceneCtr::BindRegisterIdWithUID() {
    return StartRoutine(BindRoutine());
}

Platform::Routine MainSceneCtr::BindRoutine() {
    const DataCtr& data = DataCtr::Instance();
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("bindregister"));
    request->AddField("clientKey", data.ClientKey);
    request->AddField("UID", data.UserData.UID());
    // The push service is an optional hook. Without one the field is still sent, with an empty id.
    const auto& registration = LoginServices::Current().mPushRegistrationId;
    request->AddField("JPushRegistrationId", registration ? registration() : std::string());
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request, HTTPRequestDoll::Waiter::Nobody);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const Json* answer = verdict.ResponseJson();
    // The answer is logged without the keys it may carry.
    QVLogger::Info("服务器返回信息：" +
                   (answer ? HTTPRequestValidator::RedactedAnswer(*answer) : verdict.HTTPMessage()));
    // Success rests on the "result" field alone: no answer, a missing field or any other word
    // brings up the error notice.
    if (answer && answer->is_object() && answer->value("result", std::string()) == "success")
        QVLogger::Info("Bind reg ID with UID");
    else
        ShowError("ERROR_SYSTEM_EXCEPT");
}

void MainSceneCtr::GroupMainCtr() {
    SwitchToRoomListScene();
}

void MainSceneCtr::MatchFound() {
    RoomDataContent& room = DataCtr::Instance().RoomData;
    // The address and port must already be in RoomData, put there by the request that found the
    // room.
    QVSocketCtr::Instance().buildCon(room.RoomIP, room.RoomPort);
    room.RoomState = 0;
}

void MainSceneCtr::ShowGalWelcome() {
    SetActive(GalUI, true);
    // The object is shown in any case; the welcome story plays only if it carries a player.
    if (auto* player = GalUI ? GalUI->GetComponent<GalUICtr>() : nullptr)
        player->ContinuePlay("Welcome", 0);
}

void MainSceneCtr::ShowLeadBoard() {
    SwitchToLeaderBoardScene();
}

void MainSceneCtr::ShowFriend() {
    SwitchToFriendScene();
}

void MainSceneCtr::ShowTask() {
    SwitchToTaskScene();
}

void MainSceneCtr::ShowGuide() {
    SwitchToGuideScene();
}

void MainSceneCtr::ShowDebugTest() {
    if (Platform::Runtime* runtime = Platform::Runtime::Current())
        runtime->Scenes().LoadScene(12);
}

void MainSceneCtr::ShowReplay() {
    if (BuildFlavour::IsProduction()) {
        ShowError("NOT_AVAILABLE");
        return;
    }
    const std::filesystem::path folder = FoundationSession().PersistentDataFolder() / "replay" / "test";
    // With an error code the folder test reports trouble as false instead of throwing. It comes
    // before any shared state is changed, so a missing folder leaves the session as it was.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    DataCtr& data = DataCtr::Instance();
    data.PlayerChooseToPlay = folder.string();
    // The table plays the folder as a replay and sends nothing: the socket runs dry and counts as
    // connected.
    data.isReplayMode = true;
    Waiting(true);
    data.RoomData.RoomState = 2;
    QVSocketCtr& socket = QVSocketCtr::Instance();
    socket.DryRun = true;
    socket.SetIfConnected(true);
    // The game mode comes from the recorded folder, and the switch comes last so that the table
    // finds the replay flag, folder and socket ready.
    SwitchToTableScene(static_cast<int>(GameplayEngine::MatchFolder::GetGameMode(folder.string())));
}

void MainSceneCtr::downloadAssetBundle() {
    if (ABLoad* loader = ABLoad::instance())
        loader->downloadAsset();
    // The log note runs on its own timer and appears after 10 s whether or not a loader was there
    // or the download finished.
    StartRoutine(DownloadNoteRoutine());
}

Platform::Routine MainSceneCtr::DownloadNoteRoutine() {
    co_await Platform::WaitSeconds{10.0};
    QVLogger::Debug("The developer asset bundle download was started 10 s ago");
}

void MainSceneCtr::OpenCameraStoryScene() {
    // Reaching this raises an exception rather than showing a notice, so a caller has to be ready
    // for it.
    throw GameplayEngine::QVException("The camera story scene is not implemented");
}

Platform::RoutineHandle MainSceneCtr::OnPlayerDecideJoinRoom(const std::string&) {
    // The room id is not used. The caller gets a handle to a routine that just waits for the next
    // frame.
    return StartRoutine(OneFrame());
}

Platform::Routine MainSceneCtr::OneFrame() {
    co_await Platform::NextFrame{};
}

// Gate for the room requests. When it returns true the waiting display is left on for the request
// that follows, and the front end is known to exist.
bool MainSceneCtr::FrontEndReady() {
    Waiting(true);
    RESTfulCtr* rest = RESTfulCtr::Instance();
    if (!rest)
        return false;
    if (rest->getStates() < 0) {
        Waiting(false);
        ShowError("ERROR_SYSTEM_EXCEPT");
        // A negative state is cleared after the notice, so the next press starts from a reset
        // front end. State 3 below is refused without a reset.
        rest->RESTreset();
        return false;
    }
    if (rest->getStates() == 3) {
        Waiting(false);
        ShowError("ERROR_TOO_FREQUENT");
        return false;
    }
    return true;
}

// The instance needs no null test of its own here or in the other room requests, because
// FrontEndReady returns false without one.
void MainSceneCtr::QuickMatchFind() {
    if (FrontEndReady())
        RESTfulCtr::Instance()->RESTQuickMatchFind();
}

void MainSceneCtr::createRoom() {
    if (FrontEndReady())
        RESTfulCtr::Instance()->RESTCreateRoom();
}

void MainSceneCtr::ShowRoomList() {
    // The panel is toggled before the front end is asked, so it opens or closes even when the
    // request is refused.
    RoomListDisplayCtr();
    if (FrontEndReady())
        RESTfulCtr::Instance()->RESTRoomInfoList();
}

void MainSceneCtr::JoinRoom(SceneObject& slot) {
    // The slot's number is the tail of its name, "RoomInfoItem" + 1 to 10.
    const std::string prefix = "RoomInfoItem";
    const std::string& name = slot.Name();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with the prefix.
    if (name.rfind(prefix, 0) != 0)
        return;
    int number = 0;
    try {
        // "RoomInfoItem7" gives 7, which is index 6 in roomListIDs. A tail without leading digits,
        // or one too large for an int, throws and the press is ignored.
        number = std::stoi(name.substr(prefix.size()));
    } catch (const std::exception&) {
        return;
    }
    // Keeps the index below inside the ten ids.
    if (number < 1 || number > SLOT_COUNT)
        return;
    if (FrontEndReady())
        RESTfulCtr::Instance()->RESTJoinRoom(roomListIDs[static_cast<std::size_t>(number - 1)]);
}

void MainSceneCtr::DisplayRoomList(const Json& answer) {
    QVLogger::Info("处理显示房间信息");
    // Hidden before the answer is checked, so a malformed answer leaves an empty list rather than
    // the previous rooms.
    for (SceneObject* slot : displayItems)
        SetActive(slot, false);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_array())
        return;
    const Json& rooms = answer["data"];
    const bool tester = DataCtr::Instance().UserType.value_or("") == "tester";
    // Room i goes to slot i, and rooms beyond the tenth are not shown. If the third room is
    // skipped as a test room, the third slot stays hidden and the fourth room still takes the
    // fourth slot.
    for (std::size_t i = 0; i < rooms.size() && i < static_cast<std::size_t>(SLOT_COUNT); ++i) {
        const Json& room = rooms[i];
        bool test = false;
        if (room.is_object() && room.contains("typeList") && room["typeList"].is_array()) {
            for (const Json& type : room["typeList"])
                test = test || (type.is_string() && type.get<std::string>() == "test");
        }
        // A test room leaves its slot empty for everybody but testers.
        if (test && !tester)
            continue;
        // Stored before the slot is shown, so that its Join button has the right id from the
        // start.
        roomListIDs[i] = room.is_object() && room.contains("roomID") ? IdText(room["roomID"]) : std::string();
        QVLogger::Info(roomListIDs[i]);
        SetActive(displayItems[i], true);
        if (displayItems[i]) {
            if (auto* item = displayItems[i]->GetComponent<RoomInfoItemCtr>())
                item->DisplayInfo(room);
        }
    }
}

void MainSceneCtr::RoomListDisplayCtr() {
    if (RoomListDisplay)
        RoomListDisplay->SetActive(!RoomListDisplay->ActiveSelf());
}

void MainSceneCtr::WindowCtr(const std::string& command) {
    // Other commands are ignored.
    if (command == "OpenGroupMain")
        SwitchToRoomListScene();
}

void MainSceneCtr::CloseMatchResultList() {
    SetActive(MatchResultMenu, false);
}

void MainSceneCtr::CasualMode() {
    ShowError("NOT_AVAILABLE");
}

void MainSceneCtr::backToLogin() {
    QVLogger::Info("返回登陆界面");
    SwitchToLoginScene();
}

} // namespace PalaceClient
