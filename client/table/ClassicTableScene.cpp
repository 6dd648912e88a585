/*
 * Builds the whole classic table in code, from the felt up to the overlays. Small helpers make one
 * kind of part each: they create scene objects, add components and join clicks to the component
 * that answers them. Build places the parts and hands them on in two ways, as fields of the scene
 * controller and as entries under string keys in the UIComponentHolder. Register makes the scene
 * known, along with builders for parts that are created later by template path. Depth numbers
 * settle what covers what, among the widgets of a panel and between panels.
 */
#include "client/table/ClassicTableScene.h"

#include <string>
#include <vector>

#include "client/foundation/WordParser.h"
#include "client/table/ClassicViews.h"
#include "client/table/DialogViews.h"
#include "client/table/EmojiViews.h"
#include "client/table/InGameSceneManager.h"
#include "client/table/InstructorViews.h"
#include "client/table/ReplayTable.h"
#include "client/table/ResultScreen.h"
#include "client/table/UIBinding.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreenFit.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

namespace {

using Platform::SceneObject;
using Platform::Gfx::Color;
using Platform::UI::UIButton;
using Platform::UI::UILabel;
using Platform::UI::UISprite;

// The size of a card in the hand, in table units. The played pile, the deck and the flying copy
// use 0.8 of it, 144 by 204; the three must agree or a card would change size when it lands.
constexpr float CARD_W = 180;
constexpr float CARD_H = 255;

const Color GOLD = Color::Bytes(240, 200, 90);
const Color PANEL = Color::Bytes(20, 28, 40, 215);
const Color TEXT_DIM = Color::Bytes(200, 210, 220);

// The position is relative to the parent, so a part moves with whatever holds it. Most parts below
// keep the default and sit on their parent's centre.
SceneObject* Node(SceneObject* parent, const std::string& name, float x = 0, float y = 0) {
    SceneObject* o = parent->CreateChild(name);
    o->SetLocalPosition({x, y, 0});
    return o;
}

// The sprite goes onto the given object and makes no child, so the object's own position places
// it. The result is returned for callers that change the picture or colour later.
UISprite* Sprite(SceneObject* o, float w, float h, const std::string& picture, Color colour, int depth) {
    auto* s = o->AddComponent<UISprite>();
    s->SetSize(w, h);
    s->mPicture = picture;
    s->mColor = colour;
    s->mDepth = depth;
    return s;
}

// Makes a child object for the text and returns the label, not the object; callers that need to
// hide the text go through Object().
UILabel* Label(SceneObject* parent, const std::string& name, float x, float y, const std::string& text,
               int size, int depth, Color colour = Color::White()) {
    SceneObject* o = Node(parent, name, x, y);
    auto* l = o->AddComponent<UILabel>();
    l->SetFontSize(size);
    l->SetText(text);
    l->mDepth = depth;
    l->mColor = colour;
    l->SetEffect(Platform::Gfx::TextEffect::Outline, Color::Bytes(0, 0, 0, 200), 1.5f);
    return l;
}

// A button: a blank button picture with its caption on top; the engine's disabled state greys it.
SceneObject* MakeButton(SceneObject* parent, const std::string& name, float x, float y,
                        const std::string& caption, int depth, float w = 200, float h = 66,
                        Color colour = Color::White()) {
    SceneObject* o = Node(parent, name, x, y);
    Sprite(o, w, h, "Texture/UI/button_blank", colour, depth);
    auto* button = o->AddComponent<UIButton>();
    button->mPressedTint = Color{0.8f, 0.8f, 0.8f, 1};
    // One depth above the picture, so the caption is not covered by it. The child's name matters
    // as well: Build finds "Caption" again to change the text of the preset buttons and of the
    // result screen's back button.
    Label(o, "Caption", 0, 0, caption, 28, depth + 1);
    return o;
}

// The object must already have a UIButton, as there is no test for a missing one. Handlers are
// added, so a second call does not replace the first.
void OnClick(SceneObject* o, std::function<void()> handler) {
    o->GetComponent<UIButton>()->mOnClick.Add(std::move(handler));
}

// A single button bound to an engine button.
SceneObject* BoundButton(SceneObject* parent, const std::string& name, float x, float y,
                         const std::string& caption, int depth, Color colour = Color::White()) {
    // The holder stays at the parent's centre and the button inside takes x and y. What is
    // returned is the holder, since it carries the ButtonComponent; the visible button is one
    // level below.
    SceneObject* holder = Node(parent, name, 0, 0);
    auto* view = holder->AddComponent<ButtonComponent>();
    SceneObject* button = MakeButton(holder, name + "_btn", x, y, caption, depth, 200, 66, colour);
    view->Buttons.push_back(button);
    OnClick(button, [view] { view->ButtonOnClick(); });
    return holder;
}

// A yes/no pair bound to an engine button.
SceneObject* BoundPair(SceneObject* parent, const std::string& name, float x, float y, const std::string& yes,
                       const std::string& no, int depth) {
    // The pair is centred on x with the buttons 230 apart. Each is 210 wide, which leaves a gap of
    // 20: for x = 0 the centres are -115 and 115.
    SceneObject* holder = Node(parent, name, 0, 0);
    auto* view = holder->AddComponent<ButtonComponent>();
    SceneObject* yesButton =
        MakeButton(holder, "Yes", x - 115, y, yes, depth, 210, 66, Color::Bytes(230, 200, 120));
    SceneObject* noButton =
        MakeButton(holder, "No", x + 115, y, no, depth, 210, 66, Color::Bytes(140, 210, 150));
    // Yes comes first and No second; keep this order, as the list holds plain objects with nothing
    // else to tell them apart.
    view->Buttons = {yesButton, noButton};
    OnClick(yesButton, [view] { view->ButtonOnYes(); });
    OnClick(noButton, [view] { view->ButtonOnNo(); });
    return holder;
}

// The card container of a hand: the panel (tap area and card view) with a lifted face.
SceneObject* BuildCardContainer(Platform::Runtime&, SceneObject* parent) {
    SceneObject* container = Node(parent, "card_container");
    // The panel holds the tap area and the button, while everything visible hangs under Lift.
    // Raising a chosen card therefore moves its picture and not the area that takes the tap.
    SceneObject* panel = Node(container, "CardPanel");
    auto* hit = panel->AddComponent<Platform::UI::UIWidget>();
    hit->SetSize(CARD_W, CARD_H);
    hit->mDepth = 3;
    auto* button = panel->AddComponent<UIButton>();
    // A disabled button is greyed by default. White leaves the picture as it is, so a card that
    // cannot be tapped still shows its true colours.
    button->mDisabledTint = Color::White();
    auto* view = panel->AddComponent<CardComponent>();
    SceneObject* lift = Node(panel, "Lift");
    SceneObject* highlight = Node(lift, "Highlight");
    // Sixteen units larger than the face and one depth below it, so what shows is a gold rim 8
    // units wide on every side.
    Sprite(highlight, CARD_W + 16, CARD_H + 16, "", GOLD, 2);
    highlight->SetActive(false);
    SceneObject* face = Node(lift, "CardPic");
    view->CardPicture = Sprite(face, CARD_W, CARD_H, "", Color::White(), 3);
    // The card's upper edge is at 127.5, so the strip's centre lies at 103.5. The name uses the
    // same place one depth higher, and moving one means moving the other.
    SceneObject* strip = Node(lift, "NameStrip", 0, CARD_H / 2 - 24);
    Sprite(strip, CARD_W - 12, 36, "", Color::Bytes(0, 0, 0, 160), 4);
    view->CardName = Label(lift, "CardName", 0, CARD_H / 2 - 24, "", 24, 5, GOLD);
    view->Skill = Label(lift, "Skill", 0, 0, "", 16, 5);
    view->Skill->Object().SetActive(false);
    view->CardHighlightShow = highlight;
    view->Lift = lift;
    button->mOnClick.Add([view] { view->OnSelected(); });
    return container;
}

// The flying copy of a played card: the pile's size, over the hands, moved, turned and scaled by its
// controller.
SceneObject* BuildDiscardAnimation(Platform::Runtime&, SceneObject* parent) {
    SceneObject* flying = Node(parent, "DiscardAnimation");
    // Depth 8 lifts it over the cards of a hand, whose parts go up to 5.
    Sprite(flying, CARD_W * 0.8f, CARD_H * 0.8f, "", Color::White(), 8);
    flying->AddComponent<DiscardComponent>();
    // The three tweens start switched off. Left on, they could run before the controller has given
    // them their start and end values.
    flying->AddComponent<Platform::UI::TweenPosition>()->SetEnabled(false);
    flying->AddComponent<Platform::UI::TweenRotation>()->SetEnabled(false);
    flying->AddComponent<Platform::UI::TweenScale>()->SetEnabled(false);
    return flying;
}

SceneObject* BuildRemainDialog(Platform::Runtime&, SceneObject* parent) {
    SceneObject* root = Node(parent, "remain_card_dialog");
    root->AddComponent<Platform::UI::UIPanel>()->mDepth = 30;
    SceneObject* display = Node(root, "Display");
    // An opaque backing under the frame, so the deck and cards on the table do not show through it.
    Sprite(Node(display, "Backing"), 980, 600, "", Color::Bytes(34, 36, 48, 255), 0);
    SceneObject* back = Node(display, "Background");
    Sprite(back, 1000, 620, "Texture/Table/dialog_frame", Color::White(), 1);
    // The collider makes the dialog's background take taps, which would otherwise go through to
    // the table behind it.
    Platform::UI::EnsureCollider(*back);
    Label(display, "Tip", 0, 270, "Cards left in the deck", 34, 2, GOLD);
    SceneObject* close = MakeButton(display, "Close", 0, -265, "Close", 3, 180, 60);
    // The handler holds a weak reference: it does not keep the dialog alive from inside its own
    // button, and a click after the dialog is gone does nothing. Closing hides the dialog and does
    // not destroy it.
    std::weak_ptr<SceneObject> rootRef = root->Weak();
    OnClick(close, [rootRef] {
        if (auto r = rootRef.lock())
            r->SetActive(false);
    });
    return root;
}

SceneObject* BuildCountItem(Platform::Runtime&, SceneObject* parent) {
    SceneObject* item = Node(parent, "CardCountItemNew");
    SceneObject* picture = Node(item, "CardPic", 0, 20);
    Sprite(picture, 96, 136, "", Color::White(), 3);
    // The text starts empty and the picture has none yet; whoever creates the item from the
    // template fills in both.
    Label(item, "Number", 0, -70, "", 22, 4);
    return item;
}

// The tutorial's input mask: it dims the table and takes every tap that the lesson's overlay above it
// does not.
SceneObject* BuildInstructorMask(Platform::Runtime&, SceneObject* parent) {
    SceneObject* mask = Node(parent, "Mask");
    Sprite(mask, 1920, 1080, "", Color::Bytes(0, 0, 0, 90), 0);
    // The sprite alone would only dim the table. The collider is the part that takes the taps.
    Platform::UI::EnsureCollider(*mask);
    return mask;
}

// A seat: its panel (name, icon, points, countdown, markers), hand display and emoji.
SceneObject* BuildSeat(SceneObject* parent, const std::string& name, float px, float py, bool own) {
    // The seat has two branches: the panel, placed at px and py, and the hand display, left at the
    // seat's origin. Moving the panel does not move the cards.
    SceneObject* seat = Node(parent, name);
    auto* view = seat->AddComponent<PlayerComponent>();
    SceneObject* panel = Node(seat, "PlayerPanel", px, py);
    view->PlayerPanel = panel;
    const float w = own ? 330 : 300;
    const float h = 150;
    // The side of the panel that faces the middle of the table: +1 right, -1 left.
    const float inward = px < 0 ? 1.0f : -1.0f;
    // Markers behind the panel: the turn highlight, "may be targeted" and "targeted".
    SceneObject* markers = Node(panel, "Highlight");
    auto* highlight = markers->AddComponent<HighLightComponent>();
    auto* tapArea = markers->AddComponent<Platform::UI::UIWidget>();
    // The tap area has the panel's size and lies at depth 5, over the panel's back, icon and text,
    // so a tap anywhere on the panel reaches SetAsTarget.
    tapArea->SetSize(w, h);
    tapArea->mDepth = 5;
    auto* tap = markers->AddComponent<UIButton>();
    tap->mOnClick.Add([highlight] { highlight->SetAsTarget(); });
    SceneObject* turn = Node(markers, "HighlightUI");
    // The three rims share one place and size, 8 units beyond the panel on each side, at depth 1
    // behind the back's 2. They differ by colour, and where two are on they cover each other.
    Sprite(turn, w + 16, h + 16, "", GOLD, 1);
    SceneObject* targetable = Node(markers, "TargetableUI");
    Sprite(targetable, w + 16, h + 16, "", Color::Bytes(80, 200, 255), 1);
    Label(targetable, "Hint", 0, -h / 2 - 22, "Tap to choose", 22, 9, Color::Bytes(120, 220, 255));
    SceneObject* targeted = Node(markers, "TargetedUI");
    Sprite(targeted, w + 16, h + 16, "", Color::Bytes(230, 60, 60), 1);
    SceneObject* disconnect = Node(markers, "DisconnectUI", 0, 0);
    Label(disconnect, "Text", 0, 0, "Left the match", 26, 9, Color::Bytes(255, 120, 120));
    SceneObject* autoSup = Node(markers, "AutoSupUI", w / 2 - 40, h / 2 - 18);
    Label(autoSup, "Text", 0, 0, "Auto", 20, 9, Color::Bytes(255, 210, 120));
    highlight->HighlightUI = turn;
    highlight->TargetableUI = targetable;
    highlight->TargetedUI = targeted;
    highlight->DisconnectUI = disconnect;
    highlight->AutoSupUI = autoSup;
    // A seat starts with no marker showing; the HighLightComponent has been given the five objects
    // to switch on as the match needs them.
    for (SceneObject* o : {turn, targetable, targeted, disconnect, autoSup})
        o->SetActive(false);
    view->Highlight = markers;

    SceneObject* back = Node(panel, "Back");
    Sprite(back, w, h, "", PANEL, 2);
    // Measured from the left edge, so the icon keeps its distance when the width changes: x is
    // -115 for the own seat, 330 wide, and -100 for the others, 300 wide.
    SceneObject* icon = Node(panel, "UserIcon", -w / 2 + 50, 20);
    view->UserIcon = Sprite(icon, 76, 76, "Texture/UserIcon/usericon_0", Color::White(), 3);
    view->PlayerName = Label(panel, "PlayerName", 40, 42, "", 28, 4, Color::White());
    // Points: HP, VP and TP with their labels.
    struct Point {
        const char* mName;
        const char* mCaption;
        float mX;
        Color mColour;
    };
    const std::vector<Point> points = {{"HP", "HP", -30, Color::Bytes(255, 120, 120)},
                                       {"VP", "VP", 60, Color::Bytes(150, 200, 255)},
                                       {"TP", "TP", 140, Color::Bytes(150, 240, 160)}};
    for (const Point& point : points) {
        Label(panel, std::string(point.mName) + "Caption", point.mX, 0, point.mCaption, 20, 4, TEXT_DIM);
        SceneObject* valueObject = Node(panel, point.mName, point.mX, -28);
        auto* label = valueObject->AddComponent<UILabel>();
        label->SetFontSize(32);
        label->mDepth = 4;
        label->mColor = point.mColour;
        label->SetEffect(Platform::Gfx::TextEffect::Outline, Color::Black(), 1.5f);
        // A dash stands in until the first real value arrives, so an unset value is not taken for
        // zero.
        label->SetText("-");
        auto* value = valueObject->AddComponent<LabelComponent>();
        // The label and its LabelComponent sit on the same object, and that object is what the
        // seat gets as HP, VP or TP.
        value->ValueLabel = label;
        // Built as a std::string because comparing two const char* would compare addresses and not
        // the text. Of the three values only hit points get a floating change.
        if (std::string(point.mName) == "HP") {
            // The change of hit points floats beside the panel, on the side that faces the table, so it
            // never covers the icon's number or the points.
            SceneObject* badge = Node(panel, "assetsChange", inward * (w / 2 + 70), -30);
            // For the own seat inward is 1 and w is 330, so the badge is centred 235 to the right
            // of the panel. For the seat at x 770 inward is -1 and w is 300, which puts it 220 to
            // the left.
            Sprite(badge, 110, 56, "", Color::Bytes(10, 14, 20, 220), 11);
            UILabel* floating = Label(badge, "Text", 0, 0, "", 40, 12, Color::White());
            badge->SetActive(false);
            value->Floating = floating;
            value->FloatingShow = badge;
        }
        if (std::string(point.mName) == "HP")
            view->HP = valueObject;
        else if (std::string(point.mName) == "VP")
            view->VP = valueObject;
        else
            view->TP = valueObject;
    }
    // The countdown bar under the points.
    SceneObject* timeout = Node(panel, "TimeoutBar", 40, -62);
    auto* bar = timeout->AddComponent<TimeoutBarComponent>();
    SceneObject* show = Node(timeout, "TimeoutShow");
    Sprite(show, 200, 12, "", Color::Bytes(60, 60, 60), 3);
    SceneObject* fill = Node(show, "Fill");
    bar->Fill = Sprite(fill, 200, 12, "", Color::Bytes(90, 220, 120), 4);
    bar->TimeoutShow = show;
    // Must equal the width given to the Fill sprite above. A different number would make a full
    // bar too long or too short against its grey track.
    bar->FillWidth = 200;
    show->SetActive(false);
    view->TimeoutBar = timeout;
    // Emoji and preset texts above the panel.
    SceneObject* emoji = Node(panel, "Emoji", inward * (w / 2 + 60), 45);
    view->Emoji = Sprite(emoji, 90, 90, "", Color::White(), 8);
    emoji->SetActive(false);
    // The text floats 30 above the panel's upper edge: with a height of 150 its centre is at 105.
    view->TextDisplay = Label(panel, "TextDisplay", 0, h / 2 + 30, "", 26, 8, Color::Bytes(255, 240, 180));
    view->TextDisplay->Object().SetActive(false);
    // The hand: positions are in table units, so the display sits at the seat's origin.
    SceneObject* hand = Node(seat, "CardDisplay");
    hand->AddComponent<CardDisplayCtr>();
    view->CardDisplay = hand;
    // Hides the panel alone until the seat is in use. The seat object and its hand display stay
    // active, so their components are there from the start.
    panel->SetActive(false);
    return seat;
}

// A dialog window: a framed box with a title; the window starts hidden.
SceneObject* DialogWindow(SceneObject* parent, const std::string& name, const std::string& title,
                          float w = 1300, float h = 560) {
    // The parts take depths 0 to 3: shade, backing, frame, title. Content added by callers has to
    // start above the frame's 2 or it would be hidden behind it.
    SceneObject* window = Node(parent, name + "Window");
    SceneObject* shade = Node(window, "Shade");
    Sprite(shade, 1920, 1080, "", Color::Bytes(0, 0, 0, 110), 0);
    SceneObject* backing = Node(window, "Backing");
    // Drawn 24 smaller than the frame, so its edges stay 12 units inside and do not stick out past
    // the frame's border.
    Sprite(backing, w - 24, h - 24, "", Color::Bytes(30, 40, 58), 1);
    SceneObject* frame = Node(window, "Frame");
    Sprite(frame, w, h, "Texture/Table/dialog_frame", Color::White(), 2);
    // The title keeps 45 from the upper edge whatever the height: y is 235 for a window 560 high
    // and 355 for one of 800.
    Label(window, "Title", 0, h / 2 - 45, title, 36, 3, GOLD);
    // The window is hidden and not the object around it, so the dialog component on that object
    // stays active and can open the window later.
    window->SetActive(false);
    return window;
}

// The select-card row of a dialog: eight card slots.
SelectCardShow* CardRow(SceneObject* window) {
    SceneObject* row = Node(window, "SelectCardWindow");
    auto* show = row->AddComponent<SelectCardShow>();
    // The slots are made once, at the row's centre and switched off. Their order in SelectCards is
    // the order of creation, Card0 to Card7, and eight is the most cards this row can show.
    for (int i = 0; i < 8; ++i) {
        SceneObject* slot = Node(row, "Card" + std::to_string(i));
        auto* hit = slot->AddComponent<Platform::UI::UIWidget>();
        hit->SetSize(150, 212);
        hit->mDepth = 4;
        auto* button = slot->AddComponent<UIButton>();
        auto* view = slot->AddComponent<SelectWindowCardComponent>();
        SceneObject* highlight = Node(slot, "HighLightShow");
        // As on a hand card, the highlight is 16 larger and one depth lower than the picture,
        // which leaves a rim of 8.
        Sprite(highlight, 166, 228, "", GOLD, 3);
        highlight->SetActive(false);
        SceneObject* picture = Node(slot, "CardPicture");
        view->CardPicture = Sprite(picture, 150, 212, "Texture/card/card_m_Default", Color::White(), 4);
        view->HighLightShow = highlight;
        // The plain pointer is fine to keep because the view and the button sit on the same slot
        // and go together.
        button->mOnClick.Add([view] { view->OnSelected(); });
        slot->SetActive(false);
        show->SelectCards.push_back(slot);
    }
    return show;
}

} // namespace

void ClassicTableScene::RegisterTemplates(Platform::Runtime& runtime) {
    // The path is the key by which the template is later asked for, so it must be spelled the same
    // there. The builders share one signature; they need just the parent and leave the runtime
    // argument unused.
    runtime.Templates().RegisterBuilder("Prefab/AwesomeUIPrefab/card_container", BuildCardContainer);
    runtime.Templates().RegisterBuilder("Prefab/UIPrefab/DiscardAnimation", BuildDiscardAnimation);
    runtime.Templates().RegisterBuilder("Prefab/TestPrefab/remain_card_dialog", BuildRemainDialog);
    runtime.Templates().RegisterBuilder("Prefab/UIPrefab/CardCountItemNew", BuildCountItem);
    runtime.Templates().RegisterBuilder("Prefab/UIPrefab/Mask", BuildInstructorMask);
}

void ClassicTableScene::Register(Platform::Runtime& runtime) {
    // The templates are registered before the scene, so their paths are known by the time the
    // scene can be loaded.
    RegisterTemplates(runtime);
    // The scene list has no use for the controller that Build returns, so the lambda drops it, and
    // the launch-through option keeps its default. A caller that needs either one calls Build
    // itself.
    runtime.Scenes().RegisterScene(BUILD_INDEX, SCENE_NAME, [](Platform::Runtime& rt) { Build(rt); });
}

// The camera, the holder and the controller come first, as the rest of the method hangs views
// under the first and files them with the other two. The controller is returned when the table is
// complete.
InGameSceneManager* ClassicTableScene::Build(Platform::Runtime& runtime, bool allowLaunchThrough) {
    SceneObject* root = runtime.CreateObject("UI Root (2D)");
    SceneObject* camera = Node(root, "Camera");
    camera->AddComponent<Platform::UI::UIScreenFit>();
    // The table itself is the lowest panel, at 0. Above it come the dialogs at 10, the emoji panel
    // at 15, the result at 20, the remaining cards at 30, the leave question at 35, the error at
    // 36 and the instructor at 40.
    camera->AddComponent<Platform::UI::UIPanel>()->mDepth = 0;
    SceneObject* holderObject = runtime.CreateObject("UIComponentHolder");
    auto* holder = holderObject->AddComponent<UIComponentHolder>();

    SceneObject* controllerObject = runtime.CreateObject("InGameSceneManager");
    auto* scene = controllerObject->AddComponent<InGameSceneManager>();
    scene->AllowLaunchThrough = allowLaunchThrough;
    // Both camera fields name the same object here, so code that uses either one finds the same
    // views.
    scene->UICamera = camera;
    scene->UI2DCamera = camera;

    // The table.
    SceneObject* felt = Node(camera, "Background");
    Sprite(felt, 1920, 1080, "", Color::Bytes(24, 70, 52), 0);
    SceneObject* inner = Node(camera, "Table", 0, 20);
    Sprite(inner, 1500, 760, "", Color::Bytes(32, 92, 66), 0);
    scene->MatchId = Label(camera, "MatchId", -760, 515, "", 20, 6, TEXT_DIM);

    // Seats: the own at the bottom left, across at the top, the sides left and right.
    holder->Set("Player_1", BuildSeat(camera, "player_1", -720, -330, true));
    // The x value does more than place the seat: its sign also picks the side for the emoji and
    // the hit point change. This seat, at 520, counts as right of the middle, so they appear on
    // its left.
    holder->Set("Player_2", BuildSeat(camera, "player_2", 520, 440, false));
    holder->Set("Player_3", BuildSeat(camera, "player_3", -770, 280, false));
    holder->Set("Player_4", BuildSeat(camera, "player_4", 770, 280, false));

    // The last played card (a played card flies there from its seat) and the deck.
    SceneObject* played = Node(camera, "PlayedCards");
    played->AddTag("MyCardPanel");
    auto* flight = played->AddComponent<CardDiscardCtr>();
    SceneObject* discard = Node(played, "CardDiscardShow", -120, 110);
    Sprite(discard, CARD_W * 0.8f, CARD_H * 0.8f, "", Color::White(), 3);
    Label(camera, "LastPlayedCaption", -120, 235, "Last played", 22, 4, TEXT_DIM);
    discard->SetActive(false);
    flight->CardDiscardShow = discard;
    flight->Position1 = Node(played, "Position1", 0, -300);
    // Position2 is the same point as the pile at (-120, 110), so a flying card ends where the pile
    // shows it. Move the two together.
    flight->Position2 = Node(played, "Position2", -120, 110);
    SceneObject* deck = Node(camera, "CardDeck", 120, 110);
    Sprite(deck, CARD_W * 0.8f, CARD_H * 0.8f, "Texture/card/card_m_Default", Color::White(), 3);
    auto* deckButton = deck->AddComponent<UIButton>();
    auto* deckView = deck->AddComponent<CardDeckPileComponent>();
    // The label lies on the card back at depth 5, above the picture's 3.
    deckView->CardCountLabel = Label(deck, "Count", 0, 0, "", 44, 5, Color::White());
    Label(camera, "DeckCaption", 120, 235, "Deck (tap)", 22, 4, TEXT_DIM);
    holder->Set("CardDeck", deck);
    auto* remain = camera->AddComponent<RemainCardDialog>();
    // The dialog gets the camera as its SceneCamera, and a tap on the deck goes through the scene
    // controller, which owns the link to this component.
    remain->SceneCamera = camera;
    scene->DeckDialogueWindow = remain;
    deckButton->mOnClick.Add([scene] { scene->OnOpenDeckDialogueWindow(); });

    // Tips.
    SceneObject* tips = Node(camera, "TipMessages", 0, -40);
    auto* tipView = tips->AddComponent<TipMessageCollectionComponent>();
    // The main tip and a smaller, dimmer one, 40 apart. The list order is fixed by this line, so
    // an index of 0 means the upper tip.
    tipView->TipMessages = {Label(tips, "Tip0", 0, 20, "", 30, 6, Color::Bytes(255, 245, 200)),
                            Label(tips, "Tip1", 0, -20, "", 24, 6, TEXT_DIM)};
    for (UILabel* tip : tipView->TipMessages)
        tip->SetWrapWidth(1100);

    // The owner's buttons.
    SceneObject* buttons = Node(camera, "Buttons", 330, -130);
    holder->Set("PresentCardButton", BoundButton(buttons, "PresentCardButton", -230, 0, "Present", 6,
                                                 Color::Bytes(255, 215, 120)));
    holder->Set("TradeButton", BoundButton(buttons, "TradeButton", 0, 0, "Trade", 6));
    holder->Set("ReturnCardButton", BoundButton(buttons, "ReturnCardButton", 230, 0, "Return", 6));
    holder->Set("TurnEndButton",
                BoundButton(buttons, "TurnEndButton", 460, 0, "End turn", 6, Color::Bytes(170, 230, 170)));
    // This pair and the next one lie on the same spot, so they must not be shown together. In
    // both, yes means trade; no means draw in this one and present in the other.
    holder->Set("ChooseDrawOrTradeButton",
                BoundPair(buttons, "ChooseDrawOrTradeButton", 0, 90, "Trade", "Draw", 6));
    holder->Set("ChoosePresentOrTradeButton",
                BoundPair(buttons, "ChoosePresentOrTradeButton", 0, 90, "Trade", "Present", 6));
    // The game-speed button: one of three levels shows.
    SceneObject* speedHolder = Node(camera, "GameSpeedButton");
    auto* speedView = speedHolder->AddComponent<ButtonComponent>();
    for (int level = 1; level <= 3; ++level) {
        SceneObject* b = MakeButton(speedHolder, "Speed" + std::to_string(level), 860, 440,
                                    "x" + std::to_string(level), 6, 110, 56);
        // The three buttons lie on top of each other, and the list index is the level less one: x1
        // is entry 0 and x3 is entry 2. The order of this loop therefore matters to whoever picks
        // the one to show.
        speedView->Buttons.push_back(b);
        OnClick(b, [speedView] { speedView->ButtonOnClick(); });
    }
    holder->Set("GameSpeedButton", speedHolder);
    scene->GameSpeedButton = speedHolder;

    // The emoji panel: a button under the own seat opens twelve emoji and four preset texts.
    {
        // Within this block the name holderObject means the emoji panel's object and hides the
        // outer one. It stays active, while the Panel below it opens and closes, so the chat
        // button is there to open it again.
        SceneObject* holderObject = Node(camera, "EmojiPanel");
        auto* emojiPanel = holderObject->AddComponent<EmojiPanelComponent>();
        emojiPanel->SceneManager = controllerObject;
        SceneObject* open = MakeButton(holderObject, "EmojiButton", -810, -470, "Chat", 6, 150, 52,
                                       Color::Bytes(170, 200, 240));
        OnClick(open, [emojiPanel] { emojiPanel->Toggle(); });
        SceneObject* panel = Node(holderObject, "Panel", -470, -90);
        panel->AddComponent<Platform::UI::UIPanel>()->mDepth = 15;
        SceneObject* back = Node(panel, "Background");
        Sprite(back, 680, 330, "Texture/Table/dialog_frame", Color::White(), 0);
        Platform::UI::EnsureCollider(*back);
        // Joins a ready button to the panel under a number. The button must have its UIButton by
        // then, because OnClick adds to that component.
        auto item = [&](SceneObject* button, int panelId) {
            auto* view = button->AddComponent<EmojiItemComponent>();
            view->EmojiPanel = emojiPanel;
            view->PanelId = panelId;
            OnClick(button, [view] { view->OnEmojiItemClick(); });
        };
        // Six to a row, two rows: i % 6 is the column and i / 6 the row. For i = 7 that is column
        // 1 of row 1, at x -165 and y -10, with picture emoji_8 and number 7.
        for (int i = 0; i < 12; ++i) {
            SceneObject* cell =
                Node(panel, "Emoji" + std::to_string(i + 1), -275 + 110.0f * (i % 6), 95 - 105.0f * (i / 6));
            Sprite(cell, 90, 90, "Texture/emoji/emoji_" + std::to_string(i + 1), Color::White(), 2);
            cell->AddComponent<UIButton>()->mPressedTint = Color{0.8f, 0.8f, 0.8f, 1};
            item(cell, i);
        }
        for (int i = 0; i < 4; ++i) {
            const int id = 101 + i;
            std::string text = WordParser::Instance().getTextingPreset(std::to_string(id));
            // A preset with no text in the word table still gets a readable caption, such as "Text
            // 101", and not a blank button.
            if (text.empty())
                text = "Text " + std::to_string(id);
            SceneObject* preset = MakeButton(panel, "Preset" + std::to_string(id), -240 + 160.0f * i, -115,
                                             "", 2, 150, 52, Color::Bytes(220, 220, 235));
            UILabel* caption = preset->FindChild("Caption")->GetComponent<UILabel>();
            // The size is lowered from MakeButton's 28 to 20, as the preset buttons are 150 wide
            // and hold a whole phrase.
            caption->SetFontSize(20);
            caption->SetText(text);
            // Numbers are one less than the names in both groups: emoji 1 to 12 send 0 to 11, and
            // presets 101 to 104 send 100 to 103. The two ranges do not meet, so the number alone
            // tells them apart.
            item(preset, id - 1);
        }
        panel->SetActive(false);
        emojiPanel->Panel = panel;
    }

    // The quit button and its confirmation.
    SceneObject* quit =
        MakeButton(camera, "QuitButton", 870, 510, "Quit", 6, 140, 50, Color::Bytes(220, 140, 140));
    // This only opens the question; leaving is done by the yes button of EnsureDialogue further
    // down.
    OnClick(quit, [scene] { scene->OnPlayerTryToQuitGame(); });

    // Dialog windows, over the table.
    SceneObject* dialogs = Node(camera, "Dialogs");
    dialogs->AddComponent<Platform::UI::UIPanel>()->mDepth = 10;
    // Builds one card-choosing dialog and files three things: the dialog, its OK button and its
    // dismiss button. The keys are passed in full because they do not follow from the object's
    // name: StrongSlutDialog is filed as Strong_Slut_SlutDialog.
    auto selectDialog = [&](const std::string& name, const std::string& title, const std::string& holderField,
                            const std::string& okField, const std::string& dismissField) {
        SceneObject* object = Node(dialogs, name);
        auto* view = object->AddComponent<SelectCardDialogComponent>();
        SceneObject* window = DialogWindow(object, name, title);
        view->DialogueWindow = window;
        view->SelectCardWindow = CardRow(window);
        // The same holder object goes to the view and, below, into the component holder, so both
        // act on one button.
        view->OKButton = BoundButton(window, "OK", -150, -220, "OK", 6, Color::Bytes(255, 215, 120));
        view->DismissButton = BoundButton(window, "Dismiss", 150, -220, "Skip", 6);
        holder->Set(holderField, object);
        holder->Set(okField, view->OKButton);
        holder->Set(dismissField, view->DismissButton);
        return view;
    };
    selectDialog("BeheadDialog", "Behead: choose a card", "Behead_BeheadDialog",
                 "Behead_BeheadDialog_beheadOKBtn", "Behead_BeheadDialog_dismissBtn");
    selectDialog("SlutDialog", "Choose cards", "Slut_SlutDialog", "Slut_SlutDialog_slutOKBtn",
                 "Slut_SlutDialog_dismissBtn");
    selectDialog("StrongSlutDialog", "Choose cards", "Strong_Slut_SlutDialog",
                 "Strong_Slut_SlutDialog_slutOKBtn", "Strong_Slut_SlutDialog_dismissBtn");
    selectDialog("RobDialog", "Rob: choose a card", "Rob_RobDialog", "Rob_RobDialog_robOKBtn",
                 "Rob_RobDialog_dismissBtn");
    // The robber gives a card of the own hand back after the window closed, so that button sits with the
    // turn's buttons.
    holder->Set("Rob_RobDialog_returnBtn", BoundButton(buttons, "RobReturnButton", 460, 90, "Give back", 6,
                                                       Color::Bytes(230, 200, 120)));

    {
        SceneObject* object = Node(dialogs, "InspectDialog");
        auto* view = object->AddComponent<InspectDialogComponent>();
        SceneObject* window = DialogWindow(object, "InspectDialog", "Inspect: choose a card");
        view->DialogueWindow = window;
        view->SelectCardWindow = CardRow(window);
        holder->Set("Inspect_InspectDialog", object);
        // These two buttons are filed with the holder but not given to the view, unlike those of
        // the dialogs above.
        holder->Set("Inspect_InspectDialog_inspectOKBtn", BoundButton(window, "OK", -150, -220, "OK", 6));
        holder->Set("Inspect_InspectDialog_dismissBtn", BoundButton(window, "Dismiss", 150, -220, "Skip", 6));
    }
    {
        SceneObject* object = Node(dialogs, "InspectResultDialog");
        auto* view = object->AddComponent<InspectResultDialogComponent>();
        SceneObject* window = DialogWindow(object, "InspectResultDialog", "The inspected card", 700, 560);
        view->DialogueWindow = window;
        SceneObject* picture = Node(window, "CardDisplay", 0, 10);
        view->CardDisplay = Sprite(picture, CARD_W, CARD_H, "", Color::White(), 4);
        view->CardName = Label(window, "CardName", 0, -150, "", 30, 5);
        holder->Set("Inspect_InspectResultDialog", object);
        holder->Set("Inspect_InspectDialog_inspectConfirmBtn",
                    BoundButton(window, "Confirm", 0, -220, "OK", 6));
    }
    {
        SceneObject* object = Node(dialogs, "InformerDialog");
        auto* view = object->AddComponent<SelectCharacterDialogComponent>();
        SceneObject* window = DialogWindow(object, "InformerDialog", "Informer: name a category");
        view->DialogueWindow = window;
        const std::vector<std::pair<std::string, std::string>> icons = {{"SlaveCat_Icon", "Slave"},
                                                                        {"OfficialCat_Icon", "Official"},
                                                                        {"MilitaryCat_Icon", "Military"},
                                                                        {"RoyalCat_Icon", "Royal"}};
        for (size_t i = 0; i < icons.size(); ++i) {
            // The cast keeps the sum in floating point. With a bare size_t, -450 would turn into a
            // huge unsigned number before the addition. The icons land at -450, -150, 150 and 450,
            // each 230 wide.
            SceneObject* iconObject = Node(window, icons[i].first, -450 + 300 * static_cast<float>(i), 20);
            auto* icon = iconObject->AddComponent<CharacterIconComponent>();
            SceneObject* selected = Node(iconObject, "Selected");
            Sprite(selected, 250, 210, "", GOLD, 3);
            SceneObject* show = MakeButton(iconObject, "Show", 0, 0, icons[i].second, 4, 230, 190,
                                           Color::Bytes(170, 150, 220));
            OnClick(show, [icon] { icon->OnToggle(); });
            SceneObject* mask = Node(iconObject, "Mask");
            // Depth 7 covers the button at 4 and its caption at 5, so a category that cannot be
            // chosen looks dimmed. The count below is at 8 and stays readable.
            Sprite(mask, 230, 190, "", Color::Bytes(0, 0, 0, 150), 7);
            icon->CharacterIconShow = show;
            icon->CharacterIconSelected = selected;
            icon->CharacterIconMask = mask;
            icon->CardDisplayNameLabel = Label(iconObject, "Count", 0, -125, "", 22, 8, TEXT_DIM);
            selected->SetActive(false);
            mask->SetActive(false);
            // The object's name is also its key in the holder, so renaming an icon changes how it
            // is found.
            holder->Set(icons[i].first, iconObject);
        }
        holder->Set("Informer_InformerDialog", object);
        holder->Set("Informer_InformerDialog_OKBtn", BoundButton(window, "OK", -150, -220, "OK", 6));
        holder->Set("Informer_InformerDialog_dismissBtn",
                    BoundButton(window, "Dismiss", 150, -220, "Skip", 6));
    }
    {
        // The informer's discard choice is a pair of buttons over the table.
        SceneObject* set = Node(dialogs, "InformerDiscardCardButtonSet", 330, 0);
        holder->Set("Informer_InformerDiscardCardButtonSet_OKBtn",
                    BoundButton(set, "OK", -120, 0, "Discard", 6));
        holder->Set("Informer_InformerDiscardCardButtonSet_dismissBtn",
                    BoundButton(set, "Dismiss", 120, 0, "Keep", 6));
    }
    {
        SceneObject* object = Node(dialogs, "RectifySkillResultDialog");
        auto* view = object->AddComponent<RectifySkillResultDialogComponent>();
        SceneObject* window = DialogWindow(object, "RectifySkillResultDialog", "Rectify", 900, 560);
        view->DialogueWindow = window;
        Label(window, "NameHead", -250, 170, "Player", 24, 4, TEXT_DIM);
        Label(window, "DiscardHead", 80, 170, "Discarded", 24, 4, TEXT_DIM);
        Label(window, "ResultHead", 280, 170, "Gain", 24, 4, TEXT_DIM);
        // One line for each of the four seats, 65 apart: y is 110, 45, -20 and -85. The three
        // lists grow together, so the same index means the same line in each of them.
        for (int i = 0; i < 4; ++i) {
            const float y = 110 - 65.0f * i;
            view->RectifyNameItem.push_back(Label(window, "Name" + std::to_string(i), -250, y, "", 28, 5));
            view->RectufyDiscardItem.push_back(
                Label(window, "Discard" + std::to_string(i), 80, y, "", 28, 5));
            view->RectifyReusltItem.push_back(
                Label(window, "Result" + std::to_string(i), 280, y, "", 28, 5, GOLD));
        }
        holder->Set("RectifySkill_RectifySkillResultDialog", object);
        holder->Set("RectifySkill_RectifySkillResultDialog_rectifydismissbtn",
                    BoundButton(window, "Dismiss", 0, -220, "OK", 6));
    }
    {
        SceneObject* object = Node(dialogs, "RevealSkillDialog");
        auto* view = object->AddComponent<RevealSkillDialogComponent>();
        SceneObject* window = DialogWindow(object, "RevealSkillDialog", "Revealed skills", 1000, 560);
        view->DialogueWindow = window;
        view->SkillInfos = Label(window, "SkillInfos", 0, 20, "", 26, 5);
        // Keeps the text 60 units clear of the window's sides, which is 1000 wide.
        view->SkillInfos->SetWrapWidth(880);
        SceneObject* close = MakeButton(window, "DismissBtn", 0, -220, "OK", 6);
        OnClick(close, [view] { view->OnDismissButtonClick(); });
        holder->Set("RevealSkill_Dialog", object);
        // This is a plain button, not a bound one: it has no ButtonComponent, and its click goes
        // straight to the dialog's own method. Code that looks up this key gets the visible button
        // itself.
        holder->Set("RevealSkill_Dialog_DismissBtn", close);
    }

    // The tutorial instructor: its overlay and mask lie over everything, the result screen included.
    {
        // Just the object, its panel and its component are made here. The mask comes from the
        // template registered for it.
        SceneObject* object = Node(camera, "UIInstructor");
        object->AddComponent<Platform::UI::UIPanel>()->mDepth = 40;
        object->AddComponent<UIInstructorComponent>();
        holder->Set("UIInstructor", object);
    }

    // The result screen.
    {
        SceneObject* object = Node(camera, "ClassicGameResultDialog");
        object->AddComponent<Platform::UI::UIPanel>()->mDepth = 20;
        auto* view = object->AddComponent<ClassicGameResultDialogComponent>();
        view->ParentGameplayScene = scene;
        SceneObject* window = DialogWindow(object, "Result", "Match result", 1200, 800);
        view->DialogueWindow = window;
        // The two tags share one place and both start hidden, so the result turns on the one that
        // applies.
        view->WinTag = Node(window, "WinTag", 0, 230);
        Label(view->WinTag, "Text", 0, 0, "Victory", 64, 6, GOLD);
        view->LoseTag = Node(window, "LoseTag", 0, 230);
        Label(view->LoseTag, "Text", 0, 0, "Defeat", 64, 6, Color::Bytes(200, 200, 220));
        view->WinTag->SetActive(false);
        view->LoseTag->SetActive(false);
        view->GameSummary = Label(window, "GameSummary", 0, 178, "", 26, 5, TEXT_DIM);
        view->GameSummary->SetWrapWidth(1050);
        Label(window, "HeadName", -330, 130, "Player", 24, 5, TEXT_DIM);
        Label(window, "HeadResult", -20, 130, "Result", 24, 5, TEXT_DIM);
        // The engine's result counts the settlement bonus into the total; the detail splits it into the
        // hit points the seat panel showed and the bonus.
        Label(window, "HeadHP", 200, 130, "Total", 24, 5, TEXT_DIM);
        Label(window, "HeadDetail", 380, 130, "HP / bonus", 24, 5, TEXT_DIM);
        for (int i = 0; i < 4; ++i) {
            // Rows are 66 apart with bands 58 high: y is 75, 9, -57 and -123. The label positions
            // inside a row repeat those of the headings above, so a column has to be moved in both
            // places.
            const float y = 75 - 66.0f * i;
            SceneObject* row = Node(window, "Row" + std::to_string(i), 0, y);
            // The row's band is a child of its own: a widget's alpha would fade the labels under it.
            Sprite(Node(row, "Band"), 1000, 58, "", Color::Bytes(255, 255, 255, 25), 4);
            auto* item = row->AddComponent<ClassicResultItem>();
            item->NameLabel = Label(row, "Name", -330, 0, "", 30, 5);
            item->ResultLabel = Label(row, "Result", -20, 0, "", 30, 5, GOLD);
            item->HPLabel = Label(row, "HP", 200, 0, "", 30, 5);
            // The field names do not match the columns: VPLabel holds the "HP / bonus" detail and
            // HPLabel the total.
            item->VPLabel = Label(row, "Detail", 380, 0, "", 30, 5, TEXT_DIM);
            // Rows start hidden, so a match with fewer than four players shows no empty bands.
            row->SetActive(false);
            view->PlayerResults.push_back(row);
        }
        Label(window, "ScoreCaption", -300, -200, "Score", 24, 5, TEXT_DIM);
        view->ScoreChangeShow = Label(window, "ScoreChangeShow", -300, -240, "", 34, 5);
        Label(window, "AddCaption", -60, -200, "Won", 24, 5, TEXT_DIM);
        view->GameAddScore = Label(window, "GameAddScore", -60, -240, "", 34, 5, GOLD);
        Label(window, "MMRCaption", 180, -200, "Rating", 24, 5, TEXT_DIM);
        view->MMRChange = Label(window, "MMRChange", 180, -240, "", 34, 5);
        view->HideCardNotice = Label(window, "HideCardNotice", 420, -200, "", 22, 5, TEXT_DIM);
        SceneObject* hidden = Node(window, "HideCardTexture", 420, -250);
        view->HideCardTexture = Sprite(hidden, 60, 85, "", Color::White(), 6);
        hidden->SetActive(false);
        SceneObject* back =
            MakeButton(window, "BackToMain", 180, -330, "Back", 7, 260, 70, Color::Bytes(255, 215, 120));
        // The caption's label is kept so the dialog can change the wording of this button later.
        view->ButtonBackToMainLabel = back->FindChild("Caption")->GetComponent<UILabel>();
        OnClick(back, [view] { view->BackToMainScene(); });
        SceneObject* again = MakeButton(window, "BackToRoom", -180, -330, "Play again", 7, 260, 70);
        OnClick(again, [view] { view->BackToRoom(false); });
        view->ButtonBackToRoom = again;
        view->CountDownNumber = Label(window, "CountDownNumber", 500, -330, "", 30, 7, TEXT_DIM);
        holder->Set("ClassicGameResultDialog", object);
    }

    // Overlays of the controller.
    scene->ReconnectingShow = Node(camera, "ReconnectingShow");
    Sprite(scene->ReconnectingShow, 1920, 1080, "", Color::Bytes(0, 0, 0, 160), 40);
    Label(scene->ReconnectingShow, "Text", 0, 0, "Reconnecting...", 44, 41);
    scene->ReconnectingShow->AddComponent<Platform::UI::UIPanel>()->mDepth = 40;
    // Switching this one object hides the dimming sprite and its text together.
    scene->ReconnectingShow->SetActive(false);
    {
        SceneObject* ensure = Node(camera, "EnsureDialogue");
        ensure->AddComponent<Platform::UI::UIPanel>()->mDepth = 35;
        SceneObject* window = DialogWindow(ensure, "Ensure", "Leave the match?", 800, 400);
        // DialogWindow hands back a hidden window. Here the outer object is the one that gets
        // opened and closed, so the window inside must be on already or opening it would show
        // nothing.
        window->SetActive(true);
        Label(window, "UILabel", 0, 20, "Your seat will be left to the computer.", 28, 5);
        SceneObject* yes =
            MakeButton(window, "button_yes", -150, -120, "Leave", 6, 220, 66, Color::Bytes(220, 140, 140));
        OnClick(yes, [scene] { scene->OnPlayerChoosesToQuit(); });
        SceneObject* no = MakeButton(window, "button_no", 150, -120, "Stay", 6, 220, 66);
        OnClick(no, [scene] { scene->OnPlayerChoosesNotToQuit(); });
        ensure->SetActive(false);
        scene->EnsureDialogue = ensure;
    }
    {
        SceneObject* quitOnError = Node(camera, "QuitOnOtherErrorDialog");
        // One above the leave question, so the error covers it if both are open.
        quitOnError->AddComponent<Platform::UI::UIPanel>()->mDepth = 36;
        SceneObject* window = DialogWindow(quitOnError, "QuitOnError", "The match cannot go on", 800, 400);
        window->SetActive(true);
        Label(window, "UILabel", 0, 20, "Another table met an error.", 28, 5);
        SceneObject* yes = MakeButton(window, "button_yes", 0, -120, "Leave", 6, 220, 66);
        // There is no way to stay here: the single button runs the same method as the yes button
        // of the leave question.
        OnClick(yes, [scene] { scene->OnPlayerChoosesToQuit(); });
        quitOnError->SetActive(false);
        scene->QuitOnOtherErrorDialog = quitOnError;
    }
    scene->ReplayShadow =
        ReplayTable::BuildShade(camera, ReplayTable::CLASSIC_SHADE_DEPTH, ReplayTable::CLASSIC_CAPTION_Y);
    (void)UIDictionary::Instance();
    return scene;
}

} // namespace PalaceClient
