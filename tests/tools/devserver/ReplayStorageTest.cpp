#include "tools/devserver/ReplayStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include <httplib.h>

#include "tests/tools/devserver/StandInClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/MatchHistoryStandIn.h"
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

    // Where alice's copy of the shipped recorded Classic match lies; "" when the data has none.
    static std::string SeededClassicPath() {
        for (const MatchHistoryStandIn::Recording& recording : MatchHistoryStandIn::ReadRecordings(DATA)) {
            if (recording.mGameType.rfind("CLASSIC", 0) == 0)
                return recording.FilePath("1001");
        }
        return "";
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
          {"Authorization",
           "OSS " + token["AccessKeyId"].get<std::string>() + ":" +
               ReplayStorage::OssSignature("guessed", "PUT", date, token["SecurityToken"].get<std::string>(),
                                           "palace-replays", path)},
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
    auto fetched = Send(
        sWhere.mStorageS3Base, "GET", samePath,
        {{"Date", get["timeStamp"].get<std::string>()}, {"Authorization", get["token"].get<std::string>()}},
        "");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, "replay text");
    // The PUT grant read back as a GET, or with its date changed, is refused.
    auto wrongMethod = Send(sWhere.mStorageS3Base, "GET", path, headers, "");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 403);
    httplib::Headers shifted{{"Date", "Thu, 01 Jan 2026 00:00:00 GMT"},
                             {"Authorization", put["token"].get<std::string>()}};
    auto wrongDate = Send(sWhere.mStorageS3Base, "PUT", path, shifted, "tampered");
    ASSERT_TRUE(wrongDate);
    EXPECT_EQ(wrongDate->status, 403);
    EXPECT_EQ(sServer->Storage().Stored(path), std::string("replay text"));
}

TEST_F(ReplayStorageTest, OnlyTheOwnerGetsAPutGrantAndOnlyForARecordedReplay) {
    ASSERT_FALSE(SeededClassicPath().empty()) << "alice has a seeded recorded Classic match";
    const std::string bob = PalaceTest::SignIn(sWhere, DATA, "bob@palace.test", "bob-pass");
    const Json put = PalaceTest::PostRequest(sWhere, DATA, "getremotestorageauthtoken",
                                             {{"filePath", SeededClassicPath()},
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

// The shipped recorded matches are the seeded players' history: each player who sat in one lists it with
// its result, its match record answers the detail, and its command log lies in the storage.
TEST_F(ReplayStorageTest, TheShippedRecordedMatchesAreThePlayersHistoryWithTheirDetailAndTheirLogs) {
    const std::vector<MatchHistoryStandIn::Recording> recordings = MatchHistoryStandIn::ReadRecordings(DATA);
    ASSERT_GE(recordings.size(), 2u) << "a Classic and a VS recording are shipped";
    const std::string bob = PalaceTest::SignIn(sWhere, DATA, "bob@palace.test", "bob-pass");
    for (const auto& [uid, key] : {std::pair<std::string, std::string>{"1001", sKey}, {"1002", bob}}) {
        const Json pairs =
            PalaceTest::PostRequest(sWhere, DATA, "getmatchreplay", {{"UID", uid}, {"clientKey", key}})
                .Json()
                .value("replayPairs", Json::array());
        std::size_t previous = 0;
        for (const MatchHistoryStandIn::Recording& recording : recordings) {
            const bool played = std::find(recording.mPlayerIDs.begin(), recording.mPlayerIDs.end(), uid) !=
                                recording.mPlayerIDs.end();
            std::size_t at = pairs.size();
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                if (pairs[i].value("MID", "") == recording.MatchID(uid))
                    at = i;
            }
            ASSERT_EQ(at < pairs.size(), played) << uid << " " << recording.mName << " " << pairs.dump();
            if (!played)
                continue;
            EXPECT_GE(at, previous) << "listed in the order they were played";
            previous = at;
            const bool won = std::find(recording.mWinnerIDs.begin(), recording.mWinnerIDs.end(), uid) !=
                             recording.mWinnerIDs.end();
            EXPECT_EQ(pairs[at].value("gameResult", ""), won ? "Win" : "Lose") << recording.mName;
            EXPECT_EQ(pairs[at].value("gameType", ""), recording.mGameType);
            const std::string path = pairs[at].value("filePath", "");
            EXPECT_EQ(sServer->Storage().Stored(path), recording.mCommandLog) << path;
            const Json detail =
                PalaceTest::PostRequest(
                    sWhere, DATA, "matchinfo",
                    {{"clientKey", key}, {"UID", uid}, {"recordName", recording.RecordName()}})
                    .Json();
            EXPECT_EQ(detail["matchInfo"]["playerIDList"], Json(recording.mPlayerIDs)) << detail.dump();
            EXPECT_EQ(detail["matchInfo"]["winnerIDList"], Json(recording.mWinnerIDs));
            const Json grant = PalaceTest::PostRequest(sWhere, DATA, "getremotestorageauthtoken",
                                                       {{"filePath", path},
                                                        {"clientKey", key},
                                                        {"accessMethod", "GET"},
                                                        {"bucketName", "palace-replays"}})
                                   .Json();
            EXPECT_EQ(grant.value("result", ""), "success") << grant.dump();
        }
    }
}

// A data folder's recordings: only complete ones, in the order they were played.
TEST(MatchHistoryStandInTest, RecordingsWithoutTheirLogOrAUsableResultAreLeftOut) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("palace-recordings-" + std::to_string(::getpid()));
    const std::filesystem::path root = data / "play" / "replays";
    const auto put = [&root](const std::string& folder, const char* log, const char* result) {
        std::filesystem::create_directories(root / folder);
        if (log != nullptr)
            std::ofstream(root / folder / "CommandList.txt") << log;
        if (result != nullptr)
            std::ofstream(root / folder / "Result.json") << result;
    };
    const char* log = R"({"Type":"Call","Content":{}})";
    put("later", log,
        R"({"matchTime":"2026-01-03-10-00-00","gameType":"VS-AI","playerIDList":["1","2"],"scoreList":[5,6],"winnerIDList":["2"]})");
    put("earlier", log,
        R"({"matchTime":"2026-01-02-10-00-00","gameType":"CLASSIC-Human","playerIDList":["1"],"scoreList":[5],"winnerIDList":["1"]})");
    put("no-log", nullptr,
        R"({"matchTime":"2026-01-01-10-00-00","gameType":"VS-AI","playerIDList":["1"],"scoreList":[5],"winnerIDList":[]})");
    put("no-result", log, nullptr);
    put("not-json", log, "{");
    put("path-in-time", log,
        R"({"matchTime":"../../x","gameType":"VS-AI","playerIDList":["1"],"scoreList":[5],"winnerIDList":[]})");
    put("scores-short", log,
        R"({"matchTime":"2026-01-04-10-00-00","gameType":"VS-AI","playerIDList":["1","2"],"scoreList":[5],"winnerIDList":[]})");
    put("ids-not-text", log,
        R"({"matchTime":"2026-01-05-10-00-00","gameType":"VS-AI","playerIDList":[1],"scoreList":[5],"winnerIDList":[]})");
    std::ofstream(root / "stray.txt") << "not a folder";

    std::vector<std::string> names;
    for (const MatchHistoryStandIn::Recording& recording : MatchHistoryStandIn::ReadRecordings(data.string()))
        names.push_back(recording.mName);
    EXPECT_EQ(names, (std::vector<std::string>{"earlier", "later"}));
    EXPECT_TRUE(MatchHistoryStandIn::ReadRecordings((data / "none").string()).empty());
    std::filesystem::remove_all(data);
}

} // namespace
