/*
 * Plays a text script of steps against the running app, one fixed-length frame at a time. Parse
 * turns the text into steps, Settings gathers the settings of one section, and Run carries out the
 * steps in order until one fails or a restart is reached. On a restart, Run records the line and
 * returns, so the caller can build a new app and pass that line as `afterLine` to Settings and Run
 * to go on from there. Conditions are polled between frames, and failures leave a screenshot and a
 * printed line.
 */
#include "apps/palace/WalkRunner.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/Runtime.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITestDriver.h"

namespace PalaceApp {

namespace {

// Every frame advances the app by the same 8.33 ms however long it really took, so 120 frames are
// one second of app time on any machine.
constexpr double FRAME_SECONDS = 1.0 / 120.0;

std::string Trim(const std::string& text) {
    // The carriage return is included because getline removes only the newline, and a script with
    // Windows line ends would otherwise keep it in its last word.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The text after the first `count` words of a line.
std::string After(const std::string& line, int count) {
    // Spaces inside the remaining text are kept, which splitting into words would lose: "wait
    // object PopupList/Item 0" with a count of 2 gives "PopupList/Item 0". A line with no text
    // after those words gives an empty string.
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            return {};
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return {};
    }
    return Trim(line.substr(at));
}

// Makes a step usable as a file name: "click-Menu/Play" becomes "click-Menu_Play". A character of
// several bytes becomes several underscores, and the cut at 60 keeps long steps from making
// overlong names.
std::string Safe(const std::string& text) {
    std::string safe;
    for (char c : text) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        safe += plain ? c : '_';
    }
    return safe.substr(0, 60);
}

struct Shape {
    const char* mVerb;
    int mMinWords;
};

// The numbers count the words after the verb and are minimums: "drag" needs a path and two
// coordinates. RunStep reads mWords by index without checking, so a verb that starts using another
// word needs a higher number here.
const Shape SHAPES[] = {{"setting", 2}, {"budget", 1}, {"wait", 2},    {"click", 1},      {"hold", 2},
                        {"drag", 3},    {"type", 2},   {"frames", 1},  {"screenshot", 1}, {"expect", 2},
                        {"print", 0},   {"dump", 0},   {"restart", 0}, {"tap", 2}};

} // namespace

// Steps are appended to the list, and those read before a bad line stay in it when this returns
// false. `error` may be null.
bool WalkRunner::Parse(const std::string& text, std::vector<Step>& steps, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines are counted too, so the number matches what an editor shows and
        // serves as the position for a restart.
        ++number;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        Step step;
        step.mLine = number;
        std::istringstream words(line);
        words >> step.mVerb;
        std::string word;
        while (words >> word)
            step.mWords.push_back(word);
        // For "type Name/Field hello world", mTail is "Name/Field hello world" and mRest is "hello
        // world".
        step.mTail = After(line, 1);
        step.mRest = After(line, 2);
        bool known = false;
        for (const Shape& shape : SHAPES) {
            if (step.mVerb == shape.mVerb) {
                known = static_cast<int>(step.mWords.size()) >= shape.mMinWords;
                break;
            }
        }
        // `known` is tested first because it guarantees that the first word exists.
        if (known && (step.mVerb == "wait" || step.mVerb == "expect")) {
            const std::string& what = step.mWords[0];
            known =
                what == "scene" || what == "object" || what == "text" || what == "gone" || what == "hidden";
        }
        if (!known) {
            if (error)
                *error = "line " + std::to_string(number) + ": the step \"" + line + "\" is not understood";
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

std::map<std::string, std::string> WalkRunner::Settings(const std::vector<Step>& steps, int afterLine) {
    std::map<std::string, std::string> settings;
    for (const Step& step : steps) {
        if (step.mLine <= afterLine)
            continue;
        if (step.mVerb == "restart")
            break;
        if (step.mVerb == "setting")
            settings[step.mWords[0]] = step.mRest;
    }
    return settings;
}

WalkRunner::WalkRunner(Platform::Runtime& runtime, std::filesystem::path screenshots,
                       std::function<void(const std::string&)> print)
    : mRuntime(runtime), mScreenshots(std::move(screenshots)), mPrint(std::move(print)) {}

int WalkRunner::Run(const std::vector<Step>& steps, int afterLine) {
    for (const Step& step : steps) {
        if (step.mLine <= afterLine)
            continue;
        if (step.mVerb == "restart") {
            mRestartLine = step.mLine;
            mPrint("walk: line " + std::to_string(step.mLine) + ": restarting the app");
            return RESTART;
        }
        if (!RunStep(step)) {
            const std::string name =
                "failed-" + std::to_string(step.mLine) + "-" + Safe(step.mVerb + "-" + step.mTail);
            // Its result is not used: the step has failed whether or not a picture could be taken.
            Screenshot(name);
            mPrint("walk: line " + std::to_string(step.mLine) + " failed: " + step.mVerb + " " + step.mTail +
                   " (screenshot " + name + ".png)");
            return FAILED;
        }
    }
    mPrint("walk: every step passed");
    return PASSED;
}

void WalkRunner::Frame() {
    mRuntime.Step(FRAME_SECONDS);
    // The stand-ins answer on their own threads: give them a moment between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The condition is tested before each frame and once more after the last: a budget of 3 allows
// three frames and four tests. A condition that already holds costs no frame.
bool WalkRunner::Wait(const std::function<bool()>& condition) {
    for (int i = 0; i < mBudget; ++i) {
        if (condition())
            return true;
        Frame();
    }
    return condition();
}

bool WalkRunner::ObjectShown(const std::string& path) const {
    Platform::SceneObject* object = mRuntime.Find(path);
    // An object under an inactive parent, or one already marked for destruction, counts as not
    // shown even though Find still returns it.
    return object && object->ActiveInHierarchy() && !object->DestroyPending();
}

// Matches any part of a label, with case: "Play" is found in "Play again". An inactive object
// hides its whole subtree from the search.
bool WalkRunner::TextShown(const std::string& text) const {
    bool found = false;
    std::function<void(Platform::SceneObject*)> visit = [&](Platform::SceneObject* object) {
        if (found || !object->ActiveInHierarchy())
            return;
        if (auto* label = object->GetComponent<Platform::UI::UILabel>()) {
            if (label->Text().find(text) != std::string::npos)
                found = true;
        }
        for (Platform::SceneObject* child : object->Children())
            visit(child);
    };
    for (Platform::SceneObject* root : mRuntime.Roots())
        visit(root);
    return found;
}

bool WalkRunner::Screenshot(const std::string& name) {
    Platform::UI::UISystem* ui = Platform::UI::UISystem::Of(mRuntime);
    if (!ui) {
        mPrint("walk: no window to take " + name + " from");
        return false;
    }
    std::error_code ignored;
    // An error here is not reported on its own; the file then fails to open and `written` stays
    // false.
    std::filesystem::create_directories(mScreenshots, ignored);
    bool written = false;
    const std::filesystem::path file = mScreenshots / (name + ".png");
    ui->CaptureNextFrame([&](const Platform::Gfx::PixelImage& image) {
        const std::vector<uint8_t> png = image.EncodePng();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        written = static_cast<bool>(out);
    });
    // The picture arrives while a frame is drawn, so frames are stepped here, three at most, until
    // the file is written.
    for (int i = 0; i < 3 && !written; ++i)
        Frame();
    if (written)
        mPrint("walk: screenshot " + file.string());
    return written;
}

// False means the step failed and ends the walk. Verbs that need no UI system come first, so they
// also work without a window.
bool WalkRunner::RunStep(const Step& step) {
    const std::string& verb = step.mVerb;
    // Settings has already gathered these before the run.
    if (verb == "setting")
        return true;
    if (verb == "print") {
        mPrint("walk: " + step.mTail);
        return true;
    }
    if (verb == "dump") {
        mPrint(mRuntime.DumpTree());
        return true;
    }
    if (verb == "budget") {
        // The new budget holds for all later waits; a value of 0 or less becomes 1.
        mBudget = std::max(1, std::stoi(step.mWords[0]));
        return true;
    }
    if (verb == "frames") {
        for (int i = 0, n = std::stoi(step.mWords[0]); i < n; ++i)
            Frame();
        return true;
    }
    if (verb == "screenshot")
        return Screenshot(step.mWords[0]);

    const auto condition = [this, &step]() -> std::function<bool()> {
        const std::string& what = step.mWords[0];
        // Object paths may hold spaces ("PopupList/Item 0"): the argument is the rest of the line.
        const std::string argument = what == "scene" ? step.mWords[1] : step.mRest;
        if (what == "scene")
            return [this, argument] { return mRuntime.Scenes().ActiveScene().mName == argument; };
        if (what == "object")
            return [this, argument] { return ObjectShown(argument); };
        // Both words run the same test, so either passes for an object that is missing, inactive
        // or being destroyed.
        if (what == "gone" || what == "hidden")
            return [this, argument] { return !ObjectShown(argument); };
        return [this, argument] { return TextShown(argument); };
    };
    if (verb == "wait")
        return Wait(condition());
    // Tests once without stepping a frame, so anything that takes time to appear needs a "wait"
    // before it.
    if (verb == "expect")
        return condition()();

    Platform::UI::UISystem* ui = Platform::UI::UISystem::Of(mRuntime);
    if (!ui) {
        mPrint("walk: no window to touch");
        return false;
    }
    Platform::UI::UITestDriver driver(*ui, FRAME_SECONDS);
    const std::string& path = step.mWords[0];
    // Say what took a press instead: a view lying over the one the walk means is the usual cause.
    const auto reported = [this, &driver, &verb](bool landed) {
        if (!landed) {
            const Platform::SceneObject* hit = driver.LastHit();
            mPrint("walk: the " + verb + " landed on " + (hit ? hit->Path() : std::string("nothing")));
        }
        return landed;
    };
    if (verb == "click") {
        // A click takes the whole rest of the line as its path, so spaces are allowed; "hold",
        // "drag" and "type" take only the first word. The release follows a miss as well, so the
        // pointer is not left pressed for the next step.
        const bool landed = driver.Press(step.mTail);
        driver.Release();
        return reported(landed);
    }
    if (verb == "tap") {
        // A tap goes to a bare position with no object to compare against, so it passes whatever
        // it hits.
        driver.ClickAt({std::stof(step.mWords[0]), std::stof(step.mWords[1]), 0});
        return true;
    }
    if (verb == "hold")
        return driver.Hold(path, std::stod(step.mWords[1]));
    if (verb == "drag")
        return driver.Drag(path, {std::stof(step.mWords[1]), std::stof(step.mWords[2]), 0});
    if (verb == "type") {
        // A click into the field first, then the text, so that a miss can say what took the press.
        const bool landed = reported(driver.Press(path));
        driver.Release();
        driver.TypeText(step.mRest);
        return landed;
    }
    // "restart" is the one accepted verb without a branch here, because Run handles it before
    // calling this. A verb added only to SHAPES would fail at this point.
    return false;
}

} // namespace PalaceApp
