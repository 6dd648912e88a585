/*
 * Loads whole text files from below one root folder. A missing file gives an empty optional, so
 * callers can tell absence from failure, while a file that exists but cannot be read throws.
 */
#include "engine/foundation/DataFolderLoadCtr.h"

#include "engine/foundation/QVException.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace GameplayEngine {

DataFolderLoadCtr::DataFolderLoadCtr(std::filesystem::path rootFolder) : mRootFolder(std::move(rootFolder)) {}

std::optional<std::string> DataFolderLoadCtr::LoadTextFile(const std::string& path, bool /*loadDefault*/) {
    // There is no language prefix here, so the plain and the default path are the same.
    const std::filesystem::path file = mRootFolder / std::filesystem::path(path);
    std::error_code error;
    // With an error code passed in, is_regular_file returns false instead of throwing, so a failed
    // lookup counts as missing too.
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw QVException("Cannot read " + file.string());
    }
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw QVException("Cannot read " + file.string());
    }
    return text;
}

} // namespace GameplayEngine
