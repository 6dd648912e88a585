#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace GameplayEngine {
class ClassicSkillInfo;
}

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace Platform::UI {
class UISprite;
}

namespace PalaceClient::VS {

enum class SkillEffectType : int {
    SceneSettlement = 0,
    SceneSettlementTie = 1,
    SceneEndGame = 2,
    Normal = 3,
    Gold = 4
};
enum class SkillAnimType : int { SceneNormal = 0, Normal = 1, Gold = 2 };

// The effect description handed to the queue.
struct SkillEffectInfo {
    SkillEffectType mEffectType = SkillEffectType::Normal;
    SkillAnimType mAnimType = SkillAnimType::Normal;
};
const char* SkillAnimTypeName(SkillAnimType type);
// "Prefab/SpecialEffect/CardSkill" + the animation type's name.
std::string EffectTemplatePath(SkillAnimType type);

// What an effect shows of its target. The table fills it from the engine component under the target's
// property ID while it holds the engine-state lock.
struct EffectTarget {
    enum class Kind { None, Card, ScenePile };
    Kind mKind = Kind::None;
    // A card's class name ("KingCard"); a scene pile's scene name ID ("Scene_Garden_1").
    std::string mName;
    // A card that has an owner who is not the local owner.
    bool mIsOpponentCard = false;
};

// One queued effect.
struct EffectInfo {
    std::weak_ptr<Platform::SceneObject> mSkillObject;
    std::string mTargetPropertyID;
    const GameplayEngine::ClassicSkillInfo* mSkillInfo = nullptr;
    SkillEffectInfo mEffectInfo;
};

// The full-screen announcement of one skill, settlement or reward: the card's character picture and its
// shade, the skill's name picture and the target's name picture.
class SkillEffectController : public Platform::Component {
public:
    static constexpr const char* SKILL_NAME_TEXTURE = "Texture/common/Skills/SkillName_{0}.png";

    Platform::UI::UISprite* CharacterEffect = nullptr;
    Platform::UI::UISprite* CharacterShadeEffect = nullptr;
    Platform::UI::UISprite* SkillNameEffect = nullptr;
    Platform::UI::UISprite* TargetNameEffect = nullptr;
    // Whether the last effect was played mirrored (an opponent's card).
    bool mMirrored = false;

    void PlayEffect(const EffectTarget& target, const GameplayEngine::ClassicSkillInfo* skill,
                    SkillEffectType type);
    // The skill name picture of an effect type (the skill's ID for the skill types).
    static std::string SkillNamePicture(SkillEffectType type, const GameplayEngine::ClassicSkillInfo* skill);

    // The three effect templates (one per animation type).
    static void RegisterTemplates(Platform::Runtime& runtime);

protected:
    void OnDestroy() override;
};

// The process-wide queue that plays skill and location effects one at a time: each plays 1.5 seconds,
// the next starting at the end of the frame in which the previous one's time ran out, and each effect
// object is destroyed 2 seconds after its play time.
class SkillEffectManager : public Platform::Component {
public:
    static constexpr double PLAY_SECONDS = 1.5;
    static constexpr double DESTROY_AFTER_SECONDS = 2.0;

    // The manager, made on first use on an object kept across scene loads.
    static SkillEffectManager& Instance(Platform::Runtime& runtime);

    // Tells the queue what a target property ID stands for (installed by the VS table).
    using TargetResolver = std::function<EffectTarget(const std::string& propertyID)>;
    TargetResolver mResolveTarget;

    bool mIsEffectIdle = true;
    std::deque<EffectInfo> mSkillFxList;

    void QueueEffect(const SkillEffectInfo& info, Platform::SceneObject* parent,
                     const std::string& targetPropertyID, const GameplayEngine::ClassicSkillInfo* skill);
    Platform::Routine PlayNext();
};

} // namespace PalaceClient::VS
