#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Routine.h"

namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

// What the client data reads of a REST answer: whether it may use it, the message that says why not,
// and the answer's text.
struct TransportVerdict {
    bool mIsValid = false;
    std::string mMessage;
    std::string mResponseAsString;
};

// The REST road as the client foundation sees it: the few requests it sends itself (the progress
// setter, the card and card-group reloads, the first card group, icon and hot-patch downloads), how
// they are sent, and the verdict on an answer. The REST layer, which sits above the foundation,
// implements it and installs it at start-up; the foundation never names that layer. Main thread only.
class IFoundationTransport {
public:
    virtual ~IFoundationTransport() = default;

    // The requests of the request-path table the client data sends, with their addresses, headers and
    // body built the way every REST request is.
    virtual std::shared_ptr<Platform::Net::HttpRequest> SetUserProgressRequest(int32_t progress) = 0;
    virtual std::shared_ptr<Platform::Net::HttpRequest>
    CardInfoByIdListRequest(const std::vector<std::string>& cardIds) = 0;
    virtual std::shared_ptr<Platform::Net::HttpRequest> CardGroupsRequest() = 0;
    virtual std::shared_ptr<Platform::Net::HttpRequest> ActivateCardGroupRequest() = 0;

    // A routine that sends the request and resumes when it has ended (a refused hand-over ends it at
    // once, in state Error).
    virtual Platform::Routine Execute(std::shared_ptr<Platform::Net::HttpRequest> request) = 0;
    // Sends without waiting for the answer; false when the request could not be handed over.
    virtual bool Send(const std::shared_ptr<Platform::Net::HttpRequest>& request) = 0;
    // The verdict on a request whose wait has ended.
    virtual TransportVerdict Validate(const Platform::Net::HttpRequest& request) = 0;
};

// The installed transport. Until one is installed, a transport that sends nothing: it logs an error for
// each request, its routines end at once and every verdict is invalid, so a start-up that forgot the
// wiring fails plainly instead of waiting for ever.
IFoundationTransport& FoundationTransport();
// Installs a transport (null goes back to the one that sends nothing); returns the one installed before.
std::shared_ptr<IFoundationTransport>
InstallFoundationTransport(std::shared_ptr<IFoundationTransport> transport);
bool IsFoundationTransportInstalled();

} // namespace PalaceClient
