#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/foundation/ClientCallsOut.h"
#include "client/foundation/KeptObject.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

class HTTPValidateResult;
struct StandardCardGroup;

// The typed records the managers map answers into. Their names sit in their own namespace because
// the client data already has a narrower shop item (id and prices), which ToClientItem fills.
namespace Remote {

struct ItemConversion {
    int32_t conversionID = 0;
    int32_t outputItemID = 0;
    std::vector<std::map<std::string, int32_t>> inputItems;
    int32_t outputQuantity = 0;
    int32_t type = 0;
    std::string description;
    int32_t limit = 0;
    bool active = false;
};

struct Item {
    int32_t itemID = 0;
    std::string name;
    std::string description;
    int32_t type = 0;
    int32_t limit = 0;
    std::map<std::string, int32_t> price;
    bool active = false;
    std::vector<ItemConversion> conversions;

    PalaceClient::Item ToClientItem() const;
};

struct Rewards {
    std::vector<int32_t> rewardIds;
    std::map<std::string, int32_t> items;
};

// Field-by-field mapping: a key without a field is ignored, a field without a key keeps its default,
// a key whose value has the wrong type fails the whole mapping (std::nullopt).
std::optional<Item> MapItem(const nlohmann::ordered_json& json);
std::optional<Rewards> MapRewards(const nlohmann::ordered_json& json);
std::string ToText(const Rewards& rewards);

} // namespace Remote

// The generic send-wait-judge routine of the newer remote calls, reporting to callbacks.
class BaseRemoteManager : public Platform::Component {
public:
    static constexpr double ConnectionTimeout = 5;
    static constexpr double RequestTimeout = 30;

    template <class T>
    struct Callback {
        virtual ~Callback() = default;
        std::function<void(const T&)> onSuccessAction;
        std::function<void()> onFailureAction;
        virtual void OnSuccess(const T& value) {
            if (onSuccessAction)
                onSuccessAction(value);
        }
        virtual void OnFailure() {
            if (onFailureAction)
                onFailureAction();
        }
    };
    using JsonCallback = Callback<nlohmann::ordered_json>;

    // Wraps a callback of a record: maps the answer's "payload" into the record. A missing or
    // ill-fitting payload is one failure call.
    struct RewardsCallback : JsonCallback {
        explicit RewardsCallback(std::shared_ptr<Callback<Remote::Rewards>> wrapped)
            : callback(std::move(wrapped)) {}
        std::shared_ptr<Callback<Remote::Rewards>> callback;
        void OnSuccess(const nlohmann::ordered_json& json) override;
        void OnFailure() override;
    };
    // The same for a list under "array".
    struct ItemListCallback : JsonCallback {
        explicit ItemListCallback(std::shared_ptr<Callback<std::vector<Remote::Item>>> wrapped)
            : callback(std::move(wrapped)) {}
        std::shared_ptr<Callback<std::vector<Remote::Item>>> callback;
        void OnSuccess(const nlohmann::ordered_json& json) override;
        void OnFailure() override;
    };

    using Request = std::shared_ptr<Platform::Net::HttpRequest>;
    using TextArgs = std::vector<std::pair<std::string, std::string>>;

    // A call nobody waits for (no action, no callback) is detached: the loading dialog's abort spares
    // it. `detached` makes a call detached whatever it reports to (card-group saves and reward
    // acknowledgements, whose callers may be gone with their scenes).

    // With actions: success gets the parsed answer, failure the whole verdict.
    Platform::Routine PerformRemoteCall(Request request, std::optional<TextArgs> args,
                                        std::function<void(const nlohmann::ordered_json&)> onSuccessAction,
                                        std::function<void(const HTTPValidateResult&)> onFailureAction,
                                        bool detached = false);
    // With a callback object: args are JSON values sent as their JSON text.
    Platform::Routine PerformRemoteCall(Request request, std::optional<nlohmann::ordered_json> args,
                                        std::shared_ptr<JsonCallback> callback, bool detached = false);
    // A form POST to url whose first field is the client key.
    Platform::Routine PerformRemoteCall(const std::string& url, std::optional<nlohmann::ordered_json> args,
                                        std::shared_ptr<JsonCallback> callback, bool detached = false);

    Platform::RoutineHandle Run(Platform::Routine routine) { return StartRoutine(std::move(routine)); }
};

class AuthenticationManager : public BaseRemoteManager {
public:
    static Request GenerateLoginRequest(const std::string& username, const std::string& password);
    Platform::RoutineHandle
    MakeLoginRequest(const std::string& username, const std::string& password,
                     std::function<void(const nlohmann::ordered_json&)> onSuccessAction,
                     std::function<void(const HTTPValidateResult&)> onFailureAction);
};

class CardGroupManager : public BaseRemoteManager {
public:
    static Request GenerateUpdateCardGroupRequest(const std::string& cardGroupUUID,
                                                  const std::string& cardGroup);
    Platform::RoutineHandle
    MakeUpdateCardGroupRequest(const StandardCardGroup& cardGroup,
                               std::function<void(const nlohmann::ordered_json&)> onSuccessAction = {},
                               std::function<void(const HTTPValidateResult&)> onFailureAction = {});
    // The same from the group's UUID and its cards' text (the client data's call).
    Platform::RoutineHandle MakeUpdateCardGroupRequest(const std::string& uuid, const std::string& cardsText);
};

class RewardManager : public BaseRemoteManager {
public:
    Platform::RoutineHandle
    GetUnacknowledgedRewards(std::shared_ptr<Callback<Remote::Rewards>> clientCallback);
    Platform::RoutineHandle AcknowledgeRewards(std::shared_ptr<JsonCallback> clientCallback,
                                               const std::vector<int32_t>& rewardIds);
};

class ShopManager : public BaseRemoteManager {
public:
    Platform::RoutineHandle GetItemList(std::shared_ptr<Callback<std::vector<Remote::Item>>> clientCallback);
};

// The holder of the four managers on one kept-alive object named "GameManager": their calls go on
// after the caller's scene has closed.
class GameManager : public Platform::Component {
public:
    // Made on first use in the current runtime; null when no runtime exists.
    static GameManager* Instance();
    static void ResetInstance();

    ShopManager* shopManager = nullptr;
    AuthenticationManager* authenticationManager = nullptr;
    RewardManager* rewardManager = nullptr;
    CardGroupManager* cardGroupManager = nullptr;
};

} // namespace PalaceClient
