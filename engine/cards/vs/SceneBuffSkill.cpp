/*
 * Gives cards that enter a scene a fixed HP bonus and takes the same amount back when they leave.
 * InitAttributes has to run first, because it fills both mRewardHP and the select filter that the
 * enter and leave handlers share. No list of buffed cards is kept: the leave handler decides again
 * from the filter and from the HP the card carries at that moment.
 */
#include "engine/cards/vs/SceneBuffSkill.h"

#include <algorithm>
#include <vector>

#include "engine/cards/CardUtil.h"
#include "engine/cards/ICard.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillUtil.h"
#include "engine/foundation/MessageReader.h"

namespace GameplayEngine::Cards {

SceneBuffSkill::SceneBuffSkill(const std::string& skillID, IGameplayInstance* instance)
    : SkillBase(skillID, instance) {}

SceneBuffSkill::~SceneBuffSkill() = default;

void SceneBuffSkill::InitAttributes(const std::string& attributeInfo) {
    SkillUtil::InitSkillAttributes(*this, attributeInfo);
    // The same text is read twice, first for this class's attribute table and then, split into
    // items, for the filter's own keys.
    mSceneCardSelectFilter.InitAttributes(SkillUtil::SplitAttributeItems(attributeInfo), mBaseGame);
}

bool SceneBuffSkill::IsSkillActivated(const SkillCondition* condition) {
    (void)condition;
    return false;
}

void SceneBuffSkill::OnCardEnterScene(const std::vector<ICard*>& cardList, ScenePileBase* scene) {
    // The filter is asked once for the whole scene, so an entering card gets the bonus only if it
    // already lies in that scene when this runs.
    const std::vector<ICard*> selectable = mSceneCardSelectFilter.GetSeletableCards(scene);
    std::vector<ICard*> buffed;
    for (ICard* card : cardList) {
        if (std::find(selectable.begin(), selectable.end(), card) != selectable.end()) {
            card->AddCardHP(mRewardHP);
            buffed.push_back(card);
        }
    }
    if (!buffed.empty()) {
        OnCardEnterLog(buffed, scene);
    }
}

void SceneBuffSkill::OnCardLeaveScene(const std::vector<ICard*>& cardList, ScenePileBase* scene) {
    (void)scene;
    // Hidden only keeps a card from being chosen (a protect skill hides its owner's strongest cards until
    // the next status update, which runs after the cards have left). A hidden card that carries the buff
    // must still give it back, or it would keep it for ever.
    SceneCardSelectFilter takeBackFilter = mSceneCardSelectFilter;
    // Only the local copy loses the state; the member filter used on entry stays as configured.
    std::erase(takeBackFilter.mUnAvailableCardStates, CardState::Hidden);
    for (ICard* card : cardList) {
        if (card == nullptr || !takeBackFilter.IsPlayerValid(card->GetOwner()) ||
            !takeBackFilter.IsCardValid(card)) {
            continue;
        }
        int totalHP = 0;
        // The returned figure is what counts; totalHP is only there for the call and is not read.
        // With mRewardHP 2, a returned 2 leads to AddCardHP(-2), while a returned 0 leaves the
        // card alone.
        if (card->GetCardHP(totalHP) >= 1) {
            card->AddCardHP(-mRewardHP);
        }
    }
}

void SceneBuffSkill::OnCardEnterLog(const std::vector<ICard*>& cardList, ScenePileBase* scene) {
    if (mRewardHP <= 0 || scene == nullptr) {
        return;
    }
    const std::string change = MessageReader::GetString("STRING_Property_HP_Increase", {mRewardHP});
    ShowTipMessage("STRING_PILE_SCENE_ADD_BUFF",
                   {scene->GetDisplayName(), CardUtil::GetCardListNameString(cardList, mBaseGame), change});
}

const ComponentAttributeTable& SceneBuffSkill::ClassAttributeTable() {
    // Built once, on the first call, and then shared by every instance, so it holds member
    // pointers and no values.
    static const ComponentAttributeTable table = [] {
        ComponentAttributeTable built(&ComponentBase::BaseAttributeTable());
        AddIntAttribute<SceneBuffSkill>(built, "mRewardHP", &SceneBuffSkill::mRewardHP);
        return built;
    }();
    return table;
}

PALACE_REGISTER_CLASS(SkillRegistry, SceneBuffSkill)

} // namespace GameplayEngine::Cards
