/*
 * Runs the room lobby: it fetches the list of rooms, draws one page of them as entries, and gets
 * the player into a room by quick match, creation or joining. Initialize requests the list, and
 * OnPageChange hands it to the generator, which rebuilds the entries and ends the loading state.
 * The three ways into a room meet in GetRoom, which passes the server's request id to the wait
 * poll. From then on OnUpdateInternal watches the socket and the shared room data, sends the join
 * message once and switches scene. DataCtr carries the quick match choice between these steps.
 */
#include "client/lobby/RoomListSceneManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/RoomText.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/PoolingCtr.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/QVSocketMessages.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;

using namespace PalaceClient::RoomText;

namespace {

// Tells GetRoom how to word a failure. Only JOIN gets a text of its own; QUICK and CREATE share
// the other branch.
enum RoomRequestKind { QUICK = 0, CREATE = 1, JOIN = 2 };

int IntOf(const Json& room, const char* key, int fallback) {
    // Accepts a number sent either as an integer or as text: 3 and "3" both give 3. A missing key,
    // a room that is not an object, another JSON type such as null or 3.5, or text that std::stoi
    // rejects gives the fallback instead of an exception.
    if (!room.is_object() || !room.contains(key))
        return fallback;
    const Json& value = room[key];
    if (value.is_number_integer())
        return value.get<int>();
    if (value.is_string()) {
        try {
            return std::stoi(value.get<std::string>());
        } catch (const std::exception&) {
            return fallback;
        }
    }
    return fallback;
}

RoomListSceneManager* SceneController() {
    // Looks the controller up by tag at each call rather than storing it in the entries. The
    // result is null without a runtime, without a tagged object, or when that object carries a
    // different controller, so callers test it.
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (!runtime)
        return nullptr;
    SceneObject* communication = runtime->FindWithTag("communication");
    return communication ? communication->GetComponent<RoomListSceneManager>() : nullptr;
}

} // namespace

PALACE_REGISTER_COMPONENT(RoomListSceneManager, "RoomListSceneManager")

// ---- Rules ------------------------------------------------------------------------------------------

int RoomListRules::PageMax(int roomCount) {
    // Gives the zero-based index of the last page, not the number of pages. Subtracting one first
    // keeps an exactly full page from opening an empty one after it: ROOMS_PER_PAGE rooms give 0,
    // one more gives 1. No rooms also give 0, so page 0 always exists.
    return roomCount <= 0 ? 0 : (roomCount - 1) / ROOMS_PER_PAGE;
}

float RoomListRules::EntryX(int index) {
    // The remainder turns an index in the whole list into a column on its page. Column 0 sits at
    // -600, column 1 at -200, and the first room of the next page is back at -600.
    return static_cast<float>((index % ROOMS_PER_PAGE) * 400 - 600);
}

// ---- One entry --------------------------------------------------------------------------------------

SceneObject* RoomItemDisplayManager::MakeEntry(SceneObject* parent, const std::string& name) {
    // Builds an empty entry and wires the component's pointers to its children; ShowRoomDetails
    // fills it afterwards. Both must agree on the four seats and the layouts created here.
    SceneObject* entry = Node(parent, name, 0, 0);
    Rect(entry, 360, 440, Palette::PanelEdge, 20);
    SceneObject* face = Node(entry, "Face", 0, 0);
    Rect(face, 350, 430, Palette::Panel, 21);
    auto* item = entry->AddComponent<RoomItemDisplayManager>();
    Text(entry, "RoomTag", 0, 170, "Room", 26, 23, Palette::Muted);
    item->RoomNumber = &Text(entry, "RoomNumber", 0, 120, "", 52, 23, Palette::Gold)->Object();
    item->RoomStatus = &Text(entry, "RoomStatus", 0, 60, "", 28, 23, Palette::Ivory)->Object();
    SceneObject* seats = Node(entry, "PlayerIcons", 0, -10);
    for (int i = 0; i < 4; ++i) {
        SceneObject* icon =
            Node(seats, "Seat" + std::to_string(i), static_cast<float>(i) * 70.0f - 105.0f, 0);
        Rect(icon, 54, 54, Palette::Ivory, 23);
        item->PlayerIcons[static_cast<std::size_t>(i)] = icon;
    }
    // The four layouts occupy the same spot at the bottom of the entry, so they start hidden and
    // at most one should be turned on.
    auto layout = [&](const char* layoutName, Platform::Gfx::Color colour) {
        SceneObject* root = Node(entry, layoutName, 0, -140);
        Rect(root, 320, 110, colour, 22);
        root->SetActive(false);
        return root;
    };
    item->LayoutAvailable = layout("LayoutAvailable", Palette::Jade);
    item->LayoutForbidden = layout("LayoutForbidden", Palette::Crimson);
    item->LayoutLocked = layout("LayoutLocked", Palette::Plum);
    item->LayoutInGame = layout("LayoutInGame", Palette::Field);
    // The handlers capture the raw component pointer. The button sits below the entry that owns
    // that component, so the two belong to the same object tree. RoomId is read at the click,
    // which is why it may still be empty here.
    Button(
        item->LayoutAvailable, "Join", 0, 0, 220, 76, "Join", [item] { item->OnJoinRoomButtonClick(); }, 24,
        Palette::Plum);
    Button(
        item->LayoutInGame, "Watch", 0, 0, 220, 76, "Watch", [item] { item->OnWatchMatchButtonClick(); }, 24,
        Palette::Plum);
    Button(
        item->LayoutLocked, "Password", 0, 0, 220, 76, "Password",
        [item] { item->OnEnterPasswordButtonClick(); }, 24, Palette::Plum);
    Text(item->LayoutForbidden, "Closed", 0, 0, "No entry", 30, 24, Palette::Ivory);
    return entry;
}

void RoomItemDisplayManager::HideLayouts() {
    // Null pointers are skipped, so this also works on a component whose layouts were not all
    // assigned.
    for (SceneObject* layout : {LayoutAvailable, LayoutForbidden, LayoutLocked, LayoutInGame}) {
        if (layout)
            layout->SetActive(false);
    }
}

void RoomItemDisplayManager::ShowRoomDetails(const Json& room) {
    WordParser& words = WordParser::Instance();
    // Kept as text for the later join request as well as for the label. A room without an id
    // leaves it empty.
    RoomId = room.is_object() && room.contains("roomID") ? IdText(room["roomID"]) : std::string();
    SetLabel(RoomNumber, RoomId);
    // One "test" among the types is enough to close the room, and it is checked before the status:
    // a test room marked "available" still shows the forbidden layout and offers no join button.
    bool test = false;
    if (room.is_object() && room.contains("typeList") && room["typeList"].is_array()) {
        for (const Json& type : room["typeList"])
            test = test || (type.is_string() && type.get<std::string>() == "test");
    }
    const std::string status =
        room.is_object() && room.contains("roomStatus") && room["roomStatus"].is_string()
            ? room["roomStatus"].get<std::string>()
            : std::string();
    // Only turns a layout on and never hides another, so it relies on a fresh entry from
    // MakeEntry. Any other status, or none, leaves the four layouts hidden and the status label
    // blank.
    if (test) {
        LayoutForbidden->SetActive(true);
        SetLabel(RoomStatus, words.getText("ROOM_FORBIDDEN"));
    } else if (status == "inGame") {
        LayoutInGame->SetActive(true);
        SetLabel(RoomStatus, words.getText("ROOM_IN_GAME"));
    } else if (status == "available") {
        LayoutAvailable->SetActive(true);
        SetLabel(RoomStatus, words.getText("ROOM_AVAILABLE"));
    }
    const int seats = IntOf(room, "maxSeatNumber", 4);
    // Hides the seats the room doesn't have: a maximum of 3 hides icon 3, a maximum of 2 hides
    // icons 2 and 3. A negative number is raised to 0 so that the index stays inside the array,
    // and 4 or more hides nothing.
    if (seats <= 3) {
        for (int i = std::max(seats, 0); i < 4; ++i)
            PlayerIcons[static_cast<std::size_t>(i)]->SetActive(false);
    }
    // Capped at the four icons, while a negative count simply skips the loop. This comes after the
    // hiding step and activates each icon again, so a taken seat is visible even if the stated
    // maximum is lower.
    const int taken = std::min(IntOf(room, "currentPlayerNumber", 0), 4);
    for (int i = 0; i < taken; ++i) {
        SceneObject* icon = PlayerIcons[static_cast<std::size_t>(i)];
        icon->SetActive(true);
        if (auto* sprite = icon->GetComponent<Platform::UI::UISprite>())
            sprite->mColor = Platform::Gfx::Color{1, 0, 0, 1};
    }
}

void RoomItemDisplayManager::OnJoinRoomButtonClick() {
    if (RoomListSceneManager* scene = SceneController())
        scene->JoinRoom(RoomId);
}

void RoomItemDisplayManager::OnWatchMatchButtonClick() {
    // Watching is not a quick match, so the shared flag is cleared even though the click ends in a
    // notice.
    DataCtr::Instance().QuickMatch = false;
    if (RoomListSceneManager* scene = SceneController())
        scene->ShowErrorNotice("NOT_AVAILABLE");
}

void RoomItemDisplayManager::OnEnterPasswordButtonClick() {
    OnWatchMatchButtonClick();
}

// ---- The page -----------------------------------------------------------------------------------------

void RoomItemGenerator::ShowRoomList(const std::vector<Json>& list, int startIndex) {
    // The old entries go at the end of the frame; renamed and hidden now, they are never found in place
    // of the new ones.
    for (SceneObject* child : Object().Children()) {
        child->SetName(child->Name() + " (old)");
        child->SetActive(false);
        child->Destroy();
    }
    const int count = static_cast<int>(list.size());
    // The index runs over the whole list, which keeps entry names unique across pages and lets
    // EntryX work out the column. The loop stops at the page's end or the list's end, so a short
    // last page or an empty list needs no special case.
    for (int i = std::max(startIndex, 0); i < startIndex + RoomListRules::ROOMS_PER_PAGE && i < count; ++i) {
        SceneObject* entry = RoomItemDisplayManager::MakeEntry(&Object(), "RoomItem" + std::to_string(i));
        entry->SetLocalScale({1, 1, 1});
        entry->SetLocalPosition({RoomListRules::EntryX(i), 40, 0});
        entry->GetComponent<RoomItemDisplayManager>()->ShowRoomDetails(list[static_cast<std::size_t>(i)]);
    }
    // Ends the loading state that OnPageChange began. It is reached for an empty list too, so a
    // page without rooms doesn't keep the player waiting.
    if (RoomListSceneManager* scene = SceneController())
        scene->OnLoadingFinish();
}

// ---- The scene ---------------------------------------------------------------------------------------

void RoomListSceneManager::Register(Platform::Runtime& runtime) {
    // The room wait poll's give-up notice goes into this scene's own error dialog with its title.
    PoolingCtr::RoomListNotice() = [](SceneControllerBase& controller, const std::string& message,
                                      const std::string& status) {
        if (auto* list = dynamic_cast<RoomListSceneManager*>(&controller))
            list->ShowErrorNotice(message, status);
        else
            controller.DisplayErrorMessageDialog(message);
    };
    runtime.Scenes().RegisterScene(SceneControllerBase::ROOM_LIST, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

void RoomListSceneManager::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("Communication");
    communication->AddTag("communication");
    // Created before the widgets because the button handlers below capture this pointer, and the
    // label, list and dialog are stored in it as they are made.
    auto* self = communication->AddComponent<RoomListSceneManager>();

    SceneObject* back = Node(canvas, "Background", 0, 0);
    Rect(back, 4000, 2400, Palette::Night, -20);
    SceneObject* band = Node(back, "Band", 0, 40);
    Rect(band, 4000, 560, Platform::Gfx::Color{0.13f, 0.09f, 0.14f, 1}, -19);
    Text(canvas, "Title", 0, 440, "Classic rooms", 64, 5, Palette::Gold);
    self->PageLabel = &Text(canvas, "Page", 0, -260, "", 30, 5, Palette::Muted)->Object();

    // The generator gets an object of its own because ShowRoomList destroys every child of the
    // object it sits on. Anything else placed under this node would vanish at the first page
    // change.
    SceneObject* list = Node(canvas, "RoomList", 0, 0);
    list->AddComponent<RoomItemGenerator>();
    self->RoomItemGeneratorObject = list;

    Button(
        canvas, "LeftArrow", -860, 40, 100, 160, "<", [self] { self->OnLeftArrowButtonClick(); }, 10,
        Palette::Plum, 56);
    Button(
        canvas, "RightArrow", 860, 40, 100, 160, ">", [self] { self->OnRightArrowButtonClick(); }, 10,
        Palette::Plum, 56);

    SceneObject* bottom = Node(canvas, "BottomMenu", 0, -400);
    Button(
        bottom, "QuickMatch", -360, 0, 300, 110, "Quick match", [self] { self->OnQuickGameButtonClick(); },
        10, Palette::Crimson, 34);
    Button(
        bottom, "CreateRoom", 0, 0, 300, 110, "Create room", [self] { self->OnCreateRoomButtonClick(); }, 10,
        Palette::Jade, 34);
    Button(
        bottom, "Refresh", 360, 0, 300, 110, "Refresh", [self] { self->OnRefreshButtonClick(); }, 10,
        Palette::Plum, 34);
    Button(
        canvas, "Exit", -760, 440, 220, 90, "Back", [self] { self->OnExitButtonClick(); }, 10, Palette::Plum,
        32);

    SceneObject* error = Window(canvas, "ErrorNoticeDialog", 0, 0, 900, 420, "Notice", 300);
    Blocker(error, "Blocker", 299);
    // ShowErrorNotice and ErrorNoticeText find this text by the name "UILabel", so a rename here
    // has to be made there too.
    Text(error, "UILabel", 0, 30, "", 30, 302, Palette::Ivory, 820);
    Button(
        error, "Dismiss", 0, -140, 240, 84, "OK", [self] { self->OnErrorNoticeDislogDismissButtonClick(); },
        303, Palette::Jade);
    error->SetActive(false);
    self->ErrorNoticeDialog = error;

    self->mDialogs.Build(canvas, 400);
}

void RoomListSceneManager::StartInternal() {
    CheckLoginStatus();
    StartBackgroundMusic();
    DataCtr& data = DataCtr::Instance();
    // The main menu's quick match button leaves this request behind. The flag is cleared before
    // acting on it, otherwise the next visit would start another quick match, and the early return
    // skips loading a list the player didn't ask for.
    if (data.TriggerChoosesQuickMatchFromMainScene) {
        data.TriggerChoosesQuickMatchFromMainScene = false;
        OnQuickGameButtonClick();
        return;
    }
    Initialize();
}

void RoomListSceneManager::Initialize() {
    OnLoadingStart(true, false);
    // RequestRoomList appends to the list, so it has to be emptied first or a reload would show
    // the rooms twice. The page numbers are reset with it, so the view starts at the first page.
    RoomList.clear();
    currentPage = 0;
    pageMax = 0;
    if (ErrorNoticeDialog)
        ErrorNoticeDialog->SetActive(false);
    StartRoutine(RequestRoomList());
}

Platform::Routine RoomListSceneManager::RequestRoomList() {
    // The shared pointer lives in the coroutine and keeps the request alive across the wait, so
    // its answer and state can be read afterwards.
    auto request = HTTPRequestGenerator::GenerateRoomListRequest(1, 100);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const Json* answer = verdict.ResponseJson();
    if (verdict.IsValid() && answer && answer->is_object()) {
        // A valid answer without a "data" array is treated as an empty list rather than an error.
        if (answer->contains("data") && (*answer)["data"].is_array()) {
            for (const Json& room : (*answer)["data"])
                RoomList.push_back(room);
        }
        pageMax = RoomListRules::PageMax(static_cast<int>(RoomList.size()));
    } else {
        QVLogger::Error("Unexpected response when querying room list");
        QVLogger::Error(verdict.ResponseAsString());
        ShowErrorNotice("Unexpected response when querying room list: " + verdict.HTTPMessage(),
                        Platform::Net::RequestStateName(request->State()));
    }
    // Runs after a failure as well, because drawing the page is what ends the loading state. The
    // player then sees "1 / 1" with no entries behind the error notice.
    OnPageChange();
}

void RoomListSceneManager::OnPageChange() {
    OnLoadingStart(false, false);
    // Both numbers are stored from zero and shown from one: page 0 with a last page of 0 reads "1
    // / 1".
    SetLabel(PageLabel, std::to_string(currentPage + 1) + " / " + std::to_string(pageMax + 1));
    if (RoomItemGeneratorObject) {
        if (auto* generator = RoomItemGeneratorObject->GetComponent<RoomItemGenerator>())
            generator->ShowRoomList(RoomList, currentPage * RoomListRules::ROOMS_PER_PAGE);
    }
}

void RoomListSceneManager::OnLeftArrowButtonClick() {
    // Stops at the first page without redrawing. Together with the matching test against pageMax
    // on the right arrow, this keeps the start index passed to the generator within the list.
    if (currentPage > 0) {
        --currentPage;
        OnPageChange();
    }
}

void RoomListSceneManager::OnRightArrowButtonClick() {
    if (currentPage < pageMax) {
        ++currentPage;
        OnPageChange();
    }
}

void RoomListSceneManager::OnExitButtonClick() {
    SwitchToMainScene();
}

void RoomListSceneManager::OnErrorNoticeDislogDismissButtonClick() {
    if (ErrorNoticeDialog)
        ErrorNoticeDialog->SetActive(false);
}

void RoomListSceneManager::ShowErrorNotice(const std::string& message) {
    // For notices that have no request behind them, such as the one for watching a match. The text
    // passes through WordParser, so callers may hand in a key like "NOT_AVAILABLE".
    if (!ErrorNoticeDialog)
        return;
    SetLabel(ErrorNoticeDialog->FindChild("UILabel"), WordParser::Instance().getErrorMessage(message));
    ErrorNoticeDialog->SetActive(true);
}

void RoomListSceneManager::ShowErrorNotice(const std::string& message, const std::string& status) {
    // The variant for failed requests, adding the given status on a second line. Only the message
    // is looked up in WordParser; the status is shown as received.
    if (!ErrorNoticeDialog)
        return;
    SetLabel(ErrorNoticeDialog->FindChild("UILabel"),
             WordParser::Instance().getErrorMessage(message) + "\nWith HTTP status code: " + status);
    ErrorNoticeDialog->SetActive(true);
}

std::string RoomListSceneManager::ErrorNoticeText() const {
    return ErrorNoticeDialog ? LabelOf(ErrorNoticeDialog->FindChild("UILabel")) : std::string();
}

bool RoomListSceneManager::ErrorNoticeShown() const {
    return ErrorNoticeDialog && ErrorNoticeDialog->ActiveSelf();
}

void RoomListSceneManager::OnQuickGameButtonClick() {
    // Set before the request starts, since the flag is shared through DataCtr. Creating and
    // joining set it to false at the same point, so an earlier choice doesn't linger.
    DataCtr::Instance().QuickMatch = true;
    OnLoadingStart(false, false);
    QVLogger::Info("Start to wait for room");
    StartRoutine(GetRoom(HTTPRequestGenerator::GenerateFindQuickMatchRequest(), QUICK, {}));
}

void RoomListSceneManager::OnCreateRoomButtonClick() {
    DataCtr::Instance().QuickMatch = false;
    OnLoadingStart(false, false);
    QVLogger::Info("Start to wait for room");
    StartRoutine(GetRoom(HTTPRequestGenerator::GenerateCreateRoomRequest(), CREATE, {}));
}

void RoomListSceneManager::JoinRoom(const std::string& roomId) {
    DataCtr::Instance().QuickMatch = false;
    OnLoadingStart(false, false);
    // The id is passed on by value, which matters because the caller's string belongs to a list
    // entry that a page change can destroy while the request is still running.
    StartRoutine(GetRoom(HTTPRequestGenerator::GenerateJoinSpecificRoomRequest(roomId), JOIN, roomId));
}

Platform::Routine RoomListSceneManager::GetRoom(std::shared_ptr<Platform::Net::HttpRequest> request, int kind,
                                                std::string roomId) {
    // Shared end of the three ways into a room. An answer counts as success only if it is valid
    // and carries a request id; everything else falls through to an error notice.
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const Json* answer = verdict.ResponseJson();
    const std::string state = Platform::Net::RequestStateName(request->State());
    if (verdict.IsValid() && answer && answer->is_object() && answer->contains("djangoRequestID")) {
        PoolingCtr* poll = PoolingCtr::Instance();
        if (poll) {
            // The id is stored before the wait begins so that the poll has it from the start. The
            // coroutine then ends without calling OnLoadingFinish, because the player is still
            // waiting for a room.
            poll->SetDjangoRequestID(IdText((*answer)["djangoRequestID"]));
            poll->waitForRoom(WordParser::Instance().getUrl("waitforroom"));
        }
        co_return;
    }
    if (kind == JOIN) {
        QVLogger::Error(verdict.HTTPMessage());
        ShowErrorNotice(
            "Unable to join room with id: " + roomId + "\nServer Message: " + verdict.HTTPMessage(), state);
    } else {
        QVLogger::Error(verdict.ResponseAsString());
        // A valid answer can still land here when it lacks the request id. Its HTTP message would
        // not describe a failure, so a general system error is shown instead.
        ShowErrorNotice(verdict.IsValid() ? std::string("ERROR_SYSTEM_EXCEPT") : verdict.HTTPMessage(),
                        state);
    }
    // Only the failure branches get this far, and they give the screen back so the player can try
    // again.
    OnLoadingFinish();
}

void RoomListSceneManager::OnUpdateInternal() {
    QVSocketCtr& socket = QVSocketCtr::Instance();
    // The socket is serviced before the tests below, so it keeps running on frames where there is
    // nothing to send yet.
    socket.Update();
    DataCtr& data = DataCtr::Instance();
    // Three conditions hold the join back: it was already sent, the socket is not connected, or
    // the room state is still negative. Connection and room data may become ready in either order,
    // since both are tested again on each update.
    if (isInitializationSent || !socket.IfConnected() || data.RoomData.RoomState < 0)
        return;
    socket.Talk(QVSocketMessageGenerator::GenerateJoinMessage(data.PlayerKey, data.UserData.UID()));
    // Marks the join as sent so that a further update of this controller, before the scene change
    // takes effect, can't send it twice.
    isInitializationSent = true;
    SwitchToRoomScene();
}

} // namespace PalaceClient
