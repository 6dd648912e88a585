#pragma once

#include <memory>
#include <optional>
#include <string>

namespace GameplayEngine {

// The table loader: how the engine gets the text of a shipped data table ("csv/Settings.csv",
// "csv/ClassicCardInfo.csv", a test folder's "ExtraSettings.csv", ...). The engine only declares it; the
// client implements it over its resources (language prefix, downloaded hot-patch copies), and tests and
// headless tools install a DataFolderLoadCtr reading a folder on disk.
class ILoadCtr {
public:
    virtual ~ILoadCtr() = default;

    // The whole text of the file at a data-relative path, or none when there is no such file.
    // `loadDefault` asks for the plain path without the client's language prefix; the engine always
    // passes false.
    virtual std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) = 0;

    // The process-wide loader. Installing one replaces the previous one; a loader in use by another
    // thread stays alive until that use ends.
    static void SetInstance(std::shared_ptr<ILoadCtr> loader);
    static std::shared_ptr<ILoadCtr> GetInstance();

    // Loads through the installed loader. No loader installed, or no such file, raises a QVException
    // naming the path.
    static std::string LoadRequiredTextFile(const std::string& path);
};

} // namespace GameplayEngine
