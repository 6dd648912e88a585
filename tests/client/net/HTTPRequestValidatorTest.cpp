/*
 * Sends requests over loopback to a small in-process HTTP server and checks the verdicts
 * HTTPRequestValidator gives on them. The server listens on its own thread, while the client side
 * moves on as the test steps frames: a request goes through the sender's routine on mHost until
 * IsDone(), and is then handed to the validator. A verdict can also touch the maintenance flag,
 * the scene and the log, which some tests check. WordParser, DataCtr and the sender are
 * singletons, so a test sets the state it depends on itself.
 */
#include "client/net/HTTPRequestValidator.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "client/foundation/DataCtr.h"
#include "client/foundation/KeptObject.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::HTTPRequestDoll;
using PalaceClient::HTTPRequestValidator;
using PalaceClient::HTTPValidateResult;
using Platform::Net::HttpRequest;

// A plain HTTP server answering in the forms a REST server may answer in, slow answers included.
class RestRoadTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // Builds a handler that captures the pointer and not the text, so a body must live as long
        // as the server; the string literals below do.
        const auto json = [](const char* body) {
            return [body](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "application/json");
            };
        };
        mServer.Post("/ok", json(R"({"result":"success"})"));
        mServer.Post(
            "/signin",
            json(
                R"({"result":"success","clientkey":"SECRET-CLIENT-KEY","slackKey":"SECRET-CHAT","data":{"uid":1}})"));
        mServer.Post("/fail", json(R"({"result":"fail"})"));
        mServer.Post("/refused", json(R"({"result":"fail","message":"ERROR_NOT_ENOUGH_POINT"})"));
        mServer.Post("/maintenance", json(R"({"result":"fail","message":"ERROR_SERVER_IN_MAINTENANCE"})"));
        mServer.Post("/array", json(R"([1,2,3])"));
        mServer.Post("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        mServer.Post("/304", [](const httplib::Request&, httplib::Response& res) { res.status = 304; });
        mServer.Post("/404short", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("NoSuchKey", "text/plain");
        });
        mServer.Post("/404long", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(std::string(100, 'x'), "text/plain");
        });
        mServer.Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // At most 500 waits of 10 ms, about 5 s: far beyond the 200 ms time-out used below,
            // yet bounded. Setting mRelease ends it within one wait.
            for (int i = 0; i < 500 && !mRelease.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(R"({"result":"success"})", "application/json");
        });
        // Binding comes before the thread starts, so mPort is known to Url() from then on;
        // listen_after_bind() blocks its thread until the server is stopped.
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        // Without this wait a test could send, or TearDown could call stop(), before the server is
        // listening.
        while (!mServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        // Release the slow handlers first: the listening thread ends after handlers in progress
        // have returned, so join() would otherwise wait out the rest of their 5 s.
        mRelease = true;
        HTTPRequestDoll::ResetInstance();
        mServer.stop();
        mThread.join();
        ClientFixture::TearDown();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

    // Sends through the sender's routine and waits for it over frames.
    std::shared_ptr<HttpRequest> SendAndWait(const std::string& path) {
        auto request = HttpRequest::Post(Url(path));
        mHost.Start(HTTPRequestDoll::Instance().CallVioletToExecute(request));
        // EXPECT and not ASSERT, since a failed ASSERT returns without a value. After a failed
        // wait the caller still gets the request, unfinished.
        EXPECT_TRUE(StepUntil([&] { return request->IsDone(); })) << path;
        return request;
    }

    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    std::atomic<bool> mRelease{false};
    PalaceClient::KeptObject mHost{"RestRoadTestHost"};
};

// A valid verdict still carries ERROR_SYSTEM_EXCEPT as its message, so IsValid() has to be asked
// first. A refusal passes the server's own message on; one without a message quotes the body
// instead. The array is well-formed JSON but yields no ResponseJson(), just like plain text. A
// long 404 body is cut, 20 of 100 characters here, while NoSuchKey stays whole.
TEST_F(RestRoadTest, VerdictTable) {
    struct Case {
        const char* mPath;
        bool mValid;
        std::string mMessage;
        bool mHasJson;
        bool mProduction;
    } cases[] = {
        {"/ok", true, "ERROR_SYSTEM_EXCEPT", true, true},
        {"/fail", false, R"(Unexpected results: {"result":"fail"})", true, false},
        {"/refused", false, "ERROR_NOT_ENOUGH_POINT", true, false},
        {"/array", false, "Unexpected results: [1,2,3]", false, false},
        {"/text", false, "Unexpected results: hello", false, false},
        {"/304", true, "", false, false},
        {"/404short", false,
         "Request is finished successfully but the result is wrong. Error message: 404-Not Found Message "
         "from server: NoSuchKey",
         false, false},
        {"/404long", false,
         "Request is finished successfully but the result is wrong. Error message: 404-Not Found Message "
         "from server: " +
             std::string(20, 'x'),
         false, false},
    };
    for (const Case& c : cases) {
        // The build kind lives in a singleton and would carry over from the row before, so it is
        // set for every row. Only /ok is judged as a production build.
        PalaceClient::WordParser::Instance().SetProductionBuild(c.mProduction);
        auto request = SendAndWait(c.mPath);
        const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
        if (std::string(c.mPath) == "/304") {
            // 304 counts as success, but it has no body, so it carries no verdict of the server.
            EXPECT_FALSE(verdict.IsValid()) << c.mPath;
            continue;
        }
        EXPECT_EQ(verdict.IsValid(), c.mValid) << c.mPath;
        EXPECT_EQ(verdict.HTTPMessage(), c.mMessage) << c.mPath;
        EXPECT_EQ(verdict.ResponseJson() != nullptr, c.mHasJson) << c.mPath;
        // A 404 gives the same state, 3, as a success: the state tells how the exchange ended, not
        // what the server answered.
        EXPECT_EQ(verdict.HTTPStates(), 3) << c.mPath;
    }
}

// The same refusal brings one switch to the login scene from mainScene and none from loginScene.
// The flag is not reset between the passes, so it is still set when /ok is judged and that valid
// verdict has to clear it.
TEST_F(RestRoadTest, MaintenanceSetsTheFlagAndLeavesOtherScenesASuccessClearsIt) {
    for (const char* scene : {"mainScene", "loginScene"}) {
        mCallsOut.mActiveScene = scene;
        mCallsOut.mLoginSceneSwitches = 0;
        auto request = SendAndWait("/maintenance");
        const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
        EXPECT_FALSE(verdict.IsValid());
        EXPECT_EQ(verdict.HTTPMessage(), "ERROR_SERVER_IN_MAINTENANCE");
        EXPECT_TRUE(DataCtr::Instance().ServerInMaintenanceStatus);
        EXPECT_EQ(mCallsOut.mLoginSceneSwitches, std::string(scene) == "mainScene" ? 1 : 0) << scene;
    }
    EXPECT_TRUE(HTTPRequestValidator::IsHTTPRequestValidate(*SendAndWait("/ok")).IsValid());
    EXPECT_FALSE(DataCtr::Instance().ServerInMaintenanceStatus);
}

TEST_F(RestRoadTest, TheDevelopmentLogLeavesOutTheTokenValues) {
    // The log is read back from its file, so this test gives it one even when it runs alone.
    GameplayEngine::QVLogger::Init(GameplayEngine::QVLogger::GenerateLogPath(),
                                   GameplayEngine::QVLogger::DEBUG, false, true);
    PalaceClient::WordParser::Instance().SetProductionBuild(false);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*SendAndWait("/signin"));
    EXPECT_TRUE(verdict.IsValid());
    const std::string log = GameplayEngine::QVLogger::LogContent();
    // Checked first, as the two absence checks below would also pass on an empty log.
    EXPECT_NE(log.find("Gate returns:"), std::string::npos);
    EXPECT_EQ(log.find("SECRET-CLIENT-KEY"), std::string::npos);
    EXPECT_EQ(log.find("SECRET-CHAT"), std::string::npos);
    // Redaction drops the whole member instead of masking its value: clientkey disappears and x
    // stays.
    EXPECT_EQ(
        HTTPRequestValidator::RedactedAnswer(nlohmann::ordered_json::parse(R"({"clientkey":"a","x":1})")),
        R"({"x":1})");
    GameplayEngine::QVLogger::Destroy();
}

// The refused address and the closed port share state 4 and one message, so a verdict does not
// tell them apart. A time-out has its own state, 7, and its own message.
TEST_F(RestRoadTest, StatesOtherThanFinishedGiveTheirMessages) {
    // A refused hand-over (not an http address) ends at once in Error.
    auto refused = HttpRequest::Post("ftp://127.0.0.1/nothing");
    mHost.Start(HTTPRequestDoll::Instance().CallVioletToExecute(refused));
    ASSERT_TRUE(StepUntil([&] { return refused->IsDone(); }));
    const HTTPValidateResult error = HTTPRequestValidator::IsHTTPRequestValidate(*refused);
    EXPECT_FALSE(error.IsValid());
    EXPECT_EQ(error.HTTPStates(), 4);
    EXPECT_EQ(error.HTTPMessage(), "The request finished with an unexpected error.");
    // A request never handed over is judged by its state: Initial.
    auto initial = HttpRequest::Post(Url("/ok"));
    EXPECT_EQ(HTTPRequestValidator::IsHTTPRequestValidate(*initial).HTTPMessage(), "ERROR_SYSTEM_EXCEPT");
    // No server on the port: the connection fails.
    auto nobody = HttpRequest::Post("http://127.0.0.1:1/nothing");
    mHost.Start(HTTPRequestDoll::Instance().CallVioletToExecute(nobody));
    ASSERT_TRUE(StepUntil([&] { return nobody->IsDone(); }));
    const HTTPValidateResult closed = HTTPRequestValidator::IsHTTPRequestValidate(*nobody);
    EXPECT_FALSE(closed.IsValid());
    EXPECT_EQ(closed.HTTPStates(), 4);
    EXPECT_EQ(closed.HTTPMessage(), "The request finished with an unexpected error.");
    // A handler slower than the request time-out.
    auto slow = HttpRequest::Post(Url("/slow"));
    // The client gives up after 200 ms, long before the handler's 5 s are over; the handler itself
    // runs on until TearDown releases it.
    slow->SetRequestTimeout(std::chrono::milliseconds(200));
    mHost.Start(HTTPRequestDoll::Instance().CallVioletToExecute(slow));
    ASSERT_TRUE(StepUntil([&] { return slow->IsDone(); }));
    const HTTPValidateResult late = HTTPRequestValidator::IsHTTPRequestValidate(*slow);
    EXPECT_EQ(late.HTTPStates(), 7);
    EXPECT_EQ(late.HTTPMessage(), "ERROR_REST_TIMEOUT");
    EXPECT_EQ(late.ResponseJson(), nullptr);
}

TEST_F(RestRoadTest, BusyWhileProcessingAndAbortLeavesFinishedRequestsAlone) {
    HTTPRequestDoll& sender = HTTPRequestDoll::Instance();
    EXPECT_FALSE(sender.IsVioletBusyOnHttpRequest());
    auto done = SendAndWait("/ok");
    EXPECT_FALSE(sender.IsVioletBusyOnHttpRequest());
    auto first = HttpRequest::Post(Url("/slow"));
    auto second = HttpRequest::Post(Url("/slow"));
    mHost.Start(sender.CallVioletToExecute(first));
    mHost.Start(sender.CallVioletToExecute(second));
    ASSERT_TRUE(StepUntil([&] { return sender.IsVioletBusyOnHttpRequest(); }));
    // A poll whose stop calls back into the sender that is stopping it, which gives the nested
    // order abort, stop, abort.
    struct Poll : PalaceClient::IRoomWaitPoll {
        bool mPolling = true;
        int mStops = 0;
        bool IsPolling() const override { return mPolling; }
        void StopPooling() override {
            ++mStops;
            // Cleared before the nested abort, so the sender finds the poll stopped if it asks
            // again. The single stop expected in mStops shows that the two calls do not go round
            // in circles.
            mPolling = false;
            HTTPRequestDoll::Instance().AbortCurrentTask();
        }
    } poll;
    sender.SetRoomWaitPoll(&poll);
    sender.AbortCurrentTask();
    // The sender was given a plain pointer to a local object, so it is taken back before poll goes
    // out of scope.
    sender.SetRoomWaitPoll(nullptr);
    EXPECT_EQ(poll.mStops, 1);
    EXPECT_TRUE(sender.CurrentTaskList().empty());
    ASSERT_TRUE(StepUntil([&] { return first->IsDone() && second->IsDone(); }));
    for (const auto& request : {first, second}) {
        EXPECT_EQ(HTTPRequestValidator::IsHTTPRequestValidate(*request).HTTPMessage(),
                  "ERROR_REST_LOSS_CONN");
    }
    EXPECT_TRUE(HTTPRequestValidator::IsHTTPRequestValidate(*done).IsValid());
    EXPECT_FALSE(sender.IsVioletBusyOnHttpRequest());
}

} // namespace
} // namespace PalaceClientTests
