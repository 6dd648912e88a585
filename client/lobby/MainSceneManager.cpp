/*
 * Builds and runs the main menu: the user panel, two pages of scene buttons, the task badge, the
 * warning icon and the feedback box. BuildScene creates the views and hands them to the controller
 * and its helper components, then StartInternal fills them from the shared DataCtr and starts the
 * server requests. Replies go back into DataCtr or end in a notice, and the helpers repeat their
 * refreshes from Update. The feedback cooldown and the relax guide progress are stored per
 * account, so the user data must be loaded before those keys are built.
 */
#include "client/lobby/MainSceneManager.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/DevProdSwitch.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/TaskManager.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/AnnounceCtr.h"
#include "client/lobby/LobbyRules.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/LoginServices.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIProgressBar.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;

// Static, so it outlives the controller: when the menu scene is built again, ShowAnnounce sees the
// flag and does not open the board a second time.
bool MainSceneManager::isBoardShowed = false;

namespace {

// Also activates the object, so a label that was hidden appears as soon as it gets text. An object
// without a label component is left as it is, active or not.
void SetLabel(SceneObject* object, const std::string& text) {
    if (!object)
        return;
    if (auto* label = object->GetComponent<Platform::UI::UILabel>()) {
        label->SetText(text);
        object->SetActive(true);
    }
}

std::string LabelOf(SceneObject* object) {
    if (!object)
        return {};
    auto* label = object->GetComponent<Platform::UI::UILabel>();
    return label ? label->Text() : std::string();
}

// The menu's scene buttons a file's announcement button may call on the menu's controller.
struct RegisterMenuOperations {
    // Runs during static initialisation through the global below, so the names are registered
    // before any menu exists. The strings are the lookup keys for announcement buttons: a renamed
    // method must keep its old string, and a new menu button can be called this way only once it
    // has an entry here.
    RegisterMenuOperations() {
        using Call = void (MainSceneManager::*)();
        const std::pair<const char*, Call> calls[] = {
            {"OnPackageButtonClick", &MainSceneManager::OnPackageButtonClick},
            {"OnCardGroupButtonClick", &MainSceneManager::OnCardGroupButtonClick},
            {"OnLeaderBoardButtonClick", &MainSceneManager::OnLeaderBoardButtonClick},
            {"OnTaskButtonClick", &MainSceneManager::OnTaskButtonClick},
            {"OnHistoryButtonClick", &MainSceneManager::OnHistoryButtonClick},
            {"OnCardDrawingButtonClick", &MainSceneManager::OnCardDrawingButtonClick},
            {"OnSettingsButtonClick", &MainSceneManager::OnSettingsButtonClick},
            {"OnStoryModeButtonClick", &MainSceneManager::OnStoryModeButtonClick},
            {"OnShopButtonClick", &MainSceneManager::OnShopButtonClick},
            {"OnQuickMatchButtonClick", &MainSceneManager::OnQuickMatchButtonClick},
            {"OnRelaxModeButtonClick", &MainSceneManager::OnRelaxModeButtonClick},
        };
        for (const auto& [name, call] : calls) {
            // Copied so that the handler holds the method pointer by value; the array it comes
            // from is gone when the constructor returns.
            const Call member = call;
            Announce::RegisterOperation("MainSceneManager", name, [member](SceneObject* target) {
                // The menu is looked up when the button is pressed, first on the target and then
                // in the whole runtime. With no menu alive the call does nothing.
                MainSceneManager* menu = target ? target->GetComponent<MainSceneManager>() : nullptr;
                if (!menu) {
                    if (Platform::Runtime* runtime = Platform::Runtime::Current())
                        menu = runtime->FindComponent<MainSceneManager>();
                }
                if (menu)
                    (menu->*member)();
            });
        }
    }
} gRegisterMenuOperations;

} // namespace

PALACE_REGISTER_COMPONENT(MainSceneManager, "MainSceneManager")

// ---- User panel -----------------------------------------------------------------------------------

void NewUserInfoUpdateManager::Start() {
    // The placeholder stands in for the icon until LoadIconImage has a picture to show.
    if (UserIcon)
        UserIcon->SetActive(false);
    if (UserIconLoading)
        UserIconLoading->SetActive(true);
}

void NewUserInfoUpdateManager::Update() {
    if (!triggerUpdate)
        return;
    const double frame = GetRuntime().Clock().DeltaTime();
    // The limit scales with the current frame time, so it counts updates rather than seconds: at a
    // steady 60 frames per second, 1800 frames are about 30 seconds, and at 30 frames per second
    // about 60.
    if (timer > 1800 * frame) {
        RefreshUserInfo();
        timer = 0;
    } else {
        timer += frame;
    }
}

void NewUserInfoUpdateManager::RefreshUserInfo() {
    ++mRefreshes;
    // The data already held is shown at once, and the request then replaces it and draws the panel
    // again. A failed request therefore leaves the last known values on the panel.
    UpdateUserInformationDisplay();
    StartRoutine(MakeRefreshUserInfoRequest());
}

void NewUserInfoUpdateManager::UpdateUserInformationDisplay() {
    const UserDataContent& user = DataCtr::Instance().UserData;
    WordParser& words = WordParser::Instance();
    // The icon runs as its own routine because it may wait for a download, while the labels and
    // the bar below are set straight away. Each successful refresh draws twice and so starts this
    // routine twice.
    StartRoutine(LoadIconImage());
    SetLabel(UserAliasNameDisplayLabel, words.GetUserLevelDescriptionByScore(user.Score, true));
    SetLabel(UsernameDisplayLabel, user.UserName);
    SetLabel(UserGoldLabel, std::to_string(user.Gold));
    SetLabel(UserPointsLabel, std::to_string(user.Points));
    SetLabel(UserExpLabel, words.GetUserExpDisplayString(user.Score));
    if (UserExpBar) {
        if (auto* bar = UserExpBar->GetComponent<Platform::UI::UIProgressBar>())
            bar->SetValue(words.GetUserExpRatio(user.Score));
    }
}

Platform::Routine NewUserInfoUpdateManager::LoadIconImage() {
    co_await Platform::NextFrame{};
    if (!UserIcon)
        co_return;
    const UserDataContent& user = DataCtr::Instance().UserData;
    // An icon value containing "http" is an address to download; any other value is the name of a
    // bundled picture, with "RANDOM" standing in for an empty one.
    if (user.UserIcon.find("http") != std::string::npos) {
        // The loader fetches (or decodes the answer's image string), cuts the circle and shows it over
        // the placeholder; a failed download leaves the placeholder.
        co_await DataCtr::Instance().LoadIconFromURL(
            user.UserIcon, UserIcon->Weak(), 300, 300, Platform::Vec3{1, 1, 0},
            UserIconLoading ? UserIconLoading->Weak() : std::weak_ptr<SceneObject>(), user.ImageString, 132);
        co_return;
    }
    const std::string name = WordParser::Instance().getIconFileName(
        user.UserIcon.empty() ? "RANDOM" : user.UserIcon, user.UserName);
    LoadCtr::ApplySprite(*UserIcon, LoadCtr::Instance()->CreateSpriteFromExternalResources(
                                        "Texture/UserIcon/" + name, "", true));
    // The bundled picture is applied directly, so the swap from placeholder to icon has to be done
    // here; on the download road the loader does it.
    if (UserIconLoading)
        UserIconLoading->SetActive(false);
    UserIcon->SetActive(true);
}

Platform::Routine NewUserInfoUpdateManager::MakeRefreshUserInfoRequest() {
    auto request = HTTPRequestGenerator::GenerateGetSelfInfoRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    // Reading the answer, converting it and redrawing can all throw. Catching it here turns a bad
    // reply into log lines, and the periodic refresh can try again later.
    try {
        const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
        if (!verdict.IsValid() || !verdict.ResponseJson())
            co_return;
        // The reply must hold an object under "data" before anything is replaced. DataCtr's user
        // data is then overwritten as a whole, so other readers of it see the new values too.
        const Json& answer = *verdict.ResponseJson();
        if (!answer.contains("data") || !answer["data"].is_object())
            co_return;
        DataCtr::Instance().UserData = UserDataContent::FromJson(answer["data"]);
        UpdateUserInformationDisplay();
    } catch (const std::exception& failure) {
        QVLogger::Error(
            "Run into unknown error. This could happen when network status change or during transition "
            "between different scenes.");
        QVLogger::Error(failure.what());
    }
}

// ---- Task badge -----------------------------------------------------------------------------------

void NotificationCenterManager::Start() {
    if (Badge)
        Badge->SetActive(false);
}

void NotificationCenterManager::Update() {
    if (!isRegularCheckStarted)
        return;
    const double frame = GetRuntime().Clock().DeltaTime();
    // As in the user panel, the limit counts updates: about 60 of them, or one second at 60 frames
    // per second.
    if (timer >= 60 * frame) {
        timer = 0;
        CheckTaskNotifications();
    } else {
        timer += frame;
    }
}

void NotificationCenterManager::CheckTaskNotifications() {
    const int completed = TaskManager::Instance().SumCompletedTask();
    if (!Badge)
        return;
    // With no completed task the badge is hidden and its old number left in place; the number is
    // written again before it next matters, because any other count goes through SetLabel.
    Badge->SetActive(completed != 0);
    if (completed != 0)
        SetLabel(BadgeLabel, std::to_string(completed));
}

bool NotificationCenterManager::BadgeShown() const {
    return Badge && Badge->ActiveSelf();
}

// ---- Scene ----------------------------------------------------------------------------------------

void MainSceneManager::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::MAIN_MENU, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

// Creates the canvas and the controller first, because the buttons capture the controller and the
// helpers' views are stored on it. Object names matter here: the task badge, the announcement
// board and the development switch find their objects by name.
void MainSceneManager::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("Communication");
    auto* self = communication->AddComponent<MainSceneManager>();
    // The shared reward dialog and the shop are placed under the menu's canvas (the menu keeps its own
    // loading veil and notice), so making them finds the camera.
    self->UI2DCamera = canvas;

    SceneObject* back = Node(canvas, "Background", 0, 0);
    Rect(back, 4000, 2400, Palette::Night, -20);
    SceneObject* floor = Node(back, "Floor", 0, -420);
    Rect(floor, 4000, 240, Platform::Gfx::Color{0.13f, 0.08f, 0.10f, 1}, -19);
    SceneObject* hall = Node(back, "Hall", 0, -60);
    Rect(hall, 1100, 420, Platform::Gfx::Color{0.24f, 0.11f, 0.13f, 1}, -18);
    SceneObject* roof = Node(back, "Roof", 0, 180);
    Rect(roof, 1300, 70, Platform::Gfx::Color{0.50f, 0.18f, 0.15f, 1}, -17);
    Text(back, "Name", 0, 60, "Palace Court", 84, -16, Palette::Gold);
    self->background = back;

    // User panel, top left.
    SceneObject* panel = Node(canvas, "UserPanel", -420, 440);
    Rect(panel, 560, 170, Palette::Panel, 1);
    auto* user = panel->AddComponent<NewUserInfoUpdateManager>();
    // The icon is laid out at the loader's 300 x 300 and scaled into the panel's 130.
    SceneObject* iconFrame = Node(panel, "IconFrame", -200, 0);
    // A scale of 130 / 300, about 0.433, on the frame shrinks the icon without changing the 300 x
    // 300 size that LoadIconImage passes to the loader.
    iconFrame->SetLocalScale({130.0f / 300.0f, 130.0f / 300.0f, 1});
    SceneObject* icon = Node(iconFrame, "UserIcon", 0, 0);
    auto* iconPicture = icon->AddComponent<Platform::UI::UITexture>();
    iconPicture->SetSize(300, 300);
    iconPicture->mDepth = 2;
    SceneObject* iconLoading = Node(panel, "UserIconLoading", -200, 0);
    Rect(iconLoading, 130, 130, Palette::Muted, 2);
    user->UserIcon = icon;
    user->UserIconLoading = iconLoading;
    auto leftText = [&](const std::string& name, float x, float y, int size, Platform::Gfx::Color colour) {
        Platform::UI::UILabel* label = Text(panel, name, x, y, "", size, 3, colour);
        // With the pivot at 0 the x given is the text's left edge, so names and amounts of
        // different lengths all start at the same place.
        label->mPivotX = 0.0f;
        label->SetAlignment(Platform::Gfx::TextAlign::Left);
        return &label->Object();
    };
    user->UsernameDisplayLabel = leftText("UserName", -120, 45, 36, Palette::Ivory);
    user->UserAliasNameDisplayLabel = leftText("LevelTitle", -120, 0, 28, Palette::Gold);
    Text(panel, "GoldTag", 110, 45, "Gold", 24, 3, Palette::Muted);
    Text(panel, "PointsTag", 110, 0, "Points", 24, 3, Palette::Muted);
    user->UserGoldLabel = leftText("Gold", 160, 45, 30, Palette::Gold);
    user->UserPointsLabel = leftText("Points", 160, 0, 30, Palette::Ivory);
    user->UserExpLabel = leftText("Exp", -120, -45, 24, Palette::Muted);
    SceneObject* bar = Node(panel, "ExpBar", 150, -45);
    Rect(bar, 200, 18, Palette::Field, 3);
    SceneObject* fill = Node(bar, "Fill", 0, 0);
    Rect(fill, 200, 18, Palette::Jade, 4);
    auto* progress = bar->AddComponent<Platform::UI::UIProgressBar>();
    progress->mForeground = fill->Weak();
    user->UserExpBar = bar;
    self->UserInformationUpdater = panel;

    auto* warning = Button(
        canvas, "WarningIcon", -70, 440, 90, 90, "!", [self] { self->OnWarningIconClick(); }, 5,
        Palette::Crimson);
    self->WarningIcon = &warning->Object();

    // Server label (development builds only show it).
    SceneObject* devOnly = Node(canvas, "DevOnly", 0, 0);
    self->ServerAddr = &Text(devOnly, "ServerAddr", 560, 500, "", 24, 5, Palette::Muted)->Object();
    auto* logout = Button(
        canvas, "LogOut", 560, 430, 240, 76, "Log out", [self] { self->LogOut(); }, 5);
    (void)logout;

    // The bottom menu: two pages of scene buttons.
    struct Entry {
        const char* mName;
        const char* mLabel;
        void (MainSceneManager::*mCall)();
        Platform::Gfx::Color mFace;
    };
    const Entry first[] = {
        {"Story", "Story", &MainSceneManager::OnStoryModeButtonClick, Palette::Crimson},
        {"QuickMatch", "Quick VS", &MainSceneManager::OnQuickMatchButtonClick, Palette::Crimson},
        {"RelaxMode", "Classic", &MainSceneManager::OnRelaxModeButtonClick, Palette::Crimson},
        {"CardGroup", "Card groups", &MainSceneManager::OnCardGroupButtonClick, Palette::Plum},
        {"Tasks", "Tasks", &MainSceneManager::OnTaskButtonClick, Palette::Plum},
        {"Shop", "Shop", &MainSceneManager::OnShopButtonClick, Palette::Plum},
    };
    const Entry second[] = {
        {"Package", "Package", &MainSceneManager::OnPackageButtonClick, Palette::Plum},
        {"CardDrawing", "Card drawing", &MainSceneManager::OnCardDrawingButtonClick, Palette::Plum},
        {"LeaderBoard", "Leaderboard", &MainSceneManager::OnLeaderBoardButtonClick, Palette::Plum},
        {"Friends", "Friends", &MainSceneManager::OnFriendButtonClick, Palette::Plum},
        {"History", "History", &MainSceneManager::OnHistoryButtonClick, Palette::Plum},
        {"Settings", "Settings", &MainSceneManager::OnSettingsButtonClick, Palette::Plum},
    };
    // Makes one menu page. The "turn" button at its end calls the given method, which shows the
    // other page, so the two pages lead to each other.
    auto page = [&](const char* name, const Entry* entries, std::size_t count, const char* turnLabel,
                    void (MainSceneManager::*turn)()) {
        SceneObject* root = Node(canvas, name, 0, -330);
        for (std::size_t i = 0; i < count; ++i) {
            const auto call = entries[i].mCall;
            Button(
                root, entries[i].mName, static_cast<float>(i) * 190.0f - 600.0f, 0, 180, 110,
                entries[i].mLabel, [self, call] { (self->*call)(); }, 10, entries[i].mFace, 26);
        }
        Button(
            root, "Turn", 560, 0, 140, 110, turnLabel, [self, turn] { (self->*turn)(); }, 10, Palette::Jade,
            28);
        return root;
    };
    self->BottomMenuFirstPage =
        page("BottomMenuFirstPage", first, 6, "More", &MainSceneManager::DisplayBottomMenuSecondPage);
    self->BottomMenuSecondPage =
        page("BottomMenuSecondPage", second, 6, "Back", &MainSceneManager::DisplayBottomMenuFirstPage);

    // The task badge on the tasks button.
    SceneObject* center = Node(self->BottomMenuFirstPage->FindChild("Tasks"), "NotificationCenter", 75, 45);
    auto* notifications = center->AddComponent<NotificationCenterManager>();
    SceneObject* badge = Node(center, "Badge", 0, 0);
    Rect(badge, 56, 56, Palette::Crimson, 14);
    notifications->Badge = badge;
    notifications->BadgeLabel = &Text(badge, "Count", 0, 0, "", 30, 15, Palette::Ivory)->Object();
    self->NotificationCenter = center;

    // The feedback box.
    SceneObject* feedback = Node(canvas, "Feedback", 0, -470);
    auto* input = Field(feedback, "Input", -160, 0, 900, "Feedback or coupon code", false, 10);
    self->UserFeedbackInput = &input->Object();
    auto* send = Button(
        feedback, "SendLogButton", 470, 0, 240, 76, "Send", [self] { self->OnSendLogButtonClick(); }, 10,
        Palette::Jade);
    self->SendLogButton = &send->Object();
    self->UserFeedbackTextLabel = &Text(feedback, "Info", -160, 60, "", 24, 10, Palette::Muted)->Object();

    self->mDialogs.Build(canvas, 400);
    auto* devSwitch = communication->AddComponent<DevProdSwitch>();
    // This path repeats the names of the canvas and the "DevOnly" node created above, and must
    // change with them.
    devSwitch->ObjectsNeedCheck = {"Canvas/DevOnly"};
}

// Initialize comes before the two routines, so the views and the feedback state are set up from
// the current user data first. BindRegisterIdWithUID also reads the client key and user id from
// that data.
void MainSceneManager::StartInternal() {
    CheckLoginStatus();
    Initialize();
    StartBackgroundMusic();
    StartRoutine(LoadTasksRoutine());
    StartRoutine(BindRegisterIdWithUID());
}

Platform::Routine MainSceneManager::LoadTasksRoutine() {
    TaskManager::Instance().LoadAvailableTaksList();
    // Nothing is awaited here; the co_return is what makes this function a routine that
    // StartRoutine can take.
    co_return;
}

void MainSceneManager::Initialize() {
    DisplayBottomMenuFirstPage();
    if (UserInformationUpdater) {
        if (auto* user = UserInformationUpdater->GetComponent<NewUserInfoUpdateManager>())
            user->RefreshUserInfo();
    }
    DataCtr& data = DataCtr::Instance();
    // These loads are started on DataCtr and not as routines of this controller, since their
    // results belong to the shared data that other scenes read as well.
    data.Start(data.ReloadingCardDetails({}));
    data.Start(data.ReloadingCardGroups({}, {}));
    if (NotificationCenter) {
        if (auto* center = NotificationCenter->GetComponent<NotificationCenterManager>())
            center->CheckNoficationStatus();
    }
    data.ifReconnect = false;
    if (WarningIcon)
        WarningIcon->SetActive(false);
    CheckForDevOnlyFeatures();
    ShowServerInfo();
    // Only one warning can be held at a time, and the guest account comes first: a player with
    // both "YES" and "NOT" stored sees the guest warning. A missing key reads as an empty string
    // and raises neither. The key put in displayWarning decides what OnWarningIconClick offers.
    const bool guest = Stored::GetString("ifQuickLogin", "") == "YES";
    if (guest) {
        displayWarning = "ERROR_QUICK_LOGIN";
        WarningIcon->SetActive(true);
    }
    if (!guest && Stored::GetString("ifverified", "") == "NOT") {
        displayWarning = "ERROR_R_NOT_VERIFIED";
        WarningIcon->SetActive(true);
    }
    data.pullData();
    ShowAnnounce();
    ShowRewardDialog();
    InitFeedbackDialog();
}

void MainSceneManager::ShowServerInfo() {
    const std::string address = WordParser::Instance().ServerAddress();
    const std::string devWord = ClientEnvironment::Current().Setting("DEV_SERVER_DOMAIN_WORD", "127.0.0.1");
    SetLabel(ServerAddr, address.find(devWord) != std::string::npos ? "Dev Server" : address);
}

void MainSceneManager::ShowAnnounce() {
    if (isBoardShowed || !background)
        return;
    AnnounceCtr* board = AnnounceCtr::Create(background->GetRuntime().Find("Canvas"));
    // The board keeps this callback and may call it after the controller is gone, so the weak
    // pointer is checked before anything of the controller is touched.
    std::weak_ptr<Platform::Component> alive = weak_from_this();
    board->mOnError = [this, alive](const std::string& text) {
        if (alive.lock())
            DisplayErrorMessageDialog(text);
    };
    Announce = board->AnnounceBoard;
    isBoardShowed = true;
}

void MainSceneManager::DisplayBottomMenuFirstPage() {
    if (BottomMenuFirstPage)
        BottomMenuFirstPage->SetActive(true);
    if (BottomMenuSecondPage)
        BottomMenuSecondPage->SetActive(false);
}

void MainSceneManager::DisplayBottomMenuSecondPage() {
    if (BottomMenuFirstPage)
        BottomMenuFirstPage->SetActive(false);
    if (BottomMenuSecondPage)
        BottomMenuSecondPage->SetActive(true);
}

std::string MainSceneManager::UserKey(const std::string& suffix) const {
    // Prefixes the key with the account's id, so accounts sharing a device keep separate values:
    // id "42" gives "42_Last_Feedback_Time".
    return DataCtr::Instance().UserData.RealUID + suffix;
}

std::int64_t MainSceneManager::GetGlobalTimeSpanSec() {
    return LoginServices::Current().mNowSeconds();
}

std::int64_t MainSceneManager::GetFeedbackWaitingSec() const {
    // Seconds left until feedback may be sent again; zero or less means ready. With a cooldown of
    // 1000, a last message at 5000 and the clock at 5400, the result is 600. A player who never
    // sent any has 0 as last time, which gives a large negative number.
    return mFeedbackButtonCooldownSec + mLastFeedbacktime - GetGlobalTimeSpanSec();
}

void MainSceneManager::SetSendButton(bool enabled) {
    if (!SendLogButton)
        return;
    if (auto* button = SendLogButton->GetComponent<Platform::UI::UIButton>())
        button->SetIsEnabled(enabled);
    WordParser& words = WordParser::Instance();
    if (enabled) {
        SetLabel(UserFeedbackTextLabel, words.getText("FEEDBACK_SEND_INFO"));
    } else {
        // The remaining minutes are worked out when the text is set and do not count down by
        // themselves, so OnUpdateInternal calls this again while the button is disabled.
        SetLabel(UserFeedbackTextLabel,
                 GameplayEngine::QVString::Format(words.getText("FEEDBACK_SEND_PENDING"),
                                                  {LobbyRules::CooldownMinutes(GetFeedbackWaitingSec())}));
    }
}

void MainSceneManager::InitFeedbackDialog() {
    // The cooldown and the last time must both be loaded before the button is set, because
    // GetFeedbackWaitingSec uses the two together. Reading the time from the store keeps the
    // cooldown running across scene changes and restarts.
    mFeedbackButtonCooldownSec =
        ClientEnvironment::Current().SettingInt("FEEDBACK_UPLOAD_COOLDOWN_SEC", 1000);
    mLastFeedbacktime = Stored::GetInt(UserKey("_Last_Feedback_Time"), 0);
    SetSendButton(GetFeedbackWaitingSec() <= 0);
}

bool MainSceneManager::SendButtonEnabled() const {
    auto* button = SendLogButton ? SendLogButton->GetComponent<Platform::UI::UIButton>() : nullptr;
    return button && button->IsEnabled();
}

std::string MainSceneManager::FeedbackLabelText() const {
    return LabelOf(UserFeedbackTextLabel);
}

std::string MainSceneManager::FeedbackText() const {
    auto* input = UserFeedbackInput ? UserFeedbackInput->GetComponent<Platform::UI::UIInput>() : nullptr;
    return input ? input->Value() : std::string();
}

void MainSceneManager::OnUpdateInternal() {
    if (SendButtonEnabled())
        return;
    // Runs the check on every 61st update while the button is disabled, about once a second at 60
    // frames per second. An enabled button returns earlier and leaves the counter alone.
    if (++mFeedbackUpdateCounter < 61)
        return;
    mFeedbackUpdateCounter = 0;
    if (GetFeedbackWaitingSec() <= 0) {
        QVLogger::Info("Re-enable SendLogButton");
        SetSendButton(true);
    } else {
        SetSendButton(false);
    }
}

void MainSceneManager::OnQuickMatchButtonClick() {
    // A match needs a default card group. Without one the notice offers the card group scene
    // instead, as its second button.
    if (DataCtr::GetDefaultCardGroup()) {
        SwitchToVSMatchScene();
        return;
    }
    OnDisplayingNotice("NOTICE_VS_MODE_NOT_AVAILABLE", STR_OKAY_I_KNOW, {}, "GO_TO_CARD_GROUP",
                       [] { SwitchToCardGroupScene(); });
}

void MainSceneManager::OnRelaxModeButtonClick() {
    const int stored = Stored::GetInt(UserKey("RelaxModeGuide"), 0);
    // The configured setting takes precedence, with the player's stored progress as its fallback.
    // On a first visit the stored 0 leads to the guide and writes 1, so the next click goes to the
    // match. A setting of 0 would show the guide on every click, whatever is stored.
    const int progress = ClientEnvironment::Current().SettingInt("RELAX_GUIDE_PROGRESS", stored);
    if (progress == 1) {
        SwitchToRelaxQuickMatchScene();
        return;
    }
    Stored::SetInt(UserKey("RelaxModeGuide"), 1);
    OnShowRelaxModeGuide();
}

void MainSceneManager::LogOut() {
    // The scene changes only if the player confirms; the cancel button has no action.
    OnDisplayingNotice("ASK_IF_BACK_TO_LOGIN", "ENSURE_LOGOUT_NORMAL", [] { SwitchToLoginScene(); },
                       "CANCEL_LOGOUT", {});
}

void MainSceneManager::OnWarningIconClick() {
    if (displayWarning == "ERROR_QUICK_LOGIN") {
        OnDisplayingNotice(displayWarning, "DO_IT_NOW", [] { SwitchToSettingsScene(); }, "DO_IT_LATER", {});
    } else if (displayWarning == "ERROR_R_NOT_VERIFIED") {
        std::weak_ptr<Platform::Component> alive = weak_from_this();
        OnDisplayingNotice(displayWarning, "RESEND_EMAIL",
                           [this, alive] {
                               // The player may answer the notice after this scene has gone, so
                               // the controller is checked before the routine is started on it.
                               if (alive.lock())
                                   ReSendVerificationEmail();
                           },
                           "DO_IT_LATER", {});
    }
}

void MainSceneManager::ReSendVerificationEmail() {
    // The loading veil goes up before the request and ResendRoutine takes it down as its last
    // step; any new early exit there has to call OnLoadingFinish too.
    OnLoadingStart(true, false);
    StartRoutine(ResendRoutine());
}

Platform::Routine MainSceneManager::ResendRoutine() {
    auto request = HTTPRequestGenerator::GenerateReSendEmailRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    if (HTTPRequestValidator::IsHTTPRequestValidate(*request).IsValid())
        OnDisplayingNotice("HAS_RESEND_EMAIL", STR_OKAY_I_KNOW, {}, "", {});
    OnLoadingFinish();
}

void MainSceneManager::OnSendLogButtonClick() {
    // The text is read once and copied into the callbacks, so what the player confirms is what is
    // sent, even if the field changes while the dialog is open.
    const std::string text = FeedbackText();
    std::weak_ptr<Platform::Component> alive = weak_from_this();
    // Coupon codes and feedback share one input field. A text that looks like a code goes only to
    // redemption, which neither sends a feedback message nor starts its cooldown.
    if (LobbyRules::IsCouponCode(text)) {
        OnDisplayingNotice(
            GameplayEngine::QVString::Format(WordParser::Instance().getText("COUPON_ENSURE_SEND"), {text}),
            "DO_IT_NOW",
            [this, alive, text] {
                if (alive.lock())
                    RedeemCouponCode(text);
            },
            "DO_IT_LATER", {});
        return;
    }
    OnDisplayingNotice("ENSURE_SEND_FEEDBACK", "DO_IT_NOW",
                       [this, alive, text] {
                           if (alive.lock())
                               SendLogWithUserFeedbackMsg(text);
                       },
                       "DO_IT_LATER", {});
}

void MainSceneManager::SendLogWithUserFeedbackMsg(const std::string& text) {
    OnPlayerSendMessageViaSlack(WordParser::Instance().getText("USER_FEEDBACK") + ": " + text, false);
    // The cooldown begins as soon as the message has been handed over; no reply is awaited here.
    OnFinishUploadingLog();
}

void MainSceneManager::OnFinishUploadingLog() {
    // The new time must be set before SetSendButton, whose text is computed from it: with a
    // cooldown of 1000 seconds the label starts from the full 1000.
    mLastFeedbacktime = GetGlobalTimeSpanSec();
    Stored::SetInt(UserKey("_Last_Feedback_Time"), static_cast<int>(mLastFeedbacktime));
    SetSendButton(false);
    OnDisplayingNotice("FEEDBACK_SENT_THANKS", STR_OKAY_I_KNOW, {}, "", {});
}

void MainSceneManager::RedeemCouponCode(const std::string& code) {
    OnLoadingStart(true, false);
    StartRoutine(CouponRoutine(code));
}

// The code is taken by value because the routine goes on after its caller has returned, and the
// error text still needs it after the request.
Platform::Routine MainSceneManager::CouponRoutine(std::string code) {
    auto request = HTTPRequestGenerator::GenerateCouponRedeemRequest(code);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const Json* answer = verdict.ResponseJson();
    // Success takes both a valid verdict and an object whose "result" is "success". The checks run
    // left to right, so the field is read only once it is known to exist.
    const bool success = verdict.IsValid() && answer && answer->is_object() && answer->contains("result") &&
                         (*answer)["result"] == "success";
    if (success) {
        OnDisplayingNotice("COUPON_REDEEM_SUCCESS", STR_OKAY_I_KNOW, {}, "", {});
        ShowRewardDialog();
    } else {
        DisplayErrorMessageDialog(WordParser::Instance().getText(verdict.HTTPMessage()) +
                                  " Coupon Code: " + code);
    }
    OnLoadingFinish();
}

void MainSceneManager::CopyQQGroupNumber() {
    // Every click copies the number, but the notice appears only until ifNoticeCopyQQGroup has
    // been set.
    Platform::UI::DesktopServices::SetClipboardText(
        ClientEnvironment::Current().Setting("PLAYER_CHAT_GROUP_NUMBER", "000000000"));
    if (!ifNoticeCopyQQGroup) {
        ifNoticeCopyQQGroup = true;
        DisplayGeneralErrorMessage("COPIED_QQ_GROUP");
    }
}

void MainSceneManager::DisplayGeneralErrorMessage(const std::string& text) {
    // Logs the text and passes it to the notice unchanged, unlike DisplayErrorMessageDialog, which
    // first maps its code through getErrorMessage and writes no log line.
    QVLogger::Error("Display error message: " + text);
    OnDisplayingNotice(text, STR_OKAY_I_KNOW, {}, "INVESTIGATE", {});
}

void MainSceneManager::DisplayErrorMessageDialog(const std::string& errorMessage) {
    OnDisplayingNotice(WordParser::Instance().getErrorMessage(errorMessage), STR_OKAY_I_KNOW, {}, "", {});
}

Platform::Routine MainSceneManager::BindRegisterIdWithUID() {
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("bindJPushRegistrationId"));
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    request->AddField("UID", DataCtr::Instance().UserData.UID());
    request->AddField("JPushRegistrationId", LoginServices::Current().mPushRegistrationId());
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request, HTTPRequestDoll::Waiter::Nobody);
    QVLogger::Info("BindRegisterIdWithUID returns:" + request->Response().Body);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    // A request that fails validation ends quietly, as the player did not ask for this binding.
    // Only a valid reply without "success" as its result brings up the error dialog.
    if (!verdict.IsValid())
        co_return;
    const Json* answer = verdict.ResponseJson();
    if (answer && answer->is_object() && answer->contains("result") && (*answer)["result"] == "success") {
        QVLogger::Info("Bind reg ID with UID");
    } else {
        QVLogger::Error("BindRegisterIdWithUID error");
        DisplayErrorMessageDialog("ERROR_SYSTEM_EXCEPT");
    }
}

} // namespace PalaceClient
