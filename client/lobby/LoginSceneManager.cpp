/*
 * Runs the login scene from building its objects to the switch to the guide or main scene.
 * Start-up passes through the settings and start-up tables, the user agreement, the version check,
 * the resource check with its possible download, the text tables and the platform sign-in, which
 * brings up the start button. The sign-in paths run mostly as routines that send a request, judge
 * the answer and start the next routine, until FinishSignIn stores the answer and leaves the
 * scene. They share ifRegister, which picks the next scene, and LoadUrl, which must set the server
 * address before a path's first request. Callbacks from outside reach the live scene through a
 * static pointer.
 */
#include "client/lobby/LoginSceneManager.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientCallsOut.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/DevProdSwitch.h"
#include "client/foundation/HotPatchManager.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/TaskManager.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/LoginServices.h"
#include "client/lobby/LoginViews.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/MetricsSyncCtr.h"
#include "client/net/PoolingCtr.h"
#include "client/net/RemoteManagers.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/ActivityBridge.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopupList.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;

// Set when the scene starts and cleared when it is destroyed. The static sign-in callbacks and the
// calls-out object test it before use, because their calls can arrive while no login scene is
// alive.
LoginSceneManager* LoginSceneManager::mLoginSceneManager = nullptr;

namespace {

// The login scene's part of the calls the foundation makes: the hot patch's size question and its
// notices reach the live login scene; every other call goes on to whatever was installed before.
class LoginCallsOut : public IClientCallsOut {
public:
    // The object that was installed before this one, and the target of the calls the login scene
    // does not answer itself. It is not owned here, so it must stay alive as long as calls are
    // forwarded to it.
    IClientCallsOut* mNext = nullptr;
    IClientCallsOut& Next() { return mNext ? *mNext : CallsOut(); }

    std::string ActiveSceneName() override {
        if (Platform::Runtime* runtime = Platform::Runtime::Current())
            return runtime->Scenes().ActiveScene().mName;
        return Next().ActiveSceneName();
    }
    void SwitchToLoginScene() override { SceneControllerBase::SwitchToLoginScene(); }
    // Brings the size found by the hot-patch manager back to the scene that asked for the check.
    // With no login scene alive the answer is dropped, and start-up is not carried on from here.
    void PostResourcesCheck(float megabytes) override {
        if (LoginSceneManager::mLoginSceneManager)
            LoginSceneManager::mLoginSceneManager->PostResourcesCheck(megabytes);
    }
    void ShowErrorNotice(const std::string& text) override {
        if (LoginSceneManager::mLoginSceneManager)
            LoginSceneManager::mLoginSceneManager->DisplayErrorMessage(text);
    }
    void SetHotPatchNotice(const std::string& text) override { Next().SetHotPatchNotice(text); }
    // The earlier receiver gets the progress first, so it is informed even when there is no login
    // scene. The scene's own label is looked up by its path and shows the text without the
    // fraction; if the path or its label component is missing, that step is skipped.
    void SetHotPatchProgress(const std::string& text, float fraction) override {
        Next().SetHotPatchProgress(text, fraction);
        if (LoginSceneManager* scene = LoginSceneManager::mLoginSceneManager) {
            if (SceneObject* label = scene->Object().GetRuntime().Find("Canvas/Loading/Label")) {
                if (auto* text_ = label->GetComponent<Platform::UI::UILabel>())
                    text_->SetText("Downloading " + text);
            }
        }
    }
    void ShowHotPatchDialog(bool shown) override {
        Next().ShowHotPatchDialog(shown);
        if (LoginSceneManager::mLoginSceneManager)
            LoginSceneManager::mLoginSceneManager->Dialogs().ShowLoading(shown);
    }
    void SetDiagnosticsToken(const std::string& token) override { Next().SetDiagnosticsToken(token); }
    void GetItemList(std::function<void(const std::vector<Item>&)> onSuccess) override {
        Next().GetItemList(std::move(onSuccess));
    }
    void MakeUpdateCardGroupRequest(const std::string& uuid, const std::string& cardsJson) override {
        Next().MakeUpdateCardGroupRequest(uuid, cardsJson);
    }
};

// A single function-local object, made on first use and kept until the program ends. The pointer
// given to InstallCallsOut therefore stays good after a login scene is gone and another one
// starts.
LoginCallsOut& TheCallsOut() {
    static LoginCallsOut callsOut;
    return callsOut;
}

void InstallLoginCallsOut() {
    LoginCallsOut& mine = TheCallsOut();
    IClientCallsOut& current = CallsOut();
    // The login scene can start several times in one run. Without this test a second start would
    // make the object its own mNext, and each forwarded call would then call itself without end.
    if (&current == &mine)
        return;
    mine.mNext = &current;
    InstallCallsOut(&mine);
}

std::string Translate(const std::string& key) {
    return WordParser::Instance().getText(key);
}

// Accepts null, so callers may pass a view that was not built without checking it first.
void Show(SceneObject* object, bool shown) {
    if (object)
        object->SetActive(shown);
}

// The text the answer's member holds, or nothing when it is absent or not a text.
std::optional<std::string> TextMember(const Json* answer, const char* key) {
    // The object and member tests must come before the lookup, because indexing a const JSON
    // object with a missing key is undefined. A member of another type also counts as absent: an
    // "exist" of JSON true gives nothing, while the text "true" is returned.
    if (answer && answer->is_object() && answer->contains(key) && (*answer)[key].is_string())
        return (*answer)[key].get<std::string>();
    return std::nullopt;
}

// Prefers the parsed answer and falls back to the raw text, so an answer that was no JSON can
// still be shown in an error.
std::string AnswerText(const HTTPValidateResult& verdict) {
    return verdict.ResponseJson() ? verdict.ResponseJson()->dump() : verdict.ResponseAsString();
}

} // namespace

// ---- Scene building -------------------------------------------------------------------------------

void LoginSceneManager::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::LOGIN, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

// Creates the object tree and stores the parts that the methods need later in the
// LoginSceneManager component, which is made early because the button handlers capture it. Several
// objects are found again by name or path, such as "Communication", "HotPatchManager" and the
// agreement's content, so a rename here must be matched in those lookups. Depths rise from the
// background below zero through the windows at 20 to the dialogs at 60 and above.
void LoginSceneManager::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("Communication");
    auto* self = communication->AddComponent<LoginSceneManager>();

    // Background: night sky, a palace silhouette, the title, a fan of court cards; its controller moves
    // the title and the cards away while a sign-in window is open.
    SceneObject* background = Node(canvas, "Background", 0, 0);
    Rect(background, 4000, 2400, Palette::Night, -20);
    SceneObject* hall = Node(background, "Hall", 0, -330);
    Rect(hall, 1500, 260, Platform::Gfx::Color{0.20f, 0.10f, 0.12f, 1}, -18);
    SceneObject* roof = Node(background, "Roof", 0, -170);
    Rect(roof, 1700, 60, Platform::Gfx::Color{0.45f, 0.16f, 0.14f, 1}, -17);
    auto* bg = background->AddComponent<LoginBgCtr>();

    SceneObject* cards = Node(background, "BackgroundCard", 0, 0);
    const struct {
        float mX, mY, mAngle;
        Platform::Gfx::Color mFace;
    } fan[] = {{-700, -60, 14, Palette::Crimson},
               {-560, -20, 4, Palette::Jade},
               {560, -20, -4, Palette::Plum},
               {700, -60, -14, Palette::Crimson}};
    int cardNumber = 0;
    // Positions and angles mirror each other around the middle: the card at x -700 is turned by 14
    // and the one at 700 by -14. The edge of 190 by 270 leaves a rim of 8 units around the 174 by
    // 254 face, and the three layers take depths -16 to -14.
    for (const auto& card : fan) {
        SceneObject* view = Node(cards, "Card" + std::to_string(++cardNumber), card.mX, card.mY);
        view->SetLocalRotation(card.mAngle);
        Rect(view, 190, 270, Palette::PanelEdge, -16);
        SceneObject* face = Node(view, "Face", 0, 0);
        Rect(face, 174, 254, card.mFace, -15);
        Text(view, "Mark", 0, 0, "\u5bab", 80, -14, Palette::Gold);
    }
    // Prepares a slide of 700 units downwards, but leaves the tween disabled so that the cards
    // stay in place when the scene opens. The controller receives the object that carries it
    // through BackgroundCard.
    auto* slide = cards->AddComponent<Platform::UI::TweenPosition>();
    slide->mFrom = {0, 0, 0};
    slide->mTo = {0, -700, 0};
    slide->mDuration = 0.3f;
    slide->mEase = Platform::UI::UIEase::EaseIn;
    slide->SetEnabled(false);
    bg->BackgroundCard = cards;

    SceneObject* logo = Node(background, "Logo", 0, 300);
    // A widget of no size: its alpha fades the title and subtitle under it.
    Rect(logo, 0, 0, Palette::Ivory, -11);
    Text(logo, "Title", 0, 0, "Palace Court", 110, -10, Palette::Gold);
    Text(logo, "Subtitle", 0, -90, "a game of the inner court", 36, -10, Palette::Muted);
    auto* fade = logo->AddComponent<Platform::UI::TweenAlpha>();
    fade->mFrom = 1;
    fade->mTo = 0;
    fade->mDuration = 0.25f;
    fade->SetEnabled(false);
    bg->BackgroundLogo = logo;

    // The counterpart of the large logo: it starts with alpha 0 and its tween runs from 0 to 1,
    // while the large one fades from 1 to 0 in the same quarter of a second. The rectangle of no
    // size again carries the alpha for the text below it.
    SceneObject* smallLogo = Node(background, "SmallLogo", -560, 470);
    Rect(smallLogo, 0, 0, Platform::Gfx::Color{1, 1, 1, 0}, -11);
    Text(smallLogo, "Title", 0, 0, "Palace Court", 46, -10, Palette::Gold);
    auto* appear = smallLogo->AddComponent<Platform::UI::TweenAlpha>();
    appear->mFrom = 0;
    appear->mTo = 1;
    appear->mDuration = 0.25f;
    appear->SetEnabled(false);
    bg->BackgroundSmallLogo = smallLogo;

    // A black plate that starts fully transparent. Depth -9 lies above the background's pieces,
    // whose highest is -10, and below the controls, which start at 5, so its tween to 0.45 darkens
    // the scenery but not the windows.
    SceneObject* plate = Node(background, "DialogBg", 0, 0);
    Rect(plate, 4000, 2400, Platform::Gfx::Color{0, 0, 0, 0}, -9);
    auto* dim = plate->AddComponent<Platform::UI::TweenAlpha>();
    dim->mFrom = 0;
    dim->mTo = 0.45f;
    dim->mDuration = 0.25f;
    dim->SetEnabled(false);
    bg->DialogBg = plate;
    self->Background = background;

    self->versionLabel = &Text(canvas, "VersionLabel", -620, -500, "", 26, 5, Palette::Muted)->Object();
    auto* language = Popup(canvas, "LanguageSelectionPopupList", 560, 480, 300);
    self->LanguageSelectionPopupList = &language->Object();
    // The handler is attached before the list has items, so setting the value from code can reach
    // it as well; mLanguagePopupStarted tells that case from a player's choice.
    language->mOnChange.Add([self, language] { self->UpdateLanguagePreference(language->Value()); });

    // Development-only: the server choice.
    SceneObject* devOnly = Node(canvas, "DevOnly", 0, 0);
    self->DevOnly = devOnly;
    Text(devOnly, "ServerCaption", 350, 395, "Server", 28, 5, Palette::Muted);
    auto* server = Popup(devOnly, "ServerSelection", 560, 395, 300);
    server->mBackground = Palette::Field;
    server->mHighlight = Palette::Jade;
    self->ServerSelection = &server->Object();
    server->Object().AddComponent<LoginSelectorInput>()->targetX = 0;
    server->mOnChange.Add([self, server] { self->ChooseServer(server->Value()); });

    // The start button and the change-account button.
    auto* start = Button(
        canvas, "StartGameButton", 0, -120, 520, 120, "Start", [self] { self->StartGame(); }, 10,
        Palette::Crimson);
    self->StartGameButton = &start->Object();
    // Stays hidden until the platform sign-in succeeds and OnAuthenticationFinish opens the
    // "StartGame" view.
    self->StartGameButton->SetActive(false);
    auto* change = Button(
        canvas, "ChangeAccountButton", 0, -270, 360, 76, "Change account", [self] { self->LoginWindow(); },
        10, Palette::Plum);
    self->ChangeAccountButton = &change->Object();

    // Account sign-in.
    SceneObject* login = Window(canvas, "LoginMain", 0, -40, 980, 620, "Sign in", 20);
    self->LoginMain = login;
    self->usernameLabel = &Field(login, "Email", 0, 110, 760, "E-mail address", false, 23)->Object();
    self->passwordLabel = &Field(login, "Password", 0, 10, 760, "Password", true, 23)->Object();
    // The two empty arguments make Login read the address and password from this window's fields
    // at the time of the click.
    Button(
        login, "SignIn", -250, -110, 300, 96, "Sign in", [self] { self->Login("", ""); }, 23,
        Palette::Crimson);
    Button(
        login, "Register", 100, -110, 300, 96, "Register", [self] { self->RegisterWindow(); }, 23,
        Palette::Plum);
    Button(
        login, "Guest", 0, -230, 440, 80, "Play as guest", [self] { self->QuickLoginWindow(); }, 23,
        Palette::Jade);
    Button(
        login, "Close", 400, 220, 110, 70, "Back", [self] { self->StartWindow(); }, 23, Palette::Plum);

    // E-mail registration.
    SceneObject* reg = Window(canvas, "RegisterMain", 0, -20, 980, 760, "New account", 20);
    self->RegisterMain = reg;
    self->registerUsernameLabel = &Field(reg, "Email", 0, 200, 760, "E-mail address", false, 23)->Object();
    self->registerUserNicknameLabel = &Field(reg, "Nickname", 0, 105, 760, "Nickname", false, 23)->Object();
    self->registerPasswordLabel =
        &Field(reg, "Password", 0, 10, 760, "Password (8 or more)", true, 23)->Object();
    self->registerEnsurePasswordLabel =
        &Field(reg, "PasswordAgain", 0, -85, 760, "Password again", true, 23)->Object();
    Button(
        reg, "Confirm", -180, -250, 320, 96, "Register", [self] { self->Register(); }, 23, Palette::Crimson);
    Button(
        reg, "Back", 180, -250, 320, 96, "Back", [self] { self->LoginWindow(); }, 23, Palette::Plum);

    // A registration window with a name field, a random name and a confirm button.
    auto nameWindow = [&](const std::string& name, const std::string& title, SceneObject*& window,
                          SceneObject*& field, std::function<void()> confirm) {
        // The window and field are references to the scene's members, so these assignments fill
        // them directly. The dice handler gets its own copy of the field pointer, because it runs
        // long after this function has returned.
        window = Window(canvas, name, 0, -40, 900, 520, title, 20);
        field = &Field(window, "Name", -70, 40, 620, "Player name", false, 23)->Object();
        SceneObject* nameField = field;
        Button(
            window, "Random", 330, 40, 150, 76, "Dice",
            [self, nameField] { self->GenerateRandomeName(nameField); }, 23, Palette::Jade);
        Button(window, "Confirm", -170, -150, 300, 96, "Confirm", std::move(confirm), 23, Palette::Crimson);
        Button(
            window, "Back", 170, -150, 300, 96, "Back", [self] { self->StartWindow(); }, 23, Palette::Plum);
        window->SetActive(false);
    };
    nameWindow("QuickLogin", "Guest account", self->QuickLogin, self->quickLogiUserNameLabel,
               [self] { self->DoQuickLogin(); });
    nameWindow("WeChatLoginWindow", "Chat account", self->WeChatLoginWindow, self->WeChatLoginUserNameLabel,
               [self] { self->DoWeChatRegister(); });
    nameWindow("GoogleRegisterWindow", "Platform account", self->GoogleRegisterWindow,
               self->GoogleUserNameLabel, [self] { self->DoGoogleRegister(); });
    nameWindow("SteamRegisterWindow", "Steam account", self->SteamRegisterWindow, self->SteamUserNameLabel,
               {});
    nameWindow("GameCenterRegisterWindow", "Game Center account", self->GameCenterRegisterWindow,
               self->GameCenterUserNameLabel, {});
    login->SetActive(false);
    reg->SetActive(false);
    // These are the eight views WindowCtr can switch between. Each needs its opening tween before
    // the first switch, because WindowCtr fetches the tween from the view and plays or resets it.
    for (SceneObject* window :
         {self->StartGameButton, login, reg, self->QuickLogin, self->WeChatLoginWindow,
          self->GoogleRegisterWindow, self->SteamRegisterWindow, self->GameCenterRegisterWindow})
        AddOpeningTween(*window);

    // The user agreement.
    SceneObject* agreement = Blocker(canvas, "UserAgreement", 60);
    SceneObject* display = Window(agreement, "UserAgreementDisplay", 0, 20, 1300, 860, "User agreement", 61);
    SceneObject* labelRoot = Node(display, "UserAgreementLabel", 0, 10);
    SceneObject* scroll = Node(labelRoot, "scroll_view", 0, 0);
    auto* panel = scroll->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = 62;
    // The visible area is 1160 by 560 around the middle, so its left edge is at -580 and its top
    // at 280. The grid at -570, 270 leaves a margin of 10 units, and text wrapped at 1120 ends at
    // 550, which is 30 short of the right edge. The pivot at the top left makes longer text grow
    // downwards from that corner.
    panel->SetClipRegion(0, 0, 1160, 560);
    auto* view = scroll->AddComponent<Platform::UI::UIScrollView>();
    view->mMovement = Platform::UI::UIScrollView::Movement::Vertical;
    SceneObject* grid = Node(scroll, "uigrid", -570, 270);
    auto* content = Text(grid, "content", 0, 0, "", 30, 63, Palette::Ivory, 1120);
    content->mPivotX = 0.0f;
    content->mPivotY = 1.0f;
    content->SetAlignment(Platform::Gfx::TextAlign::Left);
    content->Object().AddComponent<Platform::UI::UICollider>()->mWidth = 1160;
    content->Object().GetComponent<Platform::UI::UICollider>()->mHeight = 560;
    content->Object().AddComponent<Platform::UI::UIDragScrollView>();
    SceneObject* bar = Node(labelRoot, "ScrollBar", 600, 0);
    Rect(bar, 14, 560, Palette::Field, 63);
    auto* yes = Node(display, "button_yes", -220, -360);
    Button(
        yes, "button", 0, 0, 340, 96, "Accept", [self] { self->agreeUserAgreement(); }, 63, Palette::Crimson);
    auto* no = Node(display, "button_no", 220, -360);
    Button(
        no, "button", 0, 0, 340, 96, "Decline", [self] { self->disagreeUserAgreement(); }, 63, Palette::Plum);
    agreement->SetActive(false);
    self->UserAgreement = agreement;

    // The error dialog and the yes/no selection dialog.
    SceneObject* error = Blocker(canvas, "ErrorNoticeDialog", 80);
    SceneObject* errorWindow = Window(error, "Window", 0, 0, 1000, 480, "", 81);
    self->ErrorMessage = &Text(errorWindow, "ErrorMessage", 0, 50, "", 36, 83, Palette::Ivory, 880)->Object();
    Button(
        errorWindow, "Close", 0, -150, 360, 96, "OK", [self] { self->CloseErrorMessageDialog(); }, 83,
        Palette::Jade);
    error->SetActive(false);
    self->ErrorNoticeDialog = error;

    SceneObject* select = Blocker(canvas, "PlayerSelectDialog", 85);
    SceneObject* selectWindow = Window(select, "Window", 0, 0, 1000, 480, "", 86);
    self->PlayerSelectDialogLabel =
        &Text(selectWindow, "Label", 0, 50, "", 36, 88, Palette::Ivory, 880)->Object();
    Button(
        selectWindow, "Yes", -220, -150, 340, 96, "Yes", [self] { self->OnSelectionYesClicked(); }, 88,
        Palette::Jade);
    Button(
        selectWindow, "No", 220, -150, 340, 96, "No", [self] { self->OnSelectionNoClicked(); }, 88,
        Palette::Plum);
    select->SetActive(false);
    self->PlayerSelectDialog = select;

    // Depth 100 lies above the agreement at 60, the error dialog at 80 and the selection dialog at
    // 85. A loading view left open would therefore cover an error, which is why
    // DisplayErrorMessage ends the loading first.
    self->mDialogs.Build(canvas, 100);

    // The scene's hot-patch manager and its development-only objects.
    SceneObject* hotPatch = runtime.CreateObject("HotPatchManager");
    hotPatch->AddComponent<HotPatchManager>();
    auto* devSwitch = communication->AddComponent<DevProdSwitch>();
    // The path must match the "DevOnly" node built under the canvas above, which holds the server
    // choice and its caption.
    devSwitch->ObjectsNeedCheck = {"Canvas/DevOnly"};
}

// ---- Life cycle -----------------------------------------------------------------------------------

void LoginSceneManager::StartInternal() {
    // The static pointer and the calls-out object are set up before Initialize, because the
    // start-up it begins gets its resource check answer back through both of them.
    mLoginSceneManager = this;
    InstallLoginCallsOut();
    CheckLoginStatus();
    Initialize();
    StartBackgroundMusic();
}

void LoginSceneManager::OnDestroyInternal() {
    // A newer login scene may already have put itself here by the time the old one is destroyed.
    // The comparison keeps the old scene from clearing the new one's pointer.
    if (mLoginSceneManager == this)
        mLoginSceneManager = nullptr;
}

// Looks the manager up on each call instead of keeping a pointer. The result is null when the
// object or its component is missing, and callers must handle that.
HotPatchManager* LoginSceneManager::HotPatch() const {
    SceneObject* object = Object().GetRuntime().Find("HotPatchManager");
    return object ? object->GetComponent<HotPatchManager>() : nullptr;
}

// Takes the scene as far as the agreement or the version check. The two reads fail differently:
// unreadable settings are logged and start-up goes on, whereas unreadable start-up tables show an
// error and end it here, so that neither of the two later steps is reached.
void LoginSceneManager::Initialize() {
    Platform::Runtime& runtime = Object().GetRuntime();
    runtime.Clock().SetTargetFrameRate(120);
    OnLoadingStart(true, false);
    CloseErrorMessageDialog();
    CloseSelectionDialog();
    try {
        GameplayEngine::QVSettings::InitFromSettings();
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string("The settings could not be read: ") + failure.what());
    }
    LoadCtr::Instance()->InitSettings();
    WordParser& words = WordParser::Instance();
    try {
        words.loadInitString();
    } catch (const std::exception& failure) {
        DisplayErrorMessage(std::string("The start-up tables could not be read: ") + failure.what());
        return;
    }
    if (auto mismatch = BuildFlavour::CheckModeFile())
        QVLogger::Error(*mismatch);
    RefreshTexts();
    // The stored flag is 0 until the player accepts, and agreeUserAgreement sets it to 1. Later
    // starts then skip the dialog, and both ways meet again in CheckClientVersion.
    if (Stored::GetInt("userAgreement", 0) != 0) {
        CheckClientVersion();
        return;
    }
    ShowAgreement();
}

// Runs twice in a normal start: after the start-up tables and again once the full text tables are
// loaded. It therefore rebuilds the language list from empty instead of adding to it, which would
// double the entries on the second run.
void LoginSceneManager::RefreshTexts() {
    WordParser& words = WordParser::Instance();
    if (versionLabel) {
        if (auto* label = versionLabel->GetComponent<Platform::UI::UILabel>())
            label->SetText("Version " + words.VersionString());
    }
    if (auto* popup = LanguageSelectionPopupList
                          ? LanguageSelectionPopupList->GetComponent<Platform::UI::UIPopupList>()
                          : nullptr) {
        // The list is filled and its value set before it counts as started, so filling it is no choice.
        mLanguagePopupStarted = false;
        popup->mItems.clear();
        for (const auto& [code, displayName] : words.GetSupportedLanguages())
            popup->mItems.push_back(displayName);
        popup->SetValue(words.ConvertLanguageToDisplayName(words.GetCurrentLanguage()));
    }
    mLanguagePopupStarted = true;
}

// Closes the list before its items are replaced, so no open list shows the old ones. The
// selector's target depends on the number of servers and is worked out again with each filling,
// and the current choice is shown last, when the items exist.
void LoginSceneManager::FillServerPopup() {
    auto* popup = ServerSelection ? ServerSelection->GetComponent<Platform::UI::UIPopupList>() : nullptr;
    if (popup == nullptr)
        return;
    const auto& servers = WordParser::Instance().getServerList();
    popup->Close();
    popup->mItems.clear();
    for (const auto& [name, url] : servers)
        popup->mItems.push_back(name);
    if (auto* selector = ServerSelection->GetComponent<LoginSelectorInput>())
        selector->targetY = LoginSelectorInput::TargetYFor(static_cast<int>(servers.size()));
    ShowChosenServer();
}

void LoginSceneManager::ShowChosenServer() {
    auto* popup = ServerSelection ? ServerSelection->GetComponent<Platform::UI::UIPopupList>() : nullptr;
    if (popup == nullptr)
        return;
    // The value is set before the label is overwritten, since the popup shows its value in that
    // same label and would otherwise replace "local". The popup's value itself remains the chosen
    // server's name. If setting it triggers the change handler, ChooseServer sees the same name
    // and returns.
    popup->SetValue(mChosenServer);
    // The app's own stand-ins replace every listed server: the popup says so instead of a name.
    if (!LoginServices::Current().mServerAddressOverride.empty()) {
        if (SceneObject* label = ServerSelection->FindChild("Label")) {
            if (auto* text = label->GetComponent<Platform::UI::UILabel>())
                text->SetText("local");
        }
    }
}

// Ends the loading view first so that the dialog can be seen and used. A missing text file does
// not block the player: a short sentence takes its place and both buttons still work. The scroll
// position is reset after the text is set, so reading starts at the top.
void LoginSceneManager::ShowAgreement() {
    OnLoadingFinish();
    Show(UserAgreement, true);
    SceneObject* content =
        UserAgreement->FindChild("UserAgreementDisplay/UserAgreementLabel/scroll_view/uigrid/content");
    const std::optional<std::string> text = LoadCtr::Instance()->LoadTextFile("csv/UserAgreement.txt", true);
    if (content) {
        if (auto* label = content->GetComponent<Platform::UI::UILabel>())
            label->SetText(text.value_or("The user agreement could not be loaded."));
    }
    if (SceneObject* scroll =
            UserAgreement->FindChild("UserAgreementDisplay/UserAgreementLabel/scroll_view")) {
        if (auto* view = scroll->GetComponent<Platform::UI::UIScrollView>())
            view->ResetPosition();
    }
}

// The consent is stored before the version check begins, so a failure in a later step does not
// bring the question back at the next start.
void LoginSceneManager::agreeUserAgreement() {
    QVLogger::Info("agreeUserAgreement ");
    Show(UserAgreement, false);
    Stored::SetInt("userAgreement", 1);
    OnLoadingStart(true, false);
    CheckClientVersion();
}

// Stores nothing before quitting, so the agreement is asked for again at the next start.
void LoginSceneManager::disagreeUserAgreement() {
    QVLogger::Info("disagreeUserAgreement");
    Show(UserAgreement, false);
    LoginServices::Current().mQuit();
}

// The stored server must be chosen before the routine starts, because the routine's first step,
// LoadUrl, turns mChosenServer into the address for the version check.
void LoginSceneManager::CheckClientVersion() {
    SetLastChosenServer();
    StartRoutine(CheckClientVersionRoutine());
}

// The shared sending step: waits for the request and then puts its verdict into the caller's
// shared optional. After awaiting it the caller may read the verdict; before that, or when Send
// was skipped, the optional is empty. Request and verdict are taken by value, so they stay alive
// while the routine is suspended.
Platform::Routine LoginSceneManager::Send(Request request, Verdict out) {
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    out->emplace(HTTPRequestValidator::IsHTTPRequestValidate(*request));
}

Platform::Routine LoginSceneManager::CheckClientVersionRoutine() {
    LoadUrl();
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateVersionCheckRequest(), verdict);
    const HTTPValidateResult& result = **verdict;
    QVLogger::InfoFormat("MakeClientVersionCheckRequest {0}, {1}", result.IsValid(), result.HTTPMessage());
    // Start-up stops for this one message, which opens the update question. Other invalid answers,
    // for example from a failed connection, are logged above and start-up goes on to the resource
    // check.
    if (!result.IsValid() && result.HTTPMessage() == "INVALID_CLIENT_VERSION") {
        DisplayErrorMessage("INVALID_CLIENT_VERSION");
        co_return;
    }
    // The flag stays set through the check, the size question and the download, until
    // PostResourcesCheck is called with no size left. Without a hot-patch manager that call is
    // made directly with 0, so start-up does not wait for an answer that would not come.
    DataCtr::Instance().HotPatchInProgress = true;
    if (HotPatchManager* manager = HotPatch())
        manager->CheckExternalResources();
    else
        PostResourcesCheck(0);
}

// The turning point of start-up. A positive size asks the player whether to download and returns,
// leaving the remaining steps to a later call with size 0. That call loads the task scripts,
// clears the hot-patch flag and goes on to the text tables and the sign-in.
void LoginSceneManager::PostResourcesCheck(float size) {
    if (size > 0) {
        OnLoadingFinish();
        const std::string question = GameplayEngine::QVString::Format(
            Translate(LobbyRules::HotPatchQuestionKey(size)), {LobbyRules::HotPatchSizeText(size)});
        // The player may answer after the scene is gone. The weak pointer lets the Yes handler
        // notice this before it touches the scene, while the No handler captures nothing and needs
        // no such test.
        std::weak_ptr<Platform::Component> alive = weak_from_this();
        OnDisplayingNotice(
            question, "COMMON_WORD_YES",
            [this, alive] {
                if (!alive.lock())
                    return;
                OnLoadingStart(true, false);
                if (HotPatchManager* manager = HotPatch())
                    manager->ExecuteDownloadTasks();
            },
            "COMMON_WORD_NO", [] { LoginServices::Current().mQuit(); });
        return;
    }
    // A failure here is logged and start-up continues, unlike unreadable text tables, which end it
    // in OnResourceCheckFinish.
    if (!TaskManager::Instance().LoadTaskManager())
        QVLogger::Error("The task scripts could not be loaded");
    CheckForDevOnlyFeatures();
    QVLogger::Info("Task table version " + TaskManager::Instance().TaskJsonVersion() +
                   ", task manager version " + TaskManager::Instance().TaskManagerVersion());
    SetLastChosenServer();
    HandlePushNotificationSettings();
    DataCtr::Instance().HotPatchInProgress = false;
    OnResourceCheckFinish();
}

void LoginSceneManager::HandlePushNotificationSettings() {
    QVLogger::Info("Reg Id is " + LoginServices::Current().mPushRegistrationId());
}

// Follows the resource check, so the text tables and settings are read from the files present
// after a download. Unreadable texts stop the start with an error, while unreadable settings are
// logged. The server list and labels are filled after both reads, and the platform sign-in comes
// last.
void LoginSceneManager::OnResourceCheckFinish() {
    WordParser& words = WordParser::Instance();
    try {
        words.loadString();
    } catch (const std::exception& failure) {
        DisplayErrorMessage(std::string("The text tables could not be read: ") + failure.what());
        return;
    }
    try {
        GameplayEngine::QVSettings::InitFromSettings();
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string("The settings could not be read: ") + failure.what());
    }
    MetricsSyncCtr::Instance()->ResetMetrics();
    FillServerPopup();
    NewLoadingDialogMgr::InitStaticInfo();
    RefreshTexts();
    // With this debug setting at 1 start-up ends here: the loading view is closed and the platform
    // sign-in is not asked for.
    if (BuildFlavour::DebugSettingInt("DEBUG_GOOGLE_LOGIN_TEST", 0) == 1) {
        Show(ChangeAccountButton, false);
        OnLoadingFinish();
        return;
    }
    // The callbacks are static functions without a scene pointer. An answer that arrives late goes
    // to the login scene alive at that moment, or nowhere if there is none.
    LoginServices::Current().mPlatformSignIn(&LoginSceneManager::OnAuthenticationFinishStatic,
                                             &LoginSceneManager::OnPlatformLoginFailedStatic);
}

void LoginSceneManager::OnAuthenticationFinishStatic() {
    if (mLoginSceneManager)
        mLoginSceneManager->OnAuthenticationFinish();
}

void LoginSceneManager::OnPlatformLoginFailedStatic() {
    if (mLoginSceneManager)
        mLoginSceneManager->OnPlatformLoginFailed();
}

// The notices come last because the window switch may close the error dialog. In the other order a
// message from HandleSpecialCase could disappear before the player sees it.
void LoginSceneManager::OnAuthenticationFinish() {
    OnLoadingFinish();
    WindowCtr("StartGame");
    Show(ChangeAccountButton, false);
    HandleSpecialCase();
}

// Fills the error dialog by hand instead of calling DisplayErrorMessage, because that method ends
// the loading view, which has to remain here.
void LoginSceneManager::OnPlatformLoginFailed() {
    // The loading veil stays: without the platform there is no start button in this visit.
    Show(ErrorNoticeDialog, true);
    if (ErrorMessage) {
        if (auto* label = ErrorMessage->GetComponent<Platform::UI::UILabel>())
            label->SetText(WordParser::Instance().getErrorMessage("ERROR_GOOGLE_LOGIN"));
    }
}

// Tells the player why the last session ended. The first three flags are cleared as they are read,
// so each is reported once; the maintenance flag is not cleared here. All share one dialog, so the
// last one set wins: a player who was kicked out while the server is in maintenance sees the
// maintenance text.
void LoginSceneManager::HandleSpecialCase() {
    DataCtr& data = DataCtr::Instance();
    if (data.ifKickedOut) {
        data.ifKickedOut = false;
        DisplayErrorMessage("ERROR_KICKED_OUT");
    }
    if (data.ifDCOnResume) {
        data.ifDCOnResume = false;
        DisplayErrorMessage("ERROR_DC_OUT");
    }
    if (data.UserAbortsTheConnection) {
        data.UserAbortsTheConnection = false;
        DisplayErrorMessage("NOTICE_KICKED_BY_READ_FAILURE");
    }
    if (data.ServerInMaintenanceStatus)
        DisplayErrorMessage("ERROR_SERVER_IN_MAINTENANCE");
}

// Hides the button first so that it cannot start a second sign-in while the first is running.
void LoginSceneManager::StartGame() {
    Show(StartGameButton, false);
    OnLoadingStart(true, false);
    // A debug setting of 0 means no override, and the platform account is used. Another value
    // picks the path of that login type, and a type without a case below opens the sign-in window.
    // The kind is stored before the outcome is known, so GoogleRoutine and GoogleLoginRoutine set
    // it back to Regular when they fail.
    int kind = BuildFlavour::DebugSettingInt("DEBUG_PLATFORM_LOGIN_TEST", 0);
    if (kind == 0)
        kind = static_cast<int>(LoginType::Google);
    Stored::SetInt("LastLogin", kind);
    switch (kind) {
    case static_cast<int>(LoginType::Guest):
        QVLogger::Info("User logged in as guest user last time");
        MakeQuickLoginCheckUUID(LoginServices::Current().mDeviceId(), true);
        break;
    case static_cast<int>(LoginType::WeChat):
        QVLogger::Info("User logged in via WeChat last time");
        WeChatLogin(false);
        break;
    case static_cast<int>(LoginType::Google):
        QVLogger::Info("User logged in via Google last time");
        GoogleUserLogin();
        break;
    default:
        OnLoadingFinish();
        LoginWindow();
        break;
    }
}

// ---- Dialogs --------------------------------------------------------------------------------------

void LoginSceneManager::DisplayErrorMessage(const std::string& errorMessage) {
    // Ends the loading view before anything else, so callers can leave after this call without
    // closing it themselves. The argument is normally a key that is looked up in the error texts.
    OnLoadingFinish();
    QVLogger::Error("Display error message: " + errorMessage);
    if (ErrorNoticeDialog == nullptr)
        return;
    // An outdated client is a question, not a notice: it uses the yes/no dialog, where Yes opens
    // the download page and No quits. The selection type must be set here, since both buttons read
    // it to know which question was asked.
    if (errorMessage == "INVALID_CLIENT_VERSION") {
        Show(ErrorNoticeDialog, false);
        selectionType = SelectionType::update_client;
        Show(PlayerSelectDialog, true);
        if (auto* label = PlayerSelectDialogLabel->GetComponent<Platform::UI::UILabel>())
            label->SetText(Translate("NEWER_VERSION_REQUIRED"));
        return;
    }
    std::string text;
    // If the lookup throws, the player gets the general unknown-error text, and the reason is
    // written to the log.
    try {
        text = WordParser::Instance().getErrorMessage(errorMessage);
    } catch (const std::exception& failure) {
        QVLogger::Error(failure.what());
        text = WordParser::Instance().getErrorMessage("UNKNOWN_ERROR");
    }
    Show(ErrorNoticeDialog, true);
    if (auto* label = ErrorMessage->GetComponent<Platform::UI::UILabel>())
        label->SetText(text);
}

void LoginSceneManager::CloseErrorMessageDialog() {
    Show(ErrorNoticeDialog, false);
}

void LoginSceneManager::CloseSelectionDialog() {
    Show(PlayerSelectDialog, false);
}

// Asks for the dialog's own active flag, not its parents', and gives false when no dialog has been
// built.
bool LoginSceneManager::ErrorShown() const {
    return ErrorNoticeDialog && ErrorNoticeDialog->ActiveSelf();
}

// The label keeps its text when the dialog closes, so this can return an earlier message.
// ErrorShown tells whether it is on display now.
std::string LoginSceneManager::ErrorText() const {
    if (!ErrorMessage)
        return {};
    auto* label = ErrorMessage->GetComponent<Platform::UI::UILabel>();
    return label ? label->Text() : std::string();
}

bool LoginSceneManager::SelectionShown() const {
    return PlayerSelectDialog && PlayerSelectDialog->ActiveSelf();
}

std::string LoginSceneManager::SelectionText() const {
    if (!PlayerSelectDialogLabel)
        return {};
    auto* label = PlayerSelectDialogLabel->GetComponent<Platform::UI::UILabel>();
    return label ? label->Text() : std::string();
}

// One dialog serves both the update and the reconnect question, and selectionType, set by whoever
// opened it, decides what Yes means. The dialog is closed first, so it is out of the way when the
// loading view opens or the browser takes over.
void LoginSceneManager::OnSelectionYesClicked() {
    CloseSelectionDialog();
    if (selectionType == SelectionType::update_client) {
        LoginServices& services = LoginServices::Current();
        services.mOpenUrl(BuildFlavour::IsProduction() ? services.mDownloadPageProduction
                                                       : services.mDownloadPageDevelopment);
    } else if (selectionType == SelectionType::choose_reconnect) {
        OnLoadingStart(true, false);
        MakeReconnectCheckRequest();
    }
}

// No means quitting when the client is outdated, but entering the main scene when a running match
// was offered.
void LoginSceneManager::OnSelectionNoClicked() {
    CloseSelectionDialog();
    if (selectionType == SelectionType::update_client)
        LoginServices::Current().mQuit();
    else if (selectionType == SelectionType::choose_reconnect)
        SwitchToMainSceneS();
}

// The popup deals in display names, so the choice is turned into a language code before it is
// compared with the current one. An unchanged language does nothing; otherwise the scene would
// reload for no gain. For a new one the load state is reset before the scene switch, so that the
// fresh scene reads its texts again in that language.
void LoginSceneManager::UpdateLanguagePreference(const std::string& chosenDisplayName) {
    if (!mLanguagePopupStarted)
        return;
    WordParser& words = WordParser::Instance();
    const std::string current = words.GetCurrentLanguage();
    const std::string chosen = words.Convertingi18nToEnglishCodeName(chosenDisplayName);
    QVLogger::Info("UpdateLanguagePreference curr:" + current + ", sel:" + chosen);
    if (current == chosen)
        return;
    words.SetCurrentLanguage(chosen);
    words.ResetStringLoadState();
    SwitchToLoginScene();
}

void LoginSceneManager::ChooseServer(const std::string& name) {
    // This test ends a possible loop: a choice calls ShowChosenServer, which sets the popup's
    // value, which can call back here with the same name. For that reason mChosenServer must be
    // assigned before the popup is updated. The address itself changes later, in LoadUrl.
    if (mChosenServer == name)
        return;
    mChosenServer = name;
    ShowChosenServer();
}

// Restores the server stored by an earlier LoadUrl, outside production. The name is used if it is
// still in the list; a server that has since been removed leaves the current choice as it was.
void LoginSceneManager::SetLastChosenServer() {
    if (BuildFlavour::IsProduction())
        return;
    const std::string last = Stored::GetString("Last_Chosen_Server", "DEFAULT");
    if (last == "DEFAULT")
        return;
    for (const auto& [name, url] : WordParser::Instance().getServerList()) {
        if (name == last) {
            ChooseServer(name);
            return;
        }
    }
}

// Sets the server address for the requests that follow. A customized address or a production build
// is left untouched; otherwise the app's own override wins over the player's choice. The choice is
// stored before it is looked up, and if the list has no such name the error is logged and the
// address stays as it was.
void LoginSceneManager::LoadUrl() {
    WordParser& words = WordParser::Instance();
    const LoginServices& services = LoginServices::Current();
    if (!DataCtr::Instance().isUsingCustomizedURL && !BuildFlavour::IsProduction()) {
        if (!services.mServerAddressOverride.empty()) {
            ShowChosenServer();
            // The app brought its own stand-ins up: their address is the only server there is.
            words.SetServerAddressParams(services.mServerAddressOverride);
            QVLogger::InfoFormat("Switching to url {0}", services.mServerAddressOverride);
        } else {
            QVLogger::InfoFormat("Switching to {0}", mChosenServer);
            Stored::SetString("Last_Chosen_Server", mChosenServer);
            try {
                words.SetServerAddressParams(words.getServerURL(mChosenServer));
                QVLogger::InfoFormat("Switching to url {0}", words.ServerAddress());
            } catch (const std::exception& failure) {
                QVLogger::Error(std::string("No such server: ") + failure.what());
            }
        }
    }
    QVLogger::Info("Successfully loaded url");
}

// ---- Common end -----------------------------------------------------------------------------------

bool LoginSceneManager::SetPrefValues(int kind) {
    // Translates a login type into the three stored values that describe the last sign-in. A type
    // without values stores nothing, reports an error and returns false, which makes FinishSignIn
    // stop. Failed platform sign-ins call this with Regular, replacing the type StartGame had
    // stored.
    const std::optional<LobbyRules::PrefValues> values = LobbyRules::PrefValuesFor(kind);
    if (!values) {
        DisplayErrorMessage("UNKNOWN_ERROR");
        StartWindow();
        return false;
    }
    Stored::SetString("ifQuickLogin", values->mQuickLogin);
    Stored::SetString("ifverified", values->mVerified);
    Stored::SetInt("LastLogin", values->mLastLogin);
    return true;
}

// The common end of the sign-in paths, in a fixed order: preferences, user record, the path's own
// values, scene switch. Because onStored runs after the record was accepted, an openId or address
// passed that way is not remembered for an answer that could not be stored.
void LoginSceneManager::FinishSignIn(int kind, const Json& answer, const std::function<void()>& onStored) {
    if (!SetPrefValues(kind))
        return;
    // A reply the client data could not store is no sign-in: without its user record and client key
    // every later request would fail in the main menu.
    if (!DataCtr::Instance().RecordUserInformation(answer)) {
        DisplayErrorMessage("UNKNOWN_ERROR");
        StartWindow();
        return;
    }
    if (onStored)
        onStored();
    PostLoginSceneSwitch();
}

void LoginSceneManager::OnLoginSucceeds(const Json& answer) {
    FinishSignIn(static_cast<int>(LoginType::Regular), answer);
}

// Drops the customized address, so the next LoadUrl sets the server by its normal rules again. A
// fresh registration goes to the guide scene and keeps the stored "YES"; otherwise "NO" is written
// and the main scene follows.
void LoginSceneManager::PostLoginSceneSwitch() {
    DataCtr::Instance().isUsingCustomizedURL = false;
    if (ifRegister) {
        QVLogger::Info("Before switch to guide scene");
        SwitchToGuideScene();
        return;
    }
    Stored::SetString("ifRegister", "NO");
    QVLogger::Info("Before switch to main scene");
    SwitchToMainScene();
}

// ---- Windows --------------------------------------------------------------------------------------

void LoginSceneManager::WindowCtr(const std::string& name) {
    const std::optional<LobbyRules::WindowSwitch> rule = LobbyRules::WindowSwitchFor(name);
    if (!rule)
        return;
    mShownWindow = name;
    using W = LobbyRules::LoginWindow;
    auto view = [this](W window) -> SceneObject* {
        switch (window) {
        case W::StartGame:
            return StartGameButton;
        case W::Login:
            return LoginMain;
        case W::Register:
            return RegisterMain;
        case W::QuickLogin:
            return QuickLogin;
        case W::WeChatLogin:
            return WeChatLoginWindow;
        case W::GoogleRegister:
            return GoogleRegisterWindow;
        case W::SteamRegister:
            return SteamRegisterWindow;
        case W::GameCenterRegister:
            return GameCenterRegisterWindow;
        }
        return nullptr;
    };
    // Hiding a window and rewinding its tween are separate in the rule. A rewound window plays its
    // opening from the start next time, while one that was not reset keeps the state its tween had
    // reached.
    for (const auto& [window, reset] : rule->mHidden) {
        SceneObject* hidden = view(window);
        Show(hidden, false);
        if (reset) {
            if (Platform::UI::UITweener* tween = OpeningTween(hidden))
                tween->ResetToBeginning();
        }
    }
    SceneObject* shown = view(rule->mShown);
    Show(shown, true);
    if (Platform::UI::UITweener* tween = OpeningTween(shown))
        tween->PlayForward();
    if (auto* bg = Background ? Background->GetComponent<LoginBgCtr>() : nullptr) {
        if (rule->mBackgroundShown)
            bg->ShowBackgroundElement();
        else
            bg->HideBackgroundElement();
    }
    if (rule->mClosesError)
        CloseErrorMessageDialog();
}

// Fills in the address of the last stored e-mail sign-in. The text "default" stands for none, in
// which case the field is left as it is.
void LoginSceneManager::LoginWindow() {
    WindowCtr("Login");
    const std::string last = Stored::GetString("userName", "default");
    if (last != "default")
        SetInputValue(usernameLabel, last);
}

// Starts the same device check as the start button, but passes false, so an unknown device opens
// the guest name window and not the sign-in window.
void LoginSceneManager::QuickLoginWindow() {
    OnLoadingStart(true, false);
    MakeQuickLoginCheckUUID(LoginServices::Current().mDeviceId(), false);
}

// Shows or hides this single window without a WindowCtr rule, so the other windows, the background
// and mShownWindow stay as they are. Hiding rewinds the tween for the next opening.
void LoginSceneManager::ShowGoogleRegisterWindow(bool show) {
    Show(GoogleRegisterWindow, show);
    if (Platform::UI::UITweener* tween = OpeningTween(GoogleRegisterWindow)) {
        if (show)
            tween->PlayForward();
        else
            tween->ResetToBeginning();
    }
}

std::string LoginSceneManager::InputValue(SceneObject* field) {
    if (!field)
        return {};
    auto* input = field->GetComponent<Platform::UI::UIInput>();
    return input ? input->Value() : std::string();
}

void LoginSceneManager::SetInputValue(SceneObject* field, const std::string& value) {
    if (!field)
        return;
    if (auto* input = field->GetComponent<Platform::UI::UIInput>())
        input->SetValue(value);
}

// If no name can be made, the failure is logged and the field keeps its content, so the player can
// still type a name.
void LoginSceneManager::GenerateRandomeName(SceneObject* field) {
    try {
        SetInputValue(field, WordParser::Instance().GenerateChineseWord());
    } catch (const std::exception& failure) {
        QVLogger::Error(failure.what());
        QVLogger::Error("The random name could not be made");
    }
}

// ---- Platform account -----------------------------------------------------------------------------

bool LoginSceneManager::PlatformIdentity(std::string& userId) const {
    // Outside production a non-empty id is enough, the debug one included. In production the
    // refused id is "googleTest0" when the setting is absent. On refusal the id is cleared, so the
    // caller cannot go on with it by mistake.
    userId = LoginServices::Current().mPlatformUserId();
    if (!BuildFlavour::IsProduction())
        return !userId.empty();
    // A production client signs in only as the platform's own player: the debug identity a local
    // settings file can name is refused.
    const std::string debugId = ClientEnvironment::Current().Setting("DEBUG_PLATFORM_USER_ID", "googleTest0");
    if (userId.empty() || userId == debugId) {
        QVLogger::Error("No platform player is signed in");
        userId.clear();
        return false;
    }
    return true;
}

void LoginSceneManager::GoogleUserLogin() {
    QVLogger::Info("Google User Login Start");
    LoadUrl();
    StartRoutine(GoogleRoutine());
}

// Asks whether the platform account is known to the server, then goes on to sign-in or to the name
// window. The next step is started as a routine of its own, and this one ends without waiting for
// it.
Platform::Routine LoginSceneManager::GoogleRoutine() {
    std::string userId;
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    // Without an identity nothing is sent and the verdict stays empty. The has_value test below
    // must therefore come before IsValid; it leads a missing player and a failed request to the
    // same way back to the start window.
    if (PlatformIdentity(userId))
        co_await Send(HTTPRequestGenerator::GenerateUserEmailCheckRequest(userId), verdict);
    if (!verdict->has_value() || !(*verdict)->IsValid()) {
        QVLogger::Error("Something wrong with UserEmailCheckRequest");
        SetPrefValues(static_cast<int>(LoginType::Regular));
        OnLoadingFinish();
        StartWindow();
        co_return;
    }
    QVLogger::Info("get UserEmailCheckRequest response! " + (*verdict)->HTTPMessage());
    // The answer is compared as text. Anything but "true", including a missing member, is taken as
    // not registered and opens the name window, with the platform's player name filled in as a
    // suggestion.
    if (TextMember((*verdict)->ResponseJson(), "exist") == std::optional<std::string>("true")) {
        StartRoutine(GoogleLoginRoutine(userId));
        co_return;
    }
    QVLogger::Info("Google account not registered, register");
    WindowCtr("GoogleRegister");
    SetInputValue(GoogleUserNameLabel, LoginServices::Current().mPlatformUserName());
    OnLoadingFinish();
}

// The loading view opens before the name is checked. The early return needs no closing call,
// because DisplayErrorMessage ends the loading, and the window stays open for another try. The
// guest and chat confirmations work the same way.
void LoginSceneManager::DoGoogleRegister() {
    OnLoadingStart(true, false);
    const std::string name = InputValue(GoogleUserNameLabel);
    if (!WordParser::ValidateUserName(name, 12)) {
        DisplayErrorMessage("USERNAME_INVALID");
        return;
    }
    StartRoutine(GoogleRegisterRoutine(name));
}

Platform::Routine LoginSceneManager::GoogleRegisterRoutine(std::string name) {
    std::string userId;
    if (!PlatformIdentity(userId)) {
        DisplayErrorMessage("ERROR_GOOGLE_LOGIN");
        co_return;
    }
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateGoogleRegisterRequest(userId, name), verdict);
    const HTTPValidateResult& result = **verdict;
    // A valid reply is not enough here: the answer must also say "success". ifRegister is set
    // before the sign-in starts, because PostLoginSceneSwitch reads it at the end to choose the
    // guide scene. A refusal shows the message and leaves the name window open.
    if (result.IsValid() &&
        TextMember(result.ResponseJson(), "result") == std::optional<std::string>("success")) {
        ifRegister = true;
        Stored::SetString("ifRegister", "YES");
        StartRoutine(GoogleLoginRoutine(userId));
        co_return;
    }
    DisplayErrorMessage(result.HTTPMessage());
}

// The id is taken by value because the routine that started this one ends while the request is
// still under way. A failure shows no dialog: it is logged, the login type goes back to Regular
// and the player returns to the start window.
Platform::Routine LoginSceneManager::GoogleLoginRoutine(std::string userId) {
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateGoogleLoginRequest(userId), verdict);
    const HTTPValidateResult& result = **verdict;
    QVLogger::Info("get GoogleLoginRequest response! " + result.HTTPMessage());
    if (result.IsValid() && result.ResponseJson()) {
        QVLogger::Info("GoogleLoginRequest is valid");
        FinishSignIn(static_cast<int>(LoginType::Google), *result.ResponseJson());
        co_return;
    }
    QVLogger::Error("Something wrong with GoogleLoginRequest");
    SetPrefValues(static_cast<int>(LoginType::Regular));
    OnLoadingFinish();
    StartWindow();
}

// ---- Guest ----------------------------------------------------------------------------------------

void LoginSceneManager::MakeQuickLoginCheckUUID(const std::string& uuid, bool triggeredByStartGameButton) {
    StartRoutine(QuickLoginCheckRoutine(uuid, triggeredByStartGameButton));
}

// Looks the device up and handles three answers. "true" signs the guest in; "false" opens the
// sign-in window when the start button was pressed, or the guest window with a random name when
// the player asked for guest play. Any other reply is shown as an error, because it cannot be told
// whether the account exists.
Platform::Routine LoginSceneManager::QuickLoginCheckRoutine(std::string uuid, bool fromStartButton) {
    LoadUrl();
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateQuickLoginCheckUUIDrequest(uuid), verdict);
    const HTTPValidateResult& result = **verdict;
    if (!result.IsValid()) {
        DisplayErrorMessage(result.HTTPMessage());
        StartWindow();
        co_return;
    }
    const std::optional<std::string> exist = TextMember(result.ResponseJson(), "exist");
    if (exist == std::optional<std::string>("true")) {
        QVLogger::Info("UUID found, login");
        StartRoutine(QuickLoginRoutine(uuid));
    } else if (exist == std::optional<std::string>("false")) {
        QVLogger::Info("UUID not found, register");
        if (fromStartButton) {
            LoginWindow();
        } else {
            WindowCtr("QuickLogin");
            GenerateRandomeName(quickLogiUserNameLabel);
        }
        // Both unregistered cases now wait for the player, so the loading view ends. After "true"
        // it stays open, since the sign-in routine carries on at once.
        OnLoadingFinish();
    } else {
        DisplayErrorMessage(AnswerText(result) + " Failed to parse, try again later");
        StartWindow();
    }
}

void LoginSceneManager::DoQuickLogin() {
    OnLoadingStart(true, false);
    const std::string name = InputValue(quickLogiUserNameLabel);
    if (!WordParser::ValidateUserName(name, 12)) {
        DisplayErrorMessage("USERNAME_INVALID");
        return;
    }
    StartRoutine(QuickLoginRegisterRoutine(LoginServices::Current().mDeviceId(), name));
}

Platform::Routine LoginSceneManager::UtcTimestampRoutine(std::shared_ptr<std::int64_t> timestamp) {
    *timestamp = LoginServices::Current().mNowSeconds();
    // The device's own time was stored first, so the caller gets a usable value however this
    // request ends. It bypasses Send, so the body is read directly and not through the validator.
    auto request = HTTPRequestGenerator::GenerateUTCTimestampRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    std::optional<std::int64_t> external;
    // The response is looked at once the request has finished, and status 200 is required. A body
    // that cannot be parsed still leaves external empty, and the local time stays in place.
    if (request->State() == Platform::Net::RequestState::Finished && request->Response().StatusCode == 200) {
        QVLogger::Info(request->Response().Body);
        external = LobbyRules::ParseTimestampFromExternalSource(request->Response().Body);
    }
    if (external)
        *timestamp = *external;
    else
        QVLogger::Info("Fail to get time from external time source, use local time.");
}

// Registers the device under the chosen name, which does not yet sign it in. Success sets
// ifRegister and starts the sign-in routine, which fetches a new timestamp for its own request.
Platform::Routine LoginSceneManager::QuickLoginRegisterRoutine(std::string uuid, std::string name) {
    auto timestamp = std::make_shared<std::int64_t>(0);
    co_await UtcTimestampRoutine(timestamp);
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(
        HTTPRequestGenerator::GenerateQuickLoginRegisterRequst(uuid, name, std::to_string(*timestamp)),
        verdict);
    if (!(*verdict)->IsValid()) {
        DisplayErrorMessage((*verdict)->HTTPMessage());
        StartWindow();
        co_return;
    }
    ifRegister = true;
    Stored::SetString("ifRegister", "YES");
    StartRoutine(QuickLoginRoutine(uuid));
}

Platform::Routine LoginSceneManager::QuickLoginRoutine(std::string uuid) {
    auto timestamp = std::make_shared<std::int64_t>(0);
    co_await UtcTimestampRoutine(timestamp);
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateQuickLoginRequest(uuid, std::to_string(*timestamp)), verdict);
    const HTTPValidateResult& result = **verdict;
    // Both tests are needed, because FinishSignIn takes the parsed answer by reference and the
    // pointer may be null even for a valid verdict. The reference stays good during the call, as
    // the verdict lives in this routine.
    if (result.IsValid() && result.ResponseJson()) {
        FinishSignIn(static_cast<int>(LoginType::Guest), *result.ResponseJson());
        co_return;
    }
    DisplayErrorMessage(result.HTTPMessage());
    StartWindow();
}

// ---- Chat platform --------------------------------------------------------------------------------

void LoginSceneManager::WeChatLogin(bool forceAuthLogin) {
    OnLoadingStart(true, false);
    QVLogger::Info("WeChat Login Start");
    const std::string openId = Stored::GetString("openId", "");
    if (!openId.empty()) {
        StartRoutine(WeChatLoginRoutine(openId, ""));
        return;
    }
    QVWeChatManager::Instance().WeChatLogin(forceAuthLogin);
}

// The flag remembered from the request decides what the code is for. A forced sign-in sends it
// straight to the login request; otherwise it is first exchanged for the player's openId, refresh
// token and name.
void LoginSceneManager::OnWeChatCode(const std::string& code) {
    if (QVWeChatManager::Instance().mForceAuthLogin)
        StartRoutine(WeChatLoginRoutine("", code));
    else
        StartRoutine(WeChatGetUserInfoRoutine(code));
}

Platform::Routine LoginSceneManager::WeChatGetUserInfoRoutine(std::string code) {
    LoadUrl();
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateWeChatGetUserInfoRequest(code), verdict);
    const HTTPValidateResult& result = **verdict;
    if (!result.IsValid()) {
        DisplayErrorMessage(result.HTTPMessage());
        StartWindow();
        co_return;
    }
    const Json* answer = result.ResponseJson();
    // Members missing from the answer are passed on as empty texts, so the search request that
    // follows decides how the account is treated.
    StartRoutine(WeChatSearchRoutine(TextMember(answer, "openId").value_or(""),
                                     TextMember(answer, "refresh_token").value_or(""),
                                     TextMember(answer, "name").value_or("")));
}

Platform::Routine LoginSceneManager::WeChatSearchRoutine(std::string openId, std::string refreshToken,
                                                         std::string name) {
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateWeChatSearchRequest(openId), verdict);
    const HTTPValidateResult& result = **verdict;
    if (!result.IsValid()) {
        DisplayErrorMessage(result.HTTPMessage());
        StartWindow();
        co_return;
    }
    const std::optional<std::string> exist = TextMember(result.ResponseJson(), "exist");
    if (exist == std::optional<std::string>("true")) {
        QVLogger::Info("WeChat account already registered, login");
        StartRoutine(WeChatLoginRoutine(openId, ""));
    } else if (exist == std::optional<std::string>("false")) {
        // Registration starts later, from a click on the confirm button, when this routine has
        // already ended. The token and openId are therefore kept in members, where
        // WeChatRegisterRoutine finds them.
        mRefreshToken = refreshToken;
        mOpenId = openId;
        QVLogger::Info("WeChat account not registered, register");
        WindowCtr("WeChatLogin");
        SetInputValue(WeChatLoginUserNameLabel, name);
        OnLoadingFinish();
    } else {
        DisplayErrorMessage(AnswerText(result) + " Failed to parse, try again later");
        StartWindow();
    }
}

// Callers pass either an openId or an authorisation code and leave the other one empty. Certain
// refusals do not end in an error but start the chat sign-in again without the stored openId.
Platform::Routine LoginSceneManager::WeChatLoginRoutine(std::string openId, std::string authCode) {
    QVLogger::Info("enter MakeWeChatLoginRequest");
    LoadUrl();
    OnLoadingStart(true, false);
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateWeChatLoginRequest(openId, authCode), verdict);
    const HTTPValidateResult& result = **verdict;
    const std::string& message = result.HTTPMessage();
    QVLogger::Info("get MakeWeChatLoginRequest response!" + message);
    if (result.IsValid() && result.ResponseJson()) {
        QVLogger::Info("MakeWeChatLoginRequest is valid");
        const Json& answer = *result.ResponseJson();
        // The callback holds the answer by reference, which is fine because FinishSignIn runs it
        // before returning, while the verdict is still alive here. It stores the openId that lets
        // the next WeChatLogin skip the chat app.
        FinishSignIn(static_cast<int>(LoginType::WeChat), answer, [&answer] {
            if (answer.contains("data") && answer["data"].is_object() && answer["data"].contains("openId") &&
                answer["data"]["openId"].is_string())
                Stored::SetString("openId", answer["data"]["openId"].get<std::string>());
            QVLogger::Info("MakeWeChatLoginRequest finished!");
        });
    } else if (message == "INVALID_REFRESH_TOKEN") {
        QVLogger::Error("Refresh token is not valid.");
        // The stored openId must be cleared before the retry. Otherwise WeChatLogin would find it
        // and send the same request again. Passing true makes the new code go directly to the
        // login request, whereas the two cases below pass false and take the way through user info
        // and search.
        Stored::SetString("openId", "");
        WeChatLogin(true);
    } else if (message.find("NO_SUCH_WECHAT_USER_WITH_OPENID") != std::string::npos) {
        QVLogger::Error("OpenId is not valid.");
        Stored::SetString("openId", "");
        WeChatLogin(false);
    } else if (message.find("NO_SUCH_WECHAT_USER_WITH_AUTHCODE") != std::string::npos) {
        QVLogger::Error("Login via Authcode fails: user record not found");
        Stored::SetString("openId", "");
        WeChatLogin(false);
    } else {
        DisplayErrorMessage(message);
        StartWindow();
    }
}

void LoginSceneManager::DoWeChatRegister() {
    OnLoadingStart(true, false);
    const std::string name = InputValue(WeChatLoginUserNameLabel);
    if (!WordParser::ValidateUserName(name, 12)) {
        DisplayErrorMessage("USERNAME_INVALID");
        return;
    }
    StartRoutine(WeChatRegisterRoutine(name));
}

Platform::Routine LoginSceneManager::WeChatRegisterRoutine(std::string name) {
    LoadUrl();
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateWeChatLoginRegisterRequst(mOpenId, mRefreshToken, name),
                  verdict);
    if (!(*verdict)->IsValid()) {
        DisplayErrorMessage((*verdict)->HTTPMessage());
        StartWindow();
        co_return;
    }
    ifRegister = true;
    Stored::SetString("ifRegister", "YES");
    StartRoutine(WeChatLoginRoutine(mOpenId, ""));
}

// Finds the manager's object by name or creates it on first use; a current runtime must exist. The
// object is kept across scene loads, so it can still receive the chat app's answer after a scene
// switch.
QVWeChatManager& QVWeChatManager::Instance() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (SceneObject* object = runtime->FindByName(OBJECT_NAME)) {
        if (auto* manager = object->GetComponent<QVWeChatManager>())
            return *manager;
    }
    SceneObject* object = runtime->CreateObject(OBJECT_NAME);
    object->DontDestroyOnLoad();
    return *object->AddComponent<QVWeChatManager>();
}

// Gives the platform side the object and method names its messages should go to. The name must
// agree with what OnMessage accepts, or the answers are ignored.
void QVWeChatManager::SetMessageReceiver(const std::string& receiver) {
    DataCtr::Instance().MainActivityJOCall("setReceiver", {OBJECT_NAME, receiver});
    if (Platform::ActivityBridge* activity = LoginServices::Current().mActivity)
        activity->Call("setReceiver", {OBJECT_NAME, receiver});
    current_receiver = receiver;
}

void QVWeChatManager::WeChatLogin(bool force) {
    // The flag is stored first because OnWeChatCode reads it when the answer arrives, long after
    // this call. The receiver is set before "weiLogin" is sent, so the answer has somewhere to go.
    mForceAuthLogin = force;
    SetMessageReceiver(LOGIN_RECEIVER);
    const std::string openId = Stored::GetString("openId", "");
    // With an openId at hand the chat app is not needed: the login scene's own WeChatLogin is
    // called, which signs in with the stored value.
    if (!openId.empty()) {
        if (SceneObject* communication = Object().GetRuntime().FindByName("Communication")) {
            if (auto* login = communication->GetComponent<LoginSceneManager>())
                login->WeChatLogin(false);
        }
        return;
    }
    DataCtr::Instance().MainActivityJOCall("weiLogin", {});
    if (Platform::ActivityBridge* activity = LoginServices::Current().mActivity)
        activity->Call("weiLogin", {});
}

// Returns false for another method name, which marks the message as not handled here.
bool QVWeChatManager::OnMessage(std::string_view method, std::string_view payload) {
    if (method != LOGIN_RECEIVER)
        return false;
    OnGettingLoginResp(std::string(payload));
    return true;
}

// Sorts the chat app's messages. The initial one is ignored, and without a login scene the rest
// are dropped. A refusal goes back to the start window with an error, and a JSON object with a
// text member "code" continues the sign-in.
void QVWeChatManager::OnGettingLoginResp(const std::string& message) {
    QVLogger::Info("Receiving message: " + message);
    if (message.find(INIT_STRING) != std::string::npos)
        return;
    SceneObject* communication = Object().GetRuntime().FindByName("Communication");
    LoginSceneManager* login = communication ? communication->GetComponent<LoginSceneManager>() : nullptr;
    if (login == nullptr)
        return;
    // An empty answer is the stand-in's refusal: treated as a failure like a text with "fail".
    if (message.empty() || message.find("fail") != std::string::npos) {
        QVLogger::Error("Receiving message: " + message);
        login->DisplayErrorMessage("Receiving message: " + message);
        login->StartWindow();
        return;
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, which must
    // be tested before the members are read.
    const Json parsed = Json::parse(message, nullptr, false);
    if (parsed.is_discarded()) {
        QVLogger::Error("Unknown error happen when extracting auth code");
        return;
    }
    if (!parsed.is_object() || !parsed.contains("code") || !parsed["code"].is_string()) {
        QVLogger::Error("Unknown message received from WeChat: " + message);
        return;
    }
    login->OnWeChatCode(parsed["code"].get<std::string>());
}

// ---- E-mail account -------------------------------------------------------------------------------

void LoginSceneManager::Login(const std::string& username, const std::string& password) {
    const std::string email = username.empty() ? InputValue(usernameLabel) : username;
    const std::string secret = password.empty() ? InputValue(passwordLabel) : password;
    QVLogger::Info("Login username is:" + email);
    LoadUrl();
    OnLoadingStart(true, false);
    std::weak_ptr<Platform::Component> alive = weak_from_this();
    GameManager::Instance()->authenticationManager->MakeLoginRequest(
        email, secret,
        [this, alive, email](const Json& answer) {
            if (!alive.lock())
                return;
            DataCtr::Instance().UserEmail = email;
            Stored::SetString("userName", email);
            OnLoginSucceeds(answer);
        },
        [this, alive](const HTTPValidateResult& verdict) {
            if (alive.lock())
                DisplayErrorMessage(verdict.HTTPMessage());
        });
}

// The input is checked before anything is stored or sent, and the first error found keeps the
// window open. The address and nickname are stored before the request, so they remain even if the
// server refuses the registration.
void LoginSceneManager::Register() {
    const std::string email = InputValue(registerUsernameLabel);
    const std::string nickname = InputValue(registerUserNicknameLabel);
    const std::string password = InputValue(registerPasswordLabel);
    if (auto error = LobbyRules::RegistrationError(email, nickname, password,
                                                   InputValue(registerEnsurePasswordLabel))) {
        DisplayErrorMessage(*error);
        return;
    }
    Stored::SetString("rUserName", email);
    Stored::SetString("rNickname", nickname);
    OnLoadingStart(true, false);
    StartRoutine(RegisterRoutine(email, password, nickname));
}

Platform::Routine LoginSceneManager::RegisterRoutine(std::string email, std::string password,
                                                     std::string nickname) {
    LoadUrl();
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateRegisterRequest(email, password, nickname), verdict);
    if (!(*verdict)->IsValid()) {
        DisplayErrorMessage((*verdict)->HTTPMessage());
        StartWindow();
        co_return;
    }
    // Marks the session as a new registration before signing in with the same address and
    // password, so that the sign-in ends in the guide scene.
    ifRegister = true;
    Stored::SetString("ifRegister", "YES");
    StartRoutine(LoginRoutine(email, password));
}

// The sign-in that follows a registration. Unlike Login it awaits the request itself, and it
// stores the address for the next visit through the callback, after the user record was accepted.
Platform::Routine LoginSceneManager::LoginRoutine(std::string email, std::string password) {
    LoadUrl();
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateLoginRequest(email, password), verdict);
    const HTTPValidateResult& result = **verdict;
    if (!result.IsValid() || !result.ResponseJson()) {
        DisplayErrorMessage(result.HTTPMessage());
        StartWindow();
        co_return;
    }
    DataCtr::Instance().UserEmail = email;
    FinishSignIn(static_cast<int>(LoginType::Regular), *result.ResponseJson(),
                 [email] { Stored::SetString("userName", email); });
}

// ---- Reconnect ------------------------------------------------------------------------------------

void LoginSceneManager::MakeCheckDCRequest() {
    OnLoadingStart(true, false);
    StartRoutine(CheckDCRoutine());
}

// Asks the server whether the player dropped out of a running match. If so, the loading view ends
// and the reconnect question appears; if not, the normal scene switch follows.
Platform::Routine LoginSceneManager::CheckDCRoutine() {
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateCheckDisconnectRequest(), verdict);
    const HTTPValidateResult& result = **verdict;
    if (!result.IsValid()) {
        DisplayErrorMessage(result.HTTPMessage());
        StartWindow();
        co_return;
    }
    // The comparison is case-sensitive: this answer says "True" with a capital, unlike the "true"
    // of the account checks. Another spelling counts as not disconnected.
    if (TextMember(result.ResponseJson(), "ifDisconnected") == std::optional<std::string>("True")) {
        OnLoadingFinish();
        PlayerChoosesReconnect();
        co_return;
    }
    PostLoginSceneSwitch();
}

void LoginSceneManager::PlayerChoosesReconnect() {
    // Must be set when the dialog opens, since the same two buttons also answer the update
    // question.
    selectionType = SelectionType::choose_reconnect;
    Show(PlayerSelectDialog, true);
    if (auto* label = PlayerSelectDialogLabel->GetComponent<Platform::UI::UILabel>())
        label->SetText(Translate("FOUND_RECONNECT_MATCH"));
}

void LoginSceneManager::MakeReconnectCheckRequest() {
    StartRoutine(ReconnectRoutine());
}

// Tries to bring the player back into the match. If the request fails or its answer cannot be
// used, the normal scene switch follows without an error dialog, so the player is not held in the
// login scene.
Platform::Routine LoginSceneManager::ReconnectRoutine() {
    auto verdict = std::make_shared<std::optional<HTTPValidateResult>>();
    co_await Send(HTTPRequestGenerator::GenerateReconnectRequest(), verdict);
    const HTTPValidateResult& result = **verdict;
    if (!result.IsValid() || !result.ResponseJson()) {
        PostLoginSceneSwitch();
        co_return;
    }
    QVLogger::Info("Try to reconnect");
    DataCtr::Instance().ifReconnect = true;
    PoolingCtr* poll = PoolingCtr::Instance();
    const Json& answer = *result.ResponseJson();
    // The tests run from left to right, so the member's type is read after its presence is known.
    // The id must be a JSON integer: 57 is accepted and passed on as "57", while the text "57" is
    // refused.
    if (poll == nullptr || !answer.contains("djangoRequestID") ||
        !answer["djangoRequestID"].is_number_integer()) {
        // A reconnect answer without its ticket cannot be waited on: the player lands in the menu.
        QVLogger::Error("The reconnect answer holds no request id: " + answer.dump());
        // Takes back the flag set a few lines above, because this visit goes to the menu as a
        // normal sign-in and not as a reconnect.
        DataCtr::Instance().ifReconnect = false;
        PostLoginSceneSwitch();
        co_return;
    }
    // The room wait poll finds the room again and enters the table when it is ready.
    poll->SetDjangoRequestID(std::to_string(answer["djangoRequestID"].get<std::int64_t>()));
    // The request id has to be set before the waiting starts, because it names the request the
    // poll waits for. PostLoginSceneSwitch is not called on this way, so the customized address
    // flag is cleared separately below.
    poll->waitForRoom("");
    DataCtr::Instance().isUsingCustomizedURL = false;
}

} // namespace PalaceClient
