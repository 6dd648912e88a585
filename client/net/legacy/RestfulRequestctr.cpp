/*
 * Builds the sign-in scene in code and runs its panel: a start button, a sign-in window, a
 * registration window and an error strip. BuildPanel creates the objects and wires the taps, and
 * WindowCtr decides which of them are visible. A submitted form goes through Post, which sends the
 * e-mail and a digest of the password, and the result comes back to OnAnswer if the panel still
 * exists. Success loads the main scene, while failure returns to a window and then raises an error
 * text. That order matters, because every window switch hides the error strip.
 */
#include "client/net/legacy/RestfulRequestctr.h"

#include <cctype>
#include <functional>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Platform::SceneObject;
using Platform::Gfx::Color;
namespace UI = Platform::UI;

namespace {

constexpr Color kNight{0.08f, 0.07f, 0.11f, 1};
constexpr Color kEdge{0.72f, 0.57f, 0.31f, 1};
constexpr Color kFace{0.17f, 0.13f, 0.19f, 0.97f};
constexpr Color kField{0.06f, 0.05f, 0.08f, 1};
constexpr Color kGold{0.95f, 0.80f, 0.46f, 1};
constexpr Color kIvory{0.96f, 0.93f, 0.86f, 1};
constexpr Color kButton{0.36f, 0.22f, 0.40f, 1};
constexpr Color kAlarm{0.62f, 0.14f, 0.17f, 1};

// One view of the panel: a child at a place, with a filled rectangle when a size is given, and a tap
// area when it is to take touches.
SceneObject* View(SceneObject* parent, const std::string& name, float x, float y, float width = 0,
                  float height = 0, Color colour = Color::Clear(), int depth = 0, bool touchable = false) {
    SceneObject* object = parent->CreateChild(name);
    object->SetLocalPosition({x, y, 0});
    // Without a width there is no sprite, only a placed object, which is how labels get an object
    // of their own.
    if (width > 0) {
        auto* face = object->AddComponent<UI::UISprite>();
        face->SetSize(width, height);
        face->mColor = colour;
        face->mDepth = depth;
    }
    // The tap area takes the same width and height as the face, so a touchable view needs both.
    if (touchable) {
        auto* area = object->AddComponent<UI::UICollider>();
        area->mWidth = width;
        area->mHeight = height;
    }
    return object;
}

UI::UILabel* Caption(SceneObject* parent, const std::string& name, float x, float y, const std::string& text,
                     int size, int depth, Color colour = kIvory) {
    auto* label = View(parent, name, x, y)->AddComponent<UI::UILabel>();
    label->SetFontSize(size);
    label->mColor = colour;
    label->mDepth = depth;
    label->SetText(text);
    return label;
}

// The caption lies one depth above the face so that it is drawn over it. BuildPanel finds it again
// by the child name "Label", so the two must change together.
SceneObject* Press(SceneObject* parent, const std::string& name, float x, float y, float width,
                   const std::string& text, std::function<void()> onClick, int depth, Color face = kButton) {
    SceneObject* object = View(parent, name, x, y, width, 92, face, depth, true);
    object->AddComponent<UI::UIButton>()->mOnClick.Add(std::move(onClick));
    Caption(object, "Label", 0, 0, text, 36, depth + 1);
    return object;
}

UI::UIInput* Entry(SceneObject* parent, const std::string& name, float y, const std::string& hint,
                   bool secret, int depth) {
    const float width = 640;
    SceneObject* object = View(parent, name, 0, y, width, 76, kField, depth, true);
    // The text starts 20 units inside the left edge, at -640 / 2 + 20 = -300. The pivot of 0 set
    // below makes it grow to the right from there.
    SceneObject* textObject = View(object, "Text", -width / 2 + 20, 0);
    auto* text = textObject->AddComponent<UI::UILabel>();
    text->SetFontSize(32);
    text->mPivotX = 0.0f;
    text->SetAlignment(Platform::Gfx::TextAlign::Left);
    text->mDepth = depth + 1;
    auto* input = object->AddComponent<UI::UIInput>();
    // A weak reference, so the input does not keep the text object alive.
    input->mLabelObject = textObject->Weak();
    input->mDefaultText = hint;
    input->mActiveColor = kIvory;
    input->mInputType = secret ? UI::UIInput::InputType::Password : UI::UIInput::InputType::Standard;
    return input;
}

SceneObject* Frame(SceneObject* parent, const std::string& name, float height, const std::string& title,
                   int depth) {
    // The window is 8 units larger than this face in both directions, which leaves a border of 4
    // units in the edge colour on each side.
    const float width = 900;
    // Below the heading, whatever the window's height.
    SceneObject* window = View(parent, name, 0, -40, width + 8, height + 8, kEdge, depth, true);
    View(window, "Face", 0, 0, width, height, kFace, depth + 1);
    // The title sits 60 units below the top edge of the face: a height of 560 puts it at 280 - 60
    // = 220.
    Caption(window, "Title", 0, height / 2 - 60, title, 44, depth + 2, kGold);
    return window;
}

bool IsHttps(const std::string& url) {
    const std::string prefix = "https://";
    if (url.size() <= prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The cast is needed because tolower is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
            return false;
    }
    return true;
}

Platform::SettingsStore* Stored() {
    return ClientEnvironment::Current().mStoredSettings;
}

// Skips a null object, so WindowCtr also works on a panel whose parts were not all assigned.
void Show(SceneObject* object, bool shown) {
    if (object)
        object->SetActive(shown);
}

} // namespace

// The static overload, which ties the scene to its build index and name; the one without
// parameters submits the registration form. The panel is built only when the scene is loaded.
void RestfulRequestctr::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(BUILD_INDEX, SCENE_NAME, [](Platform::Runtime& rt) { BuildPanel(rt); });
}

// Depths decide what covers what: background -10, heading -5, start button 0, shade 5, windows
// from 10 and the error strip at 30. The shade thus lies over the start button but under the
// windows and the strip.
RestfulRequestctr* RestfulRequestctr::BuildPanel(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<UI::UIPanel>();
    View(canvas, "Background", 0, 0, 4000, 2400, kNight, -10);
    Caption(canvas, "Heading", 0, 420, "Palace Court", 72, -5, kGold);

    SceneObject* communication = runtime.CreateObject("Communication");
    auto* panel = communication->AddComponent<RestfulRequestctr>();
    // The addresses come with the view: the REST server's sign-in and registration.
    panel->login_url = WordParser::Instance().getUrl("login");
    panel->register_url = WordParser::Instance().getUrl("register");

    // The taps hold a plain pointer to the panel, which sits on another object than the canvas, so
    // the panel must live at least as long as these buttons.
    panel->StartGameButton = Press(
        canvas, "StartGameButton", 0, -300, 420, "Start", [panel] { panel->StartGame(); }, 0, kGold);
    // Press gives captions the ivory colour, which is changed here to the dark one to stand out on
    // the gold face.
    if (auto* label = panel->StartGameButton->FindChild("Label")->GetComponent<UI::UILabel>())
        label->mColor = kNight;

    panel->ShaderBkg = View(canvas, "ShaderBkg", 0, 0, 4000, 2400, Color{0, 0, 0, 0.55f}, 5, true);

    // Both windows are built here, and their visibility is left to Start, which leaves only the
    // start button showing.
    SceneObject* login = Frame(canvas, "LoginMain", 560, "Sign in", 10);
    panel->LoginMain = login;
    panel->usernameLabel = Entry(login, "UserName", 110, "E-mail", false, 13);
    panel->passwordLabel = Entry(login, "Password", 10, "Password", true, 13);
    Press(
        login, "LoginButton", -170, -160, 300, "Sign in", [panel] { panel->Login(); }, 13);
    Press(
        login, "ToRegisterButton", 170, -160, 300, "Register", [panel] { panel->RegisterWindow(); }, 13);

    SceneObject* registration = Frame(canvas, "RegisterMain", 620, "Register", 10);
    panel->RegisterMain = registration;
    panel->registerUsernameLabel = Entry(registration, "UserName", 150, "E-mail", false, 13);
    panel->registerPasswordLabel = Entry(registration, "Password", 50, "Password", true, 13);
    panel->registerEnsurePasswordLabel =
        Entry(registration, "EnsurePassword", -50, "Password again", true, 13);
    Press(
        registration, "RegisterButton", -170, -200, 300, "Register", [panel] { panel->Register(); }, 13);
    Press(
        registration, "BackButton", 170, -200, 300, "Back", [panel] { panel->LoginWindow(); }, 13);

    SceneObject* notice = View(canvas, "ErrorNotice", 0, -440, 700, 100, kAlarm, 30, true);
    panel->ErrorNotice = notice;
    SceneObject* messageObject = View(notice, "ErrorMessage", 0, 0);
    auto* message = messageObject->AddComponent<UI::UILabel>();
    message->SetFontSize(38);
    message->mColor = kIvory;
    message->mDepth = 31;
    // Serves as the way to set the text: ErrorDiaCtr calls SetValue on it, and the label object
    // linked below displays the result.
    panel->ErrorMessage = notice->AddComponent<UI::UIInput>();
    panel->ErrorMessage->mLabelObject = messageObject->Weak();
    // A tap on the strip hides only the strip; the window behind it stays as it was.
    notice->AddComponent<UI::UIButton>()->mOnClick.Add([notice] { notice->SetActive(false); });
    return panel;
}

void RestfulRequestctr::Start() {
    WindowCtr("StartGame", 0);
}

// A known name shows one of the three views and hides the other two. An unknown name leaves them
// unchanged, but the shade and the error strip are still updated.
void RestfulRequestctr::WindowCtr(const std::string& WindowName, int ifWithShader) {
    if (WindowName == "Login") {
        Show(LoginMain, true);
        Show(RegisterMain, false);
        Show(StartGameButton, false);
    } else if (WindowName == "StartGame") {
        Show(LoginMain, false);
        Show(RegisterMain, false);
        Show(StartGameButton, true);
    } else if (WindowName == "Register") {
        Show(RegisterMain, true);
        Show(LoginMain, false);
        Show(StartGameButton, false);
    }
    // Only the value 1 shows the shade. A call with 0 therefore also takes down the shade that
    // Login or Register raised while waiting.
    Show(ShaderBkg, ifWithShader == 1);
    Show(ErrorNotice, false);
}

// Maps a short key to the text shown. An unknown key returns before the strip is touched, so an
// earlier error stays visible.
void RestfulRequestctr::ErrorDiaCtr(const std::string& errorType) {
    std::string text;
    if (errorType == "PwdNotSame")
        text = "输入的密码不同";
    else if (errorType == "LoginFail")
        text = "登录失败";
    else if (errorType == "RegisterFail")
        text = "注册失败";
    else if (errorType == "ConnectFail")
        text = "网络连接错误";
    else
        return;
    if (ErrorMessage)
        ErrorMessage->SetValue(text);
    Show(ErrorNotice, true);
}

// False means that nothing was sent, and the caller has to show the error. True means only that
// the request was handed over; its outcome arrives later in OnAnswer.
bool RestfulRequestctr::Post(Form form, const std::string& url, const std::string& email,
                             const std::string& password) {
    // The panel once posted the typed password to whatever address its view carried; it now sends
    // the digest, and only over a verified secure connection.
    if (!IsHttps(url)) {
        QVLogger::Error("The panel posts only to https addresses, not to " + url);
        return false;
    }
    auto request = Platform::Net::HttpRequest::Post(url);
    request->AddField("email", email);
    request->AddField("password", HTTPRequestGenerator::GetMD5(password));
    // The request can outlast the scene. The weak pointer lets the answer be dropped once the
    // panel is gone, without keeping the panel alive. It needs the panel to be owned by a shared
    // pointer.
    std::weak_ptr<RestfulRequestctr> weak = std::static_pointer_cast<RestfulRequestctr>(shared_from_this());
    // A request the HTTP client refuses ends in Error, which its completion reports like any failure.
    HTTPRequestDoll::Instance().Client().Send(request, [weak, form, email](Platform::Net::HttpRequest& done) {
        if (auto alive = weak.lock())
            alive->OnAnswer(form, done, email);
    });
    return true;
}

// Leads back to the sign-in window on a connection failure, whichever form was sent. A refused
// answer returns to the form it came from.
void RestfulRequestctr::OnAnswer(Form form, Platform::Net::HttpRequest& done, const std::string& email) {
    if (done.State() != Platform::Net::RequestState::Finished) {
        QVLogger::Error("fail to request..." + done.ErrorText());
        LoginWindow();
        ErrorDiaCtr("ConnectFail");
        return;
    }
    // Parsing without exceptions gives a discarded value for a malformed body, which then counts
    // as a refusal. The checks below must keep their order, because reading a missing key from a
    // const object is undefined.
    const nlohmann::ordered_json answer = nlohmann::ordered_json::parse(done.Response().Body, nullptr, false);
    const bool success = answer.is_object() && answer.contains("result") && answer["result"].is_string() &&
                         answer["result"].get<std::string>() == "success";
    if (success) {
        // A registration stores the address only once the server has accepted it, while Login
        // stores it before sending.
        if (form == Form::Register) {
            if (Platform::SettingsStore* stored = Stored())
                stored->SetString("userName", email);
        }
        GetRuntime().Scenes().LoadScene("mainScene");
        return;
    }
    if (form == Form::Login) {
        LoginWindow();
        ErrorDiaCtr("LoginFail");
    } else {
        RegisterWindow();
        ErrorDiaCtr("RegisterFail");
    }
}

// Storing the name first has a use on failure: LoginWindow refills the field from the setting, so
// the address just typed is still there.
void RestfulRequestctr::Login() {
    const std::string email = usernameLabel ? usernameLabel->Value() : std::string();
    // The user name is remembered; the password is neither stored nor logged.
    if (Platform::SettingsStore* stored = Stored())
        stored->SetString("userName", email);
    if (!Post(Form::Login, login_url, email, passwordLabel ? passwordLabel->Value() : std::string())) {
        LoginWindow();
        ErrorDiaCtr("ConnectFail");
        return;
    }
    // Stays up while the answer is awaited, until a window switch in OnAnswer hides it or the main
    // scene is loaded.
    Show(ShaderBkg, true);
}

void RestfulRequestctr::StartGame() {
    Show(StartGameButton, false);
    LoginWindow();
}

// Without a stored name the field is left alone, so text already typed there is not erased.
void RestfulRequestctr::FillStoredUserName() {
    Platform::SettingsStore* stored = Stored();
    if (stored && usernameLabel && stored->HasKey("userName"))
        usernameLabel->SetValue(stored->GetString("userName"));
}

// The single way back to sign-in, used by the start button, the back button and the failure paths,
// so each of them gets the stored name filled in.
void RestfulRequestctr::LoginWindow() {
    WindowCtr("Login", 0);
    FillStoredUserName();
}

void RestfulRequestctr::RegisterWindow() {
    WindowCtr("Register", 0);
}

void RestfulRequestctr::Register() {
    const std::string password = registerPasswordLabel ? registerPasswordLabel->Value() : std::string();
    const std::string again =
        registerEnsurePasswordLabel ? registerEnsurePasswordLabel->Value() : std::string();
    // Compared before anything is sent. The error is raised without a window switch, so the
    // registration form stays open for another try.
    if (password != again) {
        ErrorDiaCtr("PwdNotSame");
        return;
    }
    const std::string email = registerUsernameLabel ? registerUsernameLabel->Value() : std::string();
    // A refused address is a setup problem rather than a typing error, so this reports a
    // connection failure from the sign-in window, as Login does.
    if (!Post(Form::Register, register_url, email, password)) {
        LoginWindow();
        ErrorDiaCtr("ConnectFail");
        return;
    }
    Show(ShaderBkg, true);
}

} // namespace PalaceClient
