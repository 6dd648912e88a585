/*
 * Runs a set of local servers around one database, one replay store and one control object. Start
 * writes the certificate files, opens and if need be seeds the database, loads the tables, starts
 * the room server, mounts the services on four HTTP hosts, starts those and finally writes the
 * addresses to a file. Each step uses what earlier ones made, so the order matters. If a step
 * throws, whatever was already started is stopped and the exception goes on to the caller.
 */
#include "tools/devserver/DevServer.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "tools/devserver/Certificate.h"
#include "tools/devserver/CollectionStandIn.h"
#include "tools/devserver/Database.h"
#include "tools/devserver/HttpHost.h"
#include "tools/devserver/MatchHistoryStandIn.h"
#include "tools/devserver/ReplayStorage.h"
#include "tools/devserver/RequestTable.h"
#include "tools/devserver/RestApi.h"
#include "tools/devserver/RestControl.h"
#include "tools/devserver/SideServices.h"
#include "tools/devserver/StandInData.h"

namespace Palace::DevServer {

namespace fs = std::filesystem;

// The keys are written in this order with an indent of two. The path of the addresses file itself
// is left out.
std::string DevServerAddresses::ToJson() const {
    nlohmann::ordered_json json;
    json["restHttp"] = mRestHttp;
    json["restHttps"] = mRestHttps;
    json["roomHost"] = mRoomHost;
    json["roomPort"] = mRoomPort;
    json["hotPatchUrl"] = mHotPatchUrl;
    json["storageOssBase"] = mStorageOssBase;
    json["storageS3Base"] = mStorageS3Base;
    json["chatBase"] = mChatBase;
    json["timeBase"] = mTimeBase;
    json["iconBase"] = mIconBase;
    json["caFile"] = mCaFile;
    return json.dump(2);
}

namespace {

void WriteFile(const fs::path& path, const std::string& text, bool privateFile) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw std::runtime_error("Cannot write " + path.string());
    }
    file << text;
    file.close();
    if (privateFile) {
        // Replacing the permissions leaves read and write for the owner alone and removes those of
        // group and others.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
}

// Collects the ids in the first column that lie between 1 and 99999, so 100100 is left out. If the
// file cannot be opened, the reads fail at once and the list is empty.
std::vector<int> CardTypeIds(const std::string& dataDir) {
    std::vector<int> ids;
    std::ifstream file(fs::path(dataDir) / "csv" / "ClassicCardInfo.csv");
    std::string line;
    // The first line holds the headings and is dropped.
    std::getline(file, line);
    while (std::getline(file, line)) {
        try {
            // Without a comma, find returns npos and the whole line is tried as a number.
            const int id = std::stoi(line.substr(0, line.find(',')));
            // The Classic collection: the VS classes start at 100000.
            if (id > 0 && id < 100000) {
                ids.push_back(id);
            }
        } catch (const std::exception&) {
            // A line that is not a card row is skipped.
        }
    }
    return ids;
}

} // namespace

// Members are destroyed in reverse order: the HTTP hosts go first, then the services mounted on
// them, and the database after those. A new member that uses another must be declared after it.
struct DevServer::Impl {
    DevServerOptions mOptions;
    DevServerAddresses mAddresses;
    std::unique_ptr<Database> mDb;
    RequestTable mTable;
    RestControl mControl;
    std::unique_ptr<ReplayStorage> mStorage;
    std::unique_ptr<RoomServer> mRooms;
    std::unique_ptr<RestApi> mRest;
    std::unique_ptr<HotPatchHost> mHotPatch;
    std::unique_ptr<ChatSink> mChat;
    TimeAndIconHost mTimeAndIcons;
    std::unique_ptr<HttpHost> mRestHttp;
    std::unique_ptr<HttpHost> mRestHttps;
    std::unique_ptr<HttpHost> mSideHttps;
    std::unique_ptr<HttpHost> mSideHttp;
    bool mRunning = false;

    // Also runs after a Start that failed early, so pointers may still be null and are checked. An
    // explicit Stop is followed by another from the destructor, so these steps have to bear
    // repetition. The HTTP hosts stop before the rooms because the REST service works with a
    // pointer to the room server.
    void StopAll() {
        mControl.Shutdown();
        for (auto* host : {&mRestHttp, &mRestHttps, &mSideHttps, &mSideHttp}) {
            if (*host) {
                (*host)->Stop();
            }
        }
        if (mRooms) {
            mRooms->Stop();
        }
        mRunning = false;
    }
};

DevServer::DevServer() : mImpl(std::make_unique<Impl>()) {}

DevServer::~DevServer() {
    Stop();
}

DevServerAddresses DevServer::Start(const DevServerOptions& options) {
    // Thrown outside the try block, so a second Start does not stop the servers already running.
    if (mImpl->mRunning) {
        throw std::runtime_error("The stand-ins are already running");
    }
    Impl& impl = *mImpl;
    impl.mOptions = options;
    try {
        fs::path output = options.mOutputDir;
        // Six random bytes give a suffix of twelve hex digits, so runs without a chosen folder do
        // not share one.
        if (output.empty()) {
            const std::string suffix =
                Platform::Crypto::HexEncode(Platform::Crypto::RandomBytes(6).value_or("devsrv"));
            output = fs::temp_directory_path() / ("palace-devserver-" + suffix);
        }
        fs::create_directories(output);
        const Certificate certificate = Certificate::MakeForLoopback();
        const fs::path certPath = output / "devserver-ca.pem";
        const fs::path keyPath = output / "devserver-key.pem";
        // Both files must exist before the HTTPS hosts are built from their paths. The certificate
        // serves twice: the hosts present it, and clients get it as their CA file.
        WriteFile(certPath, certificate.mCertificatePem, false);
        WriteFile(keyPath, certificate.mPrivateKeyPem, true);

        impl.mDb = std::make_unique<Database>(options.mDatabasePath);
        // Must be read before seeding creates the table. A database file that already has users
        // keeps its data, and the same flag is passed on to the recordings below.
        const bool newDatabase =
            !impl.mDb->Scalar("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'users'");
        if (newDatabase) {
            StandInData::CreateAndSeed(*impl.mDb, CardTypeIds(options.mDataDir));
        }
        // Draws and prices need this table loaded. It is kept per process, so several DevServer
        // objects share the folder loaded last.
        CollectionStandIn::UseDataFolder(options.mDataDir);
        impl.mTable =
            RequestTable::FromFile((fs::path(options.mDataDir) / "csv" / "requestUrl.csv").string());
        impl.mStorage = std::make_unique<ReplayStorage>(options.mReplayBucket);
        // The seeded players' recorded matches: their history entries and the command logs they replay.
        std::vector<std::string> accounts;
        for (const SeedAccount& account : StandInData::Accounts()) {
            accounts.push_back(account.mUID);
        }
        // Runs on each start, not just for a new database, because the replay storage was created
        // afresh above.
        MatchHistoryStandIn::SeedRecordings(*impl.mDb, *impl.mStorage,
                                            MatchHistoryStandIn::ReadRecordings(options.mDataDir), accounts,
                                            newDatabase);
        impl.mRooms = std::make_unique<RoomServer>(options.mRoom);
        // The port is the one Start returns, so the room server has to be up before the addresses
        // are written.
        impl.mAddresses.mRoomPort = impl.mRooms->Start();

        RestSettings settings;
        settings.mRoomWaitPolls = options.mRoomWaitPolls;
        settings.mChatToken = options.mChatToken;
        settings.mStorageType = options.mStorageType;
        settings.mReplayBucket = options.mReplayBucket;
        // Rooms and storage are passed as plain pointers and stay owned by Impl, so both must
        // exist by now and must outlive the REST service.
        impl.mRest = std::make_unique<RestApi>(*impl.mDb, impl.mTable, impl.mControl, settings,
                                               impl.mRooms.get(), impl.mStorage.get());
        fs::path hotPatch =
            options.mHotPatchDir.empty() ? output / "hotpatch" : fs::path(options.mHotPatchDir);
        fs::create_directories(hotPatch);
        // A folder with nothing published still answers the client's check: an empty resource list, so a
        // first start sees "nothing to download" instead of a missing manifest.
        const fs::path manifest = hotPatch / "external-resources.txt";
        // An existing manifest is kept, so a folder with published resources is not overwritten.
        if (!fs::exists(manifest)) {
            std::ofstream(manifest, std::ios::binary) << "{\"resources\": []}\n";
        }
        impl.mHotPatch = std::make_unique<HotPatchHost>(hotPatch.string());
        impl.mChat = std::make_unique<ChatSink>(options.mChatToken);

        impl.mRestHttp = std::make_unique<HttpHost>();
        // The hosts given a certificate and key path are the HTTPS ones; the two built without
        // arguments speak plain HTTP.
        impl.mRestHttps = std::make_unique<HttpHost>(certPath.string(), keyPath.string());
        impl.mSideHttps = std::make_unique<HttpHost>(certPath.string(), keyPath.string());
        impl.mSideHttp = std::make_unique<HttpHost>();
        // One RestApi object stands behind both hosts, so a change made over HTTP is seen over
        // HTTPS.
        impl.mRest->Mount(impl.mRestHttp->Server());
        impl.mRest->Mount(impl.mRestHttps->Server());
        // Patch files, replay storage and chat share one HTTPS host and are told apart by path, so
        // their routes must not overlap.
        impl.mHotPatch->Mount(impl.mSideHttps->Server());
        impl.mStorage->Mount(impl.mSideHttps->Server());
        impl.mChat->Mount(impl.mSideHttps->Server());
        impl.mTimeAndIcons.Mount(impl.mSideHttp->Server());
        // Hosts start only after everything is mounted, so no request can arrive ahead of its
        // route.
        for (auto* host :
             {impl.mRestHttp.get(), impl.mRestHttps.get(), impl.mSideHttps.get(), impl.mSideHttp.get()}) {
            host->Start();
        }
        // Set once all four hosts have started; an earlier failure leaves it false.
        impl.mRunning = true;

        // The storage and icon bases end in a slash, while the patch and chat ones do not, so
        // paths must be joined to them accordingly.
        DevServerAddresses& where = impl.mAddresses;
        where.mRestHttp = impl.mRestHttp->BaseUrl();
        where.mRestHttps = impl.mRestHttps->BaseUrl();
        where.mHotPatchUrl = impl.mSideHttps->BaseUrl() + "/patch";
        where.mStorageOssBase = impl.mSideHttps->BaseUrl() + "/oss/";
        where.mStorageS3Base = impl.mSideHttps->BaseUrl() + "/s3/";
        where.mChatBase = impl.mSideHttps->BaseUrl();
        where.mTimeBase = impl.mSideHttp->BaseUrl();
        where.mIconBase = impl.mSideHttp->BaseUrl() + "/icon/";
        where.mCaFile = certPath.string();
        where.mAddressesFile = (output / "addresses.json").string();
        // Written last, when the hosts are already started, so a program that reads the new file
        // can connect at once.
        WriteFile(where.mAddressesFile, where.ToJson() + "\n", false);
        return where;
    } catch (...) {
        // Writing the addresses can fail with mRunning already true; StopAll sets it back to
        // false.
        impl.StopAll();
        throw;
    }
}

void DevServer::Stop() {
    if (mImpl) {
        mImpl->StopAll();
    }
}

const DevServerAddresses& DevServer::Addresses() const {
    return mImpl->mAddresses;
}

// The control is a direct member of Impl, not created by Start, so it can be set up before the
// servers run. The same holds for TimeAndIcons.
RestControl& DevServer::Control() {
    return mImpl->mControl;
}

// Start creates this object, so the call is valid only after a successful Start; Rooms, Storage,
// HotPatch and Chat follow the same rule. Stop keeps the objects, but a later Start replaces them
// and leaves old references dangling.
RestApi& DevServer::Rest() {
    return *mImpl->mRest;
}

RoomServer& DevServer::Rooms() {
    return *mImpl->mRooms;
}

ReplayStorage& DevServer::Storage() {
    return *mImpl->mStorage;
}

HotPatchHost& DevServer::HotPatch() {
    return *mImpl->mHotPatch;
}

ChatSink& DevServer::Chat() {
    return *mImpl->mChat;
}

TimeAndIconHost& DevServer::TimeAndIcons() {
    return mImpl->mTimeAndIcons;
}

} // namespace Palace::DevServer
