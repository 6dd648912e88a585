/*
 * Starts a complete DevServer on loopback and checks its hot-patch host, chat sink, time service,
 * icon host and address file. The fixture writes a small resource folder, publishes it encrypted,
 * and only then starts the server over the result. The tests connect with real HTTP clients at the
 * addresses that Start returned, then compare the answers with the published files or with what
 * the server recorded.
 */
#include "tools/devserver/SideServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ResourceEncryptor.h"

namespace {

using namespace Palace::DevServer;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

const std::string DATA = PALACE_DATA_DIR;
// Test values only; the real key and vector are configuration.
const std::string KEY = "K3y0fTheTests16b";
const std::string IV = "1234567890123456";

class SideServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests within one process reuse the path, which TearDown empties in between.
        mOut = fs::temp_directory_path() / ("palace-side-test-" + std::to_string(::getpid()));
        fs::create_directories(mOut / "resources" / "csv");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before Publish reads it.
        std::ofstream(mOut / "resources" / "csv" / "StringRes.txt") << "key,text\nHELLO,Welcome to court\n";
        // A 1 x 1 PNG.
        std::ofstream(mOut / "resources" / "icon.png", std::ios::binary)
            << Platform::Crypto::Base64Decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")
                   .value();
        std::ofstream(mOut / "resources" / "notes.bin") << "not a resource";
        // Two files count as resources, the text and the picture; notes.bin is passed over. If
        // this assertion fails, SetUp returns before a server exists, and TearDown copes because
        // resetting an empty pointer does nothing.
        ASSERT_EQ(ResourceEncryptor::Publish((mOut / "resources").string(), (mOut / "patch").string(), KEY, IV), 2);
        DevServerOptions options;
        options.mDataDir = DATA;
        options.mOutputDir = (mOut / "server").string();
        options.mHotPatchDir = (mOut / "patch").string();
        mServer = std::make_unique<DevServer>();
        mWhere = mServer->Start(options);
    }
    void TearDown() override {
        // The server goes first, because its output folder and the patch folder it serves both lie
        // inside mOut.
        mServer.reset();
        fs::remove_all(mOut);
    }

    // Makes a new client for each call, so a connection dropped by one request cannot disturb the
    // next. The name goes into the path as it is, which lets a test pass percent escapes.
    httplib::Result GetPatch(const std::string& name) {
        const std::string base = mWhere.mHotPatchUrl;  // https://127.0.0.1:port/patch
        const std::string hostPort = base.substr(8, base.find('/', 8) - 8);
        httplib::SSLClient client("127.0.0.1", std::stoi(hostPort.substr(hostPort.find(':') + 1)));
        client.set_ca_cert_path(mWhere.mCaFile.c_str());
        client.enable_server_certificate_verification(true);
        return client.Get(("/patch/" + name).c_str());
    }

    fs::path mOut;
    std::unique_ptr<DevServer> mServer;
    DevServerAddresses mWhere;
};

TEST_F(SideServicesTest, ThePublishedResourcesDecryptWithTheConfiguredKeyAndMatchTheManifest) {
    auto manifest = GetPatch("external-resources.txt");
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->status, 200);
    const Json list = Json::parse(manifest->body);
    ASSERT_EQ(list["resources"].size(), 2u);
    for (const Json& entry : list["resources"]) {
        const std::string name = entry["name"].get<std::string>();
        EXPECT_EQ(name.find('/'), std::string::npos) << "a published name is one path element";
        auto file = GetPatch(name);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->status, 200) << name;
        // The checksum covers the file as it is served, the JSON wrapper with its encrypted data,
        // so a client can check a download before decrypting it.
        EXPECT_EQ(Platform::Crypto::HexEncode(Platform::Crypto::Md5(file->body)), entry["md5"]);
        const Json resource = Json::parse(file->body);
        // Undoes the publishing in reverse: take the data field out of the JSON, decode the
        // Base64, then decrypt with the same key and vector.
        const auto plain = Platform::Crypto::AesCbcDecrypt(
            KEY, IV, Platform::Crypto::Base64Decode(resource["data"].get<std::string>()).value());
        ASSERT_TRUE(plain) << name;
        // The order of the manifest is not assumed; an entry that is not the text must be the
        // icon.
        if (entry["path"] == "csv/StringRes.txt") {
            EXPECT_EQ(*plain, "key,text\nHELLO,Welcome to court\n");
        } else {
            EXPECT_EQ(entry["path"], "icon.png");
            EXPECT_EQ(resource["width"], 1);
            EXPECT_EQ(resource["height"], 1);
            // A PNG begins with one non-text byte followed by the letters PNG, hence the offset of
            // 1.
            EXPECT_EQ(plain->substr(1, 3), "PNG");
        }
    }
    // Five bytes are not a valid AES key length, so publishing must throw instead of writing
    // files.
    EXPECT_THROW(ResourceEncryptor::Publish((mOut / "resources").string(), (mOut / "x").string(), "short", IV),
                 std::runtime_error);
}

TEST_F(SideServicesTest, TheHotPatchSwitchesMakeAFileMissingShortOrDropped) {
    const std::string name = ResourceEncryptor::PublishedName("csv/StringRes.txt");
    auto whole = GetPatch(name);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);

    mServer->HotPatch().SetFault(name, HotPatchHost::FileFault::MISSING);
    auto missing = GetPatch(name);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    // The earlier fault is not cleared first: the expected status 200 shows that a new fault for a
    // name replaces the old one.
    mServer->HotPatch().SetFault(name, HotPatchHost::FileFault::SHORT_BODY);
    auto shortBody = GetPatch(name);
    ASSERT_TRUE(shortBody);
    EXPECT_EQ(shortBody->status, 200);
    // The status still says success, so only the length or the checksum tells a client that the
    // file is cut.
    EXPECT_EQ(shortBody->body.size(), whole->body.size() / 2);
    EXPECT_NE(Platform::Crypto::HexEncode(Platform::Crypto::Md5(shortBody->body)),
              Platform::Crypto::HexEncode(Platform::Crypto::Md5(whole->body)));

    mServer->HotPatch().SetFault(name, HotPatchHost::FileFault::DROP);
    auto dropped = GetPatch(name);
    // A dropped transfer may reach the caller as no result at all or as an incomplete body, and
    // both count.
    EXPECT_TRUE(!dropped || dropped->body.size() < whole->body.size());

    mServer->HotPatch().ClearFaults();
    auto again = GetPatch(name);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, whole->body);
    // A name that climbs out of the folder is not served.
    auto outside = GetPatch("..%2F..%2Fserver%2Fdevserver-key.pem");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->status, 404);
    const std::vector<std::string> asked = mServer->HotPatch().Requested();
    // The five are the whole, missing, short, dropped and repeated requests: the host records a
    // request even when it answers with a fault. The request that climbs out of the folder has
    // another name and does not count.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), name), 5);
}

TEST_F(SideServicesTest, TheChatSinkRecordsPostsWithoutTheirTokenAndRefusesAWrongOne) {
    const std::string base = mWhere.mChatBase;
    // The port is whatever follows the last colon of the base address.
    httplib::SSLClient client("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
    client.set_ca_cert_path(mWhere.mCaFile.c_str());
    client.enable_server_certificate_verification(true);
    httplib::Params message{{"token", "devserver-chat-token"},
                            {"channel", "exceptions"},
                            {"text", "The court crashed"},
                            {"username", "Alice"}};
    auto posted = client.Post("/api/chat.postMessage", message);
    ASSERT_TRUE(posted);
    EXPECT_EQ(Json::parse(posted->body)["ok"], true);
    httplib::MultipartFormDataItems upload{{"token", "devserver-chat-token", "", ""},
                                           {"channels", "exceptions", "", ""},
                                           {"file", std::string("\x89PNG....", 8), "Alice_screen_shot.txt", "image/png"},
                                           {"filename", "Alice_matchid_1_screen_shot.png", "", ""}};
    auto uploaded = client.Post("/api/files.upload", upload);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(Json::parse(uploaded->body)["ok"], true);
    auto refused = client.Post("/api/chat.postMessage", httplib::Params{{"token", "wrong"}, {"text", "x"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(Json::parse(refused->body)["ok"], false);

    const auto posts = mServer->Chat().Posts();
    // Three posts were sent, but the one with the wrong token is only counted as refused and does
    // not appear in the list.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].mMethod, "chat.postMessage");
    EXPECT_EQ(mServer->Chat().RefusedCount(), 1);
    for (const auto& post : posts) {
        // Checks names and values alike, so the token can neither be kept as its own field nor
        // survive inside another one.
        for (const auto& [name, value] : post.mFields) {
            EXPECT_NE(name, "token");
            EXPECT_EQ(value.find("devserver-chat-token"), std::string::npos);
        }
    }
}

TEST_F(SideServicesTest, TheTimeServiceAnswersUtcAndTheIconHostRecordsAddresses) {
    httplib::Client client(mWhere.mTimeBase);
    auto now = client.Get("/api/json/utc/now");
    ASSERT_TRUE(now);
    const Json time = Json::parse(now->body);
    const std::string text = time["currentDateTime"].get<std::string>();
    // Ten characters of date, a T, eight of time and a Z make 20, as in 2024-01-31T12:30:00Z. That
    // leaves no room for fractions of a second or a numeric offset.
    ASSERT_EQ(text.size(), 20u) << text;
    EXPECT_EQ(text.back(), 'Z');
    EXPECT_EQ(text[10], 'T');
    auto icon = client.Get("/icon/avatars/1001/0");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->body.substr(1, 3), "PNG");
    // The list holds the icon path alone, so the time request made through the same client is not
    // recorded as an icon.
    EXPECT_EQ(mServer->TimeAndIcons().IconRequests(), std::vector<std::string>{"/icon/avatars/1001/0"});
}

TEST_F(SideServicesTest, TheAddressesAreWrittenAsJsonAndTheCertificateIsForLoopback) {
    std::ifstream file(mWhere.mAddressesFile);
    const Json written = Json::parse(file);
    EXPECT_EQ(written["restHttps"], mWhere.mRestHttps);
    EXPECT_EQ(written["roomPort"], mWhere.mRoomPort);
    EXPECT_EQ(written["caFile"], mWhere.mCaFile);
    // A client that trusts the written CA file reaches the HTTPS REST stand-in by IP with verification on;
    // one that does not is refused.
    const std::string base = mWhere.mRestHttps;
    const int port = std::stoi(base.substr(base.rfind(':') + 1));
    httplib::SSLClient trusted("127.0.0.1", port);
    trusted.set_ca_cert_path(mWhere.mCaFile.c_str());
    trusted.enable_server_certificate_verification(true);
    auto answer = trusted.Post("/client/account/versioncheck/", "clientVersion=1.0.0", "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    EXPECT_EQ(Json::parse(answer->body)["result"], "success");
    httplib::SSLClient untrusted("127.0.0.1", port);
    // With no readable CA file this client has nothing to verify the certificate against, so the
    // handshake fails and the post gives no response.
    untrusted.set_ca_cert_path("/nonexistent.pem");
    untrusted.enable_server_certificate_verification(true);
    EXPECT_FALSE(untrusted.Post("/client/account/versioncheck/", "clientVersion=1.0.0", "application/x-www-form-urlencoded"));
}

} // namespace
