#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

// The verdict on a request whose wait has ended; built once, never changed.
class HTTPValidateResult {
public:
    HTTPValidateResult(bool isValid, std::string message, int state,
                       std::shared_ptr<const nlohmann::ordered_json> response, std::string responseString);

    const std::string& HTTPMessage() const { return mHTTPMessage; }
    bool IsValid() const { return mIsValid; }
    int HTTPStates() const { return mHTTPStates; }
    // The parsed answer (null when the request did not finish with an HTTP success).
    const nlohmann::ordered_json* ResponseJson() const { return mResponseJson.get(); }
    const std::string& ResponseAsString() const { return mResponseAsString; }

private:
    std::string mHTTPMessage;
    bool mIsValid = false;
    int mHTTPStates = 0;
    std::shared_ptr<const nlohmann::ordered_json> mResponseJson;
    std::string mResponseAsString;
};

// Turns every way a REST request can end into one flag and one message; logs the answer (never the
// values of the tokens it hands out) and keeps the client data's maintenance flag.
class HTTPRequestValidator {
public:
    static constexpr const char* NOT_AVAILABLE = "ERROR_SYSTEM_EXCEPT";

    static HTTPValidateResult IsHTTPRequestValidate(const Platform::Net::HttpRequest& request);
    // The answer as the log shows it: every "clientkey", "slackKey" and "token" left out, at any depth.
    static std::string RedactedAnswer(const nlohmann::ordered_json& answer);
};

} // namespace PalaceClient
