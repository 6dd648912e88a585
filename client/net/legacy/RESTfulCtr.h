#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/foundation/DataCtr.h"
#include "platform/scene/Component.h"

namespace Platform::Net {
class HttpRequest;
}

namespace PalaceClient {

class RESTfulCtr;

// What the older REST front end reaches in screens and services built elsewhere. The defaults use the
// shared spinner, the shared error popup and the scene manager; the older main menu's room list, the
// older room panel and user bar, and the room wait poll are recorded in mCalls until they are given.
struct LegacyRestHooks {
    std::function<void()> mShowWaiting;
    std::function<void()> mHideWaiting;
    std::function<void(const std::string& text)> mShowError;
    std::function<void(int buildIndex)> mLoadScene;
    // The room wait poll with the answer's request id (as text) and the "waitforroom" address.
    std::function<void(const std::string& requestId, const std::string& waitForRoomUrl)> mStartRoomWaitPoll;
    // The older main menu's room list gets the whole answer.
    std::function<void(const nlohmann::ordered_json& answer)> mShowRoomInfoList;
    // The room panel tagged "RoomPanel": its seats' records are loaded.
    std::function<void()> mRoomPanelLoaded;
    // The user panel tagged "UserInfoBar" redraws.
    std::function<void()> mRedrawUserInfoBar;

    std::vector<std::string> mCalls;
};

// The senders share the completion rules; each knows its request and what a success does.
class LegacySender {
public:
    explicit LegacySender(RESTfulCtr& owner) : mOwner(owner) {}
    virtual ~LegacySender() = default;

protected:
    using Request = std::shared_ptr<Platform::Net::HttpRequest>;
    // A form POST to the named request's address with the fields in order.
    static Request Build(const std::string& requestName,
                         const std::vector<std::pair<std::string, std::string>>& fields);
    // Hands the request to the HTTP client; the answer goes through the common completion rules and,
    // when the server answered with an HTTP success, to onAnswer with the parsed answer. A quiet
    // sender (the refresher) shows nothing on failure. onFailure runs after any failure.
    void Send(const Request& request, std::function<void(const nlohmann::ordered_json&)> onAnswer,
              bool quiet = false, std::function<void()> onFailure = {});

    RESTfulCtr& mOwner;
};

class ReconnectCtr : public LegacySender {
public:
    using LegacySender::LegacySender;
    // The running-game check: clientKey and UID to the given address; "ifDisconnected" decides.
    void ReconnectReq(const std::string& clientKey, const std::string& checkDisconnectUrl);
};

class LoginCtr : public LegacySender {
public:
    explicit LoginCtr(RESTfulCtr& owner) : LegacySender(owner), mReconnect(owner) {}
    void LoginReq(const std::string& email, const std::string& password);

private:
    ReconnectCtr mReconnect;
};

class RegisterCtr : public LegacySender {
public:
    explicit RegisterCtr(RESTfulCtr& owner) : LegacySender(owner), mLogin(owner) {}
    void RegisterReq(const std::string& email, const std::string& password, const std::string& nickName);

private:
    LoginCtr mLogin;
    // The typed password, kept in memory only until the sign-in that follows the registration.
    std::string mPendingPassword;
};

class RefreshUserInfoCtr : public LegacySender {
public:
    using LegacySender::LegacySender;
    void RefreshInfoReq();
};

class GetUserInfoCtr : public LegacySender {
public:
    enum class requestType { userData = 0, roomUserData = 1 };
    using Answer = std::function<void(std::optional<UserDataContent>)>;
    using LegacySender::LegacySender;
    // The user's record for the user-detail popup; with an answer, the answer gets it instead (nothing
    // on failure).
    void GetInfoReq(const std::string& uid, Answer answer = {});
    // The records of the room's valid seats.
    void RoomInfoReq();
    requestType reqType = requestType::userData;
};

class MatchFindCtr : public LegacySender {
public:
    enum class matchFindType {
        showRoomInfoList = 0,
        quickMatch = 1,
        joinRoom = 2,
        createRoom = 3,
        reconnect = 4
    };
    using LegacySender::LegacySender;
    void RoomInfoListReq(int page);
    void QuickMatchFindReq();
    void CreateRoomReq();
    void JoinRoomReq(const std::string& roomID);
    void ReconnectReq();
    matchFindType type = matchFindType::showRoomInfoList;
    int retryCount = 0;

private:
    void Find(const std::string& requestName, matchFindType kind,
              std::vector<std::pair<std::string, std::string>> fields);
    void OnAnswer(matchFindType kind, const nlohmann::ordered_json& answer);
};

class RoomDataFreshCtr {};

// The older REST front end of the older main menu and room screens: callback-style requests whose
// outcome every caller reads from one shared request state (the last answer wins). Kept alive on
// the object "RESTCtr".
class RESTfulCtr : public Platform::Component {
public:
    enum class States : int { Init = 0, Succeed = 1, Failed = 2, Requesting = 3, Refresh = 4, Error = 5 };

    // Made on first use in the current runtime; null without one.
    static RESTfulCtr* Instance();
    // The front end when it exists; never makes one (answers check that theirs is still in place).
    static RESTfulCtr* Existing();
    static void ResetInstance();
    static LegacyRestHooks& Hooks();

    RESTfulCtr();
    ~RESTfulCtr() override;

    // Init, Succeed, Failed, Requesting as 0 to 3, Refresh as 3, Error as 99.
    int getStates() const;
    States ReqState() const { return reqState; }
    void SetReqState(States state) { reqState = state; }
    void RESTreset() { reqState = States::Init; }

    void RESTLogin(const std::string& userName, const std::string& passWord);
    void RESTRegister(const std::string& userName, const std::string& passWord, const std::string& nickName);
    void RESTGetUserInfo(const std::string& userUID, GetUserInfoCtr::Answer answer = {});
    void RESTRoomUserData();
    void RESTRefreshUserInfo();
    void RESTRoomInfoList();
    void RESTQuickMatchFind();
    void RESTCreateRoom();
    void RESTJoinRoom(const std::string& roomID);
    void RESTReconnectRoom();

    std::unique_ptr<LoginCtr> loginCtr;
    std::unique_ptr<RegisterCtr> registerCtr;
    std::unique_ptr<RefreshUserInfoCtr> refreshCtr;
    std::unique_ptr<GetUserInfoCtr> getUserInfoCtr;
    std::unique_ptr<MatchFindCtr> matchFindCtr;

private:
    States reqState = States::Init;
};

} // namespace PalaceClient
