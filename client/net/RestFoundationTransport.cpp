/*
 * Lets the client foundation send REST calls without knowing the network classes: each method
 * forwards to the request builders, the shared sender or the validator. A caller builds a request,
 * passes it to Execute or Send, and has it judged by Validate once it has ended. The object has no
 * state of its own.
 */
#include "client/net/RestFoundationTransport.h"

#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

void RestFoundationTransport::Install() {
    InstallFoundationTransport(std::make_shared<RestFoundationTransport>());
}

std::shared_ptr<Platform::Net::HttpRequest>
RestFoundationTransport::SetUserProgressRequest(int32_t progress) {
    return HTTPRequestGenerator::GenerateSetUserProgressRequest(progress);
}

std::shared_ptr<Platform::Net::HttpRequest>
RestFoundationTransport::CardInfoByIdListRequest(const std::vector<std::string>& cardIds) {
    return HTTPRequestGenerator::GenerateGetCardInfoByIdListRequest(cardIds);
}

std::shared_ptr<Platform::Net::HttpRequest> RestFoundationTransport::CardGroupsRequest() {
    return HTTPRequestGenerator::GenerateGetCardGroupsRequest();
}

std::shared_ptr<Platform::Net::HttpRequest> RestFoundationTransport::ActivateCardGroupRequest() {
    return HTTPRequestGenerator::GenerateActivateCardGroupRequest();
}

// Hands back the sender's routine unchanged, naming no waiter, so the sender's default applies.
Platform::Routine RestFoundationTransport::Execute(std::shared_ptr<Platform::Net::HttpRequest> request) {
    return HTTPRequestDoll::Instance().CallVioletToExecute(std::move(request));
}

bool RestFoundationTransport::Send(const std::shared_ptr<Platform::Net::HttpRequest>& request) {
    return HTTPRequestDoll::Instance().Send(request);
}

TransportVerdict RestFoundationTransport::Validate(const Platform::Net::HttpRequest& request) {
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(request);
    // Only validity, message and answer text cross over; the foundation has to parse the text
    // itself if it needs JSON.
    return TransportVerdict{verdict.IsValid(), verdict.HTTPMessage(), verdict.ResponseAsString()};
}

} // namespace PalaceClient
