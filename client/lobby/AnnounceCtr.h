#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Component.h"

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace PalaceClient {

// The announcement file (Texture/AnnounceBoard/Activity.txt) as read. An absent field reads as its
// default; a style field given as null (or a size of 0 or less) is unset and takes the enclosing
// style's value.
namespace Announce {

struct Style {
    std::optional<std::string> font = std::string("syht");
    std::optional<std::string> color = std::string("0xffffff");
    int size = 50;
    std::optional<std::string> type = std::string("normal");
    std::optional<std::string> align = std::string("left");
};

struct Picture {
    std::optional<std::string> url; // absent: no picture
    int height = 0;
    int width = 0;
};

struct ButtonFunction {
    std::optional<std::string> gameObject;
    std::string className;
    std::string methodName;
};

struct Button {
    std::optional<std::string> text;
    Style style;
    ButtonFunction function;
};

struct Text {
    std::optional<std::string> text;
    Style style;
};

struct Paragraph {
    Style style;
    std::vector<Text> texts;
    Picture img;
    Button btn;
    enum class Kind { Picture, Texts, Button, Nothing };
    // The one kind a paragraph is, tested in this order.
    Kind KindOf() const;
};

struct Body {
    Style style;
    std::vector<Paragraph> p;
};

struct Entry {
    std::string title;
    Picture img;
    Body body;
};

struct Set {
    std::vector<Entry> data;
};

// Raises std::runtime_error for text that is not a JSON object or a member of the wrong type.
Set Parse(const std::string& text);

// A fully resolved style.
struct Resolved {
    std::string font = "syht";
    std::string color = "0xffffff";
    int size = 50;
    std::string type = "normal";
    std::string align = "left";
};
Resolved FromStyle(const Style& style);
// The style over the enclosing resolved one: unset fields come from the enclosing style.
Resolved CreateStyle(const Resolved& enclosing, const Style& style);
std::string SetTextType(const std::string& text, const std::string& type);
// "[" + the colour without its "0x" + "]" + the typed text (the colour tag is left open).
std::string LabelText(const std::string& text, const Resolved& style);

// The operations a file's button may call: "Class.method" for a static call, and the classes whose
// component on a named scene object a button may call. Anything else is "not found".
using Operation = std::function<void(Platform::SceneObject* target)>;
void RegisterOperation(const std::string& className, const std::string& methodName, Operation operation);
const Operation* FindOperation(const std::string& className, const std::string& methodName);

} // namespace Announce

// The announcement board: index buttons above one visible body at a time, built from the file when
// its view starts. Building errors (a missing or broken file, a button naming an unknown object or
// operation) stop the build and go to mOnError.
class AnnounceCtr : public Platform::Component {
public:
    static constexpr int BASE_DEPTH = 202;
    static constexpr int lineAdditionHeight = 20;
    static constexpr const char* PATH_PREFIX = "Texture/AnnounceBoard/";

    Platform::SceneObject* IndexSet = nullptr;
    Platform::SceneObject* BodySet = nullptr;
    Platform::SceneObject* UISample = nullptr;
    Platform::SceneObject* AnnounceBoard = nullptr;
    Announce::Set mAnnounceBoard;
    int yOffset = 0;
    int xOffset = 0;
    Platform::SceneObject* uigrid = nullptr;
    // Shows an error in the scene's error dialog.
    std::function<void(const std::string&)> mOnError;
    // The file's text; unset: read through the resource loader.
    std::optional<std::string> mFileText;

    // Builds the board's views under `parent` (the template's part) with this controller on it.
    static AnnounceCtr* Create(Platform::SceneObject* parent);

    void ShowAnnounce();
    Platform::SceneObject* GenerateAnnounce(const Announce::Entry& entry, int index);
    void GenerateBody(const Announce::Body& body);
    void DisableAll();
    void CloseBoard();
    static void TestFunction();
    static std::string GeneratePath(const std::string& relativePath) { return PATH_PREFIX + relativePath; }
    // Which body is shown (-1: none), and whether an index button shows the "On" picture.
    int ShownBody() const;
    bool IndexIsOn(int index) const;
    void OnIndexClick(int index);

protected:
    void Start() override;

private:
    std::vector<bool> mIndexOn;
};

} // namespace PalaceClient
