/*
 * Turns scores, card counts, screen sizes and text widths into colours, positions and scroll
 * timings. Each function works from its arguments and fixed constants and keeps no state, so calls
 * may come in any order. The two scroll functions share one speed, so a label's duration follows
 * from the distance it travels.
 */
#include "client/table/vs/VSTableLayout.h"

#include <algorithm>

#include "client/foundation/SharedPopups.h"

namespace PalaceClient::VS {

LocationScoreColours ScoreColours(int total, int threshold, int mine, int theirs) {
    // Stays true past a positive threshold, so the leader's number remains gold while the total is
    // red.
    const bool near = static_cast<double>(total) > 0.7 * static_cast<double>(threshold);
    LocationScoreColours colours;
    if (total >= threshold)
        colours.mTotal = ColorConstants::sRedColor;
    else if (near)
        colours.mTotal = ColorConstants::sGoldColor;
    else
        colours.mTotal = ColorConstants::sGreyColor;
    colours.mMine = near && mine > theirs ? ColorConstants::sGoldColor : ColorConstants::sGreyColor;
    colours.mTheirs = near && theirs > mine ? ColorConstants::sGoldColor : ColorConstants::sGreyColor;
    return colours;
}

bool IsPosInLocation(float centerX, float centerY, float x, float y) {
    return centerX - 250 < x && x < centerX + 250 && centerY - 220 < y && y < centerY + 360;
}

float LocationGridCellWidth(int cardCount) {
    return cardCount <= 0 ? 390.0f : 390.0f / static_cast<float>(cardCount);
}

bool IsGridCrowded(int childCount) {
    return childCount > 3;
}

HandFanSlot HandFan(int index, int count, float screenWidth) {
    HandFanSlot slot;
    // Counts from the last card, which has r = 0 and so lies unrotated and furthest right when
    // folded.
    const int r = count - index - 1;
    // Up to four cards keep the full 220; five get 200. An empty hand must not reach the division.
    slot.mStep = count == 0 ? 0 : std::min(1000 / count, 220);
    // Whole numbers, the half width rounded toward zero.
    const int unfoldedX = -(count * slot.mStep) / 2 + index * slot.mStep;
    slot.mFoldedAngle = 5.0f * static_cast<float>(r);
    slot.mFoldedPos = {screenWidth / 2 - 205 - 57.0f * static_cast<float>(r),
                       5.0f * static_cast<float>(r) - 360, 0};
    slot.mUnFoldedPos = {static_cast<float>(unfoldedX), -360, 0};
    return slot;
}

float ScreenWidthInUnits(int pixelWidth, int pixelHeight) {
    if (pixelHeight <= 0)
        return 1920.0f;
    return std::max(1920.0f, 1080.0f / static_cast<float>(pixelHeight) * static_cast<float>(pixelWidth));
}

TipScroll TipScrollFor(float width) {
    TipScroll scroll;
    if (width <= TIP_MAX_CHARACTER_WIDTH)
        return scroll;
    scroll.mScrolls = true;
    const float span = width + TIP_TEXT_GAP;
    scroll.mFrom = 0;
    scroll.mTo = -span;
    scroll.mDuration = span / TIP_SCROLL_UNITS_PER_SECOND;
    scroll.mDupFrom = span;
    scroll.mDupTo = -span;
    // The second label covers twice the distance at the same speed: width 755 gives 3 and 6
    // seconds.
    scroll.mDupDuration = 2 * span / TIP_SCROLL_UNITS_PER_SECOND;
    return scroll;
}

TipScroll TipRestartBehind(float width, float otherLabelX) {
    TipScroll scroll;
    scroll.mScrolls = true;
    scroll.mFrom = otherLabelX + (width + TIP_TEXT_GAP) + TIP_TEXT_GAP;
    scroll.mTo = -(width + TIP_TEXT_GAP);
    scroll.mDuration = (scroll.mFrom - scroll.mTo) / TIP_SCROLL_UNITS_PER_SECOND;
    return scroll;
}

std::string TipHistoryText(const std::vector<std::string>& newestFirst) {
    std::string text;
    for (const std::string& message : newestFirst)
        text += "- " + message + "\n";
    // Calling pop_back on an empty string is undefined, so an empty history skips it.
    if (!text.empty())
        text.pop_back();
    return text;
}

Platform::Vec3 DialogCardPosition(int index, bool ownersRow) {
    return {174.0f * static_cast<float>(index) - 200.0f, ownersRow ? 150.0f : -150.0f, 0};
}

} // namespace PalaceClient::VS
