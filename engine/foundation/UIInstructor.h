#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// The tutorial instructor: names the tutorial part that the screen should show. It is static (one per
// human instance, registered as "UIInstructor"), and a computer player's instance started for that human
// instance shares it through a ComponentProxy. Story and test scripts switch parts with SetAttributes.
class UIInstructor : public ComponentBase {
public:
    static constexpr const char* PROPERTY_ID = "UIInstructor";

    explicit UIInstructor(IGameplayInstance* instance);

    // The mPartID property; "0" at construction. Setting a different text stores it, logs
    // "UIInstructor: Update mPartID to {0}" and marks a render update.
    std::string GetPartID() const;
    void SetPartID(const std::string& partID);

    // Sets mPartID from the map's "mPartID" value (as text); every other key is ignored.
    void SetAttributes(const nlohmann::ordered_json& attributes) override;

    // The player finished a tutorial part: sends a UIInstructorEndAction to the instructor, for local
    // digestion and for server broadcast.
    void OnEnd();

    // Not implemented: throws std::logic_error (the instructor never joins the update loop).
    bool Update() override;

    const ComponentAttributeTable& GetAttributeTable() const override;

private:
    // The part ID is read by the render pass while a script thread may set it.
    mutable std::mutex mPartIDLock;
    std::string _PartID = "0"; // NOLINT(bugprone-reserved-identifier): the attribute's own name
};

} // namespace GameplayEngine
