/*
 * Fetches the player's recorded matches, lists them newest first and starts the replay of a chosen
 * one. The list routine turns each entry of the answer into a row with its own MatchRecordInfo,
 * and a tap on the row branches on that record's game mode: VS goes straight to the replay,
 * CLASSIC first opens a detail dialog filled by further requests. Both ways must store the record
 * in mSelectedMatchRecord before ReplayAsPlayer runs, since that method returns at once without
 * it. ReplayAsPlayer then puts the replay folder into DataCtr.PlayerChooseToPlay, which the static
 * StartReplay reads to pick the table scene. The request routines share a DirectAnswer with the
 * HTTP callback and wait frame by frame until it is marked done.
 */
#include "client/social/MatchHistory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/ReplayerLogger.h"
#include "client/foundation/S3Ctr.h"
#include "client/foundation/SafeFolderName.h"
#include "client/foundation/WordParser.h"
#include "client/lobby/LobbyUi.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/table/InGameSceneManager.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::MatchFolder;
using GameplayEngine::QVLogger;
using Json = nlohmann::ordered_json;
using Platform::SceneObject;
using namespace LobbyUi;

namespace {

// Keeps empty parts and yields at least one part, even for an empty text: "a--b" gives "a", "",
// "b", and "" gives one empty part. TimeText relies on this when it reads parts[0] without a
// check.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// The sizes are compared first because this form of std::equal takes no end for b and would read
// past a shorter one.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters: std::tolower is undefined for a negative char, which a
               // non-ASCII byte can be where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads a member as text whatever its JSON type, so an id sent as 7 or as "7" gives the same "7".
// A missing member, a null or an object that is no object at all gives an empty text; other types
// give their JSON form.
std::string TextOf(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key))
        return "";
    // The contains check above is a precondition here: operator[] on a const JSON object must not
    // be asked for a key it lacks.
    const Json& value = object[key];
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<long long>());
    return value.is_null() ? std::string() : value.dump();
}

// A text of the tables; the key itself while it has none.
std::string Words(const std::string& key) {
    return WordParser::Instance().getText(key);
}

// A null parent, an absent child or a child without a label makes this do nothing, so a misspelt
// child name shows up only as a label that never changes.
void SetLabel(SceneObject* parent, const char* child, const std::string& text) {
    SceneObject* object = parent != nullptr ? parent->FindChild(child) : nullptr;
    if (auto* label = object != nullptr ? object->GetComponent<Platform::UI::UILabel>() : nullptr)
        label->SetText(text);
}

void Show(SceneObject* object, bool shown) {
    if (object != nullptr)
        object->SetActive(shown);
}

// The answer of a request sent straight to the HTTP client, judged by the REST validator.
struct DirectAnswer {
    // Set on each path out of SendDirect, success or not; it says that the waiting is over, not
    // that the answer is usable.
    bool mDone = false;
    // Can be false while mAnswer holds JSON, because the callback copies an object answer whatever
    // the verdict. Callers therefore test this flag before they use the content.
    bool mValid = false;
    // Stays an empty object when the answer is absent or is not a JSON object, so callers can ask
    // it for a member without checking its type first.
    Json mAnswer = Json::object();
};

// Sends a form request with the HTTP client's own time-outs (these screens never used the REST
// settings) and waits for its verdict. The validator logs the answer without its tokens and keys.
using Fields = std::vector<std::pair<std::string, std::string>>;

// The arguments are taken by value because the routine outlives the call expression: a reference
// to a temporary name or field list would dangle after the first suspension. The result goes
// through a shared pointer, which the callback also holds, so the callback can still write to it
// if the waiting routine is gone.
Platform::Routine SendDirect(std::string name, Fields fields, std::shared_ptr<DirectAnswer> out) {
    std::string url;
    try {
        // An address that cannot be looked up ends the request like a failed one: done, not valid,
        // and with an empty answer. The exception does not reach the awaiting routine.
        url = WordParser::Instance().getUrl(name);
    } catch (const std::exception& failure) {
        QVLogger::Error("Cannot send " + name + ": " + failure.what());
        out->mDone = true;
        co_return;
    }
    // The client holds its requests weakly: the routine keeps this one until its answer came.
    std::shared_ptr<Platform::Net::HttpRequest> request = Platform::Net::HttpRequest::Post(url);
    for (const auto& [field, value] : fields)
        request->AddField(field, value);
    const bool sent =
        HTTPRequestDoll::Instance().Client().Send(request, [out](Platform::Net::HttpRequest& done) {
            const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(done);
            out->mValid = verdict.IsValid();
            if (const Json* answer = verdict.ResponseJson(); answer != nullptr && answer->is_object())
                out->mAnswer = *answer;
            // Set last, so that the verdict and the content are already in place when the waiting
            // loop sees the flag.
            out->mDone = true;
        });
    // A refused request must not reach the loop below, which ends only when the callback has set
    // mDone.
    if (!sent) {
        QVLogger::Error("The HTTP client refused " + name);
        out->mDone = true;
        co_return;
    }
    // Looks at the flag before it suspends, so an answer that came during Send costs no extra
    // frame. The loop has no limit of its own and counts on the client to report a time-out
    // through the callback.
    while (!out->mDone)
        co_await Platform::NextFrame{};
}

constexpr Platform::Gfx::Color ROW_FACE{0.20f, 0.15f, 0.22f, 0.96f};

} // namespace

// ---- record ---------------------------------------------------------------------------------------

MatchRecordInfo::MatchRecordInfo(const Json& entry) {
    mRecordMatchID = TextOf(entry, "MID");
    // Cuts the last dash and what follows it: "1-2-3-4-5-6-u7" becomes "1-2-3-4-5-6". An id
    // without a dash is kept whole. DisplayMatchDetails builds the name of the match record from
    // this shortened form.
    const std::string::size_type last = mRecordMatchID.rfind('-');
    mRecordMatchIDWithNotUserID = last == std::string::npos ? mRecordMatchID : mRecordMatchID.substr(0, last);
    mReplayFilePath = TextOf(entry, "filePath");
    const std::vector<std::string> type = Split(TextOf(entry, "gameType"), '-');
    // The type is expected as mode and opponent, such as "VS-AI". With another number of parts
    // both fields keep their defaults, CLASSIC and not against AI, and nothing is logged.
    if (type.size() == 2) {
        bool known = false;
        for (MatchFolder::GameMode mode :
             {MatchFolder::GameMode::CLASSIC, MatchFolder::GameMode::VS, MatchFolder::GameMode::OTHER}) {
            if (EqualsIgnoringCase(type[0], MatchFolder::GameModeName(mode))) {
                mGameMode = mode;
                known = true;
            }
        }
        // An unknown mode is logged but does not reject the record: it stays CLASSIC, so a tap on
        // its row opens the detail dialog. The opponent part is still read.
        if (!known)
            QVLogger::Error("Requested value '" + type[0] + "' was not found among the game modes");
        mPlayWithAI = EqualsIgnoringCase(type[1], "AI");
    }
    mWin = EqualsIgnoringCase(TextOf(entry, "gameResult"), "Win");
    QVLogger::DebugFormat("Create MatchRecordInfo {0}, {1}, {2}, {3}, {4}, {5}", mRecordMatchID,
                          MatchFolder::GameModeName(mGameMode), mPlayWithAI, mWin,
                          mRecordMatchIDWithNotUserID, mReplayFilePath);
}

// ---- rules ----------------------------------------------------------------------------------------

std::string MatchHistoryRules::TimeText(const std::string& recordMatchID) {
    const std::vector<std::string> parts = Split(recordMatchID, '-');
    // Parts after the sixth are dropped, so an id that ends in a user id still shows just the
    // time: "1-2-3-4-5-6-u7" gives "1-2-3 4:5:6".
    if (parts.size() >= 6)
        return parts[0] + "-" + parts[1] + "-" + parts[2] + " " + parts[3] + ":" + parts[4] + ":" + parts[5];
    const std::string& stamp = parts[0];
    // A record id of five parts, or a stamp too short for the time it should hold, shows its first part
    // as it is: reading it as a time would read past its end.
    if (parts.size() == 5 || stamp.size() < 14)
        return stamp;
    // Cuts by position and does not check for digits: "abcdefghijklmn" would give "abcd-ef-gh
    // ij:kl:mn". Characters after the fourteenth are ignored.
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
           stamp.substr(8, 2) + ":" + stamp.substr(10, 2) + ":" + stamp.substr(12, 2);
}

// For parts that need no change, uid "7", name "Ann" and id "1-2" give "7_Ann_Match_1-2".
// ReplayAsPlayer looks for downloaded replays under this name, so with a changed pattern it no
// longer finds the folders already stored and fetches them again. A new user name has the same
// effect.
std::filesystem::path MatchHistoryRules::ReplayFolder(const std::filesystem::path& replayRoot,
                                                      const std::string& uid, const std::string& userName,
                                                      const std::string& recordMatchID) {
    return replayRoot /
           (SafeFolderPart(uid) + "_" + SafeFolderPart(userName) + "_Match_" + SafeFolderPart(recordMatchID));
}

// ---- scene ----------------------------------------------------------------------------------------

void MatchHistoryMgr::Register(Platform::Runtime& runtime) {
    // Only the builder is handed over here; the objects are made when the scene manager calls it.
    runtime.Scenes().RegisterScene(SceneControllerBase::MATCH_HISTORY, SCENE_NAME,
                                   [](Platform::Runtime& rt) { BuildScene(rt); });
}

// Makes a row with empty labels; GenerateMatchHistoryItems fills them and finds them by the child
// names given here, so both places must change together. Sizes and offsets are before scaling: at
// 0.75 the 1380 wide face takes 1035 of the 1100 wide clip region, and the outer labels at -470
// and 480 land at -352.5 and 360, under their column heads.
SceneObject* MatchHistoryScrollViewMgr::MakeRow(SceneObject* parent, const std::string& name) {
    SceneObject* row = Node(parent, name, 0, 0);
    row->SetLocalScale({ROW_SCALE, ROW_SCALE, 1});
    SceneObject* background = Node(row, "background", 0, 0);
    Rect(background, 1380, 130, ROW_FACE, 2);
    auto* collider = background->AddComponent<Platform::UI::UICollider>();
    collider->mWidth = 1380;
    collider->mHeight = 130;
    background->AddComponent<Platform::UI::UIButton>();
    background->AddComponent<Platform::UI::UIDragScrollView>();
    Text(row, "game_type", -470, 0, "", 40, 4, Palette::Gold);
    Text(row, "game_time", 0, 0, "", 38, 4, Palette::Ivory);
    Text(row, "game_result", 480, 0, "", 40, 4, Palette::Ivory);
    return row;
}

// Builds the whole scene in code and wires the components by raw pointers. The list component has
// to exist before the detail dialog, because the dialog's buttons capture it.
void MatchHistoryMgr::BuildScene(Platform::Runtime& runtime) {
    SceneObject* canvas = runtime.CreateObject("Canvas");
    canvas->AddTag("UI");
    canvas->AddComponent<Platform::UI::UIPanel>();
    SceneObject* communication = runtime.CreateObject("Communication");
    auto* self = communication->AddComponent<MatchHistoryMgr>();
    self->UI2DCamera = canvas;

    Rect(Node(canvas, "Background", 0, 0), 4000, 2400, Palette::Night, -20);
    Text(canvas, "Title", 0, 470, Words("HISTORY_TITLE"), 60, 2, Palette::Gold);
    Button(
        canvas, "Back", -780, 470, 200, 76, Words("HISTORY_BACK"), [self] { self->ReturnToMainScene(); }, 5,
        Palette::Plum);

    // The list: rows scroll inside the window.
    SceneObject* view = Window(canvas, "MatchHistoryView", 0, -40, 1160, 820, Words("HISTORY_LIST"), 1);
    Text(view, "HeadType", -350, 280, Words("HISTORY_MODE"), 28, 4, Palette::Muted);
    Text(view, "HeadTime", 0, 280, Words("HISTORY_TIME"), 28, 4, Palette::Muted);
    Text(view, "HeadResult", 360, 280, Words("HISTORY_RESULT"), 28, 4, Palette::Muted);
    SceneObject* scroll = Node(view, "ScrollView", 0, -60);
    auto* clip = scroll->AddComponent<Platform::UI::UIPanel>();
    clip->mDepth = 3;
    clip->SetClipRegion(0, 0, 1100, 600);
    auto* scrollView = scroll->AddComponent<Platform::UI::UIScrollView>();
    scrollView->mMovement = Platform::UI::UIScrollView::Movement::Vertical;
    SceneObject* grid = Node(scroll, "Grid", 0, 240);
    auto* layout = grid->AddComponent<Platform::UI::UIGrid>();
    layout->mArrangement = Platform::UI::UIGrid::Arrangement::Vertical;
    layout->mCellWidth = 1100;
    // 150 x 0.75 = 112.5 per cell, while a scaled row face is 130 x 0.75 = 97.5 high, which leaves
    // a gap of 15 between rows.
    layout->mCellHeight = MatchHistoryScrollViewMgr::ROW_HEIGHT * MatchHistoryScrollViewMgr::ROW_SCALE;

    // The component sits on the view, above the scroll node, the grid and the rows.
    // OnDisplayDetail depends on that: it climbs from a row through its parents until it meets
    // this component.
    auto* list = view->AddComponent<MatchHistoryScrollViewMgr>();
    list->mUIDragScrollView = scrollView;
    list->mUIGrid = grid;
    list->mMatchHistoryView = view;
    list->mParentManager = self;
    self->ScrollView = list;

    // The Classic detail dialog: a row per seat, the win tags, the replay button and the wait text.
    SceneObject* detailRoot = Node(canvas, "MatchDetailDialog", 0, 0);
    detailRoot->AddComponent<Platform::UI::UIPanel>()->mDepth = 20;
    Blocker(detailRoot, "Blocker", 0);
    SceneObject* window = Window(detailRoot, "Window", 0, 0, 1100, 760, Words("HISTORY_DETAIL"), 1);
    auto* detail = detailRoot->AddComponent<MatchDetailCtr>();
    Text(window, "HeadName", -300, 250, Words("HISTORY_PLAYER"), 28, 4, Palette::Muted);
    Text(window, "HeadScore", 80, 250, Words("HISTORY_SCORE"), 28, 4, Palette::Muted);
    Text(window, "HeadResult", 330, 250, Words("HISTORY_RESULT"), 28, 4, Palette::Muted);
    // Four seats at heights 170, 80, -10 and -100; with a band of 76 that leaves 14 between rows.
    // ShowMatchDetail fills at most as many players as there are rows in DetailItems, in the order
    // they are added here.
    for (int i = 0; i < 4; ++i) {
        SceneObject* row = Node(window, "DetailItem" + std::to_string(i), 0, 170 - 90.0f * i);
        row->AddComponent<MatchDetailTrigger>()->index = i;
        Rect(Node(row, "Band", 0, 0), 980, 76, ROW_FACE, 2);
        Text(row, "Name", -300, 0, "", 34, 4, Palette::Ivory);
        Text(row, "Score", 80, 0, "", 34, 4, Palette::Ivory);
        Text(row, "Result", 330, 0, "", 34, 4, Palette::Gold);
        SceneObject* tag = Node(row, "WinTag", -460, 0);
        Rect(tag, 40, 40, Palette::Gold, 5);
        detail->DetailItems.push_back(row);
        detail->WinTags.push_back(tag);
    }
    // The dialog keeps the scene objects of the wait text and the button, not their components,
    // because it only switches them on and off.
    detail->WaitText =
        &Text(window, "WaitText", 0, -230, Words("HISTORY_LOADING"), 32, 4, Palette::Muted)->Object();
    detail->ReplayButton = &Button(
                                window, "ReplayButton", 160, -290, 260, 80, Words("HISTORY_REPLAY"),
                                [list] { list->StartReplay(); }, 5, Palette::Jade)
                                ->Object();
    Button(
        window, "CloseButton", -160, -290, 260, 80, Words("HISTORY_CLOSE"),
        [list] { list->CloseMatchDetailDialog(); }, 5, Palette::Plum);
    // Hidden until LaunchMatchDetailDialog activates it; otherwise the dialog would cover the list
    // as soon as the scene opens.
    detailRoot->SetActive(false);
    list->mMatchDetailDialog = detail;

    self->mDialogs.Build(canvas, 400);
}

void MatchHistoryMgr::StartInternal() {
    // The login check comes before Initialize, whose list request carries the player's UID and
    // client key.
    CheckLoginStatus();
    Initialize();
}

void MatchHistoryMgr::Initialize() {
    if (ScrollView != nullptr)
        ScrollView->StartRoutine(ScrollView->StartDisplayMatchHistoryItems());
}

void MatchHistoryMgr::ReturnToMainScene() {
    SwitchToMainScene();
}

void MatchHistoryMgr::StartReplay() {
    // The folder must already be in DataCtr, where ReplayAsPlayer puts it. The table scene follows
    // from the game mode read from that folder, not from the selected record. Being static, the
    // method can also serve as a download callback that holds no pointer to this scene.
    const std::string folder = DataCtr::Instance().PlayerChooseToPlay;
    QVLogger::Info("StartReplay with replay file " + folder);
    SwitchToTableScene(static_cast<int>(MatchFolder::GetGameMode(folder)));
}

// ---- list -----------------------------------------------------------------------------------------

Platform::Routine MatchHistoryScrollViewMgr::StartDisplayMatchHistoryItems() {
    DataCtr& data = DataCtr::Instance();
    auto answer = std::make_shared<DirectAnswer>();
    Fields fields{{"UID", data.UserData.UID()}, {"clientKey", data.ClientKey}};
    co_await SendDirect(std::string("getmatchreplay"), std::move(fields), answer);
    // Set before the checks, so a failed request counts as answered too. In that case the grid is
    // left as it was, without the placeholder row; the placeholder is for a valid answer with an
    // empty list.
    mListAnswered = true;
    if (!answer->mValid || !answer->mAnswer.contains("replayPairs") ||
        !answer->mAnswer["replayPairs"].is_array())
        co_return;
    const Json& pairs = answer->mAnswer["replayPairs"];
    // The server lists the oldest first; the newest goes on top.
    std::vector<Json> newestFirst;
    // Counts from the size down to 1 and reads i - 1, because an unsigned index counted down to 0
    // would wrap around. Three pairs are copied in the order 2, 1, 0.
    for (std::size_t i = pairs.size(); i > 0; --i)
        newestFirst.push_back(pairs[i - 1]);
    GenerateMatchHistoryItems(newestFirst);
}

std::vector<SceneObject*> MatchHistoryScrollViewMgr::Rows() const {
    std::vector<SceneObject*> rows;
    if (mUIGrid == nullptr)
        return rows;
    // Destroyed rows can remain children of the grid for a while, so those waiting for destruction
    // are left out.
    for (SceneObject* child : mUIGrid->Children()) {
        if (!child->DestroyPending())
            rows.push_back(child);
    }
    return rows;
}

// Replaces the whole content of the grid, so it can be called again with a new list. An empty list
// gives one placeholder row; otherwise the rows are added in the order of matchList, which the
// caller has already reversed.
void MatchHistoryScrollViewMgr::GenerateMatchHistoryItems(const std::vector<Json>& matchList) {
    if (mUIGrid == nullptr)
        return;
    // Rows() returns a separate vector, so the loop does not depend on the grid's children while
    // it removes them. Destruction is not immediate: hiding takes the old row off the screen now,
    // and the new name keeps a search for "Row0" from finding it instead of its successor.
    for (SceneObject* row : Rows()) {
        row->SetActive(false);
        row->SetName(row->Name() + "~removed");
        row->Destroy();
    }
    // Dragging is on from four rows; with three or fewer, the placeholder case included, the list
    // stays still.
    if (mUIDragScrollView != nullptr)
        mUIDragScrollView->mDragEnabled = matchList.size() >= 4;
    if (matchList.empty()) {
        SceneObject* row = MakeRow(mUIGrid, "Placeholder");
        Show(row->FindChild("game_type"), false);
        Show(row->FindChild("game_time"), false);
        SetLabel(row, "game_result", Words("MATCH_HISTORY_NOT_FOUND"));
        // The placeholder row neither drags the list nor answers a tap.
        if (SceneObject* background = row->FindChild("background")) {
            if (auto* drag = background->GetComponent<Platform::UI::UIDragScrollView>())
                drag->SetEnabled(false);
            if (auto* button = background->GetComponent<Platform::UI::UIButton>())
                button->SetEnabled(false);
            if (auto* collider = background->GetComponent<Platform::UI::UICollider>())
                collider->SetEnabled(false);
        }
    }
    for (std::size_t i = 0; i < matchList.size(); ++i) {
        const Json& entry = matchList[i];
        SceneObject* row = MakeRow(mUIGrid, "Row" + std::to_string(i));
        auto* item = row->AddComponent<NewMatchHistoryItemMgr>();
        // The row keeps its own copy of the record, so a later tap needs neither matchList nor the
        // answer it came from.
        item->SetRecordInfo(MatchRecordInfo(entry));
        SetLabel(
            row, "game_type",
            Words(TextOf(entry, "gameType").find("VS") != std::string::npos ? "COMBAT_MODE" : "RELAX_MODE"));
        SetLabel(row, "game_result",
                 Words(TextOf(entry, "gameResult") == "Win" ? "MATCH_RESULT_WIN" : "MATCH_RESULT_LOSE"));
        // The time comes from the entry's first member, the record id.
        std::string first;
        if (entry.is_object() && !entry.empty()) {
            // This relies on ordered_json, which keeps members in the order of the received text;
            // plain nlohmann::json sorts them by key and could put another member first. An entry
            // that is empty or no object leaves the text empty, and TimeText returns it unchanged.
            const Json& value = entry.begin().value();
            first = value.is_string() ? value.get<std::string>() : value.dump();
        }
        SetLabel(row, "game_time", MatchHistoryRules::TimeText(first));
        if (SceneObject* background = row->FindChild("background")) {
            // The handler keeps a raw pointer to the item, which belongs to the same row as the
            // button that calls it.
            if (auto* button = background->GetComponent<Platform::UI::UIButton>())
                button->mOnClick.Add([item] { item->OnDisplayDetail(); });
        }
    }
    // The new layout is requested after the rows have been added, so that it covers all of them.
    if (auto* grid = mUIGrid->GetComponent<Platform::UI::UIGrid>()) {
        grid->SetEnabled(true);
        grid->mRepositionNow = true;
    }
}

void NewMatchHistoryItemMgr::OnDisplayDetail() {
    MatchHistoryScrollViewMgr* list = nullptr;
    // The climb goes from the row through Grid and ScrollView to MatchHistoryView, which holds the
    // list component. A row placed elsewhere finds none, and the tap does nothing.
    for (SceneObject* at = Object().Parent(); at != nullptr && list == nullptr; at = at->Parent())
        list = at->GetComponent<MatchHistoryScrollViewMgr>();
    if (list == nullptr)
        return;
    switch (mRecordInfo.GetGameMode()) {
    case MatchFolder::GameMode::VS:
        // The record has to be selected first, because StartReplay takes no record and
        // ReplayAsPlayer returns without a selection. In the CLASSIC case DisplayMatchDetails
        // makes the selection once the details have arrived.
        list->SetSelectedMatchRecord(mRecordInfo);
        list->StartReplay();
        break;
    case MatchFolder::GameMode::CLASSIC:
        list->LaunchMatchDetailDialog(mRecordInfo);
        break;
    // Reached by a record whose type names the OTHER mode; a mode text that matches no name has
    // become CLASSIC when the record was read.
    default:
        GameplayEngine::QVException::ASSERT(false, "Unknown gamemode {0}",
                                            MatchFolder::GameModeName(mRecordInfo.GetGameMode()));
        break;
    }
}

// ---- detail ---------------------------------------------------------------------------------------

void MatchHistoryScrollViewMgr::LaunchMatchDetailDialog(const MatchRecordInfo& record) {
    Show(mMatchHistoryView, false);
    if (mMatchDetailDialog != nullptr) {
        // The dialog is switched to its waiting state before the request starts, so rows of a
        // match shown earlier are not seen while the new details load.
        mMatchDetailDialog->Object().SetActive(true);
        mMatchDetailDialog->OnFirstShown();
    }
    StartRoutine(DisplayMatchDetails(record));
}

// The record is taken by value: it is needed again after the wait, when the row it came from may
// have been removed.
Platform::Routine MatchHistoryScrollViewMgr::DisplayMatchDetails(MatchRecordInfo record) {
    DataCtr& data = DataCtr::Instance();
    auto answer = std::make_shared<DirectAnswer>();
    Fields fields{{"clientKey", data.ClientKey},
                  {"UID", data.UserData.RealUID},
                  {"recordName", record.GetRecordMatchIDWithNotUserID() + "-matchRecord"}};
    co_await SendDirect(std::string("matchinfo"), std::move(fields), answer);
    // Points into the answer, which this routine keeps alive through its shared pointer.
    // ShowMatchDetail takes its own copy, since it goes on after this routine has ended.
    const Json* info = answer->mAnswer.contains("matchInfo") ? &answer->mAnswer["matchInfo"] : nullptr;
    if (answer->mValid && info != nullptr && info->is_object() && info->contains("playerIDList")) {
        // Selected only once usable details are there, so a failed request does not change the
        // selection. The replay button appears later still, at the end of ShowMatchDetail.
        mSelectedMatchRecord = record;
        if (mMatchDetailDialog != nullptr)
            mMatchDetailDialog->StartRoutine(mMatchDetailDialog->ShowMatchDetail(*info));
        co_return;
    }
    // An invalid answer and one without "playerIDList" end the same way: a notice whose button
    // closes the dialog and brings the list back.
    if (mParentManager != nullptr) {
        mParentManager->OnDisplayingNotice(
            "ERROR_REPLAY_FAIL_GET_MATCH_INFO", SceneControllerBase::STR_OKAY_I_KNOW,
            [this] { CloseMatchDetailDialog(); }, "", nullptr);
    }
}

void MatchHistoryScrollViewMgr::CloseMatchDetailDialog() {
    if (mMatchDetailDialog != nullptr) {
        // Clears the rows and the completed flag, so the next opening does not start with the old
        // match.
        mMatchDetailDialog->Initialize();
        mMatchDetailDialog->Object().SetActive(false);
    }
    Show(mMatchHistoryView, true);
}

// Resets only the rows, the tags and the flag. The wait text and the replay button are left to
// OnFirstShown, which makes this usable at the start of ShowMatchDetail without ending the waiting
// state.
void MatchDetailCtr::Initialize() {
    mCompleted = false;
    for (SceneObject* row : DetailItems)
        Show(row, false);
    for (SceneObject* tag : WinTags)
        Show(tag, false);
}

void MatchDetailCtr::OnFirstShown() {
    Show(WaitText, true);
    Show(ReplayButton, false);
    Initialize();
}

// Works in two steps: first it asks for the name of each player, one request after the other, then
// it fills the rows in one go. The lists are matched by position, so scoreList[i] belongs to
// playerIDList[i], while winnerIDList is searched by id.
Platform::Routine MatchDetailCtr::ShowMatchDetail(Json detail) {
    QVLogger::Info("Begin to show match details");
    Initialize();
    const Json ids = detail.value("playerIDList", Json::array());
    const Json scores = detail.value("scoreList", Json::array());
    const Json winners = detail.value("winnerIDList", Json::array());
    std::map<std::string, std::string> names;
    const DataCtr& data = DataCtr::Instance();
    for (const Json& id : ids) {
        const std::string uid = id.is_string() ? id.get<std::string>() : id.dump();
        auto answer = std::make_shared<DirectAnswer>();
        Fields fields{{"clientKey", data.ClientKey}, {"uid", uid}};
        co_await SendDirect(std::string("getinfo"), std::move(fields), answer);
        // A failed lookup does not stop the routine: that player gets a row with an empty name,
        // and the score and result are still shown.
        if (answer->mValid && answer->mAnswer.contains("data") && answer->mAnswer["data"].is_object())
            names[uid] = TextOf(answer->mAnswer["data"], "name");
    }
    // Stops at the shorter of the two, so a fifth player finds no row and a match of three leaves
    // the fourth row hidden.
    for (std::size_t i = 0; i < ids.size() && i < DetailItems.size(); ++i) {
        // The same conversion as in the name loop, so the map key fits whether ids arrive as
        // numbers or as strings. The winners below are compared in this form too.
        const std::string uid = ids[i].is_string() ? ids[i].get<std::string>() : ids[i].dump();
        SceneObject* row = DetailItems[i];
        Show(row, true);
        SetLabel(row, "Name", names.count(uid) != 0 ? names[uid] : std::string());
        // A missing score, or a list that is no array, becomes null and shows as an empty text; a
        // number such as 250 is shown as "250".
        const Json score = scores.is_array() && i < scores.size() ? scores[i] : Json();
        SetLabel(row, "Score",
                 score.is_string() ? score.get<std::string>()
                 : score.is_null() ? ""
                                   : score.dump());
        bool won = false;
        // A winner list of another type is treated as empty, and each row then shows the losing
        // text.
        for (const Json& winner : winners.is_array() ? winners : Json::array())
            won = won || (winner.is_string() ? winner.get<std::string>() : winner.dump()) == uid;
        SetLabel(row, "Result", Words(won ? "MATCH_RESULT_WIN" : "MATCH_RESULT_LOSE"));
    }
    // The replay button comes back only now, when the record is selected and the rows are filled.
    // Completed() turns true last.
    Show(ReplayButton, true);
    Show(WaitText, false);
    mCompleted = true;
}

// ---- replay launch --------------------------------------------------------------------------------

void MatchHistoryScrollViewMgr::ReplayAsPlayer(const std::string&) {
    // Nothing has been changed yet at this point, so a call without a selected record has no
    // effect. The uid argument is unnamed and plays no part.
    if (!mSelectedMatchRecord)
        return;
    if (mParentManager != nullptr)
        mParentManager->OnLoadingStart(true, false);
    DataCtr& data = DataCtr::Instance();
    data.RoomData.RoomState = 2;
    // The table sends nothing during a replay: the socket client runs dry and counts as connected.
    if (SceneServices::Current().mSocketDryRun)
        SceneServices::Current().mSocketDryRun();
    TableServices& table = TableServices::Current();
    // A socket is made only if the table services have none; an existing one is switched to the
    // dry run as it is.
    if (!table.mSocket)
        table.mSocket = MakeAppTableSocket();
    table.mSocket->SetDryRun(true);
    table.mSocket->SetIfConnected(true);
    data.isReplayMode = true;
    const MatchRecordInfo& record = *mSelectedMatchRecord;
    const std::filesystem::path folder =
        MatchHistoryRules::ReplayFolder(ReplayerLogger::GetReplayRootPath(), data.UserData.UID(),
                                        data.UserData.UserName, record.GetRecordMatchID());
    // Set before either way of starting, because MatchHistoryMgr::StartReplay reads the folder
    // from here, both directly below and after a download.
    data.PlayerChooseToPlay = folder.string();
    QVLogger::Info("Try to replay " + folder.string());
    std::error_code error;
    // A folder without its command log (an interrupted download) is fetched again.
    if (std::filesystem::is_regular_file(folder / ReplayerLogger::COMMAND_LIST_FILE, error)) {
        MatchHistoryMgr::StartReplay();
        return;
    }
    QVLogger::Info("Begin to get replay file from S3");
    // A set mDownload takes over completely: the storage is not used, and this method does not
    // start the replay afterwards.
    if (mDownload) {
        mDownload(record.GetRecordMatchID(), record.GetReplayFilePath());
        return;
    }
    S3Ctr& storage = S3Ctr::Instance();
    // The callback is in place before the download begins, so it is there however soon the
    // download ends. It captures nothing and so does not depend on this list still existing.
    storage.mStartReplay = [] { MatchHistoryMgr::StartReplay(); };
    storage.BeginToGetFIleFromS3(record.GetRecordMatchID(), record.GetReplayFilePath());
}

} // namespace PalaceClient
