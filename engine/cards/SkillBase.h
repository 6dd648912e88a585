#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/cards/ISkillBase.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/Registry.h"

namespace GameplayEngine {

class ClassicSkillInfo;
class IGameplayInstance;

namespace Cards {

class CardBase;
class SkillCondition;

// The common base of every client skill. One object per skill ID and gameplay instance, shared by every
// card that lists the skill; it is registered in the instance's registry under its skill ID (a
// non-static component), so actions addressed to that ID reach its HandleAction.
//
// A skill keeps no per-card state beyond the use under way: mSourceCard and the fields its subclasses
// add describe the latest use and are overwritten by the next.
//
// Configuration. InitAttributes reads the skill table's attribute text (SkillUtil::InitSkillAttributes):
// "Name:Value" items separated by ";", each setting the whole-number attribute of that name that the
// class publishes in its attribute table. Names the class does not publish are ignored, so a text may
// carry keys meant for other readers (a card filter's) beside the skill's own.
class SkillBase : public ComponentBase, public ISkillBase {
public:
    // Skills are created by class name from the skill table: "GameplayEngine.Cards." + the TYPE cell.
    using RegistryFactorySignature = std::shared_ptr<SkillBase>(const std::string& skillID,
                                                                IGameplayInstance* instance);

    SkillBase(const std::string& skillID, IGameplayInstance* instance);
    ~SkillBase() override;

    // Skills never join the update loop.
    bool Update() override { return false; }
    // Sets published whole-number attributes by name, as a test-bed script does. Names the class does
    // not publish are skipped with a DEBUG line; a value that is not a 32-bit whole number raises a
    // QVException.
    void SetAttributes(const nlohmann::ordered_json& attributes) override;

    const ClassicSkillInfo& GetSkillInfo() const override;
    void InitAttributes(const std::string& attributeInfo) override;

    // The record's base score.
    virtual int GetScoreImpl() const;
    // Whether the skill applies in the situation the condition describes. A null condition, or one of
    // a class the skill does not know, is not accepted.
    virtual bool IsSkillActivated(const SkillCondition* condition) = 0;

    // GetScoreImpl when the skill applies, 0 otherwise. Without a condition the owner seat's current
    // phase is asked for one; with no owner seat or phase the score is 0.
    int GetScore(const SkillCondition* condition = nullptr);

    CardBase* GetSourceCard() const { return mSourceCard; }

    // The value of a whole-number attribute as a setter receives it: an integer that fits 32 bits, or
    // a text that reads as one. Anything else raises a QVException naming the skill and the attribute.
    static int ToAttributeInt(const ComponentBase& skill, const std::string& name, const QVArg& value);

protected:
    // Publishes a whole-number field as an attribute that InitAttributes, SetAttributes and the
    // test-bed's ValidateAttributes reach by name.
    template <class T>
    static ComponentAttributeTable& AddIntAttribute(ComponentAttributeTable& table, const std::string& name,
                                                    int T::*field) {
        table.AddGetter<T>(name, [field](const T& skill) { return skill.*field; });
        table.AddSetter<T>(name, [field, name](T& skill, const QVArg& value) {
            skill.*field = ToAttributeInt(skill, name, value);
        });
        return table;
    }

    // The card of the use under way; set when a use starts.
    CardBase* mSourceCard = nullptr;
};

using SkillRegistry = Registry<SkillBase>;

} // namespace Cards
} // namespace GameplayEngine
