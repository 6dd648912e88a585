#pragma once

#include <string>
#include <vector>

namespace GameplayEngine {

class ClassicSkillInfo;
class IGameplayInstance;
class PlayerBase;
class ResultSetProperty;
class RobDialog;
class ScenePileBase;

namespace Cards {

class ICard;
class HoldSkillCondition;

// What every skill object offers, the client's and the local game server's alike: its static record and
// its configuration from the skill table's attribute text.
class ISkillBase {
public:
    virtual ~ISkillBase() = default;

    // The skill table's record whose skill ID is this skill's ID.
    virtual const ClassicSkillInfo& GetSkillInfo() const = 0;
    // Configures the skill from the attribute text of its table row.
    virtual void InitAttributes(const std::string& attributeInfo) = 0;
};

// A passive skill that fires while its card is held, when a caller asks with a condition for that card.
class IHoldSkill {
public:
    virtual ~IHoldSkill() = default;

    // The skill's own test: does it apply to the situation the condition describes?
    virtual bool HasHoldSkill(const HoldSkillCondition& condition) = 0;
    // Fires the skill. Some conditions carry output fields that the firing skill fills.
    virtual void HandleHoldSkill(HoldSkillCondition& condition) = 0;
};

// A skill that changes how its card counts at the Classic reveal.
class IRevealSkill {
public:
    virtual ~IRevealSkill() = default;

    // Whether the skill takes part in this match's reveal.
    virtual bool IsActive(IGameplayInstance* instance) = 0;
    // The card's end-of-match result under this skill.
    virtual ResultSetProperty GetResultSet(ICard* card) = 0;
    // Higher goes first; the first active skill of a hand decides for every card of that hand.
    virtual int GetPriority() const = 0;
    // The text the reveal dialog shows for the skill.
    virtual std::string GetSkillExplain() = 0;
};

// The two rob skills (Classic and VS), through which the rob phases and the rob dialog work.
class IRobSkill {
public:
    virtual ~IRobSkill() = default;

    virtual std::string GetSelectedCardID() const = 0;
    virtual RobDialog* GetRobDialog() const = 0;
    virtual PlayerBase* GetSourcePlayer() const = 0;
    virtual PlayerBase* GetTargetPlayer() const = 0;
    // Records the choice of the use under way.
    virtual void SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) = 0;
};

// A board location's buff: called by the scene pile after cards have entered or left it.
class ISceneBuffSkill {
public:
    virtual ~ISceneBuffSkill() = default;

    virtual void OnCardEnterScene(const std::vector<ICard*>& cardList, ScenePileBase* scene) = 0;
    virtual void OnCardLeaveScene(const std::vector<ICard*>& cardList, ScenePileBase* scene) = 0;
};

// A board location's end-game reward.
class ISceneEndGameSkill {
public:
    virtual ~ISceneEndGameSkill() = default;

    // The hit points the strongest player of the location gains.
    virtual int GetRewardHP() const = 0;
    // The total hit points the location must hold for the reward to be given.
    virtual int GetActivatedHP() const = 0;
    virtual const ClassicSkillInfo& GetSkillInfo() const = 0;
};

} // namespace Cards
} // namespace GameplayEngine
