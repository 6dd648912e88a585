/*
 * Sends a named request as a form POST and passes the parsed answer to the caller's callback. The
 * return value tells only whether the request went out; the verdict arrives later through the
 * callback. A body that is no JSON object is swapped for an empty one, so callbacks can call
 * value() on the answer without checking its type first.
 */
#include "client/social/FriendRequests.h"

#include <nlohmann/json.hpp>

#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient::FriendRequests {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;

bool Send(const std::string& name, const Fields& fields, std::weak_ptr<Platform::SceneObject> owner,
          OnAnswer onAnswer) {
    std::string url;
    // An address lookup that throws ends here as a logged false, so callers need no try block of
    // their own.
    try {
        url = WordParser::Instance().getUrl(name);
    } catch (const std::exception& error) {
        QVLogger::Error(std::string("Cannot send ") + name + ": " + error.what());
        return false;
    }
    // The request keeps the HTTP client's own time-outs: these screens never used the REST settings.
    auto request = Platform::Net::HttpRequest::Post(url);
    for (const auto& [field, value] : fields)
        request->AddField(field, value);
    return HTTPRequestDoll::Instance().Client().Send(
        request,
        [owner = std::move(owner), onAnswer = std::move(onAnswer), name](Platform::Net::HttpRequest& done) {
            if (done.State() != Platform::Net::RequestState::Finished) {
                QVLogger::Info(name + " got no answer: " + done.ErrorText());
                return;
            }
            const std::string& body = done.Response().Body;
            // With exceptions switched off, malformed text yields a discarded value, which fails
            // the is_object test below.
            Json answer = Json::parse(body, nullptr, false);
            if (answer.is_object()) {
                QVLogger::Info(LOG_PREFIX + HTTPRequestValidator::RedactedAnswer(answer));
            } else {
                // Text that is no JSON object may hold anything; only its start is logged.
                QVLogger::Info(LOG_PREFIX + body.substr(0, 80));
                answer = Json::object();
            }
            // Callbacks capture a raw `this`, so this test must come before the call. The answer
            // is logged even when the owner is gone.
            if (owner.expired() || !onAnswer)
                return;
            // A missing "result" becomes null, which does not equal "success".
            const bool success = answer.value("result", Json()) == "success";
            onAnswer(success, answer);
        });
}

std::string ValueText(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<long long>());
    if (value.is_number())
        return Json(value).dump();
    return value.is_null() ? std::string() : value.dump();
}

} // namespace PalaceClient::FriendRequests
