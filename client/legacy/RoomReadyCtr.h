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
