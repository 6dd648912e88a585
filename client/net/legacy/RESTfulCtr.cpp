/*
 * Sends the client's account, user-record and room requests as form POSTs and turns each JSON
 * answer into shared client data, a request state and calls to screen hooks. A front-end method
 * hands over to one sender, which builds the form and gives it to a common Send together with a
 * handler for the parsed answer. Handlers write to DataCtr and the settings store, and some chain
 * on: a registration signs in, and a sign-in asks for the room to reconnect to. The senders share
 * one state, so overlapping requests overwrite each other's outcome. Completions do nothing once
 * their front end is no longer the one in place.
 */
#include "client/net/legacy/RESTfulCtr.h"

#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/KeptComponent.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/SettingsStore.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::Net::RequestState;

namespace {

// One holder for the process, built on the first call. Instance, Existing and ResetInstance all go
// through it, so they agree on which front end is current.
KeptComponent<RESTfulCtr>& Kept() {
    static KeptComponent<RESTfulCtr> kept("RESTCtr");
    return kept;
}

// The spinner, notice and scene hooks look their target up on each call instead of capturing it,
// so they do nothing while it is absent and pick up a later one.
LegacyRestHooks DefaultHooks() {
    LegacyRestHooks hooks;
    hooks.mShowWaiting = [] {
        if (LoadWaiting* spinner = LoadWaiting::Instance())
            spinner->showWaitLoading();
    };
    hooks.mHideWaiting = [] {
        if (LoadWaiting* spinner = LoadWaiting::Instance())
            spinner->hideWaitLoading();
    };
    hooks.mShowError = [](const std::string& text) {
        if (ErrorNotice* notice = ErrorNotice::Instance())
            notice->showError(text);
    };
    hooks.mLoadScene = [](int buildIndex) {
        if (Platform::Runtime* runtime = Platform::Runtime::Current())
            runtime->Scenes().LoadScene(buildIndex);
    };
    // The recording defaults reach the list through Hooks() at call time, because the local hooks
    // object is gone by then. Calling Hooks() here outside a lambda would re-enter the
    // initialisation of its static. A poll for id 17 is recorded as "poll:17 " followed by the
    // address.
    hooks.mStartRoomWaitPoll = [](const std::string& requestId, const std::string& url) {
        RESTfulCtr::Hooks().mCalls.push_back("poll:" + requestId + " " + url);
    };
    hooks.mShowRoomInfoList = [](const Json&) { RESTfulCtr::Hooks().mCalls.push_back("roomInfoList"); };
    hooks.mRoomPanelLoaded = [] { RESTfulCtr::Hooks().mCalls.push_back("roomPanelLoaded"); };
    hooks.mRedrawUserInfoBar = [] { RESTfulCtr::Hooks().mCalls.push_back("userInfoBar"); };
    return hooks;
}

// May be null, in which case StoredString gives the fallback and Store drops the write.
Platform::SettingsStore* Stored() {
    return ClientEnvironment::Current().mStoredSettings;
}
std::string StoredString(const std::string& key, const std::string& fallback) {
    Platform::SettingsStore* stored = Stored();
    return stored ? stored->GetString(key, fallback) : fallback;
}
void Store(const std::string& key, const std::string& value) {
    if (Platform::SettingsStore* stored = Stored())
        stored->SetString(key, value);
}

// A missing or non-text "result" becomes an empty string, which equals neither "success" nor
// "failed", so the handlers treat it as a refusal.
std::string ResultOf(const Json& answer) {
    const auto result = answer.find("result");
    return (result != answer.end() && result->is_string()) ? result->get<std::string>() : std::string();
}
// A message that is not text is shown as its JSON form, so a number 5 becomes "5". A missing one
// gives an empty string.
std::string MessageOf(const Json& answer) {
    const auto message = answer.find("message");
    if (message == answer.end())
        return std::string();
    return message->is_string() ? message->get<std::string>() : message->dump();
}
// "verified" comes as a number or as its text.
bool IsVerified(const Json& data) {
    // With the forms below, 1, 1.0, "1" and true count as verified, while 0, "0", empty text and
    // false do not. A missing field, null, a list or an object also counts as not verified.
    const auto verified = data.find("verified");
    if (verified == data.end())
        return false;
    if (verified->is_number())
        return verified->get<double>() != 0;
    if (verified->is_string())
        return verified->get<std::string>() != "0" && !verified->get<std::string>().empty();
    if (verified->is_boolean())
        return verified->get<bool>();
    return false;
}
// The result refers into the answer, so it must not be kept longer than the answer. The exception
// is meant for handlers run by Send, whose catch turns it into the Error state.
const Json& DataOf(const Json& answer) {
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object())
        throw std::runtime_error("the answer has no user record under \"data\"");
    return *data;
}
// A number 42 and the text "42" both give "42", so a record matches a seat's UID whichever form
// the server uses.
std::string UidOf(const Json& record) {
    const auto uid = record.find("uid");
    if (uid == record.end())
        return std::string();
    return uid->is_string() ? uid->get<std::string>() : uid->dump();
}

} // namespace

// ---- the common part

LegacySender::Request LegacySender::Build(const std::string& requestName,
                                          const std::vector<std::pair<std::string, std::string>>& fields) {
    Request request = Platform::Net::HttpRequest::Post(WordParser::Instance().getUrl(requestName));
    for (const auto& [name, value] : fields)
        request->AddField(name, value);
    return request;
}

// Sorts each completion into two ways out: onAnswer for a JSON object that came with an accepted
// status, and fail for the rest. An answer whose "result" is a refusal still goes to onAnswer, so
// every handler has to check "result" itself.
void LegacySender::Send(const Request& request, std::function<void(const Json&)> onAnswer, bool quiet,
                        std::function<void()> onFailure) {
    // The lambdas hold this pointer rather than the sender. It is only compared until the check in
    // the completion passes, so nothing is read through it after the front end is gone.
    RESTfulCtr* owner = &mOwner;
    // The completion runs on a later frame; the front end is kept alive, but a test or a shutdown may
    // have dropped it, so the completion checks that it still is the one in place.
    auto fail = [owner, quiet, onFailure](const std::string& notice) {
        // The state changes first, quiet or not, so the hooks and onFailure already see Error when
        // they run.
        owner->SetReqState(RESTfulCtr::States::Error);
        if (!quiet) {
            RESTfulCtr::Hooks().mHideWaiting();
            RESTfulCtr::Hooks().mShowError(notice);
        }
        if (onFailure)
            onFailure();
    };
    auto completion = [owner, fail, onAnswer = std::move(onAnswer)](Platform::Net::HttpRequest& done) {
        if (RESTfulCtr::Existing() != owner)
            return;
        switch (done.State()) {
        case RequestState::Finished: {
            const Platform::Net::HttpResponse& response = done.Response();
            const long status = response.StatusCode;
            // A 304 passes like 200 to 299, but its body must still parse, so an empty one ends in
            // the catch below. A 404 is shown as "404: " and the server's status text.
            if (!((status >= 200 && status <= 299) || status == 304)) {
                fail(std::to_string(status) + ": " + response.StatusMessage);
                return;
            }
            // The try covers the handler as well as the parsing. If onAnswer throws, the state
            // ends as Error even when the handler had already set Succeed, so handlers should read
            // what can throw before they change shared data.
            try {
                const Json answer = Json::parse(response.Body);
                if (!answer.is_object())
                    throw std::runtime_error("the answer is no JSON object");
                // A missing message is only logged; the answer is still handled.
                if (!answer.contains("message"))
                    QVLogger::Info("The answer of " + done.Url() + " has no message");
                onAnswer(answer);
            } catch (const std::exception& error) {
                QVLogger::Error(std::string("The answer could not be handled: ") + error.what());
                fail("ERROR_SYSTEM_EXCEPT");
            }
            return;
        }
        case RequestState::ConnectionTimedOut:
        case RequestState::TimedOut:
            fail("ERROR_REST_TIMEOUT");
            return;
        // Whatever is neither finished nor timed out is reported as a failed connection.
        default:
            fail("ERROR_REST_FAIL_CONN");
            return;
        }
    };
    try {
        HTTPRequestDoll::Instance().Client().Send(request, std::move(completion));
    } catch (const std::exception& error) {
        QVLogger::Error(std::string("The request could not be sent: ") + error.what());
        RESTfulCtr::Hooks().mHideWaiting();
        if (!quiet)
            RESTfulCtr::Hooks().mShowError("ERROR_SYSTEM_EXCEPT");
    }
}

// ---- the senders

void ReconnectCtr::ReconnectReq(const std::string& clientKey, const std::string& checkDisconnectUrl) {
    // Built by hand because the caller supplies the address, while Build looks one up by request
    // name. It also bypasses Send, so none of the common failure notices apply to this check.
    Request request = Platform::Net::HttpRequest::Post(checkDisconnectUrl);
    request->AddField("clientKey", clientKey);
    request->AddField("UID", DataCtr::Instance().UserData.UID());
    RESTfulCtr* owner = &mOwner;
    // Read whatever the HTTP status; only a success answer decides.
    HTTPRequestDoll::Instance().Client().Send(request, [owner](Platform::Net::HttpRequest& done) {
        if (RESTfulCtr::Existing() != owner || done.State() != RequestState::Finished)
            return;
        // With exceptions switched off, a malformed body gives a discarded value. That is not an
        // object, so it leaves through the return below without touching the state.
        const Json answer = Json::parse(done.Response().Body, nullptr, false);
        if (!answer.is_object() || ResultOf(answer) != "success")
            return;
        const auto flag = answer.find("ifDisconnected");
        // Only the text "True" in this spelling or a JSON true means a running game. A missing
        // flag, or the text "true", leads to the main menu.
        const bool running =
            flag != answer.end() && ((flag->is_string() && flag->get<std::string>() == "True") ||
                                     (flag->is_boolean() && flag->get<bool>()));
        // This Succeed lasts only on the way to the menu, since RESTReconnectRoom sets the state
        // back to Requesting.
        owner->SetReqState(RESTfulCtr::States::Succeed);
        if (running) {
            DataCtr::Instance().ifReconnect = true;
            owner->RESTReconnectRoom();
        } else {
            // No running game: the main menu (the older code opened card drawing here).
            RESTfulCtr::Hooks().mLoadScene(SceneControllerBase::MAIN_MENU);
        }
    });
}

// Signs in with the digest of the password, then fills the client's user record and key from the
// answer and goes straight on to the reconnect request. Succeed is therefore only a passing state
// here, and the reconnect answer decides the final one.
void LoginCtr::LoginReq(const std::string& email, const std::string& password) {
    RESTfulCtr* owner = &mOwner;
    Send(Build("login", {{"email", email},
                         {"password", HTTPRequestGenerator::GetMD5(password)},
                         {"device", "android"},
                         {"clientVersion", WordParser::Instance().VersionString()}}),
         [owner](const Json& answer) {
             if (ResultOf(answer) != "success") {
                 owner->SetReqState(RESTfulCtr::States::Failed);
                 RESTfulCtr::Hooks().mShowError("ERROR_ACC_PASS_WRONG");
                 return;
             }
             const Json& data = DataOf(answer);
             // "YES" lets an unverified account through once. RegisterReq stores it just before
             // its own sign-in, so a record with verified 0 passes that time; the "NO" stored
             // below ends the exemption, and the next sign-in with verified 0 shows
             // ERROR_NOT_VERIFIED.
             const std::string registered = StoredString("register", "NOT");
             if (!IsVerified(data) && registered != "YES") {
                 RESTfulCtr::Hooks().mShowError("ERROR_NOT_VERIFIED");
                 owner->SetReqState(RESTfulCtr::States::Failed);
                 return;
             }
             // With the flag not "YES", this point is reached only by a verified record. A sign-in
             // that used the exemption leaves "ifverified" as it was.
             if (registered != "YES")
                 Store("ifverified", "YES");
             Store("register", "YES");
             DataCtr& client = DataCtr::Instance();
             // The user record and the key must both be in place before RESTReconnectRoom, because
             // its form reads the key and the UID from DataCtr.
             client.UserData = UserDataContent::FromJson(data);
             if (const auto type = data.find("type"); type != data.end() && type->is_string())
                 client.UserType = type->get<std::string>();
             // The key stands beside "data" in the answer, not inside it, and is spelled in lower
             // case, unlike the "clientKey" field of the requests. Without it, the previous key is
             // replaced by an empty one.
             const auto key = answer.find("clientkey");
             client.ClientKey = (key != answer.end() && key->is_string()) ? key->get<std::string>() : "";
             RESTfulCtr::Hooks().mHideWaiting();
             owner->SetReqState(RESTfulCtr::States::Succeed);
             Store("register", "NO");
             owner->RESTReconnectRoom();
         });
}

void RegisterCtr::RegisterReq(const std::string& email, const std::string& password,
                              const std::string& nickName) {
    // Kept as typed, since LoginReq makes the digest itself and passing a digest on would hash it
    // twice. A refusal clears it in the handler, and a failure reported by Send clears it through
    // the last argument.
    mPendingPassword = password;
    RESTfulCtr* owner = &mOwner;
    Send(
        Build("register", {{"email", email},
                           {"username", nickName.empty() ? std::string("random") : nickName},
                           {"password", HTTPRequestGenerator::GetMD5(password)}}),
        [this, owner](const Json& answer) {
            if (ResultOf(answer) != "success") {
                mPendingPassword.clear();
                owner->SetReqState(RESTfulCtr::States::Failed);
                RESTfulCtr::Hooks().mShowError("ERROR_REG_FAIL");
                return;
            }
            owner->SetReqState(RESTfulCtr::States::Succeed);
            // The sign-in takes the name stored under "rUserName", not the email argument, so that
            // setting must be filled before the answer arrives.
            const std::string userName = StoredString("rUserName", "");
            Store("userName", userName);
            Store("nickName", StoredString("rNickname", ""));
            Store("ifverified", "NOT");
            // Must be stored before RESTLogin, whose handler reads it to let the new, still
            // unverified account in.
            Store("register", "YES");
            // A moved-from string may still hold text, so the clear that follows is what
            // guarantees the member no longer has the password.
            const std::string password = std::move(mPendingPassword);
            mPendingPassword.clear();
            owner->RESTLogin(userName, password);
        },
        false, [this] { mPendingPassword.clear(); });
}

// Runs quietly, so a failure changes only the state and no spinner or notice is touched.
void RefreshUserInfoCtr::RefreshInfoReq() {
    RESTfulCtr* owner = &mOwner;
    Send(
        Build("refreshinfo", {{"clientKey", DataCtr::Instance().ClientKey}}),
        [owner](const Json& answer) {
            if (ResultOf(answer) != "success") {
                owner->SetReqState(RESTfulCtr::States::Failed);
                return;
            }
            // The new record is read completely before the assignment, so a missing "data" throws
            // and leaves the old user data as it was. The redraw below comes after it to show the
            // new values.
            DataCtr::Instance().UserData = UserDataContent::FromJson(DataOf(answer));
            owner->SetReqState(RESTfulCtr::States::Succeed);
            RESTfulCtr::Hooks().mRedrawUserInfoBar();
        },
        true);
}

// Fetches one user's record and delivers it to the answer callback or, without one, to the detail
// popup if that exists. With a callback, failures arrive as an empty optional.
void GetUserInfoCtr::GetInfoReq(const std::string& uid, Answer answer) {
    reqType = requestType::userData;
    RESTfulCtr* owner = &mOwner;
    // Given to Send for connection, status and parsing failures. A refused "result" does not pass
    // through there, so the handler below reports that case to the callback itself.
    auto failed = [answer] {
        if (answer)
            answer(std::nullopt);
    };
    Send(
        Build("getinfo", {{"clientKey", DataCtr::Instance().ClientKey}, {"uid", uid}}),
        [owner, answer](const Json& reply) {
            if (ResultOf(reply) != "success") {
                owner->SetReqState(RESTfulCtr::States::Failed);
                RESTfulCtr::Hooks().mHideWaiting();
                RESTfulCtr::Hooks().mShowError("ERROR_INFO_FAIL");
                if (answer)
                    answer(std::nullopt);
                return;
            }
            UserDataContent user = UserDataContent::FromJson(DataOf(reply));
            // Set before the callback runs, so that a request started from inside the callback
            // keeps its own Requesting state.
            owner->SetReqState(RESTfulCtr::States::Succeed);
            if (answer) {
                answer(std::move(user));
            } else if (UserInfoDetail* popup = UserInfoDetail::Instance()) {
                popup->ShownUserInfo = std::move(user);
                popup->applyChangeToDia();
            }
        },
        false, failed);
}

void GetUserInfoCtr::RoomInfoReq() {
    reqType = requestType::roomUserData;
    const RoomDataContent& room = DataCtr::Instance().RoomData;
    // The list is written by hand as one form field: seats 0 and 2 with UIDs 12 and 7 give
    // "[12,7]", and a room without valid seats gives "[]".
    std::string uids = "[";
    bool first = true;
    for (int seat = 0; seat < 4; ++seat) {
        if (!room.IsPlayerValid(seat) || !room.UserInRoomData.at(seat).has_value())
            continue;
        uids += (first ? "" : ",") + room.UserInRoomData.at(seat)->UID();
        first = false;
    }
    uids += "]";
    RESTfulCtr* owner = &mOwner;
    Send(Build("roomuserdata", {{"clientKey", DataCtr::Instance().ClientKey}, {"UIDs", uids}}),
         [owner](const Json& answer) {
             if (ResultOf(answer) != "success") {
                 owner->SetReqState(RESTfulCtr::States::Failed);
                 RESTfulCtr::Hooks().mHideWaiting();
                 RESTfulCtr::Hooks().mShowError("ERROR_INFO_FAIL");
                 return;
             }
             owner->SetReqState(RESTfulCtr::States::Succeed);
             // The room is fetched and its seats are checked again, because players may have come
             // or gone while the request was under way.
             RoomDataContent& room = DataCtr::Instance().RoomData;
             const auto data = answer.find("data");
             for (int seat = 0; seat < 4; ++seat) {
                 if (!room.IsPlayerValid(seat) || !room.UserInRoomData.at(seat).has_value())
                     continue;
                 // Each seat has its own try, so one unreadable record is logged and the other
                 // seats are still refreshed.
                 try {
                     if (data == answer.end() || !data->is_array())
                         throw std::runtime_error("the answer has no list of users");
                     const std::string uid = room.UserInRoomData.at(seat)->UID();
                     // Looks at no more than the first four records and matches them by uid, so
                     // their order need not follow the seats. A seat without a match keeps its old
                     // record.
                     const std::size_t considered = std::min<std::size_t>(data->size(), 4);
                     for (std::size_t i = 0; i < considered; ++i) {
                         if ((*data)[i].is_object() && UidOf((*data)[i]) == uid) {
                             room.RefreshUserData(seat, UserDataContent::FromJson((*data)[i]));
                             break;
                         }
                     }
                 } catch (const std::exception& error) {
                     QVLogger::Error("The record of seat " + std::to_string(seat) +
                                     " could not be read: " + error.what());
                 }
             }
             // Runs even when some seats could not be read, so the panel shows whatever was
             // loaded.
             RESTfulCtr::Hooks().mRoomPanelLoaded();
             RESTfulCtr::Hooks().mHideWaiting();
         });
}

// The handler captures kind by value. A later Find overwrites the type member, but this answer is
// still handled as the request it belongs to.
void MatchFindCtr::Find(const std::string& requestName, matchFindType kind,
                        std::vector<std::pair<std::string, std::string>> fields) {
    type = kind;
    Send(Build(requestName, fields), [this, kind](const Json& answer) { OnAnswer(kind, answer); });
}

// A room list is finished with this answer. The other successes only bring a request id, with
// which the room wait poll goes on, so the spinner is not hidden for them.
void MatchFindCtr::OnAnswer(matchFindType kind, const Json& answer) {
    LegacyRestHooks& hooks = RESTfulCtr::Hooks();
    const std::string result = ResultOf(answer);
    if (result == "success") {
        if (kind == matchFindType::showRoomInfoList) {
            hooks.mHideWaiting();
            mOwner.SetReqState(RESTfulCtr::States::Succeed);
            hooks.mShowRoomInfoList(answer);
            return;
        }
        const auto id = answer.find("djangoRequestID");
        // The id must be a JSON integer: 17 passes, while "17" and 17.0 throw and end as Error
        // through Send's catch.
        if (id == answer.end() || !id->is_number_integer())
            throw std::runtime_error("the answer has no integer \"djangoRequestID\"");
        if (kind == matchFindType::reconnect) {
            mOwner.SetReqState(RESTfulCtr::States::Succeed);
            DataCtr::Instance().ifReconnect = true;
            hooks.mShowWaiting();
        }
        hooks.mStartRoomWaitPoll(std::to_string(id->get<int64_t>()),
                                 WordParser::Instance().getUrl("waitforroom"));
        return;
    }
    // Only a plain "failed" means that there is no game to return to. Any other refusal of a
    // reconnect falls through to the error below, with the server's own message.
    if (result == "failed" && kind == matchFindType::reconnect) {
        // No game to go back to: the main menu (the older code opened card drawing here).
        mOwner.SetReqState(RESTfulCtr::States::Succeed);
        hooks.mLoadScene(SceneControllerBase::MAIN_MENU);
        return;
    }
    mOwner.SetReqState(RESTfulCtr::States::Failed);
    hooks.mHideWaiting();
    hooks.mShowError(MessageOf(answer));
}

void MatchFindCtr::RoomInfoListReq(int page) {
    Find("roominfo", matchFindType::showRoomInfoList,
         {{"clientKey", DataCtr::Instance().ClientKey}, {"page", std::to_string(page)}});
}
void MatchFindCtr::QuickMatchFindReq() {
    Find("quickmatch", matchFindType::quickMatch,
         {{"clientKey", DataCtr::Instance().ClientKey}, {"UID", DataCtr::Instance().UserData.UID()}});
}
void MatchFindCtr::CreateRoomReq() {
    Find("createroom", matchFindType::createRoom,
         {{"clientKey", DataCtr::Instance().ClientKey}, {"UID", DataCtr::Instance().UserData.UID()}});
}
void MatchFindCtr::JoinRoomReq(const std::string& roomID) {
    Find("joinroom", matchFindType::joinRoom,
         {{"clientKey", DataCtr::Instance().ClientKey},
          {"roomID", roomID},
          {"UID", DataCtr::Instance().UserData.UID()}});
}
void MatchFindCtr::ReconnectReq() {
    Find("reconnect", matchFindType::reconnect,
         {{"clientKey", DataCtr::Instance().ClientKey}, {"UID", DataCtr::Instance().UserData.UID()}});
}

// ---- the front end

RESTfulCtr* RESTfulCtr::Instance() {
    return Kept().Get();
}

RESTfulCtr* RESTfulCtr::Existing() {
    return Kept().Peek();
}

// Besides dropping the front end, this replaces hooks that a caller has set and empties mCalls.
// Requests still under way find a different front end, or none, and their completions return
// early.
void RESTfulCtr::ResetInstance() {
    Kept().Reset();
    Hooks() = DefaultHooks();
}

// Kept apart from the front end, so the hooks can be replaced before one exists. Callers change
// them through the returned reference.
LegacyRestHooks& RESTfulCtr::Hooks() {
    static LegacyRestHooks hooks = DefaultHooks();
    return hooks;
}

// Every sender keeps a reference to this object. The front end owns them all, so that reference
// stays valid for as long as they live.
RESTfulCtr::RESTfulCtr()
    : loginCtr(std::make_unique<LoginCtr>(*this)), registerCtr(std::make_unique<RegisterCtr>(*this)),
      refreshCtr(std::make_unique<RefreshUserInfoCtr>(*this)),
      getUserInfoCtr(std::make_unique<GetUserInfoCtr>(*this)),
      matchFindCtr(std::make_unique<MatchFindCtr>(*this)) {}

RESTfulCtr::~RESTfulCtr() = default;

int RESTfulCtr::getStates() const {
    switch (reqState) {
    case States::Init:
        return 0;
    case States::Succeed:
        return 1;
    case States::Failed:
        return 2;
    case States::Requesting:
    case States::Refresh:
        return 3;
    default:
        return 99;
    }
}

// The state is set before the sender runs, because an outcome reported during the call would
// otherwise be overwritten by Requesting. The other methods that set it keep the same order.
void RESTfulCtr::RESTLogin(const std::string& userName, const std::string& passWord) {
    reqState = States::Requesting;
    loginCtr->LoginReq(userName, passWord);
}
void RESTfulCtr::RESTRegister(const std::string& userName, const std::string& passWord,
                              const std::string& nickName) {
    reqState = States::Requesting;
    registerCtr->RegisterReq(userName, passWord, nickName);
}
void RESTfulCtr::RESTGetUserInfo(const std::string& userUID, GetUserInfoCtr::Answer answer) {
    reqState = States::Requesting;
    getUserInfoCtr->GetInfoReq(userUID, std::move(answer));
}
// Neither this nor the refresh below marks the state Requesting, so callers see the previous state
// until the answer sets a new one.
void RESTfulCtr::RESTRoomUserData() {
    getUserInfoCtr->RoomInfoReq();
}
void RESTfulCtr::RESTRefreshUserInfo() {
    refreshCtr->RefreshInfoReq();
}
// Asks for page 1 each time; other pages need RoomInfoListReq directly.
void RESTfulCtr::RESTRoomInfoList() {
    reqState = States::Requesting;
    matchFindCtr->RoomInfoListReq(1);
}
void RESTfulCtr::RESTQuickMatchFind() {
    reqState = States::Requesting;
    matchFindCtr->QuickMatchFindReq();
}
void RESTfulCtr::RESTCreateRoom() {
    reqState = States::Requesting;
    matchFindCtr->CreateRoomReq();
}
void RESTfulCtr::RESTJoinRoom(const std::string& roomID) {
    reqState = States::Requesting;
    matchFindCtr->JoinRoomReq(roomID);
}
// Also called from the sign-in and running-game handlers, where it turns their Succeed back into
// Requesting.
void RESTfulCtr::RESTReconnectRoom() {
    reqState = States::Requesting;
    matchFindCtr->ReconnectReq();
}

} // namespace PalaceClient
