/*
 * Keeps the downloaded resource files in step with a remote manifest. CheckExternalResources
 * starts a routine that fetches the manifest and hands it to VerifyAndDownloadResources, which
 * registers the entries with LoadCtr and queues the outdated ones. The class then waits:
 * ExecuteDownloadTasks has to be called to start one Download routine per queued task. Those
 * routines only mark their tasks, while Update polls the marks and calls PostUpdateResources once
 * all are finished. The task list and the remembered manifest text are the state shared by these
 * steps, so the list has to keep its order and size while downloads run.
 */
#include "client/foundation/HotPatchManager.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientCallsOut.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/FoundationTransport.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/crypto/Crypto.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;

namespace {

// Gives no value when the file is missing or not a regular file. A file that exists but cannot be
// opened gives empty text, which the JSON parse in the caller then rejects like a damaged
// manifest.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes through a temporary file and a rename, so a crash never leaves half a file under the name.
bool WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    // The temporary file sits beside the target, so the rename stays inside one folder and does
    // not have to copy across file systems.
    const std::filesystem::path temporary = file.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    // The inner block has ended here, so the stream is flushed and closed before the file is
    // renamed.
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error)
        std::filesystem::remove(temporary, error);
    return !error;
}

// Used to compare MD5 texts without regard to case, so "AB12" equals "ab12". The lambda takes an
// unsigned char because std::tolower is undefined for negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A request that ended in any other state has no usable status, so the state is tested first. 304
// counts as success beside 200 to 299.
bool IsHttpSuccess(const Platform::Net::HttpRequest& request) {
    if (request.State() != Platform::Net::RequestState::Finished)
        return false;
    const long status = request.Response().StatusCode;
    return (status >= 200 && status <= 299) || status == 304;
}

} // namespace

std::string HotPatchManager::HotPatchResourcesUrl() {
    return ClientEnvironment::Current().Setting("HOT_PATCH_URL", DEFAULT_HOT_PATCH_URL);
}

std::filesystem::path HotPatchManager::LocalFolder() const {
    return ClientEnvironment::Current().mPersistentDataFolder / EXTERNAL_RESOURCES_FOLDER_NAME;
}

// The test works on the text alone and does not touch the disk. It refuses any "..", so "a..b.txt"
// fails as well as "../b.txt". A colon is refused because "C:b.txt" names a drive on Windows, and
// a zero byte because system calls would end the name there.
bool HotPatchManager::IsSafeResourceName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    return name.find('\0') == std::string::npos && name.find(':') == std::string::npos;
}

void HotPatchManager::Start() {
    timer = 0.0;
}

void HotPatchManager::CheckExternalResources() {
    std::error_code error;
    // WriteFile does not create folders, so the folder has to exist before any download is saved.
    // A failure here is not reported; it shows later as files that cannot be written.
    std::filesystem::create_directories(LocalFolder(), error);
    mDone = false;
    StartRoutine(VerifyResourcesVersion());
}

// Ends in VerifyAndDownloadResources on both paths: with the remote list when it arrives and
// parses, otherwise with the local list, so the game can go on with what it already has.
Platform::Routine HotPatchManager::VerifyResourcesVersion() {
    auto request = Platform::Net::HttpRequest::Get(HotPatchResourcesUrl() + "/" + MANIFEST_NAME);
    co_await FoundationTransport().Execute(request);

    std::map<std::string, std::string> knownMd5;
    // Stays an empty array when there is no readable local manifest. The fallback below then
    // queues nothing and the check ends as done.
    Json localList = Json::array();
    if (std::optional<std::string> local = ReadFile(LocalFolder() / MANIFEST_NAME)) {
        // The last argument turns exceptions off: bad text gives a discarded value, for which
        // is_object is false.
        const Json manifest = Json::parse(*local, nullptr, false);
        // contains has to come before the index, because operator[] on a const JSON object
        // requires the key to exist.
        if (manifest.is_object() && manifest.contains("resources") && manifest["resources"].is_array()) {
            localList = manifest["resources"];
            for (const Json& entry : localList) {
                // Entries without a text md5 stay in localList but get no known digest, so they
                // later count as outdated. When a name occurs twice, the last digest wins.
                if (entry.is_object() && entry.contains("md5") && entry.contains("name") &&
                    entry["md5"].is_string() && entry["name"].is_string()) {
                    knownMd5[entry["name"].get<std::string>()] = entry["md5"].get<std::string>();
                }
            }
        } else {
            QVLogger::Error("The local resource list cannot be read; it is treated as missing");
        }
    }

    if (IsHttpSuccess(*request)) {
        const Json remote = Json::parse(request->Response().Body, nullptr, false);
        if (remote.is_object() && remote.contains("resources") && remote["resources"].is_array()) {
            // The manifest text is remembered only when something must be downloaded.
            // PostUpdateResources writes it to disk after the run; until then the old local
            // manifest keeps describing the old files.
            if (VerifyAndDownloadResources(knownMd5, remote["resources"]))
                mRemoteManifestText = request->Response().Body;
            co_return;
        }
    }
    // These are labels for the message, nothing is thrown. A finished request with status 404
    // gives "HttpException" and "HTTP 404", a finished one with an unreadable list gives
    // "FormatException", and one that did not finish gives "RequestException" with its own error
    // text, or an empty label when it has none.
    const std::string exception = request->State() == Platform::Net::RequestState::Finished
                                      ? (IsHttpSuccess(*request) ? "FormatException" : "HttpException")
                                      : (request->ErrorText().empty() ? "" : "RequestException");
    const std::string message =
        request->State() == Platform::Net::RequestState::Finished
            ? (IsHttpSuccess(*request) ? "the resource list is not valid"
                                       : "HTTP " + std::to_string(request->Response().StatusCode))
            : request->ErrorText();
    const std::string text = GameplayEngine::QVString::Format(
        "Fail to download the latest resources list. State: {0} Exception: {1}: {2}",
        {std::string(Platform::Net::RequestStateName(request->State())), exception, message});
    QVLogger::Error(text);
    CallsOut().ShowErrorNotice(text);
    // The local list is checked against its own digests, so an entry with an md5 is queued only if
    // its file is missing. The result is ignored because there is no new manifest to store.
    VerifyAndDownloadResources(knownMd5, localList);
}

bool HotPatchManager::VerifyAndDownloadResources(const std::map<std::string, std::string>& knownMd5,
                                                 const Json& list) {
    QVLogger::Info("Start to verify resources");
    mHotPatchDownloadTaskList.clear();
    const std::shared_ptr<LoadCtr> loader = LoadCtr::Instance();
    const std::string folder = HotPatchResourcesUrl();
    for (const Json& entry : list) {
        // One bad entry is skipped and does not stop the rest of the list.
        if (!entry.is_object() || !entry.contains("name") || !entry.contains("path") ||
            !entry["name"].is_string() || !entry["path"].is_string()) {
            QVLogger::Error("A resource entry without name or path is skipped: " + entry.dump());
            continue;
        }
        const std::string name = entry["name"].get<std::string>();
        const std::string path = entry["path"].get<std::string>();
        // The name becomes a file under the local folder: anything that could leave it is refused.
        if (!IsSafeResourceName(name)) {
            QVLogger::Error("A resource entry with an unsafe file name is refused: " + name);
            continue;
        }
        // An existing registration is kept, since registering again would replace it. The path is
        // the key the game loads by, and the value is relative to the persistent data folder: name
        // "a.txt" becomes "external-resources/a.txt". Registering before the download is possible
        // because LoadCtr moves on to the built-in asset while the file is missing.
        if (!loader->IsExternalResourceRegistered(path)) {
            loader->RegisterExternalResource(path, std::string(EXTERNAL_RESOURCES_FOLDER_NAME) + "/" + name);
        }
        const std::string md5 =
            entry.contains("md5") && entry["md5"].is_string() ? entry["md5"].get<std::string>() : "";
        std::error_code error;
        const bool exists = std::filesystem::is_regular_file(LocalFolder() / name, error);
        auto known = knownMd5.find(name);
        // The file on disk is not hashed here; the digest from the local manifest stands for it.
        // An entry without an md5 is therefore queued on each check. As the local manifest is not
        // replaced after a partly failed run, files with a new digest that did arrive in that run
        // are queued again.
        const bool current =
            exists && !md5.empty() && known != knownMd5.end() && Lower(known->second) == Lower(md5);
        if (!current) {
            DownloadTask task;
            task.url = folder + "/" + name;
            task.path = path;
            task.fileName = name;
            task.md5 = md5;
            mHotPatchDownloadTaskList.push_back(task);
        }
    }
    QVLogger::Info("Finish verifying resources");
    isResourcesVerified = true;
    // The size is estimated from the number of files alone: 168 files give about 49.9 and the
    // normal notice, 169 give about 50.2 and the long-wait notice.
    const float estimate = EstimateMegabytes(mHotPatchDownloadTaskList.size());
    WordParser& words = WordParser::Instance();
    CallsOut().SetHotPatchNotice(estimate > gLongWaitSizeThreshold
                                     ? words.getMessage("LOGIN_HOT_PATCH_WARNING_LONG_WAIT")
                                     : words.getMessage("LOGIN_HOT_PATCH_WARNING"));
    const bool needed = !mHotPatchDownloadTaskList.empty();
    // Set before PostResourcesCheck, so its receiver already sees IsDone when nothing is queued.
    if (!needed)
        mDone = true;
    CallsOut().PostResourcesCheck(estimate);
    return needed;
}

// Restarts the progress from zero and launches all downloads together. With an empty list no
// routine starts, and the next poll in Update ends the run at once, because all_of is true for an
// empty list.
void HotPatchManager::ExecuteDownloadTasks() {
    CallsOut().ShowHotPatchDialog(true);
    isDownloadingStarted = true;
    mDownloadedResourceCounter = 0;
    timer = 0.0;
    for (std::size_t i = 0; i < mHotPatchDownloadTaskList.size(); ++i)
        StartRoutine(Download(i));
}

// Takes an index and not a reference, since the routine is suspended during the request and a
// reference into the vector would break if the vector reallocated. The index must stay valid until
// the routine ends.
Platform::Routine HotPatchManager::Download(std::size_t index) {
    mHotPatchDownloadTaskList[index].StartToDownload();
    auto request = Platform::Net::HttpRequest::Get(mHotPatchDownloadTaskList[index].url);
    co_await FoundationTransport().Execute(request);
    // The reference is taken only now, after the wait, and is not held across a suspension.
    DownloadTask& task = mHotPatchDownloadTaskList[index];
    if (IsHttpSuccess(*request)) {
        const std::string& bytes = request->Response().Body;
        const std::string digest = Platform::Crypto::HexEncode(Platform::Crypto::Md5(bytes));
        // A file whose digest differs from its manifest entry is damaged or not the published one: it
        // counts as a failed download and the older copy stays.
        if (!task.md5.empty() && Lower(digest) != Lower(task.md5)) {
            QVLogger::Error("The downloaded file " + task.fileName +
                            " does not match its MD5; it is not kept");
        } else {
            QVLogger::Info("Saving file " + task.path);
            task.succeeded = WriteFile(LocalFolder() / task.fileName, bytes);
            if (!task.succeeded)
                QVLogger::Error("The file " + task.fileName + " could not be written");
        }
    } else {
        QVLogger::Error("Fail to download " + task.url + ": " +
                        Platform::Net::RequestStateName(request->State()));
    }
    // Reached after failures too. A task left unfinished would keep Update polling forever;
    // whether it worked is told by succeeded alone.
    task.FinishDownload();
    ++mDownloadedResourceCounter;
    const std::size_t total = mHotPatchDownloadTaskList.size();
    // Counts finished downloads, failed ones included. With 3 tasks the first gives "33 %" and the
    // second "67 %". The total cannot be zero, as this routine belongs to one of the tasks.
    const double percent = std::round(mDownloadedResourceCounter * 100.0 / static_cast<double>(total));
    CallsOut().SetHotPatchProgress(GameplayEngine::QVString::Format("{0} %", {static_cast<int64_t>(percent)}),
                                   static_cast<float>(mDownloadedResourceCounter) /
                                       static_cast<float>(total));
}

void HotPatchManager::Update() {
    if (!isDownloadingStarted)
        return;
    const double frame = GetRuntime().Clock().DeltaTime();
    timer += frame;
    // The limit is a multiple of the current frame time, so at a steady rate the tasks are looked
    // at about once in 120 frames, or every 2 seconds at 60 frames per second.
    if (timer < 120.0 * frame)
        return;
    timer = 0.0;
    const bool allFinished = std::all_of(mHotPatchDownloadTaskList.begin(), mHotPatchDownloadTaskList.end(),
                                         [](const DownloadTask& task) { return task.isFinished; });
    if (allFinished)
        PostUpdateResources();
}

// Ends a download run, successful or not. After any failure the local manifest is left alone, so
// the next check finds the same differences and queues those files again.
void HotPatchManager::PostUpdateResources() {
    QVLogger::Info("PostUpdateResources is called");
    const bool allSucceeded = std::all_of(mHotPatchDownloadTaskList.begin(), mHotPatchDownloadTaskList.end(),
                                          [](const DownloadTask& task) { return task.succeeded; });
    // The text is absent when the run was built from the local list; that manifest is already on
    // disk.
    if (allSucceeded && mRemoteManifestText) {
        QVLogger::Info("Update external-resources.txt");
        if (!WriteFile(LocalFolder() / MANIFEST_NAME, *mRemoteManifestText)) {
            QVLogger::Error("The resource list could not be written");
        }
    }
    // Stops the poll in Update, which would otherwise find the emptied list all finished and run
    // this again.
    isDownloadingStarted = false;
    mHotPatchDownloadTaskList.clear();
    mRemoteManifestText.reset();
    mDone = true;
    CallsOut().ShowHotPatchDialog(false);
    CallsOut().PostResourcesCheck(0.0f);
}

} // namespace PalaceClient
