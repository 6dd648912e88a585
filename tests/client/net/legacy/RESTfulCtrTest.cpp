/*
 * Checks the older REST front end against a local HTTP server whose answers the tests script.
 * SetUp runs the server on a thread of its own, points WordParser's URLs at it and puts recorders
 * in the front end's hooks, so what a request does on screen ends up in mEvents, mNotices and
 * mScenes. A test scripts an answer, makes a request and steps frames until the state leaves
 * Requesting or an effect shows, then compares the records, the stored settings and the bodies
 * received. The two threads share mAnswers and mReceived under mMutex.
 */
#include "client/net/legacy/RESTfulCtr.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "platform/storage/SettingsStore.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::RESTfulCtr;
using PalaceClient::WordParser;

// One scripted reply. Inside the fixture the method Answer hides this name, which is why mAnswers
// spells out the full scope.
struct Answer {
    int mStatus = 200;
    std::string mBody;
};

// The front end against a server that answers each request name as the test says, with recording
// hooks in place of the spinner, the notices, the scene loads and the older screens.
class RESTfulCtrTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // Sends small replies at once instead of letting the socket hold them back to be joined
        // with later data.
        mServer.set_tcp_nodelay(true);
        // One handler takes every POST. It records the request before it looks for an answer, so a
        // request nobody scripted is still seen by Received; its reply is a 404.
        mServer.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mMutex);
            mReceived.emplace_back(req.path, req.body);
            const auto found = mAnswers.find(req.path);
            if (found == mAnswers.end()) {
                res.status = 404;
                return;
            }
            res.status = found->second.mStatus;
            res.set_content(found->second.mBody, "application/json");
        });
        // The system picks a free port. Binding here, before the thread starts, makes the number
        // known in time for the URLs below.
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        // Holds SetUp until the server accepts connections, so that the first request cannot
        // arrive too early.
        while (!mServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        WordParser& words = WordParser::Instance();
        words.loadInitString();
        words.SetServerAddressParams("http://127.0.0.1:" + std::to_string(mPort));
        // The old instance goes first, the hooks are replaced next and the new instance is fetched
        // last, so it works with the recorders from its first request.
        RESTfulCtr::ResetInstance();
        PalaceClient::LegacyRestHooks& hooks = RESTfulCtr::Hooks();
        // The spinner, the poll and the panels write to one list, so a test can check their order
        // as well as their presence.
        hooks.mShowWaiting = [this] { mEvents.push_back("show"); };
        hooks.mHideWaiting = [this] { mEvents.push_back("hide"); };
        hooks.mShowError = [this](const std::string& text) { mNotices.push_back(text); };
        hooks.mLoadScene = [this](int index) { mScenes.push_back(index); };
        hooks.mStartRoomWaitPoll = [this](const std::string& id, const std::string& url) {
            mEvents.push_back("poll " + id + " " + url);
        };
        hooks.mShowRoomInfoList = [this](const nlohmann::ordered_json&) { mEvents.push_back("roomlist"); };
        hooks.mRoomPanelLoaded = [this] { mEvents.push_back("roompanel"); };
        hooks.mRedrawUserInfoBar = [this] { mEvents.push_back("userbar"); };
        mRest = RESTfulCtr::Instance();
        ASSERT_NE(mRest, nullptr);
        // A known key to start from: it shows up in the request bodies, and a sign-in that must
        // not succeed has to leave it unchanged.
        DataCtr::Instance().ClientKey = "key-1";
    }
    // The front end and the HTTP client go before the server they talk to. The stop has to precede
    // the join, because the thread sits in listen_after_bind until then.
    void TearDown() override {
        RESTfulCtr::ResetInstance();
        PalaceClient::HTTPRequestDoll::ResetInstance();
        mServer.stop();
        mThread.join();
        ClientFixture::TearDown();
    }
    void Answer(const std::string& name, int status, const std::string& body) {
        std::lock_guard<std::mutex> lock(mMutex);
        mAnswers[WordParser::Instance().getUrl(name).substr(Base().size())] = {status, body};
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    // The bodies received for a request name, in order.
    std::vector<std::string> Received(const std::string& name) {
        std::lock_guard<std::mutex> lock(mMutex);
        // The same cut as in Answer, so both use the same key for a name.
        const std::string path = WordParser::Instance().getUrl(name).substr(Base().size());
        std::vector<std::string> bodies;
        for (const auto& [received, body] : mReceived)
            if (received == path)
                bodies.push_back(body);
        return bodies;
    }
    // Returns as soon as the state is anything but Requesting, so the request must have set that
    // state already; called too early, it would pass on the previous outcome.
    bool WaitForAnswer() {
        return StepUntil([&] { return mRest->ReqState() != RESTfulCtr::States::Requesting; });
    }

    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    // Guards mAnswers and mReceived, which the handler uses on the server's thread.
    std::mutex mMutex;
    // Keyed by path, not by request name.
    std::map<std::string, ::PalaceClientTests::Answer> mAnswers;
    // Path and body of each POST, in order of arrival.
    std::vector<std::pair<std::string, std::string>> mReceived;
    RESTfulCtr* mRest = nullptr;
    std::vector<std::string> mEvents;
    std::vector<std::string> mNotices;
    std::vector<int> mScenes;
};

// How each request ends, by the answer it gets: the shared state as the callers read it, the notice
// shown and the scenes loaded.
TEST_F(RESTfulCtrTest, CompletionTable) {
    // A row holds the request to make, the name and reply to script for it, and what must be seen
    // afterwards: the number from getStates, the notices and the scene indexes.
    struct Case {
        const char* mLabel;
        std::function<void(RESTfulCtr&)> mCall;
        const char* mName;
        int mStatus;
        std::string mBody;
        int mState;
        std::vector<std::string> mNotices;
        std::vector<int> mScenes;
    };
    // In these rows 2 is a refusal given in the answer, 99 a server error or an answer that cannot
    // be used, and 1 a finished request. "success" alone is not enough: without a request id,
    // creating a room ends in 99. The refused reconnect ends in 1 with no notice, because having
    // no game to return to is a normal outcome that leads to scene 16.
    const std::vector<Case> cases = {
        {"login refused",
         [](RESTfulCtr& r) { r.RESTLogin("a@b", "pw"); },
         "login",
         200,
         R"({"result":"fail","message":"x"})",
         2,
         {"ERROR_ACC_PASS_WRONG"},
         {}},
        {"login not verified",
         [](RESTfulCtr& r) { r.RESTLogin("a@b", "pw"); },
         "login",
         200,
         R"({"result":"success","clientkey":"K2","data":{"uid":"17","verified":0}})",
         2,
         {"ERROR_NOT_VERIFIED"},
         {}},
        {"server error",
         [](RESTfulCtr& r) { r.RESTRoomInfoList(); },
         "roominfo",
         500,
         "boom",
         99,
         {"500: Internal Server Error"},
         {}},
        {"not JSON",
         [](RESTfulCtr& r) { r.RESTQuickMatchFind(); },
         "quickmatch",
         200,
         "<html>",
         99,
         {"ERROR_SYSTEM_EXCEPT"},
         {}},
        {"no request id",
         [](RESTfulCtr& r) { r.RESTCreateRoom(); },
         "createroom",
         200,
         R"({"result":"success"})",
         99,
         {"ERROR_SYSTEM_EXCEPT"},
         {}},
        {"room full",
         [](RESTfulCtr& r) { r.RESTJoinRoom("12"); },
         "joinroom",
         200,
         R"({"result":"failed","message":"ERROR_ROOM_FULL"})",
         2,
         {"ERROR_ROOM_FULL"},
         {}},
        {"no game to go back to",
         [](RESTfulCtr& r) { r.RESTReconnectRoom(); },
         "reconnect",
         200,
         R"({"result":"failed","message":"none"})",
         1,
         {},
         {16}},
        {"room list",
         [](RESTfulCtr& r) { r.RESTRoomInfoList(); },
         "roominfo",
         200,
         R"({"result":"success","data":[]})",
         1,
         {},
         {}},
        {"user info refused",
         [](RESTfulCtr& r) { r.RESTGetUserInfo("17"); },
         "getinfo",
         200,
         R"({"result":"fail"})",
         2,
         {"ERROR_INFO_FAIL"},
         {}},
        {"registration refused",
         [](RESTfulCtr& r) { r.RESTRegister("a@b", "pw", ""); },
         "register",
         200,
         R"({"result":"fail"})",
         2,
         {"ERROR_REG_FAIL"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        // Rows share one front end, so the records are emptied and its state is reset before the
        // call; what a row finds is then its own doing.
        mNotices.clear();
        mScenes.clear();
        Answer(c.mName, c.mStatus, c.mBody);
        mRest->RESTreset();
        c.mCall(*mRest);
        // The state is already 3 when the call returns, before a frame has run. WaitForAnswer
        // depends on this.
        EXPECT_EQ(mRest->getStates(), 3);
        ASSERT_TRUE(WaitForAnswer());
        EXPECT_EQ(mRest->getStates(), c.mState);
        EXPECT_EQ(mNotices, c.mNotices);
        EXPECT_EQ(mScenes, c.mScenes);
    }
    // The row with the unverified account brought the key "K2" in its answer, so this also shows
    // that the key was not taken over.
    EXPECT_TRUE(DataCtr::Instance().ClientKey == "key-1") << "a refused sign-in leaves the client signed out";
}

TEST_F(RESTfulCtrTest, TransportFailuresReadAsError) {
    // Nothing listens on port 1: the connection fails.
    WordParser::Instance().SetServerAddressParams("http://127.0.0.1:1");
    mRest->RESTQuickMatchFind();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(mRest->getStates(), 99);
    EXPECT_EQ(mNotices, std::vector<std::string>{"ERROR_REST_FAIL_CONN"});
    // The refresher sets the state and shows nothing.
    mNotices.clear();
    // Set by hand because the 99 left by the first request would otherwise satisfy both the wait
    // and the check after it.
    mRest->SetReqState(RESTfulCtr::States::Requesting);
    mRest->RESTRefreshUserInfo();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(mRest->getStates(), 99);
    EXPECT_TRUE(mNotices.empty());
}

// A verified sign-in stores the user and the client key, then asks for a running game; with none the
// client goes to the main menu.
TEST_F(RESTfulCtrTest, SignInThenReconnectCheck) {
    // Both answers are scripted before the sign-in, since the reconnect request follows it without
    // another call from the test.
    Answer(
        "login", 200,
        R"({"result":"success","clientkey":"K9","data":{"uid":"17","name":"Ann","verified":1,"type":"tester"}})");
    Answer("reconnect", 200, R"({"result":"failed"})");
    mRest->RESTLogin("ann@palace.test", "ann-pass");
    // Waits for the scene, which comes after both requests. A wait on the state could end between
    // the two.
    ASSERT_TRUE(StepUntil([&] { return !mScenes.empty(); }));
    EXPECT_EQ(mScenes, std::vector<int>{16});
    EXPECT_EQ(mRest->getStates(), 1);
    DataCtr& data = DataCtr::Instance();
    EXPECT_EQ(data.ClientKey, "K9");
    EXPECT_EQ(data.UserData.UserName, "Ann");
    EXPECT_EQ(data.UserType.value_or(""), "tester");
    // Both flags are stored as the words YES and NO.
    EXPECT_EQ(mStored->GetString("register", ""), "NO");
    EXPECT_EQ(mStored->GetString("ifverified", ""), "YES");
    // The password goes as its digest only.
    const auto login = Received("login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].find("ann-pass"), std::string::npos);
    EXPECT_NE(login[0].find(PalaceClient::HTTPRequestGenerator::GetMD5("ann-pass")), std::string::npos);
    // The request carries the key just received, K9, and no longer key-1.
    EXPECT_EQ(Received("reconnect"), std::vector<std::string>{"clientKey=K9&UID=17"});

    // A running game to go back to: the reconnect hands its request id to the room wait poll.
    mScenes.clear();
    // The sign-in filled the list too, and the comparison below is exact.
    mEvents.clear();
    Answer("reconnect", 200, R"({"result":"success","djangoRequestID":42})");
    mRest->RESTReconnectRoom();
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_TRUE(data.ifReconnect);
    // There is no "hide" after the poll starts: the spinner stays up while the room is awaited.
    EXPECT_EQ(mEvents,
              (std::vector<std::string>{"show", "poll 42 " + WordParser::Instance().getUrl("waitforroom")}));
    EXPECT_TRUE(mScenes.empty());
}

// The running-game check reads the answer whatever its HTTP status: no running game leads to the
// main menu, a running one to the reconnect request.
TEST_F(RESTfulCtrTest, RunningGameCheck) {
    {
        // These two paths are no request names, so they are entered directly. The inner block
        // frees the mutex before Answer locks it again; held any longer, the std::mutex would
        // block its own thread.
        std::lock_guard<std::mutex> lock(mMutex);
        mAnswers["/check/none"] = {200, R"({"result":"success","ifDisconnected":"False"})"};
        mAnswers["/check/running"] = {500, R"({"result":"success","ifDisconnected":"True"})"};
    }
    Answer("reconnect", 200, R"({"result":"failed"})");
    PalaceClient::ReconnectCtr check(*mRest);
    // "False" means no running game: the main menu is loaded and no reconnect request goes out.
    check.ReconnectReq("key-1", Base() + "/check/none");
    ASSERT_TRUE(StepUntil([&] { return !mScenes.empty(); }));
    EXPECT_EQ(mScenes, std::vector<int>{16});
    EXPECT_TRUE(Received("reconnect").empty());
    mScenes.clear();
    // This reply has status 500, yet its "True" counts and the reconnect request is sent.
    check.ReconnectReq("key-1", Base() + "/check/running");
    ASSERT_TRUE(StepUntil([&] { return !Received("reconnect").empty(); }));
    EXPECT_TRUE(DataCtr::Instance().ifReconnect);
}

// A registration stores the names it was given, never the password, and signs in with it.
TEST_F(RESTfulCtrTest, RegistrationSignsInWithoutStoringThePassword) {
    // The names wait under rUserName and rNickname. After the registration they are expected under
    // userName and nickName.
    mStored->SetString("rUserName", "bob@palace.test");
    mStored->SetString("rNickname", "Bob");
    Answer("register", 200, R"({"result":"success"})");
    Answer("login", 200, R"({"result":"success","clientkey":"K3","data":{"uid":"5","verified":0}})");
    Answer("reconnect", 200, R"({"result":"failed"})");
    mRest->RESTRegister("bob@palace.test", "bob-pass", "Bob");
    // The test never calls RESTLogin; a login request at the server shows that the registration
    // made it.
    ASSERT_TRUE(StepUntil([&] { return !Received("login").empty(); }));
    const auto registered = Received("register");
    ASSERT_EQ(registered.size(), 1u);
    // The whole body is compared, so field order and encoding count as well: "@" arrives as %40,
    // and the password is its digest.
    EXPECT_EQ(registered[0], "email=bob%40palace.test&username=Bob&password=" +
                                 PalaceClient::HTTPRequestGenerator::GetMD5("bob-pass"));
    ASSERT_TRUE(StepUntil([&] { return !mScenes.empty(); }));
    EXPECT_EQ(mStored->GetString("userName", ""), "bob@palace.test");
    EXPECT_EQ(mStored->GetString("nickName", ""), "Bob");
    // Registered on this device: the sign-in goes through although the e-mail is not verified.
    EXPECT_EQ(mRest->getStates(), 1);
    EXPECT_EQ(DataCtr::Instance().ClientKey, "K3");
    const std::string settingsFile =
        (mPersistent.Path() / Platform::SettingsStore::DEFAULT_FILE_NAME).string();
    // Saving writes the settings out, and the raw file is then searched, so the password would be
    // found under whatever key it was stored.
    mStored->Save();
    std::ifstream in(settingsFile);
    // The extra parentheses keep this line from being read as a function declaration.
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find("bob-pass"), std::string::npos);
}

// The room's valid seats get their records from the first four of the answer; the user-detail answer
// gets the record it asked for.
TEST_F(RESTfulCtrTest, RoomRecordsAndUserDetail) {
    // Seats 0 and 2 are taken, 1 and 3 stay empty, so the request must name two uids: [17,42],
    // sent as %5B17%2C42%5D.
    auto& room = DataCtr::Instance().RoomData;
    room.RefreshUserData(0, PalaceClient::UserDataContent("17"));
    room.RefreshUserState(0, PalaceClient::RoomDataContent::HOST);
    room.RefreshUserData(2, PalaceClient::UserDataContent("42"));
    room.RefreshUserState(2, PalaceClient::RoomDataContent::READY);
    // The records come in the other order than the seats, one uid is a number and the other is
    // text, and the last entry is no record at all. Ann on seat 0 and Cy on seat 2 can come out
    // right only if records are matched by uid and not by position.
    Answer("roomuserdata", 200,
           R"({"result":"success","data":[{"uid":42,"name":"Cy"},{"uid":"17","name":"Ann"},7]})");
    mRest->RESTRoomUserData();
    ASSERT_TRUE(StepUntil([&] { return !mEvents.empty(); }));
    EXPECT_EQ(Received("roomuserdata"), std::vector<std::string>{"clientKey=key-1&UIDs=%5B17%2C42%5D"});
    EXPECT_EQ(room.UserInRoomData[0]->UserName, "Ann");
    EXPECT_EQ(room.UserInRoomData[2]->UserName, "Cy");
    // The panel is redrawn before the spinner goes.
    EXPECT_EQ(mEvents, (std::vector<std::string>{"roompanel", "hide"}));

    Answer("getinfo", 200, R"({"result":"success","data":{"uid":"42","name":"Cy"}})");
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // user; a single one could not tell "not yet" from "no user".
    std::optional<std::optional<PalaceClient::UserDataContent>> shown;
    mRest->RESTGetUserInfo("42", [&](std::optional<PalaceClient::UserDataContent> user) { shown = user; });
    ASSERT_TRUE(StepUntil([&] { return shown.has_value(); }));
    ASSERT_TRUE(shown->has_value());
    EXPECT_EQ((*shown)->UserName, "Cy");
    EXPECT_EQ(Received("getinfo"), std::vector<std::string>{"clientKey=key-1&uid=42"});
}

} // namespace
} // namespace PalaceClientTests
