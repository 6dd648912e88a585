/*
 * Runs the friends screen: a friend list, a list of incoming requests and a player search, with
 * popups for details, confirmations and messages. BuildScene creates the object tree and wires the
 * components' fields before Start hides the details popup and loads the first list. Button clicks
 * lead to server requests, and their callbacks update the labels or redraw the rows. Rows and the
 * search panel reach the screen through its tag when they need a message, the details popup or a
 * delayed reload. A list answer first replaces the generator's stored data, and the rows are then
 * drawn from that data.
 */
#include "client/social/FriendCtr.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/RoomText.h"
#include "client/social/FriendRequests.h"
#include "client/social/FriendScreenParts.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;
using namespace FriendScreenParts;
using PalaceClient::RoomText::LabelOf;
using PalaceClient::RoomText::SetActive;
using PalaceClient::RoomText::SetLabel;

PALACE_REGISTER_COMPONENT(FriendCtr, "FriendCtr")
PALACE_REGISTER_COMPONENT(FriendItemGenerator, "FriendItemGenerator")
PALACE_REGISTER_COMPONENT(FriendItemCtr, "FriendItemCtr")
PALACE_REGISTER_COMPONENT(FirendSearchCtr, "FirendSearchCtr")
PALACE_REGISTER_COMPONENT(DisplayUserInfo, "DisplayUserInfo")
PALACE_REGISTER_COMPONENT(CornerCtr, "CornerCtr")

namespace {

std::string OwnUid() {
    return DataCtr::Instance().UserData.UID();
}

std::string ClientKey() {
    return DataCtr::Instance().ClientKey;
}

// A missing object or input reads as an empty string, just like an empty field.
std::string InputText(SceneObject* object) {
    auto* input = object ? object->GetComponent<Platform::UI::UIInput>() : nullptr;
    return input ? input->Value() : std::string();
}

// The user icon of an answer's "data", as the rows show it (no fallback picture).
void ShowIcon(SceneObject* icon, const Json& data) {
    if (icon == nullptr)
        return;
    // Members missing from the data are passed on as JSON null. The data itself must be a JSON
    // object, because value() throws on other kinds.
    const std::string file =
        WordParser::Instance().getIconFileName(FriendRequests::ValueText(data.value("userIcon", Json())),
                                               FriendRequests::ValueText(data.value("name", Json())));
    LoadCtr::ApplySprite(
        *icon, LoadCtr::Instance()->CreateSpriteFromExternalResources("Texture/UserIcon/" + file, "", false));
}

// Returns the inner icon, not the frame, so that callers can swap the picture and leave the border
// alone. A side of 100 gives a 108 frame, a border of 4 on each side, and the box takes up two
// depths: depth and depth + 1.
SceneObject* IconBox(SceneObject* parent, float x, float y, float side, int depth) {
    SceneObject* frame = Node(parent, "IconFrame", x, y);
    Rect(frame, side + 8, side + 8, Palette::PanelEdge, depth);
    SceneObject* icon = Node(frame, "UserIcon", 0, 0);
    Rect(icon, side, side, Platform::Gfx::Color::White(), depth + 1);
    return icon;
}

// A confirmation popup of a row: a notice, an optional message line and the yes/no buttons.
SceneObject* RowPopup(SceneObject* row, FriendItemCtr* item, const std::string& name,
                      const std::string& title, SceneObject** notice, SceneObject** message) {
    // The labels are created empty and handed back through the out pointers; the row fills them
    // when the popup opens. A null message pointer means no message line, but notice must point
    // somewhere. Depths 30 to 33 keep the window above the row's own parts at 12 to 14.
    SceneObject* popup = Node(row, name, 0, 0);
    // The window sits below its anchor so that it stays inside the list's clip.
    SceneObject* window = Window(popup, "Window", 0, -240, 760, 330, title, 30);
    *notice = &LobbyUi::Text(window, "Notice", 0, 40, "", 36, 33, Palette::Gold)->Object();
    if (message != nullptr)
        *message = &LobbyUi::Text(window, "Message", 0, -20, "", 28, 33, Palette::Ivory, 680)->Object();
    Button(
        window, "Yes", -150, -110, 220, 70, "Yes", [item] { item->OnYesButtonClick(); }, 33, Palette::Jade);
    Button(
        window, "No", 150, -110, 220, 70, "No", [item] { item->OnNoButtonClick(); }, 33, Palette::Crimson);
    // Stays hidden until PlaceOverRow moves it into place and shows it.
    popup->SetActive(false);
    return popup;
}

// A friend or request row from its template (built in code here).
SceneObject* MakeRow(SceneObject* grid, const std::string& name, bool request) {
    SceneObject* row = Node(grid, name, 0, 0);
    // The component is added first because the button handlers below capture its pointer.
    auto* item = row->AddComponent<FriendItemCtr>();
    Rect(Node(row, "Band", 0, 0), 1180, 130, Palette::Panel, 12);
    item->UserIcon = IconBox(row, -520, 0, 100, 13);
    // A request row lifts the name to 22 to make room for the message line at -28; a friend row
    // centres it at 0.
    item->UserName = &LeftText(row, "UserName", -440, request ? 22 : 0, "", 36, 14)->Object();
    if (request) {
        // ShowRequestData finds this label by its node name, so the two strings must stay equal.
        LeftText(row, "RequestMessage", -440, -28, "", 26, 14, Palette::Muted);
        Button(
            row, "ReplyButton", 460, 0, 200, 70, "Reply", [item] { item->OnReplyButtonClick(); }, 14,
            Palette::Jade);
    } else {
        Button(
            row, "DeleteButton", 460, 0, 200, 70, "Delete", [item] { item->OnDeleteButtonClick(); }, 14,
            Palette::Crimson);
    }
    Button(
        row, "DetailButton", 230, 0, 200, 70, "Details", [item] { item->ShowUserDetail(); }, 14,
        Palette::Plum);
    // Both popups are built for either kind of row. Their Yes and No buttons call the same two
    // handlers, which tell the popups apart by _dialogueType.
    item->DeleteDialogue =
        RowPopup(row, item, "DeleteDialogue", "Remove this friend?", &item->DeleteNotice, nullptr);
    item->AddDialogue =
        RowPopup(row, item, "AddDialogue", "Accept this request?", &item->AddNotice, &item->ApplyMsg);
    return row;
}

// A faint filler band without a FriendItemCtr, so it has no buttons and sends no requests.
SceneObject* MakeEmptyRow(SceneObject* grid, const std::string& name) {
    SceneObject* row = Node(grid, name, 0, 0);
    Rect(Node(row, "Band", 0, 0), 1180, 130, Platform::Gfx::Color{1, 1, 1, 0.05f}, 12);
    return row;
}

} // namespace

// ---- DisplayUserInfo ---------------------------------------------------------------------------------

std::string DisplayUserInfo::TypeTextKey(const std::string& type) {
    // "ai" is renamed before the upper-casing and gives "TXT_LB_USER_TYPE_ANCIENT"; another type
    // such as "guest" gives "TXT_LB_USER_TYPE_GUEST".
    std::string shown = type == "ai" ? "ancient" : type;
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(shown.begin(), shown.end(), shown.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return "TXT_LB_USER_TYPE_" + shown;
}

void DisplayUserInfo::DisplayData(const UserDataContent& userToDisplay) {
    SetLabel(UserNameDisplay, userToDisplay.UserName);
    SetLabel(UserScoreDisplay, std::to_string(userToDisplay.Score));
    // The level is not read from the user data but worked out from the score.
    SetLabel(UserLevelDisplay,
             WordParser::Instance().GetUserLevelDescriptionByScore(userToDisplay.Score, true));
    SetLabel(UserTypeDisplay, WordParser::Instance().getText(TypeTextKey(userToDisplay.Type)));
}

// ---- FriendItemGenerator -----------------------------------------------------------------------------

void FriendItemGenerator::ShowFriendList(const std::string& type) {
    // The old rows go before the request is sent, so the previous tab's entries do not stand under
    // the new tab during the wait. If the request fails, or the type is unknown, the grid stays
    // empty, without filler rows.
    for (SceneObject* child : Object().Children())
        child->Destroy();
    std::string request;
    if (type == "friends") {
        request = "getfriendlist";
    } else if (type == "requests") {
        request = "getrequestlis";
    } else {
        QVLogger::Error("unknown_type", QVLogger::DEFAULT_CHANNEL);
        return;
    }
    // The callback runs after this method has returned, so it holds its own copy of type. It also
    // uses this, which is why the weak handle passed along is that of the generator's own object.
    FriendRequests::Send(request, {{"clientKey", ClientKey()}, {"UID", OwnUid()}}, Object().Weak(),
                         [this, type](bool success, const Json& answer) {
                             if (!success)
                                 return;
                             if (type == "friends") {
                                 // Cleared first, so that a repeated answer replaces the list and
                                 // does not append to it.
                                 FriendsData.clear();
                                 for (const Json& uid : answer.value("friendList", Json::array()))
                                     FriendsData.push_back(FriendRequests::ValueText(uid));
                                 DrawRows(type, FriendsData.size());
                             } else {
                                 RequestsData.clear();
                                 for (const Json& entry : answer.value("RequestList", Json::array())) {
                                     // Entries that are not objects are skipped, and the row count
                                     // is taken from the filtered list: three entries with one
                                     // bare string among them give two rows.
                                     if (!entry.is_object())
                                         continue;
                                     RequestsData.emplace_back(
                                         FriendRequests::ValueText(entry.value("requestorUID", Json())),
                                         FriendRequests::ValueText(entry.value("message", Json())));
                                 }
                                 DrawRows(type, RequestsData.size());
                             }
                         });
}

// Draws from FriendsData or RequestsData, so the matching list must be filled first and entries
// must not exceed its size; the indexing below is unchecked.
void FriendItemGenerator::DrawRows(const std::string& type, std::size_t entries) {
    // A second answer for the same grid (two taps on a tab) must not stack its rows on the first.
    for (SceneObject* child : Object().Children())
        child->Destroy();
    const bool requests = type == "requests";
    for (std::size_t i = 0; i < entries; ++i) {
        // Names count from 1 but offsets from 0: the first row is "FriendItem1" at y = 0, and the
        // third is "FriendItem3" at -2 * ROW_SPACING.
        const int n = static_cast<int>(i) + 1;
        SceneObject* row =
            MakeRow(&Object(), (requests ? "FriendRequestItem" : "FriendItem") + std::to_string(n), requests);
        row->SetLocalPosition({0, -ROW_SPACING * static_cast<float>(n - 1), 0});
        auto* item = row->GetComponent<FriendItemCtr>();
        if (requests) {
            const auto& [uid, message] = RequestsData[i];
            QVLogger::Info(message);
            QVLogger::Info(uid);
            // Filling a row also sends a "getinfo" request for its name and icon, so a list of ten
            // entries causes ten more requests.
            item->ShowRequestData(uid, message);
        } else {
            item->ShowFriendData(FriendsData[i]);
        }
    }
    // Fills the list up to MIN_ROWS. If that were 6, two entries would be followed by empty rows 3
    // to 6; with MIN_ROWS entries or more the loop does not run.
    for (int n = static_cast<int>(entries) + 1; n <= MIN_ROWS; ++n) {
        SceneObject* empty = MakeEmptyRow(&Object(), "ScrollEmptyItem" + std::to_string(n));
        empty->SetLocalPosition({0, -ROW_SPACING * static_cast<float>(n - 1), 0});
    }
    // Comes last, when the new rows are already in their places.
    ResetParentScroll(Object());
}

// ---- FriendItemCtr -----------------------------------------------------------------------------------

void FriendItemCtr::ShowFriendData(const std::string& uid) {
    // Must be set before AskName, which reads the uid from the field.
    _uid = uid;
    AskName();
}

void FriendItemCtr::ShowRequestData(const std::string& uid, const std::string& friend_msg) {
    _uid = uid;
    // Kept besides being shown, because the reply popup repeats the message later.
    _add_message = friend_msg;
    SetLabel(Object().FindChild("RequestMessage"), friend_msg);
    AskName();
}

// The lists carry only uids, so each row asks for its own name and icon. The callback writes to
// the row's fields, hence the weak handle of the row's object.
void FriendItemCtr::AskName() {
    FriendRequests::Send("getinfo", {{"clientKey", ClientKey()}, {"uid", _uid}}, Object().Weak(),
                         [this](bool success, const Json& answer) {
                             if (!success)
                                 return;
                             const Json data = answer.value("data", Json::object());
                             // The name is stored as well as shown, since the confirmation popups
                             // take it from here. A popup opened before the answer arrives shows
                             // what the field holds at that moment.
                             _user_name = FriendRequests::ValueText(data.value("name", Json()));
                             SetLabel(UserName, _user_name);
                             ShowIcon(UserIcon, data);
                         });
}

void FriendItemCtr::ShowUserDetail() {
    if (FriendCtr* screen = FriendCtr::Find(GetRuntime()))
        screen->ShowUserDetail(_uid);
}

void FriendItemCtr::PlaceOverRow(SceneObject* popup) {
    if (popup == nullptr)
        return;
    // The popup is a child of its row: at the row's position mirrored it stands at the top of the list,
    // whichever row asked.
    const Platform::Vec3 at = Object().LocalPosition();
    // With rows 140 apart the third row stands at y = -280; the popup's local y of +280 brings it
    // back to 0 in the grid, and its window then hangs 240 below that. Only y is mirrored, which
    // is enough because DrawRows puts rows at x = 0.
    popup->SetLocalPosition({at.x, -at.y, at.z});
    popup->SetActive(true);
}

void FriendItemCtr::OnDeleteButtonClick() {
    // Yes and No read this to know which popup they answer, so it has to be set each time a popup
    // opens.
    _dialogueType = FriendDialogueType::DeleteFriend;
    PlaceOverRow(DeleteDialogue);
    // Written at each opening and not when the row is built, because the name arrives later by
    // request.
    SetLabel(DeleteNotice, _user_name);
}

void FriendItemCtr::OnReplyButtonClick() {
    _dialogueType = FriendDialogueType::AddFriend;
    PlaceOverRow(AddDialogue);
    SetLabel(AddNotice, _user_name);
    SetLabel(ApplyMsg, _add_message);
}

void FriendItemCtr::OnYesButtonClick() {
    // Without a screen there is nowhere to report the outcome, so nothing is sent and the popup
    // stays open.
    FriendCtr* screen = FriendCtr::Find(GetRuntime());
    if (screen == nullptr)
        return;
    // Makes the result callback for either branch. It keeps only pointers to the message keys,
    // which must therefore be string literals, as they remain valid until the answer comes.
    auto message = [screen](const char* ok, const char* failed) {
        return [screen, ok, failed](bool success, const Json&) { screen->ShowMsg(success ? ok : failed); };
    };
    if (_dialogueType == FriendDialogueType::DeleteFriend) {
        SetActive(DeleteDialogue, false);
        // The handle is the screen's and not the row's: the callback talks to the screen, and the
        // reload below destroys this row.
        FriendRequests::Send(
            "deletefriend", {{"clientKey", ClientKey()}, {"UID", OwnUid()}, {"targetUID", _uid}},
            screen->Object().Weak(), message("ERROR_FRIEND_DELETE_SUCCESS", "ERROR_FRIEND_DELETE_FAIL"));
        // The wait starts at once and runs beside the request, so the list reloads after 5 seconds
        // whatever the answer is. False brings back the friend list; the accept branch passes true
        // and returns to the requests.
        screen->ReloadAfter(5, false);
    } else {
        SetActive(AddDialogue, false);
        FriendRequests::Send(
            "replyfriendrequest",
            {{"clientKey", ClientKey()}, {"UID", OwnUid()}, {"requestorUID", _uid}, {"ifAccept", "True"}},
            screen->Object().Weak(), message("ERROR_FRIEND_REPLY_SUCCESS", "ERROR_FRIEND_REPLY_FAIL"));
        screen->ReloadAfter(5, true);
    }
}

void FriendItemCtr::OnNoButtonClick() {
    // Declining a deletion is purely local: nothing is sent and the list is not reloaded.
    if (_dialogueType == FriendDialogueType::DeleteFriend) {
        SetActive(DeleteDialogue, false);
        return;
    }
    FriendCtr* screen = FriendCtr::Find(GetRuntime());
    if (screen == nullptr)
        return;
    // Declining a request does go to the server, under the same request name as accepting. The
    // choice is the text "False" or "True", not a JSON boolean.
    FriendRequests::Send(
        "replyfriendrequest",
        {{"clientKey", ClientKey()}, {"UID", OwnUid()}, {"requestorUID", _uid}, {"ifAccept", "False"}},
        screen->Object().Weak(), [screen](bool success, const Json&) {
            screen->ShowMsg(success ? "ERROR_FRIEND_REPLY_SUCCESS" : "ERROR_FRIEND_REPLY_FAIL");
        });
    // The popup stays up through the wait and goes with the reload.
    screen->ReloadAfter(3, false, AddDialogue);
}

// ---- FirendSearchCtr ---------------------------------------------------------------------------------

void FirendSearchCtr::Start() {
    // The result area has nothing to show before the first search.
    SetActive(UserInfoDetail, false);
}

void FirendSearchCtr::SearchUserByUID() {
    // The uid is remembered here, because the details and send buttons work with this copy.
    _uid = InputText(UID);
    // Shown before the answer comes; if the request fails, the name and icon keep their earlier
    // contents.
    SetActive(UserInfoDetail, true);
    FriendRequests::Send("getinfo", {{"clientKey", ClientKey()}, {"uid", _uid}}, Object().Weak(),
                         [this](bool success, const Json& answer) {
                             if (!success)
                                 return;
                             const Json data = answer.value("data", Json::object());
                             SetLabel(UserName, FriendRequests::ValueText(data.value("name", Json())));
                             ShowIcon(UserIcon, data);
                         });
}

void FirendSearchCtr::SendFriendRequest() {
    FriendCtr* screen = FriendCtr::Find(GetRuntime());
    if (screen == nullptr)
        return;
    // The uid of the last search counts, not what the field holds now.
    if (_uid == OwnUid()) {
        // A request to oneself is stopped here, before anything is sent.
        screen->ShowMsg("ERROR_NOT_PLAY_YOURSELF");
        return;
    }
    // Unlike the uid, the message is read from its field at the moment of sending.
    FriendRequests::Send("addfriend",
                         {{"clientKey", ClientKey()},
                          {"requestorUID", OwnUid()},
                          {"targetUID", _uid},
                          {"message", InputText(Message)}},
                         screen->Object().Weak(), [screen](bool success, const Json&) {
                             screen->ShowMsg(success ? "ERROR_FRIEND_ADD_SUCCESS" : "ERROR_FRIEND_ADD_FAIL");
                         });
}

void FirendSearchCtr::ShowUserDetail() {
    if (FriendCtr* screen = FriendCtr::Find(GetRuntime()))
        screen->ShowUserDetail(_uid);
}

// ---- FriendCtr ---------------------------------------------------------------------------------------

void FriendCtr::Register(Platform::Runtime& runtime) {
    runtime.Scenes().RegisterScene(SceneControllerBase::FRIENDS, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

// Null when no object carries the tag or the tagged one lacks the component, so callers check the
// result before using it.
FriendCtr* FriendCtr::Find(Platform::Runtime& runtime) {
    SceneObject* object = runtime.FindWithTag(TAG);
    return object ? object->GetComponent<FriendCtr>() : nullptr;
}

void FriendCtr::BuildScene(Platform::Runtime& runtime) {
    SceneObject* screenObject = runtime.CreateObject("FriendCtr");
    screenObject->AddTag(TAG);
    // Added before any button is built, because their handlers capture this pointer.
    auto* self = screenObject->AddComponent<FriendCtr>();
    const Frame frame =
        BuildFrame(runtime, "Friends", "FriendDialogue", [self] { self->ReturnToMainScene(); });
    SceneObject* canvas = frame.mCanvas;
    SceneObject* tabs = frame.mTabs;
    frame.mCanvas->FindChild("TopLeft")->AddComponent<CornerCtr>();
    Button(
        tabs, "FriendsTab", 0, 100, 300, 80, "My friends", [self] { self->ShowMyFriendList(); }, 5,
        Palette::Jade);
    Button(
        tabs, "RequestsTab", 0, 0, 300, 80, "Requests", [self] { self->ShowMyRequestList(); }, 5,
        Palette::Jade);
    Button(
        tabs, "SearchTab", 0, -100, 300, 80, "Find a player", [self] { self->ShowSearchDialogue(); }, 5,
        Palette::Jade);

    // The list panel: a clipped scroll view over the grid of rows.
    self->FriendDialogue = frame.mPanel;
    self->ScrollView = frame.mScroll;
    self->Grid = frame.mGrid;
    // The generator must sit on the grid itself: it adds rows as children of its own object, and
    // ShowList looks for it there.
    self->Grid->AddComponent<FriendItemGenerator>();

    // The search panel, in the list panel's place.
    SceneObject* search = Window(canvas, "SearchDialogue", 160, -40, 1280, 820, "Find a player", 2);
    auto* finder = search->AddComponent<FirendSearchCtr>();
    LeftText(search, "UIDCaption", -560, 250, "Player id", 32, 5, Palette::Muted);
    finder->UID = &Field(search, "UID", -40, 250, 520, "e.g. 1002", false, 5)->Object();
    Button(
        search, "SearchButton", 400, 250, 220, 76, "Search", [finder] { finder->SearchUserByUID(); }, 5,
        Palette::Jade);
    // Groups the whole search result under one node, so that a single SetActive hides or shows it.
    SceneObject* found = Node(search, "UserInfoDetail", 0, 40);
    Rect(Node(found, "Band", 0, 0), 1100, 150, Palette::Field, 4);
    finder->UserIcon = IconBox(found, -460, 0, 110, 5);
    finder->UserName = &LeftText(found, "UserName", -370, 0, "", 36, 6)->Object();
    Button(
        found, "DetailButton", 380, 0, 220, 70, "Details", [finder] { finder->ShowUserDetail(); }, 6,
        Palette::Plum);
    finder->UserInfoDetail = found;
    LeftText(search, "MessageCaption", -560, -150, "Message", 32, 5, Palette::Muted);
    finder->Message = &Field(search, "Message", -40, -150, 520, "Say hello", false, 5)->Object();
    Button(
        search, "SendButton", 400, -150, 220, 76, "Send request", [finder] { finder->SendFriendRequest(); },
        5, Palette::Jade, 26);
    self->SearchDialogue = search;

    // The user's details.
    // The popups are dimmers with panels of their own, above the list's clipped panel.
    SceneObject* detail = Blocker(canvas, "UserDetailInfo", 40);
    // ShowUserDetail finds this window by its name and takes the DisplayUserInfo component from
    // it, so a rename must be made in both places.
    SceneObject* detailWindow = Window(detail, "UserInfoDetailPre", 0, 0, 820, 560, "Player", 42);
    auto* display = detailWindow->AddComponent<DisplayUserInfo>();
    display->UserNameDisplay = DetailField(detailWindow, "Name", "UserNameDisplay", 140);
    display->UserTypeDisplay = DetailField(detailWindow, "Kind", "UserTypeDisplay", 60);
    display->UserScoreDisplay = DetailField(detailWindow, "Score", "UserScoreDisplay", -20);
    display->UserLevelDisplay = DetailField(detailWindow, "Level", "UserLevelDisplay", -100);
    Button(
        detailWindow, "Close", 0, -200, 220, 70, "Close", [self] { self->CloseUserDetailWindow(); }, 44,
        Palette::Plum);
    self->UserDetailInfo = detail;

    // Messages.
    SceneObject* message = Blocker(canvas, "MessageDialogue", 50);
    // Messages use depths 50 to 54 and the details popup 40 to 44, so a message shows on top of
    // open details.
    SceneObject* messageWindow = Window(message, "Window", 0, 0, 760, 380, "", 52);
    self->MessageLable =
        &LobbyUi::Text(messageWindow, "MessageLable", 0, 40, "", 34, 54, Palette::Ivory, 680)->Object();
    Button(
        messageWindow, "OK", 0, -110, 220, 70, "OK", [self] { self->CloseMessageDialogue(); }, 54,
        Palette::Jade);
    // Hidden already while building; the details popup, by contrast, is hidden in Start.
    message->SetActive(false);
    self->MessageDialogue = message;
}

void FriendCtr::Start() {
    SetActive(UserDetailInfo, false);
    ShowMyFriendList();
}

void FriendCtr::ShowList(const std::string& type) {
    // The list and search panels share one place on the screen, so one is switched off whenever
    // the other is switched on.
    SetActive(SearchDialogue, false);
    SetActive(FriendDialogue, true);
    Spinner(true);
    // A missing grid or generator skips the loading, and the panel switch above still takes
    // effect.
    if (auto* generator = Grid ? Grid->GetComponent<FriendItemGenerator>() : nullptr)
        generator->ShowFriendList(type);
    if (auto* view = ScrollView ? ScrollView->GetComponent<Platform::UI::UIScrollView>() : nullptr) {
        // Takes the view back to its start, so a scroll position from the previous tab does not
        // carry over, and then nudges it by -10.
        view->ResetPosition();
        view->MoveRelative({0, -10, 0});
    }
    // The rows fill in when the answer comes; the spinner only marks the start.
    Spinner(false);
}

void FriendCtr::ShowMyFriendList() {
    ShowList("friends");
}

void FriendCtr::ShowMyRequestList() {
    ShowList("requests");
}

void FriendCtr::ShowSearchDialogue() {
    SetActive(FriendDialogue, false);
    // Only the visibility changes, so the fields and the last search result are still there on
    // return.
    SetActive(SearchDialogue, true);
}

void FriendCtr::ShowUserDetail(const std::string& uid) {
    // The popup opens at once and its labels change when the answer comes; after a failed request
    // they keep their earlier text.
    SetActive(UserDetailInfo, true);
    FriendRequests::Send("getinfo", {{"clientKey", ClientKey()}, {"uid", uid}}, Object().Weak(),
                         [this](bool success, const Json& answer) {
                             if (!success || UserDetailInfo == nullptr)
                                 return;
                             const UserDataContent user =
                                 UserDataContent::FromJson(answer.value("data", Json::object()));
                             // The labels are reached through the window's component, which
                             // BuildScene has wired. If either is gone, the answer is dropped.
                             SceneObject* pre = UserDetailInfo->FindChild("UserInfoDetailPre");
                             auto* display = pre ? pre->GetComponent<DisplayUserInfo>() : nullptr;
                             if (display == nullptr)
                                 return;
                             // This popup shows the type as the server wrote it; the level stays as it was.
                             SetLabel(display->UserNameDisplay, user.UserName);
                             SetLabel(display->UserTypeDisplay, user.Type);
                             SetLabel(display->UserScoreDisplay, std::to_string(user.Score));
                         });
}

void FriendCtr::CloseUserDetailWindow() {
    SetActive(UserDetailInfo, false);
}

void FriendCtr::ShowMsg(const std::string& msg) {
    SetActive(MessageDialogue, true);
    std::string text;
    try {
        // The argument is a message key. A key with an empty text is shown as it is, and an
        // exception during the lookup gives the fixed sentence below, so the dialogue opens with
        // some text in each case.
        text = WordParser::Instance().getErrorMessage(msg);
        if (text.empty())
            text = msg;
    } catch (const std::exception&) {
        text = "Unknown error occurs";
    }
    SetLabel(MessageLable, text);
}

void FriendCtr::CloseMessageDialogue() {
    SetActive(MessageDialogue, false);
}

void FriendCtr::ReturnToMainScene() {
    // The older screens went back to a scene number that is the card drawing now; the menu is home.
    SceneControllerBase::SwitchToMainSceneS();
}

// A null hideAfter becomes an empty weak pointer, which locks to null after the wait, so nothing
// is hidden. Each call starts a routine of its own; two calls during one wait lead to two reloads.
void FriendCtr::ReloadAfter(double seconds, bool requests, SceneObject* hideAfter) {
    StartRoutine(
        WaitThenReload(seconds, requests, hideAfter ? hideAfter->Weak() : std::weak_ptr<SceneObject>()));
}

// The popup is held weakly because its row may be destroyed during the wait, for instance when the
// player changes tabs. The parameters are by value so that they last across the suspension.
Platform::Routine FriendCtr::WaitThenReload(double seconds, bool requests, std::weak_ptr<SceneObject> hide) {
    Spinner(true);
    co_await Platform::WaitSeconds{seconds};
    Spinner(false);
    // Both calls go through ShowList, so the list panel comes back even if the player had opened
    // the search in the meantime.
    if (requests)
        ShowMyRequestList();
    else
        ShowMyFriendList();
    // Comes after the reload has been started, which also destroys the grid's rows; the popup is
    // touched only if it still exists.
    if (auto popup = hide.lock())
        popup->SetActive(false);
}

// Tells whether the dialogue's own active flag is set; a screen without the dialogue answers
// false.
bool FriendCtr::MessageShown() const {
    return MessageDialogue != nullptr && MessageDialogue->ActiveSelf();
}

std::string FriendCtr::MessageText() const {
    return LabelOf(MessageLable);
}

} // namespace PalaceClient
