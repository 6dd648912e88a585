#include "client/legacy/LegacyMainScreens.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/RoomText.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/legacy/RESTfulCtr.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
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

void ShowError(const std::string& key) {
    if (ErrorNotice* notice = ErrorNotice::Instance())
        notice->showError(key);
}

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
    SetLabel(NumberLabel,
             room.is_object() && room.contains("roomID") ? IdText(room["roomID"]) : std::string());
}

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

void ShowLines::delayReset() {
    StartRoutine(DelayRoutine());
}

Platform::Routine ShowLines::DelayRoutine() {
    co_await Platform::WaitSeconds{timeDelay};
    LinesReset();
}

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
    if (timer > 1800 * frame) {
        timer = 0;
        refreshUserInfo();
    } else {
        timer += frame;
    }
}

void UserBasicUpdate::refreshUserInfo() {
    ++mRefreshRequests;
    StartRoutine(MakeRefreshUserInfoRequest());
}

Platform::Routine UserBasicUpdate::MakeRefreshUserInfoRequest() {
    auto request = HTTPRequestGenerator::GenerateGetSelfInfoRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const Json* answer = verdict.ResponseJson();
    if (!verdict.IsValid() || !answer || !answer->is_object() || !answer->contains("data") ||
        !(*answer)["data"].is_object())
        co_return;
    const Json& data = (*answer)["data"];
    DataCtr& ctr = DataCtr::Instance();
    ctr.UserData = UserDataContent::FromJson(data);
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
    self->ReSendButton = &Button(canvas, "ReSendButton", 600, 400, 300, 90, "Resend", {}, 10)->Object();
    self->MatchResultMenu = Node(canvas, "MatchResultMenu", 0, 0);
    self->GroupMenu = Node(canvas, "GroupMenu", 0, 0);
    self->GalUI = Node(canvas, "GalUI", 0, 0);
    self->RoomListDisplay = Node(canvas, "RoomListDisplay", 0, 60);
    Rect(self->RoomListDisplay, 1500, 640, Palette::Panel, 1);
    self->RoomList = Node(self->RoomListDisplay, "RoomList", 0, 0);
    for (int i = 0; i < SLOT_COUNT; ++i) {
        const float x = static_cast<float>(i % 5) * 280.0f - 560.0f;
        const float y = i < 5 ? 140.0f : -140.0f;
        SceneObject* slot = Node(self->RoomList, "RoomInfoItem" + std::to_string(i + 1), x, y);
        Rect(slot, 250, 220, Palette::PanelEdge, 2);
        auto* item = slot->AddComponent<RoomInfoItemCtr>();
        item->NumberLabel = &Text(slot, "Number", 0, 40, "", 40, 3, Palette::Night)->Object();
        Button(
            slot, "Join", 0, -60, 180, 70, "Join", [self, slot] { self->JoinRoom(*slot); }, 4, Palette::Plum);
    }
    return self;
}

void MainSceneCtr::StartInternal() {
    CheckLoginStatus();
    Initialize();
    StartBackgroundMusic();
    RESTfulCtr::Hooks().mShowRoomInfoList = [this](const Json& answer) { DisplayRoomList(answer); };
    if (RESTfulCtr* rest = RESTfulCtr::Instance())
        rest->RESTRefreshUserInfo();
}

void MainSceneCtr::OnDestroyInternal() {
    RESTfulCtr::Hooks().mShowRoomInfoList = {};
}

void MainSceneCtr::Initialize() {
    selfUpdateCount = 0;
    DataCtr& data = DataCtr::Instance();
    data.SelfUpdate = 1;
    data.ifReconnect = false;
    data.RecentRoomNumber.clear();
    for (int i = 0; i < SLOT_COUNT; ++i) {
        displayItems[static_cast<std::size_t>(i)] =
            RoomList ? RoomList->FindChild("RoomInfoItem" + std::to_string(i + 1)) : nullptr;
        SetActive(displayItems[static_cast<std::size_t>(i)], false);
        roomListIDs[static_cast<std::size_t>(i)].clear();
    }
    CheckForDevOnlyFeatures();
    for (SceneObject* hidden : {ReSendButton, MatchResultMenu, GroupMenu, RoomListDisplay, GalUI})
        SetActive(hidden, false);
    SetLabel(ServerAddr, WordParser::Instance().ServerAddress());
    Waiting(false);
}

bool MainSceneCtr::FrontEndReady() {
    Waiting(true);
    RESTfulCtr* rest = RESTfulCtr::Instance();
    if (!rest)
        return false;
    if (rest->getStates() < 0) {
        Waiting(false);
        ShowError("ERROR_SYSTEM_EXCEPT");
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

void MainSceneCtr::QuickMatchFind() {
    if (FrontEndReady())
        RESTfulCtr::Instance()->RESTQuickMatchFind();
}

void MainSceneCtr::createRoom() {
    if (FrontEndReady())
        RESTfulCtr::Instance()->RESTCreateRoom();
}

void MainSceneCtr::ShowRoomList() {
    RoomListDisplayCtr();
    if (FrontEndReady())
        RESTfulCtr::Instance()->RESTRoomInfoList();
}

void MainSceneCtr::JoinRoom(SceneObject& slot) {
    // The slot's number is the tail of its name, "RoomInfoItem" + 1 to 10.
    const std::string prefix = "RoomInfoItem";
    const std::string& name = slot.Name();
    if (name.rfind(prefix, 0) != 0)
        return;
    int number = 0;
    try {
        number = std::stoi(name.substr(prefix.size()));
    } catch (const std::exception&) {
        return;
    }
    if (number < 1 || number > SLOT_COUNT)
        return;
    if (FrontEndReady())
        RESTfulCtr::Instance()->RESTJoinRoom(roomListIDs[static_cast<std::size_t>(number - 1)]);
}

void MainSceneCtr::DisplayRoomList(const Json& answer) {
    QVLogger::Info("处理显示房间信息");
    for (SceneObject* slot : displayItems)
        SetActive(slot, false);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_array())
        return;
    const Json& rooms = answer["data"];
    const bool tester = DataCtr::Instance().UserType.value_or("") == "tester";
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
