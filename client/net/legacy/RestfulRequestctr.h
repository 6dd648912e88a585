#pragma once

#include <memory>
#include <string>

#include "platform/scene/Component.h"

namespace Platform {
class Runtime;
class SceneObject;
namespace Net {
class HttpRequest;
}
namespace UI {
class UIInput;
}
} // namespace Platform

namespace PalaceClient {

// The prototype sign-in panel: a start button, a login window and a register window that post to
// the addresses set on the panel's view template. It sends the password's digest, never the typed
// password, and only to https addresses. Nothing in the live client reaches it.
class RestfulRequestctr : public Platform::Component {
public:
    static constexpr const char* SCENE_NAME = "restfulRequestPanel";
    static constexpr int BUILD_INDEX = 30;

    // Registers the panel's scene (the view template with this component wired to it).
    static void Register(Platform::Runtime& runtime);
    // Builds the panel's view under a new root object and returns its component.
    static RestfulRequestctr* BuildPanel(Platform::Runtime& runtime);

    void WindowCtr(const std::string& WindowName, int ifWithShader);
    void ErrorDiaCtr(const std::string& errorType);
    void Login();
    void StartGame();
    void LoginWindow();
    void RegisterWindow();
    void Register();

    // Set on the view template.
    Platform::UI::UIInput* usernameLabel = nullptr;
    Platform::UI::UIInput* passwordLabel = nullptr;
    Platform::UI::UIInput* registerUsernameLabel = nullptr;
    Platform::UI::UIInput* registerPasswordLabel = nullptr;
    Platform::UI::UIInput* registerEnsurePasswordLabel = nullptr;
    Platform::UI::UIInput* ErrorMessage = nullptr;
    Platform::SceneObject* LoginMain = nullptr;
    Platform::SceneObject* StartGameButton = nullptr;
    Platform::SceneObject* ShaderBkg = nullptr;
    Platform::SceneObject* RegisterMain = nullptr;
    Platform::SceneObject* ErrorNotice = nullptr;
    std::string login_url;
    std::string register_url;

protected:
    void Start() override;

private:
    enum class Form { Login, Register };
    // Posts email and the password digest; false (nothing sent) when the address is not https.
    bool Post(Form form, const std::string& url, const std::string& email, const std::string& password);
    void OnAnswer(Form form, Platform::Net::HttpRequest& done, const std::string& email);
    void FillStoredUserName();
};

} // namespace PalaceClient
