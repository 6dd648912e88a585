#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitPhaseBase.h"

namespace GameplayEngine {

class PlayerBase;

namespace Cards {
class CardBase;
class SkillBase;
} // namespace Cards

// The bases of every skill phase. A skill that needs a choice, or has to wait for another client, runs as
// a chain of these: the client that owns the skill's card runs actor phases (CardSkillPhaseBase) in its
// running turn, every other client runs waiter phases (WaitCardSkillPhaseBase) in its owner seat's wait
// turn. Both kinds also end on OnSkipSkill, which every client's owner seat receives when a
// PlayerSkipSkillAction is digested; a skipped phase still runs its own PhaseEnd (its dialogs close, its
// tips show), but the follow-up it names is dropped and SkipSkillPhaseEnd decides instead.

// The skip rule shared by the two bases: OnSkipSkill joins the awaited events of a phase that waits for
// anything, and on OnSkipSkill the skip handler replaces the normal follow-up.
namespace SkillPhaseRules {
PhaseEventList AddSkipEvent(PhaseEventList events);
} // namespace SkillPhaseRules

// What the concrete skill phases share.
namespace SkillPhaseSupport {
// The pause computer support makes between two commands, in game time.
inline constexpr int64_t AI_CLICK_PAUSE_MS = 500;
// Runs a read or write of engine state from a computer-support thread: under the instance's engine-state
// mutex, and only while the support run has not been stopped.
void SupportStep(IGameplayInstance* instance, const std::function<void()>& step);
// The skip of a skill use that has no candidate: a PlayerSkipSkillAction for the acting player, digested
// here and sent to every other client.
void SendSkipSkill(PlayerBase* actingPlayer, const std::string& phaseName, IGameplayInstance* instance);
// The display name of a player for tips.
std::string PlayerName(const GameBaseObject& source, const PlayerBase* player);
// The tip that a VS skill was skipped, naming its card and skill.
void ShowSkippedSkillTip(const TurnPhaseBase& phase, Cards::CardBase* card, Cards::SkillBase* skill);
} // namespace SkillPhaseSupport

class CardSkillPhaseBase : public TurnPhaseBase {
public:
    explicit CardSkillPhaseBase(IGameplayInstance* instance);
    ~CardSkillPhaseBase() override;

    PhaseEventList PhaseStartWrap(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndWrap(TurnBindFunctions event, PlayerBase* owner,
                              const TurnArgumentList& arguments) override;

    // The follow-up of a skipped phase. The default logs that it is used and names none.
    virtual TurnPhasePtr SkipSkillPhaseEnd(PlayerBase* owner);
};

class WaitCardSkillPhaseBase : public WaitPhaseBase {
public:
    // cardType: the real class name of the acting card. Kept with the phase; nothing reads it.
    WaitCardSkillPhaseBase(PlayerBase* currentProcessPlayer, std::string cardType,
                           IGameplayInstance* instance);
    ~WaitCardSkillPhaseBase() override;

    PhaseEventList PhaseStartWrap(PlayerBase* owner) override;
    TurnPhasePtr PhaseEndWrap(TurnBindFunctions event, PlayerBase* owner,
                              const TurnArgumentList& arguments) override;

    virtual TurnPhasePtr SkipSkillPhaseEnd(PlayerBase* owner);

    const std::string& GetCardType() const { return mCardType; }

protected:
    std::string mCardType;
};

// The VS table screen finds the card and skill whose effect it plays for a phase through this.
class IVSCardSkillInterface {
public:
    virtual ~IVSCardSkillInterface() = default;
    virtual Cards::CardBase* GetSourceCard() const = 0;
    virtual Cards::SkillBase* GetSourceSkill() const = 0;
};

class CardPhaseUtil {
public:
    // A scene skill stays valid while its card lies on a scene pile; an activated skill only while its
    // card is also still freshly presented. Anything else is logged and invalid.
    static bool IsScenePresentSkillValid(Cards::CardBase* sourceCard, Cards::SkillBase* sourceSkill,
                                         IGameplayInstance* instance);
    // Valid exactly while the card lies in a discard pile.
    static bool IsDiscardSkillValid(Cards::CardBase* sourceCard);
};

// The frame of both VS skill bases, over the Classic actor or waiter base: the phase runs only while
// IsSkillValid holds when it starts, a None report ends it with no follow-up, and a skipped phase shows
// the skipped-skill tip before the base's own skip handling.
template <class SkillPhaseBaseClass>
class VSSkillPhaseFrame : public SkillPhaseBaseClass, public IVSCardSkillInterface {
public:
    template <class... BaseArguments>
    VSSkillPhaseFrame(Cards::CardBase* sourceCard, Cards::SkillBase* sourceSkill,
                      BaseArguments&&... arguments)
        : SkillPhaseBaseClass(std::forward<BaseArguments>(arguments)...), mSourceCard(sourceCard),
          mSourceSkill(sourceSkill) {}

    Cards::CardBase* GetSourceCard() const override { return mSourceCard; }
    Cards::SkillBase* GetSourceSkill() const override { return mSourceSkill; }
    virtual bool IsSkillValid() = 0;
    virtual PhaseEventList PhaseStartInternal(PlayerBase* owner) = 0;
    // Not called for a None report. The default names no follow-up.
    virtual TurnPhasePtr PhaseEndInternal(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
        return nullptr;
    }

    PhaseEventList PhaseStart(PlayerBase* owner) override {
        if (!IsSkillValid()) {
            return std::nullopt;
        }
        return PhaseStartInternal(owner);
    }
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* player,
                          const TurnArgumentList& arguments) override {
        if (event == TurnBindFunctions::None) {
            return nullptr;
        }
        return PhaseEndInternal(event, player, arguments);
    }
    TurnPhasePtr SkipSkillPhaseEnd(PlayerBase* owner) override {
        SkillPhaseSupport::ShowSkippedSkillTip(*this, mSourceCard, mSourceSkill);
        return SkillPhaseBaseClass::SkipSkillPhaseEnd(owner);
    }

protected:
    Cards::CardBase* mSourceCard;
    Cards::SkillBase* mSourceSkill;
};

// The actor base of the VS skills.
class VSCardSkillPhaseBase : public VSSkillPhaseFrame<CardSkillPhaseBase> {
public:
    VSCardSkillPhaseBase(Cards::CardBase* sourceCard, Cards::SkillBase* sourceSkill,
                         IGameplayInstance* instance);
    ~VSCardSkillPhaseBase() override;
};

// The waiter twin of VSCardSkillPhaseBase; the acting player is the source card's owner.
class VSCardSkillSWaitPhaseBase : public VSSkillPhaseFrame<WaitCardSkillPhaseBase> {
public:
    VSCardSkillSWaitPhaseBase(PlayerBase* currentProcessPlayer, Cards::CardBase* sourceCard,
                              Cards::SkillBase* sourceSkill, IGameplayInstance* instance);
    ~VSCardSkillSWaitPhaseBase() override;
};

class VSSceneCardSkillPhaseBase : public VSCardSkillPhaseBase {
public:
    using VSCardSkillPhaseBase::VSCardSkillPhaseBase;
    bool IsSkillValid() override;
};

class VSDiscardSkillPhaseBase : public VSCardSkillPhaseBase {
public:
    using VSCardSkillPhaseBase::VSCardSkillPhaseBase;
    bool IsSkillValid() override;
};

class VSWaitSceneCardSkillPhaseBase : public VSCardSkillSWaitPhaseBase {
public:
    using VSCardSkillSWaitPhaseBase::VSCardSkillSWaitPhaseBase;
    bool IsSkillValid() override;
};

class VSDiscardSkillWaitPhaseBase : public VSCardSkillSWaitPhaseBase {
public:
    using VSCardSkillSWaitPhaseBase::VSCardSkillSWaitPhaseBase;
    bool IsSkillValid() override;
};

} // namespace GameplayEngine
