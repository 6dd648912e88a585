#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cards/ISkillBase.h"
#include "engine/cards/SceneCardSelectFilter.h"
#include "engine/cards/SkillUtil.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/Registry.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/server/ASGameBaseObject.h"

namespace GameplayEngine {
class ClassicSkillInfo;
class ICardPileBase;
} // namespace GameplayEngine

// The local game server's skill objects. They live in their own namespace so that the registry names
// them "GameplayEngine.AIServer.ASSkills.AS" + the skill class of the table row.
namespace GameplayEngine::AIServer::ASSkills {

// A skill of the server's copy of the match. It carries its table record and its attributes and
// decides nothing by itself: the few kinds the server must evaluate (hold tests, reveal scores, scene
// buffs and end-game values) have a class of their own below. Server skills start no phases, ask no
// one and send nothing; one object serves every card that lists the skill.
class ASSkillBase : public ASGameBaseObject, public Cards::ISkillBase {
public:
    using RegistryFactorySignature = std::shared_ptr<ASSkillBase>(const ClassicSkillInfo& skillInfo,
                                                                  ASInstance* asInstance);

    ASSkillBase(const ClassicSkillInfo& skillInfo, ASInstance* asInstance);
    ~ASSkillBase() override;

    // The skill ID.
    std::string GetSkillName() const;
    const ClassicSkillInfo& GetSkillInfo() const override { return *mSkillInfo; }
    // The shared attribute grammar over the whole-number attributes this class publishes.
    void InitAttributes(const std::string& attributeInfo) override;

    // The setter of a published whole-number attribute, or an empty function. Subclasses add theirs
    // and fall back to their base.
    virtual Cards::SkillUtil::IntAttributeSetter GetIntAttributeSetter(const std::string& name);

protected:
    const ClassicSkillInfo* mSkillInfo;
};

using ASSkillRegistry = Registry<ASSkillBase>;

// The hold skills only answer whether they hold; the handler that asked applies the outcome itself.
class ASHoldSkillBase : public ASSkillBase, public Cards::IHoldSkill {
public:
    using ASSkillBase::ASSkillBase;
    void HandleHoldSkill(Cards::HoldSkillCondition& condition) override;
};

class ASProtectSkill : public ASHoldSkillBase {
public:
    using ASHoldSkillBase::ASHoldSkillBase;
    bool HasHoldSkill(const Cards::HoldSkillCondition& condition) override;
};

class ASShameSkill : public ASHoldSkillBase {
public:
    using ASHoldSkillBase::ASHoldSkillBase;
    bool HasHoldSkill(const Cards::HoldSkillCondition& condition) override;
};

class ASSilentSkill : public ASHoldSkillBase {
public:
    using ASHoldSkillBase::ASHoldSkillBase;
    bool HasHoldSkill(const Cards::HoldSkillCondition& condition) override;
};

// A skill that decides how the cards of a Classic hand count when the final results are computed.
class ASRevealSkillBase : public ASSkillBase, public Cards::IRevealSkill {
public:
    using ASSkillBase::ASSkillBase;
    // The server shows no dialog, so there is nothing to explain.
    std::string GetSkillExplain() override { return ""; }
};

// The Dowager rules from behind the curtain: she alone counts, with her base HP.
class ASBackstageSkill : public ASRevealSkillBase {
public:
    using ASRevealSkillBase::ASRevealSkillBase;
    bool IsActive(IGameplayInstance* instance) override;
    ResultSetProperty GetResultSet(Cards::ICard* card) override;
    int GetPriority() const override { return 1; }
};

// While any hand still holds the King, the Prince counts nothing.
class ASDetainSkill : public ASRevealSkillBase {
public:
    using ASRevealSkillBase::ASRevealSkillBase;
    // The instance must be a server instance; anything else raises a QVException.
    bool IsActive(IGameplayInstance* instance) override;
    ResultSetProperty GetResultSet(Cards::ICard* card) override;
    int GetPriority() const override { return 0; }
};

// A board location's buff on the server: the same rule as the client's buff, so both sides keep the
// same hit points for the cards there.
class ASSceneBuffSkill : public ASSkillBase, public Cards::ISceneBuffSkill {
public:
    using ASSkillBase::ASSkillBase;

    // The card filter's keys first, then the whole-number attributes.
    void InitAttributes(const std::string& attributeInfo) override;
    Cards::SkillUtil::IntAttributeSetter GetIntAttributeSetter(const std::string& name) override;

    // After the cards were added to the location: each entering card that the filter selects there
    // gains mRewardHP.
    void OnCardEnterScene(const std::vector<Cards::ICard*>& cardList, ICardPileBase* scene);
    // After the cards were removed: the buff is taken back from each leaving card that the filter's
    // player and card tests accept and that carries at least 1 added HP. Testing added loyalty points
    // instead would never fire, since nothing adds them, and the buff would stay with the card.
    void OnCardLeaveScene(const std::vector<Cards::ICard*>& cardList, ICardPileBase* scene);
    void OnCardEnterScene(const std::vector<Cards::ICard*>& cardList, ScenePileBase* scene) override;
    void OnCardLeaveScene(const std::vector<Cards::ICard*>& cardList, ScenePileBase* scene) override;

    int32_t GetRewardHP() const { return mRewardHP; }
    void SetRewardHP(int32_t rewardHP) { mRewardHP = rewardHP; }
    const Cards::SceneCardSelectFilter& GetSceneCardSelectFilter() const { return mSceneCardSelectFilter; }

protected:
    int32_t mRewardHP = 0;
    Cards::SceneCardSelectFilter mSceneCardSelectFilter;
};

// A board location's end-game reward: the values the location's data and the reward handlers read.
class ASSceneEndGameSkill : public ASSkillBase, public Cards::ISceneEndGameSkill {
public:
    using ASSkillBase::ASSkillBase;

    Cards::SkillUtil::IntAttributeSetter GetIntAttributeSetter(const std::string& name) override;
    int GetRewardHP() const override { return mRewardHP; }
    int GetActivatedHP() const override { return mActivatedHP; }
    const ClassicSkillInfo& GetSkillInfo() const override { return ASSkillBase::GetSkillInfo(); }

protected:
    void SetRewardHP(int32_t rewardHP) { mRewardHP = rewardHP; }
    void SetActivatedHP(int32_t activatedHP) { mActivatedHP = activatedHP; }

    int32_t mRewardHP = 0;
    int32_t mActivatedHP = 0;
};

// Builds the server's skill dictionary.
class ASSkillFactory {
public:
    // "GameplayEngine.AIServer.ASSkills.AS" + the record's skill class without its namespace.
    static std::string GetASSkillClassName(const ClassicSkillInfo& skillInfo);
    // The server object of one record: its own server class when one is registered, else a plain
    // ASSkillBase; configured from the record's attribute text.
    static std::shared_ptr<ASSkillBase> CreateASSkill(const ClassicSkillInfo& skillInfo,
                                                      ASInstance* asInstance);
    // One object per skill ID of the static skill table (loaded first when it is not), in table order;
    // a later record with an ID already taken is skipped. An attribute value that is not a whole
    // number raises the attribute grammar's QVException.
    static SkillDictionary CreateASSkillDictionary(ASInstance* asInstance);
    // Fills the server instance's own dictionary (replacing what it held).
    static void InitASSkillDictionary(ASInstance* asInstance);
};

} // namespace GameplayEngine::AIServer::ASSkills
