/*
 * Answers the game client's POST requests with JSON envelopes backed by the database, the room
 * server and the replay storage. Mount turns a request body into a FormRequest; Answer records it,
 * applies a planned fault if there is one, resolves the client key to a user and runs the handler
 * of that name. Handlers add to a prepared success answer or throw a Refusal, which Answer turns
 * into a failure envelope. Room requests leave a ticket that later polls look up under the Impl's
 * mutex, and several handlers that check before they write hold the database's lock throughout.
 */
#include "tools/devserver/RestApi.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "tools/devserver/ChatStandIn.h"
#include "tools/devserver/CollectionStandIn.h"
#include "tools/devserver/Database.h"
#include "tools/devserver/MatchHistoryStandIn.h"
#include "tools/devserver/ReplayStorage.h"
#include "tools/devserver/RequestTable.h"
#include "tools/devserver/RestControl.h"
#include "tools/devserver/RoomServer.h"
#include "tools/devserver/ShopStandIn.h"
#include "tools/devserver/StandInData.h"

namespace Palace::DevServer {

using Json = nlohmann::ordered_json;

// Tells a field sent empty from one not sent at all, which Get cannot do because it gives empty
// text for both.
bool FormRequest::Has(const std::string& field) const {
    return std::any_of(mFields.begin(), mFields.end(),
                       [&](const auto& entry) { return entry.first == field; });
}

std::string FormRequest::Get(const std::string& field) const {
    // With a repeated field the first one sent wins.
    for (const auto& [key, value] : mFields) {
        if (key == field) {
            return value;
        }
    }
    return {};
}

namespace {

// A refusal that becomes {"result":"fail","message":...}.
struct Refusal {
    // Sent as the answer's "message". The struct does not derive from std::exception, so a catch
    // for that type lets a refusal pass.
    std::string mMessage;
};

std::string RandomHex(size_t bytes) {
    std::optional<std::string> random = Platform::Crypto::RandomBytes(bytes);
    if (!random) {
        throw std::runtime_error("The system's random source failed");
    }
    return Platform::Crypto::HexEncode(*random);
}

int ToInt(const std::string& text, int fallback = 0) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        // The whole text must be a number: "12" gives 12, while "12a", empty text and values
        // beyond int give the fallback. Callers pass a fallback of -1 where they have to tell a
        // bad value from 0.
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// A NULL column and text that is not a number both read as 0.
int ColumnInt(const std::optional<std::string>& value) {
    return value ? ToInt(*value) : 0;
}

std::string Column(const std::optional<std::string>& value) {
    return value.value_or("");
}

// A field that must hold JSON of a kind; anything else is a refusal, never an exception.
Json ParseJsonField(const FormRequest& request, const std::string& field, bool wantArray) {
    // The last argument turns off parse exceptions, so bad text comes back as a discarded value. A
    // missing field is empty text and is refused in the same way.
    Json value = Json::parse(request.Get(field), nullptr, false);
    if (value.is_discarded() || (wantArray ? !value.is_array() : !value.is_object())) {
        throw Refusal{"ERROR_INVALID_PARAMETER"};
    }
    return value;
}

// Names that become storage paths are single path elements: no separator, no "..".
bool IsSafeName(const std::string& name) {
    // The ".." test is on the plain text, so "a..b" is refused too. The slash is missing from the
    // allowed characters below, which keeps a name within one folder.
    if (name.empty() || name.size() > 128 || name.find("..") != std::string::npos) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.';
    });
}

// Returns -1, 0 or 1. Parts are compared as numbers, so "1.10" is above "1.9", and a missing part
// counts as 0, so "1.2" equals "1.2.0". A part that is not a number is 0 as well.
int CompareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& text) {
        std::vector<int> numbers;
        size_t start = 0;
        // With <= an empty text or one that ends in a dot still yields a last part, which is 0.
        while (start <= text.size()) {
            const size_t dot = text.find('.', start);
            numbers.push_back(
                ToInt(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
            if (dot == std::string::npos) {
                break;
            }
            start = dot + 1;
        }
        return numbers;
    };
    std::vector<int> left = parts(a);
    std::vector<int> right = parts(b);
    const size_t count = std::max(left.size(), right.size());
    // Both lists need the same length, as the vector comparison would otherwise rank "1.2" below
    // "1.2.0".
    left.resize(count);
    right.resize(count);
    return left < right ? -1 : (left == right ? 0 : 1);
}

// One request's action. Answer looks it up by name and sorts out the user before it calls mRun, so
// handlers do not check the client key themselves.
struct Handler {
    // When false, Answer skips the session lookup and mRun gets an empty uid. Requests that come
    // before sign-in need this.
    bool mNeedsKey = true;
    // Fills the answer (which already holds "result" "success" and "message" "") for the user of the
    // client key (empty when the request sends none).
    std::function<void(const FormRequest&, const std::string& uid, Json& answer)> mRun;
};

} // namespace

// The state behind RestApi. The database, table and control are references and the room server and
// storage plain pointers, so the caller keeps them alive for as long as requests may arrive. The
// two pointers may be null; handlers that need them test for it first.
struct RestApi::Impl {
    Database& mDb;
    const RequestTable& mTable;
    RestControl& mControl;
    RestSettings mSettings;
    RoomServer* mRooms;
    ReplayStorage* mStorage;
    // Filled during construction and only read afterwards, so requests on several threads look
    // handlers up without a lock.
    std::map<std::string, Handler> mHandlers;
    // Guards the tickets, their counter and the storage type, which can change while requests run.
    std::mutex mLock;
    // Atomic because the setters may be called while another thread answers a poll, and that read
    // happens without mLock.
    std::atomic<bool> mRoomWaitFails{false};
    // The number of the poll that gets the seat; the ones before it are told to wait.
    std::atomic<int> mRoomWaitPolls{1};

    struct Ticket {
        // The user who made the reservation. waitforroom does not give the seat to anybody else.
        std::string mUID;
        RoomReservation mReservation;
        int mPolls = 0;
    };
    // Entries stay after the seat was told, so a client that polls again gets the same room and
    // player key.
    std::map<int64_t, Ticket> mTickets;
    // Raised under mLock with each reservation, so two requests do not share a ticket.
    int64_t mNextTicket = 7001;

    Impl(Database& db, const RequestTable& table, RestControl& control, RestSettings settings,
         RoomServer* rooms, ReplayStorage* storage)
        : mDb(db), mTable(table), mControl(control), mSettings(std::move(settings)), mRooms(rooms),
          mStorage(storage) {
        // At least one poll is needed to learn the seat, so 0 and negative settings count as 1.
        // The value is read from the member because the parameter has been moved from.
        mRoomWaitPolls = std::max(1, mSettings.mRoomWaitPolls);
        Register();
    }

    // ---- users and sessions ----

    Json UserRecord(const std::string& uid) {
        // The fields below read the row by position, so a new column belongs at the end of this
        // list or all later indexes shift.
        auto rows =
            mDb.Query("SELECT uid, name, type, score, point, gold, verified, ai_chat_remaining, vipscore, "
                      "progress, imagenum FROM users WHERE uid = ?",
                      {uid});
        // Callers rely on this refusal: roomuserdata catches it to leave a user out, while the
        // others let it become the answer.
        if (rows.empty()) {
            throw Refusal{"ERROR_NO_SUCH_USER"};
        }
        const auto& row = rows[0];
        Json user;
        user["uid"] = Column(row[0]);
        user["name"] = Column(row[1]);
        // Image number 3 gives "icon-3". The number is the one postuserstaticinfo stores.
        user["userIcon"] = "icon-" + Column(row[10]);
        user["type"] = Column(row[2]);
        user["score"] = ColumnInt(row[3]);
        // This and the next two fields are constants that the record has to carry; no column is
        // read for them.
        user["jade"] = 0;
        user["betray"] = 0;
        user["token"] = 0;
        user["point"] = ColumnInt(row[4]);
        user["gold"] = ColumnInt(row[5]);
        user["verified"] = ColumnInt(row[6]);
        user["aiChatRemainingCount"] = ColumnInt(row[7]);
        user["vipscore"] = ColumnInt(row[8]);
        user["progress"] = ColumnInt(row[9]);
        return user;
    }

    // Opens a session and fills the sign-in answer. Earlier sessions of the user are left in
    // place, so several keys can be valid at once. It replaces answer["data"] as a whole, so a
    // handler that adds to the user record has to do so after this call.
    void SignIn(const std::string& uid, Json& answer) {
        const std::string key = RandomHex(16);
        mDb.Exec("INSERT INTO sessions (client_key, uid) VALUES (?, ?)", {key, uid});
        answer["data"] = UserRecord(uid);
        answer["clientkey"] = key;
        // The field is left out altogether when no chat token is configured.
        if (!mSettings.mChatToken.empty()) {
            answer["slackKey"] = mSettings.mChatToken;
        }
    }

    std::optional<std::string> UidOfKey(const std::string& key) {
        // A request without a key ends here, before the query, and Answer refuses it just like an
        // unknown key.
        if (key.empty()) {
            return std::nullopt;
        }
        return mDb.Scalar("SELECT uid FROM sessions WHERE client_key = ?", {key});
    }

    std::optional<std::string> UidBy(const std::string& column, const std::string& value) {
        // Empty text finds nobody, so a request that leaves the field out cannot match an account
        // whose column is empty. Callers that have to refuse empty input test for it separately,
        // since the result looks like a free name.
        if (value.empty()) {
            return std::nullopt;
        }
        // The column name comes from this file's own calls, never from a request.
        return mDb.Scalar("SELECT uid FROM users WHERE " + column + " = ?", {value});
    }

    // Creates an account with 1000 points and 500 silver and returns its uid as text. The id is
    // that of the insert just before, so the two calls belong together. The caller then stores the
    // e-mail, device or platform id with an UPDATE.
    std::string NewUser(const std::string& name, const std::string& type) {
        mDb.Exec("INSERT INTO users (name, type, point, silver) VALUES (?, ?, 1000, 500)", {name, type});
        return std::to_string(mDb.LastInsertId());
    }

    // The answer is the text "true" or "false", not a JSON boolean.
    static void Exist(Json& answer, bool exists) { answer["exist"] = exists ? "true" : "false"; }

    // Adds two requests for one sign-in platform: the prefix "steam" gives "steamLogin" and
    // "steamRegister", both of which find the account through the given column. Registering opens
    // no session, so the client has to send the login afterwards.
    void ThirdPartyPair(const std::string& prefix, const std::string& column, const std::string& device) {
        mHandlers[prefix + "Login"] = {
            false, [this, column, device](const FormRequest& r, const std::string&, Json& a) {
                (void)device;
                auto uid = UidBy(column, r.Get("userId"));
                if (!uid) {
                    throw Refusal{"ERROR_NO_SUCH_USER"};
                }
                SignIn(*uid, a);
            }};
        mHandlers[prefix + "Register"] = {
            false, [this, column](const FormRequest& r, const std::string&, Json&) {
                // UidBy finds nobody for an empty id, so without the first test an account with an
                // empty platform id would be created. Both cases get the same refusal.
                if (r.Get("userId").empty() || UidBy(column, r.Get("userId"))) {
                    throw Refusal{"ERROR_USER_EXISTS"};
                }
                const std::string uid = NewUser(r.Get("name").empty() ? "Player" : r.Get("name"), "normal");
                mDb.Exec("UPDATE users SET " + column + " = ? WHERE uid = ?", {r.Get("userId"), uid});
            }};
    }

    Json CardList(const std::string& uid, const Json& wanted) {
        // An empty `wanted` means no filter and gives all cards of the user. Otherwise only listed
        // cards are returned, in the order of the table and not of the list; ids the user does not
        // own are simply absent.
        Json cards = Json::array();
        auto rows =
            mDb.Query("SELECT uuid, type_id, locked, stared FROM cards WHERE uid = ? ORDER BY rowid", {uid});
        for (const auto& row : rows) {
            const std::string uuid = Column(row[0]);
            // The id is compared as a JSON string, so a number in the list matches no card.
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), Json(uuid)) == wanted.end()) {
                continue;
            }
            // The flags are stored as integers and sent as booleans; only 1 is true, so a NULL
            // column reads as false.
            cards.push_back({{"typeId", ColumnInt(row[1])},
                             {"UUID", uuid},
                             {"locked", ColumnInt(row[2]) == 1},
                             {"stared", ColumnInt(row[3]) == 1}});
        }
        return cards;
    }

    int Balance(const std::string& uid, const char* currency) {
        const std::string column = std::string(currency) == "gold" ? "gold" : "point";
        return ToInt(mDb.Scalar("SELECT " + column + " FROM users WHERE uid = ?", {uid}).value_or("0"));
    }

    void Spend(const std::string& uid, int points) {
        if (Balance(uid, "point") < points) {
            throw Refusal{"ERROR_NOT_ENOUGH_POINT"};
        }
        mDb.Exec("UPDATE users SET point = point - ? WHERE uid = ?", {std::to_string(points), uid});
    }

    void RoomRequest(const std::string& name, RoomRequestKind kind) {
        // Reserves a seat and answers with a ticket number instead of the room. The client polls
        // "waitforroom" with that number to learn the room and its player key, so both handlers
        // have to agree on the ticket map.
        mHandlers[name] = {true, [this, kind](const FormRequest& r, const std::string& uid, Json& a) {
                               if (mRooms == nullptr) {
                                   throw Refusal{"ERROR_NO_ROOM_SERVER"};
                               }
                               // Only joining names a room. A missing or malformed number becomes
                               // -1 and is left to the room server to judge; the other kinds pass
                               // 0.
                               const int32_t roomID =
                                   kind == RoomRequestKind::JOIN ? ToInt(r.Get("roomID"), -1) : 0;
                               // The seat is reserved before mLock is taken, so a slow room server
                               // does not hold up polls for other tickets.
                               RoomReservation reservation = mRooms->Reserve(uid, kind, roomID);
                               if (!reservation.mOk) {
                                   throw Refusal{reservation.mMessage};
                               }
                               std::lock_guard<std::mutex> guard(mLock);
                               const int64_t ticket = mNextTicket++;
                               // The ticket starts with no polls counted and holds a copy of the
                               // reservation.
                               mTickets[ticket] = Ticket{uid, reservation, 0};
                               a["djangoRequestID"] = ticket;
                           }};
    }

    void Register();
};

// Fills the handler map and runs once per Impl, from its constructor, after the members are set.
// Most handlers capture `this`, so an Impl must stay where it was built.
void RestApi::Impl::Register() {
    // Leaves the prepared answer as it is: the request succeeds without any effect, though the
    // client key is still checked for those registered as needing one.
    auto plain = [](const FormRequest&, const std::string&, Json&) {};

    // ---- account and sign-in ----
    mHandlers["versioncheck"] = {
        false, [this](const FormRequest& r, const std::string&, Json&) {
            // A version equal to the minimum passes. A missing version counts as 0 and is refused
            // whenever the minimum is higher than that.
            if (CompareVersions(r.Get("clientVersion"), mSettings.mMinimumClientVersion) < 0) {
                throw Refusal{"INVALID_CLIENT_VERSION"};
            }
        }};
    mHandlers["login"] = {false, [this](const FormRequest& r, const std::string&, Json& a) {
                              // The password field is compared as it comes with the stored digest,
                              // so the client has to send the same digest it registered with. An
                              // unknown address and a wrong password get the same refusal.
                              auto rows = mDb.Query("SELECT uid, password_digest FROM users WHERE email = ?",
                                                    {r.Get("email")});
                              if (rows.empty() || Column(rows[0][1]) != r.Get("password")) {
                                  throw Refusal{"ERROR_WRONG_EMAIL_OR_PASSWORD"};
                              }
                              SignIn(Column(rows[0][0]), a);
                          }};
    mHandlers["register"] = {
        false, [this](const FormRequest& r, const std::string&, Json&) {
            // Only the length of the digest is checked here: 32 characters.
            if (r.Get("email").empty() || r.Get("password").size() != 32) {
                throw Refusal{"ERROR_INVALID_PARAMETER"};
            }
            if (UidBy("email", r.Get("email"))) {
                throw Refusal{"ERROR_EMAIL_EXISTS"};
            }
            std::string name = r.Get("username");
            // A generated name contains the uid, which exists only after the insert. The account
            // is therefore created as "Courtier" and renamed below: uid 12 becomes "Courtier12".
            const std::string uid = NewUser(name == "random" || name.empty() ? "Courtier" : name, "normal");
            if (name == "random" || name.empty()) {
                mDb.Exec("UPDATE users SET name = ? WHERE uid = ?", {"Courtier" + uid, uid});
            }
            // No session is opened, so the client still has to send "login" with these values.
            mDb.Exec("UPDATE users SET email = ?, password_digest = ?, verified = 0 WHERE uid = ?",
                     {r.Get("email"), r.Get("password"), uid});
        }};
    mHandlers["quicklogincheckuuid"] = {false, [this](const FormRequest& r, const std::string&, Json& a) {
                                            // A request without a uuid is answered with "false",
                                            // because UidBy finds nobody for empty text.
                                            Exist(a, UidBy("device_id", r.Get("uuid")).has_value());
                                        }};
    mHandlers["quickloginregister"] = {
        false, [this](const FormRequest& r, const std::string&, Json&) {
            // The expected secret is computed from the uuid and timestamp of the same request, so
            // nothing has to be stored for the check. quicklogin makes the same test.
            if (r.Get("password") != StandInData::DeviceSecret(r.Get("uuid"), r.Get("timestamp"))) {
                throw Refusal{"ERROR_INVALID_DEVICE_SECRET"};
            }
            // The empty uuid needs its own test, since UidBy would report it as free.
            if (r.Get("uuid").empty() || UidBy("device_id", r.Get("uuid"))) {
                throw Refusal{"ERROR_USER_EXISTS"};
            }
            // The type "guest" lasts until guestfillinfo gives the account an e-mail address and
            // makes it "normal".
            const std::string uid = NewUser(r.Get("name").empty() ? "Guest" : r.Get("name"), "guest");
            mDb.Exec("UPDATE users SET device_id = ? WHERE uid = ?", {r.Get("uuid"), uid});
        }};
    mHandlers["quicklogin"] = {false, [this](const FormRequest& r, const std::string&, Json& a) {
                                   if (r.Get("password") !=
                                       StandInData::DeviceSecret(r.Get("uuid"), r.Get("timestamp"))) {
                                       throw Refusal{"ERROR_INVALID_DEVICE_SECRET"};
                                   }
                                   // Only the device id leads to the account, so a device that has
                                   // not registered is refused here even with a correct secret.
                                   auto uid = UidBy("device_id", r.Get("uuid"));
                                   if (!uid) {
                                       throw Refusal{"ERROR_NO_SUCH_USER"};
                                   }
                                   SignIn(*uid, a);
                               }};
    mHandlers["guestfillinfo"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // The password comes as the client's digest: 32 hexadecimal digits, never the password itself.
            const std::string digest = r.Get("password");
            // std::all_of is true for empty text, so the length test below is needed as well. The
            // parameter is unsigned because std::isxdigit is undefined for negative values.
            const bool hex = std::all_of(digest.begin(), digest.end(),
                                         [](unsigned char c) { return std::isxdigit(c) != 0; });
            if (r.Get("email").empty() || digest.size() != 32 || !hex) {
                throw Refusal{"ERROR_INVALID_PARAMETER"};
            }
            // The lookup covers all accounts, the caller's own included, so sending the address
            // already on the account is refused too.
            if (UidBy("email", r.Get("email"))) {
                throw Refusal{"ERROR_EMAIL_EXISTS"};
            }
            // The address the guest just gave is not verified yet.
            mDb.Exec("UPDATE users SET email = ?, password_digest = ?, type = 'normal', verified = 0 "
                     "WHERE uid = ?",
                     {r.Get("email"), r.Get("password"), uid});
        }};
    // The platform sign-in asks with the platform's player id: a returning platform player is known by
    // that id, an e-mail account by its address.
    mHandlers["userEmailCheck"] = {false, [this](const FormRequest& r, const std::string&, Json& a) {
                                       const std::string id = r.Get("userEmail");
                                       Exist(a, UidBy("email", id) || UidBy("google_id", id));
                                   }};
    ThirdPartyPair("google", "google_id", "android");
    ThirdPartyPair("steam", "steam_id", "steam");
    ThirdPartyPair("gameCenter", "gamecenter_id", "android");
    mHandlers["wechatsearch"] = {false, [this](const FormRequest& r, const std::string&, Json& a) {
                                     Exist(a, UidBy("wechat_openid", r.Get("openId")).has_value());
                                 }};
    // The chat platform's open id of an authorisation code is derived from the code, so the same code
    // always names the same account.
    auto openIdOf = [](const std::string& authCode) {
        // The first 20 of the 64 hexadecimal digits follow "wx", so an open id has 22 characters.
        return "wx" + Platform::Crypto::HexEncode(Platform::Crypto::Sha256(authCode)).substr(0, 20);
    };
    // The helper is captured by value because it is a local of Register, and the handler runs long
    // after that has returned.
    mHandlers["wechatgetuserinfo"] = {false, [openIdOf](const FormRequest& r, const std::string&, Json& a) {
                                          if (r.Get("authCode").empty()) {
                                              throw Refusal{"INVALID_AUTH_CODE"};
                                          }
                                          a["openId"] = openIdOf(r.Get("authCode"));
                                          // Made anew on each call and not stored here.
                                          // wechatregister saves the token that the client sends
                                          // back.
                                          a["refresh_token"] = RandomHex(12);
                                          a["name"] = "WeChat Courtier";
                                      }};
    mHandlers["wechatregister"] = {
        false, [this](const FormRequest& r, const std::string&, Json&) {
            // Both values come from an earlier "wechatgetuserinfo" answer. The open id identifies
            // the account, and the token is only kept with it.
            if (r.Get("openId").empty() || r.Get("refresh_token").empty()) {
                throw Refusal{"INVALID_REFRESH_TOKEN"};
            }
            if (UidBy("wechat_openid", r.Get("openId"))) {
                throw Refusal{"ERROR_USER_EXISTS"};
            }
            const std::string uid =
                NewUser(r.Get("name").empty() ? "WeChat Courtier" : r.Get("name"), "wechat");
            mDb.Exec("UPDATE users SET wechat_openid = ?, wechat_refresh = ? WHERE uid = ?",
                     {r.Get("openId"), r.Get("refresh_token"), uid});
        }};
    mHandlers["wechatloginopenid"] = {false, [this](const FormRequest& r, const std::string&, Json& a) {
                                          auto uid = UidBy("wechat_openid", r.Get("openId"));
                                          if (!uid) {
                                              throw Refusal{"NO_SUCH_WECHAT_USER_WITH_OPENID"};
                                          }
                                          SignIn(*uid, a);
                                          // Must follow SignIn, which sets "data" as a whole and
                                          // would wipe an open id added before.
                                          a["data"]["openId"] = r.Get("openId");
                                      }};
    mHandlers["wechatloginauth"] = {false,
                                    [this, openIdOf](const FormRequest& r, const std::string&, Json& a) {
                                        // An empty code also hashes to a valid-looking open id,
                                        // which is why the test below looks at the code itself.
                                        const std::string openId = openIdOf(r.Get("authCode"));
                                        auto uid = UidBy("wechat_openid", openId);
                                        if (r.Get("authCode").empty() || !uid) {
                                            throw Refusal{"NO_SUCH_WECHAT_USER_WITH_AUTHCODE"};
                                        }
                                        SignIn(*uid, a);
                                        a["data"]["openId"] = openId;
                                    }};
    mHandlers["restorewechaticon"] = {true, plain};
    mHandlers["ifdisconnected"] = {true, [this](const FormRequest&, const std::string& uid, Json& a) {
                                       // The text is capitalised here, unlike the "true" and
                                       // "false" of the existence checks. Without a room server
                                       // the answer is "False".
                                       a["ifDisconnected"] = mRooms != nullptr && mRooms->HasRunningSeat(uid)
                                                                 ? "True"
                                                                 : "False";
                                   }};
    mHandlers["resendemailverify"] = {true, plain};

    // ---- rooms ----
    RoomRequest("quickmatch", RoomRequestKind::QUICK_MATCH);
    // The room kinds differ only in what they ask of the room server; all of them answer with a
    // ticket.
    RoomRequest("createroom", RoomRequestKind::CREATE);
    RoomRequest("joinroom", RoomRequestKind::JOIN);
    RoomRequest("reconnect", RoomRequestKind::RECONNECT);
    mHandlers["waitforroom"] = {true, [this](const FormRequest& r, const std::string& uid, Json& a) {
                                    // This switch is tested before the ticket is looked up, so a
                                    // poll refused here does not count, and the same ticket works
                                    // again once the switch is off.
                                    if (mRoomWaitFails.load()) {
                                        throw Refusal{"ERROR_ROOM_NOT_AVAILABLE"};
                                    }
                                    std::lock_guard<std::mutex> guard(mLock);
                                    // A missing or malformed number becomes -1, which is no
                                    // ticket. Somebody else's ticket gets the same refusal as an
                                    // unknown one.
                                    auto found = mTickets.find(ToInt(r.Get("djangoRequestID"), -1));
                                    if (found == mTickets.end() || found->second.mUID != uid) {
                                        throw Refusal{"ERROR_NO_SUCH_REQUEST"};
                                    }
                                    // The poll is counted before the comparison: with a setting of
                                    // 3, polls one and two are told to wait and the third gets the
                                    // seat; with 1 the first poll already does.
                                    if (++found->second.mPolls < mRoomWaitPolls.load()) {
                                        // Replaces the prepared "success". This is no refusal, as
                                        // the ticket stays valid and the client is meant to ask
                                        // again.
                                        a["result"] = "waiting";
                                        a["message"] = "WAITING_FOR_ROOM";
                                        return;
                                    }
                                    // The loopback address, so the client and the room server have
                                    // to run on the same machine.
                                    a["agentIP"] = "127.0.0.1";
                                    // The room server cannot be null here: a ticket exists only if
                                    // RoomRequest reached one.
                                    a["agentPort"] = mRooms->Port();
                                    a["playerKey"] = found->second.mReservation.mPlayerKey;
                                    a["roomID"] = found->second.mReservation.mRoomID;
                                }};
    mHandlers["roominfo"] = {true, [this](const FormRequest& r, const std::string&, Json& a) {
                                 // Pages count from 1, as the room list asks; 0 (or none) is the first
                                 // page too.
                                 const int page = std::max(0, ToInt(r.Get("page")) - 1);
                                 // A missing or malformed size gives 10, and other values are kept
                                 // within 1 to 100, so the loop below advances through at least
                                 // one room per page.
                                 const int size = std::clamp(ToInt(r.Get("pageSize"), 10), 1, 100);
                                 Json rooms = Json::array();
                                 // Without a room server the list is empty and the request still
                                 // succeeds.
                                 std::vector<RoomSummary> all =
                                     mRooms != nullptr ? mRooms->Rooms() : std::vector<RoomSummary>();
                                 // Page 3 with a size of 10 has become page 2 above and starts at
                                 // index 20. A page behind the last room starts beyond the end and
                                 // gives an empty list.
                                 for (size_t i = static_cast<size_t>(page) * size;
                                      i < all.size() && rooms.size() < static_cast<size_t>(size); ++i) {
                                     // The same facts appear under two names each. An open room is
                                     // "waiting" as "status" but "available" as "roomStatus", so
                                     // the two texts must not be merged.
                                     rooms.push_back({{"roomID", all[i].mRoomID},
                                                      {"playerCount", all[i].mPlayers},
                                                      {"status", all[i].mInGame ? "inGame" : "waiting"},
                                                      {"ifHideCard", all[i].mHideCard ? 1 : 0},
                                                      {"typeList", all[i].mTypeList},
                                                      {"roomStatus", all[i].mInGame ? "inGame" : "available"},
                                                      {"maxSeatNumber", all[i].mMaxSeats},
                                                      {"currentPlayerNumber", all[i].mPlayers}});
                                 }
                                 a["data"] = rooms;
                             }};
    mHandlers["roomuserdata"] = {true, [this](const FormRequest& r, const std::string&, Json& a) {
                                     Json uids = ParseJsonField(r, "UIDs", true);
                                     Json users = Json::array();
                                     for (const Json& uid : uids) {
                                         // A uid must be a JSON number here; one given as text
                                         // refuses the whole request, unlike an unknown user, who
                                         // is only left out.
                                         if (!uid.is_number_integer()) {
                                             throw Refusal{"ERROR_INVALID_PARAMETER"};
                                         }
                                         try {
                                             users.push_back(UserRecord(std::to_string(uid.get<int64_t>())));
                                         } catch (const Refusal&) {
                                             // A seat whose user is gone is left out; the caller matches
                                             // records by "uid".
                                         }
                                     }
                                     a["data"] = users;
                                 }};

    // ---- profile, progress and results ----
    // Another player's record: their session token is none of the caller's business.
    mHandlers["getinfo"] = {true, [this](const FormRequest& r, const std::string&, Json& a) {
                                // A uid that no user has ends in the refusal of UserRecord.
                                a["data"] = UserRecord(r.Get("uid"));
                                a["data"].erase("token");
                            }};
    mHandlers["refreshinfo"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) { a["data"] = UserRecord(uid); }};
    mHandlers["postuserstaticinfo"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // The fallback of -1 makes a missing or malformed number fail the test below, while 0
            // stays a valid image.
            const int image = ToInt(r.Get("imagenum"), -1);
            if (image < 0) {
                throw Refusal{"ERROR_INVALID_PARAMETER"};
            }
            mDb.Exec("UPDATE users SET imagenum = ? WHERE uid = ?", {std::to_string(image), uid});
        }};
    mHandlers["getuserstaticinfo"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            // The same column gives the "userIcon" of the user record. The 1 applies only if there
            // is no value at all.
            a["imagenum"] =
                ToInt(mDb.Scalar("SELECT imagenum FROM users WHERE uid = ?", {uid}).value_or("1"));
        }};
    mHandlers["couponRedeem"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // Held from the check to the last write, so two simultaneous requests cannot both find
            // the coupon unused. The mutex is recursive, so database calls made under it may lock
            // it again.
            std::lock_guard<std::recursive_mutex> unit(mDb.Lock());
            auto rows = mDb.Query("SELECT point, used_by FROM coupons WHERE code = ?", {r.Get("couponCode")});
            // A coupon is free as long as used_by is NULL; any value in it means that somebody has
            // redeemed it. Unknown and used codes get the same refusal.
            if (rows.empty() || rows[0][1]) {
                throw Refusal{"ERROR_INVALID_COUPON"};
            }
            mDb.Exec("UPDATE coupons SET used_by = ? WHERE code = ?", {uid, r.Get("couponCode")});
            mDb.Exec("UPDATE users SET point = point + ? WHERE uid = ?", {Column(rows[0][0]), uid});
            // The client shows what a coupon gave as an unacknowledged reward.
            mDb.Exec("INSERT INTO rewards (uid, kind, amount) VALUES (?, 'point', ?)",
                     {uid, Column(rows[0][0])});
        }};
    mHandlers["setUserProgress"] = {true, [this](const FormRequest& r, const std::string& uid, Json&) {
                                        // Going through an integer keeps other text out of the
                                        // column; a missing or malformed value is stored as 0.
                                        mDb.Exec("UPDATE users SET progress = ? WHERE uid = ?",
                                                 {std::to_string(ToInt(r.Get("newProgress"))), uid});
                                    }};
    mHandlers["updatestoryprogress"] = {true, [this](const FormRequest& r, const std::string& uid, Json&) {
                                            // As with the user progress, a value that is not a
                                            // number is stored as 0.
                                            mDb.Exec(
                                                "UPDATE users SET story_progress = ? WHERE uid = ?",
                                                {std::to_string(ToInt(r.Get("storyCurrentProgress"))), uid});
                                        }};
    // The record travels as one JSON text at data[1]; an account that never saved one has an empty text.
    mHandlers["getStoryModeRecord"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            // NULL, empty text and an empty object all count as "nothing saved" and come out as
            // empty text.
            std::string text = mDb.Scalar("SELECT story_record FROM users WHERE uid = ?", {uid}).value_or("");
            if (text == "{}")
                text.clear();
            a["data"] = Json::array({uid, text});
        }};
    mHandlers["updateStoryModeRecord"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // Only a JSON object is accepted. It is stored as serialised again, so the column
            // holds compact JSON and not the client's exact bytes. An empty object reads back as
            // empty text in getStoryModeRecord.
            Json record = ParseJsonField(r, "StoryModeRecord", false);
            mDb.Exec("UPDATE users SET story_record = ? WHERE uid = ?", {record.dump(), uid});
        }};
    mHandlers["matchhistory"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            Json history = Json::array();
            // These are the rows addmatchreplay writes. An account without any gets an empty list,
            // not a refusal.
            for (const auto& row :
                 mDb.Query("SELECT mid, game_type, game_result FROM replays WHERE uid = ?", {uid})) {
                history.push_back(
                    {{"MID", Column(row[0])}, {"gameType", Column(row[1])}, {"gameResult", Column(row[2])}});
            }
            a["data"] = history;
        }};
    mHandlers["matchinfo"] = {
        true, [this](const FormRequest& r, const std::string&, Json& a) {
            // A match record belongs to the match and not to one player, so the caller's uid plays
            // no part in the lookup.
            auto rows = mDb.Query("SELECT players, scores, winners FROM match_records WHERE record_name = ?",
                                  {r.Get("recordName")});
            if (rows.empty()) {
                throw Refusal{"ERROR_NO_SUCH_MATCH"};
            }
            a["matchInfo"] = {{"playerIDList", Json::parse(Column(rows[0][0]))},
                              {"scoreList", Json::parse(Column(rows[0][1]))},
                              {"winnerIDList", Json::parse(Column(rows[0][2]))}};
        }};
    mHandlers["updateUserStatsWithGameResult"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // Only "1" is a win. Any other value, a missing field included, counts as a loss.
            const bool win = r.Get("userWin") == "1";
            // A win adds 10 to the score that orders the leaderboard; a loss leaves the score as
            // it is. Both texts take the uid as their single parameter.
            mDb.Exec(win ? "UPDATE users SET wins = wins + 1, score = score + 10 WHERE uid = ?"
                         : "UPDATE users SET losses = losses + 1 WHERE uid = ?",
                     {uid});
        }};
    mHandlers["updateBattleRewardWithResult"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            const std::string type = r.Get("cardSetType");
            if (type != "SMALL" && type != "STANDARD") {
                throw Refusal{"ERROR_INVALID_PARAMETER"};
            }
            // The difference is kept within 0 to 100 before the bonus is added: 35 with STANDARD
            // gives 55, and 250 with SMALL gives 110. A negative or malformed value leaves the
            // bonus alone, so a reward lies between 10 and 120.
            const int amount = std::clamp(ToInt(r.Get("hpDiff")), 0, 100) + (type == "STANDARD" ? 20 : 10);
            // The points are not credited yet. They wait as a reward until the client sends
            // "acknowledgeRewards".
            mDb.Exec("INSERT INTO rewards (uid, kind, amount) VALUES (?, 'point', ?)",
                     {uid, std::to_string(amount)});
        }};
    mHandlers["metricsSync"] = {true, [this](const FormRequest& r, const std::string& uid, Json&) {
                                    Json metrics = ParseJsonField(r, "metrics", false);
                                    // Each count becomes a row of its own, so a later sync adds to
                                    // the earlier ones instead of overwriting them.
                                    for (const auto& [name, count] : metrics.items()) {
                                        if (!count.is_number_integer()) {
                                            throw Refusal{"ERROR_INVALID_PARAMETER"};
                                        }
                                        mDb.Exec("INSERT INTO metrics (uid, name, count) VALUES (?, ?, ?)",
                                                 {uid, name, std::to_string(count.get<int64_t>())});
                                    }
                                }};
    // Both names write the same column, so whichever request comes last decides the stored id.
    for (const char* name : {"bindJPushRegistrationId", "bindregister"}) {
        mHandlers[name] = {
            true, [this](const FormRequest& r, const std::string& uid, Json&) {
                mDb.Exec("UPDATE users SET push_id = ? WHERE uid = ?", {r.Get("JPushRegistrationId"), uid});
            }};
    }

    // ---- cards and card groups ----
    mHandlers["getcardlist"] = {true, [this](const FormRequest&, const std::string& uid, Json& a) {
                                    Json ids = Json::array();
                                    // The empty array switches the filter of CardList off, so the
                                    // ids of all the user's cards are listed.
                                    for (const Json& card : CardList(uid, Json::array())) {
                                        ids.push_back(card["UUID"]);
                                    }
                                    a["data"] = {{"cardList", ids}};
                                }};
    mHandlers["getcardinfo"] = {true, [this](const FormRequest& r, const std::string& uid, Json& a) {
                                    // A field must be sent, but an empty array in it asks for all
                                    // cards, as in CardList.
                                    a["data"] = CardList(uid, ParseJsonField(r, "cardList", true));
                                }};
    for (const char* name : {"layoffcard", "upgradecard", "updatecard"}) {
        mHandlers[name] = {true, [](const FormRequest& r, const std::string&, Json&) {
                               ParseJsonField(r, "cardList", true);
                           }};
    }
    mHandlers["getcardgroups"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            Json groups = Json::array();
            for (const auto& row :
                 mDb.Query("SELECT uuid, cards FROM card_groups WHERE uid = ? ORDER BY rowid", {uid})) {
                // The group is stored as JSON text and parsed here so that it nests in the answer
                // as an object.
                groups.push_back({{"Cards", Json::parse(Column(row[1]))}, {"UUID", Column(row[0])}});
            }
            a["data"] = groups;
        }};
    mHandlers["activatecardgroup"] = {true, [this](const FormRequest&, const std::string& uid, Json&) {
                                          // Builds a group without cards and marks it as not
                                          // valid; updatecardgroup later replaces this JSON as a
                                          // whole.
                                          Json cards;
                                          cards["mandatoryCards"] = {{"mLeaderCards", Json::array()}};
                                          cards["otherCards"] = Json::array();
                                          cards["cardSetType"] = 1;
                                          cards["isValidSet"] = false;
                                          cards["isDefaultSet"] = false;
                                          // The id joins the uid and eight random digits, so one
                                          // user can have several groups. The answer does not name
                                          // it; the client finds it through "getcardgroups".
                                          mDb.Exec(
                                              "INSERT INTO card_groups (uuid, uid, cards) VALUES (?, ?, ?)",
                                              {"group-" + uid + "-" + RandomHex(4), uid, cards.dump()});
                                      }};
    mHandlers["updatecardgroup"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            Json cards = ParseJsonField(r, "cardGroup", false);
            // No changed row means that the group does not exist or belongs to another user. The
            // uid in the condition is the only ownership check, so it has to stay.
            if (mDb.Exec("UPDATE card_groups SET cards = ? WHERE uuid = ? AND uid = ?",
                         {cards.dump(), r.Get("UUID"), uid}) == 0) {
                throw Refusal{"ERROR_CARD_GROUP_NOT_EXIST"};
            }
        }};
    mHandlers["cardlevelup"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // Level, price and balance are read and then written under one lock, so two parallel
            // requests cannot both pay from the same silver or start from the same level.
            std::lock_guard<std::recursive_mutex> unit(mDb.Lock());
            auto rows = mDb.Query("SELECT type_id, level FROM cards WHERE uuid = ? AND uid = ?",
                                  {r.Get("cardUUID"), uid});
            if (rows.empty()) {
                throw Refusal{"ERROR_CARD_NOT_EXIST"};
            }
            // The price and the highest level are the ones the client shows before it asks.
            const CollectionStandIn::LevelUpTerms terms =
                CollectionStandIn::LevelUpTermsOf(ColumnInt(rows[0][0]), ColumnInt(rows[0][1]));
            if (terms.mAtMaxLevel) {
                throw Refusal{"ERROR_CARD_LEVEL_MAX"};
            }
            const int cost = terms.mSilverCost;
            // Testing first keeps the balance from going below zero; having exactly the price is
            // enough.
            if (ToInt(mDb.Scalar("SELECT silver FROM users WHERE uid = ?", {uid}).value_or("0")) < cost) {
                throw Refusal{"ERROR_NOT_ENOUGH_SILVER"};
            }
            // Payment and level go together under the lock. In the statement below, type id 100012
            // becomes 100013, while type id 42 stays and only its level rises.
            mDb.Exec("UPDATE users SET silver = silver - ? WHERE uid = ?", {std::to_string(cost), uid});
            // A VS card's next level is the next type id, as the client counts it; the stand-in keeps both.
            mDb.Exec(
                "UPDATE cards SET level = level + 1, type_id = CASE WHEN type_id >= 100000 THEN type_id + 1 "
                "ELSE type_id END WHERE uuid = ?",
                {r.Get("cardUUID")});
        }};
    mHandlers["cardretire"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // Without the lock the card could be put into a group or retired a second time between
            // the checks and the delete.
            std::lock_guard<std::recursive_mutex> unit(mDb.Lock());
            const std::string card = r.Get("cardUUID");
            if (!mDb.Scalar("SELECT uuid FROM cards WHERE uuid = ? AND uid = ?", {card, uid})) {
                throw Refusal{"ERROR_CARD_NOT_EXIST"};
            }
            for (const auto& row : mDb.Query("SELECT cards FROM card_groups WHERE uid = ?", {uid})) {
                // The groups are searched as plain JSON text. The quotes around the id make the
                // match exact, so card "c1" is not found in a group that only holds "c10".
                if (Column(row[0]).find("\"" + card + "\"") != std::string::npos) {
                    throw Refusal{"ERROR_CARD_IN_GROUP"};
                }
            }
            // The id alone is enough here, as the ownership was checked above under the same lock.
            mDb.Exec("DELETE FROM cards WHERE uuid = ?", {card});
            mDb.Exec("UPDATE users SET silver = silver + 50 WHERE uid = ?", {uid});
        }};
    mHandlers["getaiuserinfo"] = {
        true, [this](const FormRequest&, const std::string&, Json& a) {
            // Each call creates a new account. Its type "ai" keeps it out of the leaderboard and
            // of the rank count.
            const std::string uid = NewUser("Court Bot", "ai");
            mDb.Exec("UPDATE users SET name = ? WHERE uid = ?", {"Court Bot " + uid, uid});
            // The client key in this answer belongs to the bot, not to the caller, whose own
            // session stays valid.
            SignIn(uid, a);
            // Here the uid is a number, while UserRecord writes it as text. It has to be replaced
            // after SignIn, which fills "data".
            a["data"]["uid"] = std::stoll(uid);
        }};
    mHandlers["gacha"] = {true, [this](const FormRequest& r, const std::string& uid, Json& a) {
                              CollectionStandIn::Gacha(mDb, uid, r.Get("quantity"), r.Get("poolId"), a);
                          }};

    // ---- shop and items (the answers live in ShopStandIn) ----
    auto itemList = [](const FormRequest&, const std::string&, Json& a) {
        // The same table is sent under both keys.
        a["data"] = ShopStandIn::ItemTable();
        a["array"] = ShopStandIn::ItemTable();
    };
    // The handler map compares names by exact case, so both spellings need an entry.
    mHandlers["marketplacegetitemlist"] = {true, itemList};
    mHandlers["marketplaceGetItemList"] = {true, itemList};
    mHandlers["marketplacebuyitem"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // The shop returns its refusal text instead of throwing, because the Refusal type is
            // known only in this file. An empty result means the purchase went through.
            if (auto refusal =
                    ShopStandIn::Buy(mDb, uid, r.Get("itemID"), r.Get("itemQuantity"), r.Get("currencyID"))) {
                throw Refusal{*refusal};
            }
        }};
    mHandlers["getuserbalance"] = {true, [this](const FormRequest&, const std::string& uid, Json& a) {
                                       ShopStandIn::Balance(mDb, uid, a);
                                   }};
    mHandlers["getuserpackage"] = {true, [this](const FormRequest&, const std::string& uid, Json& a) {
                                       ShopStandIn::Package(mDb, uid, a);
                                   }};
    mHandlers["getitembalance"] = {true, [this](const FormRequest& r, const std::string& uid, Json& a) {
                                       if (auto refusal =
                                               ShopStandIn::ItemBalance(mDb, uid, r.Get("itemID"), a)) {
                                           throw Refusal{*refusal};
                                       }
                                   }};
    mHandlers["consumepackgeitem"] = {true, plain};

    // ---- character chat ----
    mHandlers["aichatGetLog"] = {true, [this](const FormRequest& r, const std::string& uid, Json& a) {
                                     ChatStandIn::GetLog(mDb, uid, r.Get("typeID"), a);
                                 }};
    mHandlers["aichat"] = {true, [this](const FormRequest& r, const std::string& uid, Json& a) {
                               ChatStandIn::Chat(mDb, uid, r.Get("typeID"), r.Get("message"), a);
                           }};
    for (const char* name : {"aichatPreset", "aichatPresetNoAnswer"}) {
        mHandlers[name] = {true, [this](const FormRequest& r, const std::string& uid, Json& a) {
                               // Kept as a local so that the pointer handed on below stays valid
                               // for the whole call.
                               const std::string given = r.Get("answer");
                               // A null pointer says that no answer was sent, which differs from
                               // an answer sent as empty text.
                               ChatStandIn::Preset(mDb, uid, r.Get("typeID"), r.Get("message"),
                                                   r.Get("questionID"), r.Has("answer") ? &given : nullptr,
                                                   a);
                           }};
    }
    mHandlers["chatrecharge"] = {true, [this](const FormRequest&, const std::string& uid, Json& a) {
                                     ChatStandIn::Recharge(mDb, uid, a);
                                 }};

    // ---- rewards ----
    mHandlers["getUnacknowledgedRewards"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            Json ids = Json::array();
            Json rewards = Json::array();
            // The client's record reads the amounts as "items": item id text -> count, where points and
            // gold are the shop's currency items (-2 and -1), summed over the unacknowledged rewards.
            Json items = Json::object();
            for (const auto& row : mDb.Query(
                     "SELECT id, kind, amount FROM rewards WHERE uid = ? AND acknowledged = 0 ORDER BY id",
                     {uid})) {
                ids.push_back(ColumnInt(row[0]));
                rewards.push_back(
                    {{"id", ColumnInt(row[0])}, {"kind", Column(row[1])}, {"amount", ColumnInt(row[2])}});
                // Any kind other than "gold" counts as points, the same rule by which
                // acknowledgeRewards credits them. The two have to agree, or the client would show
                // something else than it gets.
                const std::string item = Column(row[1]) == "gold" ? "-1" : "-2";
                // A kind not seen yet starts at 0, so point rewards of 30 and 20 give {"-2": 50}.
                items[item] = items.value(item, 0) + ColumnInt(row[2]);
            }
            a["payload"] = {{"rewardIds", ids}, {"items", items}, {"rewards", rewards}};
        }};
    mHandlers["acknowledgeRewards"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            Json ids = ParseJsonField(r, "rewardIds", true);
            // Held over all the ids, so two parallel requests cannot both find a reward open and
            // credit it twice.
            std::lock_guard<std::recursive_mutex> unit(mDb.Lock());
            for (const Json& id : ids) {
                if (!id.is_number_integer()) {
                    throw Refusal{"ERROR_INVALID_PARAMETER"};
                }
                // Rewards that are unknown, already acknowledged or owned by another user give no
                // row and are skipped without a refusal, so repeating a request credits nothing
                // further.
                auto rows = mDb.Query(
                    "SELECT kind, amount FROM rewards WHERE id = ? AND uid = ? AND acknowledged = 0",
                    {std::to_string(id.get<int64_t>()), uid});
                if (rows.empty()) {
                    continue;
                }
                // One of two fixed names, so no stored or received text becomes part of the
                // statement.
                const std::string column = Column(rows[0][0]) == "gold" ? "gold" : "point";
                mDb.Exec("UPDATE users SET " + column + " = " + column + " + ? WHERE uid = ?",
                         {Column(rows[0][1]), uid});
                mDb.Exec("UPDATE rewards SET acknowledged = 1 WHERE id = ?",
                         {std::to_string(id.get<int64_t>())});
            }
        }};

    // ---- friends and leaderboard ----
    // The statistics of the user named by "UID" (a leaderboard row looks at others), else the caller's.
    mHandlers["statisticdata"] = {
        true, [this](const FormRequest& r, const std::string& caller, Json& a) {
            // Only the choice of user depends on the field; a missing or empty one means the
            // caller.
            const std::string uid = r.Get("UID").empty() ? caller : r.Get("UID");
            auto rows = mDb.Query("SELECT wins, losses, score FROM users WHERE uid = ?", {uid});
            if (rows.empty()) {
                throw Refusal{"ERROR_NO_SUCH_USER"};
            }
            a["data"] = {{"wins", ColumnInt(rows.at(0)[0])},
                         {"losses", ColumnInt(rows.at(0)[1])},
                         {"score", ColumnInt(rows.at(0)[2])},
                         {"games", ColumnInt(rows.at(0)[0]) + ColumnInt(rows.at(0)[1])}};
            // The client reads the counters from "userStatisticData": the profile's totals and the counters
            // the daily tasks watch.
            const int games = ColumnInt(rows.at(0)[0]) + ColumnInt(rows.at(0)[1]);
            // The game counts are all wins plus losses, as no modes are told apart. The login and
            // story counters are constants and are not read from the database.
            a["userStatisticData"] = {{"totalGame", games},
                                      {"totalWin", ColumnInt(rows.at(0)[0])},
                                      {"wins", ColumnInt(rows.at(0)[0])},
                                      {"classicGames", games},
                                      {"loginCount", 1},
                                      {"storyBattles", 0}};
        }};
    // Ranks count from 1 ("start" 1 is the top of the board; 0 reads as 1). The leaderboard screen reads
    // the top-level "content", one [uid, score] pair a rank; "data" keeps the named records.
    mHandlers["getleadboard"] = {
        true, [this](const FormRequest& r, const std::string&, Json& a) {
            const int start = std::max(1, ToInt(r.Get("start")));
            // The end rank is included, and one below the start is raised to it, which gives a
            // single row. Without an end the range is start to start + 10, that is eleven ranks.
            const int end = std::max(start, ToInt(r.Get("end"), start + 10));
            Json board = Json::array();
            Json content = Json::array();
            // One below the first rank, since it is raised before each row is written.
            int rank = start - 1;
            // For ranks 11 to 20 this asks for 10 rows after skipping 10. The uid breaks ties, so
            // players with equal scores keep their order from one page to the next.
            for (const auto& row :
                 mDb.Query("SELECT uid, name, score FROM users WHERE type != 'ai' ORDER BY score DESC, uid "
                           "LIMIT ? OFFSET ?",
                           {std::to_string(end - start + 1), std::to_string(start - 1)})) {
                board.push_back({{"rank", ++rank},
                                 {"uid", Column(row[0])},
                                 {"name", Column(row[1])},
                                 {"score", ColumnInt(row[2])}});
                content.push_back(Json::array({Column(row[0]), ColumnInt(row[2])}));
            }
            a["data"] = board;
            a["content"] = content;
        }};
    mHandlers["getleadboardposition"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            const int score = ToInt(mDb.Scalar("SELECT score FROM users WHERE uid = ?", {uid}).value_or("0"));
            // Only strictly higher scores count, so players with equal scores share a position
            // here, though the board numbers them one after another. With three players above, the
            // position is 4.
            const int above = ToInt(mDb.Scalar("SELECT COUNT(*) FROM users WHERE type != 'ai' AND score > ?",
                                               {std::to_string(score)})
                                        .value_or("0"));
            a["data"] = {{"position", above + 1}, {"score", score}};
        }};
    mHandlers["getfriendlist"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            Json friends = Json::array();
            Json uids = Json::array();
            // A friendship is stored as two rows, one for each direction, so looking at one column
            // finds all friends.
            for (const auto& row :
                 mDb.Query("SELECT friend_uid FROM friends WHERE uid = ? ORDER BY friend_uid", {uid})) {
                friends.push_back(UserRecord(Column(row[0])));
                uids.push_back(Column(row[0]));
            }
            a["data"] = friends;
            // The friends screen reads the uids alone, at the top level.
            a["friendList"] = uids;
        }};
    mHandlers["getrequestlis"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            Json requests = Json::array();
            // The join supplies the requestor's name and leaves out requests whose sender no
            // longer has an account.
            for (const auto& row :
                 mDb.Query("SELECT r.requestor, u.name, r.message FROM friend_requests r JOIN users u ON "
                           "u.uid = r.requestor WHERE r.target = ?",
                           {uid})) {
                requests.push_back({{"requestorUID", Column(row[0])},
                                    {"name", Column(row[1])},
                                    {"message", Column(row[2])}});
            }
            a["data"] = requests;
            // The same list again at the top level, next to "data".
            a["RequestList"] = requests;
        }};
    mHandlers["addfriend"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // Only the signed-in user can ask on their own behalf.
            if (r.Get("requestorUID") != uid || r.Get("targetUID") == uid) {
                throw Refusal{"ERROR_INVALID_PARAMETER"};
            }
            // Checked before the insert, so no request is left waiting for a user who does not
            // exist.
            if (!mDb.Scalar("SELECT uid FROM users WHERE uid = ?", {r.Get("targetUID")})) {
                throw Refusal{"ERROR_NO_SUCH_USER"};
            }
            // On a key conflict the new row takes the place of the old one, so asking again
            // changes the message instead of failing.
            mDb.Exec("INSERT OR REPLACE INTO friend_requests (requestor, target, message) VALUES (?, ?, ?)",
                     {uid, r.Get("targetUID"), r.Get("message")});
        }};
    mHandlers["deletefriend"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            // Both directions are removed, so the friendship ends for both sides. If there was
            // none, the request still succeeds.
            mDb.Exec("DELETE FROM friends WHERE (uid = ? AND friend_uid = ?) OR (uid = ? AND friend_uid = ?)",
                     {uid, r.Get("targetUID"), r.Get("targetUID"), uid});
        }};
    mHandlers["replyfriendrequest"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json&) {
            std::lock_guard<std::recursive_mutex> unit(mDb.Lock());
            // The delete is also the check: it hits only a request addressed to the caller, so
            // nobody can accept one that was not made. It happens for a refusal too, as any answer
            // settles the request.
            if (mDb.Exec("DELETE FROM friend_requests WHERE requestor = ? AND target = ?",
                         {r.Get("requestorUID"), uid}) == 0) {
                throw Refusal{"ERROR_NO_SUCH_REQUEST"};
            }
            // Only the exact text "True" accepts; anything else declines.
            if (r.Get("ifAccept") == "True") {
                // Writes both directions, as getfriendlist and deletefriend expect. A row that
                // already exists is left as it is.
                mDb.Exec("INSERT OR IGNORE INTO friends (uid, friend_uid) VALUES (?, ?), (?, ?)",
                         {uid, r.Get("requestorUID"), r.Get("requestorUID"), uid});
            }
        }};

    // ---- replays ----
    mHandlers["getmatchreplay"] = {true, [this](const FormRequest&, const std::string& uid, Json& a) {
                                       a["replayPairs"] = MatchHistoryStandIn::ReplayPairs(mDb, uid);
                                   }};
    mHandlers["addmatchreplay"] = {true, [this](const FormRequest& r, const std::string& uid, Json& a) {
                                       const std::string mid = r.Get("MID");
                                       // The id becomes part of a storage path below, so it must
                                       // not bring in a separator or "..".
                                       if (!IsSafeName(mid)) {
                                           throw Refusal{"ERROR_INVALID_MATCH_ID"};
                                       }
                                       const std::string path = "replay/" + uid + "/" + mid + ".txt";
                                       // Only the entry is written here. It has to exist before
                                       // "getremotestorageauthtoken" gives a grant for the path,
                                       // so this request comes before the upload of the log. For
                                       // uid 7 and the id "m1" the path is "replay/7/m1.txt".
                                       mDb.Exec("INSERT OR REPLACE INTO replays (uid, mid, file_path, "
                                                "game_type, game_result) VALUES (?, ?, ?, ?, ?)",
                                                {uid, mid, path, r.Get("gameType"), r.Get("gameResult")});
                                       a["filePath"] = path;
                                   }};
    mHandlers["getremotestorageauthtoken"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json& a) {
            const std::string method = r.Get("accessMethod");
            // The order matters: the null test has to come before the bucket name is read from the
            // storage.
            if ((method != "PUT" && method != "GET") || mStorage == nullptr ||
                r.Get("bucketName") != mStorage->Bucket()) {
                throw Refusal{"ERROR_INVALID_PARAMETER"};
            }
            // A replay is written only by its owner; any recorded replay may be read.
            auto owner = mDb.Scalar("SELECT uid FROM replays WHERE file_path = ?", {r.Get("filePath")});
            // A path nobody recorded and a write to another user's replay get the same refusal.
            if (!owner || (method == "PUT" && *owner != uid)) {
                throw Refusal{"ERROR_NO_SUCH_FILE"};
            }
            std::string type;
            {
                // The setter may change the type at any moment, so it is copied under the lock,
                // which is released before the storage is called.
                std::lock_guard<std::mutex> guard(mLock);
                type = mSettings.mStorageType;
            }
            StorageGrant grant = mStorage->Grant(type, r.Get("filePath"), method);
            // Taken from the grant and not from the setting, because Grant turns unknown kinds
            // into "aliOSS" and the fields below must fit what was really issued.
            a["storageType"] = grant.mStorageType;
            if (grant.mStorageType == "aliOSS") {
                // "token" is an object of three credentials for this kind, but plain text beside a
                // time stamp for the other.
                a["token"] = {{"AccessKeyId", grant.mAccessKeyId},
                              {"AccessKeySecret", grant.mAccessKeySecret},
                              {"SecurityToken", grant.mSecurityToken}};
            } else {
                a["timeStamp"] = grant.mTimeStamp;
                a["token"] = grant.mToken;
            }
        }};

    // ---- daily tasks ----
    mHandlers["gettaskcompleterecords"] = {
        true, [this](const FormRequest&, const std::string& uid, Json& a) {
            Json tasks = Json::array();
            Json ids = Json::array();
            Json times = Json::array();
            // In SQLite date('now') is the day in UTC, so the tasks start afresh at midnight UTC.
            // The three arrays grow together, so equal positions describe the same completion.
            for (const auto& row : mDb.Query("SELECT task_id, day FROM task_records WHERE uid = ? AND day = "
                                             "date('now') ORDER BY rowid",
                                             {uid})) {
                const std::string id = Column(row[0]);
                tasks.push_back(id);
                // Task ids are numbers in the client's task table; only the day of a completion is kept.
                const bool numeric =
                    !id.empty() && id.size() < 10 &&
                    std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); });
                // The limit of nine digits above means the conversion cannot overflow. Other ids
                // are passed on as text.
                ids.push_back(numeric ? Json(std::stoll(id)) : Json(id));
                times.push_back(Column(row[1]) + " 00:00:00");
            }
            a["data"] = tasks;
            a["completedTaskIdList"] = ids;
            a["completeTaskTimeStampList"] = times;
            a["serverDailyRefreshTime"] = 0;
        }};
    mHandlers["reporttaskcomplete"] = {
        true, [this](const FormRequest& r, const std::string& uid, Json& a) {
            // The client writes every id followed by a comma ("[3,5,]"): one comma before the closing
            // bracket is taken as the end of the list.
            std::string list = r.Get("toCompleteTaskIdList");
            // Trailing blanks are skipped, so the closing bracket is found even if a line break
            // follows it.
            const size_t close = list.find_last_not_of(" \t\r\n");
            if (close != std::string::npos && close > 0 && list[close] == ']') {
                // In "[3,5,]" the bracket is at 5 and the comma at 4, with the digit 5 before it,
                // so the comma is erased and "[3,5]" is left. "[,]" keeps its comma because a
                // bracket comes right before it, and is then refused as malformed.
                const size_t before = list.find_last_not_of(" \t\r\n", close - 1);
                if (before != std::string::npos && list[before] == ',' && before > 0 &&
                    list[before - 1] != '[') {
                    list.erase(before, 1);
                }
            }
            // Parsed here and not with ParseJsonField, which would read the field as sent, with
            // the comma still in it.
            const Json ids = Json::parse(list, nullptr, false);
            if (ids.is_discarded() || !ids.is_array()) {
                throw Refusal{"ERROR_INVALID_PARAMETER"};
            }
            // Each task is granted once a day: a second report of it is refused, the others are granted.
            Json answers = Json::object();
            for (const Json& id : ids) {
                if (!id.is_string() && !id.is_number_integer()) {
                    throw Refusal{"ERROR_INVALID_PARAMETER"};
                }
                // Numbers become text, so 3 and "3" name the same task in the table and in the
                // answer.
                const std::string taskId =
                    id.is_string() ? id.get<std::string>() : std::to_string(id.get<int64_t>());
                const bool again =
                    mDb.Scalar("SELECT task_id FROM task_records WHERE uid = ? AND task_id = ? AND day = "
                               "date('now')",
                               {uid, taskId})
                        .has_value();
                if (!again) {
                    // The day is part of the row, so the same task can be completed again
                    // tomorrow. OR IGNORE keeps a key conflict, as from a parallel report, from
                    // turning into an error.
                    mDb.Exec(
                        "INSERT OR IGNORE INTO task_records (uid, task_id, day) VALUES (?, ?, date('now'))",
                        {uid, taskId});
                }
                answers[taskId] = again ? "refused" : "completed";
            }
            a["responseToReportedTaskId"] = answers;
        }};
}

RestApi::RestApi(Database& db, const RequestTable& table, RestControl& control, RestSettings settings,
                 RoomServer* rooms, ReplayStorage* storage)
    : mImpl(std::make_unique<Impl>(db, table, control, std::move(settings), rooms, storage)) {
    // A request of the table without a handler stops the start at once, instead of showing up
    // later as a 404 in the middle of a session. Handlers that the table does not list are
    // allowed.
    for (const std::string& name : table.Names()) {
        if (mImpl->mHandlers.count(name) == 0) {
            throw std::runtime_error("The REST stand-in has no handler for the request " + name);
        }
    }
}

// Defined here because destroying the object needs the complete Impl, which only this file has.
RestApi::~RestApi() = default;

std::vector<std::string> RestApi::HandledNames() {
    // Builds a throwaway Impl on an empty table and a database in memory just to read the names.
    // The null room server and storage do no harm, as no handler is run. The names come out
    // sorted, as the map keeps them.
    Database db(":memory:");
    RequestTable table;
    RestControl control;
    Impl impl(db, table, control, RestSettings(), nullptr, nullptr);
    std::vector<std::string> names;
    for (const auto& entry : impl.mHandlers) {
        names.push_back(entry.first);
    }
    return names;
}

void RestApi::SetRoomWaitFails(bool fails) {
    // Takes effect with the next poll, also for tickets handed out earlier.
    mImpl->mRoomWaitFails = fails;
}

void RestApi::SetRoomWaitPolls(int polls) {
    // Same lower limit as at construction. A ticket keeps its own count, so lowering the number
    // can release a waiting one on its next poll.
    mImpl->mRoomWaitPolls = std::max(1, polls);
}

void RestApi::SetStorageType(const std::string& storageType) {
    // The token handler reads this setting under the same mutex. Grants handed out before the
    // change are not affected.
    std::lock_guard<std::mutex> guard(mImpl->mLock);
    mImpl->mSettings.mStorageType = storageType;
}

std::pair<int, std::string> RestApi::Answer(const FormRequest& request) {
    // Recorded before the fault is looked up, so requests answered with a planned fault are
    // recorded as well.
    mImpl->mControl.Record(request.mName, request.mFields);
    // All kinds but LATE return at once: neither the client key nor the handler is reached, so
    // such a request leaves the database unchanged.
    if (std::optional<RestFault> fault = mImpl->mControl.FaultFor(request.mName)) {
        switch (fault->mKind) {
        case RestFault::Kind::MAINTENANCE:
            return {200, Json{{"result", "fail"}, {"message", "ERROR_SERVER_IN_MAINTENANCE"}}.dump()};
        case RestFault::Kind::FAIL:
            return {200, Json{{"result", "fail"}, {"message", fault->mText}}.dump()};
        case RestFault::Kind::HTTP_500:
            return {500, fault->mText};
        case RestFault::Kind::HTTP_404:
            return {404, fault->mText};
        case RestFault::Kind::NOT_MODIFIED:
            // The text stays empty, and Mount sets no content for this status.
            return {304, ""};
        case RestFault::Kind::BODY:
            // The text is sent as it is with status 200, so it need not be valid JSON.
            return {200, fault->mText};
        case RestFault::Kind::LATE:
            // Only delays: after the wait the request is answered normally, with all its effects.
            mImpl->mControl.WaitLate(std::chrono::milliseconds(fault->mDelayMs));
            break;
        }
    }
    auto found = mImpl->mHandlers.find(request.mName);
    // Names that come through Mount have a handler, as the constructor checks the table; this is
    // for direct calls with another name.
    if (found == mImpl->mHandlers.end()) {
        return {404, "No such request"};
    }
    Json answer;
    // The JSON type keeps the order of insertion, so "result" and "message" stand first in the
    // text.
    answer["result"] = "success";
    answer["message"] = "";
    try {
        std::string uid;
        if (found->second.mNeedsKey) {
            // The handlers get the uid of the session and not one from a field, so a request acts
            // for the user who signed in.
            std::optional<std::string> owner = mImpl->UidOfKey(request.Get("clientKey"));
            if (!owner) {
                throw Refusal{"ERROR_INVALID_CLIENT_KEY"};
            }
            uid = *owner;
        }
        found->second.mRun(request, uid, answer);
    } catch (const Refusal& refusal) {
        // Replaces the whole answer, so fields that the handler had already filled are not sent
        // with a refusal. What it had written to the database is not undone here.
        answer = Json{{"result", "fail"}, {"message", refusal.mMessage}};
    } catch (const std::exception& error) {
        // A fault of the stand-in itself is still an envelope: the client must see a refusal, not a hang.
        answer = Json{{"result", "fail"}, {"message", std::string("Stand-in error: ") + error.what()}};
    }
    // A refusal has status 200 as well; the client tells it from a success by "result".
    return {200, answer.dump()};
}

void RestApi::Mount(httplib::Server& server) {
    for (const std::string& name : mImpl->mTable.Names()) {
        const std::string& path = mImpl->mTable.PathOf(name);
        // Each request gets a route for both prefixes, and they differ in more than the first
        // element: "/client/matchmaking/a/" is served as "/client/a/" and as
        // "/tambrisk/matchmaking/a/".
        for (const char* prefix : {"client", "tambrisk"}) {
            const std::string route = RequestTable::ApplyPrefix(path, prefix);
            // The name is captured by value because the handler outlives this loop. `this` is a
            // plain pointer, so the RestApi has to live as long as the server uses its routes.
            // With a content reader the body is not read in advance, so both branches below have
            // to fetch it.
            server.Post(route, [this, name](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader) {
                FormRequest request;
                request.mName = name;
                if (req.is_multipart_form_data()) {
                    // Parts arrive in order; each part's value is collected before the next begins.
                    reader(
                        [&](const httplib::MultipartFormData& part) {
                            // Starts a field with an empty value, so a part without content still
                            // counts as sent.
                            request.mFields.emplace_back(part.name, std::string());
                            return true;
                        },
                        [&](const char* data, size_t length) {
                            if (!request.mFields.empty()) {
                                // A long value may come in several pieces, so each is added to the
                                // field that was begun last.
                                request.mFields.back().second.append(data, length);
                            }
                            return true;
                        });
                } else {
                    std::string body;
                    // Collected completely before it is split, since a piece may end in the middle
                    // of a pair.
                    reader([&](const char* data, size_t length) {
                        body.append(data, length);
                        return true;
                    });
                    size_t start = 0;
                    // "a=1&b" gives a = "1" and an empty b, and the empty piece in "a=1&&b=2" is
                    // skipped. Each pass moves behind the next '&', so the loop ends at the end of
                    // the body.
                    while (start < body.size()) {
                        size_t end = body.find('&', start);
                        if (end == std::string::npos) {
                            end = body.size();
                        }
                        const std::string pair = body.substr(start, end - start);
                        const size_t equals = pair.find('=');
                        if (!pair.empty()) {
                            // Names and values are decoded only after the split, so an encoded '&'
                            // or '=' stays part of its value. The second argument also turns '+'
                            // into a space, as form encoding has it.
                            request.mFields.emplace_back(
                                httplib::detail::decode_url(pair.substr(0, equals), true),
                                equals == std::string::npos
                                    ? std::string()
                                    : httplib::detail::decode_url(pair.substr(equals + 1), true));
                        }
                        start = end + 1;
                    }
                }
                auto [status, body] = Answer(request);
                res.status = status;
                // A 304 response carries no body. The other statuses that are not 200 hold plain
                // text instead of an envelope.
                if (status != 304) {
                    res.set_content(body, status == 200 ? "application/json" : "text/plain");
                }
            });
        }
    }
}

} // namespace Palace::DevServer
