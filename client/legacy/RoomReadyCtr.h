#pragma once

#include <array>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

struct ActionMessage;
struct InGameActionMessage;

// The seat detail popup of the older room panel (the view tagged "InfoDetail"): a player's name, title,
// score, jade and betrayals, asked of the server when a seat is tapped.
class RoomSceneUserDetail : public Platform::Component {
public:
    static constexpr const char* TAG = "InfoDetail";

    Platform::SceneObject* UserDetailInfoShow = nullptr;
    Platform::SceneObject* UIName = nullptr;
    Platform::SceneObject* UITitle = nullptr;
    Platform::SceneObject* UIScore = nullptr;
    Platform::SceneObject* UIJade = nullptr;
    Platform::SceneObject* UIBetray = nullptr;

    // Shows the popup and asks "getinfo" for the user; a successful answer fills the labels, any other
    // leaves them as they were.
    void ShowDetail(const std::string& uid);
    void CloseDetail();

private:
    Platform::Routine ShowDetailRoutine(std::string uid);
};

// A seat's tap target on the older room panel; the seat is counted from 1.
class RoomPanelUserInfoShow : public Platform::Component {
public:
    int playerPosition = 0;
    // Opens the detail popup for the seat's player; an empty seat opens nothing.
    void showUserInfo();
};

// The older room panel: four seats, ready and start, emoji, joins and leaves straight from the raw room
// messages, over the older REST front end. It works one step every 11 frames. No live scene leads here;
// development builds offer it as a developer screen.
class RoomReadyCtr : public Platform::Component {
public:
    bool ifSelfReady = false;
    bool ifLoadReady = false;
    bool ifCheckStatus = false;
    int lastEnqueue = 0;
    std::string rMessage;
    int updateCounter = 0;
    int mSteps = 0;
    std::array<Platform::SceneObject*, 4> readyIcons{};
    std::array<Platform::SceneObject*, 4> roomOwnerLables{};
    std::array<Platform::SceneObject*, 4> nameLables{};
    std::array<Platform::SceneObject*, 4> headerLables{};
    std::array<Platform::SceneObject*, 4> emojiLables{};
    Platform::SceneObject* roomPanelBtn = nullptr;
    Platform::SceneObject* roomPanelBtnStart = nullptr;
    Platform::SceneObject* RoomNumber = nullptr;
    Platform::SceneObject* GenerateRoomURLButton = nullptr;
    Platform::SceneObject* SuccessfullyCopied = nullptr;
    RoomSceneUserDetail* UserDetail = nullptr;

    bool IfLoadReady() const { return ifLoadReady; }
    void SetIfLoadReady(bool ready) { ifLoadReady = ready; }

    // Builds the panel on a new object tree (a developer scene); null in a production build.
    static RoomReadyCtr* Build(Platform::Runtime& runtime);

    bool CheckStatusOnLoad();
    void Handle(const nlohmann::json& message);
    void sendMessage(const ActionMessage& action);
    void sendMessage(const InGameActionMessage& action);
    void SelfReady();
    void OwnerStartGame();
    void QuitGame();
    void UserReady(int seat);
    void ShowEmoji(int seat, int id);
    void canGameStart();
    void cancelGameStart();
    void ShiftMaster(int seat);
    void OnUserDataChange();
    void QuitToLogin();
    void GenerateURLandCopyToColliboard();
    void CloseCopyNotice();
    // The developer shortcut: signs the developer test account in and sets up a local test room.
    void manualInput();

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ProcessingStep();
};

} // namespace PalaceClient
