/*
 * Decides where a match's replay log lives on disk, opens it and reads it back. CreateReplayFile
 * and ReadLog build the folder through GetReplayFolderName, so both calls need the same key and an
 * unchanged session user to meet at one file. The writing itself is left to QVLogger, whose replay
 * log ReadLog closes before it reads the file.
 */
#include "client/foundation/ReplayerLogger.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "client/foundation/FoundationSession.h"
#include "client/foundation/SafeFolderName.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVLogger;

ReplayerLogger& ReplayerLogger::Instance() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (runtime == nullptr) {
        throw std::logic_error("ReplayerLogger needs a running runtime");
    }
    // The object may exist without the component; the component is then added to it rather than to
    // a second object of that name.
    if (Platform::SceneObject* object = runtime->FindByName(OBJECT_NAME)) {
        if (auto* logger = object->GetComponent<ReplayerLogger>()) {
            return *logger;
        }
        return *object->AddComponent<ReplayerLogger>();
    }
    return *runtime->CreateObject(OBJECT_NAME)->AddComponent<ReplayerLogger>();
}

void ReplayerLogger::Initialize() {
    QVLogger::Info("Initialize replay logger");
}

std::filesystem::path ReplayerLogger::GetReplayRootPath() {
    return FoundationSession().PersistentDataFolder() / "replay";
}

std::string ReplayerLogger::GetReplayFolderName(const std::string& folderKey) {
    const IFoundationSession& session = FoundationSession();
    return SafeFolderPart(session.RealUID()) + "_" + SafeFolderPart(session.UserName()) + "_Match_" +
           SafeFolderPart(folderKey);
}

std::filesystem::path ReplayerLogger::GetCommandListFilePath(const std::filesystem::path& root,
                                                             const std::string& folderName) {
    return root / folderName / COMMAND_LIST_FILE;
}

std::filesystem::path ReplayerLogger::GetReplayFolderByMatchId(const std::string& matchId,
                                                               const std::string& fileName) {
    const IFoundationSession& session = FoundationSession();
    const std::string folder = matchId == "test" ? std::string("test")
                                                 : SafeFolderPart(session.UID()) + "_" +
                                                       SafeFolderPart(session.UserName()) + "_Match_" +
                                                       SafeFolderPart(matchId);
    return GetReplayRootPath() / folder / SafeFolderPart(fileName);
}

bool ReplayerLogger::CreateReplayFile(const std::string& folderKey) {
    if (FoundationSession().IsReplayMode()) {
        return false;
    }
    const std::filesystem::path folder = GetReplayRootPath() / GetReplayFolderName(folderKey);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The outcome is judged by whether the folder is there, not by the error code, so one left by
    // an earlier run also counts.
    if (!std::filesystem::is_directory(folder, error)) {
        QVLogger::Error("Cannot make the replay folder " + folder.string());
        return false;
    }
    QVLogger::InitReplay((folder / COMMAND_LIST_FILE).string(), true);
    return true;
}

std::optional<std::string> ReplayerLogger::ReadLog(const std::string& folderKey) {
    QVLogger::CloseReplayLog();
    QVLogger::Info("ReplayLog Closed");
    // This blocks the calling thread; a wait of zero skips it.
    if (mReleaseWait.count() > 0) {
        std::this_thread::sleep_for(mReleaseWait);
    }
    const std::filesystem::path file =
        GetCommandListFilePath(GetReplayRootPath(), GetReplayFolderName(folderKey));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) {
        text << in.rdbuf();
    }
    // An empty file passes this test: copying nothing sets the fail bit on text, not on in, so the
    // result is empty text and not nullopt.
    if (!in || in.bad()) {
        QVException::ASSERT(false,
                            "Error: cannot read " + file.string() + ": " + QVException::CurrentStackTrace());
        return std::nullopt;
    }
    return text.str();
}

std::string ReplayerLogger::GetLogString(const std::string& folderKey) {
    return ReadLog(folderKey).value_or(std::string());
}

} // namespace PalaceClient
