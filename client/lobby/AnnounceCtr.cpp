/*
 * Turns a JSON text into a board of announcement tabs. Announce::Parse checks the whole text and
 * builds plain entries, and ShowAnnounce then makes an index button and a scrolling body for each,
 * with the first one visible. GenerateBody stacks pictures, texts and buttons downwards, using the
 * container and offsets that GenerateAnnounce resets beforehand, and settles styles from body to
 * paragraph to line. Buttons in the text name operations, which are found in a registry keyed by
 * class and method. Errors in loading, parsing or building are thrown up to Start, which logs and
 * reports them.
 */
#include "client/lobby/AnnounceCtr.h"

#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/foundation/LoadCtr.h"
#include "client/lobby/LobbyUi.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using Json = nlohmann::json;
using Platform::SceneObject;

namespace Announce {

namespace {

// A member of the given kind, or an error naming it; absent and null members give nothing.
const Json* Member(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || object[key].is_null())
        return nullptr;
    // The pointer leads into the given object, so it is good only as long as the parsed document
    // lives. The kind is tested by the callers, through Expect.
    return &object[key];
}

void Expect(bool ok, const std::string& what) {
    // The file name is put in front so that the log line written by Start names its source, as in
    // "Activity.txt: data is not a list".
    if (!ok)
        throw std::runtime_error("Activity.txt: " + what);
}

std::optional<std::string> OptionalText(const Json& object, const char* key) {
    const Json* value = Member(object, key);
    // A missing or null text gives nullopt, but an empty text stays a value. KindOf relies on the
    // difference: a button with an empty caption is still a button.
    if (!value)
        return std::nullopt;
    Expect(value->is_string(), std::string(key) + " is not a text");
    return value->get<std::string>();
}

int Integer(const Json& object, const char* key, int absent) {
    // Absent and null differ: with a default of 50, a missing size gives 50 and a null size gives
    // 0, which CreateStyle reads as "take the enclosing size".
    if (!object.is_object() || !object.contains(key))
        return absent;
    const Json& value = object[key];
    if (value.is_null())
        return 0;
    Expect(value.is_number(), std::string(key) + " is not a number");
    // Going through double accepts whole numbers and fractions alike; the cast cuts towards zero,
    // so 32.9 becomes 32.
    return static_cast<int>(value.get<double>());
}

// A style field: absent gives the default, null unsets it.
std::optional<std::string> StyleText(const Json& object, const char* key, const char* fallback) {
    if (!object.is_object() || !object.contains(key))
        return std::string(fallback);
    if (object[key].is_null())
        return std::nullopt;
    Expect(object[key].is_string(), std::string(key) + " is not a text");
    return object[key].get<std::string>();
}

const Json& Object(const Json& parent, const char* key) {
    // The shared empty object lets callers look up nested keys without testing for absence. It is
    // static because a reference to it is returned.
    static const Json empty = Json::object();
    const Json* value = Member(parent, key);
    if (!value)
        return empty;
    Expect(value->is_object(), std::string(key) + " is not an object");
    return *value;
}

const Json& Array(const Json& parent, const char* key) {
    // A missing list acts as an empty one, so loops over it run zero times.
    static const Json empty = Json::array();
    const Json* value = Member(parent, key);
    if (!value)
        return empty;
    Expect(value->is_array(), std::string(key) + " is not a list");
    return *value;
}

Style ReadStyle(const Json& parent) {
    // A field left out gets the default named here and does not inherit; only null inherits. Under
    // a red paragraph, a line without a color is drawn in 0xffffff, while one with a null color
    // turns red. A missing style object counts as all fields left out.
    const Json& object = Object(parent, "style");
    Style style;
    style.font = StyleText(object, "font", "syht");
    style.color = StyleText(object, "color", "0xffffff");
    style.size = Integer(object, "size", 50);
    style.type = StyleText(object, "type", "normal");
    style.align = StyleText(object, "align", "left");
    return style;
}

Picture ReadPicture(const Json& parent) {
    // A url that is not a text is treated like an absent one, without an error, whereas a height
    // or width of the wrong kind throws.
    const Json& object = Object(parent, "img");
    Picture picture;
    // An empty url still makes the paragraph a picture; only an absent one does not.
    if (object.contains("url") && object["url"].is_string())
        picture.url = object["url"].get<std::string>();
    picture.height = Integer(object, "height", 0);
    picture.width = Integer(object, "width", 0);
    return picture;
}

std::map<std::string, Operation>& Operations() {
    // A static inside the function is built on first use, so registrations that run while other
    // globals are still being constructed find the map ready.
    static std::map<std::string, Operation> operations;
    return operations;
}

} // namespace

Paragraph::Kind Paragraph::KindOf() const {
    // The first match wins and the rest of the paragraph is not drawn: one with both a url and a
    // button appears as a picture alone.
    if (img.url)
        return Kind::Picture;
    if (!texts.empty())
        return Kind::Texts;
    if (btn.text)
        return Kind::Button;
    return Kind::Nothing;
}

Set Parse(const std::string& text) {
    // Exceptions are off here, so broken text comes back as a discarded value and is turned into
    // the same kind of error as the other checks.
    const Json root = Json::parse(text, nullptr, false);
    Expect(!root.is_discarded(), "the text is not JSON");
    Expect(root.is_object(), "the file is not one JSON object");
    Set set;
    // A missing list gives a board without tabs, not an error. One wrong member anywhere below
    // throws, so the caller gets the complete set or none of it.
    for (const Json& item : Array(root, "data")) {
        Expect(item.is_object(), "an announcement is not an object");
        Entry entry;
        entry.title = OptionalText(item, "title").value_or("");
        entry.img = ReadPicture(item);
        const Json& body = Object(item, "body");
        entry.body.style = ReadStyle(body);
        for (const Json& p : Array(body, "p")) {
            Expect(p.is_object(), "a paragraph is not an object");
            Paragraph paragraph;
            paragraph.style = ReadStyle(p);
            paragraph.img = ReadPicture(p);
            for (const Json& line : Array(p, "texts")) {
                Expect(line.is_object(), "a text line is not an object");
                // A line without a text is kept and later drawn as an empty label, so it still
                // takes part in the vertical spacing.
                paragraph.texts.push_back({OptionalText(line, "text"), ReadStyle(line)});
            }
            const Json& btn = Object(p, "btn");
            paragraph.btn.text = OptionalText(btn, "text");
            paragraph.btn.style = ReadStyle(btn);
            const Json& function = Object(btn, "function");
            // Left optional because its absence has a meaning: GenerateBody then treats the
            // function as one without a target object.
            paragraph.btn.function.gameObject = OptionalText(function, "gameObject");
            paragraph.btn.function.className = OptionalText(function, "className").value_or("");
            paragraph.btn.function.methodName = OptionalText(function, "methodName").value_or("");
            entry.body.p.push_back(std::move(paragraph));
        }
        set.data.push_back(std::move(entry));
    }
    return set;
}

Resolved FromStyle(const Style& style) {
    // The body's own style has nothing to inherit from: its unset fields keep the defaults.
    return CreateStyle(Resolved{}, style);
}

Resolved CreateStyle(const Resolved& enclosing, const Style& style) {
    Resolved resolved;
    // A set field wins and an unset one is taken from the enclosing style. Size has no unset form,
    // so zero or less plays that part: with 50 outside, 0 gives 50 and 36 gives 36.
    resolved.font = style.font.value_or(enclosing.font);
    resolved.color = style.color.value_or(enclosing.color);
    resolved.size = style.size > 0 ? style.size : enclosing.size;
    resolved.type = style.type.value_or(enclosing.type);
    resolved.align = style.align.value_or(enclosing.align);
    return resolved;
}

std::string SetTextType(const std::string& text, const std::string& type) {
    // Types other than these two, "normal" among them, leave the text without tags.
    if (type == "italic")
        return "[i]" + text + "[/i]";
    if (type == "bold")
        return "[b]" + text + "[/b]";
    return text;
}

std::string LabelText(const std::string& text, const Resolved& style) {
    // Cuts the first two characters, the "0x" of the colour, so bold "Hi" in 0xffffff becomes
    // [ffffff][b]Hi[/b]. The length test is needed because substr throws when the start lies past
    // the end.
    const std::string colour = style.color.size() >= 2 ? style.color.substr(2) : std::string();
    return "[" + colour + "]" + SetTextType(text, style.type);
}

void RegisterOperation(const std::string& className, const std::string& methodName, Operation operation) {
    // The key is the two names joined by a dot, such as "AnnounceCtr.CloseBoard". Registering the
    // same pair again replaces the earlier operation.
    Operations()[className + "." + methodName] = std::move(operation);
}

const Operation* FindOperation(const std::string& className, const std::string& methodName) {
    // The pointer leads into the map. Adding other operations does not move it, but registering
    // the same name again changes what it points to.
    auto found = Operations().find(className + "." + methodName);
    return found == Operations().end() ? nullptr : &found->second;
}

} // namespace Announce

namespace {

using namespace LobbyUi;

bool Blank(const std::optional<std::string>& text) {
    if (!text)
        return true;
    // Bytes are read as unsigned because isspace is undefined for negative values, which the bytes
    // of non-ASCII text could otherwise be.
    for (unsigned char c : *text) {
        if (!std::isspace(c))
            return false;
    }
    return true;
}

void ApplyPicture(SceneObject* target, const std::string& path, bool builtInOnly) {
    std::shared_ptr<LoadCtr> loader = LoadCtr::Instance();
    // The flag puts the built-in sprite first but does not rule out the rest: if no such sprite
    // exists, the external picture is loaded as in the other case.
    if (builtInOnly) {
        if (auto sprite = loader->LoadSpriteAsset(path)) {
            LoadCtr::ApplySprite(*target, *sprite);
            return;
        }
    }
    LoadCtr::ApplySprite(*target, loader->CreateSpriteFromExternalResources(path, "", true));
}

struct RegisterBoardOperations {
    // The constructor of the global object below does the registering, so both operations are
    // known before any board is built.
    RegisterBoardOperations() {
        Announce::RegisterOperation("AnnounceCtr", "TestFunction",
                                    [](SceneObject*) { AnnounceCtr::TestFunction(); });
        Announce::RegisterOperation("AnnounceCtr", "CloseBoard", [](SceneObject* target) {
            AnnounceCtr* board = nullptr;
            if (target)
                board = target->GetComponent<AnnounceCtr>();
            // A call without a target, or with one that carries no board, falls back to the board
            // found in the running scene. If there is none, nothing happens.
            if (!board) {
                if (Platform::Runtime* runtime = Platform::Runtime::Current())
                    board = runtime->FindComponent<AnnounceCtr>();
            }
            if (board)
                board->CloseBoard();
        });
    }
} gRegisterBoardOperations;

} // namespace

PALACE_REGISTER_COMPONENT(AnnounceCtr, "AnnounceCtr")

AnnounceCtr* AnnounceCtr::Create(SceneObject* parent) {
    SceneObject* board = Node(parent, "AnnounceBoard", 0, 0);
    Rect(board, 1420, 900, Palette::PanelEdge, BASE_DEPTH - 4);
    board->AddComponent<Platform::UI::UICollider>()->mWidth = 1420;
    board->GetComponent<Platform::UI::UICollider>()->mHeight = 900;
    SceneObject* face = Node(board, "Face", 0, 0);
    // The face is 10 units smaller than the board both ways and one depth step above it, which
    // leaves a rim of 5 units in the edge colour.
    Rect(face, 1410, 890, Palette::Panel, BASE_DEPTH - 3);
    SceneObject* bodyFrame = Node(board, "BodyFrame", 0, -70);
    Rect(bodyFrame, 1360, 640, Palette::Field, BASE_DEPTH - 2);
    // The click action is empty for now because the controller it has to call does not exist yet;
    // it is added at the end of this function.
    Button(board, "Close", 640, 400, 90, 70, "X", {}, BASE_DEPTH + 3, Palette::Crimson);
    SceneObject* indexSet = Node(board, "IndexSet", 0, 0);
    SceneObject* bodySet = Node(board, "BodySet", 0, 0);
    SceneObject* samples = Node(board, "UISample", 0, 0);
    // The names of the objects under UISample are the fonts a style may ask for. GenerateBody
    // compares against them, so another font needs another sample here.
    Platform::UI::UILabel* sample = Text(samples, "syht", 0, 0, "", 30, 0);
    sample->SetFont("syht");
    samples->SetActive(false);
    auto* controller = board->AddComponent<AnnounceCtr>();
    controller->AnnounceBoard = board;
    controller->IndexSet = indexSet;
    controller->BodySet = bodySet;
    controller->UISample = samples;
    board->FindChild("Close")->GetComponent<Platform::UI::UIButton>()->mOnClick.Add(
        [controller] { controller->CloseBoard(); });
    return controller;
}

void AnnounceCtr::Start() {
    try {
        // A failure halfway leaves the tabs built so far in place; there is no rollback.
        ShowAnnounce();
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string("The announcement board could not be built: ") + failure.what());
        if (mOnError)
            mOnError(failure.what());
    }
}

void AnnounceCtr::ShowAnnounce() {
    // The old content goes first, so a failed load or parse leaves an empty board rather than the
    // earlier announcements.
    for (SceneObject* set : {IndexSet, BodySet}) {
        for (SceneObject* child : set->Children())
            child->Destroy();
    }
    mIndexOn.clear();
    // A text set in mFileText takes the place of the file, which is then not read.
    std::optional<std::string> text = mFileText;
    if (!text)
        text = LoadCtr::Instance()->LoadTextFile(GeneratePath("Activity.txt"), true);
    if (!text)
        throw std::runtime_error("Texture/AnnounceBoard/Activity.txt is missing");
    QVLogger::InfoFormat("announceText: {0}", *text);
    mAnnounceBoard = Announce::Parse(*text);
    for (std::size_t i = 0; i < mAnnounceBoard.data.size(); ++i) {
        const int index = static_cast<int>(i);
        // Buttons start at x = -565 and step by 328, giving -565, -237, 91 and 419 for the first
        // four. At 300 wide they leave gaps of 28. The object's name is the index, which
        // OnIndexClick searches for.
        SceneObject* button =
            Node(IndexSet, std::to_string(index), static_cast<float>(index * 328 - 565), 285);
        Rect(button, 300, 80, Palette::Plum, BASE_DEPTH + 1);
        auto* collider = button->AddComponent<Platform::UI::UICollider>();
        collider->mWidth = 300;
        collider->mHeight = 80;
        auto* press = button->AddComponent<Platform::UI::UIButton>();
        Text(button, "label", 0, 0, mAnnounceBoard.data[i].title, 32, BASE_DEPTH + 2, Palette::Ivory);
        ApplyPicture(button, GeneratePath(index == 0 ? "On" : "Off"), false);
        // Kept in the same order as the entries, so a position in this list is also the tab's
        // index.
        mIndexOn.push_back(index == 0);
        // Bodies are built up front, hidden ones included, so a faulty later tab makes the build
        // fail at once and switching tabs only changes visibility.
        SceneObject* body = GenerateAnnounce(mAnnounceBoard.data[i], index);
        if (index != 0)
            body->SetActive(false);
        // The index is captured by value; each button must keep its own number after the loop has
        // moved on.
        press->mOnClick.Add([this, index] { OnIndexClick(index); });
    }
}

SceneObject* AnnounceCtr::GenerateAnnounce(const Announce::Entry& entry, int index) {
    // Named by index so that OnIndexClick can find the body and ShownBody can turn the name back
    // into a number.
    SceneObject* body = Node(BodySet, std::to_string(index), 0, 0);
    SceneObject* scroll = Node(body, "scroll_view", 0, -70);
    auto* panel = scroll->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = BASE_DEPTH + 5;
    panel->SetClipRegion(0, 0, 1340, 620);
    auto* view = scroll->AddComponent<Platform::UI::UIScrollView>();
    view->mMovement = Platform::UI::UIScrollView::Movement::Vertical;
    // The container's top edge is the body's top; paragraphs go down from it.
    uigrid = Node(scroll, "uigrid", 0, 290);
    // These members are shared with GenerateBody and must be reset for each entry, or the second
    // body would start below the end of the first.
    yOffset = 0;
    xOffset = 0;
    GenerateBody(entry.body);
    return body;
}

void AnnounceCtr::GenerateBody(const Announce::Body& body) {
    const Announce::Resolved base = Announce::FromStyle(body.style);
    // yOffset marks the top of the next piece and falls as pieces are added. Each piece is centred
    // half its height below that mark: from 0, a height of 200 puts the centre at -100 and the
    // next top at -200 less lineAdditionHeight.
    for (const Announce::Paragraph& paragraph : body.p) {
        switch (paragraph.KindOf()) {
        case Announce::Paragraph::Kind::Picture: {
            const int height = paragraph.img.height;
            SceneObject* picture = Node(uigrid, "picture", 0, static_cast<float>(yOffset - height / 2));
            auto* sprite = Rect(picture, static_cast<float>(paragraph.img.width), static_cast<float>(height),
                                Platform::Gfx::Color::White(), 1);
            (void)sprite;
            // The url can be dereferenced because KindOf returns Picture only when it is set.
            ApplyPicture(picture, GeneratePath(*paragraph.img.url + ".png"), false);
            yOffset -= height + lineAdditionHeight;
            break;
        }
        case Announce::Paragraph::Kind::Texts: {
            // Styles settle in two stages, body into paragraph and then paragraph into line, so a
            // null field in a line can reach as far as the body's value.
            const Announce::Resolved paragraphStyle = Announce::CreateStyle(base, paragraph.style);
            for (std::size_t k = 0; k < paragraph.texts.size(); ++k) {
                const Announce::Text& line = paragraph.texts[k];
                const Announce::Resolved style = Announce::CreateStyle(paragraphStyle, line.style);
                SceneObject* object = Node(uigrid, "text" + std::to_string(k), 0, 0);
                auto* label = object->AddComponent<Platform::UI::UILabel>();
                label->mDepth = 2;
                label->SetReadTags(true);
                label->SetWrapWidth(1260);
                label->mWidth = 1260;
                // A font without a sample of that name is skipped silently, and the label keeps
                // the font it was created with.
                for (SceneObject* sample : UISample->Children()) {
                    if (sample->Name() == style.font) {
                        label->SetFont(style.font);
                        break;
                    }
                }
                label->SetText(Announce::LabelText(line.text.value_or(""), style));
                label->SetFontSize(style.size);
                if (style.align == "left")
                    label->SetAlignment(Platform::Gfx::TextAlign::Left);
                else if (style.align == "center")
                    label->SetAlignment(Platform::Gfx::TextAlign::Center);
                else if (style.align == "right")
                    label->SetAlignment(Platform::Gfx::TextAlign::Right);
                // The height is known only once text, font, size and wrap width are set, which is
                // why the object is created at 0, 0 and moved afterwards.
                const int height = static_cast<int>(label->MeasuredHeight());
                object->SetLocalPosition({0, static_cast<float>(yOffset - height / 2), 0});
                yOffset -= lineAdditionHeight + height;
            }
            break;
        }
        case Announce::Paragraph::Kind::Button: {
            // The button's style is settled directly against the body's; the style of the
            // paragraph around it plays no part.
            const Announce::Resolved style = Announce::CreateStyle(base, paragraph.btn.style);
            const int height = 90;
            QVLogger::InfoFormat("buttonHeight {0}", height);
            SceneObject* button = Node(uigrid, "AnnounceButton", static_cast<float>(xOffset),
                                       static_cast<float>(yOffset - height / 2));
            SceneObject* face = Node(button, "sprite", 0, 0);
            Rect(face, 420, static_cast<float>(height), Palette::Crimson, 3);
            auto* collider = face->AddComponent<Platform::UI::UICollider>();
            collider->mWidth = 420;
            collider->mHeight = static_cast<float>(height);
            auto* press = face->AddComponent<Platform::UI::UIButton>();
            SceneObject* labelObject = Node(button, "label", 0, 0);
            auto* label = labelObject->AddComponent<Platform::UI::UILabel>();
            label->SetReadTags(true);
            label->mDepth = 4;
            label->SetFontSize(style.size);
            // Adds only the italic or bold tags. Unlike the text lines, the button's caption gets
            // no colour tag from its style.
            label->SetText(Announce::SetTextType(*paragraph.btn.text, style.type));

            const Announce::ButtonFunction& function = paragraph.btn.function;
            // A missing, empty or all-space object name selects a call without a target.
            if (Blank(function.gameObject)) {
                // Static calls are looked up on each click: a later registration still serves.
                const std::string className = function.className;
                const std::string methodName = function.methodName;
                // The click handler uses this, so it carries a weak reference as well and returns
                // early if the board has been destroyed by then.
                std::weak_ptr<Platform::Component> alive = weak_from_this();
                press->mOnClick.Add([this, alive, className, methodName] {
                    if (!alive.lock())
                        return;
                    const Announce::Operation* operation = Announce::FindOperation(className, methodName);
                    if (!operation) {
                        const std::string text =
                            "The operation " + className + "." + methodName + " is not found";
                        QVLogger::Error(text);
                        if (mOnError)
                            mOnError(text);
                        return;
                    }
                    (*operation)(nullptr);
                });
            } else {
                // A named target is resolved while the board is being built. If the object, its
                // component or the operation is missing, the throw ends the build, whereas the
                // branch above reports an unknown operation only on the click.
                SceneObject* target = GetRuntime().FindByName(*function.gameObject);
                if (!target || !target->GetComponent(function.className))
                    throw std::runtime_error("The object " + *function.gameObject + " with " +
                                             function.className + " is not found");
                const Announce::Operation* operation =
                    Announce::FindOperation(function.className, function.methodName);
                if (!operation)
                    throw std::runtime_error("The operation " + function.className + "." +
                                             function.methodName + " is not found");
                // The operation is copied, so registering it again later does not change this
                // button. The target is held weakly, and once it is destroyed a click does
                // nothing.
                const Announce::Operation call = *operation;
                std::weak_ptr<SceneObject> targetRef = target->Weak();
                press->mOnClick.Add([call, targetRef] {
                    if (auto live = targetRef.lock())
                        call(live.get());
                });
            }
            yOffset -= height + lineAdditionHeight;
            break;
        }
        case Announce::Paragraph::Kind::Nothing:
            break;
        }
    }
}

void AnnounceCtr::DisableAll() {
    for (SceneObject* body : BodySet->Children())
        body->SetActive(false);
    for (SceneObject* button : IndexSet->Children()) {
        // Objects already marked for destruction can still be listed among the children after a
        // rebuild, so they are passed over.
        if (button->DestroyPending())
            continue;
        ApplyPicture(button, GeneratePath("Off.png"), false);
    }
    mIndexOn.assign(mIndexOn.size(), false);
}

void AnnounceCtr::OnIndexClick(int index) {
    QVLogger::InfoFormat("IndexCtr OnClick {0}", index);
    // Everything is switched off first and then one tab on, so two bodies are not left visible
    // together. An index with no matching body leaves none shown.
    DisableAll();
    if (SceneObject* button = IndexSet->FindChild(std::to_string(index))) {
        ApplyPicture(button, GeneratePath("On"), true);
        // Puts the button back at the depth it was built with, one step below its label.
        if (auto* sprite = button->GetComponent<Platform::UI::UISprite>())
            sprite->mDepth = BASE_DEPTH + 1;
        if (index >= 0 && static_cast<std::size_t>(index) < mIndexOn.size())
            mIndexOn[static_cast<std::size_t>(index)] = true;
    }
    if (SceneObject* body = BodySet->FindChild(std::to_string(index)))
        body->SetActive(true);
}

void AnnounceCtr::CloseBoard() {
    // The board is hidden, not destroyed, so its tabs and the chosen body are unchanged if it is
    // activated again.
    if (AnnounceBoard)
        AnnounceBoard->SetActive(false);
}

void AnnounceCtr::TestFunction() {
    QVLogger::Info("Test function triggered on announce board");
}

int AnnounceCtr::ShownBody() const {
    for (SceneObject* body : BodySet->Children()) {
        // Tests the body's own flag, so the chosen tab is still reported while the whole board is
        // hidden by CloseBoard. The result is -1 if no body is on.
        if (body->ActiveSelf() && !body->DestroyPending())
            return std::stoi(body->Name());
    }
    return -1;
}

bool AnnounceCtr::IndexIsOn(int index) const {
    // The range test comes first so that an unknown index gives false instead of reading outside
    // the list.
    return index >= 0 && static_cast<std::size_t>(index) < mIndexOn.size() &&
           mIndexOn[static_cast<std::size_t>(index)];
}

} // namespace PalaceClient
