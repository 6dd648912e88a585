#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Platform {
class Runtime;
}

namespace PalaceApp {

// Plays a walk: a text file of steps that a person would take through the game's screens, sent
// through the real hit test, with waits that give up after a frame budget. One step a line; '#'
// starts a comment.
//
//   setting KEY VALUE        a configuration value for this run (read before the first scene)
//   budget FRAMES            frames each later wait may take (default 2400)
//   wait scene NAME          until the active scene is NAME
//   wait object PATH         until the object at PATH is shown
//   wait gone PATH           until the object at PATH is hidden or gone
//   wait text TEXT           until a shown label holds TEXT
//   click PATH | hold PATH SECONDS | drag PATH DX DY | type PATH TEXT
//                            (the PATH of click, wait object/gone and expect object/hidden is the
//                            rest of the line, so it may hold spaces)
//   tap X Y                  a tap at a point of the UI plane (1080 units high, origin at the centre)
//   frames N                 steps N frames
//   screenshot NAME          writes NAME.png into the screenshot folder
//   expect scene NAME | expect object PATH | expect hidden PATH | expect text TEXT
//   print TEXT | dump (prints the object tree)
//   restart                  ends the app as a person would and starts it again on the same data
//                            folder; the walk goes on after this line (its later "setting" lines
//                            apply to the new start)
//
// A step that fails writes a screenshot named after it ("failed-<line>-<what>.png") and ends the walk
// with a non-zero exit code.
class WalkRunner {
public:
    struct Step {
        int mLine = 0;
        std::string mVerb;
        std::vector<std::string> mWords; // the words after the verb
        std::string mRest;               // the text after the verb's first argument word (for TEXT)
        std::string mTail;               // the whole text after the verb
    };

    // Reads a walk file; false with `error` naming the line when a step is not understood.
    static bool Parse(const std::string& text, std::vector<Step>& steps, std::string* error);
    // The "setting" lines of the part of the walk that starts after line `afterLine` (0: the start)
    // and runs to the next restart.
    static std::map<std::string, std::string> Settings(const std::vector<Step>& steps, int afterLine = 0);

    // What Run ended with.
    static constexpr int PASSED = 0;
    static constexpr int FAILED = 1;
    static constexpr int RESTART = 3; // a restart step: start again and go on after RestartLine()

    WalkRunner(Platform::Runtime& runtime, std::filesystem::path screenshots,
               std::function<void(const std::string&)> print);
    // Plays the steps after line `afterLine`: PASSED when every step passed, FAILED when one failed,
    // RESTART at a restart step.
    int Run(const std::vector<Step>& steps, int afterLine = 0);
    int RestartLine() const { return mRestartLine; }

private:
    bool RunStep(const Step& step);
    bool Wait(const std::function<bool()>& condition);
    bool Screenshot(const std::string& name);
    bool TextShown(const std::string& text) const;
    bool ObjectShown(const std::string& path) const;
    void Frame();

    Platform::Runtime& mRuntime;
    std::filesystem::path mScreenshots;
    std::function<void(const std::string&)> mPrint;
    int mBudget = 2400;
    int mRestartLine = 0;
};

} // namespace PalaceApp
