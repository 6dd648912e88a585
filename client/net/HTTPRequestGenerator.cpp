#include "client/net/HTTPRequestGenerator.h"

#include <chrono>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

namespace {
HTTPRequestGenerator::Request Post(const std::string& requestName) {
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl(requestName));
    return HTTPRequestGenerator::ApplyBWTimeoutSettingsToRequest(request, 5, 30);
}
} // namespace

std::string HTTPRequestGenerator::GenerateCardListString(const std::vector<std::string>& ids) {
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ",";
        text += "\"" + ids[i] + "\"";
    }
    text += "]";
    GameplayEngine::QVLogger::Debug(text);
    return text;
}

HTTPRequestGenerator::Request HTTPRequestGenerator::ApplyBWTimeoutSettingsToRequest(Request request,
                                                                                    int connectionTimeout,
                                                                                    int requestTimeout) {
    request->SetConnectTimeout(std::chrono::seconds(connectionTimeout));
    request->SetRequestTimeout(std::chrono::seconds(requestTimeout));
    return request;
}

HTTPRequestGenerator::Request
HTTPRequestGenerator::GenerateGetCardInfoByIdListRequest(const std::vector<std::string>& cardIds) {
    Request request = Post("getcardinfo");
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    request->AddField("cardList", GenerateCardListString(cardIds));
    return request;
}

HTTPRequestGenerator::Request HTTPRequestGenerator::GenerateGetCardGroupsRequest() {
    Request request = Post("getcardgroups");
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    return request;
}

HTTPRequestGenerator::Request HTTPRequestGenerator::GenerateActivateCardGroupRequest() {
    Request request = Post("activatecardgroup");
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    return request;
}

HTTPRequestGenerator::Request HTTPRequestGenerator::GenerateSetUserProgressRequest(int progress) {
    Request request = Post("setUserProgress");
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    request->AddField("newProgress", std::to_string(progress));
    return request;
}

} // namespace PalaceClient
