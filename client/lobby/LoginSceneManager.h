#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/foundation/SceneControllerBase.h"
#include "client/lobby/LobbyDialogs.h"
#include "client/lobby/LobbyRules.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform
namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

class HTTPValidateResult;
class HotPatchManager;

// The first scene ("loginScene", build index 0): the start-up road (agreement, version check, hot
// patch, the loads after it, the platform sign-in) and then the start button with the four sign-in
// roads and their registrations. Lives on the scene object "Communication".
class LoginSceneManager : public LobbySceneController {
public:
    using LoginType = LobbyRules::LoginType;
    enum class SelectionType : int { none = 0, choose_reconnect = 1, update_client = 2 };
    static constexpr const char* SCENE_NAME = "loginScene";

    // The views (all under the scene's canvas).
    Platform::SceneObject* versionLabel = nullptr;
    Platform::SceneObject* usernameLabel = nullptr;
    Platform::SceneObject* passwordLabel = nullptr;
    Platform::SceneObject* registerUsernameLabel = nullptr;
    Platform::SceneObject* registerUserNicknameLabel = nullptr;
    Platform::SceneObject* registerPasswordLabel = nullptr;
    Platform::SceneObject* registerEnsurePasswordLabel = nullptr;
    Platform::SceneObject* quickLogiUserNameLabel = nullptr;
    Platform::SceneObject* WeChatLoginUserNameLabel = nullptr;
    Platform::SceneObject* GoogleUserNameLabel = nullptr;
    Platform::SceneObject* GameCenterUserNameLabel = nullptr;
    Platform::SceneObject* SteamUserNameLabel = nullptr;
    Platform::SceneObject* LoginMain = nullptr;
    Platform::SceneObject* StartGameButton = nullptr;
    Platform::SceneObject* ChangeAccountButton = nullptr;
    Platform::SceneObject* RegisterMain = nullptr;
    Platform::SceneObject* QuickLogin = nullptr;
    Platform::SceneObject* WeChatLoginWindow = nullptr;
    Platform::SceneObject* GoogleRegisterWindow = nullptr;
    Platform::SceneObject* SteamRegisterWindow = nullptr;
    Platform::SceneObject* GameCenterRegisterWindow = nullptr;
    Platform::SceneObject* Background = nullptr;
    Platform::SceneObject* ErrorNoticeDialog = nullptr;
    Platform::SceneObject* ErrorMessage = nullptr;
    Platform::SceneObject* PlayerSelectDialog = nullptr;
    Platform::SceneObject* PlayerSelectDialogLabel = nullptr;
    Platform::SceneObject* ServerSelection = nullptr;
    Platform::SceneObject* LanguageSelectionPopupList = nullptr;
    Platform::SceneObject* UserAgreement = nullptr;
    Platform::SceneObject* DevOnly = nullptr;

    SelectionType selectionType = SelectionType::none;
    bool ifRegister = false;
    std::string mRefreshToken;
    std::string mOpenId;
    static LoginSceneManager* mLoginSceneManager;

    // Builds the scene's views and its controller (the scene's build function).
    static void BuildScene(Platform::Runtime& runtime);
    static void Register(Platform::Runtime& runtime);

    // Start-up.
    void Initialize() override;
    void agreeUserAgreement();
    void disagreeUserAgreement();
    void CheckClientVersion();
    void PostResourcesCheck(float downloadingResourcesTotalSizeInMB);
    void OnResourceCheckFinish();
    static void OnAuthenticationFinishStatic();
    static void OnPlatformLoginFailedStatic();
    void OnAuthenticationFinish();
    void OnPlatformLoginFailed();
    void HandleSpecialCase();
    void StartGame();

    // Dialogs.
    void DisplayErrorMessage(const std::string& errorMessage);
    void CloseErrorMessageDialog();
    void CloseSelectionDialog();
    void OnSelectionYesClicked();
    void OnSelectionNoClicked();
    void UpdateLanguagePreference(const std::string& chosenDisplayName);
    void SetLastChosenServer();
    void LoadUrl();
    // The server choice of the popup (non-production builds).
    const std::string& ChosenServer() const { return mChosenServer; }
    void ChooseServer(const std::string& name);

    // The common end of a sign-in.
    bool SetPrefValues(int kind);
    void OnLoginSucceeds(const nlohmann::ordered_json& answer);
    void PostLoginSceneSwitch();
    // SetPrefValues, RecordUserInformation, then what the road keeps of the reply (`onStored`), then
    // PostLoginSceneSwitch; a reply that cannot be stored fails the sign-in with "UNKNOWN_ERROR" and the
    // start window, and nothing of it is kept.
    void FinishSignIn(int kind, const nlohmann::ordered_json& answer,
                      const std::function<void()>& onStored = {});
    void HandlePushNotificationSettings();

    // Windows.
    void WindowCtr(const std::string& windowName);
    void StartWindow() { WindowCtr("StartGame"); }
    void LoginWindow();
    void RegisterWindow() { WindowCtr("Register"); }
    void QuickLoginWindow();
    void ShowGoogleRegisterWindow(bool show);
    // Which window WindowCtr showed last ("" before any).
    const std::string& ShownWindow() const { return mShownWindow; }

    // Sign-in roads.
    void GoogleUserLogin();
    void DoGoogleRegister();
    void MakeQuickLoginCheckUUID(const std::string& uuid, bool triggeredByStartGameButton);
    void DoQuickLogin();
    void WeChatLogin(bool forceAuthLogin);
    void OnWeChatCode(const std::string& code);
    void DoWeChatRegister();
    void Login(const std::string& username, const std::string& password);
    void Register();
    void GenerateRandomeName(Platform::SceneObject* field);

    // The reconnect check.
    void MakeCheckDCRequest();
    void PlayerChoosesReconnect();
    void MakeReconnectCheckRequest();

    // What the player sees (tests and walks).
    bool ErrorShown() const;
    std::string ErrorText() const;
    bool SelectionShown() const;
    std::string SelectionText() const;
    HotPatchManager* HotPatch() const;

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override;
    std::string ControllerName() const override { return "LoginSceneManager"; }

private:
    using Request = std::shared_ptr<Platform::Net::HttpRequest>;
    using Verdict = std::shared_ptr<std::optional<HTTPValidateResult>>;
    // Sends and judges one request; the verdict lands in `out`.
    static Platform::Routine Send(Request request, Verdict out);
    static std::string InputValue(Platform::SceneObject* field);
    static void SetInputValue(Platform::SceneObject* field, const std::string& value);

    Platform::Routine CheckClientVersionRoutine();
    Platform::Routine GoogleRoutine();
    Platform::Routine GoogleRegisterRoutine(std::string name);
    Platform::Routine GoogleLoginRoutine(std::string userId);
    Platform::Routine QuickLoginCheckRoutine(std::string uuid, bool fromStartButton);
    Platform::Routine QuickLoginRegisterRoutine(std::string uuid, std::string name);
    Platform::Routine QuickLoginRoutine(std::string uuid);
    Platform::Routine UtcTimestampRoutine(std::shared_ptr<std::int64_t> timestamp);
    Platform::Routine WeChatGetUserInfoRoutine(std::string code);
    Platform::Routine WeChatSearchRoutine(std::string openId, std::string refreshToken, std::string name);
    Platform::Routine WeChatLoginRoutine(std::string openId, std::string authCode);
    Platform::Routine WeChatRegisterRoutine(std::string name);
    Platform::Routine LoginRoutine(std::string email, std::string password);
    Platform::Routine RegisterRoutine(std::string email, std::string password, std::string nickname);
    Platform::Routine CheckDCRoutine();
    Platform::Routine ReconnectRoutine();
    void ShowAgreement();
    void RefreshTexts();
    // The server popup: one item per server of the list, its drop-down's place, the chosen value.
    void FillServerPopup();
    void ShowChosenServer();
    bool PlatformIdentity(std::string& userId) const;

    std::string mShownWindow;
    std::string mChosenServer = "DEFAULT";
    bool mLanguagePopupStarted = false;
};

// The chat-platform bridge: its kept-alive object "QVWeChatManager01" receives the activity's answers.
class QVWeChatManager : public Platform::Component {
public:
    static constexpr const char* OBJECT_NAME = "QVWeChatManager01";
    static constexpr const char* INIT_STRING = "Successfully set receiver";
    static constexpr const char* LOGIN_RECEIVER = "OnGettingLoginResp";

    static QVWeChatManager& Instance();
    void SetMessageReceiver(const std::string& receiver);
    void WeChatLogin(bool forceAuthLogin);
    void OnGettingLoginResp(const std::string& message);
    bool OnMessage(std::string_view method, std::string_view payload) override;

    bool mForceAuthLogin = false;
    std::string current_receiver;
};

} // namespace PalaceClient
