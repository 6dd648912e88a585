// The VS table's scene tree and the view templates its binding makes at run time: the board in the
// middle, the opponent's panel and hand across the top, the owner's at the bottom, the buttons at the
// right, the dialog windows over everything.

#include <functional>
#include <type_traits>

#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/table/ClassicViews.h"
#include "client/table/DialogViews.h"
#include "client/table/InstructorViews.h"
#include "client/table/ReplayTable.h"
#include "client/table/ResultScreen.h"
#include "client/table/vs/VSBoardViews.h"
#include "client/table/vs/VSDialogViews.h"
#include "client/table/vs/VSEffectViews.h"
#include "client/table/vs/VSPanelViews.h"
#include "client/table/vs/VSSceneManager.h"
#include "client/table/vs/VSTemplates.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreenFit.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

using Platform::SceneObject;
using Platform::Gfx::Color;
using Platform::UI::UIButton;
using Platform::UI::UILabel;
using Platform::UI::UISprite;

namespace PalaceClient::VS {

namespace {

// GOLD serves for more than text: besides dialog titles it colours the frame that marks a player
// who may be targeted, so a new value changes both. TEXT is what Label uses when no colour is
// passed.
const Color TEXT = Color::Bytes(240, 236, 220);
const Color TEXT_DIM = Color::Bytes(200, 190, 160);
const Color GOLD = Color::Bytes(250, 215, 110);

// Positions are offsets from the parent, so they add up down the tree. The owner's HP badge sits
// at (-10, -20) in a panel at (-740, -430), which puts it at (-750, -450) under the camera.
SceneObject* Node(SceneObject* parent, const std::string& name, float x = 0, float y = 0) {
    SceneObject* node = parent->CreateChild(name);
    node->SetLocalPosition({x, y, 0});
    return node;
}

// The sprite goes on the given object itself, with no child made for it. A caller that wants a
// layer it can hide or move alone passes a fresh Node. An empty picture name is used for plain
// coloured blocks such as shades, badges and bands.
UISprite* Sprite(SceneObject* object, float width, float height, const std::string& picture, Color colour,
                 int depth) {
    auto* sprite = object->AddComponent<UISprite>();
    sprite->SetSize(width, height);
    sprite->SetPicture(picture);
    sprite->mColor = colour;
    sprite->mDepth = depth;
    return sprite;
}

// Unlike Sprite, this makes its own child object and returns the component on it, so a caller that
// needs the object asks the label for it. The box height follows the font: size 30 gives a height
// of 42.
UILabel* Label(SceneObject* parent, const std::string& name, float x, float y, const std::string& text,
               int size, int depth, Color colour = TEXT, float width = 400) {
    SceneObject* object = Node(parent, name, x, y);
    auto* label = object->AddComponent<UILabel>();
    label->SetSize(width, static_cast<float>(size) * 1.4f);
    label->SetFontSize(size);
    label->SetText(text);
    label->mColor = colour;
    label->mDepth = depth;
    label->SetEffect(Platform::Gfx::TextEffect::Shadow, Color::Black(), 2.0f);
    return label;
}

// The sprite and the UIButton share one object, and the text is a child one depth higher so that
// it draws over the picture. Keep the child's name "Caption": the result dialog and Build look the
// label up by it and use the result directly.
SceneObject* MakeButton(SceneObject* parent, const std::string& name, float x, float y,
                        const std::string& caption, int depth, float width = 220, float height = 70,
                        Color colour = Color::Bytes(70, 120, 200)) {
    SceneObject* object = Node(parent, name, x, y);
    Sprite(object, width, height, "Texture/UI/button_blank", colour, depth);
    object->AddComponent<UIButton>();
    Label(object, "Caption", 0, 0, caption, 30, depth + 1, Color::White(), width);
    return object;
}

// An object without a UIButton is passed over silently and the handler is dropped, so the
// component must be added before this call.
void OnClick(SceneObject* object, std::function<void()> handler) {
    if (auto* button = object->GetComponent<UIButton>())
        button->mOnClick.Add(std::move(handler));
}

// An engine-driven button: the view on the holder object, the clickable child under it.
SceneObject* BoundButton(SceneObject* parent, const std::string& name, float x, float y,
                         const std::string& caption, int depth, float width = 220,
                         Color colour = Color::Bytes(70, 120, 200)) {
    // Two objects are needed because the view must outlast the visible button: the outer one
    // carries the view and stays active, while the inner one is shown and hidden. The outer object
    // is returned, and that is what the dialogs and the component holder keep.
    SceneObject* holder = Node(parent, name, x, y);
    auto* view = holder->AddComponent<VSSceneButtonComponent>();
    SceneObject* button = MakeButton(holder, "Button", 0, 0, caption, depth, width, 70, colour);
    view->Buttons = {button};
    // The click handler holds only a weak reference and looks the view up at click time. If the
    // outer object is gone or no longer has the view, the click does nothing; while the handler
    // runs, the locked pointer keeps the object alive.
    OnClick(button, [weak = holder->Weak()] {
        if (auto alive = weak.lock()) {
            if (auto* v = alive->GetComponent<VSSceneButtonComponent>())
                v->ButtonOnClick();
        }
    });
    // Only the clickable child starts hidden. Switching off the outer object instead would also
    // deactivate the object the view sits on.
    button->SetActive(false);
    return holder;
}

// Returns the inner window, not the dialog object. The dialog's component sits on the outer
// object, which stays active while the window is hidden, and gets the window as its
// DialogueWindow. The layers take depth to depth + 2, so dialogs that pass 20 put selection marks
// at 21, pictures at 22 and buttons at 23.
SceneObject* DialogWindow(SceneObject* object, const std::string& title, float width, float height, int depth,
                          bool shade = true) {
    SceneObject* window = Node(object, "Window");
    if (shade)
        Sprite(Node(window, "Shade"), 2400, 1080, "", Color::Bytes(0, 0, 0, 110), depth);
    // An opaque backing under the frame: the table must not show through the window's body.
    Sprite(Node(window, "Backing"), width - 24, height - 24, "", Color::Bytes(46, 50, 62), depth);
    // The frame draws one depth above the backing, which is 24 smaller each way and so stays 12
    // inside every edge. For a 1200 by 760 window the backing is 1176 by 736, and the title lands
    // at y = 760 / 2 - 46 = 334.
    Sprite(Node(window, "Frame"), width, height, "Texture/VSScene/dialog_frame", Color::White(), depth + 1);
    Label(window, "Title", 0, height / 2 - 46, title, 36, depth + 2, GOLD, width);
    window->SetActive(false);
    return window;
}

// A template can be built under a given parent or, when the parent is null, as a top-level object
// of the runtime. The builders below start here so that both cases work.
SceneObject* Root(Platform::Runtime& runtime, SceneObject* parent, const std::string& name) {
    return parent != nullptr ? parent->CreateChild(name) : runtime.CreateObject(name);
}

// Both seats get the same tree; the owner flag changes just the plate's colour and the placeholder
// name. The view is handed the parts it updates, while the fixed captions belong to the panel and
// stay visible if a value object is hidden.
SceneObject* BuildPlayerPanel(SceneObject* camera, const std::string& name, float x, float y, bool owner) {
    SceneObject* panel = Node(camera, name, x, y);
    auto* view = panel->AddComponent<VSScenePlayerController>();
    // The marks are frames just outside the plate: the turn glow, a gold frame while the player may be
    // targeted (a skill such as a rob waits for a tap on this panel) and a red one once targeted.
    SceneObject* marks = Node(panel, "Highlight");
    auto* markView = marks->AddComponent<HighLightComponent>();
    markView->HighlightUI = Node(marks, "Turn");
    // The three marks lie at depth 1, behind the 380 by 150 plate at depth 2, so just their rims
    // show. The sizes grow by 12 at each step, giving rims of 6, 12 and 18 units; a mark no larger
    // than the plate would be covered by it.
    Sprite(markView->HighlightUI, 392, 162, "", Color::Bytes(235, 235, 255, 200), 1);
    markView->TargetableUI = Node(marks, "Targetable");
    Sprite(markView->TargetableUI, 404, 174, "", GOLD, 1);
    markView->TargetedUI = Node(marks, "Targeted");
    Sprite(markView->TargetedUI, 416, 186, "", Color::Bytes(220, 50, 40), 1);
    // The marks are switched one by one, so each starts off while their parent, which carries the
    // highlight view, stays active.
    for (SceneObject* mark : {markView->HighlightUI, markView->TargetableUI, markView->TargetedUI})
        mark->SetActive(false);
    view->Highlight = marks;
    SceneObject* plate = Node(panel, "Plate");
    Sprite(plate, 380, 150, "", owner ? Color::Bytes(40, 52, 92, 230) : Color::Bytes(92, 40, 44, 230), 2);
    plate->AddComponent<UIButton>();
    // Only a panel showing a target mark answers a tap; the engine hears which player was picked.
    OnClick(plate, [weak = marks->Weak()] {
        // Each link is checked in turn: the object still exists, it has its view, the view has a
        // targetable mark, and that mark is on. If one of these fails the tap is ignored, so a
        // panel showing just the turn glow or the red frame does not answer.
        auto alive = weak.lock();
        auto* marksView = alive != nullptr ? alive->GetComponent<HighLightComponent>() : nullptr;
        if (marksView != nullptr && marksView->TargetableUI != nullptr &&
            marksView->TargetableUI->ActiveSelf())
            marksView->SetAsTarget();
    });
    // Three alternatives share this spot: a sprite icon, a texture picture and a grey loading
    // block. Only the loading block starts active, so it fills the place until one of the others
    // is switched on.
    SceneObject* icon = Node(panel, "UserIcon", -130, 0);
    view->UserIcon = Sprite(icon, 110, 110, "", Color::White(), 3);
    view->UserIcon->mFillWhenMissing = false;
    icon->SetActive(false);
    SceneObject* picture = Node(panel, "UserIconPicture", -130, 0);
    picture->AddComponent<Platform::UI::UITexture>()->mDepth = 3;
    picture->SetActive(false);
    view->UserIconPicture = picture;
    SceneObject* loading = Node(panel, "UserIconLoading", -130, 0);
    Sprite(loading, 110, 110, "", Color::Bytes(80, 80, 80), 3);
    view->UserIconLoading = loading;
    view->PlayerName = Label(panel, "PlayerName", 40, 42, owner ? "You" : "Opponent", 30, 4, TEXT, 240);
    SceneObject* hp = Node(panel, "HP", -10, -20);
    Sprite(Node(hp, "Badge"), 90, 56, "", Color::Bytes(150, 36, 36), 3);
    auto* hpView = hp->AddComponent<VSSceneHPLabelComponent>();
    hpView->ValueLabel = Label(hp, "Value", 0, 0, "0", 38, 4, Color::White(), 90);
    Label(panel, "HPCaption", -10, -62, "HP", 20, 4, TEXT_DIM, 90);
    // The total and the difference use the same component class on two separate objects. Which is
    // which depends solely on the view field each is assigned to at the end, so do not swap those
    // assignments.
    SceneObject* total = Node(panel, "LPTotal", 80, -20);
    Sprite(Node(total, "Badge"), 70, 56, "", Color::Bytes(40, 80, 150), 3);
    total->AddComponent<VSSceneLPLabelComponent>()->ValueLabel =
        Label(total, "Value", 0, 0, "0", 34, 4, Color::White(), 70);
    Label(panel, "LPCaption", 80, -62, "LP", 20, 4, TEXT_DIM, 90);
    SceneObject* diff = Node(panel, "LPDiff", 150, -20);
    Sprite(Node(diff, "Badge"), 60, 56, "", Color::Bytes(60, 60, 90), 3);
    diff->AddComponent<VSSceneLPLabelComponent>()->ValueLabel =
        Label(diff, "Value", 0, 0, "0", 30, 4, Color::White(), 60);
    Label(panel, "DiffCaption", 150, -62, "+/-", 20, 4, TEXT_DIM, 90);
    view->HP = hp;
    view->LPTotalComponent = total;
    view->LPDiffComponent = diff;
    return panel;
}

// The card back is on the deck object at depth 3 and the count is a child at depth 5, so the
// number draws over the card. The count starts as empty text and shows nothing until it is set.
SceneObject* BuildDeck(SceneObject* camera, const std::string& name, float x, float y) {
    SceneObject* deck = Node(camera, name, x, y);
    Sprite(deck, 96, 134, CardGroupCardContainerController::CARD_BACK_IMAGE, Color::White(), 3);
    auto* view = deck->AddComponent<CardDeckPileComponent>();
    view->CardCountLabel = Label(deck, "Count", 0, 0, "", 40, 5, Color::White(), 96);
    Label(deck, "Caption", 0, -90, "Deck", 20, 5, TEXT_DIM, 120);
    return deck;
}

// ---- templates

SceneObject* BuildResultDialog(Platform::Runtime& runtime, SceneObject* parent) {
    // Only parts that change with the match are handed to the view; the column heads and captions
    // are built and left alone. The heads and the row cells repeat the same x values (-330, -20,
    // 200, 380), so a column must be moved in both places.
    SceneObject* object = Root(runtime, parent, "game_result_dialog");
    auto* view = object->AddComponent<ClassicGameResultDialogComponent>();
    SceneObject* window = DialogWindow(object, "Match result", 1200, 760, 20);
    view->DialogueWindow = window;
    // The two tags occupy the same position and depth and both are built active, so one has to be
    // switched off before the window opens or the words overlap.
    view->WinTag = Node(window, "WinTag", 0, 258);
    Label(view->WinTag, "Text", 0, 0, "Victory", 56, 26, GOLD, 600);
    view->LoseTag = Node(window, "LoseTag", 0, 258);
    Label(view->LoseTag, "Text", 0, 0, "Defeat", 56, 26, Color::Bytes(200, 200, 220), 600);
    view->GameSummary = Label(window, "GameSummary", 0, 196, "", 26, 25, TEXT_DIM, 1050);
    view->GameSummary->SetWrapWidth(1050);
    Label(window, "HeadName", -330, 150, "Player", 24, 25, TEXT_DIM);
    Label(window, "HeadResult", -20, 150, "Result", 24, 25, TEXT_DIM);
    Label(window, "HeadHP", 200, 150, "HP", 24, 25, TEXT_DIM);
    Label(window, "HeadDetail", 380, 150, "Detail", 24, 25, TEXT_DIM);
    for (int i = 0; i < 2; ++i) {
        // The first row is at y = 90 and the second at y = 10. The bands are 64 high, which leaves
        // 16 between them; a third row would land at -70 and its band would reach down to -102,
        // close to the score captions at -110.
        const float y = 90 - 80.0f * static_cast<float>(i);
        SceneObject* row = Node(window, "Row" + std::to_string(i), 0, y);
        // The row's band is a child of its own under the labels, so it never tints their text.
        Sprite(Node(row, "Band"), 1000, 64, "", Color::Bytes(255, 255, 255, 25), 23);
        auto* item = row->AddComponent<ClassicResultItem>();
        item->NameLabel = Label(row, "Name", -330, 0, "", 30, 25);
        item->ResultLabel = Label(row, "Result", -20, 0, "", 30, 25, GOLD);
        item->HPLabel = Label(row, "HP", 200, 0, "", 30, 25);
        item->VPLabel = Label(row, "Detail", 380, 0, "", 30, 25, TEXT_DIM);
        // Rows start hidden, so one that receives no player stays out of sight. They are stored
        // from top to bottom, which makes the index in PlayerResults the place on screen.
        row->SetActive(false);
        view->PlayerResults.push_back(row);
    }
    // The score line has its captions, as on the Classic table: bare numbers and dashes say nothing.
    Label(window, "ScoreCaption", -300, -110, "Score", 24, 25, TEXT_DIM);
    view->ScoreChangeShow = Label(window, "ScoreChangeShow", -300, -150, "", 30, 25);
    Label(window, "AddCaption", -60, -110, "Won", 24, 25, TEXT_DIM);
    view->GameAddScore = Label(window, "GameAddScore", -60, -150, "", 30, 25, GOLD);
    Label(window, "MMRCaption", 180, -110, "Rating", 24, 25, TEXT_DIM);
    view->MMRChange = Label(window, "MMRChange", 180, -150, "", 30, 25);
    view->HideCardNotice = Label(window, "HideCardNotice", 420, -150, "", 22, 25, TEXT_DIM);
    view->HideCardTexture =
        Sprite(Node(window, "HideCardTexture", 420, -200), 60, 85, "", Color::White(), 26);
    SceneObject* back =
        MakeButton(window, "BackToMain", 180, -300, "Back", 27, 260, 70, Color::Bytes(200, 150, 60));
    view->ButtonBackToMainLabel = back->FindChild("Caption")->GetComponent<UILabel>();
    // The handler keeps a plain pointer to the view. The button hangs below the object that
    // carries the view, so the two belong to the same tree; a button placed elsewhere would need a
    // weak reference, as BoundButton uses.
    OnClick(back, [view] { view->BackToMainScene(); });
    SceneObject* again = MakeButton(window, "BackToRoom", -180, -300, "Play again", 27, 260, 70);
    OnClick(again, [view] { view->BackToRoom(false); });
    view->ButtonBackToRoom = again;
    view->CountDownNumber = Label(window, "CountDown", 0, -360, "", 24, 25, TEXT_DIM);
    return object;
}

SceneObject* BuildCategoryDialog(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* object = Root(runtime, parent, "vs_select_character_card_dialog");
    auto* view = object->AddComponent<VSSelectCatDialogComponent>();
    SceneObject* window = DialogWindow(object, "Audit: choose a category", 1100, 520, 20);
    view->DialogueWindow = window;
    // These names and the field addresses below are parallel lists and must keep the same order
    // and length as the loop's count of 5. For i = 1 the icon is "SlaveCat_Icon" at x = -200, its
    // picture path ends in "card_cat_SlaveCat", and it is stored in SlaveCatIcon.
    const char* names[] = {"PeopleCat", "SlaveCat", "OfficialCat", "MilitaryCat", "RoyalCat"};
    SceneObject** fields[] = {&view->PeopleCatIcon, &view->SlaveCatIcon, &view->OfficialCatIcon,
                              &view->MilitaryCatIcon, &view->RoyalCatIcon};
    for (int i = 0; i < 5; ++i) {
        SceneObject* icon =
            Node(window, std::string(names[i]) + "_Icon", -400.0f + 200.0f * static_cast<float>(i), 40);
        Sprite(icon, 150, 150, "Texture/CardDisplay/CardAttributes/card_cat_" + std::string(names[i]),
               Color::White(), 22);
        auto* iconView = icon->AddComponent<CharacterIconComponent>();
        // The selection mark is a 170 square one depth behind the 150 icon, so it shows as a
        // 10-unit rim. It starts off, and the icon's view is given the object so that it can
        // switch it.
        SceneObject* selected = Node(icon, "Selected");
        Sprite(selected, 170, 170, "", Color::Bytes(255, 220, 90, 140), 21);
        selected->SetActive(false);
        iconView->CharacterIconSelected = selected;
        iconView->CardDisplayNameLabel = Label(icon, "Name", 0, -100, names[i], 24, 23, TEXT, 180);
        icon->AddComponent<UIButton>();
        // The view pointer is captured by value on each pass, so every icon toggles its own view
        // and not the last one made.
        OnClick(icon, [iconView] { iconView->OnToggle(); });
        *fields[i] = icon;
    }
    view->OKButton = BoundButton(window, "OK", -140, -180, "OK", 23);
    view->DismissButton =
        BoundButton(window, "Dismiss", 140, -180, "Skip", 23, 220, Color::Bytes(120, 90, 70));
    return object;
}

SceneObject* BuildInspectDialog(Platform::Runtime& runtime, SceneObject* parent) {
    // The card and the "No card to show" notice share the position (0, 20), with the notice
    // starting hidden. The 1.1 scale is set on the card's parent node, so it enlarges everything
    // the default card container builds under it.
    SceneObject* object = Root(runtime, parent, "vs_inspect_dialog");
    auto* view = object->AddComponent<VSInspectResultDialogComponent>();
    SceneObject* window = DialogWindow(object, "Inspected card", 640, 720, 20);
    view->DialogueWindow = window;
    SceneObject* card = Node(window, "Card", 0, 20);
    card->SetLocalScale({1.1f, 1.1f, 1});
    view->CardContainerController = CardGroupCardContainerController::BuildDefault(*card);
    // Label returns the component, but the view needs something it can switch on and off, so the
    // address of the label's object is stored instead.
    view->NoCardNotice =
        &Label(window, "NoCardNotice", 0, 20, "No card to show", 34, 30, TEXT, 500)->Object();
    view->NoCardNotice->SetActive(false);
    view->ConfirmButton = BoundButton(window, "Confirm", 0, -300, "OK", 23);
    return object;
}

template <class View>
SceneObject* BuildSceneTargetDialog(Platform::Runtime& runtime, SceneObject* parent, const std::string& name,
                                    const std::string& title) {
    // One builder serves two dialogs, so each View type must have DialogueWindow, OKButton,
    // DismissButton and SceneTargetSkipButton. The window is made without the full-screen shade,
    // which leaves the table around it undimmed while the player picks.
    SceneObject* object = Root(runtime, parent, name);
    auto* view = object->AddComponent<View>();
    SceneObject* window = DialogWindow(object, title, 1200, 640, 20, false);
    window->SetLocalPosition({0, 0, 0});
    view->DialogueWindow = window;
    view->OKButton = BoundButton(window, "OK", -260, -260, "OK", 23);
    view->DismissButton =
        BoundButton(window, "Dismiss", 0, -260, "Cancel", 23, 220, Color::Bytes(120, 90, 70));
    view->SceneTargetSkipButton =
        BoundButton(window, "Skip", 260, -260, "Skip", 23, 220, Color::Bytes(90, 90, 90));
    // The test is made at compile time because only the single-pile view is required to have
    // SkillInfoLabel. With an ordinary if, the body would have to compile for the other view as
    // well.
    if constexpr (std::is_same_v<View, SinglePileTargetSkillComponent>) {
        view->SkillInfoLabel = Label(window, "SkillInfo", 0, 230, "", 28, 23, TEXT, 1100);
        view->SkillInfoLabel->SetWrapWidth(1100);
    }
    return object;
}

SceneObject* BuildHandSelectDialog(Platform::Runtime& runtime, SceneObject* parent) {
    SceneObject* object = Root(runtime, parent, "vs_hand_card_select_dialog");
    // The row has eight fixed slots, and this template makes no more, so a larger choice needs a
    // new count and new spacing. Slots run from x = -525 to x = 525 in steps of 150, which centres
    // them and leaves 30 between the 120-wide cards.
    auto* view = object->AddComponent<VSHandCardSelectDialogComponent>();
    SceneObject* window = DialogWindow(object, "Rob: pick a card", 1300, 560, 20);
    view->DialogueWindow = window;
    SceneObject* row = Node(window, "SelectCardWindow", 0, 20);
    auto* show = row->AddComponent<SelectCardShow>();
    for (int i = 0; i < 8; ++i) {
        SceneObject* slot =
            Node(row, "Slot" + std::to_string(i), -525.0f + 150.0f * static_cast<float>(i), 0);
        auto* slotView = slot->AddComponent<SelectWindowCardComponent>();
        slotView->CardPicture =
            Sprite(slot, 120, 168, CardGroupCardContainerController::CARD_BACK_IMAGE, Color::White(), 22);
        // The highlight is 16 larger than the card each way and one depth behind it, so an 8-unit
        // rim shows. Neighbouring rims still stay 14 apart.
        SceneObject* highlight = Node(slot, "Highlight");
        Sprite(highlight, 136, 184, "", Color::Bytes(255, 220, 90, 150), 21);
        highlight->SetActive(false);
        slotView->HighLightShow = highlight;
        slot->AddComponent<UIButton>();
        OnClick(slot, [slotView] { slotView->OnSelected(); });
        // Slots start hidden with a card back as their picture, so an unused one leaves a gap and
        // not a blank card.
        slot->SetActive(false);
        show->SelectCards.push_back(slot);
    }
    view->SelectCardWindow = show;
    view->OKButton = BoundButton(window, "OK", -140, -200, "OK", 23);
    view->DismissButton =
        BoundButton(window, "Dismiss", 140, -200, "Skip", 23, 220, Color::Bytes(120, 90, 70));
    return object;
}

} // namespace

// Registration stores builders and a scene entry; no view is made here. Build installs the
// dictionary factory again, so a table built directly, without going through this method, has it
// as well.
void VSSceneManager::Register(Platform::Runtime& runtime) {
    VSSceneUIDictionary::InstallFactory();
    RegisterVSTemplates(runtime);
    auto& templates = runtime.Templates();
    // A path that is already registered keeps its existing builder. This lets Register run more
    // than once, and it means that whatever RegisterVSTemplates put under one of these paths wins
    // over the builder given here.
    const auto add = [&templates](const char* path, Platform::TemplateLibrary::Builder builder) {
        if (!templates.Exists(path))
            templates.RegisterBuilder(path, std::move(builder));
    };
    add("Prefab/UIPrefab/game_result_dialog", BuildResultDialog);
    add("Prefab/UIPrefab/VSScene/vs_select_character_card_dialog", BuildCategoryDialog);
    add("Prefab/UIPrefab/VSScene/vs_inspect_dialog", BuildInspectDialog);
    add("Prefab/UIPrefab/VSScene/vs_scene_card_select_dialog",
        [](Platform::Runtime& rt, SceneObject* parent) {
            // The wrapper supplies the object name and title, since a template builder receives
            // just the runtime and the parent.
            return BuildSceneTargetDialog<VSSceneCardSelectDialogComponent>(
                rt, parent, "vs_scene_card_select_dialog", "Pick a card on the location");
        });
    add("Prefab/UIPrefab/VSScene/vs_single_pile_target_confirm_dialog",
        [](Platform::Runtime& rt, SceneObject* parent) {
            return BuildSceneTargetDialog<SinglePileTargetSkillComponent>(
                rt, parent, "vs_single_pile_target_confirm_dialog", "Confirm the location");
        });
    add("Prefab/UIPrefab/VSScene/vs_hand_card_select_dialog", BuildHandSelectDialog);
    // The tutorial's instructor view: the story layer's overlay (installed through the instructor view's
    // factory) plays each lesson the engine's "UIInstructor" names over the table.
    add("Prefab/UIPrefab/VSScene/vs_plot_ui", [](Platform::Runtime& rt, SceneObject* parent) {
        SceneObject* object = Root(rt, parent, "vs_plot_ui");
        object->AddComponent<UIInstructorComponent>();
        return object;
    });
    add("Prefab/UIPrefab/VSScene/vs_tipmessage", [](Platform::Runtime& rt, SceneObject* parent) {
        return &VSSceneTipMessageCollection::Build(rt, parent)->Object();
    });
    // Loading the scene by its index or name runs Build with its default, so launch-through is
    // off. A caller that wants it on, or needs the controller pointer, must call Build itself.
    runtime.Scenes().RegisterScene(BUILD_INDEX, SCENE_NAME, [](Platform::Runtime& rt) { Build(rt); });
}

// The table is three top-level objects: the UI root with everything drawn, the component holder
// and the controller. The holder and controller come first because the rest of the function fills
// their fields as it makes each part.
VSSceneManager* VSSceneManager::Build(Platform::Runtime& runtime, bool allowLaunchThrough) {
    VSSceneUIDictionary::InstallFactory();
    SceneObject* root = runtime.CreateObject("UI Root (2D)");
    SceneObject* camera = Node(root, "Camera");
    camera->AddComponent<Platform::UI::UIScreenFit>();
    camera->AddComponent<Platform::UI::UIPanel>()->mDepth = 0;
    SceneObject* holderObject = runtime.CreateObject("VSUIComponentHolder");
    auto* holder = holderObject->AddComponent<VSSceneUIComponentHolder>();

    SceneObject* controllerObject = runtime.CreateObject("Communication");
    auto* scene = controllerObject->AddComponent<VSSceneManager>();
    scene->AllowLaunchThrough = allowLaunchThrough;
    scene->UICamera = camera;
    // The holder's field names are the link between this tree and the later registration, so
    // renaming one here means changing it there too. The holder keeps weak pointers and does not
    // keep these objects alive.
    holder->Set("VSSceneManagerComp", controllerObject);

    // The court floor and the board band.
    Sprite(Node(camera, "Background"), 2400, 1080, "", Color::Bytes(46, 30, 34), 0);
    Sprite(Node(camera, "Board", 0, 30), 1800, 640, "", Color::Bytes(70, 46, 42), 0);
    Sprite(Node(camera, "BoardEdge", 0, 30), 1820, 660, "", Color::Bytes(120, 84, 50), 0)->mDepth = -1;
    scene->MatchId = Label(camera, "MatchId", -800, 515, "", 20, 6, TEXT_DIM);

    SceneObject* locations = Node(camera, "VSLocationParentObject", 0, 0);
    // Only the empty parent is made here. The location views come from templates during
    // registration, and the grid spaces them 480 apart.
    locations->AddComponent<Platform::UI::UIGrid>()->mCellWidth = 480;
    holder->Set("VSLocationParentObject", locations);

    // Positive y is up, so the owner's panel at -430 is at the bottom and the opponent's at 430
    // mirrors it. The decks do the same at -410 and 410.
    holder->Set("PlayerMyself", BuildPlayerPanel(camera, "player_1", -740, -430, true));
    holder->Set("PlayerEnemy", BuildPlayerPanel(camera, "player_2", -740, 430, false));
    holder->Set("CardDeckMyself", BuildDeck(camera, "CardDeckMyself", -500, -410));
    holder->Set("CardDeckEnemy", BuildDeck(camera, "CardDeckEnemy", -500, 410));

    SceneObject* ownHand = Node(camera, "HandPileMyself", 100, 0);
    // One controller class runs both hands, and the panel field that is set tells them apart:
    // MyCardPanel for the owner's, ExtendedCardPanel for the opponent's. The owner's hand starts
    // unfolded.
    auto* ownPanel = ownHand->AddComponent<VSScenePlayerCardPanelController>();
    ownPanel->MyCardPanel = Node(ownHand, "MyCardPanel");
    ownPanel->mIsCardFolded = false;
    holder->Set("HandPileMyself", ownHand);
    SceneObject* enemyHand = Node(camera, "HandPileEnemy", 0, 425);
    auto* enemyPanel = enemyHand->AddComponent<VSScenePlayerCardPanelController>();
    enemyPanel->ExtendedCardPanel = Node(enemyHand, "ExtendedCardPanel");
    enemyPanel->ExtendedCardPanel->AddComponent<Platform::UI::UIGrid>()->mCellWidth = 70;
    holder->Set("HandPileEnemy", enemyHand);
    SceneObject* fold =
        MakeButton(camera, "FoldHand", 620, -470, "Fold hand", 6, 200, 56, Color::Bytes(90, 90, 110));
    OnClick(fold, [ownPanel] { ownPanel->ToggleFoldCards(); });

    // Buttons at the right edge.
    holder->Set("TurnEndButton", BoundButton(camera, "TurnEndButton", 850, -120, "End turn", 8, 200,
                                             Color::Bytes(200, 120, 50)));
    // The buttons in this column are 70 high and at least 80 apart in y, so none overlap even if
    // all are shown together. Check the neighbours before adding or moving one.
    holder->Set("SeizePowerButton", BoundButton(camera, "SeizePowerButton", 850, -30, "Seize power", 8, 200,
                                                Color::Bytes(150, 60, 150)));
    holder->Set("GameSpeedButton", BoundButton(camera, "GameSpeedButton", 850, 250, "Speed", 8, 160));
    // This reads back the object stored just above, so it must stay after that Set.
    scene->GameSpeedButton = holder->Get("GameSpeedButton");
    holder->Set("VSSceneSettlementConfirmBtn", BoundButton(camera, "VSSceneSettlementConfirmBtn", 850, 60,
                                                           "Settle", 8, 200, Color::Bytes(60, 150, 90)));
    holder->Set("VSAuditOkButton", BoundButton(camera, "VSAuditOkButton", 850, -210, "Audit OK", 8, 200));
    holder->Set("VSAuditSkipButton",
                BoundButton(camera, "VSAuditSkipButton", 850, -290, "Audit skip", 8, 200));
    holder->Set("VSRobReturnCardButton",
                BoundButton(camera, "VSRobReturnCardButton", 850, 150, "Return card", 8, 200));
    SceneObject* exit =
        MakeButton(camera, "ExitButton", 840, 500, "Exit", 8, 160, 56, Color::Bytes(110, 60, 60));
    scene->ExitGameButtonLabel = exit->FindChild("Caption")->GetComponent<UILabel>();
    // Exit is a plain button that calls the controller directly. It has no engine-driven view and
    // is visible from the start, so the player can ask to leave before the engine has shown any
    // other button.
    OnClick(exit, [scene] { scene->OnPlayerTryToQuitGame(); });

    // The seize-power confirmation.
    {
        SceneObject* object = Node(camera, "VSSeizePowerDialog");
        // This dialog is part of the fixed tree, so it needs its own panel. Depth 1000 matches
        // what registration gives to views made from templates and puts it above the camera's
        // panel at 0.
        object->AddComponent<Platform::UI::UIPanel>()->mDepth = 1000;
        auto* view = object->AddComponent<VSSceneSeizePowerDialog>();
        SceneObject* window = DialogWindow(object, "Seize power", 900, 420, 20);
        view->DialogueWindow = window;
        view->SeizePowerText = Label(window, "SeizePowerText", 0, 40, "", 30, 23, TEXT, 800);
        view->SeizePowerText->SetWrapWidth(800);
        holder->Set("VSSeizePowerDialog", object);
        // The two answer buttons go to the holder under their own field names and are not handed
        // to the dialog's view, unlike the OK and Dismiss buttons of the template dialogs.
        holder->Set("VSSeizePowerDialogYesButton", BoundButton(window, "Yes", -140, -120, "Seize", 23));
        holder->Set("VSSeizePowerDialogDismissButton",
                    BoundButton(window, "No", 140, -120, "Not now", 23, 220, Color::Bytes(120, 90, 70)));
    }

    // Effects play over everything.
    SceneObject* effects = Node(camera, "EffectCamera");
    // A panel depth of 3000 puts effects above the table at 0 and the dialogs at 1000. Both effect
    // components below share this one object as their layer but sit beside it, so hiding the layer
    // leaves them active.
    effects->AddComponent<Platform::UI::UIPanel>()->mDepth = 3000;
    SceneObject* managerObject = Node(camera, "VSGameManagerComp");
    managerObject->AddComponent<VSGameManagerComponent>()->EffectCamera = effects;
    holder->Set("VSGameManagerComp", managerObject);
    SceneObject* holdObject = Node(camera, "VSHoldSkillEffectComp");
    holdObject->AddComponent<VSHoldSkillEffectComponent>()->EffectCamera = effects;
    holder->Set("VSHoldSkillEffectComp", holdObject);
    // The replay shade is built for every table, with no test of replay mode here, and the
    // controller keeps the pointer to it.
    scene->ReplayShadow =
        ReplayTable::BuildShade(camera, ReplayTable::VS_SHADE_DEPTH, ReplayTable::VS_CAPTION_Y);
    ReplayTable::InstallOnTables();
    return scene;
}

} // namespace PalaceClient::VS
