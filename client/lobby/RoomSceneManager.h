#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/lobby/LobbyDialogs.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

class RoomSceneManager;

// The room's small rules, kept apart so that they can be checked on their own.
struct RoomRules {
    static constexpr int MAX_PLAYER_COUNT = 4;
    // The seat view index a seat is drawn in: the own seat always uses the first view, the others
    // follow by seat number. Throws the engine's exception for an own seat outside 0..3.
    static int ViewIndexOf(int seat, int myPosition);
    // Seconds the quick-match host waits before asking for the next bot, by the players in the room.
    static double BotWaitSeconds(int players);
    // Everybody is ready: more than one valid seat, and every valid seat ready or the host.
    static bool EverybodyReady(const std::array<int, 4>& states);
    // A seat number read from a server message: an integer 0..3, or none.
    static std::optional<int> WireSeat(const nlohmann::json& value);
};

// The display record of one seat.
struct RoomPlayer {
    int PlayerSeatNumber = -1;
    std::string PlayerId;
    std::string PlayerName;
    std::string PlayerIconId;
    std::string PlayerImageString;
    bool isRoomOwner = false;
    bool isReady = false;

    // The image string is not compared: a record that differs only in it is the same player.
    bool operator==(const RoomPlayer& other) const {
        return PlayerSeatNumber == other.PlayerSeatNumber && PlayerId == other.PlayerId &&
               PlayerName == other.PlayerName && PlayerIconId == other.PlayerIconId &&
               isRoomOwner == other.isRoomOwner && isReady == other.isReady;
    }
};

// One seat view: name, icon, host and ready marks, the emoji and text bubbles, the marks of a host
// action.
class RoomPlayerComponent : public Platform::Component {
public:
    Platform::SceneObject* EmojiDisplay = nullptr;
    Platform::SceneObject* TextDisplay = nullptr;
    Platform::SceneObject* Ready = nullptr;
    Platform::SceneObject* RoomOwner = nullptr;
    Platform::SceneObject* Name = nullptr;
    Platform::SceneObject* Icon = nullptr;
    Platform::SceneObject* UserIconLoading = nullptr;
    Platform::SceneObject* TargetableIcon = nullptr;
    Platform::SceneObject* TargetedIcon = nullptr;
    Platform::SceneObject* SceneController = nullptr;
    std::optional<RoomPlayer> Player;

    void Bind(const RoomPlayer& player);
    void Clean();
    void ShowEmoji(int id);
    void ShowText(const std::string& text);
    void OnSelected();
    void HideEmoji();
    void HideText();
    // Whether the bound player is someone other than the signed-in user.
    bool HoldsOtherPlayer() const;

    static Platform::SceneObject* MakeSeat(Platform::SceneObject* parent, const std::string& name, float x,
                                           float y, float width, float height);

protected:
    void Start() override { Clean(); }
    void Update() override;

private:
    void DrawIcon();
    double mEmojiLeft = 0;
    double mTextLeft = 0;
};

// The room ("roomScene", build index 1): the four seats of one Classic table on a room server, the
// ready, start and host actions, emoji and preset texts, and the quick-match host's bots. It talks
// through the app's socket client and takes at most one message every fourth frame.
class RoomSceneManager : public LobbySceneController {
public:
    static constexpr const char* SCENE_NAME = "roomScene";
    static constexpr int MAX_PLAYER_COUNT = RoomRules::MAX_PLAYER_COUNT;
    enum class DialogType : int { Undefined = 0, Kick = 1, Switch = 2 };

    double timer = 0;
    double syncTimer = 0;
    bool hideCard = false;
    int currentSelectedSeatNumber = -1;
    bool IsGameStarting = false;
    double AIRequestWaitTimer = 0;
    DialogType dialogType = DialogType::Undefined;
    std::array<RoomPlayerComponent*, 4> candidates{};
    std::array<RoomPlayerComponent*, 4> Players{};
    Platform::SceneObject* ErrorNoticeDialog = nullptr;
    Platform::SceneObject* ReadyButton = nullptr;
    Platform::SceneObject* CancelReadyButton = nullptr;
    Platform::SceneObject* StartGameButton = nullptr;
    Platform::SceneObject* KickPlayerButton = nullptr;
    Platform::SceneObject* SwitchRoomOwnerButton = nullptr;
    Platform::SceneObject* NotifyButton = nullptr;
    Platform::SceneObject* CloseRoomButton = nullptr;
    Platform::SceneObject* Notification = nullptr;
    Platform::SceneObject* ChooseToHideCard = nullptr;
    Platform::SceneObject* ChooseToNotHideCard = nullptr;
    Platform::SceneObject* HideCardNotification = nullptr;
    Platform::SceneObject* HideCardYes = nullptr;
    Platform::SceneObject* HideCardNo = nullptr;
    Platform::SceneObject* GenerateRoomURLButton = nullptr;
    Platform::SceneObject* SuccessfullyCopied = nullptr;
    Platform::SceneObject* RoomNumber = nullptr;
    Platform::SceneObject* OwnerDialog = nullptr;
    Platform::SceneObject* OwnerDiaplogLabel = nullptr;
    Platform::RoutineHandle AutoReadyCoroutine;
    Platform::RoutineHandle AutoStartGameCoroutine;

    static void BuildScene(Platform::Runtime& runtime);
    static void Register(Platform::Runtime& runtime);

    void Initialize() override;
    void OnReadyButtonClick();
    void OnCancelReadyButtonClick();
    void OnGameStartButtonClick();
    void OnLeaveRoom();
    void OnKickPlayerButtonClick();
    void OnSwitchRoomOwnerButtonClick();
    void OnNotifyButtonClick();
    void OnHideCardOptionChange();
    void OnOwnerDialogOkClick();
    void OnOwnerDialogCancelClick();
    void GenerateURLandCopyToColliboard();
    void CloseCopyNotice();
    void OnErrorNoticeDialogDismissButtonClick();
    void OnDisplayErrorNotice(const std::string& message);
    void DisconnectCheck();
    void OnSendEmojiMessage(int seat, int emojiId);
    void OnPlayerTargeted(int seat);
    void OnDisplayEmoji(int seat, int id);
    void OnReloadStatus();

    // Handles the oldest received message, if any (the per-frame pace calls it).
    void HandleOneMessage();
    void SendResync();
    std::string ErrorNoticeText() const;
    // The automatic room mode: the developer accounts' mode, in development builds only.
    static bool AutomaticRoomMode();

protected:
    void StartInternal() override;
    void OnUpdateInternal() override;
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "RoomSceneManager"; }

private:
    void Dispatch(const nlohmann::json& action, int kind);
    void InitRoom(const nlohmann::json& data);
    void RegainRoom(const nlohmann::json& data);
    void SeatBecomesReady(int seat, bool ready);
    void EverybodyReadyStep();
    void StopAutoStart();
    void StartAutoReady();
    void StartAutoStart();
    void SendRoomAction(int action, std::vector<int32_t> targets, const std::string& data);
    void FetchPlayers();
    void LeaveNow();
    Platform::Routine FetchPlayersRoutine();
    Platform::Routine AutoReadyRoutine();
    Platform::Routine AutoStartRoutine();
    Platform::Routine LeaveRoutine();
};

} // namespace PalaceClient
