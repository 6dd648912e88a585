/*
 * Builds the two form POSTs that bring a bot into a room: the first joins by room number, the
 * second asks, with the ticket from the join answer, for the room's socket address; the caller
 * sends them.
 */
#include "client/net/bots/AIHTTPRequestGenerator.h"

#include "client/foundation/WordParser.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

AIHTTPRequestGenerator::Request AIHTTPRequestGenerator::GenerateJoinSpecificRoomRequest(
    const std::string& pRoomNumber, const std::string& uid, const std::string& clientKey) {
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("joinroom"));
    request->AddField("clientKey", clientKey);
    request->AddField("UID", uid);
    request->AddField("roomID", pRoomNumber);
    return request;
}

// The ticket is the join answer's djangoRequestID kept as text, so each repeated poll can send the
// same value.
AIHTTPRequestGenerator::Request
AIHTTPRequestGenerator::GenerateWaitForRoomRequest(const std::string& djangoRequestId, const std::string& uid,
                                                   const std::string& clientKey) {
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("waitforroom"));
    request->AddField("clientKey", clientKey);
    request->AddField("UID", uid);
    request->AddField("djangoRequestID", djangoRequestId);
    return request;
}

} // namespace PalaceClient
