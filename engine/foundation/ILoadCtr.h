#pragma once

#include <optional>
#include <string>

namespace GameplayEngine {

// A table loader: how the engine gets the text of a shipped data table ("csv/Settings.csv",
// "csv/ClassicCardInfo.csv", a test folder's "ExtraSettings.csv", ...). The engine reaches it through the
// installed client services (IClientServices is a loader, and LoaderClientServices wraps any other); the
// client implements it over its resources (language prefix, downloaded hot-patch copies), and tests and
// headless tools use a DataFolderLoadCtr reading a folder on disk.
class ILoadCtr {
public:
    virtual ~ILoadCtr() = default;

    // The whole text of the file at a data-relative path, or none when there is no such file.
    // `loadDefault` asks for the plain path without the client's language prefix; the engine always
    // passes false.
    virtual std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) = 0;
};

} // namespace GameplayEngine
