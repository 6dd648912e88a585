#pragma once

#include <array>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "client/foundation/SceneControllerBase.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

// One room slot of the older main menu's list.
class RoomInfoItemCtr : public Platform::Component {
public:
    Platform::SceneObject* NumberLabel = nullptr;
    void DisplayInfo(const nlohmann::ordered_json& room);
};

// A panel toggle with a delayed reset.
class ShowLines : public Platform::Component {
public:
    Platform::SceneObject* LineBoard = nullptr;
    double timeDelay = 1.0;
    void LinesCtr();
    void LinesReset();
    void delayReset();

private:
    Platform::Routine DelayRoutine();
};

// The older user panel: name, level, score and jade, refreshed every 1800 frame times.
class UserBasicUpdate : public Platform::Component {
public:
    Platform::SceneObject* Username = nullptr;
    Platform::SceneObject* UserLevelNumber = nullptr;
    Platform::SceneObject* UserLevelDescription = nullptr;
    Platform::SceneObject* UserExp = nullptr;
    Platform::SceneObject* UserIgnote = nullptr;
    double timer = 0;
    int mRefreshRequests = 0;

    void refreshData();
    void refreshUserInfo();

protected:
    void Start() override { refreshData(); }
    void Update() override;

private:
    Platform::Routine MakeRefreshUserInfoRequest();
};

// The older main menu over the older REST front end: a list of ten room slots, the room requests and
// the scene buttons. No live scene leads here; development builds offer it as a developer screen.
class MainSceneCtr : public SceneControllerBase {
public:
    static constexpr int SLOT_COUNT = 10;

    Platform::SceneObject* RoomListDisplay = nullptr;
    Platform::SceneObject* RoomList = nullptr;
    Platform::SceneObject* ReSendButton = nullptr;
    Platform::SceneObject* MatchResultMenu = nullptr;
    Platform::SceneObject* GroupMenu = nullptr;
    Platform::SceneObject* GalUI = nullptr;
    Platform::SceneObject* ServerAddr = nullptr;
    Platform::SceneObject* TriggerNotice = nullptr;
    Platform::SceneObject* TriggerNoticeLabel = nullptr;
    Platform::SceneObject* TaskNotice = nullptr;
    Platform::SceneObject* TaskNoticeLabel = nullptr;
    Platform::SceneObject* RightTopAnchor = nullptr;
    Platform::SceneObject* RightBotAnchor = nullptr;
    std::array<Platform::SceneObject*, SLOT_COUNT> displayItems{};
    std::array<std::string, SLOT_COUNT> roomListIDs;
    int selfUpdateCount = 0;
    bool ifNoticeCopyQQGroup = false;

    // Builds the screen on a new object tree (a developer scene); null in a production build.
    static MainSceneCtr* Build(Platform::Runtime& runtime);

    void Initialize() override;
    void QuickMatchFind();
    void createRoom();
    void ShowRoomList();
    void JoinRoom(Platform::SceneObject& slot);
    void DisplayRoomList(const nlohmann::ordered_json& answer);
    void RoomListDisplayCtr();
    void WindowCtr(const std::string& command);
    void CloseMatchResultList();
    void CasualMode();
    void backToLogin();
    // The finished tasks' count on the two notices, and the host's kick notice once.
    void CheckStatus();
    void ReSendVerificationEmail();
    void UpdateInformation();
    void showUserDetail();
    void CopyQQGroupNumber();
    Platform::RoutineHandle BindRegisterIdWithUID();
    void GroupMainCtr();
    // Connects the room socket to the room the front end found and marks the room joined.
    void MatchFound();
    void ShowGalWelcome();
    void ShowLeadBoard();
    void ShowFriend();
    void ShowTask();
    void ShowGuide();
    void ShowDebugTest();
    // Plays the replay folder "replay/test" of the persistent data folder, when there is one.
    void ShowReplay();
    void downloadAssetBundle();
    void OpenCameraStoryScene();
    void ShowShop() {}
    void OnHandleLaunchWithDeepLink() {}
    void OnInviteAcceptButtonClick() {}
    void OnInviteDeclineButtonClick() {}
    Platform::RoutineHandle OnPlayerDecideJoinRoom(const std::string& roomId);

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override;
    std::string ControllerName() const override { return "MainSceneCtr"; }

private:
    // False (after the notice) when the front end cannot take a request now.
    bool FrontEndReady();
    void PlaceRightAnchors();
    Platform::Routine ResendRoutine();
    Platform::Routine BindRoutine();
    Platform::Routine TasksRoutine();
    Platform::Routine DownloadNoteRoutine();
    Platform::Routine OneFrame();
};

} // namespace PalaceClient
