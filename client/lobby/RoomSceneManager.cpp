/*
 * Runs the waiting room before a match: builds its scene, keeps four seat views in step with the
 * shared room data, and turns button clicks into socket actions. Each frame may take one queued
 * socket message through HandleOneMessage to Dispatch, whose handlers change DataCtr's RoomData.
 * Handlers that need player details then go through FetchPlayers to OnReloadStatus, which redraws
 * the seats and picks the buttons. A handler that throws, a join, a departure and a slow timer all
 * ask for a resync, which RegainRoom applies to the whole table. Drawing needs an own seat from 0
 * to 3, set by InitRoom or RegainRoom.
 */
#include "client/lobby/RoomSceneManager.h"

#include <functional>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/foundation/BuildFlavour.h"
#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/RoomText.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/QVSocketMessages.h"
#include "client/net/bots/Automata.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/TablePointerPlayer.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::json;
using Platform::SceneObject;
using namespace LobbyUi;

using namespace PalaceClient::RoomText;

namespace {

// Emoji and text bubbles use the same duration but count down separately, so a seat can show both
// at once.
constexpr double BUBBLE_SECONDS = 2.5;

// Returns a reference into the object, so the object must outlive the result. A missing key or a
// value that is no object throws, and during message handling HandleOneMessage turns that into a
// log entry and a resync.
const Json& Member(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key))
        throw std::runtime_error(std::string("the message has no member \"") + key + "\"");
    return object[key];
}

// The seat a room message names in data.initUser[0], checked before it indexes anything.
int InitSeat(const Json& data) {
    // Only the first element counts; further entries in initUser are ignored.
    const Json& init = Member(data, "initUser");
    if (!init.is_array() || init.empty())
        throw std::runtime_error("initUser names no seat");
    const std::optional<int> seat = RoomRules::WireSeat(init[0]);
    if (!seat)
        throw std::runtime_error("seat out of range: " + init[0].dump());
    return *seat;
}

// The throwing form of WireSeat, for places where a bad seat must end the handling of the record
// or message.
int CheckedSeat(const Json& value) {
    const std::optional<int> seat = RoomRules::WireSeat(value);
    if (!seat)
        throw std::runtime_error("seat out of range: " + value.dump());
    return *seat;
}

// The first three statuses mean the same in both modes. The rest count only with fullTable, as
// RegainRoom passes it; InitRoom passes false and keeps the previous state. For example,
// "disconnected" on a NOT_READY seat gives DISCONNECTED in RegainRoom but stays NOT_READY in
// InitRoom.
RoomDataContent::RoomPlayerState StateOfStatus(const std::string& status, bool fullTable,
                                               RoomDataContent::RoomPlayerState previous) {
    using S = RoomDataContent;
    if (status == "master")
        return S::HOST;
    if (status == "ready")
        return S::READY;
    if (status == "notReady")
        return S::NOT_READY;
    if (!fullTable)
        return previous;
    // A seat reported as in a game or reconnecting counts as ready, so it does not hold back
    // EverybodyReady.
    if (status == "inGame" || status == "reconnecting")
        return S::READY;
    if (status == "disconnected")
        return S::DISCONNECTED;
    if (status == "quited")
        return S::INVALID;
    return previous;
}

// A null mInfo marks a kind the room ignores, while a null mPrefix only selects the general
// failure text in HandleOneMessage.
struct Handler {
    const char* mInfo;
    const char* mPrefix;
};

// This table is also the gate to Dispatch: HandleOneMessage drops a kind without an info text, so
// a new message kind needs an entry here as well as a case there.
Handler HandlerOf(QVSocketMessageTypes kind) {
    switch (kind) {
    case QVSocketMessageTypes::SERVER_WARNING:
        return {"Receive server warning.", "Display server warning failed: "};
    case QVSocketMessageTypes::INIT:
        return {"Initialize the room", "Handle game init failed: "};
    case QVSocketMessageTypes::EMOJI_OR_MESSAGE:
        return {"Display emoji", "Display emoji failed: "};
    case QVSocketMessageTypes::READY:
        return {"Other player clicks ready button", "Handle player ready failed: "};
    case QVSocketMessageTypes::CANCEL_READY:
        return {"Other player clicks cancel ready button", "Handle player cancel ready failed: "};
    case QVSocketMessageTypes::ALL_READY:
        return {"All players in the room have clicked the ready button", "Handle player all ready failed: "};
    case QVSocketMessageTypes::OTHERS_JOIN:
        return {"Other player has joined the room", "Handle other player joins room failed: "};
    case QVSocketMessageTypes::OTHERS_QUIT_ROOM:
        return {"Other player has left the room", "Handle other player left room failed: "};
    case QVSocketMessageTypes::GAME_START:
        return {"Game Start!", "Handle game start failed: "};
    case QVSocketMessageTypes::SELF_QUIT_ROOM:
        return {"Player chooses to leave room", nullptr};
    case QVSocketMessageTypes::REGAIN_ROOM_INFO:
        return {"Try to regain room info", "Handle room owner failed because: "};
    case QVSocketMessageTypes::KICK_OUT:
        return {"Others have use the same account to login", nullptr};
    case QVSocketMessageTypes::OWNER_KICK_PLAYER:
        return {"Owner kicks out a player", "Handle owner kicks out a player failed: "};
    case QVSocketMessageTypes::SWITCH_OWNER:
        return {"Room owner has been changed", "Handle room owner has been changed failed because: "};
    case QVSocketMessageTypes::META_CHANGE:
        return {"Room meta-data has been changed", "Room meta-data fail to change: "};
    default:
        return {nullptr, nullptr};
    }
}

// Development builds can let the scripted pointer play the own seat of an online match (walks and
// headless runs): set ROOM_TABLE_AUTOPLAY to 1. The pointer lives in the table scene and goes with it.
void AttachTablePointer(Platform::Runtime* runtime, int triesLeft) {
    // The scene change may not have happened yet, so the active scene is checked again each frame
    // until the table is up. Looking for an existing player first keeps the table to one pointer.
    if (runtime->Scenes().ActiveScene().mBuildIndex == SceneControllerBase::CLASSIC_TABLE) {
        if (!runtime->FindComponent<TablePointerPlayer>())
            runtime->CreateObject("TablePointerPlayer")->AddComponent<TablePointerPlayer>();
        return;
    }
    // The count includes zero: a start value of 120 gives up to 121 checks, one a frame, after
    // which the attempt ends silently.
    if (triesLeft > 0)
        runtime->PostAfterFrames(1, [runtime, triesLeft] { AttachTablePointer(runtime, triesLeft - 1); });
}

void ArmTableAutoplay() {
    // Both conditions must hold: a build that is not production, and a setting of exactly 1. An
    // absent setting reads as 0 and leaves autoplay off.
    if (BuildFlavour::IsProduction() ||
        ClientEnvironment::Current().SettingInt("ROOM_TABLE_AUTOPLAY", 0) != 1)
        return;
    if (Platform::Runtime* runtime = Platform::Runtime::Current())
        runtime->PostAfterFrames(1, [runtime] { AttachTablePointer(runtime, 120); });
}

// Accepts null and gives null back, so OnSelected needs one test for both a missing object and a
// missing component.
RoomSceneManager* SceneControllerOf(SceneObject* object) {
    return object ? object->GetComponent<RoomSceneManager>() : nullptr;
}

} // namespace

PALACE_REGISTER_COMPONENT(RoomSceneManager, "RoomSceneManager")

// ---- Rules ------------------------------------------------------------------------------------------

int RoomRules::ViewIndexOf(int seat, int myPosition) {
    // An own position outside the table throws here. OnReloadStatus relies on that: it maps the
    // seats before it reads the own seat's state.
    if (myPosition < 0 || myPosition >= MAX_PLAYER_COUNT)
        throw GameplayEngine::QVException("UI Internal Error Unexpected room position");
    // Turns the table so that the own seat lands on view 0. C++ gives a negative remainder for a
    // negative difference, hence the added count: for seat 0 seen from position 2, -2 % 4 is -2,
    // plus 4 is 2, so view 2.
    return ((seat - myPosition) % MAX_PLAYER_COUNT + MAX_PLAYER_COUNT) % MAX_PLAYER_COUNT;
}

// Each further player adds five seconds: 10 for one player, 15 for two, 20 for three.
double RoomRules::BotWaitSeconds(int players) {
    return (players - 1) * 5.0 + 10.0;
}

// A host counts as ready, and a negative state is skipped as no player. A host with one ready
// player gives valid = 2 and true; a host alone gives 1 and false, so nobody starts a match alone.
bool RoomRules::EverybodyReady(const std::array<int, 4>& states) {
    int valid = 0;
    for (int state : states) {
        if (state < 0)
            continue;
        ++valid;
        if (state != RoomDataContent::READY && state != RoomDataContent::HOST)
            return false;
    }
    return valid > 1;
}

// Accepts JSON integers only: the text "2" and the number 2.0 both give nullopt.
std::optional<int> RoomRules::WireSeat(const Json& value) {
    if (!value.is_number_integer())
        return std::nullopt;
    // Read in the wide type so that the range check sees the real number. Narrowed to int first,
    // 4294967296 would typically become 0 and pass as a seat.
    const long long seat = value.get<long long>();
    if (seat < 0 || seat >= MAX_PLAYER_COUNT)
        return std::nullopt;
    return static_cast<int>(seat);
}

// ---- Seat view --------------------------------------------------------------------------------------

SceneObject* RoomPlayerComponent::MakeSeat(SceneObject* parent, const std::string& name, float x, float y,
                                           float width, float height) {
    SceneObject* seat = Node(parent, name, x, y);
    Rect(seat, width, height, Palette::PanelEdge, 10);
    // "Face" and "EmptySeat" form the path "Face/EmptySeat" by which Clean and Bind find the
    // label, so a renamed node has to be changed there too.
    SceneObject* face = Node(seat, "Face", 0, 0);
    Rect(face, width - 10, height - 10, Palette::Panel, 11);
    // Under everything a bound player draws: what an empty seat shows.
    Text(face, "EmptySeat", 0, 0, "Empty seat", 30, 11, Palette::Muted);
    auto* view = seat->AddComponent<RoomPlayerComponent>();
    // The parts scale with the seat: at the 380 by 540 that BuildScene passes, the icon is 209
    // wide and sits 64.8 from the seat's middle line.
    const float iconSide = width * 0.55f;
    SceneObject* icon = Node(seat, "Icon", 0, height * 0.12f);
    Rect(icon, iconSide, iconSide, Palette::Ivory, 12);
    view->Icon = icon;
    // Has the place and size of the icon because it stands in for it until a picture is there;
    // DrawIcon swaps the two for a bundled picture.
    SceneObject* loading = Node(seat, "UserIconLoading", 0, height * 0.12f);
    Rect(loading, iconSide, iconSide, Palette::Muted, 12);
    Text(loading, "Dots", 0, 0, "...", 40, 13, Palette::Night);
    view->UserIconLoading = loading;
    // The view keeps the label's object rather than the label itself, since Clean and Bind switch
    // whole objects on and off.
    view->Name = &Text(seat, "Name", 0, -height * 0.24f, "", 34, 13, Palette::Ivory)->Object();
    SceneObject* owner = Node(seat, "RoomOwner", -width * 0.32f, height * 0.40f);
    Rect(owner, 90, 44, Palette::Gold, 14);
    Text(owner, "Label", 0, 0, "Host", 26, 15, Palette::Night);
    view->RoomOwner = owner;
    SceneObject* ready = Node(seat, "Ready", 0, -height * 0.38f);
    Rect(ready, width * 0.6f, 54, Palette::Jade, 14);
    Text(ready, "Label", 0, 0, "Ready", 30, 15, Palette::Ivory);
    view->Ready = ready;
    // Shares its spot with TargetedIcon below: OnSelected hides this one as it shows the other.
    SceneObject* targetable = Node(seat, "TargetableIcon", width * 0.32f, height * 0.40f);
    Rect(targetable, 60, 60, Palette::Plum, 16);
    Text(targetable, "Label", 0, 0, "?", 34, 17, Palette::Ivory);
    view->TargetableIcon = targetable;
    SceneObject* targeted = Node(seat, "TargetedIcon", width * 0.32f, height * 0.40f);
    Rect(targeted, 60, 60, Palette::Crimson, 16);
    Text(targeted, "Label", 0, 0, "!", 34, 17, Palette::Ivory);
    view->TargetedIcon = targeted;
    SceneObject* emoji = Node(seat, "EmojiDisplay", width * 0.30f, height * 0.22f);
    Rect(emoji, 110, 110, Palette::Ivory, 18);
    // ShowEmoji finds this node by the name "Picture", as ShowText finds "Text" in the bubble
    // below.
    SceneObject* picture = Node(emoji, "Picture", 0, 0);
    Rect(picture, 100, 100, Palette::Ivory, 19);
    view->EmojiDisplay = emoji;
    // Placed above the seat's upper edge: for a height of 540 the offset is 270 + 40 = 310. The
    // text is limited to 400 inside a bubble 420 wide, which leaves a margin on both sides.
    SceneObject* bubble = Node(seat, "TextDisplay", 0, height * 0.5f + 40);
    Rect(bubble, width + 40, 84, Palette::Ivory, 18);
    Text(bubble, "Text", 0, 0, "", 26, 19, Palette::Night, static_cast<int>(width + 20));
    view->TextDisplay = bubble;
    // The whole seat is the tap area of a host action.
    auto* tap = seat->AddComponent<Platform::UI::UIButton>();
    // The button is present on empty seats and the own seat too; OnSelected sorts those taps out.
    // The captured view sits on the same object as the button.
    tap->mOnClick.Add([view] { view->OnSelected(); });
    return seat;
}

// Dropping Player makes the next Bind treat whoever sits down as new and draw the icon, even if it
// is the same person. Hiding Icon matters as well, because Bind shows the loading mark only while
// no icon is up.
void RoomPlayerComponent::Clean() {
    Player.reset();
    SetActive(Object().FindChild("Face/EmptySeat"), true);
    for (SceneObject* part : {EmojiDisplay, TextDisplay, Ready, RoomOwner, Name, Icon, UserIconLoading,
                              TargetableIcon, TargetedIcon})
        SetActive(part, false);
}

void RoomPlayerComponent::Bind(const RoomPlayer& player) {
    // Compared before Player is replaced. Bind runs on each refresh of the room, and this result
    // keeps an unchanged player from loading the icon again.
    const bool same = Player && *Player == player;
    if (!same)
        Player = player;
    SetActive(Object().FindChild("Face/EmptySeat"), false);
    // If a picture is already up it stays visible while a new one loads, without the loading mark
    // over it.
    if (Icon && !Icon->ActiveSelf())
        SetActive(UserIconLoading, true);
    SetActive(Ready, Player->isReady);
    SetActive(RoomOwner, Player->isRoomOwner);
    // An empty name leaves the label as it is. A seat can be known by its id alone until
    // FetchPlayersRoutine has matched the player's record.
    if (!Player->PlayerName.empty()) {
        SetLabel(Name, Player->PlayerName);
        SetActive(Name, true);
    }
    if (!same)
        DrawIcon();
}

void RoomPlayerComponent::DrawIcon() {
    if (!Player || !Icon)
        return;
    // There are two sources: an id containing "http" is fetched by a routine, and any other id
    // names a bundled picture that is applied at once.
    const std::string& icon = Player->PlayerIconId;
    if (icon.find("http") != std::string::npos) {
        // The own seat is always view 0 in ViewIndexOf, and BuildScene names view i "player_" plus
        // i + 1, so "player_1" is the own seat. It gets a picture of 200 rather than 132.
        const bool own = Object().Name() == "player_1";
        const float side = own ? 200.0f : 132.0f;
        // The routine runs on after this method returns. It gets weak handles to the icon and the
        // loading mark, which do not keep those objects alive.
        StartRoutine(DataCtr::Instance().LoadIconFromURL(icon, Icon->Weak(), side, side, {1, 1, 0},
                                                         UserIconLoading ? UserIconLoading->Weak()
                                                                         : std::weak_ptr<SceneObject>(),
                                                         Player->PlayerImageString, 132));
        return;
    }
    // The bundled file is chosen with the help of the name, so without one the loading mark stays
    // until a later Bind brings it.
    if (Player->PlayerName.empty())
        return;
    // An empty icon id is replaced by "RANDOM", and the name is passed along with it.
    const std::string file =
        WordParser::Instance().getIconFileName(icon.empty() ? "RANDOM" : icon, Player->PlayerName);
    LoadCtr::ApplySprite(
        *Icon, LoadCtr::Instance()->CreateSpriteFromExternalResources("Texture/UserIcon/" + file, "", true));
    SetActive(UserIconLoading, false);
    SetActive(Icon, true);
}

// The id goes straight into the texture name, so 3 loads "Texture/emoji/emoji_3". Another emoji
// while one is showing replaces the picture and starts the full time again.
void RoomPlayerComponent::ShowEmoji(int id) {
    if (!EmojiDisplay)
        return;
    if (SceneObject* picture = EmojiDisplay->FindChild("Picture")) {
        LoadCtr::ApplySprite(*picture, LoadCtr::Instance()->CreateSpriteFromExternalResources(
                                           "Texture/emoji/emoji_" + std::to_string(id), "", true));
    }
    SetActive(EmojiDisplay, true);
    mEmojiLeft = BUBBLE_SECONDS;
}

// Works like ShowEmoji but with its own countdown, so a new text does not lengthen the time of an
// emoji.
void RoomPlayerComponent::ShowText(const std::string& text) {
    if (!TextDisplay)
        return;
    SetLabel(TextDisplay->FindChild("Text"), text);
    SetActive(TextDisplay, true);
    mTextLeft = BUBBLE_SECONDS;
}

void RoomPlayerComponent::HideEmoji() {
    SetActive(EmojiDisplay, false);
}

void RoomPlayerComponent::HideText() {
    SetActive(TextDisplay, false);
}

void RoomPlayerComponent::Update() {
    // The bubbles' tween: shown for a while, then hidden at its end.
    const double frame = GetRuntime().Clock().DeltaTime();
    // The first test makes the hiding happen once: with 0.010 s left and a frame of 0.016 s the
    // counter drops to -0.006 and the bubble is hidden, and from then on the counter is no longer
    // above zero.
    if (mEmojiLeft > 0 && (mEmojiLeft -= frame) <= 0)
        HideEmoji();
    if (mTextLeft > 0 && (mTextLeft -= frame) <= 0)
        HideText();
}

bool RoomPlayerComponent::HoldsOtherPlayer() const {
    // False for an empty seat and for the own one, so the host's actions can neither mark nor pick
    // either.
    return Player && Player->PlayerId != DataCtr::Instance().UserData.UID();
}

void RoomPlayerComponent::OnSelected() {
    if (!HoldsOtherPlayer())
        return;
    SetActive(TargetableIcon, false);
    SetActive(TargetedIcon, true);
    // Hands over the player's seat number, not the index of the view: the two differ whenever the
    // own seat is not 0, and the server messages use seat numbers.
    if (RoomSceneManager* scene = SceneControllerOf(SceneController))
        scene->OnPlayerTargeted(Player->PlayerSeatNumber);
}

// ---- Scene ------------------------------------------------------------------------------------------

void RoomSceneManager::Register(Platform::Runtime& runtime) {
    // Only the builder is stored here; BuildScene runs when the scene is loaded.
    runtime.Scenes().RegisterScene(SceneControllerBase::ROOM, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

void RoomSceneManager::BuildScene(Platform::Runtime& runtime) {
    // The canvas holds what is drawn, while the controller sits on the separate "Communication"
    // object. The button callbacks hold a plain pointer to that controller, so it has to live as
    // long as the canvas.
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("Communication");
    communication->AddTag("communication");
    auto* self = communication->AddComponent<RoomSceneManager>();

    SceneObject* back = Node(canvas, "Background", 0, 0);
    Rect(back, 4000, 2400, Palette::Night, -20);
    SceneObject* carpet = Node(back, "Carpet", 0, 60);
    Rect(carpet, 1820, 640, Platform::Gfx::Color{0.24f, 0.11f, 0.13f, 1}, -19);
    Text(canvas, "RoomTag", -700, 460, "Room", 34, 5, Palette::Muted);
    self->RoomNumber = &Text(canvas, "RoomNumber", -560, 460, "", 48, 5, Palette::Gold)->Object();

    // The four seat views in screen order; the first one always shows the own seat.
    SceneObject* seats = Node(canvas, "Seats", 0, 60);
    for (int i = 0; i < MAX_PLAYER_COUNT; ++i) {
        // The views stand at x = -660, -220, 220 and 660; at a width of 380 that leaves 60 between
        // neighbours.
        SceneObject* seat = RoomPlayerComponent::MakeSeat(
            seats, "player_" + std::to_string(i + 1), static_cast<float>(i) * 440.0f - 660.0f, 0, 380, 540);
        auto* view = seat->GetComponent<RoomPlayerComponent>();
        view->SceneController = communication;
        // Two orders over the same views: Players stays in screen order, whereas candidates is
        // indexed by seat number. They start out equal, and OnReloadStatus rearranges candidates
        // once the own seat is known.
        self->Players[static_cast<std::size_t>(i)] = view;
        self->candidates[static_cast<std::size_t>(i)] = view;
    }

    SceneObject* bottom = Node(canvas, "Buttons", 0, -350);
    // The helper captures by reference and is used only inside this function, but the click
    // callback it creates outlives the function and therefore copies self and the method pointer.
    auto button = [&](const char* name, float x, const char* text, void (RoomSceneManager::*call)(),
                      Platform::Gfx::Color face) {
        auto* made = Button(
            bottom, name, x, 0, 250, 100, text, [self, call] { (self->*call)(); }, 30, face, 32);
        return &made->Object();
    };
    // Ready, Not ready and Start share the spot at x = 520 and are alternatives, which is why
    // EverybodyReadyStep hides the first two before it shows the third.
    self->ReadyButton =
        button("ReadyButton", 520, "Ready", &RoomSceneManager::OnReadyButtonClick, Palette::Jade);
    self->CancelReadyButton = button("CancelReadyButton", 520, "Not ready",
                                     &RoomSceneManager::OnCancelReadyButtonClick, Palette::Plum);
    self->StartGameButton =
        button("StartGameButton", 520, "Start", &RoomSceneManager::OnGameStartButtonClick, Palette::Crimson);
    self->KickPlayerButton =
        button("KickPlayerButton", -260, "Remove", &RoomSceneManager::OnKickPlayerButtonClick, Palette::Plum);
    self->SwitchRoomOwnerButton = button("SwitchRoomOwnerButton", 0, "New host",
                                         &RoomSceneManager::OnSwitchRoomOwnerButtonClick, Palette::Plum);
    self->NotifyButton =
        button("NotifyButton", 260, "Call to ready", &RoomSceneManager::OnNotifyButtonClick, Palette::Plum);
    self->CloseRoomButton =
        button("CloseRoomButton", 780, "Close", &RoomSceneManager::OnLeaveRoom, Palette::Plum);
    auto* leave = Button(
        canvas, "LeaveButton", 760, 460, 240, 86, "Leave", [self] { self->OnLeaveRoom(); }, 30,
        Palette::Crimson);
    (void)leave;
    auto* invite = Button(
        canvas, "GenerateRoomURLButton", 480, 460, 260, 86, "Invite link",
        [self] { self->GenerateURLandCopyToColliboard(); }, 30, Palette::Jade);
    self->GenerateRoomURLButton = &invite->Object();

    // The hide-card rule: the host's switch in two looks, the others' notice.
    SceneObject* hide = Node(canvas, "HideCard", -700, -350);
    // The two buttons name the present setting, not what a click will do, and both call the same
    // toggle. The one that matches hideCard is shown.
    auto* on = Button(
        hide, "ChooseToHideCard", 0, 0, 300, 100, "Hidden cards: on",
        [self] { self->OnHideCardOptionChange(); }, 30, Palette::Crimson, 28);
    auto* off = Button(
        hide, "ChooseToNotHideCard", 0, 0, 300, 100, "Hidden cards: off",
        [self] { self->OnHideCardOptionChange(); }, 30, Palette::Plum, 28);
    self->ChooseToHideCard = &on->Object();
    self->ChooseToNotHideCard = &off->Object();
    // Takes the same place as the host's switch; OnReloadStatus shows one or the other according
    // to the own seat's role.
    SceneObject* notice = Node(hide, "HideCardNotification", 0, 0);
    Rect(notice, 300, 100, Palette::Panel, 30);
    self->HideCardNotification = notice;
    self->HideCardYes =
        &Text(notice, "HideCardYes", 0, 0, "Hidden cards: on", 28, 31, Palette::Gold)->Object();
    self->HideCardNo =
        &Text(notice, "HideCardNo", 0, 0, "Hidden cards: off", 28, 31, Palette::Muted)->Object();

    // The emoji and preset text panel of the own seat.
    SceneObject* chat = Node(canvas, "EmojiPanel", 0, -475);
    for (int i = 0; i < 6; ++i) {
        // Ids 1 to 6 are pictures. The callback copies the id but looks up the own position at the
        // click, because the seat is not yet known when the scene is built.
        const int id = i + 1;
        auto* emoji = Button(
            chat, "Emoji" + std::to_string(id), static_cast<float>(i) * 90.0f - 860.0f, 0, 80, 70, "",
            [self, id] { self->OnSendEmojiMessage(DataCtr::Instance().RoomData.GetMyPosition(), id); }, 30,
            Palette::Ivory);
        LoadCtr::ApplySprite(emoji->Object(), LoadCtr::Instance()->CreateSpriteFromExternalResources(
                                                  "Texture/emoji/emoji_" + std::to_string(id), "", true));
    }
    for (int i = 0; i < 3; ++i) {
        // Preset texts have ids 100 to 102. Starting at 100 matters, since OnDisplayEmoji draws a
        // smaller id as a picture.
        const int id = 100 + i;
        Button(
            chat, "Text" + std::to_string(id), static_cast<float>(i) * 400.0f - 180.0f, 0, 380, 70,
            WordParser::Instance().getTextingPreset(std::to_string(id)),
            [self, id] { self->OnSendEmojiMessage(DataCtr::Instance().RoomData.GetMyPosition(), id); }, 30,
            Palette::Plum, 20);
    }

    SceneObject* notification = Window(canvas, "Notification", 0, 380, 900, 150, "", 200);
    // The name "message_2" is what the call to ready and both host actions look up to set their
    // own wording in this one window.
    Text(notification, "message_2", 0, -10, "", 30, 202, Palette::Ivory, 860);
    self->Notification = notification;
    SceneObject* copied = Window(canvas, "SuccessfullyCopied", 480, 360, 420, 110, "", 210);
    Text(copied, "Label", 0, -10, "Invite link copied", 28, 212, Palette::Ivory);
    self->SuccessfullyCopied = copied;

    SceneObject* owner = Window(canvas, "OwnerDialog", 0, 0, 820, 380, "Host", 300);
    // The blocker is placed one level below its window, 299 under 300. The error window at 320 and
    // the shared dialogs at 400 come above this one.
    Blocker(owner, "Blocker", 299);
    self->OwnerDiaplogLabel = &Text(owner, "Label", 0, 40, "", 32, 302, Palette::Ivory, 760)->Object();
    Button(
        owner, "Ok", -170, -120, 240, 84, "OK", [self] { self->OnOwnerDialogOkClick(); }, 303, Palette::Jade);
    Button(
        owner, "Cancel", 170, -120, 240, 84, "Cancel", [self] { self->OnOwnerDialogCancelClick(); }, 303,
        Palette::Plum);
    self->OwnerDialog = owner;

    SceneObject* error = Window(canvas, "ErrorNoticeDialog", 0, 0, 900, 420, "Notice", 320);
    Blocker(error, "Blocker", 319);
    Text(error, "UILabel", 0, 30, "", 30, 322, Palette::Ivory, 820);
    Button(
        error, "Dismiss", 0, -140, 240, 84, "OK", [self] { self->OnErrorNoticeDialogDismissButtonClick(); },
        323, Palette::Jade);
    error->SetActive(false);
    self->ErrorNoticeDialog = error;

    self->mDialogs.Build(canvas, 400);
}

bool RoomSceneManager::AutomaticRoomMode() {
    // The developer accounts' automatic room never reaches a shipped build.
    return DataCtr::Instance().AutoMataInRoom && !BuildFlavour::IsProduction();
}

void RoomSceneManager::StartInternal() {
    CheckLoginStatus();
    // Back from a finished match: the bots of that match leave the room. A bot readies only when it
    // joins, so bots kept over would sit not ready for good and the host could never start again; the
    // quick-match wait below fills the freed seats with fresh bots, which join and ready like the first.
    if (DataCtr::Instance().RoomData.RoomState == -3) {
        if (Automata* bots = Automata::Existing())
            bots->CleanUpAIPlayers();
    }
    Initialize();
    StartBackgroundMusic();
}

// Brings the screen back to its waiting look and is used again in mid-scene when a player is
// removed or the host changes. It leaves the seat data alone, and the loading cover stays up until
// a refresh or a finished fetch lowers it.
void RoomSceneManager::Initialize() {
    GameplayEngine::QVExceptionWorker::RestException();
    SetActive(ErrorNoticeDialog, false);
    SetActive(GenerateRoomURLButton, false);
    SetActive(SuccessfullyCopied, false);
    OnLoadingStart(false, true);
    DataCtr& data = DataCtr::Instance();
    // InitRoom stored this number. RegainRoom does not set the label, so a return from the table
    // would otherwise show no room number.
    if (!data.RecentRoomNumber.empty())
        SetLabel(RoomNumber, data.RecentRoomNumber);
    SetActive(HideCardNotification, false);
    SetActive(ReadyButton, false);
    SetActive(CancelReadyButton, false);
    // A countdown begun for an earlier line-up must not start a match while the room is being set
    // up again.
    StopAutoStart();
    for (SceneObject* object :
         {StartGameButton, KickPlayerButton, SwitchRoomOwnerButton, NotifyButton, Notification,
          ChooseToHideCard, ChooseToNotHideCard, CloseRoomButton, OwnerDialog})
        SetActive(object, false);
    // After a match the seats are asked for at once; on a first entry the INIT message brings
    // them.
    if (data.RoomData.RoomState == -3)
        SendResync();
}

void RoomSceneManager::OnUpdateInternal() {
    // A lost connection is acted on only once the messages received before it are handled: the server
    // closes a connection right after its last word (KICK_OUT when the account signs in elsewhere), and
    // that word must not be dropped with the connection.
    QVSocketCtr& socket = QVSocketCtr::Instance();
    if (!socket.IfDataAvailable())
        socket.Update();
    const double frame = GetRuntime().Clock().DeltaTime();
    // The limit follows the frame time, so messages are paced in frames, not seconds. At a steady
    // frame time d the timer goes 0, d, 2d, 3d and passes 2d on the fourth frame: about one
    // message in four frames.
    if (timer > 2 * frame) {
        timer = 0;
        HandleOneMessage();
    } else {
        timer += frame;
    }
    // The same pattern gives a resync about every 600 frames, roughly ten seconds at 60 frames a
    // second. It brings the room back in line if a message was missed.
    if (syncTimer > 600 * frame) {
        syncTimer = 0;
        SendResync();
    } else {
        syncTimer += frame;
    }
    DataCtr& data = DataCtr::Instance();
    const int own = data.RoomData.GetMyPosition();
    // The range is tested before at() because the own position may not be set yet, and at() would
    // throw on each frame until it was.
    const bool host = own >= 0 && own < 4 && data.RoomData.PlayerState.at(own) == RoomDataContent::HOST;
    const int players = RoomDataContent::GetInRoomPlayerCount();
    // Only the host's client adds bots, so a quick-match room gets one bot per wait instead of one
    // from each client. Up to three players means a seat is still free.
    if (data.QuickMatch && host && players <= 3) {
        AIRequestWaitTimer += frame;
        // The wait depends on the players present now: a lone host waits over 10 s, and with two
        // in the room the next wait is over 15 s. The timer starts from zero after each bot.
        if (RoomRules::BotWaitSeconds(players) < AIRequestWaitTimer) {
            AIRequestWaitTimer = 0;
            if (Automata* bots = Automata::Instance())
                bots->AddNewAIPlayer(nlohmann::ordered_json(), LabelOf(RoomNumber));
        }
    }
}

void RoomSceneManager::SendRoomAction(int action, std::vector<int32_t> targets, const std::string& data) {
    // The own seat is read at the moment of sending and named as the source. Emoji and room
    // settings build their messages themselves, since they need another form or an explicit seat.
    const DataCtr& ctr = DataCtr::Instance();
    ActionMessage message(action, {ctr.RoomData.GetMyPosition()}, std::move(targets), data);
    QVSocketCtr::Instance().Talk(
        QVSocketMessageGenerator::GenerateActionMessage(message, ctr.UserData.UID(), ctr.PlayerKey));
}

void RoomSceneManager::SendResync() {
    // Addressed to all four seats with no data. A REGAIN_ROOM_INFO message then leads to
    // RegainRoom, which settles the state of every seat.
    SendRoomAction(static_cast<int>(SocketAction::regaininfo), {0, 1, 2, 3}, "");
}

// Takes at most one message per call, so the messages are handled in separate steps and the effect
// of one is in place before the next is read.
void RoomSceneManager::HandleOneMessage() {
    QVSocketCtr& socket = QVSocketCtr::Instance();
    if (!socket.IfDataAvailable())
        return;
    // Kept in a local for the whole call, because Dispatch and the failure log work on references
    // into its JSON.
    const QVSocketMessage message =
        QVSocketMessageDecoder::DecodeMessageFromString(socket.GetLatestMessage());
    // Messages with id -99 or without an action are dropped without a log entry or a resync.
    if (message.ActionId == -99 || !message.ClientAction)
        return;
    const QVSocketMessageTypes kind = QVSocketMessageDecoder::DetermineActionType(message.ActionId);
    const Handler handler = HandlerOf(kind);
    if (!handler.mInfo)
        return;
    QVLogger::Info(handler.mInfo);
    // Covers what the handlers throw themselves: missing members, bad seats, numbers that do not
    // parse. A routine started by a handler continues outside this guard once it has waited.
    try {
        Dispatch(*message.ClientAction, static_cast<int>(kind));
    } catch (const std::exception& failure) {
        // Every handler runs in its guard: the failure is logged with the message, and a resync repairs
        // whatever state the handler left behind.
        const std::string prefix = handler.mPrefix ? handler.mPrefix : "Handle room message failed: ";
        QVLogger::Error(prefix + message.ClientAction->dump(), "DEFAULT");
        QVLogger::Error(failure.what(), "DEFAULT");
        QVLogger::Error(GameplayEngine::QVException::CurrentStackTrace(), "DEFAULT");
        if (kind == QVSocketMessageTypes::SERVER_WARNING && !IsGameStarting)
            OnLoadingFinish();
        SendResync();
    }
}

void RoomSceneManager::Dispatch(const Json& action, int kindNumber) {
    const auto kind = static_cast<QVSocketMessageTypes>(kindNumber);
    // Static so that data can refer to it when the message carries none. Handlers that need a
    // member then fail in Member with a clear text.
    static const Json empty = Json::object();
    const Json& data = action.is_object() && action.contains("data") ? action["data"] : empty;
    DataCtr& ctr = DataCtr::Instance();
    RoomDataContent& room = ctr.RoomData;
    switch (kind) {
    case QVSocketMessageTypes::SERVER_WARNING: {
        // A warning can be the answer to a start request. Clearing the flag first lets later
        // refreshes lower the loading cover again.
        IsGameStarting = false;
        OnLoadingFinish();
        // The text may stand at the top level or inside data; the top level wins. It is recorded
        // as the current exception rather than shown from here.
        if (QVSocketMessageDecoder::JsonDataContainsKey(action, "warning")) {
            GameplayEngine::QVExceptionWorker::SetException(IdText(action["warning"]));
        } else if (QVSocketMessageDecoder::JsonDataContainsKey(action, "data")) {
            GameplayEngine::QVExceptionWorker::SetException(IdText(Member(data, "warning")));
        }
        return;
    }
    case QVSocketMessageTypes::INIT:
        InitRoom(data);
        return;
    case QVSocketMessageTypes::EMOJI_OR_MESSAGE: {
        const int seat = InitSeat(data);
        const Json& content = Member(data, "content");
        // The id may come as a number or as text: 3 and "3" both give 3. Text that does not begin
        // with a number makes stoi throw, and the guard in HandleOneMessage takes over.
        const int id = content.is_number_integer() ? content.get<int>() : std::stoi(IdText(content));
        // The own emoji was already drawn by OnSendEmojiMessage, so the copy that comes back must
        // not start it again.
        if (seat != room.GetMyPosition())
            OnDisplayEmoji(seat, id);
        return;
    }
    case QVSocketMessageTypes::READY:
        SeatBecomesReady(InitSeat(data), true);
        return;
    case QVSocketMessageTypes::CANCEL_READY:
        SeatBecomesReady(InitSeat(data), false);
        return;
    case QVSocketMessageTypes::ALL_READY:
        // The host's client can also reach this step by itself through OnReloadStatus, so the step
        // has to bear being run twice.
        EverybodyReadyStep();
        return;
    case QVSocketMessageTypes::OTHERS_JOIN: {
        const int seat = InitSeat(data);
        QVLogger::Info("SeatPos: " + std::to_string(seat) + " join the room");
        QVLogger::Info(data.contains("content") ? data["content"].dump() : std::string());
        // The newcomer has not readied yet, so the running countdown no longer fits. The message
        // gives just the seat; the resync brings the rest.
        StopAutoStart();
        SetActive(StartGameButton, false);
        SendResync();
        return;
    }
    case QVSocketMessageTypes::OTHERS_QUIT_ROOM: {
        if (data.contains("initUser"))
            QVLogger::Info("SeatPos: " + std::to_string(InitSeat(data)) + " left the room");
        // A departure names a new host only in some cases, so content is optional. The vacated
        // seat is not cleared here; RegainRoom does that when the resync is answered.
        if (data.contains("content")) {
            const int master = CheckedSeat(data["content"]);
            QVLogger::Info("New master: " + std::to_string(master));
            room.RefreshUserState(master, RoomDataContent::HOST);
        }
        SendResync();
        return;
    }
    case QVSocketMessageTypes::GAME_START:
        // Stored before the scene changes, so it is there when the table starts. A message without
        // a matchID throws here and leaves the player in the room.
        ctr.matchId = IdText(Member(Member(data, "content"), "matchID"));
        // The online table talks through the app's socket client.
        if (!TableServices::Current().mSocket)
            TableServices::Current().mSocket = MakeAppTableSocket();
        SwitchToTableScene(static_cast<int>(DataCtr::GameMode::CLASSIC));
        ArmTableAutoplay();
        return;
    case QVSocketMessageTypes::SELF_QUIT_ROOM:
        // Closes the connection but does not change the scene; after OnLeaveRoom that is the work
        // of LeaveRoutine.
        OnLoadingStart(false, true);
        QVSocketCtr::Instance().Disconnect(false);
        return;
    case QVSocketMessageTypes::REGAIN_ROOM_INFO:
        RegainRoom(data);
        return;
    case QVSocketMessageTypes::KICK_OUT:
        OnLoadingStart(false, true);
        QVSocketCtr::Instance().Disconnect(false);
        room.RoomState = -1;
        QVLogger::Info("quit to login scene");
        // Set before the switch so that it is already in place when the login scene starts.
        ctr.ifKickedOut = true;
        SwitchToLoginScene();
        return;
    case QVSocketMessageTypes::OWNER_KICK_PLAYER: {
        // Closes any open host dialog and clears the target notice before the seats change.
        Initialize();
        const int seat = CheckedSeat(Member(data, "kickedPlayerSeatId"));
        QVLogger::Info("SeatPos: " + std::to_string(seat) + " kicked out of the room");
        // If the own seat is named, the player leaves by the normal route, with the reason
        // recorded first. For another seat the room data is emptied and redrawn.
        if (seat == room.GetMyPosition()) {
            ctr.isKickedOutByRoomOwner = true;
            OnLeaveRoom();
            return;
        }
        // The id "-1" stands for nobody, as it does in FetchPlayersRoutine and OnReloadStatus.
        room.RefreshUserData(seat, UserDataContent("-1"));
        room.RefreshUserState(seat, RoomDataContent::INVALID);
        FetchPlayers();
        return;
    }
    case QVSocketMessageTypes::SWITCH_OWNER: {
        Initialize();
        // Both seats are checked before either state changes, so a broken message cannot leave the
        // room with two hosts or none.
        const int assigned = CheckedSeat(Member(data, "assignedRoomMasterSeatId"));
        const int original = CheckedSeat(Member(data, "originalRoomMasterSeatId"));
        room.RefreshUserState(assigned, RoomDataContent::HOST);
        // The former host never pressed Ready, so the seat falls back to not ready and its own
        // client offers the button again.
        room.RefreshUserState(original, RoomDataContent::NOT_READY);
        FetchPlayers();
        return;
    }
    case QVSocketMessageTypes::META_CHANGE: {
        const Json& value = Member(data, "ifHideCard");
        // Accepts the number 1 or a true boolean as on; other values mean off. A missing member
        // throws above and leaves the setting unchanged.
        hideCard = value.is_number() ? value.get<double>() == 1 : (value.is_boolean() && value.get<bool>());
        OnReloadStatus();
        return;
    }
    default:
        return;
    }
}

void RoomSceneManager::InitRoom(const Json& data) {
    DataCtr& ctr = DataCtr::Instance();
    RoomDataContent& room = ctr.RoomData;
    const std::string number = IdText(Member(data, "roomID"));
    SetLabel(RoomNumber, number);
    // Kept outside the scene so that Initialize can show it again after a match.
    ctr.RecentRoomNumber = number;
    const std::string own = ctr.UserData.UID();
    const Json& content = Member(data, "content");
    // Content that is no list is skipped, and the rest of the message still counts; RegainRoom
    // throws in the same case.
    if (content.is_array()) {
        for (const Json& record : content) {
            // Each record has its own guard, so one broken record costs one seat and not the whole
            // table.
            try {
                if (IdText(Member(record, "status")) == "notInited")
                    continue;
                const int seat = CheckedSeat(Member(record, "seatID"));
                const std::string player = IdText(Member(record, "playerID"));
                room.RefreshUserData(seat, UserDataContent(player));
                if (player == own)
                    room.SetMyPosition(seat);
                const std::string status = IdText(record["status"]);
                QVLogger::Info("Seat " + std::to_string(seat) + " status: " + status);
                room.RefreshUserState(seat, StateOfStatus(status, false, room.PlayerState.at(seat)));
                // Comes after the status so that it overrides it: a record with status "ready" and
                // isMaster true ends as HOST.
                if (record.contains("isMaster") && record["isMaster"].is_boolean() &&
                    record["isMaster"].get<bool>())
                    room.RefreshUserState(seat, RoomDataContent::HOST);
            } catch (const std::exception& failure) {
                QVLogger::Error("Fail to load user information");
                QVLogger::Error(failure.what());
            }
        }
    }
    const bool shippedDefault = WordParser::Instance().getMetadata("ifHideCard") == "true";
    const Json* meta = data.contains("roomMetaData") ? &data["roomMetaData"] : nullptr;
    // Without usable room settings the shipped default applies, which is on only if the metadata
    // reads "true".
    if (!meta || !meta->is_object() || meta->empty() || !meta->contains("ifHideCard")) {
        hideCard = shippedDefault;
    } else {
        // The setting is accepted in three forms: 1, "1" and true switch it on. The text must be
        // exactly "1", so the string "true" counts as off here, unlike in the shipped metadata.
        const Json& value = (*meta)["ifHideCard"];
        if (value.is_number())
            hideCard = value.get<double>() == 1;
        else if (value.is_string())
            hideCard = value.get<std::string>() == "1";
        else
            hideCard = value.is_boolean() && value.get<bool>();
    }
    const int position = room.GetMyPosition();
    // The own record may be absent or broken, so the position is checked before it is used as an
    // index.
    if (position >= 0 && position < 4 && room.PlayerState.at(position) == RoomDataContent::NOT_READY)
        StartAutoReady();
    FetchPlayers();
}

void RoomSceneManager::RegainRoom(const Json& data) {
    QVLogger::Info("Regain room info");
    DataCtr& ctr = DataCtr::Instance();
    RoomDataContent& room = ctr.RoomData;
    const std::string own = ctr.UserData.UID();
    // Every seat counts as empty until a record claims it, which is how players who have gone are
    // noticed.
    std::array<bool, 4> empty{true, true, true, true};
    const Json& content = Member(data, "content");
    if (!content.is_array())
        throw std::runtime_error("the seat records are not a list");
    // The records are checked before any of them changes the room, so a broken one changes nothing.
    for (const Json& record : content) {
        // This pass also proves that the three members exist, so the second pass can read them
        // directly with the index operator.
        if (IdText(Member(record, "status")) == "notInited")
            continue;
        CheckedSeat(Member(record, "seatID"));
        Member(record, "playerID");
    }
    for (const Json& record : content) {
        const std::string status = IdText(record["status"]);
        if (status == "notInited")
            continue;
        const int seat = CheckedSeat(record["seatID"]);
        empty[static_cast<std::size_t>(seat)] = false;
        const std::string player = IdText(record["playerID"]);
        room.RefreshUserData(seat, UserDataContent(player));
        if (player == own)
            room.SetMyPosition(seat);
        QVLogger::Info("Seat " + std::to_string(seat) + " status: " + status);
        // Here the status speaks for the whole table, so "quited" or "disconnected" changes a seat
        // that InitRoom would leave alone.
        room.RefreshUserState(seat, StateOfStatus(status, true, room.PlayerState.at(seat)));
        if (record.contains("isMaster") && record["isMaster"].is_boolean() && record["isMaster"].get<bool>())
            room.RefreshUserState(seat, RoomDataContent::HOST);
    }
    // With records for seats 0 and 2 alone, seats 1 and 3 become INVALID. A "notInited" record
    // does not claim its seat, so that seat is emptied too.
    for (int seat = 0; seat < 4; ++seat) {
        if (!empty[static_cast<std::size_t>(seat)])
            continue;
        QVLogger::Debug("Found empty seat: " + std::to_string(seat));
        room.RefreshUserState(seat, RoomDataContent::INVALID);
    }
    FetchPlayers();
}

void RoomSceneManager::FetchPlayers() {
    // Each call starts its own routine, so several fetches can overlap when messages come close
    // together.
    StartRoutine(FetchPlayersRoutine());
}

Platform::Routine RoomSceneManager::FetchPlayersRoutine() {
    auto request = HTTPRequestGenerator::GenerateGetRoomDataRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const nlohmann::ordered_json* answer = verdict.ResponseJson();
    // The room is looked at after the wait, so the answer is matched against those seated now, not
    // those seated when the request went out.
    RoomDataContent& room = DataCtr::Instance().RoomData;
    if (verdict.IsValid() && answer && answer->is_object() && answer->contains("data") &&
        (*answer)["data"].is_array()) {
        for (int seat = 0; seat < 4; ++seat) {
            // A seat without a player is reset to the nobody user, so the name of someone who left
            // does not linger.
            if (!room.IsPlayerValid(seat)) {
                room.RefreshUserData(seat, UserDataContent("-1"));
                continue;
            }
            // The seat's id came from a room message; this search adds the name and icon. If no
            // record matches, the seat keeps its user as it was.
            const std::string uid = room.UserInRoomData.at(seat) ? room.UserInRoomData.at(seat)->UID() : "-1";
            for (const auto& record : (*answer)["data"]) {
                if (!record.is_object() || !record.contains("uid"))
                    continue;
                const auto& id = record["uid"];
                // The uid may be text or a number. A number is written out, so 1042 matches the
                // seat id "1042".
                const std::string text = id.is_string() ? id.get<std::string>() : id.dump();
                if (text != uid)
                    continue;
                const UserDataContent user = UserDataContent::FromJson(record);
                QVLogger::Info("Matching " + record.dump() + " to player seated at: " + std::to_string(seat));
                QVLogger::Info("Successfully load user data for: " + user.UserName + " in room");
                room.RefreshUserData(seat, user);
                break;
            }
        }
        OnReloadStatus();
    } else {
        // Nothing is retried here and the screen stays as it was; the next resync leads to a new
        // fetch.
        QVLogger::Error("Fail to get room information");
    }
    // The cover comes down even after a failed answer, or the player would be stuck behind it.
    // While a match is starting it stays up until the table appears.
    if (!IsGameStarting)
        OnLoadingFinish();
}

void RoomSceneManager::OnReloadStatus() {
    DataCtr& ctr = DataCtr::Instance();
    // Without loaded user data or a connection there is nothing reliable to draw, so the screen
    // keeps its last state.
    if (ctr.UserData.IfInit != 1 || !QVSocketCtr::Instance().IfConnected()) {
        QVLogger::Error("UI Internal Error Unknown error occurs");
        return;
    }
    SetActive(GenerateRoomURLButton, true);
    RoomDataContent& room = ctr.RoomData;
    const int own = room.GetMyPosition();
    // Done on each refresh because the own seat can change. With the own seat at 2, seats 2, 3, 0
    // and 1 go to views 0, 1, 2 and 3, so no two seats share a view.
    for (int seat = 0; seat < 4; ++seat)
        candidates[static_cast<std::size_t>(seat)] =
            Players[static_cast<std::size_t>(RoomRules::ViewIndexOf(seat, own))];
    for (int seat = 0; seat < 4; ++seat) {
        RoomPlayerComponent* view = candidates[static_cast<std::size_t>(seat)];
        if (!view)
            continue;
        if (!room.IsPlayerValid(seat)) {
            view->Clean();
            continue;
        }
        const UserDataContent user = room.UserInRoomData.at(seat).value_or(UserDataContent("-1"));
        RoomPlayer player;
        player.PlayerSeatNumber = seat;
        player.PlayerId = user.UID();
        player.PlayerName = user.UserName;
        player.PlayerIconId = user.UserIcon;
        player.PlayerImageString = user.ImageString;
        // A seat has one state, so the host mark and the ready mark never appear together.
        player.isRoomOwner = room.PlayerState.at(seat) == RoomDataContent::HOST;
        player.isReady = room.PlayerState.at(seat) == RoomDataContent::READY;
        view->Bind(player);
    }
    const RoomDataContent::RoomPlayerState state = room.PlayerState.at(own);
    if (state == RoomDataContent::HOST) {
        SetActive(ReadyButton, false);
        SetActive(CancelReadyButton, false);
        SetActive(KickPlayerButton, true);
        SetActive(SwitchRoomOwnerButton, true);
        SetActive(NotifyButton, true);
        SetActive(ChooseToHideCard, hideCard);
        SetActive(ChooseToNotHideCard, !hideCard);
        SetActive(HideCardNotification, false);
        std::array<int, 4> states{};
        for (int seat = 0; seat < 4; ++seat)
            states[static_cast<std::size_t>(seat)] = room.PlayerState.at(seat);
        // Only the host's client draws this conclusion from the seat states; the other clients
        // wait for the ALL_READY message.
        if (RoomRules::EverybodyReady(states))
            EverybodyReadyStep();
    } else {
        // Only the host has the host's buttons (an INIT or a resync can take the role away).
        SetActive(KickPlayerButton, false);
        SetActive(SwitchRoomOwnerButton, false);
        SetActive(NotifyButton, false);
        SetActive(StartGameButton, false);
        const bool ready = state == RoomDataContent::READY;
        SetActive(ReadyButton, !ready);
        SetActive(CancelReadyButton, ready);
        SetActive(ChooseToHideCard, false);
        SetActive(ChooseToNotHideCard, false);
        SetActive(HideCardNotification, true);
        SetActive(HideCardYes, hideCard);
        SetActive(HideCardNo, !hideCard);
        if (state == RoomDataContent::NOT_READY) {
            // Refreshes come about every ten seconds at 60 frames a second. Restarting a wait that
            // is already running would push its 30 seconds back each time.
            if (!AutoReadyCoroutine.Running())
                StartAutoReady();
            if (ctr.isPlayingAgain) {
                // Cleared before the click so that the next refresh does not ready the player
                // again after a change of mind. The click also stops the automatic wait begun just
                // above.
                ctr.isPlayingAgain = false;
                OnReadyButtonClick();
            }
        }
    }
    if (!IsGameStarting)
        OnLoadingFinish();
}

void RoomSceneManager::SeatBecomesReady(int seat, bool ready) {
    if (!ready) {
        // Stopped before the seats are redrawn: a line-up with a seat that is not ready must not
        // go on counting towards a start.
        StopAutoStart();
        SetActive(StartGameButton, false);
    }
    DataCtr::Instance().RoomData.RefreshUserState(seat, ready ? RoomDataContent::READY
                                                              : RoomDataContent::NOT_READY);
    OnReloadStatus();
}

void RoomSceneManager::EverybodyReadyStep() {
    SetActive(ReadyButton, false);
    SetActive(CancelReadyButton, false);
    SetActive(StartGameButton, true);
    // Repeated refreshes of a ready table come through here, and the test keeps the first
    // countdown going instead of starting over.
    if (!AutoStartGameCoroutine.Running())
        StartAutoStart();
}

void RoomSceneManager::StopAutoStart() {
    if (AutoStartGameCoroutine.Running())
        StopRoutine(AutoStartGameCoroutine);
    // The handle is emptied as well, so the next EverybodyReadyStep finds nothing running and may
    // start a fresh countdown.
    AutoStartGameCoroutine = {};
}

void RoomSceneManager::StartAutoReady() {
    AutoReadyCoroutine = StartRoutine(AutoReadyRoutine());
}

void RoomSceneManager::StartAutoStart() {
    AutoStartGameCoroutine = StartRoutine(AutoStartRoutine());
}

Platform::Routine RoomSceneManager::AutoReadyRoutine() {
    QVLogger::Info("Automatic ready wait starts");
    co_await Platform::WaitSeconds{30};
    // Decided when the time is up, not when the wait begins. Outside the automatic mode the
    // routine ends without effect.
    if (AutomaticRoomMode())
        OnReadyButtonClick();
}

Platform::Routine RoomSceneManager::AutoStartRoutine() {
    QVLogger::Info("Automatic start wait starts");
    co_await Platform::WaitSeconds{30};
    // Like the ready wait: the countdown runs in every room, but it presses Start only in the
    // automatic mode.
    if (AutomaticRoomMode())
        OnGameStartButtonClick();
}

void RoomSceneManager::OnDisplayEmoji(int seat, int id) {
    const RoomDataContent& room = DataCtr::Instance().RoomData;
    // Id 99 is the host's call to ready. It opens a notice instead of a bubble, and not for the
    // host, whose own click also passes through here.
    if (id == 99) {
        if (room.PlayerState.at(room.GetMyPosition()) != RoomDataContent::HOST) {
            SetLabel(Notification ? Notification->FindChild("message_2") : nullptr,
                     WordParser::Instance().getText("NOTICE_CALL_TO_READY"));
            SetActive(Notification, true);
        }
        return;
    }
    // Indexed by seat, so the bubble appears at the right place however the table is turned.
    // Wrapping the seat in JSON reuses the range check for messages.
    RoomPlayerComponent* view = candidates.at(static_cast<std::size_t>(CheckedSeat(Json(seat))));
    if (!view)
        return;
    // Ids under 100 are pictures and the rest preset texts: 3 shows an emoji, 101 looks up a text.
    if (id < 100)
        view->ShowEmoji(id);
    else
        view->ShowText(WordParser::Instance().getTextingPreset(std::to_string(id)));
}

void RoomSceneManager::OnReadyButtonClick() {
    // Also called by the automatic wait and for playing again, so a wait still running is ended to
    // keep it from readying the player a second time.
    if (AutoReadyCoroutine.Running())
        StopRoutine(AutoReadyCoroutine);
    // The buttons change at once without an answer from the server; the next refresh sets them
    // again from the seat's state.
    SetActive(ReadyButton, false);
    SetActive(CancelReadyButton, true);
    SendRoomAction(static_cast<int>(SocketAction::ready), {0, 1, 2, 3}, "");
}

void RoomSceneManager::OnCancelReadyButtonClick() {
    SetActive(ReadyButton, true);
    SetActive(CancelReadyButton, false);
    SendRoomAction(static_cast<int>(SocketAction::cancelready), {0, 1, 2, 3}, "");
}

void RoomSceneManager::OnGameStartButtonClick() {
    // Raised before the cover goes up, so that a refresh arriving in between cannot lower it. A
    // server warning clears it again.
    IsGameStarting = true;
    OnLoadingStart(true, true);
    const RoomDataContent& room = DataCtr::Instance().RoomData;
    // The cover shows on whichever client gets here, but the request goes out from the host alone,
    // so the server hears it once.
    if (room.PlayerState.at(room.GetMyPosition()) == RoomDataContent::HOST)
        SendRoomAction(static_cast<int>(SocketAction::startgame), {0, 1, 2, 3}, "");
}

void RoomSceneManager::OnSendEmojiMessage(int seat, int emojiId) {
    const DataCtr& ctr = DataCtr::Instance();
    ActionMessage message(static_cast<int>(SocketAction::emoji), {seat}, {0, 1, 2, 3},
                          std::to_string(emojiId));
    QVSocketCtr::Instance().Talk(
        QVSocketMessageGenerator::GenerateActionMessage(message, ctr.UserData.UID(), ctr.PlayerKey));
    // Drawn at once instead of waiting for the server; Dispatch skips the copy that returns for
    // the own seat.
    OnDisplayEmoji(seat, emojiId);
}

void RoomSceneManager::OnNotifyButtonClick() {
    OnSendEmojiMessage(DataCtr::Instance().RoomData.GetMyPosition(), 99);
}

void RoomSceneManager::OnHideCardOptionChange() {
    // The switch turns over first, so the message carries the new value. A later META_CHANGE
    // message has the last word on it.
    hideCard = !hideCard;
    SetActive(ChooseToHideCard, hideCard);
    SetActive(ChooseToNotHideCard, !hideCard);
    const int own = DataCtr::Instance().RoomData.GetMyPosition();
    RoomMetaActionMessage message(static_cast<int>(SocketAction::RoomMetaUpdate), {own}, {0, 1, 2, 3},
                                  MetaData(hideCard));
    QVSocketCtr::Instance().Talk(QVSocketMessageGenerator::GenerateRoomMetaActionMessage(message));
}

void RoomSceneManager::OnKickPlayerButtonClick() {
    // With nobody else in the room there is no seat to choose.
    if (RoomDataContent::GetInRoomPlayerCount() <= 1)
        return;
    // Remembered until the host picks a seat and confirms: it decides the question in the dialog
    // and the action that OnOwnerDialogOkClick sends.
    dialogType = DialogType::Kick;
    for (RoomPlayerComponent* view : Players) {
        if (view && view->HoldsOtherPlayer())
            SetActive(view->TargetableIcon, true);
    }
    SetLabel(Notification->FindChild("message_2"), WordParser::Instance().getText("NOTICE_KICK_PLAYER"));
    SetActive(Notification, true);
}

void RoomSceneManager::OnSwitchRoomOwnerButtonClick() {
    if (RoomDataContent::GetInRoomPlayerCount() <= 1)
        return;
    // Differs from removal only in this value and the notice; picking and confirming a seat follow
    // the same path.
    dialogType = DialogType::Switch;
    for (RoomPlayerComponent* view : Players) {
        if (view && view->HoldsOtherPlayer())
            SetActive(view->TargetableIcon, true);
    }
    SetLabel(Notification->FindChild("message_2"), WordParser::Instance().getText("NOTICE_SWITCH_OWNER"));
    SetActive(Notification, true);
}

void RoomSceneManager::OnPlayerTargeted(int seat) {
    currentSelectedSeatNumber = seat;
    // A tap before any host action was chosen is noted but opens no dialog.
    if (dialogType == DialogType::Undefined)
        return;
    SetLabel(OwnerDiaplogLabel,
             WordParser::Instance().getText(dialogType == DialogType::Kick ? "NOTICE_ENSURE_KICK"
                                                                           : "NOTICE_ENSURE_SWITCH"));
    SetActive(OwnerDialog, true);
}

void RoomSceneManager::OnOwnerDialogOkClick() {
    // Closing comes first and clears the marks, but it keeps dialogType and the selected seat,
    // which are read just below.
    OnOwnerDialogCancelClick();
    if (dialogType == DialogType::Undefined || currentSelectedSeatNumber < 0 || currentSelectedSeatNumber > 3)
        return;
    const int action =
        static_cast<int>(dialogType == DialogType::Kick ? SocketAction::Kick : SocketAction::Switch);
    // The seat goes out twice, as the target and as the text: removing seat 2 sends the target
    // list {2} with the data "2".
    SendRoomAction(action, {currentSelectedSeatNumber}, std::to_string(currentSelectedSeatNumber));
}

void RoomSceneManager::OnOwnerDialogCancelClick() {
    SetActive(OwnerDialog, false);
    SetActive(Notification, false);
    for (RoomPlayerComponent* view : Players) {
        if (view && view->HoldsOtherPlayer()) {
            SetActive(view->TargetableIcon, false);
            SetActive(view->TargetedIcon, false);
        }
    }
}

void RoomSceneManager::GenerateURLandCopyToColliboard() {
    // The page can be set per environment. The link adds the own uid and the number shown in the
    // room label, so that label must be filled before the link is of use.
    const std::string page =
        ClientEnvironment::Current().Setting("ROOM_INVITE_URL", "https://palace-court.example/invite");
    Platform::UI::DesktopServices::SetClipboardText(page + "?uid=" + DataCtr::Instance().UserData.UID() +
                                                    "&roomID=" + LabelOf(RoomNumber));
    SetActive(SuccessfullyCopied, true);
}

void RoomSceneManager::CloseCopyNotice() {
    SetActive(SuccessfullyCopied, false);
}

void RoomSceneManager::OnErrorNoticeDialogDismissButtonClick() {
    // The recorded exception is cleared together with the dialog.
    GameplayEngine::QVExceptionWorker::RestException();
    SetActive(ErrorNoticeDialog, false);
}

void RoomSceneManager::OnDisplayErrorNotice(const std::string& message) {
    if (ErrorNoticeDialog) {
        // The dialog shows the text looked up for the message, while the log below keeps the
        // message as it came and is written even without a dialog.
        SetLabel(ErrorNoticeDialog->FindChild("UILabel"), WordParser::Instance().getErrorMessage(message));
        SetActive(ErrorNoticeDialog, true);
    }
    QVLogger::Error(message);
}

std::string RoomSceneManager::ErrorNoticeText() const {
    return ErrorNoticeDialog ? LabelOf(ErrorNoticeDialog->FindChild("UILabel")) : std::string();
}

void RoomSceneManager::DisconnectCheck() {
    if (!QVSocketCtr::Instance().IfConnected())
        SwitchToMainScene();
}

void RoomSceneManager::OnLeaveRoom() {
    QVLogger::Info("Player leaving room");
    DataCtr& ctr = DataCtr::Instance();
    QVSocketCtr& socket = QVSocketCtr::Instance();
    // Set before the connection goes down, to mark its closing as the player's own choice.
    socket.IfPlayerChoosesToCloseConnection = true;
    OnLoadingStart(false, true);
    try {
        // The quit message goes out while the connection is still open; LeaveRoutine closes it a
        // second later. If a step here throws, LeaveNow goes on without that wait.
        SendRoomAction(static_cast<int>(SocketAction::quit), {0, 1, 2, 3}, "");
        if (Automata* bots = Automata::Instance())
            bots->CleanUpAIPlayers();
        ctr.RoomData.RoomState = -1;
        StartRoutine(LeaveRoutine());
    } catch (const std::exception& failure) {
        QVLogger::Error(failure.what());
        QVLogger::Error(GameplayEngine::QVException::CurrentStackTrace());
        LeaveNow();
    }
}

void RoomSceneManager::LeaveNow() {
    DataCtr::Instance().RoomData.RoomState = -1;
    QVSocketCtr::Instance().Disconnect(false);
    // Repeated here because OnLeaveRoom may have failed before it reached its own cleanup of the
    // bots.
    if (Automata* bots = Automata::Instance())
        bots->CleanUpAIPlayers();
    SwitchToMainScene();
}

Platform::Routine RoomSceneManager::LeaveRoutine() {
    // The pause keeps the connection open for a second after the quit message. The bots are
    // already cleaned up by OnLeaveRoom, so that step is absent here.
    co_await Platform::WaitSeconds{1};
    DataCtr::Instance().RoomData.RoomState = -1;
    QVSocketCtr::Instance().Disconnect(false);
    SwitchToMainScene();
}

} // namespace PalaceClient
