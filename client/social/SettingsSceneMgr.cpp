/*
 * Builds the settings scene in code and runs it: BuildScene lays out the widgets, stores their
 * objects in the controller's fields and wires the handlers, and Initialize later fills those
 * widgets from the stored settings and the shared user record. Initialize is also the refresh
 * step: after a guest is completed or an icon changes, the routine updates the store or the record
 * first and then runs it again. Server actions share one shape: raise the loading state, send the
 * request, judge the answer, show a message, and end the loading state directly or by way of
 * Initialize. The icon picker is a component of its own that finds the settings controller by
 * object name and hands the refresh back to it.
 */
#include "client/social/SettingsSceneMgr.h"

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyRules.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/LoginServices.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopupList.h"
#include "platform/ui/UIProgressBar.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;

namespace {

// Accepts null, so callers can pass scene fields that were not filled without checking them first.
void Show(SceneObject* object, bool shown) {
    if (object)
        object->SetActive(shown);
}

// Does nothing when the object is null or carries no label.
void SetLabel(SceneObject* object, const std::string& text) {
    if (object == nullptr)
        return;
    if (auto* label = object->GetComponent<Platform::UI::UILabel>())
        label->SetText(text);
}

std::string Text(const std::string& key) {
    return WordParser::Instance().getText(key);
}

// Sends one request and judges it; the verdict lands in `out`.
Platform::Routine Send(std::shared_ptr<Platform::Net::HttpRequest> request,
                       std::shared_ptr<std::optional<HTTPValidateResult>> out) {
    // The request is held by shared pointer in this coroutine's frame, so it lives through the
    // wait and can still be read for the verdict afterwards.
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    // Filling the optional is what lets callers dereference the verdict. They may do so only after
    // awaiting Send, as it is empty until this line.
    out->emplace(HTTPRequestValidator::IsHTTPRequestValidate(*request));
}

using Verdict = std::shared_ptr<std::optional<HTTPValidateResult>>;
// The verdict starts empty and is shared between the caller's frame and Send's, so neither depends
// on the other's lifetime.
Verdict NewVerdict() {
    return std::make_shared<std::optional<HTTPValidateResult>>();
}

// A user icon laid out at the loader's 300 x 300 and scaled to `side`.
SceneObject* IconView(SceneObject* parent, const std::string& name, float x, float y, float side, int depth) {
    SceneObject* frame = Node(parent, name + "Frame", x, y);
    // Scaling the frame scales the backing and the picture together. With side 200 the factor is
    // 200 / 300, about 0.67, so the 316 backing shows at about 211 and leaves a rim of roughly 5
    // around the 200 picture.
    frame->SetLocalScale({side / 300.0f, side / 300.0f, 1});
    Rect(Node(frame, "Back", 0, 0), 316, 316, Palette::PanelEdge, depth);
    SceneObject* icon = Node(frame, name, 0, 0);
    auto* picture = icon->AddComponent<Platform::UI::UITexture>();
    picture->SetSize(300, 300);
    picture->mDepth = depth + 1;
    return icon;
}

// Places text by its left edge instead of its centre, so captions with the same x line up whatever
// their length.
Platform::UI::UILabel* LeftText(SceneObject* parent, const std::string& name, float x, float y,
                                const std::string& text, int size, int depth,
                                Platform::Gfx::Color colour = Palette::Ivory) {
    auto* label = LobbyUi::Text(parent, name, x, y, text, size, depth, colour);
    label->mPivotX = 0.0f;
    label->SetAlignment(Platform::Gfx::TextAlign::Left);
    return label;
}

} // namespace

// ---- Scene building -------------------------------------------------------------------------------

void SettingsSceneMgr::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::SETTINGS, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

// Controls are created first, their objects are then stored in the controller's fields, and the
// change handlers come last. A new control that Initialize or a handler uses must have its field
// set here, since most of that code skips null fields silently.
void SettingsSceneMgr::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    // The icon picker looks this object up by the name "Communication" to reach the controller.
    // Renaming it would cut the picker off from the loading state, the messages and the refresh.
    SceneObject* communication = runtime.CreateObject("Communication");
    auto* self = communication->AddComponent<SettingsSceneMgr>();

    SceneObject* back = Node(canvas, "Background", 0, 0);
    Rect(back, 4000, 2400, Palette::Night, -20);
    LobbyUi::Text(canvas, "Title", 0, 470, "Settings", 60, 2, Palette::Gold);
    Button(
        canvas, "Back", -780, 470, 200, 76, "Back", [self] { self->BackToMainScene(); }, 5, Palette::Plum);
    self->UserID = &LobbyUi::Text(canvas, "UserID", 700, 470, "", 30, 5, Palette::Muted)->Object();

    // Left: sound and language.
    SceneObject* sound = Window(canvas, "SoundPanel", -560, 20, 560, 700, "Sound and language", 1);
    LeftText(sound, "MuteCaption", -230, 170, "Music", 34, 4);
    SceneObject* mute = Node(sound, "MuteSelection", 150, 170);
    Rect(mute, 150, 70, Palette::Field, 3);
    auto* muteCollider = mute->AddComponent<Platform::UI::UICollider>();
    muteCollider->mWidth = 150;
    muteCollider->mHeight = 70;
    // The checkmark is a filled plate, not a tick. At depth 5, with its own "Muted" text at 6, it
    // covers the "On" label at depth 4 whenever it is shown, so one toggle yields two captions.
    SceneObject* check = Node(mute, "Checkmark", 0, 0);
    Rect(check, 140, 60, Palette::Crimson, 5);
    LobbyUi::Text(check, "Label", 0, 0, "Muted", 28, 6);
    LobbyUi::Text(mute, "Label", 0, 0, "On", 28, 4, Palette::Muted);
    auto* toggle = mute->AddComponent<Platform::UI::UIToggle>();
    toggle->mCheckmark = check->Weak();
    self->MuteSelection = mute;

    LeftText(sound, "VolumeCaption", -230, 60, "Volume", 34, 4);
    // The bar sits between its two steps, inside the panel at every window size.
    SceneObject* bar = Node(sound, "VolumeBar", 20, -10);
    Rect(bar, 300, 30, Palette::Field, 4);
    // The fill starts at the bar's left end: with its pivot at 0 and a width of 300 it spans -150
    // to 150, exactly the bar's own extent, and it grows from the left.
    SceneObject* fill = Node(bar, "Fill", -150, 0);
    auto* fillSprite = Rect(fill, 300, 30, Palette::Gold, 5);
    fillSprite->mPivotX = 0.0f;
    auto* volume = bar->AddComponent<Platform::UI::UIProgressBar>();
    volume->mForeground = fill->Weak();
    self->VolumeBar = bar;
    // The step buttons change the bar's value and nothing else. Saving and applying the volume is
    // left to the bar's change handler, bound at the end of this method.
    Button(
        sound, "VolumeDown", -200, -10, 80, 70, "-", [volume] { volume->SetValue(volume->Value() - 0.1f); },
        4, Palette::Plum);
    Button(
        sound, "VolumeUp", 230, -10, 80, 70, "+", [volume] { volume->SetValue(volume->Value() + 0.1f); }, 4,
        Palette::Plum);

    LeftText(sound, "LanguageCaption", -230, -200, "Language", 34, 4);
    auto* language = Popup(sound, "LanguageSelectionPopupList", 120, -200, 260, 4);
    self->LanguageSelectionPopupList = &language->Object();
    SceneObject* resolution = Node(sound, "ResolutionSelection", 0, -300);
    self->ResolutionSelection = resolution;

    // Right: the account, one of two forms.
    SceneObject* guest = Window(canvas, "GuestInputDialog", 300, 20, 1000, 700, "Complete your account", 1);
    self->GuestUserIcon = IconView(guest, "GuestUserIcon", -360, 150, 200, 4);
    self->GuestInputUsername = &Field(guest, "Username", 160, 220, 560, "Player name", false, 4)->Object();
    self->GuestInputEmail = &Field(guest, "Email", 160, 120, 560, "E-mail address", false, 4)->Object();
    self->GuestInputPassword =
        &Field(guest, "Password", 160, 20, 560, "Password (8 or more)", true, 4)->Object();
    self->GuestInputPasswordConfirm =
        &Field(guest, "PasswordConfirm", 160, -80, 560, "Password again", true, 4)->Object();
    Button(
        guest, "Submit", 160, -220, 360, 90, "Complete", [self] { self->UpdateUserInformation(); }, 4,
        Palette::Crimson);
    Button(
        guest, "ChangeIcon", -360, -20, 220, 70, "Change icon", [self] { self->OpenChangeIconDialog(); }, 4,
        Palette::Jade);
    // Submitting the name field checks the name and reports a bad one. It does not send the form;
    // the Complete button does that.
    if (auto* input = self->GuestInputUsername->GetComponent<Platform::UI::UIInput>())
        input->mOnSubmit.Add([self] { self->ValidateGuestUsername(); });
    self->GuestInputDialog = guest;

    // Both account windows occupy the same place and size. Initialize hides the two of them and
    // then shows one, so they are not meant to be active together.
    SceneObject* user = Window(canvas, "UserInputDialog", 300, 20, 1000, 700, "Your account", 1);
    self->UserIcon = IconView(user, "UserIcon", -360, 150, 200, 4);
    LeftText(user, "NicknameCaption", -200, 200, "Name", 28, 4, Palette::Muted);
    self->UserNickname = &LeftText(user, "UserNickname", -40, 200, "", 36, 4)->Object();
    LeftText(user, "EmailCaption", -200, 110, "Account", 28, 4, Palette::Muted);
    self->UserEmail = &LeftText(user, "UserEmail", -40, 110, "", 32, 4)->Object();
    Button(
        user, "ChangeIcon", -360, -20, 220, 70, "Change icon", [self] { self->OpenChangeIconDialog(); }, 4,
        Palette::Jade);
    self->ResendEmailButton = &Button(
                                   user, "ResendEmailButton", 160, -20, 420, 80, "Re-send verification",
                                   [self] { self->OnResendButtonClick(); }, 4, Palette::Plum)
                                   ->Object();
    self->ChangePasswordButton = &Button(
                                      user, "ChangePasswordButton", 160, -120, 420, 80, "Change password",
                                      [self] { self->ChangePassword(); }, 4, Palette::Plum)
                                      ->Object();
    self->RestoreIconButton = &Button(
                                   user, "RestoreIconButton", 160, -220, 420, 80, "Restore chat icon",
                                   [self] { self->OnRestoreIconButtonClick(); }, 4, Palette::Plum)
                                   ->Object();
    self->UserInputDialog = user;

    // The icon picker.
    SceneObject* iconDialog = Node(canvas, "ChangeIconDialog", 0, 0);
    // Depths set the stacking: the picker uses 40 to 44, the message dialog 80 to 83 and the
    // shared dialogs start from 100. A message raised while the picker is open therefore lies
    // above it.
    auto* panel = iconDialog->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = 40;
    SceneObject* display = Node(iconDialog, "DialogDisplay", 0, 0);
    SceneObject* dim = Node(display, "Dim", 0, 0);
    Rect(dim, 4000, 2400, Palette::Dim, 40);
    auto* dimCollider = dim->AddComponent<Platform::UI::UICollider>();
    dimCollider->mWidth = 4000;
    dimCollider->mHeight = 2400;
    SceneObject* frame = Window(display, "Window", 0, 0, 1780, 840, "Choose an icon", 41);
    SceneObject* set = Node(frame, "CharacterIconSet", 0, 0);
    // The picker component is looked up at click time because it is added to the dialog only after
    // this button has been made.
    Button(
        frame, "Close", 780, 360, 140, 70, "Close",
        [iconDialog] { iconDialog->GetComponent<ChangeIconDialogMgr>()->CloseDialog(); }, 44, Palette::Plum);
    auto* picker = iconDialog->AddComponent<ChangeIconDialogMgr>();
    picker->DialogDisplay = display;
    picker->CharacterIconSet = set;
    self->ChangeIconDialog = iconDialog;

    // The message dialog.
    SceneObject* error = Blocker(canvas, "ErrorNoticeDialog", 80);
    SceneObject* errorWindow = Window(error, "Window", 0, 0, 1000, 480, "", 81);
    self->ErrorMessage =
        &LobbyUi::Text(errorWindow, "ErrorMessage", 0, 50, "", 36, 83, Palette::Ivory, 880)->Object();
    Button(
        errorWindow, "Close", 0, -150, 360, 96, "OK", [self] { self->CloseErrorMessageDialog(); }, 83,
        Palette::Jade);
    error->SetActive(false);
    self->ErrorNoticeDialog = error;

    self->mDialogs.Build(canvas, 100);

    // The change lists are bound last: filling the views on start is no change of the player's.
    toggle->mOnChange.Add([self] { self->UpdateMutePreferences(); });
    volume->mOnChange.Add([self] { self->UpdateBGMPreferences(); });
    language->mOnChange.Add([self] { self->UpdateLanguagePreference(); });
}

// ---- Life cycle -----------------------------------------------------------------------------------

void SettingsSceneMgr::StartInternal() {
    // The loading state goes up before anything is filled. Initialize takes it down as its last
    // step.
    OnLoadingStart(true, false);
    CheckLoginStatus();
    try {
        Initialize();
        StartBackgroundMusic();
    } catch (const std::exception& failure) {
        // A failure while filling the scene is logged and goes no further. Music is started after
        // Initialize, so it is skipped in that case.
        QVLogger::Error(failure.what());
    }
}

void SettingsSceneMgr::Initialize() {
    // Everything that depends on the account starts hidden, because this method also runs as a
    // refresh. After a guest is completed, for example, the guest form must go before the account
    // form appears.
    Show(ChangeIconDialog, false);
    Show(GuestInputDialog, false);
    Show(UserInputDialog, false);
    Show(RestoreIconButton, false);
    Show(ResolutionSelection, false);

    WordParser& words = WordParser::Instance();
    // With the flag down, UpdateLanguagePreference returns at once, so filling the list and
    // selecting the current language cannot raise the language change question.
    mLanguageListStarted = false;
    if (auto* popup = LanguageSelectionPopupList
                          ? LanguageSelectionPopupList->GetComponent<Platform::UI::UIPopupList>()
                          : nullptr) {
        popup->mItems.clear();
        // The list holds display names, not codes. ShowLanguage converts a code to a name on the
        // way in, and UpdateLanguagePreference converts the name back on the way out.
        for (const auto& [code, name] : words.GetSupportedLanguages())
            popup->mItems.push_back(name);
    }
    ShowLanguage(words.GetCurrentLanguage());
    mLanguageListStarted = true;

    // A missing key counts as "NO", so music is on until the player mutes it.
    if (auto* toggle = MuteSelection ? MuteSelection->GetComponent<Platform::UI::UIToggle>() : nullptr)
        toggle->Set(Stored::GetString("BGM_MUTE", "NO") == "YES");

    const UserDataContent& user = DataCtr::Instance().UserData;
    SetLabel(UserID, "ID: " + user.UID());
    // This key chooses the form: "YES" gives the guest form, while any other value, or none, gives
    // the account form. GuestFillRoutine relies on that when it writes "NO" and calls this method
    // again.
    if (Stored::GetString("ifQuickLogin", "") == "YES") {
        StartRoutine(LoadIcon(GuestUserIcon));
        Show(GuestInputDialog, true);
        if (GuestInputUsername) {
            if (auto* input = GuestInputUsername->GetComponent<Platform::UI::UIInput>())
                input->SetValue(user.UserName);
        }
    } else {
        StartRoutine(LoadIcon(UserIcon));
        Show(UserInputDialog, true);
        // Values below 2 are treated as e-mail accounts, which show their address and may need
        // verification. 2 and 3 are outside sign-ins: they show a fixed text in place of the
        // address and lose the password button.
        const int kind = Stored::GetInt("LastLogin", 0);
        // Either source is enough to count as verified, so code that makes an account unverified
        // has to clear both the record's field and the stored key. For example, LastLogin 1 with
        // IfVerified 0 and "NOT" stored shows the resend button.
        const bool verified = user.IfVerified == 1 || Stored::GetString("ifverified", "NOT") == "YES";
        Show(ResendEmailButton, kind < 2 && !verified);
        SetLabel(UserNickname, user.UserName);
        if (kind < 2) {
            SetLabel(UserEmail, DataCtr::Instance().UserEmail);
        } else {
            Show(ChangePasswordButton, false);
            if (kind == 3)
                SetLabel(UserEmail, Text("YOU_ARE_GOOGLE_USER"));
            else if (kind == 2)
                SetLabel(UserEmail, Text("YOU_ARE_WECHAT_USER"));
        }
        if (kind == 2) {
            const std::string host =
                ClientEnvironment::Current().Setting(AVATAR_HOST_SETTING, AVATAR_HOST_DEFAULT);
            // Restoring is offered when the current icon does not come from the avatar host. An
            // icon such as "7" lacks the host, so the button appears; an address containing the
            // host keeps it hidden.
            Show(RestoreIconButton, user.UserIcon.find(host) == std::string::npos);
        }
    }

    if (auto* bar = VolumeBar ? VolumeBar->GetComponent<Platform::UI::UIProgressBar>() : nullptr) {
        // The volume falls back to 1.0, full, both when there is no store and when no value was
        // saved.
        const Platform::SettingsStore* store = Stored::Store();
        // Showing the stored value is no change of the player's: the change list is held off meanwhile.
        const float volume = store ? store->GetFloat("BGM_VOLUME", 1.0f) : 1.0f;
        // The flag must surround SetValue: UpdateBGMPreferences runs from the bar's change list
        // and would otherwise write the value back and restart the music during filling.
        mFillingVolume = true;
        bar->SetValue(volume);
        mFillingVolume = false;
    }
    Show(VolumeBar, true);
    Show(MuteSelection, true);
    // Routines that refresh through this method depend on this call to end the loading state they
    // raised, so it has to stay on the path to the end.
    OnLoadingFinish();
}

// Selects a language in the list without treating it as the player's choice. It serves both the
// first fill and the return to the old language after a refusal.
void SettingsSceneMgr::ShowLanguage(const std::string& code) {
    if (auto* popup = LanguageSelectionPopupList
                          ? LanguageSelectionPopupList->GetComponent<Platform::UI::UIPopupList>()
                          : nullptr) {
        // The earlier value is restored instead of plain true, because Initialize calls this while
        // the flag is down and raises it itself afterwards.
        const bool started = mLanguageListStarted;
        mLanguageListStarted = false;
        popup->SetValue(WordParser::Instance().ConvertLanguageToDisplayName(code));
        mLanguageListStarted = started;
    }
}

Platform::Routine SettingsSceneMgr::LoadIcon(SceneObject* picture) {
    co_await Platform::NextFrame{};
    // none
    if (picture == nullptr)
        co_return;
    const UserDataContent& user = DataCtr::Instance().UserData;
    // An icon is either a web address or an identifier of a bundled picture; containing "http" is
    // the whole test. An address is loaded through DataCtr at 300 by 300, the size IconView lays
    // out.
    if (user.UserIcon.find("http") != std::string::npos) {
        co_await DataCtr::Instance().LoadIconFromURL(user.UserIcon, picture->Weak(), 300, 300,
                                                     Platform::Vec3{1, 1, 0}, std::weak_ptr<SceneObject>(),
                                                     user.ImageString, 132);
        co_return;
    }
    // An empty icon is looked up as "RANDOM", with the user name passed along as a second input.
    // An identifier such as "7" is passed as it is.
    const std::string name = WordParser::Instance().getIconFileName(
        user.UserIcon.empty() ? "RANDOM" : user.UserIcon, user.UserName);
    LoadCtr::ApplySprite(*picture, LoadCtr::Instance()->CreateSpriteFromExternalResources(
                                       "Texture/UserIcon/" + name, "", false));
}

// ---- Music and language ---------------------------------------------------------------------------

void SettingsSceneMgr::UpdateBGMPreferences() {
    // Set while Initialize shows the stored volume; without this check that fill would be handled
    // as a change by the player.
    if (mFillingVolume)
        return;
    auto* bar = VolumeBar ? VolumeBar->GetComponent<Platform::UI::UIProgressBar>() : nullptr;
    if (bar == nullptr)
        return;
    // Without a store the value is not kept, but the music call below still runs.
    if (Platform::SettingsStore* store = Stored::Store())
        store->SetFloat("BGM_VOLUME", bar->Value());
    // The value is stored before this call so that the settings are already up to date when the
    // music is started again.
    StartBackgroundMusic();
}

void SettingsSceneMgr::UpdateMutePreferences() {
    auto* toggle = MuteSelection ? MuteSelection->GetComponent<Platform::UI::UIToggle>() : nullptr;
    if (toggle == nullptr)
        return;
    // Written as the same "YES" and "NO" that Initialize compares against, and before the music is
    // restarted.
    Stored::SetString("BGM_MUTE", toggle->Value() ? "YES" : "NO");
    StartBackgroundMusic();
}

void SettingsSceneMgr::UpdateLanguagePreference() {
    // Ignores changes made by the code itself while Initialize or ShowLanguage sets the list.
    if (!mLanguageListStarted)
        return;
    auto* popup = LanguageSelectionPopupList->GetComponent<Platform::UI::UIPopupList>();
    WordParser& words = WordParser::Instance();
    const std::string current = words.GetCurrentLanguage();
    const std::string chosen = words.Convertingi18nToEnglishCodeName(popup->Value());
    // Picking the language already in use asks nothing. Both sides are codes by now, as the
    // display name was converted just above.
    if (chosen == current)
        return;
    // The answer may come after the scene has gone. The callbacks capture a weak reference next to
    // the raw pointer and use the pointer only if the component still exists. The two codes are
    // captured by value for the same reason.
    std::weak_ptr<Platform::Component> alive = weak_from_this();
    OnDisplayingNotice(
        Text("TXT_CHANGE_LANGAGUE"), "TXT_AGREE_CHANGE_LANGUAGE",
        [this, alive, chosen] {
            if (alive.lock())
                confirmLanguageChange(chosen);
        },
        "TXT_DISAGREE_CHANGE_LANGUAGE",
        [this, alive, current] {
            if (alive.lock())
                denyLanguageChange(current);
        });
}

void SettingsSceneMgr::confirmLanguageChange(const std::string& selectedLanguage) {
    WordParser& words = WordParser::Instance();
    // The new language is made current before the string state is reset and the scene is left, so
    // the login scene starts with the choice in place. Nothing on this screen is translated again
    // here.
    words.SetCurrentLanguage(selectedLanguage);
    words.ResetStringLoadState();
    SwitchToLoginScene();
}

void SettingsSceneMgr::denyLanguageChange(const std::string& currentLanguage) {
    // The list already shows the refused language, so it is set back to the one in use. The
    // language itself was never changed, and nothing else needs undoing.
    ShowLanguage(currentLanguage);
}

// ---- Messages -------------------------------------------------------------------------------------

void SettingsSceneMgr::DisplayErrorMessage(const std::string& errorMessage) {
    // Success notices such as "GUEST_FINISH_REGISTER" take this path too, so an error entry in the
    // log does not by itself mean that something failed.
    QVLogger::Error("Display error message: " + errorMessage);
    Show(ErrorNoticeDialog, true);
    std::string text;
    try {
        text = WordParser::Instance().getErrorMessage(errorMessage);
        // The argument may be a text key or a message from a response. When the lookup gives
        // nothing, the argument itself is shown, so the dialog is not left blank.
        if (text.empty())
            text = errorMessage;
    } catch (const std::exception& failure) {
        QVLogger::Error(failure.what());
        // A lookup that throws is replaced by the general error text, and the dialog opened above
        // still gets its content.
        text = WordParser::Instance().getErrorMessage("UNKNOWN_ERROR");
    }
    SetLabel(ErrorMessage, text);
}

void SettingsSceneMgr::CloseErrorMessageDialog() {
    Show(ErrorNoticeDialog, false);
}

bool SettingsSceneMgr::MessageShown() const {
    return ErrorNoticeDialog && ErrorNoticeDialog->ActiveSelf();
}

std::string SettingsSceneMgr::MessageText() const {
    auto* label = ErrorMessage ? ErrorMessage->GetComponent<Platform::UI::UILabel>() : nullptr;
    return label ? label->Text() : std::string();
}

ChangeIconDialogMgr* SettingsSceneMgr::IconDialog() const {
    return ChangeIconDialog ? ChangeIconDialog->GetComponent<ChangeIconDialogMgr>() : nullptr;
}

// ---- Guest completion -----------------------------------------------------------------------------

std::string SettingsSceneMgr::InputValue(SceneObject* field) {
    // A missing field or input reads as an empty string, which the form checks then judge like any
    // other entry.
    auto* input = field ? field->GetComponent<Platform::UI::UIInput>() : nullptr;
    return input ? input->Value() : std::string();
}

void SettingsSceneMgr::UpdateUserInformation() {
    OnLoadingStart(true, false);
    // The stored key or the record's type is enough to count as a guest. For anyone else nothing
    // is sent, and the loading state is simply ended below.
    const bool isGuest =
        Stored::GetString("ifQuickLogin", "") == "YES" || DataCtr::Instance().UserData.Type == "guest";
    if (isGuest) {
        const std::string name = InputValue(GuestInputUsername);
        const std::string email = InputValue(GuestInputEmail);
        const std::string password = InputValue(GuestInputPassword);
        const std::string confirmation = InputValue(GuestInputPasswordConfirm);
        const std::optional<std::string> failure = GuestCompletionError(name, email, password, confirmation);
        if (!failure) {
            // The name is checked but not sent: the back end keeps the guest's name.
            StartRoutine(GuestFillRoutine(email, password));
            // Leaves early on purpose: the loading state must last until the answer arrives.
            // GuestFillRoutine ends it, directly on failure and through Initialize on success.
            return;
        }
        DisplayErrorMessage(*failure);
    }
    OnLoadingFinish();
}

std::optional<std::string> SettingsSceneMgr::GuestCompletionError(const std::string& name,
                                                                  const std::string& email,
                                                                  const std::string& password,
                                                                  const std::string& confirmation) {
    // The order decides which error is seen, as the first failure wins. "abc" against "abd"
    // reports the mismatch although both are too short, while "abc" typed twice reports the
    // length.
    if (password != confirmation)
        return "ERROR_NOT_SAME_PASS";
    if (LobbyRules::CharacterCount(password) < 8)
        return "ERROR_NOT_ENOUGH_PASS_LENGTH";
    // The same limit of 12 is used in ValidateGuestUsername; change the two together, or the field
    // and the form will disagree.
    if (!WordParser::ValidateUserName(name, 12))
        return "USERNAME_INVALID";
    if (!WordParser::ValidateEmail(email))
        return "EMAIL_INVALID";
    return std::nullopt;
}

Platform::Routine SettingsSceneMgr::GuestFillRoutine(std::string email, std::string password) {
    // Both arguments are taken by value because the coroutine outlives the call: the caller's
    // local strings are gone by the time the answer is handled.
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateQuickLoginFillInformationRequest(email, password), verdict);
    if (!(*verdict)->IsValid()) {
        DisplayErrorMessage((*verdict)->HTTPMessage());
        OnLoadingFinish();
        co_return;
    }
    // These are written after a valid answer and before Initialize, which reads them back. "NO"
    // switches to the account form, and "NOT" together with the cleared field below lets the
    // resend button appear if LastLogin is below 2.
    Stored::SetString("ifverified", "NOT");
    Stored::SetString("ifQuickLogin", "NO");
    Stored::SetString("userName", email);
    DataCtr::Instance().UserEmail = email;
    // The user record still holds the guest's sign-in; the address just added is not verified yet.
    DataCtr::Instance().UserData.IfVerified = 0;
    DisplayErrorMessage("GUEST_FINISH_REGISTER");
    Initialize();
}

void SettingsSceneMgr::ValidateGuestUsername() {
    if (!WordParser::ValidateUserName(InputValue(GuestInputUsername), 12))
        DisplayErrorMessage("USERNAME_INVALID");
}

bool SettingsSceneMgr::ValidateGuestEmail() const {
    return WordParser::ValidateEmail(InputValue(GuestInputEmail));
}

// ---- Verification e-mail and icons ----------------------------------------------------------------

void SettingsSceneMgr::OnResendButtonClick() {
    OnLoadingStart(true, false);
    QVLogger::Info("Going to resend the verification email");
    StartRoutine(ResendRoutine());
}

Platform::Routine SettingsSceneMgr::ResendRoutine() {
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateReSendEmailRequest(), verdict);
    // Success and failure share the dialog: a fixed key on success, the response's own message
    // otherwise. The loading state ends either way.
    DisplayErrorMessage((*verdict)->IsValid() ? "HAS_RESEND_EMAIL" : (*verdict)->HTTPMessage());
    OnLoadingFinish();
}

void SettingsSceneMgr::OnRestoreIconButtonClick() {
    OnLoadingStart(true, false);
    QVLogger::Info("Start to restore original WeChat Icon for user");
    StartRoutine(RestoreIconRoutine());
}

Platform::Routine SettingsSceneMgr::RestoreIconRoutine() {
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateRestoreWeChatIconRequest(), verdict);
    if (!(*verdict)->IsValid()) {
        DisplayErrorMessage((*verdict)->HTTPMessage());
        OnLoadingFinish();
        co_return;
    }
    DisplayErrorMessage("HAS_RESTORED_ICON");
    // The answer to the restore request is not used for the icon itself. The user data is fetched
    // again, and that routine also ends the loading state, which is why it is not ended here.
    MakeGetLatestStaticInformation();
}

void SettingsSceneMgr::PostUpdatIcon() {
    MakeGetLatestStaticInformation();
}

void SettingsSceneMgr::MakeGetLatestStaticInformation() {
    // Callers leave the loading state up when they come here; the routine takes it down on each of
    // its paths.
    StartRoutine(StaticInformationRoutine());
}

Platform::Routine SettingsSceneMgr::StaticInformationRoutine() {
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateGetUserStaticDataRequest(), verdict);
    // The reference, and the JSON pointer taken from it, stay valid because the verdict is held in
    // this coroutine's frame until it ends.
    const HTTPValidateResult& result = **verdict;
    const Json* answer = result.ResponseJson();
    // The checks go from outside in: a valid response, a body, an object, then the key. The last
    // matters because reading a missing key from a const JSON object is undefined. On failure the
    // old icon stays and no message is shown, so one set by the caller remains.
    if (!result.IsValid() || answer == nullptr || !answer->is_object() || !answer->contains("imagenum")) {
        OnLoadingFinish();
        co_return;
    }
    const Json& image = (*answer)["imagenum"];
    std::string icon;
    // The icon may arrive as text or as a whole number, and both become a string: 7 and "7" give
    // the same icon. Any other type, null included, leaves the record alone.
    if (image.is_string())
        icon = image.get<std::string>();
    else if (image.is_number_integer())
        icon = std::to_string(image.get<std::int64_t>());
    else {
        OnLoadingFinish();
        co_return;
    }
    // The record is updated first because Initialize starts LoadIcon, which reads the icon from
    // it.
    DataCtr::Instance().UserData.UserIcon = icon;
    QVLogger::Info("Change user icon to: " + icon);
    Initialize();
}

void SettingsSceneMgr::OpenChangeIconDialog() {
    // Two levels must be active: Initialize hides this whole object, while CloseDialog hides just
    // the display inside it. The outer one is shown here, the inner one at the end of
    // InitializeDialog.
    Show(ChangeIconDialog, true);
    if (ChangeIconDialogMgr* dialog = IconDialog())
        dialog->InitializeDialog();
}

// ---- The icon picker ------------------------------------------------------------------------------

void ChangeIconDialogMgr::Awake() {
    // A list filled beforehand is kept. Otherwise the identifiers run from "0" to "17".
    if (SupportedIconList.empty()) {
        for (int i = 0; i < 18; ++i)
            SupportedIconList.push_back(std::to_string(i));
    }
    CloseDialog();
}

void ChangeIconDialogMgr::CloseDialog() {
    // Hides the display and leaves the component's own object active.
    Show(DialogDisplay, false);
}

void ChangeIconDialogMgr::InitializeDialog() {
    if (CharacterIconSet == nullptr)
        return;
    // The icons are rebuilt on every opening, so the previous set is hidden and destroyed first;
    // otherwise the copies would pile up in the same places.
    for (SceneObject* child : CharacterIconSet->Children()) {
        child->SetActive(false);
        child->Destroy();
    }
    // Guards the division and remainder below against a row length of zero or less, which then
    // gives a single column.
    const int perLine = maxInEachLines > 0 ? maxInEachLines : 1;
    for (std::size_t n = 0; n < SupportedIconList.size(); ++n) {
        const int at = static_cast<int>(n);
        SceneObject* view = CharacterIconSet->CreateChild("Icon" + SupportedIconList[n]);
        view->SetLocalScale({1, 1, 1});
        // The remainder gives the column and the quotient the row. With 6 per row, icon 8 is in
        // column 2 of row 1: x = -700 + 2 * 280 = -140 and y = 200 - 230 = -30.
        view->SetLocalPosition({xStart + xMargin * static_cast<float>(at % perLine),
                                yStart - yMargin * static_cast<float>(at / perLine), 0});
        Rect(Node(view, "Back", 0, 0), 212, 212, Palette::PanelEdge, 42);
        SceneObject* picture = Node(view, "IconDisplay", 0, 0);
        auto* texture = picture->AddComponent<Platform::UI::UITexture>();
        texture->SetSize(200, 200);
        texture->mDepth = 43;
        // The tap area sits on the same object as the icon component and matches the 212 backing,
        // so the rim around the 200 picture responds too.
        auto* collider = view->AddComponent<Platform::UI::UICollider>();
        collider->mWidth = 212;
        collider->mHeight = 212;
        auto* icon = view->AddComponent<ChangeIconDialogIconComponent>();
        // Must be set before SetIconDisplay, which loads no picture while this is null.
        icon->IconDisplay = picture;
        icon->SetIconDisplay(SupportedIconList[n], this);
    }
    Show(DialogDisplay, true);
}

void ChangeIconDialogMgr::ChangeIconConfirmed(const std::string& identifier) {
    SceneObject* communication = Object().GetRuntime().FindByName("Communication");
    // The loading state belongs to the settings controller, so it is raised there. If the
    // controller is not found, the choice is still posted.
    if (auto* settings = communication ? communication->GetComponent<SettingsSceneMgr>() : nullptr)
        settings->OnLoadingStart(true, false);
    StartRoutine(ChangeIconRoutine(identifier));
}

Platform::Routine ChangeIconDialogMgr::ChangeIconRoutine(std::string identifier) {
    // The identifier is a copy: the string passed in belongs to an icon component, which may be
    // destroyed while the request is under way.
    auto verdict = NewVerdict();
    co_await Send(HTTPRequestGenerator::GenerateChangeUserIconRequest(identifier), verdict);
    // Looked up again after the wait instead of being carried over it, since the object may have
    // gone in the meantime.
    SceneObject* communication = Object().GetRuntime().FindByName("Communication");
    auto* settings = communication ? communication->GetComponent<SettingsSceneMgr>() : nullptr;
    if (settings) {
        settings->DisplayErrorMessage((*verdict)->IsValid() ? "UPDATE_ICON_SUCCESS" : "UPDATE_ICON_FAIL");
        // Runs after a failure as well. It brings the shown icon in line with the server and ends
        // the loading state raised in ChangeIconConfirmed.
        settings->MakeGetLatestStaticInformation();
    }
    CloseDialog();
}

void ChangeIconDialogIconComponent::SetIconDisplay(const std::string& identifier,
                                                   ChangeIconDialogMgr* dialog) {
    IconIdentifier = identifier;
    ChangeIconDialog = dialog;
    // The identifier and the owner are stored before this check, so a tap still works without a
    // picture.
    if (IconDisplay == nullptr)
        return;
    const std::string name = WordParser::Instance().getIconFileName(identifier, "");
    LoadCtr::ApplySprite(*IconDisplay, LoadCtr::Instance()->CreateSpriteFromExternalResources(
                                           "Texture/UserIcon/" + name, "", false));
}

void ChangeIconDialogIconComponent::OnIconClicked() {
    // Without an owning dialog a tap does nothing.
    if (ChangeIconDialog)
        ChangeIconDialog->ChangeIconConfirmed(IconIdentifier);
}

PALACE_REGISTER_COMPONENT(SettingsSceneMgr, "SettingsSceneMgr")
PALACE_REGISTER_COMPONENT(ChangeIconDialogMgr, "ChangeIconDialogMgr")

} // namespace PalaceClient
