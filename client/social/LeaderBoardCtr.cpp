/*
 * Runs the leaderboard screen from building its objects to filling them with server answers.
 * BuildScene wires the tabs to the screen component, which passes a tab press on to the generator
 * on the grid; the generator clears the grid, sends a request and draws rows when the answer
 * comes. Each row with a uid then asks for its own name and icon. The own position is looked up in
 * the last board read, so that tab depends on an earlier board answer. A tap on a row goes back
 * through the screen, found by its tag, to open the detail popup.
 */
#include "client/social/LeaderBoardCtr.h"

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "client/foundation/SceneControllerBase.h"
#include "client/foundation/SharedDialogs.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/lobby/RoomText.h"
#include "client/social/FriendCtr.h"
#include "client/social/FriendRequests.h"
#include "client/social/FriendScreenParts.h"
#include "client/social/LeaderBoardRules.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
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
using PalaceClient::RoomText::SetActive;
using PalaceClient::RoomText::SetLabel;

PALACE_REGISTER_COMPONENT(LeadBoardCtr, "LeadBoardCtr")
PALACE_REGISTER_COMPONENT(LeadBoardItemGenerator, "LeadBoardItemGenerator")
PALACE_REGISTER_COMPONENT(LeadBoardItemCtr, "LeadBoardItemCtr")

namespace {

constexpr const char* BOARD = "scoreLeaderboard";
constexpr const char* BOARD_ERROR = "Error when getting lead board, please retry later";

std::string ClientKey() {
    return DataCtr::Instance().ClientKey;
}

} // namespace

// ---- LeadBoardItemGenerator --------------------------------------------------------------------------

void LeadBoardItemGenerator::ShowLeadBoardItems(int start, int end, bool regular) {
    // The old rows go before the request is sent, so a request that fails or gets no answer leaves
    // the grid empty.
    for (SceneObject* child : Object().Children())
        child->Destroy();
    if (regular)
        ShowRegular(start, end);
    else
        ShowOwnPosition();
}

// The index sets the object's name and its place in the grid, while the rank is only text. The own
// position is drawn at index 1 whatever its rank, for example index 1 with rank "57".
void LeadBoardItemGenerator::AddRow(int index, const std::string& uid, const std::string& mmr,
                                    const std::string& rank) {
    const std::string name = "LeadBoardItem" + std::to_string(index);
    // A row is a button: a tap shows the user's details.
    auto cell = std::make_shared<LeadBoardItemCtr*>(nullptr);
    // Button needs its callback before the row's component can exist, because the component is
    // added to the object that Button creates. The shared cell bridges that gap: it is filled
    // right after AddComponent, and a tap while it is still null does nothing.
    auto* face = Button(
        &Object(), name, 0, 0, 1180, 130, "",
        [cell] {
            if (*cell != nullptr)
                (*cell)->ShowUserDetail();
        },
        12, Palette::Panel);
    SceneObject* row = &face->Object();
    // Row 1 sits at the grid's origin and each further row one spacing lower, so row 3 is at minus
    // twice ROW_SPACING.
    row->SetLocalPosition({0, -LeaderBoardRules::ROW_SPACING * static_cast<float>(index - 1), 0});
    auto* item = row->AddComponent<LeadBoardItemCtr>();
    *cell = item;
    item->UserRank = &LobbyUi::Text(row, "UserRank", -500, 0, "", 44, 14, Palette::Gold)->Object();
    SceneObject* frame = Node(row, "IconFrame", -370, 0);
    // The frame is 8 units larger than the icon and one depth below it, which shows as a 4-unit
    // rim. Both lie above the button face at depth 12.
    Rect(frame, 108, 108, Palette::PanelEdge, 13);
    item->UserIcon = Node(frame, "UserIcon", 0, 0);
    Rect(item->UserIcon, 100, 100, Platform::Gfx::Color::White(), 14);
    item->UserName = &LeftText(row, "UserName", -290, 0, "", 36, 14)->Object();
    LobbyUi::Text(row, "MMRCaption", 330, 0, "Score", 26, 14, Palette::Muted);
    item->UserMMR = &LobbyUi::Text(row, "UserMMR", 470, 0, "", 38, 14)->Object();
    // ShowItemDetails does not store the uid, so it is kept here for the later tap.
    item->UserID = uid;
    // This comes last because it writes to the labels assigned above.
    item->ShowItemDetails(uid, mmr, rank);
}

// Both ends are included, and a `from` beyond `to` adds nothing, so callers can pass the row after
// the last drawn one without a check. These rows are plain bands without a button, so they take no
// taps.
void LeadBoardItemGenerator::AddEmptyRows(int from, int to) {
    for (int k = from; k <= to; ++k) {
        SceneObject* empty = Node(&Object(), "ScrollEmptyItem" + std::to_string(k), 0,
                                  -LeaderBoardRules::ROW_SPACING * static_cast<float>(k - 1));
        Rect(Node(empty, "Band", 0, 0), 1180, 130, Platform::Gfx::Color{1, 1, 1, 0.05f}, 12);
    }
}

// The grid's object is the owner of the request, which keeps the captured `this` valid whenever
// the callback runs.
void LeadBoardItemGenerator::ShowRegular(int start, int end) {
    FriendRequests::Send("getleadboard",
                         {{"clientKey", ClientKey()},
                          {"leaderboardName", BOARD},
                          {"start", std::to_string(start)},
                          {"end", std::to_string(end)}},
                         Object().Weak(), [this, start, end](bool success, const Json& answer) {
                             // The last good board stays in LeadboardContent after a failure, so
                             // the own position can still be found in it.
                             if (!success) {
                                 QVLogger::Error(BOARD_ERROR, QVLogger::DEFAULT_CHANNEL);
                                 return;
                             }
                             // A missing "content" counts as an empty board and draws only empty
                             // rows; a "content" of another type is reported below.
                             auto content = std::make_shared<Json>(answer.value("content", Json::array()));
                             if (!content->is_array()) {
                                 QVLogger::Error(std::string(BOARD_ERROR) + " (\"content\" is no list)",
                                                 QVLogger::DEFAULT_CHANNEL);
                                 return;
                             }
                             // Kept beyond this callback because ShowOwnPosition searches it for
                             // the player's rank and score.
                             LeadboardContent = content;
                             // The grid is cleared a second time because another answer may have
                             // drawn rows since the request went out. After quick presses on both
                             // tabs, the later answer replaces the rows of the earlier one instead
                             // of adding to them.
                             for (SceneObject* child : Object().Children())
                                 child->Destroy();
                             // The server may return fewer entries than asked for: ranks 1 to 100
                             // with 37 entries give 37 drawn rows.
                             const LeaderBoardRules::RowCount rows =
                                 LeaderBoardRules::RowsFor(start, end, content->size());
                             for (int i = 1; i <= rows.mDrawn; ++i) {
                                 // An unreadable entry still takes up its row, with blank texts,
                                 // so the entries after it keep their rank. Its empty uid also
                                 // keeps the row from asking for user details.
                                 const auto entry =
                                     LeaderBoardRules::Entry((*content)[static_cast<std::size_t>(i - 1)]);
                                 if (!entry)
                                     QVLogger::Error("A lead board entry is no [uid, score] pair: " +
                                                     (*content)[i - 1].dump());
                                 // The rank shown is the row number, which fits a range that
                                 // starts at 1, as RegularLeadBoard asks for.
                                 AddRow(i, entry ? entry->first : std::string(),
                                        entry ? entry->second : std::string(), std::to_string(i));
                             }
                             AddEmptyRows(rows.mDrawn + 1, LeaderBoardRules::MIN_ROWS);
                             ResetParentScroll(Object());
                         });
}

// The rank and score come from the last board read. The request that follows serves only as a
// confirmation: its verdict decides whether the row is drawn, and the body of its answer is not
// used.
void LeadBoardItemGenerator::ShowOwnPosition() {
    const std::string own = DataCtr::Instance().UserData.UID();
    const auto position =
        LeadboardContent ? LeaderBoardRules::OwnPosition(*LeadboardContent, own) : std::nullopt;
    if (!position) {
        // Outside the board (or no board read yet): no request, one row that says so.
        const LeaderBoardRules::Position outside = LeaderBoardRules::Outside();
        // The player's own uid is still passed on, so the row loads the name and icon as usual.
        AddRow(1, own, outside.mScore, outside.mRank);
        ResetParentScroll(Object());
        return;
    }
    // The position is captured by value, so a board that arrives in the meantime cannot change
    // what this answer draws.
    FriendRequests::Send("getleadboardposition",
                         {{"clientKey", ClientKey()},
                          {"leaderboardName", BOARD},
                          {"term", "Score"},
                          {"end", position->mScore}},
                         Object().Weak(), [this, own, position](bool success, const Json&) {
                             if (!success) {
                                 QVLogger::Error(BOARD_ERROR, QVLogger::DEFAULT_CHANNEL);
                                 return;
                             }
                             for (SceneObject* child : Object().Children())
                                 child->Destroy();
                             AddRow(1, own, position->mScore, position->mRank);
                             // One real row and three empty ones make four.
                             AddEmptyRows(2, 4);
                             ResetParentScroll(Object());
                         });
}

// ---- LeadBoardItemCtr --------------------------------------------------------------------------------

void LeadBoardItemCtr::ShowItemDetails(const std::string& uid, const std::string& mmr,
                                       const std::string& rank) {
    // Score and rank are known from the board and appear at once, while name and icon wait for the
    // answer. A board of 100 rows with uids therefore sends 100 "getinfo" requests.
    SetLabel(UserMMR, mmr);
    SetLabel(UserRank, rank);
    if (uid.empty())
        return;
    // The row itself is the owner, so answers for rows that have since been cleared away are
    // dropped.
    FriendRequests::Send("getinfo", {{"clientKey", ClientKey()}, {"uid", uid}}, Object().Weak(),
                         [this](bool success, const Json& answer) {
                             if (!success)
                                 return;
                             const Json data = answer.value("data", Json::object());
                             // ValueText turns a missing name into an empty string and also
                             // accepts a number.
                             const std::string name = FriendRequests::ValueText(data.value("name", Json()));
                             SetLabel(UserName, name);
                             const std::string file = WordParser::Instance().getIconFileName(
                                 FriendRequests::ValueText(data.value("userIcon", Json())), name);
                             if (UserIcon != nullptr)
                                 LoadCtr::ApplySprite(*UserIcon,
                                                      LoadCtr::Instance()->CreateSpriteFromExternalResources(
                                                          "Texture/UserIcon/" + file, "", false));
                         });
}

// The row holds no pointer to its screen; when none is found by the tag, the tap does nothing.
void LeadBoardItemCtr::ShowUserDetail() {
    if (LeadBoardCtr* screen = LeadBoardCtr::Find(GetRuntime()))
        screen->ShowUserDetail(UserID);
}

// ---- LeadBoardCtr ------------------------------------------------------------------------------------

void LeadBoardCtr::Register(Platform::Runtime& runtime) {
    // Ties the scene's index and name to BuildScene, which creates the screen's objects in code.
    runtime.Scenes().RegisterScene(SceneControllerBase::LEADERBOARD, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

// Null both when no object has the tag and when the tagged object lacks the component.
LeadBoardCtr* LeadBoardCtr::Find(Platform::Runtime& runtime) {
    SceneObject* object = runtime.FindWithTag(TAG);
    return object ? object->GetComponent<LeadBoardCtr>() : nullptr;
}

void LeadBoardCtr::BuildScene(Platform::Runtime& runtime) {
    SceneObject* screenObject = runtime.CreateObject("LeadCtr");
    screenObject->AddTag(TAG);
    // The component is created before the frame because the Back button's callback and the tab
    // callbacks capture it.
    auto* self = screenObject->AddComponent<LeadBoardCtr>();
    const Frame frame =
        BuildFrame(runtime, "Leaderboard", "BoardPanel", [self] { self->ReturnToMainScene(); });
    SceneObject* canvas = frame.mCanvas;
    SceneObject* tabs = frame.mTabs;
    // "TopLeft" is the name BuildFrame gives the corner node; the two must stay the same, as the
    // result is used without a null check.
    frame.mCanvas->FindChild("TopLeft")->AddComponent<CornerCtr>();
    Button(
        tabs, "BoardTab", 0, 50, 300, 80, "Top 100", [self] { self->RegularLeadBoard(); }, 5, Palette::Jade);
    Button(
        tabs, "MyPositionTab", 0, -50, 300, 80, "My position", [self] { self->ShowMyMMRRankPosition(); }, 5,
        Palette::Jade);

    // Start loads the board through these pointers. With a null Grid, ShowLeadBoard would skip the
    // request without an error.
    self->ScrollView = frame.mScroll;
    self->Grid = frame.mGrid;
    self->Grid->AddComponent<LeadBoardItemGenerator>();

    // The popup is a dimmer with a panel of its own, above the board's clipped panel.
    SceneObject* detail = Blocker(canvas, "UserDetailInfo", 40);
    // ShowUserDetail and WinRateLabel look this window up by name, so renaming it means changing
    // their paths too.
    SceneObject* window = Window(detail, "UserInfoDetailPre", 0, 0, 820, 620, "Player", 42);
    auto* display = window->AddComponent<DisplayUserInfo>();
    display->UserNameDisplay = DetailField(window, "Name", "UserNameDisplay", 180);
    display->UserTypeDisplay = DetailField(window, "Kind", "UserTypeDisplay", 100);
    display->UserScoreDisplay = DetailField(window, "Score", "UserScoreDisplay", 20);
    display->UserLevelDisplay = DetailField(window, "Level", "UserLevelDisplay", -60);
    // The node and the value label inside it share one name, which is why WinRateLabel's path ends
    // in "UserWinRate" twice.
    SceneObject* rate = Node(window, "UserWinRate", 0, -140);
    LeftText(rate, "Caption", -300, 0, "Win rate", 30, 45, Palette::Muted);
    LeftText(rate, "UserWinRate", -60, 0, "", 32, 45, Palette::Gold);
    Button(
        window, "Close", 0, -230, 220, 70, "Close", [self] { self->CloseUserDetailWindow(); }, 44,
        Palette::Plum);
    self->UserDetailInfo = detail;
}

void LeadBoardCtr::Start() {
    // BuildScene leaves the popup as created, so it is hidden here before the first board is
    // requested.
    SetActive(UserDetailInfo, false);
    RegularLeadBoard();
}

void LeadBoardCtr::ResetScroll() {
    if (auto* view = ScrollView ? ScrollView->GetComponent<Platform::UI::UIScrollView>() : nullptr)
        view->ResetPosition();
}

void LeadBoardCtr::RegularLeadBoard() {
    Spinner(true);
    // Both ends count, so this asks for 100 ranks.
    ShowLeadBoard(1, 100);
}

void LeadBoardCtr::ShowLeadBoard(int start, int end) {
    if (auto* generator = Grid ? Grid->GetComponent<LeadBoardItemGenerator>() : nullptr)
        generator->ShowLeadBoardItems(start, end, true);
    // The answer is usually still pending here, so this resets the view over a cleared grid. The
    // generator resets it again once the rows are there.
    ResetScroll();
    if (auto* view = ScrollView ? ScrollView->GetComponent<Platform::UI::UIScrollView>() : nullptr)
        view->MoveRelative({0, -10, 0});
    // The spinner covers only the sending of the request and does not wait for the answer.
    Spinner(false);
}

void LeadBoardCtr::ShowMyMMRRankPosition() {
    Spinner(true);
    ShowLeadBoardSelfPosition("Score", "");
}

void LeadBoardCtr::ShowLeadBoardSelfPosition(const std::string&, const std::string&) {
    QVLogger::Info("Show my position in MMR lead board", QVLogger::DEFAULT_CHANNEL);
    // With the flag false the generator does not read the range.
    if (auto* generator = Grid ? Grid->GetComponent<LeadBoardItemGenerator>() : nullptr)
        generator->ShowLeadBoardItems(1, 1, false);
    ResetScroll();
    Spinner(false);
}

// The path follows the object names set in BuildScene. The result is null while the popup is not
// wired.
SceneObject* LeadBoardCtr::WinRateLabel() const {
    return UserDetailInfo ? UserDetailInfo->FindChild("UserInfoDetailPre/UserWinRate/UserWinRate") : nullptr;
}

// The popup opens at once and is filled in two steps: "getinfo" supplies the user fields, and only
// its success sends "statisticdata" for the win rate. The screen owns both requests, so clearing
// the rows does not stop them.
void LeadBoardCtr::ShowUserDetail(const std::string& uid) {
    SetActive(UserDetailInfo, true);
    // The uid is copied into the callback because the parameter refers to the tapped row's UserID,
    // and that row may be gone when the answer comes.
    FriendRequests::Send(
        "getinfo", {{"clientKey", ClientKey()}, {"uid", uid}}, Object().Weak(),
        [this, uid](bool success, const Json& answer) {
            if (!success || UserDetailInfo == nullptr)
                return;
            SceneObject* pre = UserDetailInfo->FindChild("UserInfoDetailPre");
            if (auto* display = pre ? pre->GetComponent<DisplayUserInfo>() : nullptr)
                display->DisplayData(UserDataContent::FromJson(answer.value("data", Json::object())));
            FriendRequests::Send(
                "statisticdata", {{"clientKey", ClientKey()}, {"UID", uid}}, Object().Weak(),
                [this](bool statsOk, const Json& stats) {
                    // The dash remains when the request failed or when either counter is missing
                    // or no integer.
                    std::string text = " - ";
                    const Json counters = stats.value("userStatisticData", Json::object());
                    // value() throws on anything but an object, so the type of the counters is
                    // tested first.
                    const Json games = counters.is_object() ? counters.value("totalGame", Json()) : Json();
                    const Json wins = counters.is_object() ? counters.value("totalWin", Json()) : Json();
                    if (statsOk && games.is_number_integer() && wins.is_number_integer())
                        text = LeaderBoardRules::WinRateText(wins.get<int64_t>(), games.get<int64_t>());
                    SetLabel(WinRateLabel(), text);
                });
        });
}

void LeadBoardCtr::CloseUserDetailWindow() {
    // The popup is only hidden, so the next tap reuses the same objects.
    SetActive(UserDetailInfo, false);
}

void LeadBoardCtr::ReturnToMainScene() {
    SceneControllerBase::SwitchToMainSceneS();
}

} // namespace PalaceClient
