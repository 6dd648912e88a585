/*
 * Plays skill effects one after another. QueueEffect builds a hidden effect object from a template
 * and appends it to the manager's list; the PlayNext routine takes the head, resolves its target
 * and has the object's SkillEffectController load the pictures and restart the tweens. When the
 * play time is over it removes the entry, starts the next routine and destroys the old object a
 * little later. The list and the idle flag are the state these routines share, and the order in
 * which they change keeps two effects from starting together.
 */
#include "client/table/vs/SkillEffectManager.h"

#include <nlohmann/json.hpp>

#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

using GameplayEngine::ClassicSkillInfo;
using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;
using Platform::UI::UISprite;

namespace PalaceClient::VS {

namespace {

// Used for log text only, unlike SkillAnimTypeName, whose result becomes part of template paths.
const char* EffectTypeName(SkillEffectType type) {
    switch (type) {
    case SkillEffectType::SceneSettlement:
        return "SceneSettlement";
    case SkillEffectType::SceneSettlementTie:
        return "SceneSettlementTie";
    case SkillEffectType::SceneEndGame:
        return "SceneEndGame";
    case SkillEffectType::Normal:
        return "Normal";
    case SkillEffectType::Gold:
        return "Gold";
    }
    return "Normal";
}

// Shows a picture on one of the effect's systems; a blank picture leaves it empty.
void ShowPicture(UISprite* target, const ClientSprite& sprite) {
    if (target == nullptr)
        return;
    // A blank sprite clears the old path and switches the object off; a later call with a real
    // picture switches it on again.
    const bool blank = sprite.mSource == ClientSprite::Source::Blank;
    target->SetPicture(blank ? std::string() : sprite.mPath);
    target->mFillWhenMissing = false;
    target->Object().SetActive(!blank);
}

UISprite* AddSprite(SceneObject& parent, const std::string& name, Platform::Vec3 position, float width,
                    float height, int depth) {
    SceneObject* child = parent.CreateChild(name);
    child->SetLocalPosition(position);
    auto* sprite = child->AddComponent<UISprite>();
    sprite->SetSize(width, height);
    sprite->mDepth = depth;
    return sprite;
}

// Builds in code the layout PlayEffect expects: character and shade left of the centre, both names
// right of it. With a null parent the effect becomes an object of its own, created by the runtime.
SceneObject* BuildEffect(Platform::Runtime& runtime, SceneObject* parent, SkillAnimType type) {
    SceneObject* root = parent != nullptr
                            ? parent->CreateChild("CardSkill" + std::string(SkillAnimTypeName(type)))
                            : runtime.CreateObject("CardSkill" + std::string(SkillAnimTypeName(type)));
    auto* panel = root->AddComponent<Platform::UI::UIPanel>();
    panel->mDepth = 3000;
    auto* own = root->AddComponent<Platform::UI::UIWidget>();
    own->SetSize(1920, 420);
    // A dark band across the screen carries the pictures; location effects get a warmer band.
    UISprite* band = AddSprite(*root, "Band", {0, 0, 0}, 2400, 420, 1);
    band->mColor = type == SkillAnimType::SceneNormal ? Platform::Gfx::Color{0.35f, 0.2f, 0.05f, 0.78f}
                   : type == SkillAnimType::Gold      ? Platform::Gfx::Color{0.45f, 0.35f, 0.05f, 0.8f}
                                                      : Platform::Gfx::Color{0.05f, 0.05f, 0.15f, 0.78f};
    // The controller's four sprite pointers are wired here, and PlayEffect reaches the pictures
    // through them alone.
    auto* controller = root->AddComponent<SkillEffectController>();
    controller->CharacterShadeEffect = AddSprite(*root, "CharacterShadeEffect", {-430, -10, 0}, 360, 480, 2);
    controller->CharacterShadeEffect->mColor = Platform::Gfx::Color{0, 0, 0, 0.55f};
    controller->CharacterEffect = AddSprite(*root, "CharacterEffect", {-450, 10, 0}, 360, 480, 3);
    controller->SkillNameEffect = AddSprite(*root, "SkillNameEffect", {180, 70, 0}, 560, 140, 4);
    controller->TargetNameEffect = AddSprite(*root, "TargetNameEffect", {180, -90, 0}, 380, 96, 4);
    // Both tweens sit on the root and last 0.25 seconds. PlayEffect restarts every tween it finds
    // on that object, so another one added here plays along without further changes.
    auto* grow = root->AddComponent<Platform::UI::TweenScale>();
    grow->mFrom = {0.85f, 0.85f, 1};
    grow->mTo = {1, 1, 1};
    grow->mDuration = 0.25f;
    auto* fade = root->AddComponent<Platform::UI::TweenAlpha>();
    fade->mFrom = 0;
    fade->mTo = 1;
    fade->mDuration = 0.25f;
    return root;
}

} // namespace

// The strings end up in template paths and object names, so changing one also changes where its
// template is looked up. A value outside the enum falls back to "Normal", which still leads to a
// registered template.
const char* SkillAnimTypeName(SkillAnimType type) {
    switch (type) {
    case SkillAnimType::SceneNormal:
        return "SceneNormal";
    case SkillAnimType::Normal:
        return "Normal";
    case SkillAnimType::Gold:
        return "Gold";
    }
    return "Normal";
}

// Registration and QueueEffect both build the path here, so they cannot drift apart; Gold gives
// "Prefab/SpecialEffect/CardSkillGold".
std::string EffectTemplatePath(SkillAnimType type) {
    return std::string("Prefab/SpecialEffect/CardSkill") + SkillAnimTypeName(type);
}

void SkillEffectController::RegisterTemplates(Platform::Runtime& runtime) {
    // A new animation type has to be added to this list as well, or no builder is registered for
    // its path.
    for (SkillAnimType type : {SkillAnimType::SceneNormal, SkillAnimType::Normal, SkillAnimType::Gold}) {
        const std::string path = EffectTemplatePath(type);
        // Makes repeated calls harmless, which QueueEffect depends on, and lets a template already
        // present at the path win over the built one.
        if (runtime.Templates().Exists(path))
            continue;
        // The type is captured by value because the builder runs later, when the loop variable no
        // longer exists.
        runtime.Templates().RegisterBuilder(path, [type](Platform::Runtime& rt, SceneObject* parent) {
            return BuildEffect(rt, parent, type);
        });
    }
}

// The three scene types have fixed picture names and ignore the skill. The others use the skill's
// property ID, or an empty word when there is no skill.
std::string SkillEffectController::SkillNamePicture(SkillEffectType type, const ClassicSkillInfo* skill) {
    std::string word;
    switch (type) {
    case SkillEffectType::SceneSettlement:
        word = "SceneSettlementSkill";
        break;
    case SkillEffectType::SceneSettlementTie:
        word = "SceneSettlementTie";
        break;
    case SkillEffectType::SceneEndGame:
        word = "SceneEndGameSkill";
        break;
    default:
        word = skill != nullptr ? skill->mPropertyID : std::string();
        break;
    }
    return QVString::Format(SKILL_NAME_TEXTURE, {word});
}

void SkillEffectController::PlayEffect(const EffectTarget& target, const ClassicSkillInfo* skill,
                                       SkillEffectType type) {
    auto loader = LoadCtr::Instance();
    // These stay empty unless the target kind below fills them: a card gets all three, a scene
    // pile just its name, and other kinds show the skill name alone.
    ClientSprite character = LoadCtr::EmptySprite();
    ClientSprite shade = LoadCtr::EmptySprite();
    ClientSprite targetName = LoadCtr::EmptySprite();
    bool opponent = false;
    if (target.mKind == EffectTarget::Kind::Card) {
        character = loader->CreateSpriteFromExternalResources(
            QVString::Format("Texture/common/BigCharacters/{0}.png", {target.mName}), "", true);
        shade = loader->CreateSpriteFromExternalResources(
            QVString::Format("Texture/common/BigCharacters/{0}_Shade.png", {target.mName}), "", true);
        targetName = loader->CreateSpriteFromExternalResources(
            WordParser::GetCardExternalResourceAttributeNameImagePath(target.mName), "", true);
        // Set for cards only, so a scene pile's effect is never mirrored.
        opponent = target.mIsOpponentCard;
    } else if (target.mKind == EffectTarget::Kind::ScenePile) {
        QVLogger::Info("Load Scene name img for " + target.mName);
        targetName = loader->CreateSpriteFromExternalResources(
            WordParser::GetLocationExternalNameImagePath(target.mName), "", true);
    }
    const ClientSprite skillName = loader->CreateSpriteFromExternalResources(
        SkillNamePicture(type, skill), "Texture/CardDisplay/CardAttributes/card_name_missing.png", true);

    const std::string skillText = skill != nullptr ? skill->mName : std::string("None");
    // An opponent's effect is mirrored: the pictures swap sides and face the other way, so the character
    // comes in from the opponent's side of the screen.
    mMirrored = opponent;
    if (opponent) {
        // Each effect object plays once, so its template layout is mirrored in place.
        for (UISprite* sprite : {CharacterEffect, CharacterShadeEffect, SkillNameEffect, TargetNameEffect}) {
            if (sprite == nullptr)
                continue;
            // Only x changes sign: the character moves from -450 to 450 and the skill name from
            // 180 to -180, while heights stay the same.
            Platform::Vec3 position = sprite->Object().LocalPosition();
            position.x = -position.x;
            sprite->Object().SetLocalPosition(position);
        }
    }
    // Just the character and its shade are flipped; the two name pictures change sides but keep
    // their direction, since flipped lettering would read backwards.
    const auto flip = opponent ? Platform::UI::UIFlip::Horizontally : Platform::UI::UIFlip::Nothing;
    if (CharacterEffect != nullptr)
        CharacterEffect->mFlip = flip;
    if (CharacterShadeEffect != nullptr)
        CharacterShadeEffect->mFlip = flip;
    QVLogger::Info(
        QVString::Format(opponent ? "Play Enemy Skill Effect for {0} {1}" : "Play Skill Effect for {0} {1}",
                         {skillText, EffectTypeName(type)}));

    ShowPicture(CharacterEffect, character);
    ShowPicture(CharacterShadeEffect, shade);
    ShowPicture(TargetNameEffect, targetName);
    ShowPicture(SkillNameEffect, skillName);
    // QueueEffect left the object inactive, so it is switched on only after all pictures are in
    // place.
    Object().SetActive(true);
    for (auto* tween : Object().GetComponents<Platform::UI::UITweener>()) {
        // Rewinding first makes each tween start from its opening value even if it has already
        // run.
        tween->ResetToBeginning();
        tween->PlayForward();
    }
}

void SkillEffectController::OnDestroy() {
    QVLogger::Info("Skill Effect SkillEffectController Destroyed");
}

SkillEffectManager& SkillEffectManager::Instance(Platform::Runtime& runtime) {
    // An object of this name without the manager component is not reused; a new one is created
    // below.
    if (SceneObject* existing = runtime.Find("SkillEffectManager")) {
        if (auto* manager = existing->GetComponent<SkillEffectManager>())
            return *manager;
    }
    SceneObject* object = runtime.CreateObject("SkillEffectManager");
    // Keeps the manager, with its list and running routines, across a scene change.
    object->DontDestroyOnLoad();
    return *object->AddComponent<SkillEffectManager>();
}

void SkillEffectManager::QueueEffect(const SkillEffectInfo& info, SceneObject* parent,
                                     const std::string& targetPropertyID, const ClassicSkillInfo* skill) {
    QVLogger::Info(
        QVString::Format("Skill Effect QueueEffect {0}", {skill != nullptr ? skill->mName : "None"}));
    // Must come before Instantiate, which needs the template to be registered under its path.
    SkillEffectController::RegisterTemplates(GetRuntime());
    SceneObject* object = GetRuntime().Templates().Instantiate(EffectTemplatePath(info.mAnimType), parent);
    EffectInfo effect;
    // If no object could be made, the entry is queued all the same with an empty handle; it shows
    // nothing but still takes its turn and its play time.
    if (object != nullptr) {
        object->SetName(targetPropertyID);
        Platform::Vec3 world = object->WorldPosition();
        world.z = 1;
        object->SetWorldPosition(world);
        object->SetActive(false);
        effect.mSkillObject = object->Weak();
    }
    effect.mTargetPropertyID = targetPropertyID;
    // The pointer is read again when the effect's turn comes, so the skill info must outlive the
    // wait in the list.
    effect.mSkillInfo = skill;
    effect.mEffectInfo = info;
    // The entry goes in before the routine starts, because PlayNext returns at once on an empty
    // list. If another effect is playing, the new routine also ends at once, and the playing one
    // picks this entry up when it finishes.
    mSkillFxList.push_back(effect);
    StartRoutine(PlayNext());
}

Platform::Routine SkillEffectManager::PlayNext() {
    if (!mIsEffectIdle || mSkillFxList.empty())
        co_return;
    // Cleared before the first wait, so a second effect queued in the same frame finds the manager
    // busy and does not play the same head.
    mIsEffectIdle = false;
    co_await Platform::FrameEnd{};

    QVLogger::Info("Skill Effect PlayNext");
    // A copy, since the entry is popped below while its object handle is still needed for the
    // destruction at the end.
    const EffectInfo head = mSkillFxList.front();
    if (auto object = head.mSkillObject.lock(); object && !object->DestroyPending()) {
        if (auto* controller = object->GetComponent<SkillEffectController>()) {
            // Resolved now rather than when queued, so the target is described as it stands when
            // the effect plays; without a resolver a default target is used.
            const EffectTarget target =
                mResolveTarget ? mResolveTarget(head.mTargetPropertyID) : EffectTarget{};
            controller->PlayEffect(target, head.mSkillInfo, head.mEffectInfo.mEffectType);
        }
    }
    co_await Platform::WaitSeconds{PLAY_SECONDS};

    QVLogger::Info("Skill Effect Done");
    // The finished entry must go and the flag must be set before the next routine starts, as
    // PlayNext checks both on entry.
    mSkillFxList.pop_front();
    mIsEffectIdle = true;
    if (!mSkillFxList.empty())
        StartRoutine(PlayNext());
    // The next effect may already be playing during this wait. With two queued, the second starts
    // once the first's play time is over, and the first's object is destroyed
    // DESTROY_AFTER_SECONDS later.
    co_await Platform::WaitSeconds{DESTROY_AFTER_SECONDS};

    QVLogger::Info("Skill Effect Destroy");
    // The object may have gone in the meantime, for example with its parent, so the handle is
    // locked again.
    if (auto object = head.mSkillObject.lock())
        object->Destroy();
}

PALACE_REGISTER_COMPONENT(SkillEffectController, "SkillEffectController")
PALACE_REGISTER_COMPONENT(SkillEffectManager, "SkillEffectManager")

} // namespace PalaceClient::VS
