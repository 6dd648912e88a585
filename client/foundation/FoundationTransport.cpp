/*
 * Holds the one installed transport and hands out a refusing substitute while there is none.
 * Callers can therefore build, send and validate requests without testing for null, and they meet
 * the failure as a false Send or an invalid verdict. Installing swaps the shared slot and gives
 * the former transport back.
 */
#include "client/foundation/FoundationTransport.h"

#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {

constexpr const char* NO_TRANSPORT = "No REST transport is installed";

// Sends nothing. Its requests never leave the Initial state, so every caller's own state test fails
// as well as the verdict.
class NoTransport : public IFoundationTransport {
public:
    std::shared_ptr<Platform::Net::HttpRequest> SetUserProgressRequest(int32_t) override { return Blank(); }
    std::shared_ptr<Platform::Net::HttpRequest>
    CardInfoByIdListRequest(const std::vector<std::string>&) override {
        return Blank();
    }
    std::shared_ptr<Platform::Net::HttpRequest> CardGroupsRequest() override { return Blank(); }
    std::shared_ptr<Platform::Net::HttpRequest> ActivateCardGroupRequest() override { return Blank(); }

    // Logs at the call itself, before the returned routine is ever resumed.
    Platform::Routine Execute(std::shared_ptr<Platform::Net::HttpRequest> request) override {
        Refuse(request.get());
        return Ended();
    }
    bool Send(const std::shared_ptr<Platform::Net::HttpRequest>& request) override {
        Refuse(request.get());
        return false;
    }
    TransportVerdict Validate(const Platform::Net::HttpRequest&) override {
        return TransportVerdict{false, NO_TRANSPORT, {}};
    }

private:
    // An empty address is enough, as the request is never sent; callers still get an object rather
    // than null.
    static std::shared_ptr<Platform::Net::HttpRequest> Blank() { return Platform::Net::HttpRequest::Get({}); }
    static void Refuse(const Platform::Net::HttpRequest* request) {
        QVLogger::Error(std::string(NO_TRANSPORT) +
                        "; not sent: " + (request ? request->Url() : std::string()));
    }
    // The co_return makes this a coroutine, one that finishes without waiting for anything.
    static Platform::Routine Ended() { co_return; }
};

std::shared_ptr<IFoundationTransport>& Installed() {
    static std::shared_ptr<IFoundationTransport> installed;
    return installed;
}

} // namespace

IFoundationTransport& FoundationTransport() {
    static NoTransport none;
    // Returns a bare reference that does not extend the transport's life, so it should not be kept
    // across an install.
    if (const std::shared_ptr<IFoundationTransport>& installed = Installed())
        return *installed;
    return none;
}

std::shared_ptr<IFoundationTransport>
InstallFoundationTransport(std::shared_ptr<IFoundationTransport> transport) {
    // Ownership moves out to the caller. If the result is dropped and nobody else holds the old
    // transport, it is destroyed then.
    std::shared_ptr<IFoundationTransport> previous = std::move(Installed());
    Installed() = std::move(transport);
    return previous;
}

bool IsFoundationTransportInstalled() {
    return Installed() != nullptr;
}

} // namespace PalaceClient
