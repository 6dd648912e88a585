/*
 * Gives skills their shared handling of attributes and score. Attribute values arrive by name, are
 * matched to a setter in the class's attribute table, and pass through ToAttributeInt when the
 * field was published with AddIntAttribute. GetScore joins two virtual methods: IsSkillActivated
 * decides whether the score counts, and GetScoreImpl says how much it is.
 */
#include "engine/cards/SkillBase.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/cards/SkillCondition.h"
#include "engine/cards/SkillUtil.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine::Cards {

SkillBase::SkillBase(const std::string& skillID, IGameplayInstance* instance)
    : ComponentBase(skillID, instance) {}

SkillBase::~SkillBase() = default;

// Attributes are applied one by one in the order given, with no rollback: if the second value is
// refused, the first stays set.
void SkillBase::SetAttributes(const nlohmann::ordered_json& attributes) {
    if (!attributes.is_object()) {
        throw QVException(
            QVString::Format("SetAttributes of skill {0} expects an object of attributes, got {1}",
                             {propertyID, attributes.dump()}));
    }
    const ComponentAttributeTable& table = GetAttributeTable();
    for (const auto& [name, value] : attributes.items()) {
        const ComponentAttributeTable::SetterFn* setter = table.FindSetter(name);
        if (setter == nullptr) {
            if (GPLogger* logger = GELogger()) {
                logger->Debug("SetAttributes: skill " + propertyID + " has no attribute " + name);
            }
            continue;
        }
        (*setter)(*this, ComponentAttributeTable::ValueFromJson(value));
    }
}

const ClassicSkillInfo& SkillBase::GetSkillInfo() const {
    return ClassicSkillInfoReader::GetSkillInfo(propertyID);
}

void SkillBase::InitAttributes(const std::string& attributeInfo) {
    SkillUtil::InitSkillAttributes(*this, attributeInfo);
}

// The record's score, without asking whether the skill applies; GetScore adds that test. A
// subclass overrides this to compute a different amount.
int SkillBase::GetScoreImpl() const {
    return GetSkillInfo().mBaseScore;
}

int SkillBase::GetScore(const SkillCondition* condition) {
    if (condition == nullptr) {
        // The local shared pointer keeps the condition alive while IsSkillActivated reads it
        // through a raw pointer.
        std::shared_ptr<SkillCondition> ownerCondition = SkillUtil::GetOwnerPhaseCondition(mBaseGame);
        return ownerCondition != nullptr && IsSkillActivated(ownerCondition.get()) ? GetScoreImpl() : 0;
    }
    return IsSkillActivated(condition) ? GetScoreImpl() : 0;
}

int SkillBase::ToAttributeInt(const ComponentBase& skill, const std::string& name, const QVArg& value) {
    if (value.IsString()) {
        std::optional<int> parsed = SkillUtil::ParseAttributeInt(value.AsString());
        if (parsed.has_value()) {
            return *parsed;
        }
    } else if (value.IsInteger()) {
        // Unsigned values are compared as unsigned, because a very large one could turn negative
        // as a signed 64-bit number and slip past the upper limit. So 2147483647 fits, while
        // 2147483648 falls through to the exception, as does a text that does not parse.
        const bool fits =
            value.GetKind() == QVArg::Kind::UInt
                ? value.AsUInt64() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                : value.AsInt64() >= std::numeric_limits<int>::min() &&
                      value.AsInt64() <= std::numeric_limits<int>::max();
        if (fits) {
            return static_cast<int>(value.AsInt64());
        }
    }
    throw QVException(
        QVString::Format("The attribute {0} of skill {1} needs a 32-bit whole number, got \"{2}\"",
                         {name, skill.propertyID, value.ToString()}));
}

PALACE_REGISTER_ABSTRACT(SkillRegistry, SkillBase)

} // namespace GameplayEngine::Cards
