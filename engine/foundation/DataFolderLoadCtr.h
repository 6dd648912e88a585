#pragma once

#include "engine/foundation/ILoadCtr.h"

#include <filesystem>
#include <optional>
#include <string>

namespace GameplayEngine {

// A table loader that reads files below one folder on disk: the repository's data/ folder for tests and
// headless tools. There is no language prefix and no hot-patch decryption. An absolute path is read as
// it is.
class DataFolderLoadCtr : public ILoadCtr {
public:
    explicit DataFolderLoadCtr(std::filesystem::path rootFolder);

    // The file's whole content as bytes (UTF-8 text), or none when it is not a regular file. A file that
    // exists but cannot be read raises a QVException naming it.
    std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) override;

    const std::filesystem::path& GetRootFolder() const { return mRootFolder; }

private:
    std::filesystem::path mRootFolder;
};

} // namespace GameplayEngine
