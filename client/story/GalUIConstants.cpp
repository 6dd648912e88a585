/*
 * Translates between the step names used in scripts and the step type enum through one table,
 * which both directions search from the front. A miss gives an empty optional in one direction and
 * "?" in the other.
 */
#include "client/story/GalUIConstants.h"

#include <array>
#include <utility>

namespace PalaceClient {

namespace {

using Type = GalUIConstants::GalUITypes;

// The size must match the number of rows: fewer rows would leave pairs with a null text at the
// end, which Parse would then compare with a string.
constexpr std::array<std::pair<Type, const char*>, 25> NAMES{{
    {Type::invalid, "invalid"},
    {Type::jump, "jump"},
    {Type::talk, "talk"},
    {Type::bg, "bg"},
    {Type::shadow, "shadow"},
    {Type::shrink, "shrink"},
    {Type::battle, "battle"},
    {Type::highlight, "highlight"},
    {Type::action, "action"},
    {Type::instructor_end, "instructor_end"},
    {Type::choice, "choice"},
    {Type::chapterEnd, "chapterEnd"},
    {Type::display_ads, "display_ads"},
    {Type::favor, "favor"},
    {Type::crisis, "crisis"},
    {Type::cg, "cg"},
    {Type::draw_card, "draw_card"},
    {Type::trigger, "trigger"},
    {Type::disable_hightlight, "disable_hightlight"},
    {Type::change_panel, "change_panel"},
    {Type::invalid_cards, "invalid_cards"},
    {Type::end_battle_guide, "end_battle_guide"},
    {Type::cards_actions, "cards_actions"},
    {Type::story_reward, "story_reward"},
    {Type::staff, "staff"},
}};

} // namespace

std::optional<GalUIConstants::GalUITypes> GalUIConstants::Parse(const std::string& name) {
    for (const auto& [type, text] : NAMES) {
        // The text "invalid" is a row too, so it parses to a member and not to the empty result.
        if (name == text)
            return type;
    }
    return std::nullopt;
}

const char* GalUIConstants::Name(GalUITypes type) {
    for (const auto& [member, text] : NAMES) {
        if (member == type)
            return text;
    }
    return "?";
}

} // namespace PalaceClient
