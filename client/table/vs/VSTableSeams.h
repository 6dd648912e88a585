#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/foundation/widgets/CardGroupCardContainerController.h"

namespace GameplayEngine {
class ClassicSkillInfo;
}

namespace PalaceClient::VS {

// What the VS views read of the engine, as plain records. The views never walk engine objects
// themselves: one reader fills these records from the engine components (inside the render pass, which
// holds the engine-state lock), and tests hand the views records of their own.

struct VSCardFacts {
    enum class Pile { None, Hand, Scene, Discard, Other };
    std::string mID;
    std::string mRealType; // "KingCard"; "DefaultCard" for a face-down card
    bool mIsFaceDown = false;
    bool mHasOwner = false;
    bool mOwnedByLocalOwner = false;
    bool mSelected = false;
    bool mDiscardable = false;
    bool mHighlighted = false;
    Pile mPile = Pile::None;
    std::string mPileID;
    std::string mPileClass;
    // A hand pile of the local owner.
    bool mInOwnersHand = false;
    GameplayCardFacts mFace;
};

struct VSLocationFacts {
    std::string mID;
    std::string mSceneNameID;
    std::string mDisplayName;
    int mTotal = 0;
    int mThreshold = 0;
    // Empty when the player ID names no player.
    std::optional<int> mMine;
    std::optional<int> mTheirs;
    bool mTargetable = false;
    bool mTargeted = false;
    std::vector<std::string> mMyCards;
    std::vector<std::string> mEnemyCards;
    // The scene table's record, for the detail window: rarity name ("N" .. "SSR"), base hit points and
    // the skills' names and descriptions.
    std::string mRarity;
    int mBaseHP = 0;
    std::vector<std::pair<std::string, std::string>> mSkills;
};

struct VSHandFacts {
    std::string mID;
    bool mOwnersHand = false;
    std::vector<std::string> mCards;
};

struct VSPlayerFacts {
    std::string mID;
    std::string mHPID;
};

struct VSButtonFacts {
    bool mShown = false;
    bool mDisabled = false;
};

struct VSDialogFacts {
    bool mShown = false;
    // Inspect result: the inspected card, when there is one.
    std::optional<std::string> mTargetCard;
    // Seize power: the reward, and the IDs of the OK and dismiss buttons.
    int mHPRewardAmount = 0;
    std::string mOKButtonID;
    std::string mDismissButtonID;
    // Scene-targeted dialogs: the targeted location (empty when none), its display name, the skill's
    // name, the selectable cards of the location and, for the card-select dialogs, the cards by owner.
    std::string mTargetSceneID;
    std::string mTargetSceneName;
    std::string mSkillName;
    std::vector<std::string> mSelectableCards;
    std::vector<std::pair<bool /*owner's*/, std::vector<std::string>>> mCardListSet;
    // Player-targeted dialogs (the rob's hand card window): whether a player is targeted, and that
    // player's hand cards in the hand's order.
    bool mHasTargetPlayer = false;
    std::vector<std::string> mTargetHandCards;
};

// A skill phase of the owner's current turn, as the effect view reads it.
struct VSPhaseFacts {
    const void* mIdentity = nullptr; // the phase object, only compared
    std::string mClassName;
    bool mIsCardSkillPhase = false;
    std::string mSourceCardID; // empty without a source card
    const GameplayEngine::ClassicSkillInfo* mSourceSkill = nullptr;
};

struct VSLocationActionFacts {
    const void* mIdentity = nullptr; // the action object; null when there is none
    int mHPReward = 0;
    std::string mSceneID;
    const GameplayEngine::ClassicSkillInfo* mSkill = nullptr;
};

struct VSHoldSkillFacts {
    std::string mClassName;
    std::string mLastHandledCard; // empty when the handled-card list is empty
    const GameplayEngine::ClassicSkillInfo* mSkill = nullptr;
};

class IVSTableReader {
public:
    virtual ~IVSTableReader() = default;
    virtual std::optional<VSCardFacts> Card(const std::string& id) = 0;
    virtual std::optional<VSLocationFacts> Location(const std::string& id, const std::string& ownerID,
                                                    const std::string& enemyID) = 0;
    virtual std::optional<VSHandFacts> Hand(const std::string& id) = 0;
    virtual std::optional<VSPlayerFacts> Player(const std::string& id) = 0;
    // An HP or integer property's value.
    virtual std::optional<int> Value(const std::string& id) = 0;
    virtual std::optional<VSButtonFacts> Button(const std::string& id) = 0;
    virtual std::optional<VSDialogFacts> Dialog(const std::string& id) = 0;
    // The owner's phases of the current turn, oldest first.
    virtual std::vector<VSPhaseFacts> OwnerCurrentTurnPhases() = 0;
    virtual VSLocationActionFacts LastSettlement() = 0;
    virtual VSLocationActionFacts LastEndGameReward() = 0;
    virtual std::optional<VSHoldSkillFacts> HoldSkill(const std::string& id) = 0;
    virtual std::vector<std::string> TipHistory(int count) = 0;
    // The local owner's and the first other player's IDs (empty before the match has players).
    virtual std::string OwnerID() = 0;
    virtual std::string EnemyID() = 0;
    virtual std::vector<std::string> ScenePileIDs() = 0;
    // The owner's hand cards and every card on the locations, for the unselect-all control.
    virtual std::vector<std::string> OwnerHandCards() = 0;
    virtual std::vector<std::string> LocationCards(const std::string& sceneID) = 0;
};

// The user's commands, all flagged to run only while the owner is connected.
class IVSCommands {
public:
    virtual ~IVSCommands() = default;
    virtual void OnCardSelected(const std::string& cardID) = 0;
    virtual void OnCardUnSelected(const std::string& cardID) = 0;
    virtual void OnCardMovedToPile(const std::string& pileID, const std::vector<std::string>& cardIDs) = 0;
    virtual void OnSceneTargeted(const std::string& pileID, const std::string& ownerID) = 0;
    virtual void OnOKBtnClicked(const std::string& id) = 0;
    virtual void OnDismissBtnClicked(const std::string& id) = 0;
};

// The reader and commands in use: the engine's by default, a test's when installed.
IVSTableReader& TableReader();
IVSCommands& TableCommands();
void InstallTableReader(std::shared_ptr<IVSTableReader> reader);
void InstallTableCommands(std::shared_ptr<IVSCommands> commands);

// The engine-backed reader and commands over the table's binding (VSEngineReader.cpp).
std::shared_ptr<IVSTableReader> MakeEngineTableReader();
std::shared_ptr<IVSCommands> MakeEngineTableCommands();

} // namespace PalaceClient::VS
