/*
 * Sends the client's REST calls as coroutines and turns their answers into typed records. A
 * manager builds a request or picks a URL, PerformRemoteCall adds the fields and time limits,
 * awaits the shared sender, has the validator judge the finished request and reports to actions or
 * to a callback object. For rewards and shop items a wrapping callback maps the JSON first and
 * passes on either a whole record or a failure. The managers hang on one GameManager object, so a
 * call can outlast the scene that started it.
 */
#include "client/net/RemoteManagers.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "client/foundation/CardRecords.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/KeptComponent.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

using Json = nlohmann::ordered_json;
using GameplayEngine::QVLogger;

namespace Remote {
namespace {
// Reads a key into a field when present; false when the value does not fit the field's type.
template <class T>
bool Read(const Json& json, const char* key, T& field) {
    // An absent key and an explicit null are treated alike: the field keeps its default and the
    // read counts as good.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return true;
    try {
        // The conversion finishes before the assignment, so a value of the wrong kind, such as the
        // text "5" for an int32_t, throws and leaves the field as it was.
        field = it->get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

std::optional<ItemConversion> MapConversion(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    ItemConversion c;
    // The chain stops at the first ill-fitting key. The half-filled record is then dropped, so
    // callers see a complete conversion or none.
    const bool ok = Read(json, "conversionID", c.conversionID) &&
                    Read(json, "outputItemID", c.outputItemID) && Read(json, "inputItems", c.inputItems) &&
                    Read(json, "outputQuantity", c.outputQuantity) && Read(json, "type", c.type) &&
                    Read(json, "description", c.description) && Read(json, "limit", c.limit) &&
                    Read(json, "active", c.active);
    if (!ok)
        return std::nullopt;
    return c;
}
} // namespace

// Narrows the record to what the client data keeps. Name, description, type and limit are left
// behind, and of a conversion only the id, the inputs and the output quantity go over, in the
// order the aggregate initialiser lists them.
PalaceClient::Item Item::ToClientItem() const {
    PalaceClient::Item item;
    item.itemID = itemID;
    for (const auto& [currency, amount] : price)
        item.price[currency] = amount;
    item.active = active;
    for (const ItemConversion& conversion : conversions)
        item.conversions.push_back(
            {conversion.conversionID, conversion.inputItems, conversion.outputQuantity});
    return item;
}

std::optional<Item> MapItem(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    Item item;
    const bool ok = Read(json, "itemID", item.itemID) && Read(json, "name", item.name) &&
                    Read(json, "description", item.description) && Read(json, "type", item.type) &&
                    Read(json, "limit", item.limit) && Read(json, "price", item.price) &&
                    Read(json, "active", item.active);
    if (!ok)
        return std::nullopt;
    // Conversions are read by hand because their entries are objects with a mapping of their own.
    // An absent or null list means an item without conversions, while a value that is not an array
    // fails the item.
    if (const auto it = json.find("conversions"); it != json.end() && !it->is_null()) {
        if (!it->is_array())
            return std::nullopt;
        for (const Json& entry : *it) {
            std::optional<ItemConversion> conversion = MapConversion(entry);
            // One bad conversion fails the whole item, and through ItemListCallback the whole
            // list, so a shop entry is not shown with some of its conversions silently gone.
            if (!conversion)
                return std::nullopt;
            item.conversions.push_back(std::move(*conversion));
        }
    }
    return item;
}

// An empty object maps to empty rewards and counts as success; a payload that is not an object
// does not.
std::optional<Rewards> MapRewards(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    Rewards rewards;
    if (!Read(json, "rewardIds", rewards.rewardIds) || !Read(json, "items", rewards.items))
        return std::nullopt;
    return rewards;
}

std::string ToText(const Rewards& rewards) {
    // Each inner pair starts with a string, so the JSON library builds an object, not an array,
    // and the ordered type keeps rewardIds first: id 3 with two of "x" gives
    // {"rewardIds":[3],"items":{"x":2}}.
    return Json{{"rewardIds", rewards.rewardIds}, {"items", rewards.items}}.dump();
}

} // namespace Remote

// ---- callbacks

void BaseRemoteManager::RewardsCallback::OnSuccess(const Json& json) {
    // The base runs its own onSuccessAction, if one is set, with the raw answer before any
    // mapping, so that action fires even when the payload then proves unusable and the wrapped
    // callback gets OnFailure.
    JsonCallback::OnSuccess(json);
    std::optional<Remote::Rewards> rewards;
    // The key must be tested first: json is const, and operator[] on a const object must not be
    // used with a missing key.
    if (json.is_object() && json.contains("payload"))
        rewards = Remote::MapRewards(json["payload"]);
    if (!rewards) {
        // An answer that does not carry the record is a failure of the call: exactly one report.
        QVLogger::Error("The rewards answer has no usable payload");
        if (callback)
            callback->OnFailure();
        return;
    }
    QVLogger::Info(Remote::ToText(*rewards));
    if (callback)
        callback->OnSuccess(*rewards);
}

void BaseRemoteManager::RewardsCallback::OnFailure() {
    JsonCallback::OnFailure();
    if (callback)
        callback->OnFailure();
}

void BaseRemoteManager::ItemListCallback::OnSuccess(const Json& json) {
    JsonCallback::OnSuccess(json);
    std::optional<std::vector<Remote::Item>> items;
    if (json.is_object() && json.contains("array") && json["array"].is_array()) {
        // Makes an empty list that is distinct from no list: an empty array is reported as success
        // with zero items.
        items.emplace();
        for (const Json& entry : json["array"]) {
            std::optional<Remote::Item> item = Remote::MapItem(entry);
            if (!item) {
                // Drops the items already mapped too. With three entries and a bad second one, the
                // caller gets one failure, not a list of one.
                items.reset();
                break;
            }
            items->push_back(std::move(*item));
        }
    }
    if (!items) {
        QVLogger::Error("The item list answer has no usable array");
        if (callback)
            callback->OnFailure();
        return;
    }
    QVLogger::Info("Item list of " + std::to_string(items->size()) + " items");
    if (callback)
        callback->OnSuccess(*items);
}

// Reached when the call itself failed. An answer that arrived but could not be mapped takes the
// failure branch of OnSuccess instead, so the wrapped callback is told once either way.
void BaseRemoteManager::ItemListCallback::OnFailure() {
    JsonCallback::OnFailure();
    if (callback)
        callback->OnFailure();
}

// ---- the base calls

Platform::Routine BaseRemoteManager::PerformRemoteCall(
    Request request, std::optional<TextArgs> args, std::function<void(const Json&)> onSuccessAction,
    std::function<void(const HTTPValidateResult&)> onFailureAction, bool detached) {
    // The request is a by-value shared pointer, so the coroutine keeps it alive across the wait
    // and can still read it afterwards. The args are added behind the fields the request already
    // has.
    QVLogger::Info("Base remote call manager performs remote call", "DEFAULT");
    if (args) {
        for (const auto& [name, value] : *args)
            request->AddField(name, value);
    }
    // The limits are doubles cut to whole seconds: 5 stays 5, but 2.5 would become 2.
    request->SetConnectTimeout(std::chrono::seconds(static_cast<int>(ConnectionTimeout)));
    request->SetRequestTimeout(std::chrono::seconds(static_cast<int>(RequestTimeout)));
    // A call without actions (a card-group save) has nobody waiting for it: an abort spares it.
    const auto waiter = (detached || (!onSuccessAction && !onFailureAction))
                            ? HTTPRequestDoll::Waiter::Nobody
                            : HTTPRequestDoll::Waiter::Caller;
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request, waiter);
    // Must follow the wait, because the verdict is drawn from the finished request.
    const HTTPValidateResult result = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    // A valid answer without parsed JSON reaches the action as a null JSON value, so actions must
    // check the kind before reading keys. A failure without a failure action ends here unreported.
    if (result.IsValid()) {
        if (onSuccessAction)
            onSuccessAction(result.ResponseJson() ? *result.ResponseJson() : Json());
    } else if (onFailureAction) {
        onFailureAction(result);
    }
}

Platform::Routine BaseRemoteManager::PerformRemoteCall(Request request, std::optional<Json> args,
                                                       std::shared_ptr<JsonCallback> callback,
                                                       bool detached) {
    QVLogger::Debug("Perform remote call");
    // Args that are not a JSON object have no field names and are ignored. Strings are sent bare,
    // without the quotes dump would add, and other values as JSON text: the list of 3 and 4
    // becomes the field text [3,4].
    if (args && args->is_object()) {
        for (const auto& [name, value] : args->items())
            request->AddField(name, value.is_string() ? value.get<std::string>() : value.dump());
    }
    request->SetConnectTimeout(std::chrono::seconds(static_cast<int>(ConnectionTimeout)));
    request->SetRequestTimeout(std::chrono::seconds(static_cast<int>(RequestTimeout)));
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(
        request, (detached || !callback) ? HTTPRequestDoll::Waiter::Nobody : HTTPRequestDoll::Waiter::Caller);
    // Judged before the callback is tested, so the validator also sees the answers of calls that
    // report to nobody.
    const HTTPValidateResult result = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    if (!callback)
        co_return;
    // Exactly one of the two methods is called. Unlike the overload with actions, this one passes
    // no verdict along with a failure.
    if (result.IsValid())
        callback->OnSuccess(result.ResponseJson() ? *result.ResponseJson() : Json());
    else
        callback->OnFailure();
}

// This overload is a plain function, not a coroutine: url and the client key are read at once,
// before the routine is handed back, so the referenced string need not outlive the call.
Platform::Routine BaseRemoteManager::PerformRemoteCall(const std::string& url, std::optional<Json> args,
                                                       std::shared_ptr<JsonCallback> callback,
                                                       bool detached) {
    Request request = Platform::Net::HttpRequest::Post(url);
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    return PerformRemoteCall(std::move(request), std::move(args), std::move(callback), detached);
}

// ---- managers

BaseRemoteManager::Request AuthenticationManager::GenerateLoginRequest(const std::string& username,
                                                                       const std::string& password) {
    // Unlike the other requests built here, this one carries no clientKey. The password field
    // holds the result of GetMD5, not the typed text.
    Request request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("login"));
    request->AddField("email", username);
    request->AddField("password", HTTPRequestGenerator::GetMD5(password));
    request->AddField("device", "android");
    request->AddField("clientVersion", WordParser::Instance().VersionString());
    return request;
}

Platform::RoutineHandle
AuthenticationManager::MakeLoginRequest(const std::string& username, const std::string& password,
                                        std::function<void(const Json&)> onSuccessAction,
                                        std::function<void(const HTTPValidateResult&)> onFailureAction) {
    QVLogger::Info("Authentication manager starts to make login request");
    return Run(PerformRemoteCall(GenerateLoginRequest(username, password), std::nullopt,
                                 std::move(onSuccessAction), std::move(onFailureAction)));
}

BaseRemoteManager::Request CardGroupManager::GenerateUpdateCardGroupRequest(const std::string& cardGroupUUID,
                                                                            const std::string& cardGroup) {
    Request request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl("updatecardgroup"));
    request->AddField("clientKey", DataCtr::Instance().ClientKey);
    request->AddField("UUID", cardGroupUUID);
    request->AddField("cardGroup", cardGroup);
    return request;
}

Platform::RoutineHandle
CardGroupManager::MakeUpdateCardGroupRequest(const StandardCardGroup& cardGroup,
                                             std::function<void(const Json&)> onSuccessAction,
                                             std::function<void(const HTTPValidateResult&)> onFailureAction) {
    // The cards become text before the routine is created, so the save carries the group as it is
    // at this call, whatever the caller changes later.
    const std::string text = cardGroup.Cards.SaveToString();
    QVLogger::Info("Card group manager starts to make update card group request");
    QVLogger::Info(text);
    // A save is spared by the loading dialog's abort, whatever it reports to: aborting it lost the save.
    return Run(PerformRemoteCall(GenerateUpdateCardGroupRequest(cardGroup.UUID, text), std::nullopt,
                                 std::move(onSuccessAction), std::move(onFailureAction), true));
}

Platform::RoutineHandle CardGroupManager::MakeUpdateCardGroupRequest(const std::string& uuid,
                                                                     const std::string& cardsText) {
    QVLogger::Info("Card group manager starts to make update card group request");
    QVLogger::Info(cardsText);
    // Five arguments select the overload with actions. Both actions are empty, so the outcome of
    // this save is reported to nobody.
    return Run(
        PerformRemoteCall(GenerateUpdateCardGroupRequest(uuid, cardsText), std::nullopt, {}, {}, true));
}

Platform::RoutineHandle
RewardManager::GetUnacknowledgedRewards(std::shared_ptr<Callback<Remote::Rewards>> clientCallback) {
    // The wrapper shares ownership of the client's callback until the answer comes. It is never
    // null itself, so even with a null clientCallback the call counts as one with a waiter, and
    // the wrapper does the null check.
    auto wrapped = std::make_shared<RewardsCallback>(std::move(clientCallback));
    return Run(
        PerformRemoteCall(WordParser::Instance().getUrl("getUnacknowledgedRewards"), std::nullopt, wrapped));
}

Platform::RoutineHandle RewardManager::AcknowledgeRewards(std::shared_ptr<JsonCallback> clientCallback,
                                                          const std::vector<int32_t>& rewardIds) {
    Json args = Json::object();
    // The ids travel as one form field holding a JSON array; an empty vector is sent as []. The
    // callback goes in unwrapped and receives the raw answer.
    args["rewardIds"] = rewardIds;
    // The acknowledging dialog is gone by the time the answer comes: the abort spares it.
    return Run(PerformRemoteCall(WordParser::Instance().getUrl("acknowledgeRewards"), args,
                                 std::move(clientCallback), true));
}

Platform::RoutineHandle
ShopManager::GetItemList(std::shared_ptr<Callback<std::vector<Remote::Item>>> clientCallback) {
    QVLogger::Info("Shop manager starts to get item list");
    // Works like the wrapper for rewards, but the list is expected under "array", not "payload".
    auto wrapped = std::make_shared<ItemListCallback>(std::move(clientCallback));
    return Run(
        PerformRemoteCall(WordParser::Instance().getUrl("marketplaceGetItemList"), std::nullopt, wrapped));
}

// ---- the holder

namespace {
KeptComponent<GameManager>& Kept() {
    // The four managers sit beside the holder, in this order, and are reached through its fields.
    static KeptComponent<GameManager> kept(
        "GameManager", [](Platform::SceneObject& object, GameManager& manager) {
            // The holder's fields start as null and are filled nowhere else in this code, so a new
            // manager needs both a field and a line here.
            manager.shopManager = object.AddComponent<ShopManager>();
            manager.authenticationManager = object.AddComponent<AuthenticationManager>();
            manager.rewardManager = object.AddComponent<RewardManager>();
            manager.cardGroupManager = object.AddComponent<CardGroupManager>();
        });
    return kept;
}
} // namespace

GameManager* GameManager::Instance() {
    return Kept().Get();
}

void GameManager::ResetInstance() {
    Kept().Reset();
}

} // namespace PalaceClient
