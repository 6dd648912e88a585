#pragma once

#include "client/foundation/FoundationTransport.h"

namespace PalaceClient {

// The client foundation's REST road over this layer: requests from the request builders, sent by the
// one REST sender, judged by the validator (with its answer log and maintenance flag).
class RestFoundationTransport : public IFoundationTransport {
public:
    // Installs a RestFoundationTransport as the foundation's transport (start-up wiring, tests).
    static void Install();

    std::shared_ptr<Platform::Net::HttpRequest> SetUserProgressRequest(int32_t progress) override;
    std::shared_ptr<Platform::Net::HttpRequest>
    CardInfoByIdListRequest(const std::vector<std::string>& cardIds) override;
    std::shared_ptr<Platform::Net::HttpRequest> CardGroupsRequest() override;
    std::shared_ptr<Platform::Net::HttpRequest> ActivateCardGroupRequest() override;

    Platform::Routine Execute(std::shared_ptr<Platform::Net::HttpRequest> request) override;
    bool Send(const std::shared_ptr<Platform::Net::HttpRequest>& request) override;
    TransportVerdict Validate(const Platform::Net::HttpRequest& request) override;
};

} // namespace PalaceClient
