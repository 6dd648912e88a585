/*
 * Builds skill objects from table rows: the row's type becomes a full class name, SkillRegistry
 * makes the object, and the row's attribute text is then applied to it. The hooks given to
 * ClassicSkillInfoReader lead back to the same registry and to CreateSkill, so the reader and a
 * direct caller follow one path.
 */
#include "engine/cards/SkillFactory.h"

#include "engine/cards/SkillBase.h"

namespace GameplayEngine::Cards {

namespace {

// The comma expression runs the call for its side effect and yields true, which gives the
// namespace-scope constant a value to be initialized with.
[[maybe_unused]] const bool gSkillTableHooksInstalled = (SkillFactory::InstallSkillTableHooks(), true);

} // namespace

std::string SkillFactory::GetSkillClassFullName(std::string_view typeName) {
    const std::string_view prefix = ClassicSkillInfoReader::SKILL_NAMESPACE;
    // substr clamps its length, so a name shorter than the prefix simply compares unequal.
    if (typeName.substr(0, prefix.size()) == prefix) {
        return std::string(typeName);
    }
    return std::string(prefix) + std::string(typeName);
}

std::shared_ptr<SkillBase> SkillFactory::CreateSkill(const ClassicSkillInfo& info,
                                                     IGameplayInstance* instance) {
    const std::string fullName = GetSkillClassFullName(info.mType);
    std::shared_ptr<SkillBase> skill = SkillRegistry::Create(fullName, info.mPropertyID, instance);
    if (!skill) {
        return nullptr;
    }
    skill->InitAttributes(info.mAttributesInfo);
    return skill;
}

void SkillFactory::InstallSkillTableHooks() {
    ClassicSkillInfoReader::SetSkillClassExistsHook(
        [](const std::string& fullName) { return SkillRegistry::Contains(fullName); });
    ClassicSkillInfoReader::SetSkillClassDerivesHook([](const std::string& derived, const std::string& base) {
        return SkillRegistry::DerivesFrom(derived, base);
    });
    ClassicSkillInfoReader::SetSkillObjectFactory(
        [](const ClassicSkillInfo& info, IGameplayInstance* instance) {
            return CreateSkill(info, instance);
        });
}

SkillDictionary SkillFactory::ToSkillDictionary(const SkillObjectDict& skillObjects) {
    SkillDictionary dictionary;
    for (const auto& [skillID, skill] : skillObjects) {
        dictionary.emplace(skillID, skill);
    }
    return dictionary;
}

} // namespace GameplayEngine::Cards
