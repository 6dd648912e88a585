#pragma once

#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/scene/Vec3.h"

namespace PalaceClient::VS {

// The numbers of the VS table's layout, kept apart from the views so that each rule can be checked on
// its own: the location's score colours and drop rectangle, the card grids, the hand fan, the tip
// strip's scroll and the dialogs' card rows.

// The colours of a location's four numbers.
struct LocationScoreColours {
    Platform::Gfx::Color mTotal;  // total and threshold labels
    Platform::Gfx::Color mMine;   // the owner's hit points on it
    Platform::Gfx::Color mTheirs; // the opponent's
};
// Red at or over the threshold, gold over 70% of it (as real numbers), else grey; a player's number is
// gold only over 70% and ahead of the other player (a tie is grey on both).
LocationScoreColours ScoreColours(int total, int threshold, int mine, int theirs);

// Whether a dragged card's local position (x, y) lies on a location whose local position is
// (centerX, centerY): inside (−250, +250) across and (−220, +360) up, all strict.
bool IsPosInLocation(float centerX, float centerY, float x, float y);

// The card grid of a location: 390 / n units per card, 390 without cards.
float LocationGridCellWidth(int cardCount);
// After a drop: 70 units per card once the grid holds more than 3 cards; none otherwise.
constexpr float CROWDED_GRID_CELL_WIDTH = 70.0f;
bool IsGridCrowded(int childCount);

// One card of the owner's hand fan, slot i of n; W is the screen width in UI units.
struct HandFanSlot {
    int mStep = 0;               // the distance between unfolded cards
    float mFoldedAngle = 0;      // degrees about the view axis when folded
    Platform::Vec3 mFoldedPos;   // near the right edge
    Platform::Vec3 mUnFoldedPos; // side by side, centred at y = −360
};
HandFanSlot HandFan(int index, int count, float screenWidth);
// The larger of 1920 and 1080 / height × width.
float ScreenWidthInUnits(int pixelWidth, int pixelHeight);

// The tip strip.
constexpr float TIP_MAX_CHARACTER_WIDTH = 510.0f;
constexpr float TIP_TEXT_GAP = 10.0f;
constexpr float TIP_SCROLL_UNITS_PER_SECOND = 255.0f;
constexpr int TIP_HISTORY_LINES = 18;
struct TipScroll {
    bool mScrolls = false;
    float mFrom = 0;
    float mTo = 0;
    float mDuration = 0;
    // The second label, behind the first.
    float mDupFrom = 0;
    float mDupTo = 0;
    float mDupDuration = 0;
};
// The scroll of a newly shown message of width w: none up to 510 units.
TipScroll TipScrollFor(float width);
// A label whose scroll ended restarts behind the other one: from its x + w + 2 gaps to −(w + gap).
TipScroll TipRestartBehind(float width, float otherLabelX);
// The history panel's text: "- " + message per line, newest first, the last line break removed.
std::string TipHistoryText(const std::vector<std::string>& newestFirst);

// The local position of card i in a dialog's card rows: the owner's row at y = 150, the other's at −150.
Platform::Vec3 DialogCardPosition(int index, bool ownersRow);

} // namespace PalaceClient::VS
