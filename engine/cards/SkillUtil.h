#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {

class ClassicSkillInfo;
class IGameplayInstance;

namespace Cards {

class HoldSkillCondition;
class ICard;
class SkillBase;
class SkillCondition;

// The skill framework's shared rules: the attribute grammar of the skill table, the Classic hold tests
// (shared with the local game server's hold skills) and the VS pile-move tests.
class SkillUtil {
public:
    // Sets a whole-number attribute; the skill's attribute table supplies one per published name.
    using IntAttributeSetter = std::function<void(int value)>;
    // The setter of a name, or an empty function when the skill publishes no attribute of that name.
    using IntAttributeLookup = std::function<IntAttributeSetter(const std::string& name)>;

    // The common attribute grammar, used by SkillBase::InitAttributes:
    // 1. The text is split at every ";"; empty items are skipped and items are not trimmed.
    // 2. An item is split at ":"; the first piece names an attribute of the skill's class (exact case;
    //    inherited attributes count).
    // 3. An item whose name the class does not publish is ignored, so one text can carry keys of other
    //    readers (a card filter's) beside the skill's whole-number keys.
    // 4. Otherwise the second piece is read as a 32-bit whole number (decimal digits with an optional
    //    sign, blanks around allowed) and stored; pieces after a second ":" are ignored.
    // An item that names an attribute but has no value, or a value that is not a whole number, is a data
    // error: a QVException naming the skill, the item and the text.
    static void InitSkillAttributes(SkillBase& skill, const std::string& attributeInfo);
    // The same grammar over any lookup of setters (the local game server's skills have no component
    // attribute table); skillID only names the skill in errors.
    static void InitSkillAttributes(const std::string& skillID, const std::string& attributeInfo,
                                    const IntAttributeLookup& lookup);

    // The non-empty items of an attribute text split at ";", untrimmed, in order.
    static std::vector<std::string> SplitAttributeItems(std::string_view attributeInfo);
    // A 32-bit whole number written as decimal digits with an optional leading "+" or "-" and blanks
    // (space, tab, line breaks) around; none for anything else, an overflow included.
    static std::optional<int> ParseAttributeInt(std::string_view text);

    // The Classic hold tests. The card asked is the condition's mSkillCard.
    // Exempt: an informer's category check while no card of the King card class has been discarded.
    static bool IsExemptSkillActivated(const HoldSkillCondition& condition);
    // Protect: an informer's process or result step; it applies when the named category is another
    // category than the card's, or the card's own category while the targeted hand holds a card of
    // another class in that category.
    static bool IsProtectSkillActivated(const HoldSkillCondition& condition);
    // Shame: an informer's result step.
    static bool IsShameSkillActivated(const HoldSkillCondition& condition);
    // Silent: a hand's present status update.
    static bool IsSilentSkillActivated(const HoldSkillCondition& condition);
    // False as soon as one record is of another class than the card and of the card's category; true
    // otherwise. Records of the card's own class never count, so two copies of one class are still the
    // only card of their category.
    static bool IsOnlyHandCardInTargetedCategory(ICard* card,
                                                 const std::vector<const ClassicCardBaseInfo*>& records);

    // The skills that belong to a whole card category rather than to one card: the exempt skills (class
    // ExemptSkill or derived) that any Classic card record of the category lists, once each, in card
    // table order. The category dialog asks the hold skills about a category icon's placeholder record,
    // which lists no skills, so the exempt rule can only reach that question through this list.
    static std::vector<const ClassicSkillInfo*> GetCategoryHoldSkills(CategoryName category);

    // The VS pile-move tests: a card moved into a board location that has not settled, or into a
    // discard pile.
    static bool IsSceneEnterSkillActivated(const SkillCondition* condition);
    static bool IsDiscardPileEnterSkillActivated(const SkillCondition* condition);

    // The condition of the owner seat's current phase, or null when the instance has no owner seat or
    // the seat has no current phase.
    static std::shared_ptr<SkillCondition> GetOwnerPhaseCondition(IGameplayInstance* instance);
};

} // namespace Cards
} // namespace GameplayEngine
