/*
 * Drives the settings scene through its views against the development server and checks what is
 * shown, what is stored on the device and which requests were sent. The fixture signs in as a new
 * guest or as Alice, loads the scene, and the tests then click views by path and step frames until
 * the answer has arrived. Stored values and the shared DataCtr user are set before the scene is
 * entered again, because the account form and sound panel are checked as they stand after entry.
 * The guest form check is static and is tested from a table without a scene.
 */
#include "client/social/SettingsSceneMgr.h"

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LoginServices.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopupList.h"
#include "platform/ui/UIProgressBar.h"
#include "tests/client/lobby/LobbySceneFixture.h"
#include "tools/devserver/StandInData.h"

namespace {

using namespace PalaceClient;
using PalaceClientTests::LobbySceneFixture;

// The two sign-in helpers hold ASSERT macros, which leave only the function they stand in and need
// it to return void. After a failed helper the calling test therefore runs on, and the first
// failure reported is the one to look at.
class SettingsSceneTest : public LobbySceneFixture {
protected:
    // A new guest account on this device, then the settings scene.
    void GuestToSettings() {
        // Set before Reinstall and the start, so that the start that follows runs with it. The
        // guest path uses "1" here, the account path "-1".
        mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "1";
        Reinstall();
        ASSERT_TRUE(StartToStartButton());
        Login()->QuickLoginWindow();
        ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/QuickLogin"); }));
        Click("Canvas/QuickLogin/Confirm");
        // A new guest arrives in the story scene, while Alice arrives in the main scene. Each
        // helper must wait for its own scene before it loads the settings.
        ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
        EnterSettings();
    }
    // Alice through the account window, then the settings scene.
    void AliceToSettings() {
        mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "-1";
        Reinstall();
        ASSERT_TRUE(StartToStartButton());
        Click("Canvas/StartGameButton");
        TypeInto("Canvas/LoginMain/Email", "alice@palace.test");
        TypeInto("Canvas/LoginMain/Password", "alice-pass");
        Click("Canvas/LoginMain/SignIn");
        ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
        EnterSettings();
    }
    // Also called from within the settings scene, to build it again after stored values have
    // changed. View and component pointers taken before such a call belong to the earlier scene
    // and must be looked up again.
    void EnterSettings() {
        mRuntime->Scenes().LoadScene(SceneControllerBase::SETTINGS);
        // The null check has to come first, as there may be no settings controller yet while the
        // scene is loading.
        ASSERT_TRUE(StepUntil([this] { return Settings() != nullptr && !Settings()->LoadingVisible(); }));
        StepFrames(2);
    }
    SettingsSceneMgr* Settings() const { return Controller<SettingsSceneMgr>(); }
    // Fills the four fields only; the caller clicks Submit itself and can look at the state in
    // between.
    void FillGuest(const std::string& name, const std::string& email, const std::string& password,
                   const std::string& confirmation) {
        TypeInto("Canvas/GuestInputDialog/Username", name);
        TypeInto("Canvas/GuestInputDialog/Email", email);
        TypeInto("Canvas/GuestInputDialog/Password", password);
        TypeInto("Canvas/GuestInputDialog/PasswordConfirm", confirmation);
    }
    // The path must exist, since the found object is used unchecked. An object without a label
    // gives an empty string.
    std::string LabelText(const std::string& path) const {
        auto* label = mRuntime->Find(path)->GetComponent<Platform::UI::UILabel>();
        return label ? label->Text() : std::string();
    }
};

// Rows that break two rules at once fix the order of the checks: the second row has both an
// overlong name and different passwords, and the password key must come back.
TEST(SettingsGuestChecks, TheFirstFailingCheckDecides) {
    struct Row {
        const char* mName;
        const char* mEmail;
        const char* mPassword;
        const char* mConfirmation;
        const char* mKey; // empty: every check passes
    };
    // The first row repeats "short" in both fields, so the passwords agree and only their length
    // of five can be refused.
    const Row rows[] = {
        {"Consort", "consort@palace.test", "short", "short", "ERROR_NOT_ENOUGH_PASS_LENGTH"},
        // Different passwords win over an invalid name.
        {"\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab",
         "consort@palace.test", "long-secret-1", "long-secret-2", "ERROR_NOT_SAME_PASS"},
        // Seven CJK letters count 14 against 12.
        {"\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab\xe5\xae\xab",
         "consort@palace.test", "long-secret-1", "long-secret-1", "USERNAME_INVALID"},
        // An address whose only at-sign is its first character.
        {"Consort", "@palace.test", "long-secret-1", "long-secret-1", "EMAIL_INVALID"},
        {"Consort", "consort@palace.test", "long-secret-1", "long-secret-1", ""},
    };
    for (const Row& row : rows) {
        // The result is empty when all checks pass. value_or turns that into "", which lets the
        // good row share the comparison with the failing ones.
        const auto error =
            SettingsSceneMgr::GuestCompletionError(row.mName, row.mEmail, row.mPassword, row.mConfirmation);
        EXPECT_EQ(error.value_or(""), row.mKey) << row.mName << " " << row.mPassword;
    }
}

// Follows one guest through a refused form, an accepted one and the regular form that takes its
// place.
TEST_F(SettingsSceneTest, AGuestCompletesTheAccountAndNoPasswordIsStored) {
    GuestToSettings();
    EXPECT_TRUE(Shown("Canvas/GuestInputDialog"));
    EXPECT_FALSE(Shown("Canvas/UserInputDialog"));
    EXPECT_EQ(LabelText("Canvas/UserID"), "ID: " + DataCtr::Instance().UserData.UID());

    // A local refusal sends nothing.
    mServer.Control().ClearRequests();
    FillGuest("Consort", "consort@palace.test", "short", "short");
    Click("Canvas/GuestInputDialog/Submit");
    EXPECT_EQ(Settings()->MessageText(),
              WordParser::Instance().getErrorMessage("ERROR_NOT_ENOUGH_PASS_LENGTH"));
    // Checked before any frame has run: the refusal is decided within the click, and no loading
    // display is raised.
    EXPECT_FALSE(Settings()->LoadingVisible());
    // Ten frames leave time for a request sent by mistake to reach the server before the list is
    // checked.
    StepFrames(10);
    EXPECT_TRUE(Requests().empty());

    Settings()->CloseErrorMessageDialog();
    FillGuest("Consort", "consort@palace.test", "jade-hall-99", "jade-hall-99");
    Click("Canvas/GuestInputDialog/Submit");
    // The change from the guest form to the regular form marks the end of the request; the stored
    // values are read only after it.
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/UserInputDialog"); }));
    EXPECT_EQ(Settings()->MessageText(), WordParser::Instance().getErrorMessage("GUEST_FINISH_REGISTER"));
    const auto sent = mServer.Control().RequestsNamed("guestfillinfo");
    // ASSERT rather than EXPECT, because sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("email"), std::optional<std::string>("consort@palace.test"));
    // The name is checked, never sent.
    EXPECT_FALSE(sent[0].Field("name").has_value());
    // The empty fallback makes a key that was never written fail. Note that "userName" holds the
    // e-mail address and not the name "Consort".
    EXPECT_EQ(mStored->GetString("ifQuickLogin", ""), "NO");
    EXPECT_EQ(mStored->GetString("ifverified", ""), "NOT");
    EXPECT_EQ(mStored->GetString("userName", ""), "consort@palace.test");
    // Neither the password itself nor its digest may be found in the store.
    EXPECT_FALSE(StoredHolds("jade-hall-99"));
    EXPECT_FALSE(StoredHolds(Palace::DevServer::StandInData::PasswordDigest("jade-hall-99")));
    // The regular form shows the address and offers the verification e-mail.
    EXPECT_EQ(LabelText("Canvas/UserInputDialog/UserEmail"), "consort@palace.test");
    EXPECT_TRUE(Shown("Canvas/UserInputDialog/ResendEmailButton"));
    Click("Canvas/UserInputDialog/ResendEmailButton");
    ASSERT_TRUE(StepUntil([this] { return !Settings()->LoadingVisible(); }));
    EXPECT_EQ(Settings()->MessageText(), WordParser::Instance().getErrorMessage("HAS_RESEND_EMAIL"));
}

// The stored "LastLogin" number picks the form: 0 shows the e-mail address, 2 and 3 show a fixed
// text instead.
TEST_F(SettingsSceneTest, EachSignInKindShowsItsOwnAccountForm) {
    AliceToSettings();
    struct Row {
        int mKind;
        std::string mIcon;
        bool mVerified;
        std::string mEmailText; // empty: the e-mail address
        bool mResend, mChangePassword, mRestore;
    };
    // An icon given as an address on the avatar host, as opposed to a built-in one given by
    // number. For kind 2 it decides the restore button: icon "3" offers it, this one does not.
    const std::string avatar = std::string("https://") + SettingsSceneMgr::AVATAR_HOST_DEFAULT + "/a/132";
    const Row rows[] = {
        {0, "3", false, "", true, true, false},
        {0, "3", true, "", false, true, false},
        {2, "3", false, WordParser::Instance().getText("YOU_ARE_WECHAT_USER"), false, false, true},
        {2, avatar, false, WordParser::Instance().getText("YOU_ARE_WECHAT_USER"), false, false, false},
        {3, "3", false, WordParser::Instance().getText("YOU_ARE_GOOGLE_USER"), false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mKind);
        mStored->SetInt("LastLogin", row.mKind);
        mStored->SetString("ifverified", row.mVerified ? "YES" : "NOT");
        // Cleared for each row, so that the first two rows differ only in the stored "ifverified"
        // string: NOT offers the verification e-mail, YES does not.
        DataCtr::Instance().UserData.IfVerified = 0;
        DataCtr::Instance().UserData.UserIcon = row.mIcon;
        DataCtr::Instance().UserEmail = "alice@palace.test";
        EnterSettings();
        EXPECT_TRUE(Shown("Canvas/UserInputDialog"));
        EXPECT_EQ(LabelText("Canvas/UserInputDialog/UserEmail"),
                  row.mEmailText.empty() ? "alice@palace.test" : row.mEmailText);
        EXPECT_EQ(Shown("Canvas/UserInputDialog/ResendEmailButton"), row.mResend);
        EXPECT_EQ(Shown("Canvas/UserInputDialog/ChangePasswordButton"), row.mChangePassword);
        EXPECT_EQ(Shown("Canvas/UserInputDialog/RestoreIconButton"), row.mRestore);
    }
}

// Covers the sound panel first and the language list second, since agreeing to a new language
// leaves the scene.
TEST_F(SettingsSceneTest, MusicIsStoredOnEveryChangeAndLanguageAsksFirst) {
    AliceToSettings();
    auto* bar = mRuntime->Find("Canvas/SoundPanel/VolumeBar")->GetComponent<Platform::UI::UIProgressBar>();
    // The steps below count down from this full volume: 1.0, then 0.9, then 0.8.
    EXPECT_FLOAT_EQ(bar->Value(), 1.0f);
    Click("Canvas/SoundPanel/VolumeDown");
    // The fallback of -1 lies outside the volume range, so a missing value cannot pass. The
    // tolerance is needed because tenths are not exact in a float.
    EXPECT_NEAR(mStored->GetFloat("BGM_VOLUME", -1), 0.9f, 1e-5);
    Click("Canvas/SoundPanel/VolumeDown");
    EXPECT_NEAR(mStored->GetFloat("BGM_VOLUME", -1), 0.8f, 1e-5);
    mRuntime->Find("Canvas/SoundPanel/MuteSelection")->GetComponent<Platform::UI::UIToggle>()->Set(true);
    EXPECT_EQ(mStored->GetString("BGM_MUTE", ""), "YES");
    // The next visit shows what was stored.
    EnterSettings();
    EXPECT_NEAR(
        mRuntime->Find("Canvas/SoundPanel/VolumeBar")->GetComponent<Platform::UI::UIProgressBar>()->Value(),
        0.8f, 1e-5);
    EXPECT_TRUE(
        mRuntime->Find("Canvas/SoundPanel/MuteSelection")->GetComponent<Platform::UI::UIToggle>()->Value());

    auto* popup = mRuntime->Find("Canvas/SoundPanel/LanguageSelectionPopupList")
                      ->GetComponent<Platform::UI::UIPopupList>();
    const std::string current = WordParser::Instance().GetCurrentLanguage();
    const std::string shown = popup->Value();
    EXPECT_EQ(shown, WordParser::Instance().ConvertLanguageToDisplayName(current));
    // The language that is already current asks nothing.
    const std::size_t notices = Settings()->NoticeKeys().size();
    popup->SetValue(shown);
    EXPECT_EQ(Settings()->NoticeKeys().size(), notices);
    std::string other;
    // Any other language will do; the loop keeps the last one that differs.
    for (const std::string& item : popup->mItems) {
        if (item != shown)
            other = item;
    }
    ASSERT_FALSE(other.empty());
    // Refusing puts the list back; agreeing stores the language and reloads the login scene.
    popup->SetValue(other);
    // The buttons clicked below belong to this notice: Right refuses and Left agrees.
    ASSERT_EQ(Settings()->NoticeKeys().size(), notices + 1);
    Click("Canvas/Notice/Window/Right");
    EXPECT_EQ(popup->Value(), shown);
    EXPECT_EQ(WordParser::Instance().GetCurrentLanguage(), current);
    popup->SetValue(other);
    Click("Canvas/Notice/Window/Left");
    StepFrames(3);
    EXPECT_EQ(Scene(), "loginScene");
    EXPECT_NE(WordParser::Instance().GetCurrentLanguage(), current);
    EXPECT_EQ(mStored->GetString("QVLanguage", ""), WordParser::Instance().GetCurrentLanguage());
}

// Eighteen icons form three rows of six. Index 5 ends the first row at x 700, index 6 starts the
// next at x -700 and 230 lower, and the last one ends the third row at y -260.
TEST_F(SettingsSceneTest, TheIconPickerLaysOutEighteenIconsAndPostsTheChoice) {
    AliceToSettings();
    Click("Canvas/UserInputDialog/ChangeIcon");
    ChangeIconDialogMgr* dialog = Settings()->IconDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Shown("Canvas/ChangeIconDialog/DialogDisplay"));
    const auto icons = dialog->CharacterIconSet->Children();
    ASSERT_EQ(icons.size(), 18u);
    EXPECT_EQ(icons.front()->LocalPosition().x, -700.0f);
    EXPECT_EQ(icons.front()->LocalPosition().y, 200.0f);
    EXPECT_EQ(icons[5]->LocalPosition().x, 700.0f);
    EXPECT_EQ(icons[6]->LocalPosition().x, -700.0f);
    EXPECT_EQ(icons[6]->LocalPosition().y, -30.0f);
    EXPECT_EQ(icons.back()->LocalPosition().x, 700.0f);
    EXPECT_EQ(icons.back()->LocalPosition().y, -260.0f);
    // Opening again builds the set anew, not twice.
    Settings()->OpenChangeIconDialog();
    // If the first set had stayed, the count after this frame would be 36.
    StepFrames(1);
    EXPECT_EQ(dialog->CharacterIconSet->Children().size(), 18u);

    mServer.Control().ClearRequests();
    // The views of the first opening are gone: the icon is found among the new ones.
    dialog->CharacterIconSet->FindChild("Icon7")
        ->GetComponent<ChangeIconDialogIconComponent>()
        ->OnIconClicked();
    ASSERT_TRUE(StepUntil([this] { return DataCtr::Instance().UserData.UserIcon == "7"; }));
    // at(0) throws when no request was recorded, so a missing request fails the test instead of
    // reading past the end.
    EXPECT_EQ(mServer.Control().RequestsNamed("postuserstaticinfo").at(0).Field("imagenum"),
              std::optional<std::string>("7"));
    EXPECT_FALSE(Shown("Canvas/ChangeIconDialog/DialogDisplay"));
    EXPECT_EQ(Settings()->MessageText(), WordParser::Instance().getErrorMessage("UPDATE_ICON_SUCCESS"));

    // A refused change says so; the icon stays.
    Fault("postuserstaticinfo", Palace::DevServer::RestFault::Kind::FAIL, "ERROR_INVALID_PARAMETER");
    Settings()->OpenChangeIconDialog();
    StepFrames(1);
    // Calls the dialog's handler directly, without going through an icon view. The earlier success
    // left "7", which is the value a refusal must keep.
    dialog->ChangeIconConfirmed("4");
    ASSERT_TRUE(StepUntil([this] { return !Settings()->LoadingVisible(); }));
    EXPECT_EQ(Settings()->MessageText(), WordParser::Instance().getErrorMessage("UPDATE_ICON_FAIL"));
    EXPECT_EQ(DataCtr::Instance().UserData.UserIcon, "7");
}

} // namespace

namespace {

TEST_F(SettingsSceneTest, RestoringTheChatIconReadsTheIconAgainAndAFailureSaysWhy) {
    AliceToSettings();
    // Kind 2 together with a numbered icon is the combination that shows the restore button.
    mStored->SetInt("LastLogin", 2);
    DataCtr::Instance().UserData.UserIcon = "3";
    EnterSettings();
    ASSERT_TRUE(Shown("Canvas/UserInputDialog/RestoreIconButton"));

    mServer.Control().ClearRequests();
    Click("Canvas/UserInputDialog/RestoreIconButton");
    // Waiting for the second request first keeps the loading check below from passing before the
    // work has begun.
    ASSERT_TRUE(StepUntil([this] { return !mServer.Control().RequestsNamed("getuserstaticinfo").empty(); }));
    ASSERT_TRUE(StepUntil([this] { return !Settings()->LoadingVisible(); }));
    EXPECT_EQ(Settings()->MessageText(), WordParser::Instance().getErrorMessage("HAS_RESTORED_ICON"));
    EXPECT_EQ(mServer.Control().RequestsNamed("restorewechaticon").size(), 1u);

    // A refusal shows the server's word and reads nothing.
    Settings()->CloseErrorMessageDialog();
    Fault("restorewechaticon", Palace::DevServer::RestFault::Kind::FAIL, "ERROR_INVALID_PARAMETER");
    mServer.Control().ClearRequests();
    Click("Canvas/UserInputDialog/RestoreIconButton");
    ASSERT_TRUE(StepUntil([this] { return Settings()->MessageShown() && !Settings()->LoadingVisible(); }));
    // The server's own key is turned into text here, unlike a refused icon choice, which shows the
    // general UPDATE_ICON_FAIL.
    EXPECT_EQ(Settings()->MessageText(), WordParser::Instance().getErrorMessage("ERROR_INVALID_PARAMETER"));
    StepFrames(10);
    EXPECT_TRUE(mServer.Control().RequestsNamed("getuserstaticinfo").empty());
}

} // namespace
