#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/foundation/widgets/CardGroupCardContainerController.h"
#include "client/table/UIBinding.h"
#include "client/table/vs/VSTableSeams.h"
#include "platform/scene/Vec3.h"
#include "platform/ui/UIDragDrop.h"
#include "platform/ui/UIEvents.h"

namespace Platform::UI {
class UIButton;
class UIGrid;
class UIPanel;
class UITweener;
class UILabel;
class UISprite;
} // namespace Platform::UI

namespace PalaceClient::VS {

class VSSceneCardComponent;

// Draws one board location, on the table or in the detail window.
class VSSceneLocationDisplayController : public Platform::Component {
public:
    enum class Mode { Gameplay_View = 0, UI_Detailed_View = 1 };
    static constexpr const char* DEFAULT_SCENE_BACKGROUND_IMAGE =
        "Texture/SceneCardDisplay/SceneImgs/SceneImg_Missing.png";
    static constexpr const char* DEFAULT_SCENE_NAME_IMAGE =
        "Texture/SceneCardDisplay/SceneNames/SceneName_Missing.png";
    static constexpr int cBasePanelDepth = 1;
    static constexpr int cBaseImageDepth = 1;
    static constexpr int cFrameImageDepth = 2;
    static constexpr int cInfoLabelDepth = 10;

    Platform::UI::UISprite* LocationBackgroundImage = nullptr;
    Platform::UI::UISprite* LocationNameImage = nullptr;
    Platform::UI::UISprite* LocationFrameImage = nullptr;
    Platform::UI::UILabel* LocationMyScore = nullptr;
    Platform::UI::UILabel* LocationEnemyScore = nullptr;
    Platform::UI::UILabel* LocationTotalScore = nullptr;
    Platform::UI::UILabel* LocationActivationScore = nullptr;
    Platform::UI::UILabel* LocationScoreDivideLabel = nullptr;
    Platform::SceneObject* LocationEnemyCardParentObject = nullptr;
    Platform::SceneObject* LocationMyCardParentObject = nullptr;
    Platform::UI::UIButton* LocationTargetedButton = nullptr;
    Mode mCurrentMode = Mode::Gameplay_View;
    GameObjectComponentBase* mParentView = nullptr;
    VSLocationFacts mScenePile;
    bool mIsGameplayCard = false;
    int mDepthPivot = 0;
    bool mIsHighlighted = false;

    void Initialize(GameObjectComponentBase* parentView, const VSLocationFacts& pile, Mode mode,
                    int depthPivot);
    void DisplayScores();
    void DisplayLocationFrame(bool highlighted);
    void DisplayGridCards(const std::vector<std::string>& cards, Platform::SceneObject* grid);
    void DisplayButton(bool enabled);
    void OnDisplayHighlight();
    void OnHideHighlight();
    void OnLocationTargeted();
};

// A long press on a location opens its detail window: the press runs a tween, and once the tween has
// passed half of its way the window opens (a short tap or a drag opens nothing).
class VSSceneLocationPressHoldController : public Platform::Component, public Platform::UI::UIEventHandler {
public:
    static constexpr const char* DETAILED_INFO_TEMPLATE = "Prefab/UIPrefab/VSScene/vs_location_detailed_info";
    static constexpr float PRESS_HOLD_THRESHOLD = 0.5f;

    VSSceneLocationDisplayController* CurrentLocation = nullptr;
    Platform::UI::UITweener* PressHoldTween = nullptr;
    bool mShowingDetailedInfo = false;
    std::weak_ptr<Platform::SceneObject> mSceneDetailedPrefab;

    void OnPress(bool pressed) override;
    void OnDragStart() override;
    void OnPressHold();
    void ResetSceneDetailedPrefab();
    void OnDetailedInfoClosed();
    Platform::SceneObject* DetailedInfo() const { return mSceneDetailedPrefab.lock().get(); }

protected:
    void Update() override;

private:
    void StopTween();
    bool mPressed = false;
};

// The detail window of a location: its picture and numbers, and a text with its rarity, hit points and
// skills.
class VSSceneLocationDetailedInfoController : public Platform::Component {
public:
    VSSceneLocationDisplayController* LocationDisplayController = nullptr;
    Platform::UI::UIPanel* DialogBasePanel = nullptr;
    Platform::SceneObject* WalkThroughButton = nullptr; // its container
    Platform::SceneObject* ReturnButton = nullptr;      // its container
    Platform::UI::UILabel* LocationInfo = nullptr;
    VSSceneLocationPressHoldController* mLocationPressHoldController = nullptr;

    void Initialize(VSSceneLocationPressHoldController* pressHold, const VSLocationFacts& pile, bool inMatch);
    void OnClickWalkThrough() {}
    void OnClickReturn();
    // "UI_LOCATION_INFO_DETAILED" with name, rarity and hit points, a line per skill, then the
    // location's own description.
    static std::string InfoText(const VSLocationFacts& pile);
};

// The registered view of one scene pile.
class VSSceneLocationComponentController : public GameObjectComponentBase {
public:
    static constexpr const char* VSSceneLocationComponentPrefabPath = "VSScene/vs_location";
    Platform::UI::UIDragDropContainer* OwnerCardDropContainer = nullptr;
    VSSceneLocationDisplayController* Display = nullptr;

    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
    void ShowLocationDisplay();
    void HideLocationDisplay();
    void OnLocationHighlighted();
    void OnLocationHighlightCanceld();
    // (x, y) in the location parent's coordinates.
    bool IsPosInThisLocation(float x, float y) const;
};

// The card view of hands, locations and dialogs.
class VSSceneCardComponent : public GameObjectComponentBase {
public:
    enum class CardDisplayState { Normal = 0, PendingDiscarded = 1, Discarded = 2 };
    static constexpr int cDraggedDepth = 1000;
    static constexpr int CARD_SELECT_TWEENER_GROUP = 0;
    static constexpr int CARD_FOLDING_TWEENER_GROUP = 1;
    static constexpr int CARD_DISCARD_TWEENER_GROUP = 3;
    static constexpr int CARD_ADD_TWEENER_GROUP = 4;
    static constexpr float CARD_SELECT_SCALE = 1.3f;

    VSCardFacts mVSCard;
    bool mIsDisabledByStoryMode = false;
    class VSSceneDragDropCard* VSSceneDragDropCardComponent = nullptr;
    Platform::UI::UIButton* VSSceneCardButton = nullptr;
    Platform::SceneObject* CardHighlightShow = nullptr;
    CardGroupCardContainerController* CardDrawing = nullptr;
    bool mIsInteractableInitialized = false;
    CardDisplayState mCardDisplayState = CardDisplayState::Normal;
    GameObjectComponentBase* mParentComponent = nullptr;
    float mFoldedAngle = 0;
    Platform::Vec3 mFoldedPos;
    Platform::Vec3 mUnFoldedPos;
    bool mCardClicked = false;

    int Depth() const { return _Depth; }
    void SetDepth(int depth);
    bool Folded() const { return _folded; }
    void SetFolded(bool folded);

    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
    void RenderCard();
    void UpdateCardDepth(int pivot);
    void UpdateDragable();
    void SetObjectScale(float scale);
    void InitCardPosition(GameObjectComponentBase* parent, int index, int count, float scale, bool folded);
    void SetUnfoldTweenerWithIndex(int index, int count);
    bool IsCardInLocationCardPile() const { return mVSCard.mPile == VSCardFacts::Pile::Scene; }
    bool IsCardPanelFoldable() const { return mVSCard.mInOwnersHand; }
    bool UIDiscardable() const { return mVSCard.mDiscardable; }
    bool IsCardClicked() const { return mCardClicked; }
    void PlaySelectedTweener();
    void PlayDiscardTweener();
    void PlayAddCardTweener();
    void PlayFoldingTweener();
    void OnUIClickCard();
    void OnUISelectCard(bool selected);
    void OnUIDiscardCard(const std::string& locationID);
    void OnDiscardTweenerFinished();

    // Makes a card view from the card template (with its drag item, tap button and tweens).
    static VSSceneCardComponent* Create(Platform::Runtime& runtime, Platform::SceneObject* parent,
                                        const std::string& name);

private:
    int _Depth = 0;
    bool _folded = false;
};

// The owner's drag of a card onto a location.
class VSSceneDragDropCard : public Platform::UI::UIDragDropItem {
public:
    Platform::SceneObject* currentParentObject = nullptr;
    bool mIsDragStarted = false;
    // Dropped on a location: the card stays where it landed until the engine moves it.
    bool mDroppedOnLocation = false;
    VSSceneLocationComponentController* mCurrentHightlightLocation = nullptr;
    std::vector<VSSceneLocationComponentController*> mLocationControllers;
    VSSceneCardComponent* TheVSSceneCardComponent = nullptr;

    VSSceneLocationComponentController* CurrentHoverOnLocation();
    void ResetAllLocationHightlights();
    static void AdjustUIGridMargin(Platform::SceneObject* gridObject);
    void CollectLocations();
    void OnDragStart() override;

protected:
    void Start() override;
    void Update() override;
    void OnDragDropStart() override;
    void OnDragDropRelease(Platform::SceneObject* surface,
                           Platform::UI::UIDragDropContainer* container) override;
    void OnDragDropEnd() override;
};

// A hand pile: the owner's fanned hand or the opponent's row of backs.
class VSScenePlayerCardPanelController : public GameObjectComponentBase {
public:
    Platform::SceneObject* ExtendedCardPanel = nullptr;
    Platform::SceneObject* MyCardPanel = nullptr;
    bool mIsCardFolded = true;

    // The render pass's component is only named: the view redraws from the table reader's records.
    void ApplyChanges(const GameplayEngine::ComponentBase& component) override {
        ApplyChangesById(PropertyIDOf(component));
    }
    void ApplyChangesById(const std::string& id) override;
    void RenderPlayerCards(const VSHandFacts& hand);
    void FoldCards(bool folded);
    void ToggleFoldCards();
};

// The screen width in UI units, as the hand fan uses it.
float CurrentScreenWidth(Platform::Runtime& runtime);

} // namespace PalaceClient::VS
