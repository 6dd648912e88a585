/*
 * Keeps the signed-in player's data for the whole client in one object made at first use: user
 * record, room seats, shop items, cards, card groups and icons. Server replies come in through
 * RecordUserInformation, pullData and the Reloading coroutines, which replace the cached fields;
 * the lookups by player, item or card read those caches and give a default when nothing matches.
 * The coroutines suspend while a request runs and replace a cached list only after the reply has
 * been validated and parsed. The default-group and group-name lookups find nothing until
 * ReloadingCardGroups has filled the group list.
 */
#include "client/foundation/DataCtr.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/FoundationTransport.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/crypto/Crypto.h"
#include "platform/gfx/PixelImage.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UISprite.h"

namespace PalaceClient {

using GameplayEngine::QVException;
using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;

// CheckIfEnableDebugFeaturesForUser compares these with the user's name in full, so case and
// length must match exactly.
const std::array<std::string, 4> DataCtr::AUTOMATION_USER_NAMES = {"palaceautobt1", "palaceautobt2",
                                                                   "palaceautobt3", "palaceautobt4"};

// An array of objects with one class name and its count each, the shape GetCardCount searches. The
// counts here add up to 30 cards.
const char* const DataCtr::DEFAULT_CARD_INFO_JSON =
    R"([{"MaidCard":4},{"DukeCard":4},{"PrinceCard":1},{"ConcubineCard":1},{"EunuchCard":9},)"
    R"({"BaronCard":4},{"GeneralCard":4},{"QueenCard":1},{"KingCard":1},{"DowagerCard":1}])";

namespace {

// Held by pointer so that ResetInstance can destroy the object and a later Instance call can build
// a new one, which a plain static object would not allow.
std::unique_ptr<DataCtr>& Slot() {
    static std::unique_ptr<DataCtr> data;
    return data;
}

// A field of a user record: a missing key (or one of another kind) gives the default, logged at debug.
template <class T>
T UserField(const Json& json, const char* key, T fallback) {
    // On a JSON value that is not an object, find returns end, so such a record gives the fallback
    // instead of throwing.
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) {
        QVLogger::Debug(std::string("No key ") + key + " in the user record");
        return fallback;
    }
    try {
        // Conversion between number kinds is allowed, so 3.7 read as int32_t gives 3; a text where
        // a number is wanted throws and ends in the fallback.
        return found->get<T>();
    } catch (const Json::exception&) {
        QVLogger::Debug(std::string("The key ") + key + " of the user record has another kind");
        return fallback;
    }
}

// A counter the server may send as a number or a text, kept as its decimal text.
std::string CounterField(const Json& json, const char* key) {
    // The number 12 and the text "12" both give "12"; a missing key, null or 12.5 gives "0". A
    // text is passed on unchecked, so it need not hold digits.
    auto found = json.find(key);
    if (found == json.end())
        return "0";
    if (found->is_number_integer())
        return std::to_string(found->get<int64_t>());
    if (found->is_string())
        return found->get<std::string>();
    return "0";
}

// The card class name as the data names it ("KingCard"), without the engine's namespace.
std::string ClassNameOf(const GameplayEngine::ClassicCardBaseInfo& record) {
    const std::string& full = record.mCardType;
    // Cuts after the last dot: "A.B.KingCard" gives "KingCard", and a name without a dot is
    // returned whole.
    const std::size_t dot = full.rfind('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

} // namespace

UserDataContent::UserDataContent(const std::string& uid) : RealUID(uid), UserName("NoneUser"), IfInit(1) {}

UserDataContent UserDataContent::FromJson(const Json& json) {
    UserDataContent user;
    // An integer ID is turned into text first, since UserField would reject a number read as a
    // string and leave the ID empty: 1207 becomes "1207", and a text ID goes through the second
    // branch.
    user.RealUID = json.is_object() && json.contains("uid") && json["uid"].is_number_integer()
                       ? std::to_string(json["uid"].get<int64_t>())
                       : UserField<std::string>(json, "uid", "");
    user.UserName = UserField<std::string>(json, "name", "null");
    user.UserIcon = UserField<std::string>(json, "userIcon", "");
    user.Type = UserField<std::string>(json, "type", "");
    user.Score = UserField<int32_t>(json, "score", 0);
    user.Jade = CounterField(json, "jade");
    user.Betray = CounterField(json, "betray");
    user.Token = CounterField(json, "token");
    user.Points = UserField<int32_t>(json, "point", 0);
    user.Gold = UserField<int32_t>(json, "gold", 0);
    user.ImageString = UserField<std::string>(json, "imgstring", "");
    user.IfVerified = UserField<int32_t>(json, "verified", 0);
    user.AIChatRemainingCount = UserField<int32_t>(json, "aiChatRemainingCount", 0);
    user.IfInit = 1;
    user.RegisterFlag = 0;
    return user;
}

std::string UserDataContent::UID() const {
    // In guide mode every user record answers with the same configured ID, "100" when unset, and
    // RealUID stays untouched underneath. Code that needs the account's own ID must read RealUID.
    if (DataCtr::Instance().isGuideMode)
        return ClientEnvironment::Current().Setting("HUMAN_ID", "100");
    return RealUID;
}

void UserDataContent::SetUID(const std::string& uid) {
    RealUID = uid;
    IfInit = 1;
}

RoomDataContent::RoomDataContent() = default;

RoomDataContent::RoomDataContent(int32_t state, std::string ip, int32_t port,
                                 std::array<std::optional<UserDataContent>, 4> users,
                                 std::array<RoomPlayerState, 4> states)
    : RoomState(state), RoomIP(std::move(ip)), RoomPort(port), PlayerState(states),
      UserInRoomData(std::move(users)) {}

// Static: it counts the room held by DataCtr, not the object a caller may have at hand, and takes
// a seat as filled when its state is zero or more.
int RoomDataContent::GetInRoomPlayerCount() {
    const RoomDataContent& room = DataCtr::Instance().RoomData;
    return static_cast<int>(
        std::count_if(room.PlayerState.begin(), room.PlayerState.end(), [](int s) { return s >= 0; }));
}

// Counts this object's own seats, and compares with INVALID instead of testing the sign as
// GetInRoomPlayerCount does.
int RoomDataContent::PlayerNumber() const {
    return static_cast<int>(
        std::count_if(PlayerState.begin(), PlayerState.end(), [](int s) { return s != INVALID; }));
}

void RoomDataContent::SetMyPosition(int32_t position) {
    MyPosition = position;
    QVLogger::DebugFormat("Set my position to {0}", position);
}

DataCtr::DataCtr() {
    QVLogger::Info("Init Plugins at Nimbo side");
}

DataCtr& DataCtr::Instance() {
    std::unique_ptr<DataCtr>& slot = Slot();
    if (!slot)
        slot.reset(new DataCtr());
    return *slot;
}

// References and pointers obtained from the old object dangle after this, including those a
// suspended coroutine holds; the next Instance call starts with fresh data.
void DataCtr::ResetInstance() {
    Slot().reset();
}

// Records the call as one line joined by spaces: method "open" with arguments "a" and "b" is
// stored as "open a b".
void DataCtr::MainActivityJOCall(const std::string& method, const std::vector<std::string>& arguments) {
    std::string call = method;
    for (const std::string& argument : arguments)
        call += " " + argument;
    mActivityCalls.push_back(call);
}

void DataCtr::SetUserProgress(int32_t progress) {
    // A send needs a stored progress of zero or more and a different new value: going from -1 to 5
    // or from 5 to 5 only stores, going from 5 to 6 also sends 6.
    if (mUserProgress >= 0 && progress != mUserProgress) {
        try {
            IFoundationTransport& transport = FoundationTransport();
            transport.Send(transport.SetUserProgressRequest(progress));
        } catch (const std::exception& error) {
            QVLogger::Error(std::string("The progress could not be sent: ") + error.what());
        }
    }
    // Stored even when the send failed, so the local value follows the caller and a repeat of the
    // same number sends nothing.
    mUserProgress = progress;
}

// Missing required parts throw, and the single catch turns them into false. Steps already taken
// stand: a reply with a good user record but no client key returns false with UserData and
// UserType replaced and ClientKey unchanged.
bool DataCtr::RecordUserInformation(const Json& reply) {
    try {
        if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) {
            throw std::runtime_error("the reply has no user record");
        }
        const Json& data = reply["data"];
        if (!data.contains("verified") || !data["verified"].is_number_integer()) {
            throw std::runtime_error("the user record has no verified flag");
        }
        // Only the value 1 writes the setting; other values leave whatever was stored before.
        // Without a settings store the step is skipped and the sign-in goes on.
        if (data["verified"].get<int64_t>() == 1) {
            if (Platform::SettingsStore* stored = ClientEnvironment::Current().mStoredSettings) {
                stored->SetString("ifverified", "YES");
            }
        }
        UserData = UserDataContent::FromJson(data);
        UserType = UserData.Type;
        if (!reply.contains("clientkey") || !reply["clientkey"].is_string())
            throw std::runtime_error("the reply has no client key");
        ClientKey = reply["clientkey"].get<std::string>();
        // The token is optional: without it the diagnostics side is not called, and the record
        // still succeeds.
        if (reply.contains("slackKey") && reply["slackKey"].is_string()) {
            CallsOut().SetDiagnosticsToken(reply["slackKey"].get<std::string>());
        }
        VipScore = data.contains("vipscore") && data["vipscore"].is_number_integer()
                       ? data["vipscore"].get<int32_t>()
                       : 0;
        // Goes through SetUserProgress instead of a plain assignment, so its comparison with the
        // stored value applies here too; a missing progress counts as 0.
        SetUserProgress(data.contains("progress") && data["progress"].is_number_integer()
                            ? data["progress"].get<int32_t>()
                            : 0);
        CheckIfEnableDebugFeaturesForUser(UserData);
        return true;
    } catch (const std::exception& error) {
        QVLogger::Info(std::string("Error when record user information: ") + error.what());
        return false;
    }
}

void DataCtr::CheckIfEnableDebugFeaturesForUser(const UserDataContent& user) {
    // Assigned in both directions, so a later user with an ordinary name clears the flag an
    // automation user had set.
    AutoMataInRoom = std::find(AUTOMATION_USER_NAMES.begin(), AUTOMATION_USER_NAMES.end(), user.UserName) !=
                     AUTOMATION_USER_NAMES.end();
}

void DataCtr::pullData() {
    // The action captures nothing and looks the instance up when the list arrives, so it stays
    // valid across a ResetInstance. When the fetch fails, the item map keeps its earlier contents.
    CallsOut().GetItemList([](const std::vector<Item>& items) { DataCtr::Instance().AddItems(items); });
}

void DataCtr::AddItems(const std::vector<Item>& items) {
    // The new list replaces the old one entirely, so items absent from it disappear. If an ID
    // occurs twice, the later item wins.
    itemMap.clear();
    for (const Item& item : items)
        itemMap[item.itemID] = item;
}

// Gives -1 both for an unknown item and for one without a point price; 0 is a real price, so
// callers must test for a negative result.
int64_t DataCtr::GetItemPrice(int32_t itemId) const {
    auto item = itemMap.find(itemId);
    if (item == itemMap.end())
        return -1;
    auto point = item->second.price.find("point");
    return point == item->second.price.end() ? -1 : point->second;
}

int32_t DataCtr::GetCardCount(const std::string& cardClass) const {
    // The false argument makes a malformed text yield a discarded value instead of an exception;
    // that is not an array, so the count becomes 0.
    const Json composition = Json::parse(cardInfoJson, nullptr, false);
    if (!composition.is_array())
        return 0;
    for (const Json& entry : composition) {
        // The first entry with the class name and an integer count wins. With the default
        // composition "EunuchCard" gives 9 and an unlisted name gives 0.
        if (entry.is_object() && entry.contains(cardClass) && entry[cardClass].is_number_integer()) {
            return entry[cardClass].get<int32_t>();
        }
    }
    return 0;
}

std::string DataCtr::GetPlayerNameByUID(const std::string& uid) const {
    // In guide mode the seats are not searched at all; a player the word parser has no name for
    // gets an empty text, not the ID.
    if (isGuideMode)
        return WordParser::Instance().GetPlayerNameInReplayMode(uid).value_or("");
    for (const auto& user : RoomData.UserInRoomData) {
        if (user && user->UID() == uid)
            return user->UserName;
    }
    return uid;
}

// Works like GetPlayerNameByUID, except that an ID found in no seat gives an empty text, because
// an ID would be no usable icon address.
std::string DataCtr::GetPlayerIconByUID(const std::string& uid) const {
    if (isGuideMode)
        return WordParser::Instance().GetPlayerIconByUIDInVSScene(uid);
    for (const auto& user : RoomData.UserInRoomData) {
        if (user && user->UID() == uid)
            return user->UserIcon;
    }
    return std::string();
}

std::string DataCtr::GetPlayerIconImageStringByUID(const std::string& uid) const {
    for (const auto& user : RoomData.UserInRoomData) {
        if (user && user->UID() == uid)
            return user->ImageString;
    }
    return std::string();
}

// The results are zero-based positions in the cached group list, in ascending order, and fit
// GetCardGroupName directly. They lose their meaning once the list is reloaded.
std::vector<int> DataCtr::GetCardUsedGroups(const std::string& cardUuid) const {
    std::vector<int> indices;
    if (!CurrentStandardGroupList)
        return indices;
    for (std::size_t i = 0; i < CurrentStandardGroupList->size(); ++i) {
        if ((*CurrentStandardGroupList)[i].Cards.HasCard(cardUuid))
            indices.push_back(static_cast<int>(i));
    }
    return indices;
}

std::string DataCtr::GetCardGroupName(int index) const {
    if (!CurrentStandardGroupList || index < 0 ||
        index >= static_cast<int>(CurrentStandardGroupList->size())) {
        return std::string();
    }
    // The list counts from 0 and the name from 1, so index 0 asks for the name with number 1.
    return (*CurrentStandardGroupList)[index].GetCardGroupName(index + 1);
}

// The pointer leads into the cached group list, which ReloadingCardGroups replaces, so use it at
// once and do not keep it across a co_await. If several groups are marked as default, the first
// one is taken.
const StandardCardGroup* DataCtr::GetDefaultCardGroup() {
    const auto& groups = Instance().CurrentStandardGroupList;
    if (!groups)
        return nullptr;
    QVLogger::Info("Get the default group of cards");
    for (const StandardCardGroup& group : *groups) {
        if (group.Cards.isDefaultSet)
            return &group;
    }
    return nullptr;
}

int DataCtr::GetDefaultCardSetType() {
    const StandardCardGroup* group = GetDefaultCardGroup();
    return group ? group->Cards.cardSetType : -1;
}

std::optional<Json> DataCtr::ContructPlayersCardCollectionList(bool isComputer) {
    if (isComputer) {
        QVLogger::Info("AI player, no need to get collection cards");
        return std::nullopt;
    }
    QVLogger::Info("Get user collect cards");
    const StandardCardGroup* group = GetDefaultCardGroup();
    if (!group) {
        QVLogger::Info("No default card collection group");
        return std::nullopt;
    }
    PlayerCardCollectionList summary;
    // Both calls below add to the same summary, so a class found among lead and other cards shares
    // one entry. KingCard, DukeCard, KingCard gives KingCard with 2 and DukeCard with 1, in order
    // of first appearance; the level is that of the first card seen.
    const auto add = [&](const std::vector<CardDataContent>& cards) {
        for (const CardDataContent& card : cards) {
            const GameplayEngine::ClassicCardBaseInfo* record = card.GetCardBaseInfo();
            // A card without base information has no class name to count under, so it is left out.
            if (!record)
                continue;
            const std::string type = ClassNameOf(*record);
            auto entry =
                std::find_if(summary.PlayerCardCollection.begin(), summary.PlayerCardCollection.end(),
                             [&](const SinglePlayerCardCollection& e) { return e.Type == type; });
            if (entry != summary.PlayerCardCollection.end()) {
                ++entry->Count;
            } else {
                summary.PlayerCardCollection.push_back({type, record->mLevel, 1});
            }
        }
    };
    QVLogger::Info("Get leader cards");
    add(group->Cards.mandatoryCards.GetAllLeadCardContents());
    QVLogger::Info("Get other cards");
    add(group->Cards.GetAllOtherCardContents());
    // The summary passes through its own JSON text, so the array has the same keys as the
    // serialised form. The element is copied into the result before the temporary document is
    // destroyed.
    return Json::parse(summary.JsonToString())["PlayerCardCollection"];
}

Platform::Routine DataCtr::ReloadingCardDetails(std::function<void()> onSuccess) {
    auto request = FoundationTransport().CardInfoByIdListRequest({});
    co_await FoundationTransport().Execute(request);
    const TransportVerdict verdict = FoundationTransport().Validate(*request);
    // Fetched after the wait, so the reply goes to the instance that exists now and not to one
    // that was reset meanwhile.
    DataCtr& data = Instance();
    if (!verdict.mIsValid) {
        QVLogger::Error("Error happens in ReloadingCardDetails");
        co_return;
    }
    // The reply is parsed into locals and moved to the caches at the end, so a failed request or
    // an unreadable reply leaves all three old caches as they were and onSuccess is not called.
    CardListInformation list;
    try {
        list = CardListInformation::CreateFromJSON(verdict.mResponseAsString);
    } catch (const std::exception& error) {
        QVLogger::Error("Error happens in ReloadingCardDetails");
        co_return;
    }
    std::vector<std::string> ids;
    std::map<std::string, int32_t> counts;
    for (const CardDataContent& card : list.data) {
        if (card.UUID)
            ids.push_back(*card.UUID);
        // Cards are counted by class whether or not they carry a UUID; the ID list takes only
        // those that do.
        if (const GameplayEngine::ClassicCardBaseInfo* record = card.GetCardBaseInfo())
            ++counts[ClassNameOf(*record)];
    }
    std::sort(ids.begin(), ids.end());
    // The size must be read before the next line moves the list away.
    QVLogger::InfoFormat("Get Full Card List {0}", static_cast<int64_t>(list.data.size()));
    data.CurrentCardListInformation = std::move(list);
    data.CurrentCachedCardIdList = std::move(ids);
    data.CardTypeCountDict = std::move(counts);
    if (onSuccess)
        onSuccess();
}

Platform::Routine DataCtr::ReloadingCardGroups(MultiParamDelegate followUp,
                                               std::vector<std::string> arguments) {
    DataCtr& data = Instance();
    // Cleared before the request and set again only after a good parse. While the request runs, or
    // after a failure, the old list can still be read but the flag tells that it is not current.
    data.IsCurrentStandardGroupCached = false;
    auto request = FoundationTransport().CardGroupsRequest();
    co_await FoundationTransport().Execute(request);
    const TransportVerdict verdict = FoundationTransport().Validate(*request);
    if (!verdict.mIsValid) {
        QVLogger::Error("Error happens in ReloadingCardGroups");
        co_return;
    }
    try {
        data.CurrentStandardGroupList = GetCardGroupResponse::CreateFromJSON(verdict.mResponseAsString).data;
    } catch (const std::exception&) {
        QVLogger::Error("Error happens in ReloadingCardGroups");
        co_return;
    }
    data.IsCurrentStandardGroupCached = true;
    // Runs after the list and the flag are both set, because CreateFirstCardGroup's action works
    // on the freshly loaded list.
    if (followUp)
        followUp(arguments);
}

// Activates card groups on the server, reloads the list, then puts the given group in place of the
// single one found there. A failed activation or reload ends the chain without an update request.
Platform::Routine DataCtr::CreateFirstCardGroup(StandardCardGroup group) {
    auto request = FoundationTransport().ActivateCardGroupRequest();
    co_await FoundationTransport().Execute(request);
    if (!FoundationTransport().Validate(*request).mIsValid)
        co_return;
    std::vector<std::string> arguments;
    // A follow-up receives only texts, so the group travels as JSON and is rebuilt from it after
    // the reload.
    arguments.push_back(group.SaveToString());
    MultiParamDelegate followUp = [](const std::vector<std::string>& given) {
        if (!given.empty())
            Instance().UpdateFirstCardGroup(StandardCardGroup::CreateFromJSON(given.front()));
    };
    co_await Instance().ReloadingCardGroups(std::move(followUp), std::move(arguments));
}

bool DataCtr::UpdateFirstCardGroup(StandardCardGroup group) {
    const bool exactlyOne = CurrentStandardGroupList && CurrentStandardGroupList->size() == 1;
    QVException::ASSERT(exactlyOne, "UpdateFirstCardGroup expects exactly one cached card group");
    // Without exactly one cached group there is no group to take the place of; going on would read a
    // group that is not there.
    if (!exactlyOne)
        return false;
    // The update request names its group by UUID, so the cached UUID is taken over before the
    // cached entry is overwritten. With cached "a" and given "b", the new cards are stored and
    // sent under "a".
    group.UUID = CurrentStandardGroupList->front().UUID;
    CurrentStandardGroupList->front() = group;
    QVLogger::Info("Successfully added 1st card group " + group.UUID);
    CallsOut().MakeUpdateCardGroupRequest(group.UUID, group.Cards.SaveToString());
    return true;
}

// Only an address that ends in "/132" is changed: "pic/132" becomes "pic/0", while "pic/46" and
// "pic/132/x" come back as they are.
std::string DataCtr::IconAddressOf(const std::string& address) {
    const std::string suffix = "/132";
    if (address.size() < suffix.size() ||
        address.compare(address.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return address;
    }
    QVLogger::Info(address + " is in a wrong size");
    std::string changed = address;
    std::size_t at = 0;
    while ((at = changed.find(suffix, at)) != std::string::npos) {
        changed.replace(at, suffix.size(), "/0");
        // Steps past the two characters of "/0" just written. In "a/132/132" the first hit at 1
        // gives "a/0/132", the search goes on at 3, and the result is "a/0/0".
        at += 2;
    }
    QVLogger::Info("Change the size of icon. " + changed);
    return changed;
}

bool DataCtr::StoreIcon(const std::string& address, const std::string& pictureBytes) {
    // Checked before decoding, so an oversized picture costs no decoding work; exactly
    // MAX_ICON_BYTES is still accepted.
    if (pictureBytes.size() > MAX_ICON_BYTES) {
        QVLogger::Error("Fail to download the icon: " + address + " (the picture is too large)");
        return false;
    }
    std::optional<Platform::Gfx::PixelImage> image =
        Platform::Gfx::PixelImage::Decode(std::vector<uint8_t>(pictureBytes.begin(), pictureBytes.end()));
    if (!image || image->Empty()) {
        QVLogger::Error("Fail to download the icon: " + address + " (not a picture)");
        return false;
    }
    // The first picture stored for an address stays. A later one is decoded and then dropped, and
    // the call still returns true because a picture is available.
    if (!urlIconTexture.count(address)) {
        urlIconTexture[address] =
            std::make_shared<Platform::Gfx::PixelImage>(LoadCtr::RectangleToCircle(*image));
    }
    return true;
}

// The texts are taken by value because a coroutine outlives the call that started it, and
// references could dangle during the download. On failure the routine ends without calling
// onShown.
Platform::Routine
DataCtr::LoadIconFromURL(std::string address, std::string imageString,
                         std::function<void(std::shared_ptr<const Platform::Gfx::PixelImage>)> onShown) {
    DataCtr& data = Instance();
    if (!imageString.empty()) {
        std::optional<std::string> bytes = Platform::Crypto::Base64Decode(imageString);
        // A picture sent inline is stored under the address exactly as given; only the download
        // branch rewrites it through IconAddressOf first.
        if (!bytes || !data.StoreIcon(address, *bytes))
            co_return;
    } else {
        address = IconAddressOf(address);
        if (data.urlIconTexture.count(address)) {
            QVLogger::Info("Found cached icon: " + address);
        } else {
            QVLogger::Info("Download icon from the URL: " + address);
            auto request = Platform::Net::HttpRequest::Get(address);
            co_await FoundationTransport().Execute(request);
            QVLogger::Info("Finish downloading icon from the URL: " + address +
                           ". Status: " + Platform::Net::RequestStateName(request->State()));
            // A finished transfer can still carry an error status such as 404, so both the state
            // and the 200 to 299 range are tested.
            const bool success = request->State() == Platform::Net::RequestState::Finished &&
                                 request->Response().StatusCode >= 200 &&
                                 request->Response().StatusCode <= 299;
            if (!success) {
                QVLogger::Error("Fail to download the icon: " + address);
                QVLogger::Error(request->ErrorText());
                co_return;
            }
            if (!data.StoreIcon(address, request->Response().Body))
                co_return;
        }
    }
    auto cached = data.urlIconTexture.find(address);
    // Cached, inline and downloaded icons all meet here. The receiver gets a shared pointer, so
    // its picture survives even if the cache entry goes.
    if (cached != data.urlIconTexture.end() && onShown)
        onShown(cached->second);
}

Platform::Routine DataCtr::LoadIconFromURL(std::string address, std::weak_ptr<Platform::SceneObject> target,
                                           float width, float height, Platform::Vec3 scale,
                                           std::weak_ptr<Platform::SceneObject> placeholder,
                                           std::string imageString, int size) {
    (void)size;
    std::shared_ptr<const Platform::Gfx::PixelImage> shown;
    // Capturing the local by reference works because this routine stays suspended, with its frame
    // alive, until the inner one has ended. If the inner one fails, the pointer stays null.
    co_await LoadIconFromURL(
        std::move(address), std::move(imageString),
        [&shown](std::shared_ptr<const Platform::Gfx::PixelImage> icon) { shown = std::move(icon); });
    // Locked only after the wait: the weak pointer does not keep the scene object alive during a
    // download, and one destroyed meanwhile is simply skipped.
    std::shared_ptr<Platform::SceneObject> view = target.lock();
    if (!shown || !view)
        co_return;
    auto* picture = view->GetComponent<Platform::UI::UITexture>();
    if (picture == nullptr) {
        QVLogger::Error("LoadIconFromURL: " + view->Name() + " has no picture widget");
        co_return;
    }
    picture->mPicture.clear();
    picture->SetImage(*shown);
    picture->SetSize(width, height);
    view->SetLocalScale(scale);
    // The placeholder is optional; an empty or expired pointer is passed over and the icon is
    // shown all the same.
    if (std::shared_ptr<Platform::SceneObject> mark = placeholder.lock())
        mark->SetActive(false);
    view->SetActive(true);
}

} // namespace PalaceClient
