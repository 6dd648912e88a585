#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/lobby/LobbyDialogs.h"
#include "platform/scene/Routine.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

class ChangeIconDialogMgr;

// The settings scene ("settingsScene", build index 14) on the object "Communication": music volume and
// mute, the display language, the user id, the icon picker, completing a guest account, the
// verification e-mail and the chat platform's own icon.
class SettingsSceneMgr : public LobbySceneController {
public:
    static constexpr const char* SCENE_NAME = "settingsScene";
    // The chat platform's avatar host: an icon address holding it is that platform's own picture.
    static constexpr const char* AVATAR_HOST_SETTING = "CHAT_AVATAR_HOST";
    static constexpr const char* AVATAR_HOST_DEFAULT = "avatar.chat.palace.test";

    Platform::SceneObject* MuteSelection = nullptr;
    Platform::SceneObject* VolumeBar = nullptr;
    Platform::SceneObject* GuestInputDialog = nullptr;
    Platform::SceneObject* GuestUserIcon = nullptr;
    Platform::SceneObject* GuestInputUsername = nullptr;
    Platform::SceneObject* GuestInputEmail = nullptr;
    Platform::SceneObject* GuestInputPassword = nullptr;
    Platform::SceneObject* GuestInputPasswordConfirm = nullptr;
    Platform::SceneObject* UserInputDialog = nullptr;
    Platform::SceneObject* UserIcon = nullptr;
    Platform::SceneObject* UserEmail = nullptr;
    Platform::SceneObject* UserNickname = nullptr;
    Platform::SceneObject* ResendEmailButton = nullptr;
    Platform::SceneObject* ChangePasswordButton = nullptr;
    Platform::SceneObject* RestoreIconButton = nullptr;
    Platform::SceneObject* UserID = nullptr;
    Platform::SceneObject* ChangeIconDialog = nullptr;
    Platform::SceneObject* ErrorNoticeDialog = nullptr;
    Platform::SceneObject* ErrorMessage = nullptr;
    Platform::SceneObject* LanguageSelectionPopupList = nullptr;
    Platform::SceneObject* ResolutionSelection = nullptr;

    static void BuildScene(Platform::Runtime& runtime);
    static void Register(Platform::Runtime& runtime);

    void Initialize() override;
    void BackToMainScene() { SwitchToMainScene(); }
    void UpdateBGMPreferences();
    void UpdateMutePreferences();
    void UpdateLanguagePreference();
    void confirmLanguageChange(const std::string& selectedLanguage);
    void denyLanguageChange(const std::string& currentLanguage);
    void OpenChangeIconDialog();
    void PostUpdatIcon();
    void UpdateUserInformation();
    void ValidateGuestUsername();
    bool ValidateGuestEmail() const;
    // The guest form's checks in their order: the first failing one's text key, or nothing.
    static std::optional<std::string> GuestCompletionError(const std::string& name, const std::string& email,
                                                           const std::string& password,
                                                           const std::string& confirmation);
    void ChangePassword() { DisplayErrorMessage("NOT_AVAILABLE"); }
    void OnResendButtonClick();
    void OnRestoreIconButtonClick();
    void DisplayErrorMessage(const std::string& errorMessage);
    void CloseErrorMessageDialog();
    void MakeGetLatestStaticInformation();

    // What the player sees (tests and walks).
    bool MessageShown() const;
    std::string MessageText() const;
    ChangeIconDialogMgr* IconDialog() const;

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "SettingsSceneMgr"; }

private:
    Platform::Routine LoadIcon(Platform::SceneObject* picture);
    Platform::Routine GuestFillRoutine(std::string email, std::string password);
    Platform::Routine ResendRoutine();
    Platform::Routine RestoreIconRoutine();
    Platform::Routine StaticInformationRoutine();
    static std::string InputValue(Platform::SceneObject* field);
    void ShowLanguage(const std::string& code);
    bool mLanguageListStarted = false;
    bool mFillingVolume = false;
};

// The icon picker: the 18 icons in rows of 6; a tap posts the choice.
class ChangeIconDialogMgr : public Platform::Component {
public:
    Platform::SceneObject* DialogDisplay = nullptr;
    Platform::SceneObject* CharacterIconSet = nullptr;
    std::vector<std::string> SupportedIconList;
    int maxInEachLines = 6;
    float xStart = -700;
    float xMargin = 280;
    float yStart = 200;
    float yMargin = 230;

    void InitializeDialog();
    void CloseDialog();
    void ChangeIconConfirmed(const std::string& identifier);

protected:
    void Awake() override;

private:
    Platform::Routine ChangeIconRoutine(std::string identifier);
};

// One icon of the picker.
class ChangeIconDialogIconComponent : public Platform::Component, public Platform::UI::UIEventHandler {
public:
    Platform::SceneObject* IconDisplay = nullptr;
    std::string IconIdentifier = "0";
    ChangeIconDialogMgr* ChangeIconDialog = nullptr;

    void SetIconDisplay(const std::string& identifier, ChangeIconDialogMgr* dialog);
    void OnIconClicked();
    void OnClick() override { OnIconClicked(); }
};

} // namespace PalaceClient
