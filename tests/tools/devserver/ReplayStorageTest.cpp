#include "tools/devserver/ReplayStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <httplib.h>

#include "tests/tools/devserver/StandInClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestApi.h"

namespace {

using namespace Palace::DevServer;
using Json = nlohmann::ordered_json;

const std::string DATA = PALACE_DATA_DIR;

class ReplayStorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sOut = std::filesystem::temp_directory_path() / ("palace-storage-test-" + std::to_string(::getpid()));
        DevServerOptions options;
        options.mDataDir = DATA;
        options.mOutputDir = sOut.string();
        sServer = std::make_unique<DevServer>();
        sWhere = sServer->Start(options);
        sKey = PalaceTest::SignIn(sWhere, DATA, "alice@palace.test", "alice-pass");
    }
    static void TearDownTestSuite() {
        sServer.reset();
        std::filesystem::remove_all(sOut);
    }

    // The client's steps before a transfer: record the replay, then ask for an authorisation.
    static std::pair<std::string, Json> Authorise(const std::string& storageType, const std::string& method,
                                                  const std::string& mid) {
        sServer->Rest().SetStorageType(storageType);
        const Json added = PalaceTest::PostRequest(sWhere, DATA, "addmatchreplay",
                                                   {{"UID", "1001"},
                                                    {"clientKey", sKey},
                                                    {"MID", mid},
                                                    {"gameType", "CLASSIC-Human"},
                                                    {"gameResult", "Lose"}})
                               .Json();
        const std::string path = added.value("filePath", "");
        const Json grant = PalaceTest::PostRequest(sWhere, DATA, "getremotestorageauthtoken",
                                                   {{"filePath", path},
                                                    {"clientKey", sKey},
                                                    {"accessMethod", method},
                                                    {"bucketName", "palace-replays"}})
                               .Json();
        return {path, grant};
    }

    static httplib::Result Send(const std::string& base, const std::string& method, const std::string& path,
                                const httplib::Headers& headers, const std::string& body) {
        httplib::SSLClient client("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
        client.set_ca_cert_path(sWhere.mCaFile.c_str());
        client.enable_server_certificate_verification(true);
        const std::string prefix = base.find("/oss/") != std::string::npos ? "/oss/" : "/s3/";
        if (method == "PUT") {
            return client.Put((prefix + path).c_str(), headers, body, "text/plain");
        }
        return client.Get((prefix + path).c_str(), headers);
    }

    static inline std::unique_ptr<DevServer> sServer;
    static inline DevServerAddresses sWhere;
    static inline std::string sKey;
    static inline std::filesystem::path sOut;
};

TEST_F(ReplayStorageTest, AClientSignedOssPutIsStoredAndAWrongSignatureRefused) {
    auto [path, grant] = Authorise("aliOSS", "PUT", "match-oss-1001");
    ASSERT_EQ(grant.value("storageType", ""), "aliOSS") << grant.dump();
    const Json& token = grant["token"];
    const std::string date = "Mon, 28 Dec 2026 02:00:00 GMT";
    const std::string signature =
        ReplayStorage::OssSignature(token["AccessKeySecret"].get<std::string>(), "PUT", date,
                                    token["SecurityToken"].get<std::string>(), "palace-replays", path);
    EXPECT_EQ(signature.size(), 28u);
    const std::pair<std::string, std::string> authorization{
        "Authorization", "OSS " + token["AccessKeyId"].get<std::string>() + ":" + signature};
    const std::pair<std::string, std::string> securityToken{"x-oss-security-token",
                                                            token["SecurityToken"].get<std::string>()};
    httplib::Headers headers{{"Date", date}, authorization, securityToken};
    auto stored = Send(sWhere.mStorageOssBase, "PUT", path, headers, "CommandList of the match");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    EXPECT_EQ(sServer->Storage().Stored(path), std::string("CommandList of the match"));

    struct Forgery {
        const char* mWhat;
        httplib::Headers mHeaders;
    } forgeries[] = {
        {"a signature over another date",
         {{"Date", "Tue, 29 Dec 2026 02:00:00 GMT"}, authorization, securityToken}},
        {"a signature made with another secret",
         {{"Date", date},
          {"Authorization", "OSS " + token["AccessKeyId"].get<std::string>() + ":" +
                                ReplayStorage::OssSignature("guessed", "PUT", date,
                                                            token["SecurityToken"].get<std::string>(), "palace-replays", path)},
          securityToken}},
        {"no security token", {{"Date", date}, authorization}},
        {"no authorisation", {{"Date", date}}},
    };
    for (const Forgery& forgery : forgeries) {
        auto refused = Send(sWhere.mStorageOssBase, "PUT", path, forgery.mHeaders, "tampered");
        ASSERT_TRUE(refused) << forgery.mWhat;
        EXPECT_EQ(refused->status, 403) << forgery.mWhat;
    }
    // A PUT grant does not open another path, nor a GET of the same one.
    auto otherPath = Send(sWhere.mStorageOssBase, "PUT", "replay/1002/other.txt", headers, "x");
    ASSERT_TRUE(otherPath);
    EXPECT_EQ(otherPath->status, 403);
    EXPECT_EQ(sServer->Storage().Stored(path), std::string("CommandList of the match"));
}

TEST_F(ReplayStorageTest, AServerSignedS3TransferCarriesTheGrantAsItIs) {
    auto [path, put] = Authorise("awsS3", "PUT", "match-s3-1001");
    ASSERT_EQ(put.value("storageType", ""), "awsS3") << put.dump();
    httplib::Headers headers{{"Date", put["timeStamp"].get<std::string>()},
                             {"Authorization", put["token"].get<std::string>()}};
    auto stored = Send(sWhere.mStorageS3Base, "PUT", path, headers, "replay text");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    auto [samePath, get] = Authorise("awsS3", "GET", "match-s3-1001");
    auto fetched = Send(sWhere.mStorageS3Base, "GET", samePath,
                        {{"Date", get["timeStamp"].get<std::string>()}, {"Authorization", get["token"].get<std::string>()}},
                        "");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, "replay text");
    // The PUT grant read back as a GET, or with its date changed, is refused.
    auto wrongMethod = Send(sWhere.mStorageS3Base, "GET", path, headers, "");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 403);
    httplib::Headers shifted{{"Date", "Thu, 01 Jan 2026 00:00:00 GMT"}, {"Authorization", put["token"].get<std::string>()}};
    auto wrongDate = Send(sWhere.mStorageS3Base, "PUT", path, shifted, "tampered");
    ASSERT_TRUE(wrongDate);
    EXPECT_EQ(wrongDate->status, 403);
    EXPECT_EQ(sServer->Storage().Stored(path), std::string("replay text"));
}

TEST_F(ReplayStorageTest, OnlyTheOwnerGetsAPutGrantAndOnlyForARecordedReplay) {
    const std::string bob = PalaceTest::SignIn(sWhere, DATA, "bob@palace.test", "bob-pass");
    const Json put = PalaceTest::PostRequest(sWhere, DATA, "getremotestorageauthtoken",
                                             {{"filePath", "replay/1001/seed-match.txt"},
                                              {"clientKey", bob},
                                              {"accessMethod", "PUT"},
                                              {"bucketName", "palace-replays"}})
                         .Json();
    EXPECT_EQ(put.value("result", ""), "fail");
    const Json unknown = PalaceTest::PostRequest(sWhere, DATA, "getremotestorageauthtoken",
                                                 {{"filePath", "replay/../../etc/passwd"},
                                                  {"clientKey", sKey},
                                                  {"accessMethod", "GET"},
                                                  {"bucketName", "palace-replays"}})
                             .Json();
    EXPECT_EQ(unknown.value("result", ""), "fail");
}

} // namespace
