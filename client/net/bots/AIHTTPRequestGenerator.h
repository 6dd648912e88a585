#pragma once

#include <memory>
#include <string>

namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

// The two REST requests a bot sends with its own credentials: form POSTs to the request's address from
// the request-path table, without time-outs of their own.
class AIHTTPRequestGenerator {
public:
    using Request = std::shared_ptr<Platform::Net::HttpRequest>;

    // "joinroom": clientKey, UID, roomID.
    static Request GenerateJoinSpecificRoomRequest(const std::string& pRoomNumber, const std::string& uid,
                                                   const std::string& clientKey);
    // "waitforroom": clientKey, UID, djangoRequestID.
    static Request GenerateWaitForRoomRequest(const std::string& djangoRequestId, const std::string& uid,
                                              const std::string& clientKey);
};

} // namespace PalaceClient
