#pragma once

namespace GameplayEngine {

class PlayerBase;

namespace Cards {

// Left-over types of an earlier reaction design. They are kept because saved data and tools may still
// name them, but nothing in the engine creates or uses them.
class SkillReaction {
public:
    SkillReaction() = default;
    virtual ~SkillReaction() = 0;
};

class ReactionNone : public SkillReaction {
public:
    ReactionNone() = default;
    ~ReactionNone() override;
};

class WaitForPlayerTarget : public SkillReaction {
public:
    explicit WaitForPlayerTarget(PlayerBase* targetPlayer = nullptr) : mTargetPlayer(targetPlayer) {}
    ~WaitForPlayerTarget() override;

    PlayerBase* mTargetPlayer;
};

class VSRobSkillAction {
public:
    VSRobSkillAction() = default;
};

} // namespace Cards
} // namespace GameplayEngine
