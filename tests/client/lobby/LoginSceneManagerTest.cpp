/*
 * Runs the login scene against the in-process server, from the agreement and version check through
 * the sign-in roads to the menu, the story or a reconnect. A typical scenario prepares stored
 * values, settings and faults, loads the scene, steps frames until a window or scene appears, then
 * compares the request log, the stored settings and the error shown. Changed settings are followed
 * by Reinstall before the scene is loaded. The log is usually cleared once the start button is
 * offered, so that start-up requests do not mix with those under test.
 */
#include "client/lobby/LoginSceneManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LoginServices.h"
#include "client/lobby/LoginViews.h"
#include "client/net/PoolingCtr.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/GameServices.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UIPopupList.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITweener.h"
#include "tests/client/lobby/LobbySceneFixture.h"
#include "tools/devserver/SideServices.h"
#include "tools/devserver/StandInData.h"

namespace {

using namespace PalaceClient;
using Kind = Palace::DevServer::RestFault::Kind;
using PalaceClientTests::LobbySceneFixture;

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class LoginSceneTest : public LobbySceneFixture {
protected:
    // The login scene sets the game's frame rate; its scenarios step at that rate.
    void SetUp() override {
        LobbySceneFixture::SetUp();
        mFrameTime = 1.0 / 120;
    }
    void TearDown() override {
        // The UI system refers to the runtime, so it is dropped before the base class takes its
        // state down.
        mUi.reset();
        LobbySceneFixture::TearDown();
    }
    // A tap through the UI's own hit test (the popups' rows have no button to press).
    bool Touch(const std::string& path) {
        // Built on the first tap and then kept, so scenarios that only use Click do without it.
        if (!mUi)
            mUi = std::make_unique<Platform::UI::UISystem>(*mRuntime);
        Platform::UI::UITestDriver driver(*mUi);
        return driver.Click(path);
    }
    std::unique_ptr<Platform::UI::UISystem> mUi;
};

TEST_F(LoginSceneTest, FirstStartShowsTheAgreementAndAcceptingIsRemembered) {
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/UserAgreement"); }));
    // Nothing may be sent before the player has agreed; the same request is expected once the
    // button has been pressed.
    EXPECT_FALSE(Has(Requests(), "versioncheck"));
    Click("Canvas/UserAgreement/UserAgreementDisplay/button_yes/button");
    // Checked without stepping a frame: the press itself stores the acceptance.
    EXPECT_EQ(mStored->GetInt("userAgreement", 0), 1);
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/StartGameButton"); }));
    EXPECT_TRUE(Has(Requests(), "versioncheck"));

    // The next start goes straight to the version check.
    LoadLogin();
    // Extra frames in which the agreement would show if the stored 1 were ignored.
    StepFrames(3);
    EXPECT_FALSE(Shown("Canvas/UserAgreement"));
    EXPECT_EQ(mQuits, 0);
}

TEST_F(LoginSceneTest, TheStartUpRunsItsStepsInOrderAndALanguageChangeRunsItAgain) {
    // Every step of a first start leaves its mark in the log; the platform sign-in is marked by the
    // services it calls. Pending notices from other scenes come last, once the start button is offered.
    PalaceClientTests::ConsoleLines console;
    // Replaces the fixture's sign-in hook with one that logs a line, which gives this step a place
    // in the console order.
    LoginServices& services = LoginServices::Current();
    services.mPlatformSignIn = [](std::function<void()> ok, std::function<void()>) {
        GameplayEngine::QVLogger::Info("platform sign-in asked");
        ok();
    };
    // A kicked-out notice waits from another scene; the version check's answer reports maintenance.
    DataCtr::Instance().ifKickedOut = true;
    Fault("versioncheck", Kind::MAINTENANCE);
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/UserAgreement"); }));
    Click("Canvas/UserAgreement/UserAgreementDisplay/button_yes/button");
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/StartGameButton"); }));

    const std::vector<std::string> lines = console.Matching("");
    // Walks the log once. Each mark is looked for after the line where the previous one was found,
    // so marks that are present but in the wrong order fail too, and two marks cannot share a
    // line. The result is the index just past the last mark, or the end of the log if one is
    // missing.
    const auto inOrder = [&lines](const std::vector<std::string>& marks, std::size_t from) {
        std::size_t at = from;
        for (const std::string& mark : marks) {
            while (at < lines.size() && lines[at].find(mark) == std::string::npos)
                ++at;
            if (at == lines.size()) {
                ADD_FAILURE() << "missing in order: " << mark;
                return at;
            }
            ++at;
        }
        return at;
    };
    // The kicked-out notice is displayed before the maintenance one. Both use the same dialog, so
    // the order decides which of them the player is left with.
    const std::size_t firstEnd = inOrder(
        {"LoginSceneManager Starts", "agreeUserAgreement", "Successfully loaded url",
         "MakeClientVersionCheckRequest", "Finish verifying resources", "Task table version", "Reg Id is",
         "Loading csv files", "platform sign-in asked", "Display error message: ERROR_KICKED_OUT",
         "Display error message: ERROR_SERVER_IN_MAINTENANCE"},
        0);
    EXPECT_EQ(Requests().front(), "versioncheck");
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("ERROR_SERVER_IN_MAINTENANCE"));

    // Another language: the scene loads again and the whole chain runs once more, without the agreement.
    Login()->CloseErrorMessageDialog();
    auto* popup =
        mRuntime->Find("Canvas/LanguageSelectionPopupList")->GetComponent<Platform::UI::UIPopupList>();
    ASSERT_NE(popup, nullptr);
    // Looks for an entry other than the current one, because choosing the current language changes
    // nothing and would not reload the scene.
    std::size_t other = 0;
    while (other < popup->mItems.size() && popup->mItems[other] == popup->Value())
        ++other;
    ASSERT_LT(other, popup->mItems.size());
    ASSERT_TRUE(Touch("Canvas/LanguageSelectionPopupList"));
    ASSERT_TRUE(Touch("Canvas/LanguageSelectionPopupList/PopupList/Item " + std::to_string(other)));
    ASSERT_TRUE(StepUntil([this] { return Login() && Shown("Canvas/StartGameButton"); }));
    const std::vector<std::string> after = console.Matching("");
    // The second snapshot holds the whole log again, so the index from the first one still fits.
    // Starting there keeps the first run's marks from counting for the second, and the language
    // line then marks where the reload begins.
    std::size_t reload = firstEnd;
    while (reload < after.size() && after[reload].find("UpdateLanguagePreference curr:") == std::string::npos)
        ++reload;
    ASSERT_LT(reload, after.size());
    const std::vector<std::string> again(after.begin() + static_cast<std::ptrdiff_t>(reload), after.end());
    std::size_t at = 0;
    for (const char* mark : {"LoginSceneManager Starts", "MakeClientVersionCheckRequest",
                             "Finish verifying resources", "Loading csv files", "platform sign-in asked"}) {
        while (at < again.size() && again[at].find(mark) == std::string::npos)
            ++at;
        ASSERT_LT(at, again.size()) << "missing after the reload: " << mark;
    }
    // The acceptance stored in the first run is still there, so the agreement step must leave no
    // trace in the second.
    for (const std::string& line : again)
        EXPECT_EQ(line.find("agreeUserAgreement"), std::string::npos);
}

TEST_F(LoginSceneTest, RefusingTheAgreementQuits) {
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/UserAgreement"); }));
    Click("Canvas/UserAgreement/UserAgreementDisplay/button_no/button");
    EXPECT_EQ(mQuits, 1);
    // A refusal is not remembered as an answer, so the value stays at 0.
    EXPECT_EQ(mStored->GetInt("userAgreement", 0), 0);
}

TEST_F(LoginSceneTest, OnlyAnOutdatedClientStopsTheStartUp) {
    // With FAIL, the text is the error key the server answers with. This key is the one that holds
    // the start-up; the next test shows other failures letting it go on.
    Fault("versioncheck", Kind::FAIL, "INVALID_CLIENT_VERSION");
    mStored->SetInt("userAgreement", 1);
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Login() && Login()->SelectionShown(); }));
    EXPECT_EQ(Login()->SelectionText(), WordParser::Instance().getText("NEWER_VERSION_REQUIRED"));
    // The dialog is already up at this point. The further frames show that the start-up is really
    // held and not merely slower than the dialog.
    StepFrames(20);
    EXPECT_FALSE(Shown("Canvas/StartGameButton"));
    Click("Canvas/PlayerSelectDialog/Window/Yes");
    // Yes goes to the recording browser hook, which notes the address instead of opening it.
    ASSERT_EQ(mOpened.size(), 1u);
    // The handler is called directly. A quit count of one afterwards also shows that the Yes
    // before it did not quit.
    Login()->OnSelectionNoClicked();
    EXPECT_EQ(mQuits, 1);
}

TEST_F(LoginSceneTest, AnyOtherVersionCheckFailureGoesOn) {
    // Each kind gets a start of its own; setting a fault for the same request name replaces the
    // previous one.
    for (Kind kind : {Kind::HTTP_500, Kind::MAINTENANCE}) {
        Fault("versioncheck", kind, "down");
        ASSERT_TRUE(StartToStartButton()) << static_cast<int>(kind);
    }
}

TEST_F(LoginSceneTest, PlatformSignInFailureShowsItsErrorAndNoStartButton) {
    // Set after SetUp on purpose: the fixture's hook reads the flag only when the sign-in is asked
    // for.
    mPlatformSignInFails = true;
    mStored->SetInt("userAgreement", 1);
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Login() && Login()->ErrorShown(); }));
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("ERROR_GOOGLE_LOGIN"));
    EXPECT_FALSE(Shown("Canvas/StartGameButton"));
}

TEST_F(LoginSceneTest, ThePlatformStandInsRefusalReachesTheScene) {
    // The real road: the platform's game services (their stand-in, refusing by setting) answer the
    // platform service manager, whose callback reaches the live login scene.
    mSettings["GAMESERVICES_STANDIN_SIGNIN"] = "fail";
    Reinstall();
    // Reads the same settings map as the activity bridge, so the refusal set above reaches it by
    // its key.
    Platform::StandInGameServices games(
        *mRuntime, [this](std::string_view key) -> std::optional<std::string> {
            auto found = mSettings.find(std::string(key));
            return found == mSettings.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
    PlatformServiceManager::SetServices(&games);
    // Takes the place of the fixture's short cut, which would answer by itself and never touch the
    // platform service manager.
    LoginServices::Current().mPlatformSignIn = [](std::function<void()> ok, std::function<void()> failed) {
        PlatformServiceManager::Instance().GPGSAuthentication(std::move(ok), std::move(failed));
    };
    mStored->SetInt("userAgreement", 1);
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Login() && Login()->ErrorShown(); }));
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("ERROR_GOOGLE_LOGIN"));
    EXPECT_FALSE(Shown("Canvas/StartGameButton"));
    // The manager was given the address of a local object, so the link is cut before that object
    // goes out of scope.
    PlatformServiceManager::SetServices(nullptr);
}

TEST_F(LoginSceneTest, PendingNoticesLeaveTheLastOneVisible) {
    // The version check's maintenance answer sets the maintenance notice; a kicked-out one waits too.
    Fault("versioncheck", Kind::MAINTENANCE);
    DataCtr::Instance().ifKickedOut = true;
    ASSERT_TRUE(StartToStartButton());
    EXPECT_TRUE(Login()->ErrorShown());
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("ERROR_SERVER_IN_MAINTENANCE"));
    // Showing the notice uses it up, otherwise the next visit to the login scene would show it
    // again.
    EXPECT_FALSE(DataCtr::Instance().ifKickedOut);
}

TEST_F(LoginSceneTest, TheStartButtonsKindComesFromTheDebugSettingInDevelopmentOnly) {
    struct Row {
        const char* mSetting;
        bool mProduction;
        const char* mFirstRequest; // empty: no request, the account window opens
        int mStoredKind;
    };
    // In development the setting picks the road: 0 the platform identity, 1 the guest check, the
    // others the account window. In production 1 and -1 both end up on the platform road, which
    // shows that the setting is ignored there.
    const Row rows[] = {{"0", false, "userEmailCheck", 3},
                        {"1", false, "quicklogincheckuuid", 1},
                        {"4", false, "", 4},
                        {"5", false, "", 5},
                        {"-1", false, "", -1},
                        {"1", true, "userEmailCheck", 3},
                        {"-1", true, "userEmailCheck", 3}};
    for (const Row& row : rows) {
        mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = row.mSetting;
        Reinstall();
        BuildFlavour::SetForTests(row.mProduction);
        mServer.Control().ClearRequests();
        ASSERT_TRUE(StartToStartButton()) << row.mSetting;
        // Drops the version check and whatever else the start-up sent, so the first entry
        // afterwards is what the press caused.
        mServer.Control().ClearRequests();
        Click("Canvas/StartGameButton");
        if (std::string(row.mFirstRequest).empty()) {
            EXPECT_TRUE(Shown("Canvas/LoginMain")) << row.mSetting;
        } else {
            ASSERT_TRUE(StepUntil([&] { return !Requests().empty(); })) << row.mSetting;
            EXPECT_EQ(Requests().front(), row.mFirstRequest)
                << row.mSetting << " production " << row.mProduction;
        }
        // A sign-in that ends stores its own kind; read right after the press.
        if (std::string(row.mFirstRequest).empty()) {
            // The default of 99 matches no row. With -1 as the default, a value that was never
            // stored would look like a correct result in the row that expects -1.
            EXPECT_EQ(mStored->GetInt("LastLogin", 99), row.mStoredKind) << row.mSetting;
        }
        // Gives a road that is still under way time to end before the next row changes the
        // settings beneath it.
        StepFrames(30);
    }
}

TEST_F(LoginSceneTest, GuestRoadsDifferByWhereTheyStart) {
    mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "1";
    Reinstall();
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    Click("Canvas/StartGameButton");
    // An unknown device from the start button: the account window.
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/LoginMain"); }));
    // The guest button: the guest window with a random name.
    Click("Canvas/LoginMain/Guest");
    // The guest button asks about the device again before it opens the window, which is why the
    // check appears twice in the expected list.
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/QuickLogin"); }));
    const std::string name =
        mRuntime->Find("Canvas/QuickLogin/Name")->GetComponent<Platform::UI::UIInput>()->Value();
    EXPECT_FALSE(name.empty());
    Click("Canvas/QuickLogin/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    // In order: the check from the start button, the check from the guest button, then the
    // registration and the sign-in that both follow from the one Confirm press.
    const std::vector<std::string> expected{"quicklogincheckuuid", "quicklogincheckuuid",
                                            "quickloginregister", "quicklogin"};
    EXPECT_EQ(Requests(), expected);
    const auto registered = mServer.Control().RequestsNamed("quickloginregister");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].Field("uuid"), std::optional<std::string>("test-device-1"));
    // The name is random, so it was read from the field before the press and is compared with what
    // the server received.
    EXPECT_EQ(registered[0].Field("name"), std::optional<std::string>(name));
    EXPECT_EQ(mStored->GetString("ifQuickLogin", ""), "YES");
    EXPECT_EQ(mStored->GetString("ifRegister", ""), "YES");
    // The default of -9 is not a sign-in kind, so a missing entry fails here instead of passing
    // for a stored one.
    EXPECT_EQ(mStored->GetInt("LastLogin", -9), 1);
    EXPECT_FALSE(DataCtr::Instance().ClientKey.empty());
}

TEST_F(LoginSceneTest, EmailSignInFillsTheAddressNextTimeAndStoresNoPassword) {
    mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "-1";
    Reinstall();
    ASSERT_TRUE(StartToStartButton());
    Click("Canvas/StartGameButton");
    ASSERT_TRUE(Shown("Canvas/LoginMain"));
    TypeInto("Canvas/LoginMain/Email", "alice@palace.test");
    TypeInto("Canvas/LoginMain/Password", "wrong-pass");
    Click("Canvas/LoginMain/SignIn");
    ASSERT_TRUE(StepUntil([this] { return Login()->ErrorShown(); }));
    // A refused sign-in leaves the window open with the address still in it, so only the password
    // is typed again below.
    EXPECT_TRUE(Shown("Canvas/LoginMain"));
    Login()->CloseErrorMessageDialog();
    TypeInto("Canvas/LoginMain/Password", "alice-pass");
    Click("Canvas/LoginMain/SignIn");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
    EXPECT_EQ(mStored->GetString("userName", ""), "alice@palace.test");
    EXPECT_EQ(mStored->GetString("ifRegister", ""), "NO");
    EXPECT_EQ(mStored->GetInt("LastLogin", -9), 0);
    // Both the accepted and the refused password are looked for in the saved file, since either
    // could have been written on the way.
    EXPECT_FALSE(StoredHolds("alice-pass"));
    EXPECT_FALSE(StoredHolds("wrong-pass"));

    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/StartGameButton"); }));
    Login()->LoginWindow();
    // The address comes back from the stored userName. The password field has nothing to come back
    // from and must be empty.
    EXPECT_EQ(mRuntime->Find("Canvas/LoginMain/Email")->GetComponent<Platform::UI::UIInput>()->Value(),
              "alice@palace.test");
    EXPECT_EQ(mRuntime->Find("Canvas/LoginMain/Password")->GetComponent<Platform::UI::UIInput>()->Value(),
              "");
}

TEST_F(LoginSceneTest, EmailRegistrationChecksThenRegistersAndSignsIn) {
    ASSERT_TRUE(StartToStartButton());
    // Opens the window directly, without going through the start button.
    Login()->RegisterWindow();
    TypeInto("Canvas/RegisterMain/Email", "new@palace.test");
    TypeInto("Canvas/RegisterMain/Nickname", "Consort");
    TypeInto("Canvas/RegisterMain/Password", "long-secret-1");
    TypeInto("Canvas/RegisterMain/PasswordAgain", "long-secret-2");
    Click("Canvas/RegisterMain/Confirm");
    // No frame is stepped between the press and this check: the mismatch is found by the client
    // itself, before any answer could arrive.
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("ERROR_NOT_SAME_PASS"));
    EXPECT_TRUE(Shown("Canvas/RegisterMain"));
    TypeInto("Canvas/RegisterMain/PasswordAgain", "long-secret-1");
    mServer.Control().ClearRequests();
    Click("Canvas/RegisterMain/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    // One press of Confirm is enough: a successful registration goes on to sign in without asking
    // for the password again.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"register", "login"}));
    EXPECT_EQ(mStored->GetString("rUserName", ""), "new@palace.test");
    EXPECT_EQ(mStored->GetString("rNickname", ""), "Consort");
    // The common beginning of both typed passwords, so one search covers the mistyped one as well.
    EXPECT_FALSE(StoredHolds("long-secret"));
}

TEST_F(LoginSceneTest, AnUnknownPlatformPlayerRegistersWithTheirPlatformName) {
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    Click("Canvas/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/GoogleRegisterWindow"); }));
    // The suggested name is the one the fixture's platform user name hook returns.
    EXPECT_EQ(
        mRuntime->Find("Canvas/GoogleRegisterWindow/Name")->GetComponent<Platform::UI::UIInput>()->Value(),
        "LadyWen");
    Click("Canvas/GoogleRegisterWindow/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"userEmailCheck", "googleRegister", "googleLogin"}));
    // Registration and sign-in use the platform's player id, taken from the fixture's member.
    EXPECT_EQ(mServer.Control().RequestsNamed("googleLogin")[0].Field("userId"),
              std::optional<std::string>("platform-player-7"));
    EXPECT_EQ(mStored->GetString("ifverified", ""), "YES");
}

TEST_F(LoginSceneTest, AProductionBuildRefusesTheDebugPlatformIdentity) {
    BuildFlavour::SetForTests(true);
    // The identity comes from the debug setting, with googleTest0 as the fallback. The hook reads
    // the member at call time, so the start-up below already sees this value.
    mPlatformUserId = ClientEnvironment::Current().Setting("DEBUG_PLATFORM_USER_ID", "googleTest0");
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    Click("Canvas/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/StartGameButton"); }));
    // The refusal is made in the client: the identity is never sent to the server.
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(mStored->GetInt("LastLogin", -9), 0);
}

TEST_F(LoginSceneTest, ChatPlatformRegistersThenSignsInByOpenIdAndARejectedOpenIdStartsOver) {
    mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "2";
    Reinstall();
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    Click("Canvas/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/WeChatLoginWindow"); }));
    TypeInto("Canvas/WeChatLoginWindow/Name", "Courtier");
    Click("Canvas/WeChatLoginWindow/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    // The authorisation code is first exchanged for the user's data, then the player is searched
    // for. As none is known, the window asks for a name, and Confirm registers it and signs in by
    // open id.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"wechatgetuserinfo", "wechatsearch", "wechatregister",
                                                    "wechatloginopenid"}));
    const std::string openId = mStored->GetString("openId", "");
    EXPECT_FALSE(openId.empty());

    // The stored open id is refused: it is emptied and a fresh code signs in directly.
    Fault("wechatloginopenid", Kind::FAIL, "INVALID_REFRESH_TOKEN");
    // This start finds the open id stored by the first half, so the press tries it at once.
    // Without that stored id the road would begin with wechatgetuserinfo, as above.
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    Click("Canvas/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Has(Requests(), "wechatloginauth"); }));
    // The refused id costs one extra request and no window: the second request signs in with a new
    // code by itself.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"wechatloginopenid", "wechatloginauth"}));
}

TEST_F(LoginSceneTest, AReplyTheClientCannotStoreFailsTheSignIn) {
    ASSERT_TRUE(StartToStartButton());
    // Marked as a success, but its data holds nothing except a uid. The result field alone must
    // not let the player through, so the scene has to stay and an error has to show.
    nlohmann::ordered_json reply = {{"result", "success"}, {"data", {{"uid", "7"}}}};
    Login()->FinishSignIn(0, reply);
    StepFrames(3);
    EXPECT_EQ(Scene(), "loginScene");
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("UNKNOWN_ERROR"));
    EXPECT_TRUE(Shown("Canvas/StartGameButton"));
}

TEST_F(LoginSceneTest, TheHotPatchQuestionFollowsTheNumberOfMissingFiles) {
    struct Row {
        int mFiles;
        const char* mKey;
        const char* mSize;
    };
    const Row rows[] = {{7, "TXT_HOTPATCH_CONFIRMATION", "2.1"},
                        {168, "TXT_HOTPATCH_CONFIRMATION", "49.9"},
                        {169, "TXT_HOTPATCH_LONG_WAIT_CONFIRMATION", "50.2"}};
    mStored->SetInt("userAgreement", 1);
    for (const Row& row : rows) {
        // Lists files under made-up names so that each one counts as missing. The size in the
        // question then depends on the number of entries alone, at 0.297 MB per file: 7 * 0.297 =
        // 2.079 is shown as 2.1.
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < row.mFiles; ++i)
            list.push_back({{"name", "part" + std::to_string(i) + ".bytes"},
                            {"path", "Texture/Patch/part" + std::to_string(i)},
                            {"md5", "0123456789abcdef0123456789abcdef"}});
        // The stream is a temporary that closes at the end of this statement, so the list is
        // complete on disk before the scene loads and asks for it.
        std::ofstream(std::filesystem::path(mServer.HotPatch().Folder()) / "external-resources.txt")
            << nlohmann::json{{"resources", list}}.dump();
        LoadLogin();
        ASSERT_TRUE(StepUntil([this] { return Login() && !Login()->NoticeKeys().empty(); })) << row.mFiles;
        // The whole sentence is built from the row's text key and size, so a wrong key and a wrong
        // size both fail.
        const std::string expected = GameplayEngine::QVString::Format(
            WordParser::Instance().getText(row.mKey), {std::string(row.mSize)});
        EXPECT_EQ(Login()->NoticeKeys().back(), expected) << row.mFiles;
        // The question holds the start-up, so the button must not be offered before it is
        // answered.
        EXPECT_FALSE(Shown("Canvas/StartGameButton"));
    }
}

TEST_F(LoginSceneTest, HotPatchQuestionNamesTheSizeAndRefusingQuits) {
    ASSERT_TRUE(StartToStartButton());
    // Passes the size straight in, without a list on the server: 169 * 0.297 = 50.193, which the
    // notice shows as 50.2.
    Login()->PostResourcesCheck(169 * 0.297f);
    ASSERT_FALSE(Login()->NoticeKeys().empty());
    EXPECT_NE(Login()->NoticeKeys().back().find("50.2"), std::string::npos);
    Click("Canvas/Notice/Window/Right");
    EXPECT_EQ(mQuits, 1);
}

// ---- Every sign-in road in one table ------------------------------------------------------------

TEST_F(LoginSceneTest, EverySignInRoadSendsItsRequestsInOrderAndNoneStoresAPassword) {
    struct Field {
        const char* mRequest;
        const char* mName;
        std::string mValue;
    };
    // One row is one full run. mSetUp runs after the start-up and before the log is cleared, so
    // faults set there cannot touch the start-up. mDrive then plays the player's part. mRequests
    // must match in full and in order, while mFields checks single values in the last request of
    // the given name.
    struct Road {
        const char* mName;
        const char* mKind;   // DEBUG_PLATFORM_LOGIN_TEST for the start button
        const char* mDevice; // the device id the guest roads use
        std::function<void()> mSetUp;
        std::function<void()> mDrive; // after the start button, or instead of it when set
        std::vector<std::string> mRequests;
        std::vector<Field> mFields;
        const char* mEndScene;  // the scene the road ends in
        const char* mErrorKey;  // the error shown, or empty
        const char* mLastLogin; // the stored sign-in kind afterwards
    };
    // The digest is searched for as well as the plain text, so storing the password in that form
    // would also fail.
    const std::string digest = Palace::DevServer::StandInData::PasswordDigest("alice-pass");
    // Opens the account window itself, so the e-mail rows do not need a press on the start button.
    auto signIn = [this](const char* email, const char* password) {
        Login()->LoginWindow();
        TypeInto("Canvas/LoginMain/Email", email);
        TypeInto("Canvas/LoginMain/Password", password);
        Click("Canvas/LoginMain/SignIn");
    };
    // For windows that need nothing but a Confirm. An assertion that fails in here leaves only
    // this lambda, not the test.
    auto confirmWhenShown = [this](const std::string& window) {
        ASSERT_TRUE(StepUntil([&] { return Shown("Canvas/" + window); })) << window;
        Click("Canvas/" + window + "/Confirm");
    };
    // The order of the rows matters, because the server keeps its accounts from one row to the
    // next. The guest registration makes device-b known to the row after it, and the platform
    // registration does the same for both platform rows that follow. The refused guest
    // registration uses device-c so that it still meets an unknown device.
    const Road roads[] = {
        {"e-mail",
         "-1",
         "device-a",
         {},
         [&] { signIn("alice@palace.test", "alice-pass"); },
         {"login"},
         {{"login", "email", "alice@palace.test"}},
         "mainScene",
         "",
         "0"},
        {"e-mail refused",
         "-1",
         "device-a",
         {},
         [&] { signIn("alice@palace.test", "not-her-pass"); },
         {"login"},
         {},
         "loginScene",
         "ERROR_WRONG_EMAIL_OR_PASSWORD",
         "-1"},
        {"e-mail registration",
         "-1",
         "device-a",
         {},
         [&] {
             Login()->RegisterWindow();
             TypeInto("Canvas/RegisterMain/Email", "table@palace.test");
             TypeInto("Canvas/RegisterMain/Nickname", "Table");
             TypeInto("Canvas/RegisterMain/Password", "table-secret");
             TypeInto("Canvas/RegisterMain/PasswordAgain", "table-secret");
             Click("Canvas/RegisterMain/Confirm");
         },
         {"register", "login"},
         {{"register", "email", "table@palace.test"}},
         "storyScene",
         "",
         "0"},
        {"guest registration",
         "1",
         "device-b",
         {},
         [&] {
             // Opening the guest window asks about the device first, so the row's list begins with
             // quicklogincheckuuid although the start button is not pressed.
             Login()->QuickLoginWindow();
             confirmWhenShown("QuickLogin");
         },
         {"quicklogincheckuuid", "quickloginregister", "quicklogin"},
         {{"quicklogin", "uuid", "device-b"}},
         "storyScene",
         "",
         "1"},
        {"guest known",
         "1",
         "device-b",
         {},
         {},
         {"quicklogincheckuuid", "quicklogin"},
         {{"quicklogincheckuuid", "uuid", "device-b"}},
         "mainScene",
         "",
         "1"},
        {"guest registration refused",
         "1",
         "device-c",
         [&] { Fault("quickloginregister", Kind::FAIL, "ERROR_SYSTEM_EXCEPT"); },
         [&] {
             Login()->QuickLoginWindow();
             confirmWhenShown("QuickLogin");
         },
         {"quicklogincheckuuid", "quickloginregister"},
         {},
         "loginScene",
         "ERROR_SYSTEM_EXCEPT",
         "-1"},
        {"platform registration",
         "0",
         "device-a",
         {},
         [&] { confirmWhenShown("GoogleRegisterWindow"); },
         {"userEmailCheck", "googleRegister", "googleLogin"},
         {{"googleRegister", "userId", "platform-player-7"}, {"googleLogin", "device", "android"}},
         "storyScene",
         "",
         "3"},
        {"platform returning player",
         "0",
         "device-a",
         {},
         {},
         {"userEmailCheck", "googleLogin"},
         {{"userEmailCheck", "userEmail", "platform-player-7"}},
         "mainScene",
         "",
         "3"},
        {"platform sign-in refused",
         "0",
         "device-a",
         [&] { Fault("googleLogin", Kind::FAIL, "ERROR_SYSTEM_EXCEPT"); },
         {},
         {"userEmailCheck", "googleLogin"},
         {},
         "loginScene",
         "",
         "0"},
        {"chat platform",
         "2",
         "device-a",
         {},
         [&] {
             // Written out instead of using confirmWhenShown, since the name has to be typed
             // between the window's appearance and the press.
             ASSERT_TRUE(StepUntil([&] { return Shown("Canvas/WeChatLoginWindow"); }));
             TypeInto("Canvas/WeChatLoginWindow/Name", "Courtier");
             Click("Canvas/WeChatLoginWindow/Confirm");
         },
         {"wechatgetuserinfo", "wechatsearch", "wechatregister", "wechatloginopenid"},
         {{"wechatregister", "name", "Courtier"}},
         "storyScene",
         "",
         "2"},
        {"chat platform refused",
         "2",
         "device-a",
         [&] {
             // The previous row left an open id behind. With it the road would begin with
             // wechatloginopenid and never reach the fault set on the next line.
             mStored->SetString("openId", "");
             Fault("wechatgetuserinfo", Kind::FAIL, "ERROR_SYSTEM_EXCEPT");
         },
         {},
         {"wechatgetuserinfo"},
         {},
         "loginScene",
         "ERROR_SYSTEM_EXCEPT",
         "2"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.mName);
        mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = road.mKind;
        Reinstall();
        const std::string device = road.mDevice;
        // Captures its own copy of the string, so the hook does not depend on a variable that ends
        // with this pass of the loop.
        LoginServices::Current().mDeviceId = [device] { return device; };
        // The refused rows leave their faults on the server, and these would spoil the rows that
        // come after them.
        mServer.Control().ClearFaults();
        ASSERT_TRUE(StartToStartButton());
        // Written after the start-up, so that a kind left by an earlier row cannot pass for this
        // row's result. The refused e-mail and guest rows expect the -1 to be still there; the
        // refused platform row expects 0 and the refused chat row 2.
        mStored->SetInt("LastLogin", -1);
        if (road.mSetUp)
            road.mSetUp();
        // Cleared as late as possible, right before the player's first action, so that the log
        // holds this road alone.
        mServer.Control().ClearRequests();
        // Kinds 0 and 2 begin with the button, and mDrive, if set, answers the window that
        // follows. Kinds -1 and 1 press it only when there is no mDrive, because their mDrive
        // opens the window itself. So the known guest presses the button and the guest
        // registration does not.
        if (!road.mDrive || std::string(road.mKind) == "0" || std::string(road.mKind) == "2")
            Click("Canvas/StartGameButton");
        if (road.mDrive)
            road.mDrive();
        const std::string error = road.mErrorKey;
        // A road that leaves the login scene is done when the new scene is active. One that stays
        // is done when its error shows or, for the row without an error, when the button is back
        // and all its requests were sent. The count is needed because the button alone cannot tell
        // a finished road from one that has not begun.
        ASSERT_TRUE(StepUntil([&] {
            if (Scene() != road.mEndScene)
                return false;
            if (std::string(road.mEndScene) != "loginScene")
                return true;
            // The start button comes back once a refused road has been handled.
            return error.empty()
                       ? Shown("Canvas/StartGameButton") && Requests().size() >= road.mRequests.size()
                       : Login()->ErrorShown();
        })) << ::testing::PrintToString(Requests());
        // What the road sent comes first; a road that leaves the login scene is followed by the next
        // scene's own requests.
        std::vector<std::string> sent = Requests();
        // Only a longer list is cut. A shorter one stays as it is, so a road that sent too little
        // still fails the comparison.
        if (std::string(road.mEndScene) != "loginScene" && sent.size() > road.mRequests.size())
            sent.resize(road.mRequests.size());
        EXPECT_EQ(sent, road.mRequests);
        for (const Field& field : road.mFields) {
            const auto sent = mServer.Control().RequestsNamed(field.mRequest);
            ASSERT_FALSE(sent.empty()) << field.mRequest;
            // The last request of that name is the one compared.
            EXPECT_EQ(sent.back().Field(field.mName), std::optional<std::string>(field.mValue))
                << field.mRequest << "." << field.mName;
        }
        if (!error.empty()) {
            EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage(error));
        }
        // The row holds the kind as text, so the stored number is turned into text first.
        EXPECT_EQ(std::to_string(mStored->GetInt("LastLogin", -9)), road.mLastLogin);
        // All the secrets are searched after each road, whichever one it typed, because the
        // settings file is shared by the whole table.
        for (const char* secret : {"alice-pass", "not-her-pass", "table-secret"})
            EXPECT_FALSE(StoredHolds(secret)) << secret;
        EXPECT_FALSE(StoredHolds(digest));
    }
}

// ---- Windows, background, popups ----------------------------------------------------------------

float ScaleOf(Platform::Runtime& runtime, const std::string& path) {
    // Returns -1 for an object that is not found, which cannot be mistaken for a window at its
    // whole scale of 1. Only x is read.
    Platform::SceneObject* object = runtime.Find(path);
    return object ? object->LocalScale().x : -1.0f;
}

TEST_F(LoginSceneTest, WindowSwitchesPlayOpeningTweensAndResetOnlyWhereTheTableSays) {
    ASSERT_TRUE(StartToStartButton());
    Platform::Runtime& runtime = *mRuntime;
    auto* bg = runtime.Find("Canvas/Background")->GetComponent<LoginBgCtr>();
    ASSERT_NE(bg, nullptr);
    // The background's tweens must all be linked before the positions and alphas they drive are
    // checked below.
    for (Platform::UI::UITweener* tween : bg->Tweens())
        ASSERT_NE(tween, nullptr);

    // The platform window opens whole after its pop; then the account window replaces it. The platform
    // window is hidden without a reset, the registration window is reset to the pop's start.
    Login()->WindowCtr("GoogleRegister");
    // At 120 frames a second, 60 frames are half a second, by which time the opening pop has to be
    // finished.
    StepFrames(60);
    EXPECT_FLOAT_EQ(ScaleOf(runtime, "Canvas/GoogleRegisterWindow"), 1.0f);
    Login()->WindowCtr("Register");
    // Lets the registration window grow to its whole size first. Its small scale further down can
    // then only come from the reset.
    StepFrames(60);
    Login()->WindowCtr("Login");
    // No frame is stepped after the switch, so the checks up to the next StepFrames see what the
    // switch does at once: windows shown and hidden, the reset done, and the new window still near
    // the start of its pop.
    EXPECT_TRUE(Shown("Canvas/LoginMain"));
    EXPECT_FALSE(Shown("Canvas/GoogleRegisterWindow"));
    EXPECT_FALSE(Shown("Canvas/RegisterMain"));
    EXPECT_FLOAT_EQ(ScaleOf(runtime, "Canvas/GoogleRegisterWindow"), 1.0f);
    EXPECT_LT(ScaleOf(runtime, "Canvas/RegisterMain"), 0.9f);
    // The shown window pops from its start to whole.
    EXPECT_LT(ScaleOf(runtime, "Canvas/LoginMain"), 0.95f);
    StepFrames(60);
    EXPECT_FLOAT_EQ(ScaleOf(runtime, "Canvas/LoginMain"), 1.0f);

    // A sign-in window moves the big logo away and brings the small one and the plate in.
    EXPECT_FLOAT_EQ(bg->BackgroundLogo->GetComponent<Platform::UI::UIWidget>()->Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(bg->BackgroundSmallLogo->GetComponent<Platform::UI::UIWidget>()->Alpha(), 1.0f);
    EXPECT_GT(bg->DialogBg->GetComponent<Platform::UI::UIWidget>()->Alpha(), 0.0f);
    // The card slides down out of the way; the start window has to bring it back to exactly 0.
    EXPECT_LT(bg->BackgroundCard->LocalPosition().y, -500.0f);

    // The start window plays them back and leaves an error shown just before it in place; every other
    // window closes the error.
    Login()->DisplayErrorMessage("UNKNOWN_ERROR");
    Login()->StartWindow();
    StepFrames(60);
    EXPECT_TRUE(Login()->ErrorShown());
    EXPECT_FLOAT_EQ(bg->BackgroundLogo->GetComponent<Platform::UI::UIWidget>()->Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(bg->BackgroundSmallLogo->GetComponent<Platform::UI::UIWidget>()->Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(bg->BackgroundCard->LocalPosition().y, 0.0f);
    Login()->WindowCtr("QuickLogin");
    EXPECT_FALSE(Login()->ErrorShown());

    // A name that is no window changes nothing.
    Login()->WindowCtr("Shop");
    EXPECT_EQ(Login()->ShownWindow(), "QuickLogin");
    EXPECT_TRUE(Shown("Canvas/QuickLogin"));
}

TEST(LoginWindowTable, EachSwitchHidesItsOwnSetOfWindows) {
    using W = LobbyRules::LoginWindow;
    struct Row {
        const char* mName;
        std::vector<W> mHidden;
        std::vector<W> mReset;
    };
    // A window in the first list but not in the second is hidden and keeps its scale. For Login
    // that is true of StartGame, GoogleRegister and SteamRegister, while Register, QuickLogin and
    // WeChatLogin return to the start of their pop. The start window hides five windows and resets
    // two of them.
    const Row rows[] = {
        {"StartGame",
         {W::Register, W::Login, W::QuickLogin, W::WeChatLogin, W::GoogleRegister},
         {W::Register, W::Login}},
        {"Login",
         {W::StartGame, W::Register, W::QuickLogin, W::WeChatLogin, W::GoogleRegister, W::SteamRegister},
         {W::Register, W::QuickLogin, W::WeChatLogin}},
        {"GoogleRegister",
         {W::StartGame, W::Login, W::Register, W::QuickLogin, W::WeChatLogin},
         {W::Login, W::Register, W::QuickLogin, W::WeChatLogin}},
        {"GameCenterRegister",
         {W::StartGame, W::Login, W::Register, W::QuickLogin, W::WeChatLogin, W::GoogleRegister,
          W::SteamRegister},
         {W::Login, W::Register, W::QuickLogin, W::WeChatLogin}},
    };
    for (const Row& row : rows) {
        // The rule is plain data looked up by name, so it can be checked here without a scene.
        const auto rule = LobbyRules::WindowSwitchFor(row.mName);
        ASSERT_TRUE(rule) << row.mName;
        std::vector<W> hidden, reset;
        for (const auto& [window, isReset] : rule->mHidden) {
            hidden.push_back(window);
            if (isReset)
                reset.push_back(window);
        }
        // Sorted on both sides, so the order in which a rule names its windows does not matter,
        // but a missing or repeated window does.
        std::sort(hidden.begin(), hidden.end());
        std::sort(reset.begin(), reset.end());
        std::vector<W> expectedHidden = row.mHidden, expectedReset = row.mReset;
        std::sort(expectedHidden.begin(), expectedHidden.end());
        std::sort(expectedReset.begin(), expectedReset.end());
        EXPECT_EQ(hidden, expectedHidden) << row.mName;
        EXPECT_EQ(reset, expectedReset) << row.mName;
        // The start window is the exception in both respects: it shows the background and leaves
        // an open error alone.
        const bool start = std::string(row.mName) == "StartGame";
        EXPECT_EQ(rule->mBackgroundShown, start) << row.mName;
        EXPECT_EQ(rule->mClosesError, !start) << row.mName;
    }
    // Names are matched by exact case, and an unknown one gives no rule.
    EXPECT_FALSE(LobbyRules::WindowSwitchFor("startgame"));
}

TEST_F(LoginSceneTest, TheLanguagePopupListsDisplayNamesAndAChoiceReloadsTheScene) {
    ASSERT_TRUE(StartToStartButton());
    auto* popup =
        mRuntime->Find("Canvas/LanguageSelectionPopupList")->GetComponent<Platform::UI::UIPopupList>();
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> names;
    for (const auto& [code, name] : WordParser::Instance().GetSupportedLanguages())
        names.push_back(name);
    // Compared as whole lists, so the entries must also keep the order in which the parser lists
    // the languages.
    EXPECT_EQ(popup->mItems, names);
    const std::string before = WordParser::Instance().GetCurrentLanguage();
    EXPECT_EQ(popup->Value(), WordParser::Instance().ConvertLanguageToDisplayName(before));

    // Choosing the value it already has is no change; another language reloads the login scene.
    ASSERT_TRUE(Touch("Canvas/LanguageSelectionPopupList"));
    ASSERT_TRUE(popup->IsOpen());
    // Any entry that differs from the current value will do, so the test does not depend on which
    // language is set at the start.
    std::size_t other = 0;
    while (other < names.size() && names[other] == popup->Value())
        ++other;
    ASSERT_LT(other, names.size());
    ASSERT_NE(popup->ItemObject(other), nullptr);
    // A weak reference does not keep the object alive. Its expiry below shows that the scene was
    // really torn down, not just relabelled in the new language.
    const std::weak_ptr<Platform::SceneObject> first = Login()->Object().Weak();
    ASSERT_TRUE(Touch("Canvas/LanguageSelectionPopupList/PopupList/Item " + std::to_string(other)));
    StepFrames(3);
    EXPECT_NE(WordParser::Instance().GetCurrentLanguage(), before);
    // The choice is stored under the language's code, not under the display name the popup shows.
    EXPECT_EQ(mStored->GetString("QVLanguage", ""), WordParser::Instance().GetCurrentLanguage());
    EXPECT_TRUE(first.expired());
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/StartGameButton"); }));
    EXPECT_FALSE(Shown("Canvas/UserAgreement"));
}

TEST_F(LoginSceneTest, TheServerPopupListsTheServersAndMovesItsDropDown) {
    // A stored choice that names a listed server is the popup's value; one that names none is not.
    mStored->SetString("Last_Chosen_Server", "LocalPlain");
    ASSERT_TRUE(StartToStartButton());
    Platform::SceneObject* object = mRuntime->Find("Canvas/DevOnly/ServerSelection");
    auto* popup = object->GetComponent<Platform::UI::UIPopupList>();
    const auto& servers = WordParser::Instance().getServerList();
    // An assertion, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(popup->mItems.size(), servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i)
        EXPECT_EQ(popup->mItems[i], servers[i].first);
    EXPECT_EQ(Login()->ChosenServer(), "LocalPlain");

    auto* selector = object->GetComponent<LoginSelectorInput>();
    ASSERT_NE(selector, nullptr);
    // The target height grows by 44 for each server, from a base of -365. With five servers, for
    // example, it is 5 * 44 - 365 = -145.
    EXPECT_FLOAT_EQ(selector->targetY, static_cast<float>(servers.size()) * 44 - 365);
    ASSERT_TRUE(Touch("Canvas/DevOnly/ServerSelection"));
    // The list exists only after the tap, and the selector needs frames to notice it and move it.
    StepFrames(2);
    Platform::SceneObject* list = object->FindChild(LoginSelectorInput::DROP_DOWN_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->LocalPosition().y, selector->targetY);
    // The flag is off again once the list is in place, so the selector does not go on moving it.
    EXPECT_FALSE(selector->IsStartToUpdate);
    ASSERT_TRUE(Touch("Canvas/DevOnly/ServerSelection/PopupList/Item 0"));
    EXPECT_EQ(Login()->ChosenServer(), servers[0].first);

    mStored->SetString("Last_Chosen_Server", "Elsewhere");
    Login()->SetLastChosenServer();
    // The choice made by the tap above stays: a stored name that is not in the list must not
    // replace it.
    EXPECT_EQ(Login()->ChosenServer(), servers[0].first);
    // A production build ignores the stored choice.
    BuildFlavour::SetForTests(true);
    mStored->SetString("Last_Chosen_Server", "LocalPlain");
    Login()->SetLastChosenServer();
    EXPECT_EQ(Login()->ChosenServer(), servers[0].first);
}

// ---- Reconnect ----------------------------------------------------------------------------------

TEST_F(LoginSceneTest, AReconnectWaitsForTheRoomThroughTheRoomPoll) {
    // A guest with a seat held in a room: the reconnect answer's ticket goes to the room wait poll.
    mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "1";
    Reinstall();
    ASSERT_TRUE(StartToStartButton());
    Login()->QuickLoginWindow();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/QuickLogin"); }));
    Click("Canvas/QuickLogin/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    const std::string uid = DataCtr::Instance().UserData.UID();
    ASSERT_FALSE(uid.empty());
    // Reserves the seat on the server directly, under the id of the guest just registered, so the
    // later reconnect finds a room to return to. Without it the reconnect is refused, as in the
    // next test.
    ASSERT_TRUE(mServer.Rooms().Reserve(uid, Palace::DevServer::RoomRequestKind::QUICK_MATCH, 0).mOk);

    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    // This only puts up the question; the reconnect request is sent after the Yes below.
    Login()->PlayerChoosesReconnect();
    ASSERT_TRUE(Login()->SelectionShown());
    Click("Canvas/PlayerSelectDialog/Window/Yes");
    ASSERT_TRUE(StepUntil([this] { return Has(Requests(), "waitforroom"); }));
    EXPECT_EQ(Requests().front(), "reconnect");
    PoolingCtr* poll = PoolingCtr::Instance();
    ASSERT_NE(poll, nullptr);
    EXPECT_FALSE(poll->DjangoRequestID().empty());
    const auto waits = mServer.Control().RequestsNamed("waitforroom");
    ASSERT_FALSE(waits.empty());
    // The id the poll holds must be the one it already sent in its first wait, which ties the
    // reconnect's answer to the polling.
    EXPECT_EQ(waits.front().Field("djangoRequestID"), poll->DjangoRequestID());
    EXPECT_TRUE(DataCtr::Instance().ifReconnect);
    // The poll would repeat by itself, so it is stopped before the fixture takes the server down.
    poll->StopPooling();
}

TEST_F(LoginSceneTest, ARefusedReconnectGoesToTheMenu) {
    mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "1";
    Reinstall();
    ASSERT_TRUE(StartToStartButton());
    Login()->QuickLoginWindow();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/QuickLogin"); }));
    Click("Canvas/QuickLogin/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    // The same guest as in the test above but with no seat reserved, so the server has no room to
    // offer.
    Login()->PlayerChoosesReconnect();
    Click("Canvas/PlayerSelectDialog/Window/Yes");
    // A refusal is no dead end: the player is already signed in and goes on to the menu.
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
    // Without a room there is no ticket to wait on, so the poll must not start.
    EXPECT_FALSE(Has(Requests(), "waitforroom"));
}

} // namespace
