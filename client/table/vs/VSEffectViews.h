#pragma once

#include <map>
#include <string>

#include "client/table/UIBinding.h"
#include "client/table/vs/SkillEffectManager.h"

namespace PalaceClient::VS {

// Watches the VS match manager: queues an effect for each new skill phase of the owner's turn, and one
// for each settlement and each end-of-match location reward.
class VSGameManagerComponent : public GameObjectComponentBase {
public:
    Platform::SceneObject* EffectCamera = nullptr;
    const void* mLastOwnerPhase = nullptr;
    // The settlement and reward actions already queued, one per kind. With a single "last handled"
    // field a settlement and a reward that both stay current would take turns and play again and again.
    std::map<SkillEffectType, const void*> mLastHandledAction;

    static const std::map<std::string, SkillAnimType>& sTypeSkillDictionary();
    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
};

// One view for the three VS hold skills: an effect on the card a hold skill handled last.
class VSHoldSkillEffectComponent : public GameObjectComponentBase {
public:
    Platform::SceneObject* EffectCamera = nullptr;
    static const std::map<std::string, SkillAnimType>& sHoldSkillEffectDictionary();
    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
};

// What an effect target stands for, from the reader (installed as the effect queue's resolver).
EffectTarget ResolveEffectTarget(const std::string& propertyID);

} // namespace PalaceClient::VS
