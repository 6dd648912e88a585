/*
 * Turns a completed or failed HTTP request into one verdict: a valid flag, a message, the
 * request's state number and, where there is one, the parsed answer. The state is settled first,
 * then the HTTP status, then the JSON body, and the first check that fails decides the message.
 * Judging also has side effects: it logs the answer with secret keys removed, updates the shared
 * maintenance flag in DataCtr and may switch to the login scene.
 */
#include "client/net/HTTPRequestValidator.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientCallsOut.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Platform::Net::RequestState;

// The response pointer is null unless the body parsed to a JSON object, so a caller must test it
// before reading fields, even when the request itself finished.
HTTPValidateResult::HTTPValidateResult(bool isValid, std::string message, int state,
                                       std::shared_ptr<const nlohmann::ordered_json> response,
                                       std::string responseString)
    : mHTTPMessage(std::move(message)), mIsValid(isValid), mHTTPStates(state),
      mResponseJson(std::move(response)), mResponseAsString(std::move(responseString)) {}

namespace {

// The keys whose values are secrets: the client key, the team-chat token and a user record's token.
// Compared without regard to case, since the answers spell the client key both ways.
bool IsSecretKey(const std::string& key) {
    std::string lower;
    lower.reserve(key.size());
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a
    // non-ASCII byte in a key can be.
    for (const char c : key)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower == "clientkey" || lower == "slackkey" || lower == "token";
}

// Works in place and at any depth, dropping a secret key with its whole value:
// {"data":{"token":"x","uid":"7"}} becomes {"data":{"uid":"7"}}.
void Scrub(nlohmann::ordered_json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (IsSecretKey(it.key())) {
                // Erasing invalidates the iterator, so the loop goes on from the one erase returns
                // and advances by itself only when the entry is kept.
                it = value.erase(it);
            } else {
                Scrub(it.value());
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            Scrub(element);
    }
}

} // namespace

std::string HTTPRequestValidator::RedactedAnswer(const nlohmann::ordered_json& answer) {
    // Scrubs a copy, because the caller still needs the tokens in the answer it gets back.
    nlohmann::ordered_json shown = answer;
    Scrub(shown);
    return shown.dump();
}

HTTPValidateResult HTTPRequestValidator::IsHTTPRequestValidate(const Platform::Net::HttpRequest& request) {
    RequestState state = request.State();
    // A refusal recorded by HTTPRequestDoll overrides the request's own state, so even a finished
    // request then takes the Error branch and reports that state number.
    if (HTTPRequestDoll::Instance().WasRefused(request))
        state = RequestState::Error;
    const int stateNumber = static_cast<int>(state);

    if (state == RequestState::Finished) {
        const Platform::Net::HttpResponse& response = request.Response();
        const long status = response.StatusCode;
        if ((status >= 200 && status <= 299) || status == 304) {
            const std::string& body = response.Body;
            // With exceptions turned off, malformed or empty text yields a discarded value, which
            // fails the object test below instead of throwing.
            auto answer =
                std::make_shared<nlohmann::ordered_json>(nlohmann::ordered_json::parse(body, nullptr, false));
            if (!answer->is_object()) {
                // An answer that is no JSON object cannot carry a verdict; it is judged a refusal with
                // the body in the message, and the caller's routine goes on. JSON is logged scrubbed
                // like any answer; other text only by its start.
                QVLogger::Info(request.Url() + " Gate returns: " +
                               (answer->is_discarded() ? body.substr(0, 200) : RedactedAnswer(*answer)));
                return HTTPValidateResult(false, "Unexpected results: " + body, stateNumber, nullptr, body);
            }
            // Neither build logs a secret value: a user record under "data" carries the user's token.
            if (BuildFlavour::IsProduction()) {
                QVLogger::Info(request.Url() + " Gate returns:" +
                               (answer->contains("result") ? RedactedAnswer((*answer)["result"]) : "null"));
                if (answer->contains("data"))
                    QVLogger::Info(RedactedAnswer((*answer)["data"]));
            } else {
                QVLogger::Info(request.Url() + " Gate returns:" + RedactedAnswer(*answer));
            }
            // Only the exact string "success" passes; a missing result, true or "Success" is a
            // refusal.
            const auto result = answer->find("result");
            if (result != answer->end() && result->is_string() && result->get<std::string>() == "success") {
                DataCtr::Instance().ServerInMaintenanceStatus = false;
                return HTTPValidateResult(true, NOT_AVAILABLE, stateNumber, answer, body);
            }
            std::string message;
            const auto text = answer->find("message");
            if (text == answer->end()) {
                message = "Unexpected results: " + body;
            } else {
                // A string is taken without its JSON quotes; another type, such as 5 or an object,
                // is shown as JSON text.
                message = text->is_string() ? text->get<std::string>() : text->dump();
                if (WordParser::IsServerInMaintenanceState(message)) {
                    // The flag stays set until a later answer succeeds. The scene check avoids
                    // switching again when the login scene is already active.
                    DataCtr::Instance().ServerInMaintenanceStatus = true;
                    if (CallsOut().ActiveSceneName() != "loginScene")
                        CallsOut().SwitchToLoginScene();
                }
            }
            return HTTPValidateResult(false, message, stateNumber, answer, body);
        }
        const std::string message = GameplayEngine::QVString::Format(
            "Request is finished successfully but the result is wrong. Error message: {0}-{1} Message from "
            "server: {2}",
            {static_cast<int64_t>(status), response.StatusMessage, response.Body.substr(0, 20)});
        // The body string is left empty here, so at most the first 20 bytes of the server's text
        // reach the caller, inside the message.
        return HTTPValidateResult(false, message, stateNumber, nullptr, std::string());
    }

    std::string message = NOT_AVAILABLE;
    switch (state) {
    case RequestState::Error:
        message = "The request finished with an unexpected error.";
        break;
    case RequestState::Aborted:
        message = "ERROR_REST_LOSS_CONN";
        break;
    case RequestState::ConnectionTimedOut:
        message = "ERROR_REST_FAIL_CONN";
        break;
    case RequestState::TimedOut:
        message = "ERROR_REST_TIMEOUT";
        break;
    // Any other state, such as a request still under way, is invalid with NOT_AVAILABLE. Success
    // carries the same message, so callers must test the flag and not the text.
    default:
        break;
    }
    return HTTPValidateResult(false, message, stateNumber, nullptr, std::string());
}

} // namespace PalaceClient
