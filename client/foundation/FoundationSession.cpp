#include "client/foundation/FoundationSession.h"

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Runtime.h"

namespace PalaceClient {

namespace {

// Not owned. It must be replaced or set to null before the object it points to is destroyed, or
// the next FoundationSession call would use a dangling pointer.
IFoundationSession* sInstalled = nullptr;

ClientFoundationSession& OwnSession() {
    // Built on first use, so it does not depend on the order in which other statics are
    // initialised.
    static ClientFoundationSession session;
    return session;
}

} // namespace

std::string ClientFoundationSession::RealUID() const {
    return DataCtr::Instance().UserData.RealUID;
}

std::string ClientFoundationSession::UID() const {
    return DataCtr::Instance().UserData.UID();
}

std::string ClientFoundationSession::UserName() const {
    return DataCtr::Instance().UserData.UserName;
}

std::string ClientFoundationSession::ClientKey() const {
    return DataCtr::Instance().ClientKey;
}

bool ClientFoundationSession::IsReplayMode() const {
    return DataCtr::Instance().isReplayMode;
}

void ClientFoundationSession::SetPlayerChooseToPlay(const std::string& folder) {
    DataCtr::Instance().PlayerChooseToPlay = folder;
}

std::string ClientFoundationSession::RequestUrl(const std::string& requestName) const {
    return WordParser::Instance().getUrl(requestName);
}

std::filesystem::path ClientFoundationSession::PersistentDataFolder() const {
    return ClientEnvironment::Current().mPersistentDataFolder;
}

std::optional<std::string> ClientFoundationSession::LoadTextFile(const std::string& path) const {
    return LoadCtr::Instance()->LoadTextFile(path, false);
}

Platform::SettingsStore* ClientFoundationSession::Settings() const {
    return ClientEnvironment::Current().mStoredSettings;
}

std::string FoundationSessionStandIn::RequestUrl(const std::string& requestName) const {
    // A set function takes over completely; mServerAddress is then ignored.
    if (mUrlFor) {
        return mUrlFor(requestName);
    }
    return mServerAddress + "/client/" + requestName + "/";
}

std::optional<std::string> FoundationSessionStandIn::LoadTextFile(const std::string& path) const {
    if (mLoadText) {
        return mLoadText(path);
    }
    Platform::Runtime* runtime = Platform::Runtime::Current();
    // Without a running runtime there are no assets to read, so the caller gets an empty result
    // instead of a null dereference.
    if (runtime == nullptr) {
        return std::nullopt;
    }
    return runtime->Assets().LoadText(path);
}

IFoundationSession& FoundationSession() {
    // Chosen anew at each call, so a reference kept by a caller would miss a later install.
    return sInstalled != nullptr ? *sInstalled : OwnSession();
}

void InstallFoundationSession(IFoundationSession* session) {
    sInstalled = session;
}

} // namespace PalaceClient
