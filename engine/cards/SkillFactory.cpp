#include "engine/cards/SkillFactory.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/cards/SkillBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/GPLogger.h"

namespace GameplayEngine::Cards {

namespace {

// The concrete skill classes that the skill table names and that are written after the framework: the
// Classic present, hold and reveal skills, the VS activate, pile-move and hold skills, and the settlement
// skills of the board locations. Drop a name here once its class is registered (a registered class wins
// over its stand-in in any case).
const std::vector<std::string>& AwaitedNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> full;
        for (const char* name : {
                 "VSAuditSkill",
                 "VSBeheadSkill",
                 "VSPileCardRemoveASkill",
                 "VSRectifySkill",
                 "VSRobSkill",
                 "VSSlutSkill",
                 "VSExpeditionSkill",
                 "VSHealSkill",
                 "VSInspectSkill",
                 "VSRespectSkill",
                 "VSReviveSkill",
                 "VSAssassinateSkill",
                 "VSPeopleRageSkill",
                 "VSShameSkill",
                 "VSProtectSkill",
                 "VSSilentSkill",
                 "VSScapegoatSkill",
                 "CourtSettlementSkill",
                 "HaremSettlementSkill",
                 "HarmonySettlementSkill",
             }) {
            full.push_back(SkillFactory::GetSkillClassFullName(name));
        }
        return full;
    }();
    return names;
}

// Stands in for an awaited class: registered under the skill ID like the real skill, so that actions
// addressed to it find a component, but it belongs to no family and applies to nothing.
class AwaitedSkillStandIn : public SkillBase {
public:
    using SkillBase::SkillBase;

    bool IsSkillActivated(const SkillCondition* condition) override {
        (void)condition;
        return false;
    }
};

// Each awaited class is reported once per process, not once per instance and skill ID.
void ReportStandIn(const ClassicSkillInfo& info, IGameplayInstance* instance) {
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!reported.insert(info.mType).second) {
            return;
        }
    }
    if (GPLogger* logger = instance != nullptr ? instance->GetLogger() : nullptr) {
        logger->Info("The skill class " + info.mType + " is not built yet; skill " + info.mPropertyID +
                     " and the other skills of that class apply to nothing");
    }
}

[[maybe_unused]] const bool gSkillTableHooksInstalled = (SkillFactory::InstallSkillTableHooks(), true);

} // namespace

std::string SkillFactory::GetSkillClassFullName(std::string_view typeName) {
    const std::string_view prefix = ClassicSkillInfoReader::SKILL_NAMESPACE;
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
        if (!IsAwaitedSkillClass(fullName)) {
            return nullptr;
        }
        ReportStandIn(info, instance);
        skill = std::make_shared<AwaitedSkillStandIn>(info.mPropertyID, instance);
    }
    skill->InitAttributes(info.mAttributesInfo);
    return skill;
}

void SkillFactory::InstallSkillTableHooks() {
    ClassicSkillInfoReader::SetSkillClassExistsHook([](const std::string& fullName) {
        return SkillRegistry::Contains(fullName) || IsAwaitedSkillClass(fullName);
    });
    ClassicSkillInfoReader::SetSkillClassDerivesHook([](const std::string& derived, const std::string& base) {
        return SkillRegistry::DerivesFrom(derived, base);
    });
    ClassicSkillInfoReader::SetSkillObjectFactory(
        [](const ClassicSkillInfo& info, IGameplayInstance* instance) {
            return CreateSkill(info, instance);
        });
}

bool SkillFactory::IsAwaitedSkillClass(const std::string& fullClassName) {
    const std::vector<std::string>& names = AwaitedNames();
    return std::find(names.begin(), names.end(), fullClassName) != names.end() &&
           !SkillRegistry::Contains(fullClassName);
}

const std::vector<std::string>& SkillFactory::GetAwaitedSkillClasses() {
    return AwaitedNames();
}

bool SkillFactory::IsStandIn(const SkillBase& skill) {
    return dynamic_cast<const AwaitedSkillStandIn*>(&skill) != nullptr;
}

SkillDictionary SkillFactory::ToSkillDictionary(const SkillObjectDict& skillObjects) {
    SkillDictionary dictionary;
    for (const auto& [skillID, skill] : skillObjects) {
        dictionary.emplace(skillID, skill);
    }
    return dictionary;
}

} // namespace GameplayEngine::Cards
