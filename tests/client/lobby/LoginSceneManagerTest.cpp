#include "client/lobby/LoginSceneManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/PlatformServiceManager.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LoginServices.h"
#include "engine/foundation/QVString.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/GameServices.h"
#include "platform/ui/UIInput.h"
#include "tests/client/lobby/LobbySceneFixture.h"
#include "tools/devserver/SideServices.h"

namespace {

using namespace PalaceClient;
using Kind = Palace::DevServer::RestFault::Kind;
using PalaceClientTests::LobbySceneFixture;

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class LoginSceneTest : public LobbySceneFixture {};

TEST_F(LoginSceneTest, FirstStartShowsTheAgreementAndAcceptingIsRemembered) {
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/UserAgreement"); }));
    EXPECT_FALSE(Has(Requests(), "versioncheck"));
    Click("Canvas/UserAgreement/UserAgreementDisplay/button_yes/button");
    EXPECT_EQ(mStored->GetInt("userAgreement", 0), 1);
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/StartGameButton"); }));
    EXPECT_TRUE(Has(Requests(), "versioncheck"));

    // The next start goes straight to the version check.
    LoadLogin();
    StepFrames(3);
    EXPECT_FALSE(Shown("Canvas/UserAgreement"));
    EXPECT_EQ(mQuits, 0);
}

TEST_F(LoginSceneTest, RefusingTheAgreementQuits) {
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/UserAgreement"); }));
    Click("Canvas/UserAgreement/UserAgreementDisplay/button_no/button");
    EXPECT_EQ(mQuits, 1);
    EXPECT_EQ(mStored->GetInt("userAgreement", 0), 0);
}

TEST_F(LoginSceneTest, OnlyAnOutdatedClientStopsTheStartUp) {
    Fault("versioncheck", Kind::FAIL, "INVALID_CLIENT_VERSION");
    mStored->SetInt("userAgreement", 1);
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Login() && Login()->SelectionShown(); }));
    EXPECT_EQ(Login()->SelectionText(), WordParser::Instance().getText("NEWER_VERSION_REQUIRED"));
    StepFrames(20);
    EXPECT_FALSE(Shown("Canvas/StartGameButton"));
    Click("Canvas/PlayerSelectDialog/Window/Yes");
    ASSERT_EQ(mOpened.size(), 1u);
    Login()->OnSelectionNoClicked();
    EXPECT_EQ(mQuits, 1);
}

TEST_F(LoginSceneTest, AnyOtherVersionCheckFailureGoesOn) {
    for (Kind kind : {Kind::HTTP_500, Kind::MAINTENANCE}) {
        Fault("versioncheck", kind, "down");
        ASSERT_TRUE(StartToStartButton()) << static_cast<int>(kind);
    }
}

TEST_F(LoginSceneTest, PlatformSignInFailureShowsItsErrorAndNoStartButton) {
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
    Platform::StandInGameServices games(
        *mRuntime, [this](std::string_view key) -> std::optional<std::string> {
            auto found = mSettings.find(std::string(key));
            return found == mSettings.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
    PlatformServiceManager::SetServices(&games);
    LoginServices::Current().mPlatformSignIn = [](std::function<void()> ok, std::function<void()> failed) {
        PlatformServiceManager::Instance().GPGSAuthentication(std::move(ok), std::move(failed));
    };
    mStored->SetInt("userAgreement", 1);
    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Login() && Login()->ErrorShown(); }));
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("ERROR_GOOGLE_LOGIN"));
    EXPECT_FALSE(Shown("Canvas/StartGameButton"));
    PlatformServiceManager::SetServices(nullptr);
}

TEST_F(LoginSceneTest, PendingNoticesLeaveTheLastOneVisible) {
    // The version check's maintenance answer sets the maintenance notice; a kicked-out one waits too.
    Fault("versioncheck", Kind::MAINTENANCE);
    DataCtr::Instance().ifKickedOut = true;
    ASSERT_TRUE(StartToStartButton());
    EXPECT_TRUE(Login()->ErrorShown());
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("ERROR_SERVER_IN_MAINTENANCE"));
    EXPECT_FALSE(DataCtr::Instance().ifKickedOut);
}

TEST_F(LoginSceneTest, TheStartButtonsKindComesFromTheDebugSettingInDevelopmentOnly) {
    struct Row {
        const char* mSetting;
        bool mProduction;
        const char* mFirstRequest; // empty: no request, the account window opens
        int mStoredKind;
    };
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
            EXPECT_EQ(mStored->GetInt("LastLogin", 99), row.mStoredKind) << row.mSetting;
        }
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
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/QuickLogin"); }));
    const std::string name =
        mRuntime->Find("Canvas/QuickLogin/Name")->GetComponent<Platform::UI::UIInput>()->Value();
    EXPECT_FALSE(name.empty());
    Click("Canvas/QuickLogin/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    const std::vector<std::string> expected{"quicklogincheckuuid", "quicklogincheckuuid",
                                            "quickloginregister", "quicklogin"};
    EXPECT_EQ(Requests(), expected);
    const auto registered = mServer.Control().RequestsNamed("quickloginregister");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].Field("uuid"), std::optional<std::string>("test-device-1"));
    EXPECT_EQ(registered[0].Field("name"), std::optional<std::string>(name));
    EXPECT_EQ(mStored->GetString("ifQuickLogin", ""), "YES");
    EXPECT_EQ(mStored->GetString("ifRegister", ""), "YES");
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
    EXPECT_TRUE(Shown("Canvas/LoginMain"));
    Login()->CloseErrorMessageDialog();
    TypeInto("Canvas/LoginMain/Password", "alice-pass");
    Click("Canvas/LoginMain/SignIn");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
    EXPECT_EQ(mStored->GetString("userName", ""), "alice@palace.test");
    EXPECT_EQ(mStored->GetString("ifRegister", ""), "NO");
    EXPECT_EQ(mStored->GetInt("LastLogin", -9), 0);
    EXPECT_FALSE(StoredHolds("alice-pass"));
    EXPECT_FALSE(StoredHolds("wrong-pass"));

    LoadLogin();
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/StartGameButton"); }));
    Login()->LoginWindow();
    EXPECT_EQ(mRuntime->Find("Canvas/LoginMain/Email")->GetComponent<Platform::UI::UIInput>()->Value(),
              "alice@palace.test");
    EXPECT_EQ(mRuntime->Find("Canvas/LoginMain/Password")->GetComponent<Platform::UI::UIInput>()->Value(),
              "");
}

TEST_F(LoginSceneTest, EmailRegistrationChecksThenRegistersAndSignsIn) {
    ASSERT_TRUE(StartToStartButton());
    Login()->RegisterWindow();
    TypeInto("Canvas/RegisterMain/Email", "new@palace.test");
    TypeInto("Canvas/RegisterMain/Nickname", "Consort");
    TypeInto("Canvas/RegisterMain/Password", "long-secret-1");
    TypeInto("Canvas/RegisterMain/PasswordAgain", "long-secret-2");
    Click("Canvas/RegisterMain/Confirm");
    EXPECT_EQ(Login()->ErrorText(), WordParser::Instance().getErrorMessage("ERROR_NOT_SAME_PASS"));
    EXPECT_TRUE(Shown("Canvas/RegisterMain"));
    TypeInto("Canvas/RegisterMain/PasswordAgain", "long-secret-1");
    mServer.Control().ClearRequests();
    Click("Canvas/RegisterMain/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"register", "login"}));
    EXPECT_EQ(mStored->GetString("rUserName", ""), "new@palace.test");
    EXPECT_EQ(mStored->GetString("rNickname", ""), "Consort");
    EXPECT_FALSE(StoredHolds("long-secret"));
}

TEST_F(LoginSceneTest, AnUnknownPlatformPlayerRegistersWithTheirPlatformName) {
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    Click("Canvas/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/GoogleRegisterWindow"); }));
    EXPECT_EQ(
        mRuntime->Find("Canvas/GoogleRegisterWindow/Name")->GetComponent<Platform::UI::UIInput>()->Value(),
        "LadyWen");
    Click("Canvas/GoogleRegisterWindow/Confirm");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "storyScene"; }));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"userEmailCheck", "googleRegister", "googleLogin"}));
    EXPECT_EQ(mServer.Control().RequestsNamed("googleLogin")[0].Field("userId"),
              std::optional<std::string>("platform-player-7"));
    EXPECT_EQ(mStored->GetString("ifverified", ""), "YES");
}

TEST_F(LoginSceneTest, AProductionBuildRefusesTheDebugPlatformIdentity) {
    BuildFlavour::SetForTests(true);
    mPlatformUserId = ClientEnvironment::Current().Setting("DEBUG_PLATFORM_USER_ID", "googleTest0");
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    Click("Canvas/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/StartGameButton"); }));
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
    EXPECT_EQ(Requests(), (std::vector<std::string>{"wechatgetuserinfo", "wechatsearch", "wechatregister",
                                                    "wechatloginopenid"}));
    const std::string openId = mStored->GetString("openId", "");
    EXPECT_FALSE(openId.empty());

    // The stored open id is refused: it is emptied and a fresh code signs in directly.
    Fault("wechatloginopenid", Kind::FAIL, "INVALID_REFRESH_TOKEN");
    ASSERT_TRUE(StartToStartButton());
    mServer.Control().ClearRequests();
    Click("Canvas/StartGameButton");
    ASSERT_TRUE(StepUntil([this] { return Has(Requests(), "wechatloginauth"); }));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"wechatloginopenid", "wechatloginauth"}));
}

TEST_F(LoginSceneTest, AReplyTheClientCannotStoreFailsTheSignIn) {
    ASSERT_TRUE(StartToStartButton());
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
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < row.mFiles; ++i)
            list.push_back({{"name", "part" + std::to_string(i) + ".bytes"},
                            {"path", "Texture/Patch/part" + std::to_string(i)},
                            {"md5", "0123456789abcdef0123456789abcdef"}});
        std::ofstream(std::filesystem::path(mServer.HotPatch().Folder()) / "external-resources.txt")
            << nlohmann::json{{"resources", list}}.dump();
        LoadLogin();
        ASSERT_TRUE(StepUntil([this] { return Login() && !Login()->NoticeKeys().empty(); })) << row.mFiles;
        const std::string expected = GameplayEngine::QVString::Format(
            WordParser::Instance().getText(row.mKey), {std::string(row.mSize)});
        EXPECT_EQ(Login()->NoticeKeys().back(), expected) << row.mFiles;
        EXPECT_FALSE(Shown("Canvas/StartGameButton"));
    }
}

TEST_F(LoginSceneTest, HotPatchQuestionNamesTheSizeAndRefusingQuits) {
    ASSERT_TRUE(StartToStartButton());
    Login()->PostResourcesCheck(169 * 0.297f);
    ASSERT_FALSE(Login()->NoticeKeys().empty());
    EXPECT_NE(Login()->NoticeKeys().back().find("50.2"), std::string::npos);
    Click("Canvas/Notice/Window/Right");
    EXPECT_EQ(mQuits, 1);
}

} // namespace
