/*
 * Builds a demonstration scene in code: four sections with controls, labels, lists and a board of
 * drag and drop zones and running tweens. Register only stores a loader; the objects come into
 * being when that loader calls Build, which makes the root and then lets one builder fill each
 * section. Small helpers create the nodes, sprites and labels. The callbacks outlive the builders
 * that add them, so they copy what they need and reach components through weak references, which
 * they lock on each call and skip when the component is gone.
 */
#include "platform/ui/WidgetGallery.h"

#include <string>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDragDrop.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPictureEffect.h"
#include "platform/ui/UIPopupList.h"
#include "platform/ui/UIProgressBar.h"
#include "platform/ui/UIScreenFit.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"

namespace Platform::UI {

namespace {

using Gfx::Color;

// The position is relative to the parent, so the coordinates in the builders count from the centre
// of their section or from the node they are nested in.
SceneObject* Node(SceneObject* parent, const std::string& name, float x, float y) {
    SceneObject* o = parent->CreateChild(name);
    o->SetLocalPosition(Vec3{x, y, 0});
    return o;
}

UISprite* Sprite(SceneObject* o, float w, float h, const std::string& picture, Color colour, int depth) {
    auto* s = o->AddComponent<UISprite>();
    s->SetSize(w, h);
    s->mPicture = picture;
    s->mColor = colour;
    s->mDepth = depth;
    return s;
}

UILabel* Label(SceneObject* parent, const std::string& name, float x, float y, const std::string& text, int size,
               int depth, Color colour = Color::White()) {
    SceneObject* o = Node(parent, name, x, y);
    auto* l = o->AddComponent<UILabel>();
    l->SetFontSize(size);
    l->SetText(text);
    l->mDepth = depth;
    l->mColor = colour;
    return l;
}

// A horizontal pivot of 0 makes x the left edge of the text, so the label grows to the right when
// its text changes. Status lines and counters rely on this to stay in place.
UILabel* LeftLabel(SceneObject* parent, const std::string& name, float x, float y, const std::string& text, int size,
                   int depth, Color colour = Color::White()) {
    UILabel* l = Label(parent, name, x, y, text, size, depth, colour);
    l->mPivotX = 0;
    return l;
}

// Gives each section a panel of its own, so widget depths start afresh inside it and the builders
// can reuse the same small numbers. The backdrop takes 0, the band 1 and the title 2.
SceneObject* Section(SceneObject* root, const std::string& name, float x, float y, float w, float h, int depth,
                     const std::string& title) {
    SceneObject* section = Node(root, name, x, y);
    auto* panel = section->AddComponent<UIPanel>();
    panel->mDepth = depth;
    SceneObject* back = Node(section, "Back", 0, 0);
    Sprite(back, w, h, "", Color::Bytes(44, 50, 66, 235), 0);
    // Half of the band's height of 56 is taken off the top edge, so the band ends flush with it.
    // At a height of 700 its centre is 322 and it covers 294 to 350.
    SceneObject* band = Node(section, "TitleBand", 0, h / 2 - 28);
    Sprite(band, w, 56, "", Color::Bytes(70, 82, 112), 1);
    Label(section, "Title", 0, h / 2 - 28, title, 30, 2, Color::Bytes(240, 220, 160));
    return section;
}

UILabel* StatusLabel(SceneObject* section, float x, float y, const std::string& text) {
    return LeftLabel(section, "Status", x, y, text, 24, 5, Color::Bytes(170, 200, 240));
}

void BuildControls(SceneObject* root) {
    SceneObject* s = Section(root, "Controls", -520, 100, 480, 700, 1, "Controls");
    UILabel* status = StatusLabel(s, -220, -320, "Ready");
    // The weak reference is to the component base, so each use casts back to the type that was
    // added. The cast holds because the reference was taken from that very component.
    std::weak_ptr<Component> statusRef = status->weak_from_this();
    // Captures by value, and each callback below takes its own copy of it, because they run after
    // this function has returned.
    auto say = [statusRef](const std::string& text) {
        if (auto c = statusRef.lock()) {
            static_cast<UILabel*>(c.get())->SetText(text);
        }
    };

    // Buttons: one that counts its clicks and one that is disabled.
    SceneObject* ok = Node(s, "Ok", -110, 240);
    Sprite(ok, 200, 64, "Texture/UI/button_normal", Color::White(), 3);
    auto* okButton = ok->AddComponent<UIButton>();
    okButton->mPressedPicture = "Texture/UI/button_pressed";
    ok->AddComponent<UIClickSound>();
    UILabel* clicks = LeftLabel(s, "Clicks", 20, 240, "Clicks: 0", 28, 3);
    // The counter lives on the heap because the callback needs it after this function ends. Copies
    // of the callback share the same number instead of each counting alone.
    auto count = std::make_shared<int>(0);
    std::weak_ptr<Component> clicksRef = clicks->weak_from_this();
    okButton->mOnClick.Add([count, clicksRef, say] {
        ++*count;
        if (auto c = clicksRef.lock()) {
            static_cast<UILabel*>(c.get())->SetText("Clicks: " + std::to_string(*count));
        }
        say("OK clicked");
    });
    SceneObject* off = Node(s, "Disabled", -110, 160);
    Sprite(off, 200, 64, "Texture/UI/button_normal", Color::White(), 3);
    auto* offButton = off->AddComponent<UIButton>();
    offButton->mDisabledPicture = "Texture/UI/button_disabled";
    offButton->SetIsEnabled(false);
    // Shows a message only if a click gets through to the list in spite of the disabled state,
    // which makes the disabled button checkable by eye.
    offButton->mOnClick.Add([say] { say("the disabled button was clicked"); });
    LeftLabel(s, "DisabledNote", 20, 160, "(disabled)", 24, 3, Color::Bytes(160, 160, 160));

    // A toggle group of three colours.
    const std::vector<std::pair<std::string, Color>> colours = {
        {"Red", Color::Bytes(230, 90, 90)}, {"Green", Color::Bytes(90, 200, 110)}, {"Blue", Color::Bytes(90, 140, 240)}};
    // The toggles stand at x -150, 0 and 150.
    for (size_t i = 0; i < colours.size(); ++i) {
        const auto& [name, colour] = colours[i];
        SceneObject* t = Node(s, "Toggle" + name, -150 + 150.0f * i, 80);
        Sprite(t, 110, 56, "Texture/UI/toggle_off", Color::White(), 3);
        SceneObject* mark = Node(t, "Checkmark", 0, 0);
        // Same size as the picture beneath and one depth above it, so the mark covers the "off"
        // picture whenever it is visible.
        Sprite(mark, 110, 56, "Texture/UI/toggle_on", Color::White(), 4);
        Label(t, "Name", 0, -44, name, 22, 4, colour);
        auto* toggle = t->AddComponent<UIToggle>();
        toggle->mGroup = 1;
        toggle->mCheckmark = mark->Weak();
        // The first toggle starts on. The value is set before this toggle's own listener is added,
        // so the call finds none to run and the status line keeps its opening text.
        toggle->Set(i == 0);
        std::weak_ptr<Component> toggleRef = toggle->weak_from_this();
        toggle->mOnChange.Add([toggleRef, say, name] {
            auto c = toggleRef.lock();
            // A change to off says nothing; otherwise the toggle that loses its mark could
            // overwrite the name of the newly chosen colour.
            if (c && static_cast<UIToggle*>(c.get())->Value()) {
                say("Colour: " + name);
            }
        });
    }

    // Text fields: a name (up to 12 characters) and a password.
    auto field = [&](const std::string& name, float y, const std::string& hint, bool password) {
        SceneObject* f = Node(s, name, 0, y);
        Sprite(f, 420, 56, "", Color::Bytes(24, 28, 38), 3);
        // The field's left edge is at -210, half of its width of 420, so the text starts 14 units
        // inside it.
        UILabel* text = LeftLabel(f, "Text", -196, 0, "", 28, 4);
        (void)text;
        auto* input = f->AddComponent<UIInput>();
        input->mDefaultText = hint;
        input->mCharacterLimit = 12;
        input->mInputType = password ? UIInput::InputType::Password : UIInput::InputType::Standard;
        std::weak_ptr<Component> inputRef = input->weak_from_this();
        // The enclosing helper may capture by reference because it is only called while this
        // function runs. This callback stays behind in the input, so it must hold copies.
        input->mOnSubmit.Add([inputRef, say, password] {
            if (auto c = inputRef.lock()) {
                // For the password only the submit is reported, so the typed text does not appear
                // in the status line.
                say(password ? "Password submitted" : "Hello, " + static_cast<UIInput*>(c.get())->Value());
            }
        });
        return input;
    };
    field("Name", -20, "Type a name", false);
    field("Password", -90, "Password", true);

    // A popup list of languages.
    SceneObject* popup = Node(s, "Language", 0, -160);
    Sprite(popup, 420, 56, "", Color::Bytes(60, 70, 96), 3);
    LeftLabel(popup, "Value", -196, 0, "", 28, 4);
    Label(popup, "Arrow", 185, 0, "▼", 24, 4, Color::Bytes(200, 210, 230));
    auto* list = popup->AddComponent<UIPopupList>();
    list->mItems = {"English", "简体中文", "繁體中文"};
    // Chosen from mItems and set before the listener below is added, so filling in the first
    // language is not announced as a choice.
    list->SetValue("English");
    std::weak_ptr<Component> listRef = list->weak_from_this();
    list->mOnChange.Add([listRef, say] {
        if (auto c = listRef.lock()) {
            say("Language: " + static_cast<UIPopupList*>(c.get())->Value());
        }
    });

    // A progress bar, and a button to press and hold that fills a second one.
    SceneObject* bar = Node(s, "Progress", -40, -230);
    Sprite(bar, 340, 26, "", Color::Bytes(30, 34, 44), 3);
    SceneObject* fill = Node(bar, "Fill", 0, 0);
    Sprite(fill, 0, 26, "", Color::Bytes(90, 200, 110), 4);
    auto* progress = bar->AddComponent<UIProgressBar>();
    // The fill is handed over before the value is set, so the bar already has its foreground when
    // the value arrives. The fill itself is created with no width.
    progress->mForeground = fill->Weak();
    progress->SetValue(0.65f);
    // A fixed text, not tied to the bar: it has to be changed together with the value of 0.65
    // above.
    LeftLabel(s, "ProgressText", 150, -230, "65%", 24, 4);

    SceneObject* hold = Node(s, "Hold", -130, -270);
    Sprite(hold, 160, 52, "Texture/UI/button_blank", Color::White(), 3);
    Label(hold, "Text", 0, 0, "Hold", 26, 4);
    auto* holdButton = hold->AddComponent<UIButton>();
    (void)holdButton;
    auto* pressHold = hold->AddComponent<UIPressHold>();
    // The message added to mOnHeld below speaks of one second, so the two belong together.
    pressHold->mDuration = 1.0f;
    SceneObject* holdBar = Node(s, "HoldBar", 90, -270);
    Sprite(holdBar, 220, 20, "", Color::Bytes(30, 34, 44), 3);
    SceneObject* holdFill = Node(holdBar, "Fill", 0, 0);
    Sprite(holdFill, 0, 20, "", Color::Bytes(240, 190, 70), 4);
    auto* holdProgress = holdBar->AddComponent<UIProgressBar>();
    holdProgress->mForeground = holdFill->Weak();
    std::weak_ptr<Component> holdRef = pressHold->weak_from_this();
    std::weak_ptr<Component> holdBarRef = holdProgress->weak_from_this();
    // Takes no argument and reads the progress at the moment it is called, which lets the same
    // callable serve both the progress list and the click list. Both components are locked because
    // either of them may be destroyed before the other.
    auto show = [holdRef, holdBarRef] {
        auto h = holdRef.lock();
        auto b = holdBarRef.lock();
        if (h && b) {
            static_cast<UIProgressBar*>(b.get())->SetValue(static_cast<UIPressHold*>(h.get())->Progress());
        }
    };
    pressHold->mOnProgress.Add(show);
    holdButton->mOnClick.Add(show); // a release shows the reset bar
    pressHold->mOnHeld.Add([say] { say("Held for a second"); });
}

void BuildLabels(SceneObject* root) {
    SceneObject* s = Section(root, "Labels", 0, 100, 480, 700, 1, "Labels");
    Label(s, "Plain", 0, 240, "A plain label", 32, 3);
    Label(s, "Shadow", 0, 190, "Shadow effect", 34, 3)->SetEffect(Gfx::TextEffect::Shadow, Color{0, 0, 0, 0.9f}, 3);
    UILabel* outline = Label(s, "Outline", 0, 140, "Outline effect", 34, 3, Color::Bytes(255, 236, 180));
    outline->SetEffect(Gfx::TextEffect::Outline, Color::Bytes(120, 40, 20), 2);
    UILabel* gradient = Label(s, "Gradient", 0, 85, "Gradient", 46, 3);
    gradient->SetGradient(true, Color::Bytes(255, 240, 140), Color::Bytes(230, 120, 40));
    gradient->SetEffect(Gfx::TextEffect::Shadow, Color{0, 0, 0, 0.8f}, 2);
    Label(s, "Tags", 0, 30, "[ff6060]Red[-], [60e070]green[-] and [b]bold[/b] text", 30, 3);
    Label(s, "Mixed", 0, -20, "Palace 宫廷 Court · 皇后 Queen", 34, 3, Color::Bytes(250, 230, 200));
    UILabel* wrapped = Label(s, "Wrapped", 0, -100,
                             "A long line wraps at the label's width and keeps 中文 characters and English words whole.",
                             26, 3, Color::Bytes(210, 220, 235));
    // In a section 480 wide this leaves 30 units free on either side.
    wrapped->SetWrapWidth(420);
    wrapped->SetAlignment(Gfx::TextAlign::Center);
    UILabel* right = Label(s, "Right", 0, -175, "Right aligned →\nsecond line", 24, 3, Color::Bytes(200, 200, 200));
    right->SetWrapWidth(420);
    right->SetAlignment(Gfx::TextAlign::Right);
    UILabel* typed = Label(s, "Typewriter", 0, -260, "The typewriter shows this text a letter at a time; a tap finishes it.",
                           26, 3, Color::Bytes(240, 240, 200));
    typed->SetWrapWidth(420);
    auto* writer = typed->Object().AddComponent<UITypewriter>();
    // The text has 69 characters, so at this rate it takes a little under three seconds to appear.
    writer->mCharsPerSecond = 24;
    // Left at size 0, so its box is the label's rectangle and the tap area follows the text's box.
    typed->Object().AddComponent<UICollider>();
    // Looks the typewriter up on each click instead of keeping a pointer, so it does nothing when
    // there is none. The first tap during typing completes the text, and a tap after that starts
    // it again.
    struct FinishOnTap : public Component, public UIEventHandler {
        void OnClick() override {
            if (auto* w = Object().GetComponent<UITypewriter>()) {
                if (w->IsActive()) {
                    w->Finish();
                } else {
                    w->Restart();
                }
            }
        }
    };
    typed->Object().AddComponent<FinishOnTap>();
}

void BuildLists(SceneObject* root) {
    SceneObject* s = Section(root, "Lists", 520, 100, 480, 700, 2, "Scroll view, grid and table");
    UILabel* status = StatusLabel(s, -220, -320, "Drag the cards to scroll");
    std::weak_ptr<Component> statusRef = status->weak_from_this();

    SceneObject* scroll = Node(s, "Scroll", -20, 70);
    auto* panel = scroll->AddComponent<UIPanel>();
    // Panel depths are compared with other panels, not with widgets: 3 puts the cards over this
    // section's panel at 2 and below the board's at 4.
    panel->mDepth = 3;
    // The cards need a panel of their own because the clip applies to a whole panel; on the
    // section's panel it would cut off the status line, the bar and the table too.
    panel->SetClipRegion(0, 0, 400, 400);
    SceneObject* grid = Node(scroll, "Grid", -100, 110);
    auto* layout = grid->AddComponent<UIGrid>();
    layout->mCellWidth = 200;
    layout->mCellHeight = 240;
    // Two cells of 200 fill the clip's width of 400. The ten cards make five lines of 240, 1200
    // units in all against a window of 400, so there is something to scroll.
    layout->mMaxPerLine = 2;
    const std::vector<std::string> cards = {"KingCard",   "QueenCard",  "DowagerCard", "PrinceCard", "DukeCard",
                                            "BaronCard",  "GeneralCard", "EunuchCard", "MaidCard",   "PhysicianCard"};
    for (size_t i = 0; i < cards.size(); ++i) {
        // All cards start at the same point; the grid spreads them in the Reposition call after
        // the loop.
        SceneObject* card = Node(grid, "Card" + std::to_string(i), 0, 0);
        Sprite(card, 156, 221, "Texture/card/card_m_" + cards[i], Color::White(), 1);
        auto* button = card->AddComponent<UIButton>();
        card->AddComponent<UIDragScrollView>();
        // Drops the last four letters, so "KingCard" becomes "King". Each entry in the list has to
        // end in "Card" for this to give a proper name.
        const std::string name = cards[i].substr(0, cards[i].size() - 4);
        button->mOnClick.Add([statusRef, name] {
            if (auto c = statusRef.lock()) {
                static_cast<UILabel*>(c.get())->SetText("Card: " + name);
            }
        });
    }
    // Called once all cards exist, since it can only place the children that the grid has by then.
    layout->Reposition();
    auto* view = scroll->AddComponent<UIScrollView>();
    view->mMovement = UIScrollView::Movement::Vertical;

    // The window covers x -220 to 180 in the section, so a bar 16 wide centred at 205 stands 17
    // units to its right. It shares the window's y and its height of 400.
    SceneObject* bar = Node(s, "ScrollBar", 205, 70);
    Sprite(bar, 16, 400, "", Color::Bytes(30, 34, 44), 3);
    SceneObject* thumb = Node(bar, "Thumb", 0, 0);
    Sprite(thumb, 16, 100, "", Color::Bytes(150, 170, 210), 4);
    auto* scrollBar = bar->AddComponent<UIScrollBar>();
    scrollBar->mForeground = thumb->Weak();
    scrollBar->mDirection = UIProgressBar::Direction::TopToBottom;
    view->mVerticalScrollBar = bar->Weak();
    // Comes last, when the cards have their places and the bar is attached, so the starting
    // position is taken from the finished content.
    view->ResetPosition();

    // A table: cells as wide as their column's widest label.
    SceneObject* table = Node(s, "Table", -210, -160);
    auto* tableLayout = table->AddComponent<UITable>();
    tableLayout->mColumns = 3;
    tableLayout->mPaddingX = 8;
    tableLayout->mPaddingY = 4;
    // Listed line by line to match the three columns. The first three entries are the headings,
    // which is why the loop tests for an index below 3; another number of columns needs both
    // changed.
    const std::vector<std::string> cells = {"Rank", "Name", "Score", "1", "皇后 Queen", "2,400", "2", "Duke", "980"};
    for (size_t i = 0; i < cells.size(); ++i) {
        SceneObject* cell = Node(table, "Cell" + std::to_string(i), 0, 0);
        auto* l = cell->AddComponent<UILabel>();
        l->SetFontSize(i < 3 ? 24 : 26);
        l->SetText(cells[i]);
        l->mDepth = 4;
        l->mColor = i < 3 ? Color::Bytes(240, 220, 160) : Color::White();
    }
    // Needs the texts and font sizes in place, because the column widths come from the labels.
    tableLayout->Reposition();
}

void BuildBoard(SceneObject* root) {
    SceneObject* s = Section(root, "Board", 0, -390, 1520, 250, 4, "");
    // Section makes a title band every time, and the board has no title, so the band is switched
    // off. The lookup depends on the name that Section gives it.
    s->FindChild("TitleBand")->SetActive(false);
    UILabel* status = StatusLabel(s, -740, -100, "Drag a card from the hand to the table");
    std::weak_ptr<Component> statusRef = status->weak_from_this();

    auto zone = [&](const std::string& name, float x, const std::string& title) {
        SceneObject* z = Node(s, name, x, 10);
        Sprite(z, 330, 180, "", Color::Bytes(30, 60, 50), 2);
        Label(z, "Title", 0, 75, title, 22, 3, Color::Bytes(190, 230, 200));
        // Cards go into a child node of their own, so the children counted when lining up are
        // cards and do not include the zone's title.
        SceneObject* cards = Node(z, "Cards", 0, -12);
        auto* container = z->AddComponent<UIDragDropContainer>();
        container->mReparentTarget = cards->Weak();
        // With no size of its own it takes the rectangle of the zone's sprite, so the whole 330 by
        // 180 area accepts a drop.
        z->AddComponent<UICollider>();
        std::weak_ptr<Component> containerRef = container->weak_from_this();
        container->mOnDrop.Add([containerRef, statusRef, title] {
            auto c = containerRef.lock();
            auto st = statusRef.lock();
            if (!c || !st) {
                return;
            }
            auto* box = static_cast<UIDragDropContainer*>(c.get());
            SceneObject* dropped = box->LastDropped();
            SceneObject* into = box->Target();
            // Cards line up in their zone.
            size_t i = 0;
            for (SceneObject* card : into->Children()) {
                // Places go -100, 0, 100 in child order. Cards 90 wide are left 10 units apart,
                // and three of them reach from -145 to 145, inside the zone's 165 on either side.
                card->SetLocalPosition(Vec3{-100.0f + 100.0f * static_cast<float>(i++), 0, 0});
            }
            static_cast<UILabel*>(st.get())->SetText(
                (dropped != nullptr ? dropped->Name() : std::string("?")) + " dropped on " + title);
        });
        // Returns the node that holds the cards, not the zone, so the caller can add cards where
        // dropped ones also end up.
        return cards;
    };
    SceneObject* hand = zone("Hand", -560, "Hand");
    zone("Table", -200, "Table");
    const std::vector<std::string> cards = {"QueenCard", "GeneralCard"};
    for (size_t i = 0; i < cards.size(); ++i) {
        // Gives the names "CardA" and "CardB", which the status line shows after a drop. The
        // positions follow the same spacing as the drop handler, so a card returned to the hand
        // lines up as at the start.
        SceneObject* card = Node(hand, "Card" + std::string(1, static_cast<char>('A' + i)), -100.0f + 100.0f * i, 0);
        Sprite(card, 90, 128, "Texture/Card/SmallIcon/card_m_" + cards[i], Color::White(), 5);
        card->AddComponent<UIDragDropItem>();
    }

    // Tweens and a picture effect, each running for ever.
    const float y = 20;
    SceneObject* spin = Node(s, "Spin", 40, y);
    Sprite(spin, 110, 110, "Texture/CardDisplay/CardAttributes/card_cat_MilitaryCat", Color::White(), 3);
    auto* rotate = spin->AddComponent<TweenRotation>();
    rotate->mFrom = 0;
    // A full turn ends at the angle it began with, so the loop restarts without a visible jump.
    // The default linear easing keeps the speed even across that point.
    rotate->mTo = -360;
    rotate->mDuration = 4;
    rotate->mStyle = UITweenStyle::Loop;
    // The captions beside these samples are children of the section, not of the moving object; as
    // children they would turn, scale and fade along with it.
    Label(s, "SpinName", 40, -85, "rotation", 22, 3);

    SceneObject* pulse = Node(s, "Pulse", 180, y);
    Sprite(pulse, 100, 100, "Texture/CardDisplay/CardFrames/icon_rarity_SSR", Color::White(), 3);
    auto* scale = pulse->AddComponent<TweenScale>();
    scale->mFrom = Vec3{0.8f, 0.8f, 1};
    scale->mTo = Vec3{1.15f, 1.15f, 1};
    // The time for one direction, so growing and shrinking again takes 1.6 seconds.
    scale->mDuration = 0.8f;
    scale->mEase = UIEase::EaseInOut;
    scale->mStyle = UITweenStyle::PingPong;
    Label(s, "PulseName", 180, -85, "scale", 22, 3);

    SceneObject* fade = Node(s, "Fade", 320, y);
    Sprite(fade, 100, 100, "Texture/UserIcon/usericon_3", Color::White(), 3);
    auto* alpha = fade->AddComponent<TweenAlpha>();
    alpha->mFrom = 1;
    alpha->mTo = 0.15f;
    alpha->mDuration = 1.2f;
    alpha->mStyle = UITweenStyle::PingPong;
    Label(s, "FadeName", 320, -85, "alpha", 22, 3);

    SceneObject* tint = Node(s, "Tint", 460, y);
    Sprite(tint, 100, 100, "Texture/Item/item_3", Color::White(), 3);
    auto* colour = tint->AddComponent<TweenColor>();
    colour->mFrom = Color::White();
    colour->mTo = Color::Bytes(120, 200, 255);
    colour->mDuration = 1.0f;
    colour->mStyle = UITweenStyle::PingPong;
    Label(s, "TintName", 460, -85, "colour", 22, 3);

    SceneObject* move = Node(s, "Move", 590, y);
    Sprite(move, 40, 40, "", Color::Bytes(240, 190, 70), 3);
    auto* position = move->AddComponent<TweenPosition>();
    // Both ends are whole positions and so repeat the node's x of 590. With y at 20 the square
    // travels between -20 and 60.
    position->mFrom = Vec3{590, y - 40, 0};
    position->mTo = Vec3{590, y + 40, 0};
    position->mDuration = 1.0f;
    position->mEase = UIEase::BounceOut;
    position->mStyle = UITweenStyle::PingPong;
    Label(s, "MoveName", 590, -85, "position", 22, 3);

    SceneObject* effect = Node(s, "Effect", 690, y);
    // This component is itself the widget and brings its picture, size and depth, so the node gets
    // no sprite.
    auto* picture = effect->AddComponent<UIPictureEffect>();
    picture->SetSize(90, 90);
    picture->mPicture = "Texture/emoji/emoji_5";
    picture->mDepth = 3;
    picture->mStartScale = 0.6f;
    picture->mEndScale = 1.2f;
    picture->mStartAlpha = 1.0f;
    picture->mEndAlpha = 0.2f;
    picture->mDuration = 1.5f;
    picture->mLoop = true;
    picture->mMirror = true;
    Label(s, "EffectName", 690, -85, "effect", 22, 3);
}

} // namespace

SceneObject* WidgetGallery::Build(Runtime& runtime) {
    SceneObject* root = runtime.CreateObject("Gallery");
    // Keeps the default depth of 0, below the panels of all sections, so the background stays
    // behind them whatever the order of building.
    root->AddComponent<UIPanel>();
    // The sections span 1560 units; narrower windows (4:3 is 1440 wide) shrink the whole gallery.
    root->AddComponent<UIScreenFit>()->mDesignWidth = 1600;
    SceneObject* back = Node(root, "Background", 0, 0);
    // Made much larger than the design width so that it also fills wide windows. The depth of -10
    // keeps it under the title, which shares the root's panel.
    auto* backSprite = Sprite(back, 2600, 1400, "", Color::Bytes(26, 30, 40), -10);
    (void)backSprite;
    UILabel* title = Label(root, "Title", 0, 495, "Palace Court widget gallery", 46, 1);
    title->SetGradient(true, Color::Bytes(255, 244, 200), Color::Bytes(230, 170, 60));
    title->SetEffect(Gfx::TextEffect::Outline, Color::Bytes(60, 30, 10), 2);
    BuildControls(root);
    BuildLabels(root);
    BuildLists(root);
    BuildBoard(root);
    return root;
}

void WidgetGallery::Register(Runtime& runtime) {
    // The loader captures nothing and works on the runtime it is handed, so each load builds a
    // fresh gallery. The root that Build returns is not needed here.
    runtime.Scenes().RegisterScene(BUILD_INDEX, SCENE_NAME, [](Runtime& rt) { Build(rt); });
}

} // namespace Platform::UI
