#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace PalaceClient {

// One download of the hot patch.
struct DownloadTask {
    std::string url;
    std::string path;
    std::string fileName;
    std::string md5;
    bool isDownloading = false;
    bool isFinished = false;
    bool succeeded = false;
    void StartToDownload() { isDownloading = true; }
    void FinishDownload() {
        isDownloading = false;
        isFinished = true;
    }
};

// Brings the downloadable resources up to date at start-up: fetches the remote manifest, registers every
// listed resource with the loader, compares each file's MD5 with the local manifest's and downloads the
// rest, all at once, with progress. The local manifest is rewritten only when every download succeeded.
// A component of the login scene; its per-frame work is the completion poll.
class HotPatchManager : public Platform::Component {
public:
    static constexpr const char* EXTERNAL_RESOURCES_FOLDER_NAME = "external-resources";
    static constexpr const char* MANIFEST_NAME = "external-resources.txt";
    static constexpr float gAverageFileSizeInMBs = 0.297f;
    static constexpr float gLongWaitSizeThreshold = 50.0f;
    static constexpr const char* DEFAULT_HOT_PATCH_URL = "https://hotpatch.palace-court.invalid/resources";

    // Creates the local folder when missing and starts the manifest check.
    void CheckExternalResources();
    void ExecuteDownloadTasks();
    bool ResourcesVerified() const { return isResourcesVerified; }
    static std::string HotPatchResourcesUrl();

    // The comparison: registers every entry, builds the download list and posts the size estimate.
    // Returns whether any download is needed.
    bool VerifyAndDownloadResources(const std::map<std::string, std::string>& knownMd5,
                                    const nlohmann::ordered_json& list);
    // A manifest name that is one plain file name (no separator, not "." or "..").
    static bool IsSafeResourceName(const std::string& name);
    static float EstimateMegabytes(std::size_t files) {
        return static_cast<float>(files) * gAverageFileSizeInMBs;
    }

    const std::vector<DownloadTask>& HotPatchDownloadTaskList() const { return mHotPatchDownloadTaskList; }
    bool IsDownloadingStarted() const { return isDownloadingStarted; }
    int DownloadedResourceCounter() const { return mDownloadedResourceCounter; }
    // True once a check ended with no download, or a download run ended.
    bool IsDone() const { return mDone; }

protected:
    void Start() override;
    void Update() override;

private:
    Platform::Routine VerifyResourcesVersion();
    Platform::Routine Download(std::size_t index);
    void PostUpdateResources();
    std::filesystem::path LocalFolder() const;

    std::vector<DownloadTask> mHotPatchDownloadTaskList;
    bool isResourcesVerified = false;
    bool isDownloadingStarted = false;
    int mDownloadedResourceCounter = 0;
    double timer = 0.0;
    std::optional<std::string> mRemoteManifestText;
    bool mDone = false;
};

} // namespace PalaceClient
