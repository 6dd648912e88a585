#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// The groups of debug texts; each is shown or hidden as a whole.
enum class DebugRenderGroupEnum : int { DEBUG_PRINT_STATS = 0, MaxDebugRenderGroupCount = 1 };

// One short-lived debug text at a screen position.
struct RenderText {
    int mX = 0;
    int mY = 0;
    // Engine frames left.
    int mLifetime = 0;
    // The key the text was added under; moving the text does not change it.
    int mPositionKey = 0;
    std::string mText;
};

// Holds the developer overlay's debug texts of one gameplay instance (the players' statistics). Texts
// live for a number of engine frames; the component stays in the update loop while it holds any.
//
// All work on the text table (adding, moving, counting down, reading) runs under renderTextDictLock, so
// the render pass may read the texts while the engine thread changes them.
class QVDebugRender : public ComponentBase {
public:
    static constexpr const char* QVDebugRenderName = "QVDebugRender";
    // Where each seat's texts start, by seat position 0 to 3.
    static constexpr std::array<std::pair<int, int>, 4> sPlayerDebugRenderPosition = {
        {{1500, 800}, {50, 800}, {50, 50}, {1500, 50}}};

    // Registers under "QVDebugRender"; the group DEBUG_PRINT_STATS is shown exactly when the setting of
    // that name reads 1.
    explicit QVDebugRender(IGameplayInstance* instance);
    ~QVDebugRender() override;

    // Adds or replaces the text at (x, y) when its group is shown, moves overlapping texts apart and
    // joins the update loop. A lifetime of 0 or less never runs out.
    void AddText(DebugRenderGroupEnum group, int x, int y, const std::string& text, int lifetime);
    static int GetPositionKey(int x, int y) { return x + 10000 * y; }
    // Walks the texts by key and moves each one below its predecessor when the two overlap.
    void UpdateRenderTextPosition();
    // A copy of the current texts, by key.
    std::vector<RenderText> GetRenderTextList() const;
    // Counts every text down by one frame and drops those that ran out; true (leave the loop) when no
    // text is left.
    bool Update() override;

    bool IsGroupShown(DebugRenderGroupEnum group) const;

private:
    void UpdateRenderTextPositionLocked();

    mutable std::recursive_mutex renderTextDictLock;
    // Ordered by position key, so walks come out the same on every run.
    std::map<int, RenderText> mRenderTextDict;
    std::map<DebugRenderGroupEnum, bool> mDebugRenderGroupActivityDict;
};

} // namespace GameplayEngine
