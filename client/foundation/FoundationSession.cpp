#include "client/foundation/FoundationSession.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Runtime.h"

namespace PalaceClient {

namespace {

IFoundationSession* sInstalled = nullptr;

FoundationSessionStandIn& EmptySession() {
    static FoundationSessionStandIn session;
    return session;
}

} // namespace

std::string FoundationSessionStandIn::RequestUrl(const std::string& requestName) const {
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
    if (runtime == nullptr) {
        return std::nullopt;
    }
    return runtime->Assets().LoadText(path);
}

IFoundationSession& FoundationSession() {
    return sInstalled != nullptr ? *sInstalled : EmptySession();
}

void InstallFoundationSession(IFoundationSession* session) {
    sInstalled = session;
}

} // namespace PalaceClient
