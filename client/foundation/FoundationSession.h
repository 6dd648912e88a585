#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Platform {
class SettingsStore;
}

namespace PalaceClient {

// What the replay, storage and task controllers need of the signed-in session, the text tables and
// the stored settings. The client's data model and text tables implement it once they exist; until
// then the app and the tests install a FoundationSessionStandIn. Main thread only.
class IFoundationSession {
public:
    virtual ~IFoundationSession() = default;

    // The signed-in user's real id, the id used in requests (the guide mode's id in guide mode) and name.
    virtual std::string RealUID() const = 0;
    virtual std::string UID() const = 0;
    virtual std::string UserName() const = 0;
    virtual std::string ClientKey() const = 0;
    // Set while a recorded match is watched: nothing is recorded then.
    virtual bool IsReplayMode() const = 0;
    // The folder of the replay the player chose to watch.
    virtual void SetPlayerChooseToPlay(const std::string& folder) = 0;
    // The full address of a request of the request-path table.
    virtual std::string RequestUrl(const std::string& requestName) const = 0;
    // The per-user data folder (replays live under it).
    virtual std::filesystem::path PersistentDataFolder() const = 0;
    // A text file through the resource loader (disk, downloaded copy, built-in asset).
    virtual std::optional<std::string> LoadTextFile(const std::string& path) const = 0;
    // The per-user key/value store; may be null in a test that needs none.
    virtual Platform::SettingsStore* Settings() const = 0;
};

// A plain stand-in whose fields a test or the app sets.
class FoundationSessionStandIn : public IFoundationSession {
public:
    std::string mRealUID;
    std::string mUID;
    std::string mUserName;
    std::string mClientKey;
    bool mReplayMode = false;
    std::string mPlayerChooseToPlay;
    // Request name -> full address; a missing name gives mServerAddress + "/client/" + name + "/".
    std::function<std::string(const std::string&)> mUrlFor;
    std::string mServerAddress = "http://127.0.0.1:8009";
    std::filesystem::path mPersistentDataFolder;
    std::function<std::optional<std::string>(const std::string&)> mLoadText;
    Platform::SettingsStore* mSettings = nullptr;

    std::string RealUID() const override { return mRealUID; }
    std::string UID() const override { return mUID; }
    std::string UserName() const override { return mUserName; }
    std::string ClientKey() const override { return mClientKey; }
    bool IsReplayMode() const override { return mReplayMode; }
    void SetPlayerChooseToPlay(const std::string& folder) override { mPlayerChooseToPlay = folder; }
    std::string RequestUrl(const std::string& requestName) const override;
    std::filesystem::path PersistentDataFolder() const override { return mPersistentDataFolder; }
    std::optional<std::string> LoadTextFile(const std::string& path) const override;
    Platform::SettingsStore* Settings() const override { return mSettings; }
};

// The client's own session: the signed-in player and flags of DataCtr, the request paths of
// WordParser, the text files of LoadCtr and the persistent folder and stored settings of the
// ClientEnvironment. It holds nothing itself, so it always shows the current state of those holders.
class ClientFoundationSession : public IFoundationSession {
public:
    std::string RealUID() const override;
    std::string UID() const override;
    std::string UserName() const override;
    std::string ClientKey() const override;
    bool IsReplayMode() const override;
    void SetPlayerChooseToPlay(const std::string& folder) override;
    std::string RequestUrl(const std::string& requestName) const override;
    std::filesystem::path PersistentDataFolder() const override;
    std::optional<std::string> LoadTextFile(const std::string& path) const override;
    Platform::SettingsStore* Settings() const override;
};

// The session the foundation's singletons use. Never null: before anything is installed it is the
// client's own session (ClientFoundationSession). The installer keeps the object alive while it is
// installed; installing null goes back to the client's own.
IFoundationSession& FoundationSession();
void InstallFoundationSession(IFoundationSession* session);

} // namespace PalaceClient
