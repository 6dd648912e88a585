#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

// The friends and leaderboard screens build their requests themselves and send them straight to the
// HTTP client: a form POST to the request's address with the client's default time-outs, no REST
// verdict and no loading dialog. The answer counts as successful when its "result" is "success".
namespace FriendRequests {

using Fields = std::vector<std::pair<std::string, std::string>>;
// Called on the main thread with the verdict and the parsed answer (an empty object when the body was
// no JSON object).
using OnAnswer = std::function<void(bool success, const nlohmann::ordered_json& answer)>;

// The prefix of the logged answer body.
inline constexpr const char* LOG_PREFIX = "服务器返回信息：";

// Sends `name` with the fields in order. The answer reaches `onAnswer` only while `owner` lives (a row
// or screen gone by then hears nothing), and only when the server answered at all: a request that got
// no answer shows nothing and changes nothing. The logged body never holds a token or client key.
// False when the address is unknown or the HTTP client refused the request (nothing is called then).
bool Send(const std::string& name, const Fields& fields, std::weak_ptr<Platform::SceneObject> owner,
          OnAnswer onAnswer);

// The text of a JSON value that names a user or a number: a string as it is, a number in decimal.
std::string ValueText(const nlohmann::ordered_json& value);

} // namespace FriendRequests

} // namespace PalaceClient
