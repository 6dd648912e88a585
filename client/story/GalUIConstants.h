#pragma once

#include <optional>
#include <string>

namespace PalaceClient {

// The step types of a story script, by the names scripts give in "type" (exact case) and the numbers
// the players use for them.
struct GalUIConstants {
    enum class GalUITypes : int {
        invalid = -99999,
        jump = -1,
        talk = 1,
        bg = 2,
        shadow = 3,
        shrink = 4,
        battle = 5,
        highlight = 6,
        action = 7,
        instructor_end = 8,
        choice = 9,
        chapterEnd = 10,
        display_ads = 11,
        favor = 12,
        crisis = 13,
        cg = 14,
        draw_card = 15,
        trigger = 16,
        disable_hightlight = 17,
        change_panel = 18,
        invalid_cards = 19,
        end_battle_guide = 20,
        cards_actions = 21,
        story_reward = 22,
        staff = 418
    };

    // The member a script names; none when the name is no member (the case must match).
    static std::optional<GalUITypes> Parse(const std::string& name);
    static const char* Name(GalUITypes type);
};

} // namespace PalaceClient
