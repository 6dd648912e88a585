#pragma once

#include <functional>
#include <optional>
#include <string>

#include "client/foundation/CardRecords.h"
#include "platform/gfx/Color.h"
#include "platform/scene/Component.h"

namespace GameplayEngine {
class ClassicCardBaseInfo;
}

namespace Platform {
class Runtime;
class SceneObject;
} // namespace Platform

namespace Platform::UI {
class UILabel;
class UISprite;
} // namespace Platform::UI

namespace PalaceClient {

// What the widget draws of an engine card in a running match. The table fills it from the engine's card
// while it holds the engine-state lock, so the widget itself never reads engine components (and the
// collection screens, which have no match, need not know the engine's cards).
struct GameplayCardFacts {
    std::string mPropertyID;
    // The card's static record; never null for a bound card.
    const GameplayEngine::ClassicCardBaseInfo* mInfo = nullptr;
    // Current values (record value + added points) and the added points.
    int mHP = 0;
    int mHPAdded = 0;
    int mLP = 0;
    int mLPAdded = 0;
    bool mFreshPresented = false;
    bool mHidden = false;
    bool mFrozen = false;
};

// The one view that draws a card: picture, frame, rarity, level, name, category, skills, hit and loyalty
// points and the state marks of a card in a match. It draws an owned card of the collection or an engine
// card of a running match, in one of seven display modes.
class CardGroupCardContainerController : public Platform::Component {
public:
    enum class Mode : int {
        All_Cards_View = 0,
        Card_Detailed_Info_View = 1,
        Card_Group_View = 2,
        Card_Group_Replace_View = 3,
        Card_Group_Replace_View_Display = 4,
        VS_Scene_Display = 5,
        VS_Scene_Discarded_in_Location = 6,
    };

    static constexpr int mBaseImageDepth = 1050;
    static constexpr int mFrameImageDepth = 1051;
    static constexpr int mAttributesImageDepth = 1052;
    static constexpr int mCardBackDepth = 1060;

    static constexpr const char* MISSING_BASE_IMAGE =
        "Texture/CardDisplay/CardContents/card-content-missing.png";
    static constexpr const char* MISSING_NAME_IMAGE =
        "Texture/CardDisplay/CardAttributes/card_name_missing.png";
    static constexpr const char* MISSING_CATEGORY_IMAGE =
        "Texture/CardDisplay/CardAttributes/card_cat_missing.png";
    static constexpr const char* MISSING_SKILL_IMAGE =
        "Texture/CardDisplay/CardAttributes/card_skill_missing.png";
    static constexpr const char* CARD_BACK_IMAGE = "Texture/CardDisplay/CardBack";
    // The template every card view is made from (the collection screens and the VS table).
    static constexpr const char* TEMPLATE_PATH = "Prefab/UIPrefab/card_group_card_container";

    // Screens that own what a click or a press and hold does fill these hooks (the card group scene for
    // its two list modes, the card detail for the hold). Empty hooks do nothing.
    struct Hooks {
        std::function<void(CardGroupCardContainerController&)> mOpenReplaceView;
        std::function<void(CardGroupCardContainerController&)> mShowAsReplacement;
        std::function<void(CardGroupCardContainerController&)> mOpenCardDetail;
    };
    static Hooks& ScreenHooks();

    // Images.
    Platform::UI::UISprite* BaseImage = nullptr;
    Platform::UI::UISprite* FrameImage = nullptr;
    Platform::UI::UISprite* RarityImage = nullptr;
    Platform::UI::UISprite* LevelImage = nullptr;
    Platform::UI::UISprite* NameImage = nullptr;
    Platform::UI::UISprite* CategoryImage = nullptr;
    Platform::UI::UISprite* SkillSlotImage[4] = {nullptr, nullptr, nullptr, nullptr};
    // Labels (the value label objects; every label on them gets the value).
    Platform::SceneObject* HPLabel = nullptr;
    Platform::SceneObject* LPLabel = nullptr;
    // Overlays.
    Platform::SceneObject* SelectedDisplay = nullptr;
    Platform::SceneObject* LockedDisplay = nullptr;
    Platform::SceneObject* CardBack = nullptr;
    // Status marks.
    Platform::SceneObject* CardStatusFP = nullptr;
    Platform::SceneObject* CardStatusFPActivateIcon = nullptr;
    Platform::SceneObject* CardStatusHD = nullptr;
    Platform::SceneObject* CardStatusFZ = nullptr;
    Platform::SceneObject* CardStatusCover = nullptr;

    std::string mTypeId;
    std::string mUUID;
    bool mIsStared = false;
    bool mIsLocked = false;
    int mDepthPivot = 0;
    Mode mCurrentMode = Mode::All_Cards_View;
    Platform::Component* mParentController = nullptr;
    std::optional<CardDataContent> mCardDataContent;
    std::optional<GameplayCardFacts> mCard;
    const GameplayEngine::ClassicCardBaseInfo* mCardInfo = nullptr;
    bool mIsGameplayCard = false;

    void Initialize(Platform::Component* parent, const CardDataContent& card, Mode mode, int depthBase);
    void InitializeInGameplay(Platform::Component* sceneController, const GameplayCardFacts& card, Mode mode,
                              int depthBase);
    void DisplayAllInformation();
    void ResetToCardBack();
    void AdjustDepth(int depthBase);
    int GetBaseImageDepth() const { return mDepthPivot + mBaseImageDepth; }
    int GetFrameImageDepth() const { return mDepthPivot + mFrameImageDepth; }
    int GetAttributesImageDepth() const { return mDepthPivot + mAttributesImageDepth; }
    const CardDataContent* GetCardDataContent() const {
        return mCardDataContent ? &*mCardDataContent : nullptr;
    }
    void OnCardClick();
    // Called with a mode value read from outside (a template, a test): unknown values log an error.
    void OnCardClickInMode(int mode);
    void OnPressHold();

    // The bottom gradient colour of a value label: gold above 0 added points, red below, grey at 0 or
    // for a card that is not bound to an engine card.
    static Platform::Gfx::Color ValueColour(bool bound, int added);
    // The skill picture word of a skill class (the first matching base class wins), empty when none.
    static std::string SkillPictureWord(const std::string& skillClass);

    // Builds the widget's children on an empty object and wires the fields: the default look used by the
    // card view template. Returns the widget.
    static CardGroupCardContainerController* BuildDefault(Platform::SceneObject& root);
    // Registers TEMPLATE_PATH with the runtime's templates (once; later calls do nothing).
    static void RegisterTemplate(Platform::Runtime& runtime);

    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Awake() override;

private:
    void DisplayLabels();
    void DisplayMarks();
    void ShowImage(Platform::UI::UISprite* target, const std::string& path, int depth,
                   const std::string& fallback);
};

} // namespace PalaceClient
