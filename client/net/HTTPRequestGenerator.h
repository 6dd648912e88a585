#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

// Builders of the REST requests this layer sends: each returns a form POST to the request's full
// address with its fields in their fixed order and its two time-outs. They only build.
class HTTPRequestGenerator {
public:
    using Request = std::shared_ptr<Platform::Net::HttpRequest>;

    // "[" + each id in double quotes, separated by "," + "]".
    static std::string GenerateCardListString(const std::vector<std::string>& ids);
    static Request ApplyBWTimeoutSettingsToRequest(Request request, int connectionTimeout,
                                                   int requestTimeout);

    // "getcardinfo": clientKey, cardList (an empty list asks for every owned card).
    static Request GenerateGetCardInfoByIdListRequest(const std::vector<std::string>& cardIds);
    // "getcardgroups": clientKey.
    static Request GenerateGetCardGroupsRequest();
    // "activatecardgroup": clientKey.
    static Request GenerateActivateCardGroupRequest();
    // "setUserProgress": clientKey, newProgress.
    static Request GenerateSetUserProgressRequest(int progress);
};

} // namespace PalaceClient
