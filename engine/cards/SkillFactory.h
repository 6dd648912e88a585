#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/IGameplayInstance.h"

namespace GameplayEngine::Cards {

class SkillBase;

// Turns the rows of the skill table into skill objects, by class name through SkillRegistry.
//
// The skill table reader learns from here which skill classes exist, how they derive from each other and
// how a row's object is made: InstallSkillTableHooks puts the three hooks in place, and it runs once by
// itself when the engine's static registrations run, so every instance built afterwards gets real skill
// objects. Tests that clear the reader's hooks call it again.
//
// Awaited classes. The concrete skill classes are written in stages. Until a class the shipped table
// names is registered, it counts as an existing class and its rows get an inert stand-in object (one
// that applies to nothing), so that instances can still be built and the table's other names are still
// checked. A registered class always wins over the stand-in; a name that is neither registered nor
// awaited is refused like any unknown class.
class SkillFactory {
public:
    // "GameplayEngine.Cards." + the table's TYPE cell; a name that has the prefix already is kept.
    static std::string GetSkillClassFullName(std::string_view typeName);

    // Creates the object of a table row, registered under the row's skill ID, and hands the row's
    // attribute text to its InitAttributes. Null when the class is not creatable. An
    // attribute text that is a data error raises the QVException of the attribute grammar.
    static std::shared_ptr<SkillBase> CreateSkill(const ClassicSkillInfo& info, IGameplayInstance* instance);

    // Points the skill table reader's hooks at the skill registry (class exists, class derives from,
    // object factory).
    static void InstallSkillTableHooks();

    // The instance's skill dictionary, under the skill interface, from the objects the reader built.
    static SkillDictionary ToSkillDictionary(const SkillObjectDict& skillObjects);
};

} // namespace GameplayEngine::Cards
