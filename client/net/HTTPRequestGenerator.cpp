/*
 * Builds the REST requests of the client without sending them. Each public builder takes a URL by
 * name, sets the timeouts and adds the form fields its endpoint reads; sending and waiting are
 * left to the caller. Small helpers stack the common fields: Post gives an empty request, KeyOnly
 * adds the client key, and KeyAndUid and KeyAndCardList add one field more. The key and the user
 * ids are read from DataCtr when a request is built, so sign-in data must be in place before a
 * builder that uses them is called. Field names are part of the server's contract, including their
 * differing upper and lower case.
 */
#include "client/net/HTTPRequestGenerator.h"

#include <chrono>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/QVLogger.h"
#include "platform/crypto/Crypto.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

namespace {
using Request = HTTPRequestGenerator::Request;

// The name is looked up through WordParser, so it must match an entry there exactly. Unless a
// caller asks for other values, a request has 5 seconds to connect and 30 seconds in which to
// complete.
Request Post(const std::string& requestName, int connectTimeout = 5, int requestTimeout = 30) {
    auto request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl(requestName));
    return HTTPRequestGenerator::ApplyBWTimeoutSettingsToRequest(request, connectTimeout, requestTimeout);
}

// Read again for each request and not kept here, so a key that changes at sign-in is used from the
// next request on.
const std::string& ClientKey() {
    return DataCtr::Instance().ClientKey;
}
// The room, disconnect and guest requests use this id, while the profile, history and shop
// requests use RealUid. The two are read from separate members, so swapping the helpers can change
// which id is sent.
std::string Uid() {
    return DataCtr::Instance().UserData.UID();
}
const std::string& RealUid() {
    return DataCtr::Instance().UserData.RealUID;
}
const std::string& ClientVersion() {
    return WordParser::Instance().VersionString();
}

// A request whose only field is the client key.
Request KeyOnly(const std::string& requestName) {
    // Built on Post, so it has the default timeouts. Builders add their own fields to the returned
    // request, which keeps the key the first field.
    Request request = Post(requestName);
    request->AddField("clientKey", ClientKey());
    return request;
}

// A request with the client key and the given uid under "UID".
Request KeyAndUid(const std::string& requestName, const std::string& uid) {
    Request request = KeyOnly(requestName);
    // The uid is a parameter because callers differ in which of the two ids they pass. Endpoints
    // that expect "uid" or "targetUID" add that field themselves on top of KeyOnly.
    request->AddField("UID", uid);
    return request;
}

Request KeyAndCardList(const std::string& requestName, const std::vector<std::string>& ids) {
    Request request = KeyOnly(requestName);
    // The whole list travels as one field holding a JSON array in text form, not as a repeated
    // field.
    request->AddField("cardList", HTTPRequestGenerator::GenerateCardListString(ids));
    return request;
}

Request ChatBase(const std::string& requestName, const GameplayEngine::ClassicCardBaseInfo& card) {
    Request request = KeyOnly(requestName);
    request->AddField("clientVersion", ClientVersion());
    // The division drops the last two digits of the type id, so 12345 is sent as 123. All cards
    // that share the leading digits therefore reach the same chat.
    request->AddField("typeID", std::to_string(card.mTypeID / 100));
    return request;
}
} // namespace

// The ids "a" and "b" give ["a","b"], and an empty list gives []. Ids are put between the quotes
// unchanged, so they must be plain ids without quotes or backslashes.
std::string HTTPRequestGenerator::GenerateCardListString(const std::vector<std::string>& ids) {
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The comma goes before each id but the first, so no trailing comma can appear, which JSON
        // does not allow.
        if (i > 0)
            text += ",";
        text += "\"" + ids[i] + "\"";
    }
    text += "]";
    GameplayEngine::QVLogger::Debug(text);
    return text;
}

// Both values are whole seconds. The request is changed in place and handed back, so the call can
// stand in a return statement; it must not be null.
Request HTTPRequestGenerator::ApplyBWTimeoutSettingsToRequest(Request request, int connectionTimeout,
                                                              int requestTimeout) {
    request->SetConnectTimeout(std::chrono::seconds(connectionTimeout));
    request->SetRequestTimeout(std::chrono::seconds(requestTimeout));
    return request;
}

std::string HTTPRequestGenerator::GetMD5(const std::string& password) {
    // The password is digested as ASCII: every character outside it (a whole UTF-8 sequence) is one '?'.
    std::string ascii;
    // The loop goes over bytes, not characters. For "aéb" the bytes are 61, C3, A9, 62: C3 is a
    // lead byte and gives one '?', A9 follows it and adds nothing, so "a?b" is digested. A
    // four-byte emoji likewise counts once.
    for (std::size_t i = 0; i < password.size(); ++i) {
        const auto byte = static_cast<unsigned char>(password[i]);
        if (byte < 0x80) {
            ascii += static_cast<char>(byte);
        } else if (byte >= 0xC0 || i == 0 || (static_cast<unsigned char>(password[i - 1]) < 0x80)) {
            // A lead byte marks a new character. A continuation byte counts only when no part of a
            // character stands before it, at the start or right after an ASCII byte.
            ascii += '?';
        }
        // Continuation bytes (0x80..0xBF after a lead byte) belong to the character already counted.
    }
    // Login, registration and the guest form all use this digest, so a change here would make
    // existing passwords fail. HexEncode gets a different flag here than in the device secret;
    // keep each as it is.
    return Platform::Crypto::HexEncode(Platform::Crypto::Md5(ascii), true);
}

// The two texts are joined with nothing between them, so "ab" and "12" are digested as "ab12". The
// timestamp used here must be the very text sent in the "timestamp" field, since the server can
// only repeat the calculation from that.
std::string HTTPRequestGenerator::CalculateDeivceSecret(const std::string& uuid,
                                                        const std::string& timestamp) {
    return Platform::Crypto::HexEncode(Platform::Crypto::Sha256(uuid + timestamp), false);
}

// Account and sign-in.

Request HTTPRequestGenerator::GenerateVersionCheckRequest() {
    // Built on Post, so it carries no client key and can be sent before sign-in.
    Request request = Post("versioncheck");
    request->AddField("clientVersion", ClientVersion());
    return request;
}

Request HTTPRequestGenerator::GenerateLoginRequest(const std::string& pUserName,
                                                   const std::string& pPassword) {
    Request request = Post("login");
    request->AddField("email", pUserName);
    // The digest is sent in place of the typed password. The caller passes the plain text; passing
    // a digest would hash it twice.
    request->AddField("password", GetMD5(pPassword));
    request->AddField("device", "android");
    request->AddField("clientVersion", ClientVersion());
    return request;
}

Request HTTPRequestGenerator::GenerateRegisterRequest(const std::string& pUserName,
                                                      const std::string& pPassword,
                                                      const std::string& pNickname) {
    Request request = Post("register");
    request->AddField("email", pUserName);
    request->AddField("password", GetMD5(pPassword));
    // An empty nickname is replaced by the word "random", so the field is never sent empty.
    request->AddField("username", pNickname.empty() ? std::string("random") : pNickname);
    return request;
}

Request HTTPRequestGenerator::GenerateQuickLoginCheckUUIDrequest(const std::string& deviceId) {
    Request request = Post("quicklogincheckuuid");
    // Only the device id goes out here. The login and registration builders below also send a
    // timestamp and the secret made from both.
    request->AddField("uuid", deviceId);
    return request;
}

Request HTTPRequestGenerator::GenerateQuickLoginRegisterRequst(const std::string& deviceId,
                                                               const std::string& username,
                                                               const std::string& unixTimestamp) {
    Request request = Post("quickloginregister");
    request->AddField("uuid", deviceId);
    request->AddField("name", username);
    request->AddField("timestamp", unixTimestamp);
    // In a quick registration the "password" is the device secret. It is made from the same two
    // arguments sent as "uuid" and "timestamp", so the three fields agree.
    request->AddField("password", CalculateDeivceSecret(deviceId, unixTimestamp));
    return request;
}

Request HTTPRequestGenerator::GenerateQuickLoginRequest(const std::string& deviceId,
                                                        const std::string& unixTimestamp) {
    Request request = Post("quicklogin");
    request->AddField("uuid", deviceId);
    request->AddField("timestamp", unixTimestamp);
    GameplayEngine::QVLogger::Info("Quick Login timestamp: " + unixTimestamp);
    request->AddField("device", "android");
    request->AddField("clientVersion", ClientVersion());
    // The secret must use the timestamp added above, not a new one; with two different times the
    // values would no longer match.
    request->AddField("password", CalculateDeivceSecret(deviceId, unixTimestamp));
    return request;
}

Request HTTPRequestGenerator::GenerateQuickLoginFillInformationRequest(const std::string& email,
                                                                       const std::string& password) {
    // The uid field is "uid" here, not "UID".
    Request request = KeyOnly("guestfillinfo");
    request->AddField("uid", Uid());
    request->AddField("email", email);
    // The guest is identified by the client key and uid of the current session, so both must be
    // set by then. The new password is digested just as at login, which lets it work there later.
    request->AddField("password", GetMD5(password));
    return request;
}

Request HTTPRequestGenerator::GenerateUserEmailCheckRequest(const std::string& userEmail) {
    // The field is "userEmail" here, while the login and registration requests call theirs
    // "email".
    Request request = Post("userEmailCheck");
    request->AddField("userEmail", userEmail);
    return request;
}

namespace {
Request UserIdRequest(const std::string& name, const std::string& userId, const char* device) {
    Request request = Post(name);
    request->AddField("userId", userId);
    // A null device leaves the field out altogether instead of sending it empty.
    if (device != nullptr)
        request->AddField("device", device);
    return request;
}
// The registrations of outside accounts share this shape: the provider's user id and a display
// name, without device or client key. The endpoint name alone tells the server which provider is
// meant.
Request UserIdNameRequest(const std::string& name, const std::string& userId, const std::string& userName) {
    Request request = Post(name);
    request->AddField("userId", userId);
    request->AddField("name", userName);
    return request;
}
} // namespace

Request HTTPRequestGenerator::GenerateGoogleLoginRequest(const std::string& userId) {
    return UserIdRequest("googleLogin", userId, "android");
}
Request HTTPRequestGenerator::GenerateGoogleRegisterRequest(const std::string& userId,
                                                            const std::string& userName) {
    return UserIdNameRequest("googleRegister", userId, userName);
}
Request HTTPRequestGenerator::GenerateSteamLoginRequest(const std::string& userId) {
    return UserIdRequest("steamLogin", userId, "steam");
}
Request HTTPRequestGenerator::GenerateSteamRegisterRequest(const std::string& userId,
                                                           const std::string& userName) {
    return UserIdNameRequest("steamRegister", userId, userName);
}
Request HTTPRequestGenerator::GenerateGameCenterLoginRequest(const std::string& userId) {
    return UserIdRequest("gameCenterLogin", userId, "android");
}
Request HTTPRequestGenerator::GenerateGameCenterRegisterRequest(const std::string& userId,
                                                                const std::string& userName) {
    return UserIdNameRequest("gameCenterRegister", userId, userName);
}

Request HTTPRequestGenerator::GenerateWeChatSearchRequest(const std::string& openId) {
    // Only the open id is known at this step, so neither client key nor authorisation code is
    // sent.
    Request request = Post("wechatsearch");
    request->AddField("openId", openId);
    return request;
}

Request HTTPRequestGenerator::GenerateWeChatGetUserInfoRequest(const std::string& authCode) {
    Request request = Post("wechatgetuserinfo");
    request->AddField("authCode", authCode);
    return request;
}

Request HTTPRequestGenerator::GenerateWeChatLoginRegisterRequst(const std::string& openId,
                                                                const std::string& refreshToken,
                                                                const std::string& username) {
    // The display name goes into "name" here, as in the quick registration, while the e-mail
    // registration uses "username".
    Request request = Post("wechatregister");
    request->AddField("name", username);
    request->AddField("openId", openId);
    request->AddField("refresh_token", refreshToken);
    return request;
}

Request HTTPRequestGenerator::GenerateWeChatLoginRequest(const std::string& openId,
                                                         const std::string& authCode) {
    // The authorisation code is a credential: only the open id is logged.
    GameplayEngine::QVLogger::Info("Start to generate wechat login request with openId: " + openId);
    // The time is taken from the system clock as whole seconds since the epoch, so it follows the
    // device's clock setting.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The open id decides the route. With one, the short login is used and the code is ignored;
    // with an empty one, the code is sent to the other endpoint, which gets 20 seconds to connect
    // instead of 5. The fields after the branch are the same for both.
    Request request;
    if (!openId.empty()) {
        request = Post("wechatloginopenid", 5, 30);
        request->AddField("openId", openId);
    } else {
        request = Post("wechatloginauth", 20, 30);
        request->AddField("authCode", authCode);
    }
    request->AddField("device", "android");
    request->AddField("clientVersion", ClientVersion());
    request->AddField("timestamp", std::to_string(now));
    return request;
}

Request HTTPRequestGenerator::GenerateRestoreWeChatIconRequest() {
    return KeyOnly("restorewechaticon");
}
Request HTTPRequestGenerator::GenerateCheckDisconnectRequest() {
    // This uses Uid, like the room requests further down, and not RealUid.
    return KeyAndUid("ifdisconnected", Uid());
}
Request HTTPRequestGenerator::GenerateReSendEmailRequest() {
    return KeyOnly("resendemailverify");
}

Request HTTPRequestGenerator::GenerateUTCTimestampRequest() {
    // The base address comes from the environment setting when present and from the default
    // otherwise. It bypasses WordParser, because the time service is not one of the game's own
    // endpoints.
    std::string base = ClientEnvironment::Current().Setting("UTC_TIME_URL", "http://worldclockapi.com");
    // Trailing slashes are removed because the path added below starts with one; a base ending in
    // two slashes loses both. The empty test must come first, since back() on an empty string is
    // undefined.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    auto request = Platform::Net::HttpRequest::Get(base + "/api/json/utc/now");
    // The limits are tighter than the default, 3 seconds to connect and 5 in total, so a slow time
    // service does not hold up the client for long.
    return ApplyBWTimeoutSettingsToRequest(request, 3, 5);
}

// Rooms.

Request HTTPRequestGenerator::GenerateFindQuickMatchRequest() {
    return KeyAndUid("quickmatch", Uid());
}
Request HTTPRequestGenerator::GenerateCreateRoomRequest() {
    return KeyAndUid("createroom", Uid());
}
Request HTTPRequestGenerator::GenerateJoinSpecificRoomRequest(const std::string& pRoomNumber) {
    // The room requests start from the key and Uid and then add what tells them apart, here the
    // room number, which is passed on as text without a check.
    Request request = KeyAndUid("joinroom", Uid());
    request->AddField("roomID", pRoomNumber);
    return request;
}
Request HTTPRequestGenerator::GenerateReconnectRequest() {
    return KeyAndUid("reconnect", Uid());
}
Request HTTPRequestGenerator::GenerateWaitForRoomRequest(const std::string& djangoRequestId) {
    Request request = KeyAndUid("waitforroom", Uid());
    // The id is handed over exactly as the caller received it, so it must be kept unchanged
    // between the two requests.
    request->AddField("djangoRequestID", djangoRequestId);
    return request;
}
Request HTTPRequestGenerator::GenerateRoomListRequest(int page, int pageSize) {
    Request request = KeyOnly("roominfo");
    // Page and size are sent as given, without a range check; the caller decides where counting
    // starts.
    request->AddField("page", std::to_string(page));
    request->AddField("pageSize", std::to_string(pageSize));
    return request;
}
// Collects the uids of the seated players into one array text. With "12" in seat 0, nobody in seat
// 1, "-1" in seat 2 and "34" in seat 3 the field is [12,34]. The numbers stand without quotes,
// unlike the card ids, and an empty room gives [].
Request HTTPRequestGenerator::GenerateGetRoomDataRequest() {
    const RoomDataContent& room = DataCtr::Instance().RoomData;
    std::string uids = "[";
    bool first = true;
    for (int seat = 0; seat < 4; ++seat) {
        // The order of the tests matters: the seat is checked before its entry is fetched, and the
        // entry must hold a value before the uid is read through it.
        if (!room.IsPlayerValid(seat) || !room.UserInRoomData.at(seat).has_value())
            continue;
        const std::string uid = room.UserInRoomData.at(seat)->UID();
        // A uid that is not a number is no seated user either.
        long long value = -1;
        try {
            // stoll throws when the text does not begin with a number or the number is too large.
            // Catching that here skips the one seat and keeps the request going for the others.
            value = std::stoll(uid);
        } catch (const std::exception&) {
            continue;
        }
        // The value -1 marks a seat without a real user and is left out like an empty one.
        if (value == -1)
            continue;
        if (!first)
            uids += ",";
        uids += uid;
        // Cleared only once a uid has been written. Testing the seat number instead would put a
        // comma in front when seat 0 is skipped.
        first = false;
    }
    uids += "]";
    Request request = KeyOnly("roomuserdata");
    request->AddField("UIDs", uids);
    return request;
}

// Profile, progress and results.

Request HTTPRequestGenerator::GenerateGetUserInfoRequest(const std::string& uid) {
    Request request = KeyOnly("getinfo");
    // The field is lower case "uid" and holds the id of the user asked about, so KeyAndUid, which
    // writes "UID", does not fit.
    request->AddField("uid", uid);
    return request;
}
Request HTTPRequestGenerator::GenerateGetSelfInfoRequest() {
    // The own profile has its own endpoint and goes by RealUid; GenerateGetUserInfoRequest above
    // takes whatever uid it is given.
    return KeyAndUid("refreshinfo", RealUid());
}
Request HTTPRequestGenerator::GenerateChangeUserIconRequest(const std::string& imagenum) {
    Request request = KeyOnly("postuserstaticinfo");
    // The icon is named by its number in text form and the user by the client key alone, as no uid
    // is sent.
    request->AddField("imagenum", imagenum);
    return request;
}
Request HTTPRequestGenerator::GenerateGetUserStaticDataRequest() {
    return KeyOnly("getuserstaticinfo");
}
Request HTTPRequestGenerator::GenerateCouponRedeemRequest(const std::string& couponCode) {
    Request request = KeyAndUid("couponRedeem", RealUid());
    // The code goes out as typed; whether it is valid is for the server to say.
    request->AddField("couponCode", couponCode);
    return request;
}
Request HTTPRequestGenerator::GenerateSetUserProgressRequest(int progress) {
    Request request = KeyOnly("setUserProgress");
    // Here the key alone names the user, while the story progress below also sends the uid. The
    // two counters use different endpoints and field names, so one cannot stand in for the other.
    request->AddField("newProgress", std::to_string(progress));
    return request;
}
Request HTTPRequestGenerator::GenerateUpdateStoryProgressRequest(int progress) {
    Request request = KeyAndUid("updatestoryprogress", RealUid());
    request->AddField("storyCurrentProgress", std::to_string(progress));
    return request;
}
Request HTTPRequestGenerator::GenerateGetStoryModeRecord() {
    return KeyOnly("getStoryModeRecord");
}
Request HTTPRequestGenerator::GenerateMatchHistoryRequest() {
    return KeyAndUid("matchhistory", RealUid());
}
Request HTTPRequestGenerator::GenerateMatchInfoRequest(const std::string& recordName) {
    Request request = KeyAndUid("matchinfo", RealUid());
    // The suffix is added here, so callers pass the bare name: "r1" is requested as
    // "r1-matchRecord". A name that already had the suffix would get it twice.
    request->AddField("recordName", recordName + "-matchRecord");
    return request;
}
Request HTTPRequestGenerator::UpdateUserStatsWithVSGameResult(bool bUserWin) {
    Request request = KeyAndUid("updateUserStatsWithGameResult", RealUid());
    // The result is sent as the text 1 or 0, not as true or false.
    request->AddField("userWin", bUserWin ? "1" : "0");
    return request;
}
Request HTTPRequestGenerator::UpdateUserRewardWithVSGameResult(int hpDifference,
                                                               const std::string& cardSetType) {
    GameplayEngine::QVLogger::Info("updateBattleRewardWithResult hpDiff:" + std::to_string(hpDifference) +
                                   ", cardSetType:" + cardSetType);
    Request request = KeyAndUid("updateBattleRewardWithResult", RealUid());
    // The difference keeps its sign, so -5 is sent as "-5".
    request->AddField("hpDiff", std::to_string(hpDifference));
    request->AddField("cardSetType", cardSetType);
    return request;
}
Request HTTPRequestGenerator::GenerateMetricsSyncRequest(const std::string& metrics) {
    Request request = KeyOnly("metricsSync");
    // The metrics text is passed on whole; the caller has to put it into the form the server
    // reads.
    request->AddField("metrics", metrics);
    return request;
}

// Cards and card groups.

Request HTTPRequestGenerator::GenerateGetCardListRequest() {
    return KeyOnly("getcardlist");
}
Request HTTPRequestGenerator::GenerateGetCardInfoByIdListRequest(const std::vector<std::string>& cardIds) {
    // This and the three builders below send the same fields and differ only in the endpoint, so a
    // change in KeyAndCardList affects all four.
    return KeyAndCardList("getcardinfo", cardIds);
}
Request HTTPRequestGenerator::GenerateLayoffCardRequest(const std::vector<std::string>& cardIds) {
    return KeyAndCardList("layoffcard", cardIds);
}
Request HTTPRequestGenerator::GenerateUpgradeCardRequest(const std::vector<std::string>& cardIds) {
    return KeyAndCardList("upgradecard", cardIds);
}
Request HTTPRequestGenerator::GenerateUpdateCardRequest(const std::vector<std::string>& cardIds) {
    return KeyAndCardList("updatecard", cardIds);
}
Request HTTPRequestGenerator::GenerateGetCardGroupsRequest() {
    return KeyOnly("getcardgroups");
}
Request HTTPRequestGenerator::GenerateActivateCardGroupRequest() {
    return KeyOnly("activatecardgroup");
}
Request HTTPRequestGenerator::CardLevelUpRequest(const std::string& cardUUID) {
    Request request = KeyOnly("cardlevelup");
    // One card is sent as a bare id in "cardUUID", without the brackets and quotes of the list
    // requests above.
    request->AddField("cardUUID", cardUUID);
    return request;
}
Request HTTPRequestGenerator::CardRetireRequest(const std::string& cardUUID) {
    Request request = KeyOnly("cardretire");
    request->AddField("cardUUID", cardUUID);
    return request;
}
Request HTTPRequestGenerator::GenerateGetAIUserInfoRequest() {
    return KeyOnly("getaiuserinfo");
}

// Shop and items.

Request HTTPRequestGenerator::GenerateMarketPlaceGetItemListRequest() {
    return KeyOnly("marketplacegetitemlist");
}
Request HTTPRequestGenerator::GenerateMarketPlaceBuyItemRequest(int ItemID, int amount, int currencyID) {
    Request request = KeyOnly("marketplacebuyitem");
    // The buyer's own id goes into "targetUID", so the bought items are meant for the player who
    // sends the request.
    request->AddField("targetUID", RealUid());
    request->AddField("itemID", std::to_string(ItemID));
    request->AddField("itemQuantity", std::to_string(amount));
    // The kind of currency is fixed to "point", while the id beside it comes from the caller.
    request->AddField("consumedCurrency", "point");
    request->AddField("currencyID", std::to_string(currencyID));
    return request;
}
Request HTTPRequestGenerator::GenerateGetUserBalanceRequest() {
    return KeyOnly("getuserbalance");
}
Request HTTPRequestGenerator::GenerateGetUserPackgeRequest() {
    return KeyAndUid("getuserpackage", RealUid());
}
Request HTTPRequestGenerator::GenerateGetItemBalanceRequest(int ItemID) {
    // The answer concerns a single item, so its id is added to the key and uid that the package
    // request sends alone.
    Request request = KeyAndUid("getitembalance", RealUid());
    request->AddField("itemID", std::to_string(ItemID));
    return request;
}
Request HTTPRequestGenerator::GenerateConsumePackgeItemRequest() {
    return KeyAndUid("consumepackgeitem", RealUid());
}

// Character chat.

Request HTTPRequestGenerator::AIChatGetLog(const GameplayEngine::ClassicCardBaseInfo& targetChatCard) {
    // The shared chat fields are enough to name the conversation, so nothing is added for reading
    // its log.
    return ChatBase("aichatGetLog", targetChatCard);
}
Request HTTPRequestGenerator::AIChatChat(const GameplayEngine::ClassicCardBaseInfo& targetChatCard,
                                         const std::string& userMessage) {
    Request request = ChatBase("aichat", targetChatCard);
    request->AddField("message", userMessage);
    return request;
}
Request HTTPRequestGenerator::AIChatPreset(const GameplayEngine::ClassicCardBaseInfo& targetChatCard,
                                           const std::string& presetMessage, int questionID, bool hasAnswer,
                                           const std::string& answerStr) {
    // The flag decides two things that must agree: the endpoint, and whether the "answer" field is
    // sent. Without an answer answerStr is ignored, whatever it holds; with one it is sent even
    // when empty.
    Request request = ChatBase(hasAnswer ? "aichatPreset" : "aichatPresetNoAnswer", targetChatCard);
    request->AddField("message", presetMessage);
    request->AddField("questionID", std::to_string(questionID));
    if (hasAnswer)
        request->AddField("answer", answerStr);
    return request;
}
Request HTTPRequestGenerator::ChatRechargeRequest(const std::string& /*cardUUID*/) {
    return KeyOnly("chatrecharge");
}

} // namespace PalaceClient
