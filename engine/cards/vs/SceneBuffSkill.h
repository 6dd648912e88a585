#pragma once

#include <string>
#include <vector>

#include "engine/cards/ISkillBase.h"
#include "engine/cards/SceneCardSelectFilter.h"
#include "engine/cards/SkillBase.h"

namespace GameplayEngine::Cards {

// A board location's buff: every card played onto the location that the skill's filter selects gains
// mRewardHP while it stays. Attribute keys: mRewardHP and the card filter's keys (UnAvailableCats,
// UnAvailableGenders, UnAvailablePlayers). The filter starts in its reset state and is configured once,
// from the attribute text; it is never reset afterwards.
class SceneBuffSkill : public SkillBase, public ISceneBuffSkill {
public:
    SceneBuffSkill(const std::string& skillID, IGameplayInstance* instance);
    ~SceneBuffSkill() override;

    // The whole-number grammar for mRewardHP, then the same items handed to the filter.
    void InitAttributes(const std::string& attributeInfo) override;
    // Buff skills are found through the scene's record, never through a condition.
    bool IsSkillActivated(const SkillCondition* condition) override;

    // Called by the scene after the cards were added: each entering card, in order, that the filter
    // selects on the scene gains mRewardHP; the tip names the cards that did (OnCardEnterLog).
    void OnCardEnterScene(const std::vector<ICard*>& cardList, ScenePileBase* scene) override;
    // Called by the scene after the cards were removed: the buff is taken back from each leaving card
    // that the filter's player and card tests accept and that carries at least 1 added HP. The game
    // server's scene buff applies the same rule, so both sides keep the same HP figures.
    void OnCardLeaveScene(const std::vector<ICard*>& cardList, ScenePileBase* scene) override;
    // Shows "STRING_PILE_SCENE_ADD_BUFF" (scene name, card names, "STRING_Property_HP_Increase" with the
    // reward) when the reward is above 0; nothing otherwise.
    void OnCardEnterLog(const std::vector<ICard*>& cardList, ScenePileBase* scene);

    int GetRewardHP() const { return mRewardHP; }
    const SceneCardSelectFilter& GetSceneCardSelectFilter() const { return mSceneCardSelectFilter; }

    // mRewardHP, over the component base's attributes.
    static const ComponentAttributeTable& ClassAttributeTable();
    const ComponentAttributeTable& GetAttributeTable() const override { return ClassAttributeTable(); }

protected:
    int mRewardHP = 0;
    SceneCardSelectFilter mSceneCardSelectFilter;
};

} // namespace GameplayEngine::Cards
