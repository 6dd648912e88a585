#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

class IGameplayInstance;
class GameplayManagerBase;

// One component check of a script: the property ID of a registered component and the values it must
// show. Test-bed checks, story trigger conditions and the computer players' scripted moves all use it.
//
// The expected values keep the kinds the script gave: texts, truth values and whole numbers that fit 32
// bits stay as they are, arrays and objects stay JSON (the entry "Fn" maps condition-function names to
// their argument arrays). Anything else (a number with a fraction, a 64-bit number, null) cannot be
// compared with a published attribute and is refused when the check is built.
class NeedCheckComponent {
public:
    // From a script object {"TargetID": property ID, "Content": {name: expected value}}. A check that is
    // not an object, a "TargetID" that is not a text or a "Content" that is not an object is refused with
    // a QVException naming the problem; a value of a refused kind with "Unexpected jData value!".
    explicit NeedCheckComponent(const nlohmann::ordered_json& check);
    // A check built in code.
    NeedCheckComponent(std::string targetID, const nlohmann::ordered_json& attributes);
    NeedCheckComponent(const NeedCheckComponent& other);
    NeedCheckComponent& operator=(const NeedCheckComponent& other);
    virtual ~NeedCheckComponent();

    // The name -> expected value object handed to ValidateAttributes.
    const nlohmann::ordered_json& GetValidateAttributeDict() const { return *mValidateAttributeDict; }

    // Runs the registered component's ValidateAttributes with the expected values on the calling thread,
    // under the instance's engine-state mutex. A failing check raises the test assertion's exception
    // (LocalTestFailure); a property ID that is not registered raises a QVException naming it.
    void Validate(IGameplayInstance* instance) const;

    // The check's "TargetID".
    std::string propertyID;

private:
    void StoreAttributes(const nlohmann::ordered_json& attributes);

    std::unique_ptr<nlohmann::ordered_json> mValidateAttributeDict;
};

// The match manager has reached turn n: {"mCurrentTurn": n} on the manager's own component.
class TurnCountCheckCommand : public NeedCheckComponent {
public:
    TurnCountCheckCommand(int turnCount, GameplayManagerBase* manager);
};

// The owner has started n present-card phases: the in-game status's condition function.
class PresentCardPhaseCountCheckCommand : public NeedCheckComponent {
public:
    explicit PresentCardPhaseCountCheckCommand(int count);
};

} // namespace GameplayEngine
