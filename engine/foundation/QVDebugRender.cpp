/*
 * Keeps a table of on-screen debug texts, pushes overlapping ones apart and expires them frame by
 * frame. AddText stores a text and rearranges the table, Update counts the lifetimes down, and
 * GetRenderTextList hands out copies. All share one table under one lock. Adding a text joins the
 * update loop again, because Update asks to leave it once the table is empty.
 */
#include "engine/foundation/QVDebugRender.h"

#include <limits>

#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

namespace {
// Texts are about 20 pixels high and 10 pixels wide per character on the overlay.
constexpr int LINE_HEIGHT = 20;
constexpr int CHARACTER_WIDTH = 10;

int TextWidth(const RenderText& text) {
    return CHARACTER_WIDTH * static_cast<int>(QVString::CharacterCount(text.mText));
}
} // namespace

QVDebugRender::QVDebugRender(IGameplayInstance* instance)
    : ComponentBase(QVDebugRenderName, instance, false) {
    // The setting is read once, so a later change does not reach this object.
    mDebugRenderGroupActivityDict[DebugRenderGroupEnum::DEBUG_PRINT_STATS] =
        SettingKeys::DEBUG_PRINT_STATS.Read() == 1;
    AddToUpdateLoopComponentDict();
}

QVDebugRender::~QVDebugRender() = default;

bool QVDebugRender::IsGroupShown(DebugRenderGroupEnum group) const {
    std::lock_guard<std::recursive_mutex> lock(renderTextDictLock);
    auto it = mDebugRenderGroupActivityDict.find(group);
    return it != mDebugRenderGroupActivityDict.end() && it->second;
}

void QVDebugRender::AddText(DebugRenderGroupEnum group, int x, int y, const std::string& text, int lifetime) {
    if (!IsGroupShown(group)) {
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(renderTextDictLock);
        // A text added at the same coordinates gets the same key and replaces the first, lifetime
        // included: (50, 800) gives 8000050.
        int key = GetPositionKey(x, y);
        mRenderTextDict[key] = RenderText{x, y, lifetime, key, text};
        UpdateRenderTextPositionLocked();
    }
    AddToUpdateLoopComponentDict();
}

void QVDebugRender::UpdateRenderTextPosition() {
    std::lock_guard<std::recursive_mutex> lock(renderTextDictLock);
    UpdateRenderTextPositionLocked();
}

// The caller must hold renderTextDictLock. Moves add up along the walk: 50-pixel-wide texts at
// (50, 50), (55, 55) and (60, 60) end at y 50, 70 and 90, and a second walk changes nothing.
void QVDebugRender::UpdateRenderTextPositionLocked() {
    // The table is ordered by key already; each text is compared with its predecessor as already moved.
    const RenderText* previous = nullptr;
    for (auto& [key, current] : mRenderTextDict) {
        if (previous != nullptr && current.mY < previous->mY + LINE_HEIGHT) {
            bool overlaps = (previous->mX < current.mX && current.mX < previous->mX + TextWidth(*previous)) ||
                            (current.mX < previous->mX && previous->mX < current.mX + TextWidth(current));
            if (overlaps) {
                current.mY = previous->mY + LINE_HEIGHT;
            }
        }
        previous = &current;
    }
}

std::vector<RenderText> QVDebugRender::GetRenderTextList() const {
    std::lock_guard<std::recursive_mutex> lock(renderTextDictLock);
    std::vector<RenderText> list;
    list.reserve(mRenderTextDict.size());
    for (const auto& [key, text] : mRenderTextDict) {
        list.push_back(text);
    }
    return list;
}

bool QVDebugRender::Update() {
    std::lock_guard<std::recursive_mutex> lock(renderTextDictLock);
    // Keys are collected first, because erasing inside the walk would invalidate its iterator. A
    // lifetime of 3 survives two calls and goes in the third.
    std::vector<int> expired;
    for (auto& [key, text] : mRenderTextDict) {
        // Only a text that goes from 1 to 0 expires; one added with 0 or less counts down for ever (held
        // at the lowest int rather than overflowing).
        if (text.mLifetime == std::numeric_limits<int>::min()) {
            continue;
        }
        if (text.mLifetime-- == 1) {
            expired.push_back(key);
        }
    }
    for (int key : expired) {
        auto it = mRenderTextDict.find(key);
        if (it != mRenderTextDict.end() && it->second.mLifetime == 0) {
            mRenderTextDict.erase(it);
        }
    }
    // A text that never runs out keeps this false, and so keeps the component in the loop.
    return mRenderTextDict.empty();
}

} // namespace GameplayEngine
