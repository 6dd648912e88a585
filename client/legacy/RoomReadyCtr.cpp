/*
 * Runs a four-seat waiting room from the panel's construction until the player leaves or the match
 * begins. Update paces ProcessingStep, which redraws the seats from the shared DataCtr room data
 * and then passes a waiting socket message to Handle. Handle edits that shared data and, when the
 * players change, asks the REST controller for their records, so a later step draws the result.
 * Button presses go out through sendMessage and leave the stored seat states alone. RoomState
 * gates the whole loop: at 2 or more no step runs. Seat details take a separate path, by an HTTP
 * request in a routine.
 */
#include "client/legacy/RoomReadyCtr.h"

#include <chrono>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/RoomText.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/QVSocketMessages.h"
#include "client/net/legacy/RESTfulCtr.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::json;
using Platform::SceneObject;
using namespace LobbyUi;

using namespace PalaceClient::RoomText;

namespace {

// A seat read from the wire: 0..3 or a refusal, so that it never indexes past the seats.
int Seat(const Json& value) {
    // The test reads the value as long long before any narrowing, so 4294967297 is refused instead
    // of wrapping to seat 1. A text such as "2" or a fraction such as 2.0 is refused too, because
    // neither is a JSON integer.
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 3)
        throw std::runtime_error("seat out of range: " + value.dump());
    return value.get<int>();
}

int InitSeat(const Json& data) {
    // The order of these tests matters: operator[] on a const JSON object needs the key to exist,
    // so contains comes first. Only the first element counts, so an initUser of [2, 0] gives seat
    // 2.
    if (!data.is_object() || !data.contains("initUser") || !data["initUser"].is_array() ||
        data["initUser"].empty())
        throw std::runtime_error("initUser names no seat");
    return Seat(data["initUser"][0]);
}

void Waiting(bool shown) {
    // With no LoadWaiting instance the call does nothing, so callers need no check of their own.
    if (LoadWaiting* waiting = LoadWaiting::Instance()) {
        if (shown)
            waiting->showWaitLoading();
        else
            waiting->hideWaitLoading();
    }
}

std::string NowSeconds() {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

} // namespace

RoomReadyCtr* RoomReadyCtr::Build(Platform::Runtime& runtime) {
    // The test comes before any object is created, so a production build leaves no half-built
    // panel behind. Callers must expect the null.
    if (BuildFlavour::IsProduction())
        return nullptr;
    SceneObject* panel = runtime.CreateObject("RoomPanel");
    panel->AddTag("RoomPanel");
    panel->AddComponent<Platform::UI::UIPanel>();
    Rect(Node(panel, "Background", 0, 0), 4000, 2400, Palette::Night, -20);
    auto* self = panel->AddComponent<RoomReadyCtr>();
    // Seat centres fall at x = -660, -220, 220 and 660. With cards 380 wide and a step of 440, 60
    // units stay free between neighbours.
    for (int i = 0; i < 4; ++i) {
        SceneObject* seat =
            Node(panel, "Seat" + std::to_string(i + 1), static_cast<float>(i) * 440.0f - 660.0f, 60);
        Rect(seat, 380, 480, Palette::Panel, 1);
        self->nameLables[static_cast<std::size_t>(i)] = &Text(seat, "Name", 0, -120, "", 32, 3)->Object();
        SceneObject* header = Node(seat, "Header", 0, 60);
        Rect(header, 180, 180, Palette::Ivory, 2);
        self->headerLables[static_cast<std::size_t>(i)] = header;
        // A tap on the seat's picture opens its player's details.
        auto* show = seat->AddComponent<RoomPanelUserInfoShow>();
        // Counted from 1 here, while the arrays and the room data count from 0; showUserInfo
        // subtracts the one again.
        show->playerPosition = i + 1;
        Button(
            seat, "UserInfo", 0, 60, 204, 204, "", [show] { show->showUserInfo(); }, 1, Palette::PanelEdge);
        SceneObject* ready = Node(seat, "Ready", 0, -190);
        Rect(ready, 200, 50, Palette::Jade, 3);
        Text(ready, "Label", 0, 0, "Ready", 28, 4);
        self->readyIcons[static_cast<std::size_t>(i)] = ready;
        SceneObject* owner = Node(seat, "Owner", -120, 200);
        Rect(owner, 90, 44, Palette::Gold, 3);
        self->roomOwnerLables[static_cast<std::size_t>(i)] = owner;
        SceneObject* emoji = Node(seat, "Emoji", 120, 170);
        Rect(emoji, 100, 100, Palette::Ivory, 5);
        self->emojiLables[static_cast<std::size_t>(i)] = emoji;
    }
    // What is kept is the button's scene object, not the button component, so SetActive hides the
    // picture, label and tap area together.
    self->roomPanelBtn =
        &Button(
             panel, "Ready", 300, -400, 260, 100, "Ready", [self] { self->SelfReady(); }, 10, Palette::Jade)
             ->Object();
    self->roomPanelBtnStart = &Button(
                                   panel, "Start", 620, -400, 260, 100, "Start",
                                   [self] { self->OwnerStartGame(); }, 10, Palette::Crimson)
                                   ->Object();
    Button(
        panel, "Quit", -620, -400, 260, 100, "Leave", [self] { self->QuitGame(); }, 10, Palette::Plum);
    self->RoomNumber = &Text(panel, "RoomNumber", -600, 460, "", 44, 5, Palette::Gold)->Object();
    self->GenerateRoomURLButton = &Button(
                                       panel, "Invite", 500, 460, 260, 86, "Invite link",
                                       [self] { self->GenerateURLandCopyToColliboard(); }, 10, Palette::Jade)
                                       ->Object();
    self->SuccessfullyCopied = &Text(panel, "Copied", 500, 380, "Invite link copied", 26, 6)->Object();

    // The seat detail popup: a dimmer over the panel with the player's record.
    SceneObject* detailHolder = Node(panel, "UserDetailInfo", 0, 0);
    detailHolder->AddTag(RoomSceneUserDetail::TAG);
    auto* detail = detailHolder->AddComponent<RoomSceneUserDetail>();
    SceneObject* popup = Blocker(detailHolder, "UserDetailInfoShow", 40);
    SceneObject* window = Window(popup, "Window", 0, 0, 760, 600, "Player", 42);
    // Adds one row to the popup, caption on the left and value on the right, and returns the
    // value's object for ShowDetailRoutine to fill. The rows below are 75 units apart, from 170
    // down to -130.
    const auto field = [window](const std::string& caption, const std::string& name, float y) {
        Text(window, name + "Caption", -170, y, caption, 30, 45, Palette::Muted);
        return &Text(window, name, 130, y, "", 32, 45)->Object();
    };
    detail->UIName = field("Name", "UIName", 170);
    detail->UITitle = field("Title", "UITitle", 95);
    detail->UIScore = field("Score", "UIScore", 20);
    detail->UIJade = field("Jade", "UIJade", -55);
    detail->UIBetray = field("Betrayals", "UIBetray", -130);
    Button(
        window, "Close", 0, -225, 220, 76, "Close", [detail] { detail->CloseDetail(); }, 46, Palette::Plum);
    detail->UserDetailInfoShow = popup;
    // Only this child is hidden. The holder, which carries the tag that showUserInfo searches for
    // and the component that runs the request, is left active.
    popup->SetActive(false);
    self->UserDetail = detail;
    return self;
}

void RoomReadyCtr::Start() {
    WordParser::Instance().loadString();
    // The waiting overlay stays up until CheckStatusOnLoad has drawn the seats once; its early
    // failures leave it showing.
    Waiting(true);
    lastEnqueue = 0;
    updateCounter = 0;
    // Everything that depends on the room's state begins hidden. CheckStatusOnLoad brings up the
    // Ready and invite buttons and the seat marks, and a message with id 4 brings up Start.
    SetActive(roomPanelBtn, false);
    SetActive(roomPanelBtnStart, false);
    for (int i = 0; i < 4; ++i) {
        SetActive(readyIcons[static_cast<std::size_t>(i)], false);
        SetActive(roomOwnerLables[static_cast<std::size_t>(i)], false);
        SetActive(emojiLables[static_cast<std::size_t>(i)], false);
    }
    SetActive(GenerateRoomURLButton, false);
    SetActive(SuccessfullyCopied, false);
    const std::string& recent = DataCtr::Instance().RecentRoomNumber;
    // Shows the last known number at once; a message with id 0 later replaces it with the one the
    // room reports.
    if (!recent.empty())
        SetLabel(RoomNumber, recent);
    // ProcessingStep draws no seats before this hook has been called, unless RoomState is -3. The
    // hook holds a bare this, which is why OnDestroy has to clear it.
    RESTfulCtr::Hooks().mRoomPanelLoaded = [this] { SetIfLoadReady(true); };
}

void RoomReadyCtr::OnDestroy() {
    // Without this the shared hook would keep a pointer to the destroyed panel, and the next call
    // would write through it.
    RESTfulCtr::Hooks().mRoomPanelLoaded = {};
}

void RoomReadyCtr::Update() {
    // The counter climbs from 0 to 10 over ten frames, and the eleventh frame falls through to the
    // work below.
    if (updateCounter <= 9) {
        ++updateCounter;
        return;
    }
    // The counter is not reset on this path. It stays at 10, so the state is tested on each frame
    // and a step runs on the first frame that finds RoomState below 2 again.
    if (DataCtr::Instance().RoomData.RoomState >= 2)
        return;
    updateCounter = 0;
    ProcessingStep();
}

void RoomReadyCtr::ProcessingStep() {
    ++mSteps;
    RoomDataContent& room = DataCtr::Instance().RoomData;
    // The seats are redrawn on each step, not just after a change, so edits made by Handle need no
    // redraw call of their own. A RoomState of -3 forces the attempt even before the panel is
    // reported as loaded.
    if ((ifLoadReady && room.RoomState < 2) || room.RoomState == -3) {
        // As long as drawing fails, the request for user data is repeated on each step, that is
        // about every eleventh frame.
        if (!CheckStatusOnLoad()) {
            if (RESTfulCtr* rest = RESTfulCtr::Instance())
                rest->RESTRoomUserData();
            QVLogger::Error("The seats could not be drawn; their user data is asked for again");
        }
    }
    QVSocketCtr& socket = QVSocketCtr::Instance();
    // At most one message is handled in a step, after the redraw, so its effect on the seats is
    // drawn by the following step at the earliest.
    if (!socket.IfDataAvailable())
        return;
    rMessage = socket.GetLatestMessage();
    // Parsing runs with exceptions off: broken text becomes a discarded value, fails the is_object
    // test below and ends in the same catch as any other malformed message.
    const Json message = Json::parse(rMessage, nullptr, false);
    try {
        if (!message.is_object() || !message.contains("clientAction") || !message["clientAction"].is_object())
            throw std::runtime_error("not a room message");
        const Json& action = message["clientAction"];
        QVLogger::Info("Action ID: " + IdText(action.value("clientActionID", Json())));
        QVLogger::Info(action.contains("data") ? action["data"].dump() : std::string());
        // The message has already been logged at this point; it is just not acted on.
        if (room.RoomState > 1)
            return;
        Handle(action);
    } catch (const std::exception& failure) {
        // The raw text goes out before the reason so that the two can be matched in the log. The
        // exception stops here, and a bad message costs only itself.
        QVLogger::Error(rMessage);
        QVLogger::Error(failure.what());
        QVLogger::Error(GameplayEngine::QVException::CurrentStackTrace());
    }
}

void RoomReadyCtr::Handle(const Json& action) {
    // Expects the clientAction object, not the whole envelope. Malformed input throws, and
    // ProcessingStep is what catches it, so another caller would need its own catch. Ids without a
    // case are ignored.
    if (!action.contains("clientActionID") || !action["clientActionID"].is_number_integer())
        throw std::runtime_error("no clientActionID");
    const int id = action["clientActionID"].get<int>();
    static const Json empty = Json::object();
    // The empty object stands in for missing data, so ids that read none, such as 4, 8 and 15,
    // still work, while the others fail with an exception from at or InitSeat.
    const Json& data = action.contains("data") ? action["data"] : empty;
    DataCtr& ctr = DataCtr::Instance();
    RoomDataContent& room = ctr.RoomData;
    switch (id) {
    case 0: {
        const Json& content = data.at("content");
        for (const Json& entry : content) {
            // The try sits inside the loop so that one unreadable entry is logged and skipped
            // while the remaining seats are still taken over.
            try {
                const int seat = Seat(entry.at("seatID"));
                const std::string player = IdText(entry.at("playerID"));
                room.RefreshUserData(seat, UserDataContent(player));
                // This is how the client learns its own seat. Until then CheckStatusOnLoad may
                // have no valid position and refuses to draw.
                if (player == ctr.UserData.UID())
                    room.SetMyPosition(seat);
                // A status other than these three texts leaves the seat's stored state as it was.
                const std::string status = IdText(entry.at("status"));
                if (status == "master")
                    room.RefreshUserState(seat, RoomDataContent::HOST);
                else if (status == "ready")
                    room.RefreshUserState(seat, RoomDataContent::READY);
                else if (status == "notReady")
                    room.RefreshUserState(seat, RoomDataContent::NOT_READY);
            } catch (const std::exception& failure) {
                QVLogger::Error(std::string("A seat of the room could not be read: ") + failure.what());
            }
        }
        // This read is outside the inner try: without a roomID the rest of the case is skipped,
        // though the seats above are already stored.
        const std::string number = IdText(data.at("roomID"));
        SetLabel(RoomNumber, number);
        // Kept in the shared data so that the next panel's Start can show it before any message
        // arrives.
        ctr.RecentRoomNumber = number;
        OnUserDataChange();
        return;
    }
    case 1: {
        const int seat = InitSeat(data);
        // The content must begin with a number, or stoi throws and the message is dropped. Content
        // "7" from seat 2 shows emoji_7 on the third card, unless seat 2 is the player's own.
        const int emoji = std::stoi(IdText(data.at("content")));
        if (seat != room.GetMyPosition())
            ShowEmoji(seat, emoji);
        return;
    }
    case 2:
        UserReady(InitSeat(data));
        return;
    case 3:
        // Ids 2 and 3 use the same flip in UserReady; what sets 3 apart is that it also hides
        // Start.
        UserReady(InitSeat(data));
        cancelGameStart();
        return;
    case 4:
        canGameStart();
        return;
    case 5: {
        const int seat = InitSeat(data);
        // The message brings just the new player's id. The name and icon have to come from the
        // request that OnUserDataChange makes below.
        room.RefreshUserData(seat, UserDataContent(IdText(data.at("content"))));
        room.RefreshUserState(seat, RoomDataContent::NOT_READY);
        // A newcomer is not ready, so a Start button shown for the earlier players has to go.
        cancelGameStart();
        OnUserDataChange();
        return;
    }
    case 6: {
        const int seat = InitSeat(data);
        // The new host's seat is checked before anything is changed, so bad content leaves the
        // room untouched. It is also written before the leaver is cleared: if both name the same
        // seat, INVALID is written last and the seat ends up empty. With seat 3 leaving and
        // content 0, seat 0 becomes HOST and seat 3 INVALID.
        ShiftMaster(Seat(data.at("content")));
        // A record with the id "-1" stays behind at an empty seat, so a non-null record alone does
        // not mean that someone sits there.
        room.RefreshUserData(seat, UserDataContent("-1"));
        room.RefreshUserState(seat, RoomDataContent::INVALID);
        // Looks at the seats after the change, so the leaver no longer counts. The loop can only
        // hide Start; if nobody is NOT_READY the button keeps its present state.
        for (int other = 0; other < 4; ++other) {
            if (room.PlayerState.at(other) == RoomDataContent::NOT_READY)
                cancelGameStart();
        }
        OnUserDataChange();
        return;
    }
    case 7:
        // The match id is stored before the scene changes, and a message without one throws before
        // RoomState moves. Setting the state to 2 then stops further steps of this panel.
        ctr.matchId = IdText(data.at("content").at("matchID"));
        room.RoomState = 2;
        SceneControllerBase::SwitchToTableScene(static_cast<int>(DataCtr::GameMode::CLASSIC));
        return;
    case 8:
        if (Platform::Runtime* runtime = Platform::Runtime::Current())
            runtime->Scenes().LoadScene(2);
        return;
    case 15:
        // The socket is closed first, then QuitToLogin marks the player as kicked out and changes
        // the scene.
        QVSocketCtr::Instance().Disconnect(false);
        QuitToLogin();
        return;
    default:
        return;
    }
}

bool RoomReadyCtr::CheckStatusOnLoad() {
    DataCtr& ctr = DataCtr::Instance();
    // Redraws the four seats from the shared data and returns false, with nothing drawn, if the
    // player's record or the connection is not ready. ProcessingStep answers false by requesting
    // the data again.
    if (ctr.UserData.IfInit != 1 || !QVSocketCtr::Instance().IfConnected()) {
        QVLogger::Error("出现未知错误，玩家信息加载失败或长连接控制器连接失败");
        return false;
    }
    RoomDataContent& room = ctr.RoomData;
    const int own = room.GetMyPosition();
    // The position indexes the label arrays below, so one that is not yet known has to be refused
    // here.
    if (own < 0 || own > 3)
        return false;
    // The player's own card is filled from UserData rather than from the room's records, which is
    // why the loop below skips names and pictures for this seat.
    SetLabel(nameLables[static_cast<std::size_t>(own)], ctr.UserData.UserName);
    LoadCtr::Instance()->LoadTextureAndDisplay(headerLables[static_cast<std::size_t>(own)],
                                               "Texture/RoomScene/" + ctr.UserData.UserIcon, 2, "");
    for (int seat = 0; seat < 4; ++seat) {
        const auto index = static_cast<std::size_t>(seat);
        const RoomDataContent::RoomPlayerState state = room.PlayerState.at(seat);
        if (state == RoomDataContent::HOST) {
            SetActive(roomOwnerLables[index], true);
            // The invite link takes its room number from this label, so the button stays hidden
            // while the label reads "Unknown".
            if (LabelOf(RoomNumber) != "Unknown")
                SetActive(GenerateRoomURLButton, true);
        } else if (state == RoomDataContent::READY) {
            SetActive(readyIcons[index], true);
        } else {
            SetActive(roomOwnerLables[index], false);
        }
        if (seat == own) {
            // The host gets no Ready button, since a host's seat is never flipped by UserReady.
            SetActive(roomPanelBtn, state != RoomDataContent::HOST);
            continue;
        }
        // Both conditions are needed: the state tells whether the seat is taken, and the record is
        // dereferenced for name and icon. If either fails, the card is drawn as vacant and its
        // ready mark is hidden.
        if (state >= 0 && room.UserInRoomData.at(seat)) {
            SetLabel(nameLables[index], room.UserInRoomData.at(seat)->UserName);
            LoadCtr::Instance()->LoadTextureAndDisplay(
                headerLables[index], "Texture/RoomScene/" + room.UserInRoomData.at(seat)->UserIcon, 2, "");
        } else {
            SetLabel(nameLables[index], "空位");
            SetActive(readyIcons[index], false);
            LoadCtr::Instance()->LoadTextureAndDisplay(headerLables[index], "Texture/RoomScene/Empty", 2, "");
        }
    }
    Waiting(false);
    ifCheckStatus = true;
    return true;
}

void RoomReadyCtr::sendMessage(const ActionMessage& action) {
    const DataCtr& ctr = DataCtr::Instance();
    Json envelope;
    envelope["timeStamp"] = NowSeconds();
    envelope["playerKey"] = ctr.PlayerKey;
    envelope["playerID"] = ctr.UserData.UID();
    // Both overloads draw from this one counter, so a panel's messages are numbered 0, 1, 2 and so
    // on across the two kinds. Start sets it back to 0.
    envelope["socketRequestID"] = lastEnqueue++;
    // Each inner pair begins with a text, so the JSON library builds an object from the braces.
    // Missing data is sent as null, and the key is present either way.
    envelope["clientAction"] = {{"clientActionID", action.clientActionID},
                                {"initUser", action.initUser},
                                {"targetUser", action.targetUser},
                                {"data", action.data ? Json(*action.data) : Json(nullptr)}};
    QVSocketCtr::Instance().Talk(envelope.dump());
}

void RoomReadyCtr::sendMessage(const InGameActionMessage& action) {
    const DataCtr& ctr = DataCtr::Instance();
    Json envelope;
    envelope["timeStamp"] = NowSeconds();
    envelope["playerKey"] = ctr.PlayerKey;
    envelope["playerID"] = ctr.UserData.UID();
    envelope["socketRequestID"] = lastEnqueue++;
    // The same envelope as in the other overload, except that data is an object with a single
    // Action member instead of a plain text.
    envelope["clientAction"] = {
        {"clientActionID", action.clientActionID},
        {"initUser", action.initUser},
        {"targetUser", action.targetUser},
        {"data", action.data ? Json{{"Action", action.data->Action}} : Json(nullptr)}};
    QVSocketCtr::Instance().Talk(envelope.dump());
}

void RoomReadyCtr::SelfReady() {
    QVLogger::Info("you are ready");
    const int own = DataCtr::Instance().RoomData.GetMyPosition();
    // The old value decides which message is sent, so it is saved before the flip. The first press
    // sends ready and the second cancelready. The icon is not touched here; it changes when a
    // message reaches UserReady.
    const bool wasReady = ifSelfReady;
    ifSelfReady = !ifSelfReady;
    sendMessage(ActionMessage(static_cast<int>(wasReady ? SocketAction::cancelready : SocketAction::ready),
                              {own}, {0, 1, 2, 3}, std::string()));
    QVLogger::Info(wasReady ? "you cancelled ready" : "you are ready");
}

void RoomReadyCtr::OwnerStartGame() {
    const RoomDataContent& room = DataCtr::Instance().RoomData;
    const int own = room.GetMyPosition();
    // The host test is repeated here because canGameStart shows the button whoever the player is.
    // The range test comes first because at would throw on an unknown position.
    if (own >= 0 && own < 4 && room.PlayerState.at(own) == RoomDataContent::HOST)
        sendMessage(
            ActionMessage(static_cast<int>(SocketAction::startgame), {own}, {0, 1, 2, 3}, std::string()));
}

void RoomReadyCtr::QuitGame() {
    // A failed send is only logged, so the player can still leave the room when the connection is
    // broken.
    try {
        const int own = DataCtr::Instance().RoomData.GetMyPosition();
        sendMessage(ActionMessage(static_cast<int>(SocketAction::quit), {own}, {0, 1, 2, 3}, std::string()));
    } catch (const std::exception& failure) {
        QVLogger::Error(failure.what());
    }
    DataCtr::Instance().RoomData.RoomState = -1;
    QVLogger::Info("quit");
    // The older panel also ended a running test bed here; the client has none (the test bed is the
    // developer tools' own), so there is nothing to end.
    if (Platform::Runtime* runtime = Platform::Runtime::Current())
        runtime->Scenes().LoadScene(2);
}

void RoomReadyCtr::UserReady(int seat) {
    RoomDataContent& room = DataCtr::Instance().RoomData;
    const auto index = static_cast<std::size_t>(seat);
    // Flips the seat between READY and NOT_READY and moves the icon along with the stored state. A
    // seat that is HOST or INVALID matches neither branch and stays unchanged.
    if (room.PlayerState.at(seat) == RoomDataContent::READY) {
        SetActive(readyIcons[index], false);
        room.RefreshUserState(seat, RoomDataContent::NOT_READY);
    } else if (room.PlayerState.at(seat) == RoomDataContent::NOT_READY) {
        SetActive(readyIcons[index], true);
        room.RefreshUserState(seat, RoomDataContent::READY);
    }
}

void RoomReadyCtr::ShowEmoji(int seat, int id) {
    // The checked at throws for a seat outside 0 to 3. The emoji id goes into the path unchecked,
    // so 7 asks for Texture/emoji/emoji_7.
    SceneObject* bubble = emojiLables.at(static_cast<std::size_t>(seat));
    SetActive(bubble, true);
    LoadCtr::Instance()->LoadTextureAndDisplay(bubble, "Texture/emoji/emoji_" + std::to_string(id), 5, "");
}

void RoomReadyCtr::canGameStart() {
    // Runs on the message with id 4 and does not ask who the host is; OwnerStartGame does that on
    // the press.
    SetActive(roomPanelBtnStart, true);
}

void RoomReadyCtr::cancelGameStart() {
    SetActive(roomPanelBtnStart, false);
}

void RoomReadyCtr::ShiftMaster(int seat) {
    // Writes only the new host's state. The former host is not looked up or reset, so the caller
    // must deal with that seat, as the leave message does by marking it INVALID.
    DataCtr::Instance().RoomData.RefreshUserState(seat, RoomDataContent::HOST);
}

void RoomReadyCtr::OnUserDataChange() {
    // Asks for the records and returns without drawing; the periodic redraw in ProcessingStep
    // shows whatever has been stored. Without a REST controller nothing is asked.
    if (RESTfulCtr* rest = RESTfulCtr::Instance())
        rest->RESTRoomUserData();
}

void RoomReadyCtr::QuitToLogin() {
    DataCtr& ctr = DataCtr::Instance();
    // The state and the kicked-out flag are set before the scene change, so both are in place when
    // the login scene starts.
    ctr.RoomData.RoomState = -1;
    QVLogger::Info("quit to login");
    ctr.ifKickedOut = true;
    SceneControllerBase::SwitchToLoginScene();
}

void RoomReadyCtr::GenerateURLandCopyToColliboard() {
    const std::string host =
        ClientEnvironment::Current().Setting("INVITE_PAGE_HOST", "https://palace-court.example");
    // The number comes from the label, so the link names the room the player sees. A uid of 42 and
    // a label of 1234 give a query of uid=42 and roomID=1234.
    Platform::UI::DesktopServices::SetClipboardText(
        host + "/Invite/index.php?uid=" + DataCtr::Instance().UserData.UID() +
        "&roomID=" + LabelOf(RoomNumber));
    SetActive(SuccessfullyCopied, true);
}

void RoomReadyCtr::CloseCopyNotice() {
    SetActive(SuccessfullyCopied, false);
}

void RoomReadyCtr::manualInput() {
    // The developer shortcut and its test account exist in development builds only; the account comes
    // from developer settings and is never stored.
    if (BuildFlavour::IsProduction())
        return;
    const ClientEnvironment& environment = ClientEnvironment::Current();
    const std::string email = environment.Setting("DEV_TEST_ACCOUNT_EMAIL", "");
    const std::string password = environment.Setting("DEV_TEST_ACCOUNT_PASSWORD", "");
    if (email.empty() || password.empty()) {
        QVLogger::Error("The developer test account is not set");
        return;
    }
    if (RESTfulCtr* rest = RESTfulCtr::Instance())
        rest->RESTLogin(email, password);
    DataCtr& ctr = DataCtr::Instance();
    RoomDataContent& room = ctr.RoomData;
    // The position, the state list and the records below must agree: seat 0 is empty, seat 1 is
    // the player, seat 2 is a guest and seat 3 is the host.
    room.SetMyPosition(1);
    room.RoomIP = environment.Setting("DEV_TEST_ROOM_HOST", "127.0.0.1");
    room.RoomPort = 10213;
    room.RoomState = 0;
    room.PlayerState = {RoomDataContent::INVALID, RoomDataContent::NOT_READY, RoomDataContent::NOT_READY,
                        RoomDataContent::HOST};
    // The id "-1" goes together with the INVALID state above, the same pair that a leaving
    // player's seat receives.
    room.RefreshUserData(0, UserDataContent("-1"));
    room.RefreshUserData(1, ctr.UserData);
    UserDataContent filler("123123122222");
    filler.UserName = "这个是个凑数的";
    filler.IfVerified = 1;
    UserDataContent host("123123122222");
    host.UserName = "这个是个房主";
    host.IfVerified = 1;
    room.RefreshUserData(2, filler);
    room.RefreshUserData(3, host);
}

// ---- Seat details ------------------------------------------------------------------------------------

void RoomPanelUserInfoShow::showUserInfo() {
    const std::string seatText = std::to_string(playerPosition);
    QVLogger::Info("显示用户: " + seatText + "的详细信息");
    // The seat comes from the panel's own build, but it still indexes the room data: refuse any other.
    if (playerPosition < 1 || playerPosition > 4) {
        QVLogger::Error("No seat " + seatText + " on the room panel");
        return;
    }
    const RoomDataContent& room = DataCtr::Instance().RoomData;
    const int seat = playerPosition - 1;
    const auto& user = room.UserInRoomData.at(static_cast<std::size_t>(seat));
    // The state has to be tested as well as the record, because a seat someone has left still
    // holds a record with the id "-1".
    if (room.PlayerState.at(seat) == RoomDataContent::INVALID || !user)
        return;
    const std::string uid = user->UID();
    QVLogger::Info("显示用户: " + seatText + " " + uid + "的详细信息");
    Platform::Runtime* runtime = Platform::Runtime::Current();
    // The popup is looked up by its tag at the moment of the tap, so the seat needs no pointer to
    // it. If the runtime, holder or component is missing, the tap has no effect.
    SceneObject* holder = runtime ? runtime->FindWithTag(RoomSceneUserDetail::TAG) : nullptr;
    if (auto* detail = holder ? holder->GetComponent<RoomSceneUserDetail>() : nullptr)
        detail->ShowDetail(uid);
}

void RoomSceneUserDetail::ShowDetail(const std::string& uid) {
    // The popup opens before the answer arrives, so until then it shows the texts left from the
    // last successful request.
    SetActive(UserDetailInfoShow, true);
    StartRoutine(ShowDetailRoutine(uid));
}

// The uid is taken by value because the routine outlives the call that started it; a reference to
// showUserInfo's local text would dangle after the first suspension.
Platform::Routine RoomSceneUserDetail::ShowDetailRoutine(std::string uid) {
    auto request = HTTPRequestGenerator::GenerateGetUserInfoRequest(uid);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const nlohmann::ordered_json* answer = verdict.ResponseJson();
    // The answer goes to the log without the keys it may carry.
    QVLogger::Info("服务器返回信息：" + (answer != nullptr ? HTTPRequestValidator::RedactedAnswer(*answer)
                                                           : verdict.HTTPMessage()));
    // The order protects the reads: value throws on anything but an object, and data must be known
    // to exist before it is indexed. On any failure the routine ends with the labels unchanged.
    if (!verdict.IsValid() || answer == nullptr || !answer->is_object() ||
        answer->value("result", std::string()) != "success" || !answer->contains("data") ||
        !(*answer)["data"].is_object())
        co_return;
    const UserDataContent record = UserDataContent::FromJson((*answer)["data"]);
    SetLabel(UIName, record.UserName);
    SetLabel(UITitle, record.Type);
    SetLabel(UIScore, std::to_string(record.Score));
    SetLabel(UIJade, record.Jade);
    SetLabel(UIBetray, record.Betray);
}

void RoomSceneUserDetail::CloseDetail() {
    // Only hides the popup. A request still under way is not cancelled here and can fill the
    // hidden labels later.
    SetActive(UserDetailInfoShow, false);
}

} // namespace PalaceClient
