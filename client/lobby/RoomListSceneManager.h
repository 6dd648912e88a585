#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/lobby/LobbyDialogs.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform
namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

// The page arithmetic of the room list, kept apart so that it can be checked on its own.
struct RoomListRules {
    static constexpr int ROOMS_PER_PAGE = 4;
    // The highest page index for a number of rooms: 0 for none, (n - 1) / 4 otherwise.
    static int PageMax(int roomCount);
    // The local x of the entry of room index i: -600, -200, 200, 600 across a page.
    static float EntryX(int index);
};

// One room of the visible page. Its four layouts are alternatives: at most one is shown.
class RoomItemDisplayManager : public Platform::Component {
public:
    std::string RoomId;
    std::array<Platform::SceneObject*, 4> PlayerIcons{};
    Platform::SceneObject* RoomStatus = nullptr;
    Platform::SceneObject* RoomNumber = nullptr;
    Platform::SceneObject* LayoutAvailable = nullptr;
    Platform::SceneObject* LayoutForbidden = nullptr;
    Platform::SceneObject* LayoutLocked = nullptr;
    Platform::SceneObject* LayoutInGame = nullptr;

    void ShowRoomDetails(const nlohmann::ordered_json& room);
    void HideLayouts();

    void OnJoinRoomButtonClick();
    void OnWatchMatchButtonClick();
    void OnEnterPasswordButtonClick();

    // Builds one entry view (the room list item) under the parent.
    static Platform::SceneObject* MakeEntry(Platform::SceneObject* parent, const std::string& name);
};

// The list area: lays out one page of rooms.
class RoomItemGenerator : public Platform::Component {
public:
    void ShowRoomList(const std::vector<nlohmann::ordered_json>& list, int startIndex);
};

// The room list ("roomListScene", build index 10): the open rooms four to a page, and the three ways
// into a room (quick match, a new room, a listed room), each handing its request id to the room wait
// poll; once the socket is up and the poll has found the room, the join text goes out and the room
// scene loads.
class RoomListSceneManager : public LobbySceneController {
public:
    static constexpr const char* SCENE_NAME = "roomListScene";

    int currentPage = 0;
    int pageMax = 0;
    bool isInitializationSent = false;
    std::vector<nlohmann::ordered_json> RoomList;
    Platform::SceneObject* ErrorNoticeDialog = nullptr;
    Platform::SceneObject* RoomItemGeneratorObject = nullptr;
    Platform::SceneObject* PageLabel = nullptr;

    static void BuildScene(Platform::Runtime& runtime);
    static void Register(Platform::Runtime& runtime);

    void Initialize() override;
    void OnQuickGameButtonClick();
    void OnCreateRoomButtonClick();
    void OnRefreshButtonClick() { Initialize(); }
    void OnExitButtonClick();
    void OnLeftArrowButtonClick();
    void OnRightArrowButtonClick();
    void OnErrorNoticeDislogDismissButtonClick();
    void JoinRoom(const std::string& roomId);
    void OnPageChange();

    void ShowErrorNotice(const std::string& message);
    void ShowErrorNotice(const std::string& message, const std::string& status);
    void DisplayErrorMessageDialog(const std::string& errorMessage) override {
        ShowErrorNotice(errorMessage);
    }
    std::string ErrorNoticeText() const;
    bool ErrorNoticeShown() const;

protected:
    void StartInternal() override;
    void OnUpdateInternal() override;
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "RoomListSceneManager"; }

private:
    Platform::Routine RequestRoomList();
    Platform::Routine GetRoom(std::shared_ptr<Platform::Net::HttpRequest> request, int kind,
                              std::string roomId);
};

} // namespace PalaceClient
