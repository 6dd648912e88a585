/*
 * Steps frames by hand and checks which counts the metrics uploader sends to a local REST server
 * and which it keeps. A count enters through InsertMetricsUpdate(), leaves with a metricsSync
 * request once the timer allows it, and is taken off after a success; Sent() shows the server's
 * side and Metrics() the client's. The fixture signs in first and then makes a fresh uploader, so
 * a test starts with no counts.
 */
#include "client/net/MetricsSyncCtr.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "platform/core/Runtime.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::MetricsSyncCtr;
using Json = nlohmann::ordered_json;
using Fault = Palace::DevServer::RestFault;

// The uploader against the REST stand-in, signed in, with frames of 0.25 s (60 frames = 15 s).
class MetricsSyncCtrTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        mWhere = mServer.Start(options);
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.LoadGamePlayStringResources();
        words.SetServerAddressParams(mWhere.mRestHttp);
        PalaceClient::GameManager::ResetInstance();
        bool done = false;
        // Both callbacks can end the wait, so a refused login does not run into the step limit;
        // the empty ClientKey then fails the check below.
        PalaceClient::GameManager::Instance()->authenticationManager->MakeLoginRequest(
            "alice@palace.test", "alice-pass",
            [&](const Json& answer) {
                done = PalaceClient::DataCtr::Instance().RecordUserInformation(answer);
            },
            [&](const PalaceClient::HTTPValidateResult&) { done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; }));
        ASSERT_FALSE(PalaceClient::DataCtr::Instance().ClientKey.empty());
        MetricsSyncCtr::ResetInstance();
        mCtr = MetricsSyncCtr::Instance();
        mServer.Control().ClearRequests();
    }
    void TearDown() override {
        MetricsSyncCtr::ResetInstance();
        PalaceClient::GameManager::ResetInstance();
        PalaceClient::HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        ClientFixture::TearDown();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            mRuntime->Step(0.25);
    }
    // Steps frames until the upload has ended.
    bool Settle() {
        return StepUntil([&] { return !mCtr->Uploading(); });
    }
    std::vector<Json> Sent() {
        std::vector<Json> sent;
        // A request without the field becomes JSON null, which fails a comparison instead of
        // throwing.
        for (const auto& request : mServer.Control().RequestsNamed("metricsSync"))
            sent.push_back(Json::parse(request.Field("metrics").value_or("null")));
        return sent;
    }

    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    MetricsSyncCtr* mCtr = nullptr;
};

// Frames are 0.25 s long, so the first 200 make 50 s without an upload and leave the timer past
// its 15 s.
TEST_F(MetricsSyncCtrTest, UploadsEveryFifteenSecondsAndTakesOffOnlyWhatWasSent) {
    // Nothing counted: nothing is uploaded, however long.
    Frames(200);
    EXPECT_TRUE(Sent().empty());
    // The first count after the quiet spell goes with the next frame.
    for (int i = 0; i < 3; ++i)
        mCtr->InsertMetricsUpdate("ShopSceneCnt", 1);
    Frames(1);
    EXPECT_TRUE(mCtr->Uploading());
    // A count made while the upload is under way survives its success.
    mCtr->InsertMetricsUpdate("ClassicGameCnt", 1);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Json::parse(R"({"ShopSceneCnt":3})"));
    // Exactly the 3 that were sent are taken off, and the emptied entry is gone from the map; the
    // count made in between stays for the next upload.
    EXPECT_EQ(mCtr->Metrics(), (std::map<std::string, int>{{"ClassicGameCnt", 1}}));
    EXPECT_LT(mCtr->mTimer, 15.0f);

    // A failed upload keeps the counts; the next one sends them with two more.
    Fault fault;
    fault.mKind = Fault::Kind::HTTP_500;
    fault.mText = "down";
    mServer.Control().SetFault("metricsSync", fault);
    // 61 frames make 15.25 s, enough to pass the 15 s even from a timer at zero.
    Frames(61);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(mCtr->Metrics(), (std::map<std::string, int>{{"ClassicGameCnt", 1}}));
    mServer.Control().ClearFaults();
    mCtr->InsertMetricsUpdate("ClassicGameCnt", 1);
    mCtr->InsertMetricsUpdate("VSGameCnt", 1);
    Frames(61);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Sent().size(), 3u);
    // The 1 kept from the failed upload and the 1 added since make 2.
    EXPECT_EQ(Sent()[2], Json::parse(R"({"ClassicGameCnt":2,"VSGameCnt":1})"));
    EXPECT_TRUE(mCtr->Metrics().empty());
}

TEST_F(MetricsSyncCtrTest, ASlowAnswerStartsNoSecondUploadAndNothingIsCountedTwice) {
    Fault late;
    late.mKind = Fault::Kind::LATE;
    // The delay is real time while the timer counts frame time: the 120 steps below add 30 s, two
    // whole intervals, with one answer still outstanding.
    late.mDelayMs = 1500;
    mServer.Control().SetFault("metricsSync", late);
    // Starts at the limit, so a single frame sends the first upload.
    mCtr->mTimer = 15;
    mCtr->InsertMetricsUpdate("StoryModeCnt", 2);
    Frames(1);
    ASSERT_TRUE(mCtr->Uploading());
    // Far more than 15 s of frame time pass while the answer is late.
    Frames(120);
    mCtr->InsertMetricsUpdate("StoryModeCnt", 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Sent().size(), 1u);
    // Of the 3 counted, the 2 that were sent are taken off.
    EXPECT_EQ(mCtr->Metrics(), (std::map<std::string, int>{{"StoryModeCnt", 1}}));
    mServer.Control().ClearFaults();
    // The timer ran on meanwhile, so the rest goes at once.
    Frames(1);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], Json::parse(R"({"StoryModeCnt":1})"));

    mCtr->InsertMetricsUpdate("TaskSceneCnt", 4);
    // Discards counts that have not been uploaded: no frame has run since the 4 were added.
    mCtr->ResetMetrics();
    EXPECT_TRUE(mCtr->Metrics().empty());
}

} // namespace
} // namespace PalaceClientTests
