/*
 * Runs the hot patch from the start-up check to the last download against a local development
 * server, and checks what ends up on disk and in the loader. Publish writes the server's files,
 * and RunStartUp plays one start and returns how many downloads were queued. Each start gets a new
 * loader and manager but keeps the persistent folder, so it sees what earlier starts saved.
 * Between starts the tests change, break or delete files. The size estimate and the name rules are
 * also checked directly.
 */
#include "client/foundation/HotPatchManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "client/foundation/LoadCtr.h"
#include "client/net/HTTPRequestDoll.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ResourceEncryptor.h"
#include "tools/devserver/SideServices.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::HotPatchManager;
using PalaceClient::LoadCtr;
namespace DevServer = Palace::DevServer;

// Binary mode makes the comparisons byte for byte. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hot patch against the stand-in host: three published tables, served over HTTPS with the
// stand-ins' certificate trusted.
class HotPatchManagerTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        Publish("one", "two", "three");
        DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        options.mHotPatchDir = (mServerFolder.Path() / "published").string();
        // The addresses and the certificate file are known only once the server has started, so
        // the client is set up after this line.
        mWhere = mServer.Start(options);
        mSettings["HOT_PATCH_URL"] = mWhere.mHotPatchUrl;
        Reinstall();
        Platform::Net::HttpClientOptions http;
        http.ExtraCaCertificateFile = mWhere.mCaFile;
        PalaceClient::HTTPRequestDoll::Instance().Configure(http);
    }
    void TearDown() override {
        // This instance was configured with this server's certificate, so it is dropped rather
        // than left for later tests.
        PalaceClient::HTTPRequestDoll::ResetInstance();
        mServer.Stop();
        ClientFixture::TearDown();
    }
    // Rewrites and republishes all three tables, so a second call with new texts changes every
    // digest in the published manifest.
    void Publish(const std::string& a, const std::string& b, const std::string& c) {
        mSource.Write("csv/A.txt", a);
        mSource.Write("csv/B.txt", b);
        mSource.Write("csv/C.txt", c);
        DevServer::ResourceEncryptor::Publish(mSource.Path().string(),
                                              (mServerFolder.Path() / "published").string(),
                                              "PalaceCourtDevK1", "PalaceCourtDevIV");
    }
    std::filesystem::path Local(const std::string& name) const {
        return mPersistent.Path() / "external-resources" / name;
    }
    std::filesystem::path Manifest() const { return Local("external-resources.txt"); }
    std::string Remote(const std::string& name) const {
        return ReadAll(mServerFolder.Path() / "published" / name);
    }

    // One start-up: a fresh loader and manager, the check, and the downloads when asked. Returns the
    // number of downloads.
    std::size_t RunStartUp() {
        // A new loader starts without registrations, so a resource found after this start was
        // registered by it.
        LoadCtr::ResetInstance();
        Reinstall();
        // Cleared so that front() and back() below belong to this start and not to an earlier one.
        mCallsOut.mResourceChecks.clear();
        mCallsOut.mProgressTexts.clear();
        Platform::SceneObject* object = mRuntime->CreateObject("HotPatch");
        HotPatchManager* manager = object->AddComponent<HotPatchManager>();
        manager->CheckExternalResources();
        // The check reports one number: 0 when nothing has to be fetched, otherwise the estimated
        // size of the queued files.
        EXPECT_TRUE(StepUntil([&] { return !mCallsOut.mResourceChecks.empty(); }));
        // Counted before the tasks run, so downloads that go on to fail are included.
        const std::size_t downloads = manager->HotPatchDownloadTaskList().size();
        if (!mCallsOut.mResourceChecks.empty() && mCallsOut.mResourceChecks.front() > 0) {
            manager->ExecuteDownloadTasks();
            EXPECT_TRUE(StepUntil([&] { return manager->IsDone(); }));
            // The final report is 0 even when a download failed, so the game can go on in either
            // case.
            EXPECT_EQ(mCallsOut.mResourceChecks.back(), 0.0f);
        }
        object->Destroy();
        StepFrames(1);
        return downloads;
    }

    TempFolder mSource;
    TempFolder mServerFolder;
    // Declared after the folders, so it is destroyed before the directories it serves from.
    DevServer::DevServer mServer;
    DevServer::DevServerAddresses mWhere;
};

TEST_F(HotPatchManagerTest, FirstStartDownloadsAllSecondNothingAndADeletedFileReturns) {
    EXPECT_EQ(RunStartUp(), 3u);
    // The estimate is 0.297 for each file, so three files report 0.891.
    EXPECT_FLOAT_EQ(mCallsOut.mResourceChecks.front(), 3 * 0.297f);
    EXPECT_EQ(ReadAll(Manifest()), Remote("external-resources.txt"));
    EXPECT_EQ(LoadCtr::Instance()->LoadTextFile("csv/B.txt", false).value_or(""), "two");

    // An unchanged write time shows that a start without downloads does not rewrite the manifest,
    // which equal contents alone would not prove.
    const auto written = std::filesystem::last_write_time(Manifest());
    EXPECT_EQ(RunStartUp(), 0u);
    EXPECT_EQ(mCallsOut.mResourceChecks, (std::vector<float>{0.0f}));
    EXPECT_EQ(std::filesystem::last_write_time(Manifest()), written);
    // The resources stay registered though nothing was downloaded.
    EXPECT_EQ(LoadCtr::Instance()->LoadTextFile("csv/A.txt", false).value_or(""), "one");

    std::filesystem::remove(Local(DevServer::ResourceEncryptor::PublishedName("csv/C.txt")));
    // The saved manifest still matches the published one, so it is the absence of the file on disk
    // that queues this single download.
    EXPECT_EQ(RunStartUp(), 1u);
    EXPECT_TRUE(std::filesystem::exists(Local(DevServer::ResourceEncryptor::PublishedName("csv/C.txt"))));
}

TEST_F(HotPatchManagerTest, OneOfThreeFailingEndsTheRunAndKeepsTheManifest) {
    ASSERT_EQ(RunStartUp(), 3u);
    const std::string before = ReadAll(Manifest());
    Publish("one v2", "two v2", "three v2");
    mServer.HotPatch().SetFault(DevServer::ResourceEncryptor::PublishedName("csv/B.txt"),
                                DevServer::HotPatchHost::FileFault::MISSING);
    EXPECT_EQ(RunStartUp(), 3u);
    // A failed file counts as finished too: 1 of 3 rounds to 33, 2 of 3 to 67, and the third
    // reaches 100.
    EXPECT_EQ(mCallsOut.mProgressTexts, (std::vector<std::string>{"33 %", "67 %", "100 %"}));
    // Saving the new manifest here would record a digest for B that its local file does not have,
    // and the next start would take B as current.
    EXPECT_EQ(ReadAll(Manifest()), before);
    // The next start retries every file whose recorded digest differs, the failed one included.
    mServer.HotPatch().ClearFaults();
    EXPECT_EQ(RunStartUp(), 3u);
    EXPECT_EQ(ReadAll(Manifest()), Remote("external-resources.txt"));
}

TEST_F(HotPatchManagerTest, ACorruptedDownloadIsNotKept) {
    const std::string name = DevServer::ResourceEncryptor::PublishedName("csv/A.txt");
    mServer.HotPatch().SetFault(name, DevServer::HotPatchHost::FileFault::SHORT_BODY);
    EXPECT_EQ(RunStartUp(), 3u);
    EXPECT_FALSE(std::filesystem::exists(Local(name)));
    // The other two files had no fault, yet one failure is enough to leave a first start without a
    // manifest.
    EXPECT_FALSE(std::filesystem::exists(Manifest()));
    // The loader goes on with the built-in copy (none here).
    EXPECT_FALSE(LoadCtr::Instance()->LoadTextFile("csv/A.txt", false).has_value());
}

TEST_F(HotPatchManagerTest, AnUnreachableManifestShowsTheNoticeAndGoesOn) {
    // RunStartUp calls Reinstall before its check, which puts this setting into use.
    mSettings["HOT_PATCH_URL"] = "http://127.0.0.1:1/patch";
    EXPECT_EQ(RunStartUp(), 0u);
    ASSERT_EQ(mCallsOut.mErrorNotices.size(), 1u);
    // Finding the text at position 0 is a starts-with test; the state after it depends on how the
    // connection failed.
    EXPECT_EQ(mCallsOut.mErrorNotices[0].rfind("Fail to download the latest resources list. State: ", 0), 0u);
    EXPECT_EQ(mCallsOut.mResourceChecks, (std::vector<float>{0.0f}));
}

TEST(HotPatchManagerRules, SizeEstimateWordingAndUnsafeNames) {
    // 169 files give 169 * 0.297 = 50.193 and 168 give 49.896, so the long-wait threshold is
    // crossed between these two counts.
    EXPECT_NEAR(HotPatchManager::EstimateMegabytes(169), 50.193f, 0.001f);
    EXPECT_GT(HotPatchManager::EstimateMegabytes(169), HotPatchManager::gLongWaitSizeThreshold);
    EXPECT_NEAR(HotPatchManager::EstimateMegabytes(168), 49.896f, 0.001f);
    EXPECT_LT(HotPatchManager::EstimateMegabytes(168), HotPatchManager::gLongWaitSizeThreshold);
    for (const char* bad : {"../x", "a/b", "a\\b", "..", ".", "", "x..y"})
        EXPECT_FALSE(HotPatchManager::IsSafeResourceName(bad)) << bad;
    // A single dot and "~" are allowed, while separators and a double dot anywhere in the name are
    // refused.
    EXPECT_TRUE(HotPatchManager::IsSafeResourceName("csv~StringRes.txt"));
}

TEST_F(HotPatchManagerTest, AnUnsafeManifestNameIsRefusedAndNothingIsWrittenOutside) {
    Platform::SceneObject* object = mRuntime->CreateObject("HotPatch");
    HotPatchManager* manager = object->AddComponent<HotPatchManager>();
    // One name climbs out of the folder, one is fine and one record has no name at all; only the
    // middle one may become a task.
    nlohmann::ordered_json list = nlohmann::ordered_json::parse(
        R"([{"name":"../escape.txt","path":"csv/X.txt","md5":"00"},{"name":"ok.txt","path":"csv/Y.txt","md5":"00"},{"path":"csv/Z.txt"}])");
    EXPECT_TRUE(manager->VerifyAndDownloadResources({}, list));
    ASSERT_EQ(manager->HotPatchDownloadTaskList().size(), 1u);
    EXPECT_EQ(manager->HotPatchDownloadTaskList()[0].fileName, "ok.txt");
    EXPECT_FALSE(LoadCtr::Instance()->IsExternalResourceRegistered("csv/X.txt"));
    // ExecuteDownloadTasks is never called here, so a resource is registered when it is queued and
    // not when its file arrives.
    EXPECT_TRUE(LoadCtr::Instance()->IsExternalResourceRegistered("csv/Y.txt"));
}

} // namespace
} // namespace PalaceClientTests
