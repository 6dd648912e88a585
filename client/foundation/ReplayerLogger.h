#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/scene/Component.h"

namespace PalaceClient {

// Names the folder of each recorded match under the persistent data folder, opens the engine's
// replay log in it when a match starts, and reads the log back for the upload. One per scene, on an
// object named "Replayer" made on first use.
class ReplayerLogger : public Platform::Component {
public:
    static constexpr const char* OBJECT_NAME = "Replayer";
    static constexpr const char* COMMAND_LIST_FILE = "CommandList.txt";

    // The logger of the current runtime's scene, made on first use.
    static ReplayerLogger& Instance();

    void Initialize();

    static std::filesystem::path GetReplayRootPath();
    // <real uid>_<name>_Match_<folder key>, each part made safe for a folder name.
    static std::string GetReplayFolderName(const std::string& folderKey);
    static std::filesystem::path GetCommandListFilePath(const std::filesystem::path& root,
                                                        const std::string& folderName);
    // root / ("test" or <uid>_<name>_Match_<match id>) / fileName.
    static std::filesystem::path GetReplayFolderByMatchId(const std::string& matchId,
                                                          const std::string& fileName);

    // Opens the replay log of the match; false when nothing was opened (replay mode, or the folder
    // could not be made).
    bool CreateReplayFile(const std::string& folderKey);

    // Closes the replay log, waits for the file to be released and reads it whole. Nothing when the
    // file is missing or unreadable (the assertion line is logged), so that a caller can tell an
    // unreadable log from an empty one.
    std::optional<std::string> ReadLog(const std::string& folderKey);
    // The same, with empty text for a log that could not be read.
    std::string GetLogString(const std::string& folderKey);

    // How long ReadLog waits for the closed file to be released.
    std::chrono::milliseconds mReleaseWait{100};
    // Not read; kept for the scenes that set them.
    std::string CurrentLog;
    std::string PlayerChooseToPlay = "004_3_InspectSkill_SourcePlayer";
};

} // namespace PalaceClient
