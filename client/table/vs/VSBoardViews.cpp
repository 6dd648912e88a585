/*
 * Draws the table's locations, the cards in them and the two hands, and turns clicks, long presses
 * and drags into table commands. A redraw enters through ApplyChangesById: the view reads current
 * facts from TableReader by property ID, and piles then find or build their card views through the
 * shared UIDictionary. User actions go out through TableCommands, and the redraw that follows
 * brings the card's local click state back in line with the engine's. A drag records the old
 * parent at its start, picks a new one on release and sends the move only at its end, so those
 * steps must run in that order. A discarded card fades first; the end of the fade unbinds and
 * destroys it and then redraws its parent.
 */
#include "client/table/vs/VSBoardViews.h"

#include <algorithm>
#include <set>

#include "client/foundation/LoadCtr.h"
#include "client/foundation/WordParser.h"
#include "client/table/vs/VSTableLayout.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;
using Platform::Vec3;
using Platform::UI::UIButton;
using Platform::UI::UIGrid;
using Platform::UI::UILabel;
using Platform::UI::UISprite;

namespace PalaceClient::VS {

namespace {

// The depth is set even when no picture is found. A Blank result clears the sprite's picture, so
// the one from an earlier draw does not stay on screen.
void LoadPicture(UISprite* target, const std::string& path, int depth, const std::string& fallback) {
    if (target == nullptr)
        return;
    target->mDepth = depth;
    const ClientSprite sprite = LoadCtr::Instance()->CreateSpriteFromExternalResources(path, fallback, true);
    target->SetPicture(sprite.mSource == ClientSprite::Source::Blank ? std::string() : sprite.mPath);
}

// The gradient runs from white to the given colour, so the colour alone tells the state of a
// score.
void SetScore(UILabel* label, int value, Platform::Gfx::Color bottom, int depth) {
    if (label == nullptr)
        return;
    label->SetText(std::to_string(value));
    label->SetGradient(true, Platform::Gfx::Color::White(), bottom);
    label->mDepth = depth;
}

// Lays a grid's children out and centres the row on the grid object's parent position.
void RepositionCentred(SceneObject* gridObject) {
    auto* grid = gridObject != nullptr ? gridObject->GetComponent<UIGrid>() : nullptr;
    if (grid == nullptr)
        return;
    // The layout runs first, because the width below counts the children the grid has laid out.
    grid->Reposition();
    const auto children = grid->LaidOutChildren();
    // The width is the distance from the first cell to the last, not the full row: four cards at
    // 300 give 900 and the grid moves to x = -450, while one card gives 0. The empty case is split
    // off because size() - 1 would wrap around on an unsigned zero.
    const float width = children.empty() ? 0.0f : grid->mCellWidth * static_cast<float>(children.size() - 1);
    Vec3 position = gridObject->LocalPosition();
    position.x = -width / 2;
    gridObject->SetLocalPosition(position);
}

// The location views of the table, in the order of the location parent's children.
std::vector<VSSceneLocationComponentController*> TableLocations(Platform::Runtime& runtime) {
    std::vector<VSSceneLocationComponentController*> locations;
    // The parent is looked up by name on each call. Without it the list is empty, and a card then
    // finds no location to hover over.
    SceneObject* parent = runtime.FindByName("VSLocationParentObject");
    if (parent == nullptr)
        return locations;
    for (SceneObject* child : parent->Children()) {
        if (auto* location = child->GetComponent<VSSceneLocationComponentController>())
            locations.push_back(location);
    }
    return locations;
}

// The instance can be null, so callers test it before use.
PalaceClient::UIDictionary* Binding() {
    return PalaceClient::UIDictionary::Instance();
}

} // namespace

// The width never falls below 1920: a 1600 unit screen still counts as 1920, and a 2400 unit one
// as 2400. The hand fan is computed from this value.
float CurrentScreenWidth(Platform::Runtime& runtime) {
    if (auto* ui = Platform::UI::UISystem::Of(runtime))
        return std::max(1920.0f, ui->ScreenWidthUnits());
    return 1920.0f;
}

// ---- Locations -------------------------------------------------------------------------------------

void VSSceneLocationDisplayController::Initialize(GameObjectComponentBase* parentView,
                                                  const VSLocationFacts& pile, Mode mode, int depthPivot) {
    // The facts and the depth pivot are stored before anything is drawn, because the helpers below
    // read mScenePile and mDepthPivot instead of taking them as arguments.
    mParentView = parentView;
    mScenePile = pile;
    mCurrentMode = mode;
    mDepthPivot = depthPivot;
    mIsGameplayCard = true;
    QVLogger::Info(QVString::Format(
        "Start to render location: {0}. Mode {1}, depth {2}",
        {pile.mID, mode == Mode::Gameplay_View ? "Gameplay_View" : "UI_Detailed_View", depthPivot}));
    LoadPicture(LocationNameImage, WordParser::GetLocationExternalNameImagePath(pile.mSceneNameID),
                depthPivot + cInfoLabelDepth, DEFAULT_SCENE_NAME_IMAGE);
    LoadPicture(LocationBackgroundImage,
                WordParser::GetLocationExternalBackgroundImagePath(pile.mSceneNameID),
                depthPivot + cBaseImageDepth, DEFAULT_SCENE_BACKGROUND_IMAGE);
    DisplayScores();
    // This plain frame is final for the detail view. In the gameplay view it is drawn again below,
    // once the target mark is known.
    DisplayLocationFrame(false);
    // The detail view stops short of this block, so its card grids, button and highlight flag are
    // left as they were.
    if (mode == Mode::Gameplay_View) {
        DisplayGridCards(pile.mEnemyCards, LocationEnemyCardParentObject);
        DisplayGridCards(pile.mMyCards, LocationMyCardParentObject);
        DisplayButton(pile.mTargetable);
        // A redraw shows the engine's target mark: a drag's hover highlight does not outlive it.
        mIsHighlighted = pile.mTargeted;
        DisplayLocationFrame(mIsHighlighted);
    }
    // The panel is placed relative to the same pivot as the pictures and labels. The table passes
    // 0 and the detail window passes its dialog's depth, which moves the whole location up
    // together.
    if (auto* panel = Object().GetComponent<Platform::UI::UIPanel>())
        panel->mDepth = depthPivot + cBasePanelDepth;
}

// A missing score is logged and then counts as 0, both in the label and in the choice of colours.
// The total and the threshold share one colour; each side's score has its own.
void VSSceneLocationDisplayController::DisplayScores() {
    const int total = mScenePile.mTotal;
    const int threshold = mScenePile.mThreshold;
    const int mine = mScenePile.mMine.value_or(0);
    const int theirs = mScenePile.mTheirs.value_or(0);
    if (!mScenePile.mMine)
        QVLogger::Error(
            QVString::Format("Failed to get owner {0}'s current HP in the scene", {TableReader().OwnerID()}));
    if (!mScenePile.mTheirs)
        QVLogger::Error(
            QVString::Format("Failed to get enemy {0}'s current HP in the scene", {TableReader().EnemyID()}));
    const int depth = mDepthPivot + cInfoLabelDepth;
    if (LocationScoreDivideLabel != nullptr)
        LocationScoreDivideLabel->mDepth = depth;
    const LocationScoreColours colours = ScoreColours(total, threshold, mine, theirs);
    SetScore(LocationTotalScore, total, colours.mTotal, depth);
    SetScore(LocationActivationScore, threshold, colours.mTotal, depth);
    SetScore(LocationMyScore, mine, colours.mMine, depth);
    SetScore(LocationEnemyScore, theirs, colours.mTheirs, depth);
}

// Changes the picture only and leaves mIsHighlighted alone, so a caller that means a lasting
// change has to set the flag too.
void VSSceneLocationDisplayController::DisplayLocationFrame(bool highlighted) {
    LoadPicture(LocationFrameImage, WordParser::GetLocationExternalResourceFrameImagePath(highlighted),
                mDepthPivot + cFrameImageDepth, "");
}

// The early return saves loading the same frame picture again.
void VSSceneLocationDisplayController::OnDisplayHighlight() {
    if (mIsHighlighted)
        return;
    mIsHighlighted = true;
    DisplayLocationFrame(true);
}

// A drag calls this for every location when the hover changes, and those without a highlight
// return at once. The flag does not tell a hover from the engine's target mark, so either one is
// cleared until the next redraw.
void VSSceneLocationDisplayController::OnHideHighlight() {
    if (!mIsHighlighted)
        return;
    mIsHighlighted = false;
    DisplayLocationFrame(false);
}

void VSSceneLocationDisplayController::DisplayButton(bool enabled) {
    if (LocationTargetedButton == nullptr)
        return;
    // The pictures are set the first time the button is enabled; a filled pressed picture shows
    // that this is done. The disabled look reuses the pressed one.
    if (enabled && LocationTargetedButton->mPressedPicture.empty()) {
        LocationTargetedButton->mNormalPicture = "Texture/SceneCardDisplay/SceneFrames/SceneFrame_1_btn";
        LocationTargetedButton->mPressedPicture = "Texture/SceneCardDisplay/SceneFrames/SceneFrame_1";
        LocationTargetedButton->mDisabledPicture = LocationTargetedButton->mPressedPicture;
    }
    LocationTargetedButton->SetIsEnabled(enabled);
    // The button only shows while the location may be picked; otherwise the frame is the location's look.
    LocationTargetedButton->Object().SetActive(enabled);
}

// Only sends the command. The frame changes when a redraw brings the engine's new target mark.
void VSSceneLocationDisplayController::OnLocationTargeted() {
    TableCommands().OnSceneTargeted(mScenePile.mID, TableReader().OwnerID());
}

void VSSceneLocationDisplayController::DisplayGridCards(const std::vector<std::string>& cards,
                                                        SceneObject* grid) {
    if (grid == nullptr)
        return;
    // Holds the IDs of the views that are in this grid before it is emptied. The loop below uses
    // it to tell a view it may keep from one that belongs to another pile.
    std::set<std::string> shown;
    bool takenOut = false;
    // Walks a copy of the child list, because SetParent changes the list itself.
    for (SceneObject* child : std::vector<SceneObject*>(grid->Children())) {
        auto* view = child->GetComponent<VSSceneCardComponent>();
        // A card waiting for its discard fade is taken out of the grid, and the rest of the redraw
        // is put off. OnDiscardTweenerFinished applies the card's parent again once the fade ends,
        // and that call lays out the remaining cards.
        if (view != nullptr &&
            view->mCardDisplayState == VSSceneCardComponent::CardDisplayState::PendingDiscarded) {
            child->SetParent(nullptr, true);
            takenOut = true;
        } else if (view != nullptr) {
            shown.insert(view->propertyID);
        }
    }
    QVLogger::Info(QVString::Format("DisplayGridCards delayResetGrid: {0}", {takenOut}));
    if (takenOut)
        return;
    // The grid is emptied so that the cards come back in the order of the list. A view whose card
    // is no longer listed stays out.
    for (SceneObject* child : std::vector<SceneObject*>(grid->Children()))
        child->SetParent(nullptr, true);

    auto* binding = Binding();
    const int n = static_cast<int>(cards.size());
    for (int i = 0; i < n; ++i) {
        const std::string& id = cards[i];
        // Without a dictionary no view can be found, so each redraw then builds new ones.
        SceneObject* existing = binding != nullptr ? binding->GetGameObjectByPropertyId(id) : nullptr;
        VSSceneCardComponent* view =
            existing != nullptr ? existing->GetComponent<VSSceneCardComponent>() : nullptr;
        // A view is kept only if it is bound to the ID and was already in this grid. A card that
        // comes from a hand still has its hand view, which is replaced by a new one made here.
        if (view == nullptr || !shown.count(id)) {
            if (existing != nullptr) {
                // Taken off its old parent before Destroy, so that parent no longer counts it
                // among its children even if the object itself goes later.
                existing->SetParent(nullptr, true);
                existing->Destroy();
            }
            // The facts serve only for the object's name here. If there are none, the name ends in
            // an underscore and the card is still made.
            const auto facts = TableReader().Card(id);
            QVLogger::Info(QVString::Format("Create card component for card {0} of {1} player in scene {2}",
                                            {id, grid->Name(), mScenePile.mID}));
            view = VSSceneCardComponent::Create(
                GetRuntime(), grid, "vs_card_" + id + "_" + (facts ? facts->mRealType : std::string()));
            // Binds the new view to the card's ID, which is how the next redraw finds it and keeps
            // it.
            if (binding != nullptr)
                binding->OnUIComponentRegisterManually(&view->Object(), id);
        }
        // Attaching in list order sets the order of the row. ApplyChangesById then loads the
        // card's facts before InitCardPosition, which decides from the card's state whether fan
        // placement applies.
        view->Object().SetParent(grid, false);
        view->ApplyChangesById(id);
        view->InitCardPosition(mParentView, i, n, 0.32f, true);
        // Drops a position that InitCardPosition may have set for the fan; in a location the grid
        // places the card.
        view->Object().SetLocalPosition({0, 0, 0});
    }
    // Set before the row is centred, because both the layout and the centring use the cell width.
    if (auto* gridComponent = grid->GetComponent<UIGrid>())
        gridComponent->mCellWidth = LocationGridCellWidth(n);
    RepositionCentred(grid);
}

// The ID is kept even when no facts are found. In that case the display keeps its last look and is
// not switched on.
void VSSceneLocationComponentController::ApplyChangesById(const std::string& id) {
    propertyID = id;
    QVLogger::Info("Update VSScene location with property ID: " + id);
    const auto facts = TableReader().Location(id, TableReader().OwnerID(), TableReader().EnemyID());
    if (!facts || Display == nullptr)
        return;
    Display->Initialize(this, *facts, VSSceneLocationDisplayController::Mode::Gameplay_View, 0);
    ShowLocationDisplay();
}

void VSSceneLocationComponentController::ShowLocationDisplay() {
    if (Display != nullptr)
        Display->Object().SetActive(true);
}

void VSSceneLocationComponentController::HideLocationDisplay() {
    if (Display != nullptr)
        Display->Object().SetActive(false);
}

void VSSceneLocationComponentController::OnLocationHighlighted() {
    if (Display != nullptr)
        Display->OnDisplayHighlight();
}

void VSSceneLocationComponentController::OnLocationHighlightCanceld() {
    if (Display != nullptr)
        Display->OnHideHighlight();
}

// The point must be in the coordinates of the location's parent, since it is compared with the
// location's local position. CurrentHoverOnLocation converts a card's world position for this.
bool VSSceneLocationComponentController::IsPosInThisLocation(float x, float y) const {
    const Vec3 position = Object().LocalPosition();
    return IsPosInLocation(position.x, position.y, x, y);
}

// ---- Location detail ---------------------------------------------------------------------------------

namespace {

// The detail window goes over the whole table: under the UI camera (the child of the top object), or
// the top object itself when there is no camera above it.
SceneObject* DetailWindowParent(SceneObject& from) {
    // Climbs until the object has no grandparent. In a chain Top, Camera, Panel, Location this
    // stops at Camera; a start object that has no parent is returned as it is.
    SceneObject* object = &from;
    while (object->Parent() != nullptr && object->Parent()->Parent() != nullptr)
        object = object->Parent();
    return object;
}

} // namespace

// A press restarts the hold tween from its beginning, and Update watches how far it gets. A
// release stops it, so a tap that ends before the threshold opens nothing.
void VSSceneLocationPressHoldController::OnPress(bool pressed) {
    mPressed = pressed;
    if (pressed && PressHoldTween != nullptr) {
        PressHoldTween->ResetToBeginning();
        PressHoldTween->SetEnabled(true);
        PressHoldTween->PlayForward();
    } else {
        StopTween();
    }
}

// A drag that starts on the location (the pointer moved away) is no long press.
void VSSceneLocationPressHoldController::OnDragStart() {
    mPressed = false;
    StopTween();
}

// Puts the tween and the look it drives back to the start. Disabling it also keeps Update from
// calling OnPressHold.
void VSSceneLocationPressHoldController::StopTween() {
    if (PressHoldTween == nullptr)
        return;
    PressHoldTween->ResetToBeginning();
    PressHoldTween->Sample(0, false);
    PressHoldTween->SetEnabled(false);
}

void VSSceneLocationPressHoldController::Update() {
    if (mPressed && PressHoldTween != nullptr && PressHoldTween->Enabled())
        OnPressHold();
}

// Runs on each Update while the press lasts, so it must return cheaply until the hold is long
// enough and must open the window just once.
void VSSceneLocationPressHoldController::OnPressHold() {
    const bool gameplay =
        CurrentLocation != nullptr &&
        CurrentLocation->mCurrentMode == VSSceneLocationDisplayController::Mode::Gameplay_View;
    QVLogger::Info(QVString::Format(
        "OnPressHold {0} {1}", {gameplay ? "Gameplay_View" : "UI_Detailed_View", !mShowingDetailedInfo}));
    // The location inside a detail window is in the detailed mode, so holding it opens no second
    // window. The factor has to go beyond the threshold; reaching it exactly is not enough.
    if (!gameplay || mShowingDetailedInfo || PressHoldTween == nullptr ||
        PressHoldTween->Factor() <= PRESS_HOLD_THRESHOLD)
        return;
    // An older window is removed before the new one is made, so this controller holds one at most.
    ResetSceneDetailedPrefab();
    // CurrentLocation cannot be null here, because gameplay is true only when it is set.
    SceneObject* object = GetRuntime().Templates().Instantiate(DETAILED_INFO_TEMPLATE,
                                                               DetailWindowParent(CurrentLocation->Object()));
    if (object == nullptr) {
        QVLogger::Error(std::string("No template ") + DETAILED_INFO_TEMPLATE);
        return;
    }
    object->SetLocalScale({1, 1, 1});
    // Held weakly, so a window destroyed by other means leaves nothing to clean up here. The flag
    // set next blocks further windows until OnDetailedInfoClosed clears it.
    mSceneDetailedPrefab = object->Weak();
    mShowingDetailedInfo = true;
    if (auto* window = object->GetComponent<VSSceneLocationDetailedInfoController>())
        window->Initialize(this, CurrentLocation->mScenePile, CurrentLocation->mIsGameplayCard);
    // The press is used up: holding on does not open the window again once it is closed.
    mPressed = false;
    StopTween();
}

// A window that is already gone fails the lock, and only the reference is reset.
void VSSceneLocationPressHoldController::ResetSceneDetailedPrefab() {
    if (auto old = mSceneDetailedPrefab.lock()) {
        old->SetParent(nullptr, false);
        old->Destroy();
    }
    mSceneDetailedPrefab.reset();
}

// Lowering the flag is what lets the next long press open a window again.
void VSSceneLocationPressHoldController::OnDetailedInfoClosed() {
    mShowingDetailedInfo = false;
    ResetSceneDetailedPrefab();
}

// Builds one line for the location, one for each skill, then an empty line and the location's own
// text. That text's key ends in the scene name ID, so Scene_Garden_1 reads
// UI_LOCATION_INFO_Scene_Garden_1.
std::string VSSceneLocationDetailedInfoController::InfoText(const VSLocationFacts& pile) {
    using GameplayEngine::MessageReader;
    std::string text = MessageReader::GetString("UI_LOCATION_INFO_DETAILED",
                                                {pile.mDisplayName, pile.mRarity, pile.mBaseHP}) +
                       "\n";
    for (const auto& [name, description] : pile.mSkills)
        text += MessageReader::GetString("UI_CARD_INFO_SKILL", {name, description}) + "\n";
    text += "\n" + MessageReader::GetString("UI_LOCATION_INFO_" + pile.mSceneNameID);
    return text;
}

// The pressHold pointer may be null for a window opened in another way; OnClickReturn then removes
// the window itself.
void VSSceneLocationDetailedInfoController::Initialize(VSSceneLocationPressHoldController* pressHold,
                                                       const VSLocationFacts& pile, bool inMatch) {
    mLocationPressHoldController = pressHold;
    // The dialog panel's depth becomes the pivot of the location drawn inside, which keeps the
    // picture in step with its dialog.
    const int depth = DialogBasePanel != nullptr ? DialogBasePanel->mDepth : 0;
    if (LocationDisplayController != nullptr)
        LocationDisplayController->Initialize(
            nullptr, pile, VSSceneLocationDisplayController::Mode::UI_Detailed_View, depth);
    if (WalkThroughButton != nullptr)
        WalkThroughButton->SetActive(false);
    if (ReturnButton != nullptr)
        ReturnButton->SetActive(true);
    // Outside a match the walk-through object is shown, but the buttons on its direct children are
    // disabled. In a match the whole object stays hidden.
    if (!inMatch && WalkThroughButton != nullptr) {
        WalkThroughButton->SetActive(true);
        for (SceneObject* child : WalkThroughButton->Children()) {
            if (auto* button = child->GetComponent<UIButton>())
                button->SetIsEnabled(false);
        }
    }
    if (LocationInfo != nullptr)
        LocationInfo->SetText(InfoText(pile));
}

void VSSceneLocationDetailedInfoController::OnClickReturn() {
    if (DialogBasePanel != nullptr)
        DialogBasePanel->Object().SetActive(false);
    // The window is on its way out after this call, so no member may be used after it.
    if (mLocationPressHoldController != nullptr) {
        // The controller destroys this window.
        mLocationPressHoldController->OnDetailedInfoClosed();
    } else {
        Object().SetParent(nullptr, false);
        Object().Destroy();
    }
}

// ---- Cards -------------------------------------------------------------------------------------------

void VSSceneCardComponent::SetDepth(int depth) {
    // Only records the number. The drawing receives it with the next RenderCard, so a change of
    // depth shows no sooner than that.
    if (depth != _Depth) {
        QVLogger::Info(QVString::Format("Change the depth of card {0} from {1} to {2}",
                                        {Object().Name(), _Depth, depth}));
        _Depth = depth;
    }
}

void VSSceneCardComponent::ApplyChangesById(const std::string& id) {
    QVLogger::Info(QVString::Format("Apply changes to VS scene card {0}", {id}));
    propertyID = id;
    // If the card is unknown, the old facts stay and the card is drawn from them.
    if (auto facts = TableReader().Card(id))
        mVSCard = *facts;
    // Clicks and the hover check in a drag are ignored until the first facts have been applied.
    mIsInteractableInitialized = true;
    RenderCard();
    // The engine's selection wins over the local click state. After a click that the engine
    // accepted the two are equal, so the tween is not played a second time; it plays when the
    // engine selects or unselects the card on its own.
    if (mCardClicked != mVSCard.mSelected) {
        QVLogger::Info(QVString::Format("mVSCard.mSelected {0}", {mVSCard.mSelected}));
        mCardClicked = mVSCard.mSelected;
        PlaySelectedTweener();
    }
    // The state leaves Normal here, so further redraws of the same discarded card do not restart
    // the fade.
    if (mCardDisplayState == CardDisplayState::Normal && mVSCard.mPile == VSCardFacts::Pile::Discard) {
        mCardDisplayState = CardDisplayState::PendingDiscarded;
        PlayDiscardTweener();
    }
}

void VSSceneCardComponent::RenderCard() {
    using Mode = CardGroupCardContainerController::Mode;
    // The local owner's cards are drawn with their face whatever mIsFaceDown says; that flag
    // matters only in the branch for the other player's cards.
    if (mVSCard.mOwnedByLocalOwner) {
        Mode mode = Mode::VS_Scene_Display;
        if (IsCardInLocationCardPile()) {
            QVLogger::Info("Card is currently in scene/location card pile");
            mode = Mode::VS_Scene_Discarded_in_Location;
        }
        if (CardDrawing != nullptr)
            CardDrawing->InitializeInGameplay(mParentComponent, mVSCard.mFace, mode, _Depth);
        // The glow marks a card that is highlighted or may be discarded now.
        if (CardHighlightShow != nullptr)
            CardHighlightShow->SetActive(mVSCard.mHighlighted || mVSCard.mDiscardable);
    } else {
        if (VSSceneDragDropCardComponent != nullptr)
            VSSceneDragDropCardComponent->mInteractable = false;
        // A face-down card shows its back and loses its collider, so it takes no pointer input.
        // The collider is switched on again when the card is turned over.
        if (mVSCard.mIsFaceDown) {
            if (auto* collider = Object().GetComponent<Platform::UI::UICollider>())
                collider->SetEnabled(false);
            if (CardDrawing != nullptr)
                CardDrawing->ResetToCardBack();
        } else {
            if (auto* collider = Object().GetComponent<Platform::UI::UICollider>())
                collider->SetEnabled(true);
            if (CardDrawing != nullptr)
                CardDrawing->InitializeInGameplay(mParentComponent, mVSCard.mFace, Mode::VS_Scene_Display,
                                                  _Depth);
        }
        if (CardHighlightShow != nullptr)
            CardHighlightShow->SetActive(false);
    }
    // Comes last and works out mInteractable from the current facts, for both owners.
    UpdateDragable();
}

// The pivot is added to the current depth, so calls add up: from 20, two calls with 100 give 120
// and then 220.
void VSSceneCardComponent::UpdateCardDepth(int pivot) {
    SetDepth(_Depth + pivot);
    RenderCard();
}

void VSSceneCardComponent::UpdateDragable() {
    if (VSSceneDragDropCardComponent == nullptr)
        return;
    // Each condition can forbid the drag by itself. mDroppedOnLocation covers the time after a
    // drop in which the facts may still call the card discardable, so it cannot be dragged twice.
    VSSceneDragDropCardComponent->mInteractable = !_folded && mVSCard.mDiscardable &&
                                                  mVSCard.mOwnedByLocalOwner && !mIsDisabledByStoryMode &&
                                                  !VSSceneDragDropCardComponent->mDroppedOnLocation;
}

// The scale tweens hold absolute sizes, so their ends must follow the card's scale. At 0.5 the
// select tween goes from 0.5 to 0.5 times CARD_SELECT_SCALE, and the add tween goes the other way.
// With stale ends, a selected card would jump to the size of its former place.
void VSSceneCardComponent::SetObjectScale(float s) {
    Object().SetLocalScale({s, s, 0});
    for (auto* tween : Platform::UI::UITweener::TweensOf(Object(), CARD_SELECT_TWEENER_GROUP)) {
        if (auto* scale = dynamic_cast<Platform::UI::TweenScale*>(tween)) {
            scale->mFrom = {s, s, s};
            scale->mTo = {CARD_SELECT_SCALE * s, CARD_SELECT_SCALE * s, CARD_SELECT_SCALE * s};
        }
    }
    for (auto* tween : Platform::UI::UITweener::TweensOf(Object(), CARD_ADD_TWEENER_GROUP)) {
        if (auto* scale = dynamic_cast<Platform::UI::TweenScale*>(tween)) {
            scale->mFrom = {CARD_SELECT_SCALE * s, CARD_SELECT_SCALE * s, CARD_SELECT_SCALE * s};
            scale->mTo = {s, s, s};
        }
    }
}

void VSSceneCardComponent::InitCardPosition(GameObjectComponentBase* parent, int index, int count,
                                            float scale, bool folded) {
    mParentComponent = parent;
    // Steps of 10 by index stack later cards above earlier ones: the third card, index 2, gets
    // depth 20.
    SetDepth(index * 10);
    SetObjectScale(scale);
    // Cards outside a foldable hand take only the parent, depth and scale from here; their place
    // is left to the grid.
    if (!IsCardPanelFoldable())
        return;
    // Computes the folded and unfolded places, which the lines below use at once.
    SetUnfoldTweenerWithIndex(index, count);
    _folded = folded;
    // Jumps straight to the place without a tween, so a redraw does not animate the whole hand.
    // SetFolded is the animated way.
    Object().SetLocalPosition(folded ? mFoldedPos : mUnFoldedPos);
    Object().SetLocalRotation(folded ? mFoldedAngle : 0.0f);
    if (VSSceneCardButton != nullptr)
        VSSceneCardButton->SetIsEnabled(!folded);
    UpdateDragable();
    // Draws the card again so that the depth set above reaches the drawing.
    RenderCard();
}

// The tweens run from folded to unfolded, so forward always means spreading the hand. The same
// slot values are kept in the members for InitCardPosition.
void VSSceneCardComponent::SetUnfoldTweenerWithIndex(int index, int count) {
    const HandFanSlot slot = HandFan(index, count, CurrentScreenWidth(GetRuntime()));
    mFoldedAngle = slot.mFoldedAngle;
    mFoldedPos = slot.mFoldedPos;
    mUnFoldedPos = slot.mUnFoldedPos;
    for (auto* tween : Platform::UI::UITweener::TweensOf(Object(), CARD_FOLDING_TWEENER_GROUP)) {
        if (auto* rotation = dynamic_cast<Platform::UI::TweenRotation*>(tween)) {
            rotation->mFrom = slot.mFoldedAngle;
            rotation->mTo = 0;
        } else if (auto* position = dynamic_cast<Platform::UI::TweenPosition*>(tween)) {
            position->mFrom = slot.mFoldedPos;
            position->mTo = slot.mUnFoldedPos;
        }
    }
}

void VSSceneCardComponent::SetFolded(bool folded) {
    if (!IsCardPanelFoldable()) {
        QVLogger::Info(QVString::Format("Card is in {0}, not a hand pile", {mVSCard.mPileClass}));
        return;
    }
    // A card already in the wanted state is left alone, so repeated calls do not restart the
    // tween.
    if (folded == _folded)
        return;
    // The flag changes first, because PlayFoldingTweener takes its direction from it.
    _folded = folded;
    PlayFoldingTweener();
    // A card that is folded away while selected is unselected through the normal click path, so
    // the table hears of it as well.
    if (folded && mCardClicked)
        OnUIClickCard();
    UpdateDragable();
    if (VSSceneCardButton != nullptr)
        VSSceneCardButton->SetIsEnabled(!folded);
}

// Moves the card towards the state in _folded. A drag that ends without a location also calls
// this, with the state unchanged, after returning the card to its start.
void VSSceneCardComponent::PlayFoldingTweener() {
    if (!IsCardPanelFoldable())
        return;
    if (_folded) {
        QVLogger::Info("Fold card");
        for (auto* tween : Platform::UI::UITweener::TweensOf(Object(), CARD_FOLDING_TWEENER_GROUP))
            tween->PlayReverse();
    } else {
        QVLogger::Info("Unfold card");
        for (auto* tween : Platform::UI::UITweener::TweensOf(Object(), CARD_FOLDING_TWEENER_GROUP))
            tween->PlayForward();
    }
}

void VSSceneCardComponent::PlaySelectedTweener() {
    if (mCardClicked) {
        QVLogger::Info("Select card");
        Platform::UI::UITweener::PlayGroup(Object(), CARD_SELECT_TWEENER_GROUP, true);
    } else {
        QVLogger::Info("Unselect card");
        Platform::UI::UITweener::PlayGroup(Object(), CARD_SELECT_TWEENER_GROUP, false);
    }
}

// The fade's end handler, attached in Create, finishes the discard; the view stays bound until
// then.
void VSSceneCardComponent::PlayDiscardTweener() {
    QVLogger::Info(QVString::Format("Discard card {0}, play tweener", {propertyID}));
    Platform::UI::UITweener::PlayGroup(Object(), CARD_DISCARD_TWEENER_GROUP, true);
}

void VSSceneCardComponent::PlayAddCardTweener() {
    QVLogger::Info(QVString::Format("Add card {0}, play tweener", {propertyID}));
    Platform::UI::UITweener::PlayGroup(Object(), CARD_ADD_TWEENER_GROUP, true, true);
}

void VSSceneCardComponent::OnUIClickCard() {
    if (!mIsInteractableInitialized)
        return;
    QVLogger::Info(propertyID + " is clicked");
    // Without an ID there is no card to name in a command, so the click stops before any state
    // changes.
    if (propertyID.empty()) {
        QVLogger::Error("Card is not existed");
        return;
    }
    const bool wasClicked = mCardClicked;
    // Flipped before the command goes out. If the command leads to a redraw straight away,
    // ApplyChangesById already finds the new state and does not play the tween as well.
    mCardClicked = !mCardClicked;
    if (wasClicked) {
        TableCommands().OnCardUnSelected(propertyID);
        // Takes back the depth that selecting added, so two clicks leave the card at the depth it
        // started from.
        SetDepth(_Depth - cDraggedDepth);
        RenderCard();
    } else {
        SetDepth(_Depth + cDraggedDepth);
        RenderCard();
        TableCommands().OnCardSelected(propertyID);
    }
    QVLogger::Info(mVSCard.mDiscardable ? "Card can be discarded" : "This card cannot be discarded");
    PlaySelectedTweener();
}

// Clicking is a toggle; this makes it a plain setting that may be repeated without effect.
void VSSceneCardComponent::OnUISelectCard(bool selected) {
    if (selected != mCardClicked)
        OnUIClickCard();
}

void VSSceneCardComponent::OnUIDiscardCard(const std::string& locationID) {
    TableCommands().OnCardMovedToPile(locationID, {propertyID});
    SetObjectScale(0.35f);
}

void VSSceneCardComponent::OnDiscardTweenerFinished() {
    auto* binding = Binding();
    // Read before Destroy, since the parent is needed afterwards.
    GameObjectComponentBase* parent = mParentComponent;
    // Unbound before the parent redraws, so that a lookup by this ID does not return the view
    // being destroyed.
    if (binding != nullptr)
        binding->RemoveGameObjectByPropertyId(propertyID);
    Object().Destroy();
    if (parent != nullptr) {
        mCardDisplayState = CardDisplayState::Discarded;
        QVLogger::Debug("OnDiscardTweenerFinished, update parent " + parent->propertyID + " " +
                        parent->TypeName());
        // Lets the hand or location lay itself out without the card. For a location this also
        // completes the redraw that DisplayGridCards put off.
        parent->ApplyChangesById(parent->propertyID);
    }
}

// Builds the object and connects its parts, but loads no facts and sets no place. The caller has
// to bind it to an ID, position it and apply the facts.
VSSceneCardComponent* VSSceneCardComponent::Create(Platform::Runtime& runtime, SceneObject* parent,
                                                   const std::string& name) {
    // Must come before Instantiate, which looks the template up by its path.
    CardGroupCardContainerController::RegisterTemplate(runtime);
    SceneObject* object =
        runtime.Templates().Instantiate(CardGroupCardContainerController::TEMPLATE_PATH, parent);
    object->SetName(name);
    auto* drawing = object->GetComponent<CardGroupCardContainerController>();
    // The highlight frame sits behind the card drawing.
    SceneObject* highlight = object->CreateChild("CardHighlightShow");
    auto* glow = highlight->AddComponent<UISprite>();
    glow->SetSize(330, 450);
    glow->mColor = Platform::Gfx::Color{1.0f, 0.85f, 0.25f, 0.85f};
    glow->mDepth = 1049;
    highlight->SetSiblingIndex(0);
    // Hidden until RenderCard decides whether the card gets the glow.
    highlight->SetActive(false);

    auto* button = object->AddComponent<UIButton>();
    auto* view = object->AddComponent<VSSceneCardComponent>();
    auto* drag = object->AddComponent<VSSceneDragDropCard>();
    // The view and the drag component point at each other with plain pointers, which works because
    // both sit on the same object.
    drag->TheVSSceneCardComponent = view;
    view->VSSceneDragDropCardComponent = drag;
    view->VSSceneCardButton = button;
    view->CardHighlightShow = highlight;
    view->CardDrawing = drawing;
    // The handler holds the object weakly and finds the card again at each click, so it neither
    // keeps the object alive nor uses a dead view.
    button->mOnClick.Add([weak = object->Weak()] {
        if (auto alive = weak.lock()) {
            if (auto* card = alive->GetComponent<VSSceneCardComponent>())
                card->OnUIClickCard();
        }
    });

    // Each tween starts disabled and waits for its group to be played. The ends of this one are
    // filled in by SetObjectScale, which InitCardPosition calls.
    auto* select = object->AddComponent<Platform::UI::TweenScale>();
    select->mGroup = CARD_SELECT_TWEENER_GROUP;
    select->mDuration = 0.12f;
    select->SetEnabled(false);
    // The folding pair gets its ends from SetUnfoldTweenerWithIndex. Both last 0.25 seconds, so
    // the card arrives and stops turning together.
    auto* foldPosition = object->AddComponent<Platform::UI::TweenPosition>();
    foldPosition->mGroup = CARD_FOLDING_TWEENER_GROUP;
    foldPosition->mDuration = 0.25f;
    foldPosition->SetEnabled(false);
    auto* foldRotation = object->AddComponent<Platform::UI::TweenRotation>();
    foldRotation->mGroup = CARD_FOLDING_TWEENER_GROUP;
    foldRotation->mDuration = 0.25f;
    foldRotation->SetEnabled(false);
    auto* discard = object->AddComponent<Platform::UI::TweenAlpha>();
    discard->mGroup = CARD_DISCARD_TWEENER_GROUP;
    discard->mFrom = 1;
    discard->mTo = 0;
    discard->mDuration = 0.4f;
    discard->SetEnabled(false);
    // This handler is what removes a discarded card; without it the card would fade out but stay
    // bound.
    discard->mOnFinished.Add([weak = object->Weak()] {
        if (auto alive = weak.lock()) {
            if (auto* card = alive->GetComponent<VSSceneCardComponent>())
                card->OnDiscardTweenerFinished();
        }
    });
    // A second scale tween on the same object; its group number is what tells it from the select
    // tween.
    auto* add = object->AddComponent<Platform::UI::TweenScale>();
    add->mGroup = CARD_ADD_TWEENER_GROUP;
    add->mDuration = 0.2f;
    add->SetEnabled(false);
    return view;
}

// ---- Drag and drop -----------------------------------------------------------------------------------

void VSSceneDragDropCard::CollectLocations() {
    // Plain pointers are kept, so the list is collected again at the start of each drag instead of
    // being trusted for the whole match.
    mLocationControllers = TableLocations(GetRuntime());
}

void VSSceneDragDropCard::Start() {
    CollectLocations();
}

VSSceneLocationComponentController* VSSceneDragDropCard::CurrentHoverOnLocation() {
    if (mLocationControllers.empty())
        CollectLocations();
    // The first location that contains the point wins, in the order of the parent's children.
    for (VSSceneLocationComponentController* location : mLocationControllers) {
        if (location == nullptr)
            continue;
        // The card's position in the location parent's own coordinates, where the locations sit.
        SceneObject* parent = location->Object().Parent();
        // Uses the position of the card itself, not of the pointer.
        const Vec3 world = Object().WorldPosition();
        const Vec3 local = parent != nullptr ? parent->WorldToLocal(world) : world;
        if (location->IsPosInThisLocation(local.x, local.y))
            return location;
    }
    return nullptr;
}

void VSSceneDragDropCard::ResetAllLocationHightlights() {
    for (VSSceneLocationComponentController* location : mLocationControllers) {
        if (location != nullptr)
            location->OnLocationHighlightCanceld();
    }
}

void VSSceneDragDropCard::Update() {
    if (TheVSSceneCardComponent == nullptr || !TheVSSceneCardComponent->mIsInteractableInitialized)
        return;
    if (!IsDragging())
        return;
    VSSceneLocationComponentController* hovered = CurrentHoverOnLocation();
    // On a change all frames are reset and then the new one is lit. Moving from one location to
    // the next therefore never leaves two hover marks, and moving off the locations leaves none.
    if (hovered != mCurrentHightlightLocation) {
        mCurrentHightlightLocation = hovered;
        ResetAllLocationHightlights();
        if (hovered != nullptr)
            hovered->OnLocationHighlighted();
    } else if (hovered != nullptr && hovered->Display != nullptr && !hovered->Display->mIsHighlighted) {
        // A redraw of the location (a card of the opponent arriving) took the hover mark back while the
        // card is still held over it.
        hovered->OnLocationHighlighted();
    }
}

void VSSceneDragDropCard::OnDragStart() {
    // Returning before the base class is called is what keeps a card that is not interactable in
    // its place.
    if (!mInteractable)
        return;
    // The hand the card sits in, before the drag lifts it to the top of the tree.
    currentParentObject = Object().Parent();
    Platform::UI::UIDragDropItem::OnDragStart();
}

void VSSceneDragDropCard::OnDragDropStart() {
    const Vec3 position = Object().LocalPosition();
    QVLogger::Info(QVString::Format("OnDragStart from ({0}, {1})", {position.x, position.y}));
    mIsDragStarted = true;
    CollectLocations();
    // Starts with no hovered location, so the first Update over one counts as a change and lights
    // it.
    mCurrentHightlightLocation = nullptr;
    // From now on the pointer places the card: a fold or unfold still on its way would pull the card
    // back to its place in the fan while it is held over a location.
    for (auto* tween :
         Platform::UI::UITweener::TweensOf(Object(), VSSceneCardComponent::CARD_FOLDING_TWEENER_GROUP))
        tween->SetEnabled(false);
    // A dragged card is also selected, which raises its depth and tells the table. OnDragDropEnd
    // unselects it.
    if (TheVSSceneCardComponent != nullptr && !TheVSSceneCardComponent->IsCardClicked())
        TheVSSceneCardComponent->OnUIClickCard();
}

void VSSceneDragDropCard::OnDragDropRelease(SceneObject* surface,
                                            Platform::UI::UIDragDropContainer* container) {
    (void)surface;
    (void)container;
    const Vec3 position = Object().LocalPosition();
    QVLogger::Info(QVString::Format("OnDragDropRelease from ({0}, {1})", {position.x, position.y}));
    mIsDragStarted = false;
    // The hovered location decides, not the surface under the pointer: the card lands where a person
    // sees the highlighted frame.
    VSSceneLocationComponentController* location = CurrentHoverOnLocation();
    // Only changes the parent; no command is sent here. OnDragDropEnd compares parents to learn
    // whether the card was dropped on a location.
    if (location != nullptr && location->OwnerCardDropContainer != nullptr) {
        SceneObject* target = location->OwnerCardDropContainer->Target();
        // Counted before the card is added, so it is the index of the next free place: with two
        // cards already there, x becomes 600.
        const int c = static_cast<int>(target->ChildCount());
        Object().SetParent(target, true);
        Object().SetLocalPosition({static_cast<float>(c) * 300.0f, Object().LocalPosition().y, 0});
    } else {
        QVLogger::Info(QVString::Format("No valid container for {0}, return to hand", {Object().Name()}));
        ReturnToStart();
        if (TheVSSceneCardComponent != nullptr)
            TheVSSceneCardComponent->PlayFoldingTweener();
    }
    ResetAllLocationHightlights();
    mCurrentHightlightLocation = nullptr;
}

void VSSceneDragDropCard::OnDragDropEnd() {
    const Vec3 position = Object().LocalPosition();
    QVLogger::Info(QVString::Format("OnDragEnd from ({0}, {1})", {position.x, position.y}));
    SceneObject* parent = Object().Parent();
    // The parent recorded at the start of the drag is the reference. An unchanged parent means the
    // card went back, and nothing is sent for it.
    if (parent != currentParentObject) {
        QVLogger::Info(QVString::Format("The parent object of {0} has been changed from {1} tp {2}",
                                        {Object().Name(),
                                         currentParentObject != nullptr ? currentParentObject->Name() : "",
                                         parent != nullptr ? parent->Name() : ""}));
        VSSceneLocationComponentController* location =
            parent != nullptr ? parent->GetComponentInParent<VSSceneLocationComponentController>() : nullptr;
        if (location != nullptr) {
            // Both flags are set before the command, so a redraw caused by it cannot make the card
            // draggable again.
            mInteractable = false;
            mDroppedOnLocation = true;
            QVLogger::Info(QVString::Format("Card {0} has been discarded into location {1}",
                                            {Object().Name(), location->propertyID}));
            if (TheVSSceneCardComponent != nullptr)
                TheVSSceneCardComponent->OnUIDiscardCard(location->propertyID);
            // Runs after the drop so that the card counts as one of the grid's children.
            AdjustUIGridMargin(parent);
        }
        currentParentObject = parent;
    } else {
        QVLogger::Info(QVString::Format("Object {0} remains in the same parent object", {Object().Name()}));
    }
    // Unselects after a drop and after a return alike, even if the card was already selected
    // before the drag. The move command has gone out by then.
    if (TheVSSceneCardComponent != nullptr && TheVSSceneCardComponent->IsCardClicked())
        TheVSSceneCardComponent->OnUIClickCard();
}

void VSSceneDragDropCard::AdjustUIGridMargin(SceneObject* gridObject) {
    if (gridObject == nullptr)
        return;
    auto* grid = gridObject->GetComponent<UIGrid>();
    // Only a crowded grid gets the other cell width. The row is centred again either way, since
    // its number of cards has changed.
    if (IsGridCrowded(static_cast<int>(gridObject->ChildCount()))) {
        QVLogger::Info("There are more than 3 cards in the panel. Going to adjust the UI grid margin");
        if (grid != nullptr)
            grid->mCellWidth = CROWDED_GRID_CELL_WIDTH;
    }
    RepositionCentred(gridObject);
}

// ---- Hands -------------------------------------------------------------------------------------------

void VSScenePlayerCardPanelController::ApplyChangesById(const std::string& id) {
    propertyID = id;
    QVLogger::Info(QVString::Format("Apply changes to hand pile {0}", {id}));
    // An ID with no hand behind it leaves the panel as it is.
    if (auto hand = TableReader().Hand(id))
        RenderPlayerCards(*hand);
}

void VSScenePlayerCardPanelController::RenderPlayerCards(const VSHandFacts& hand) {
    SceneObject* panel = hand.mOwnersHand ? MyCardPanel : ExtendedCardPanel;
    if (panel == nullptr)
        return;
    // The IDs already in this panel; as in a location's grid, a bound view is kept only if it is
    // among them.
    std::set<std::string> under;
    for (SceneObject* child : panel->Children()) {
        if (auto* view = child->GetComponent<VSSceneCardComponent>())
            under.insert(view->propertyID);
    }
    auto* binding = Binding();
    const int n = static_cast<int>(hand.mCards.size());
    // Views whose cards are no longer listed are not removed here. A discarded card leaves through
    // its own fade and OnDiscardTweenerFinished.
    for (int i = 0; i < n; ++i) {
        const std::string& id = hand.mCards[i];
        SceneObject* existing = binding != nullptr ? binding->GetGameObjectByPropertyId(id) : nullptr;
        VSSceneCardComponent* view =
            existing != nullptr ? existing->GetComponent<VSSceneCardComponent>() : nullptr;
        bool made = false;
        if (view == nullptr || !under.count(id)) {
            if (existing != nullptr) {
                existing->SetParent(nullptr, true);
                existing->Destroy();
            }
            QVLogger::Info(QVString::Format("Create card component for card {0} of {1} player",
                                            {id, hand.mOwnersHand ? "owner" : "enemy"}));
            const auto facts = TableReader().Card(id);
            view = VSSceneCardComponent::Create(
                GetRuntime(), panel, "vs_card_" + id + "_" + (facts ? facts->mRealType : std::string()));
            if (binding != nullptr)
                binding->OnUIComponentRegisterManually(&view->Object(), id);
            made = true;
        }
        // A new view has no facts yet, and InitCardPosition draws from them, so they are loaded
        // before it runs.
        if (auto facts = TableReader().Card(id))
            view->mVSCard = *facts;
        // The owner's cards are drawn at 0.5 and follow the current fold state, so a redraw does
        // not open or close the hand. The enemy's are at 0.2 and always folded.
        view->InitCardPosition(this, i, n, hand.mOwnersHand ? 0.5f : 0.2f,
                               hand.mOwnersHand ? mIsCardFolded : true);
        // Comes after the placing, so a select tween started here already has its ends set for the
        // new scale.
        view->ApplyChangesById(id);
        if (!hand.mOwnersHand)
            RepositionCentred(panel);
        // Only new views play the arrival, so a redraw does not animate cards that were there
        // before. It runs last because InitCardPosition sets the tween's ends.
        if (made)
            view->PlayAddCardTweener();
    }
}

// The state is stored even without a panel, and RenderPlayerCards uses it for cards that come
// later. The enemy's panel is not touched.
void VSScenePlayerCardPanelController::FoldCards(bool folded) {
    mIsCardFolded = folded;
    if (MyCardPanel == nullptr)
        return;
    for (SceneObject* child : MyCardPanel->Children()) {
        if (auto* view = child->GetComponent<VSSceneCardComponent>())
            view->SetFolded(folded);
    }
}

void VSScenePlayerCardPanelController::ToggleFoldCards() {
    FoldCards(!mIsCardFolded);
}

// Each class is registered under a string equal to its name, so renaming a class means deciding
// about its string too.
PALACE_REGISTER_COMPONENT(VSSceneLocationPressHoldController, "VSSceneLocationPressHoldController")
PALACE_REGISTER_COMPONENT(VSSceneLocationDetailedInfoController, "VSSceneLocationDetailedInfoController")
PALACE_REGISTER_COMPONENT(VSSceneLocationDisplayController, "VSSceneLocationDisplayController")
PALACE_REGISTER_COMPONENT(VSSceneLocationComponentController, "VSSceneLocationComponentController")
PALACE_REGISTER_COMPONENT(VSSceneCardComponent, "VSSceneCardComponent")
PALACE_REGISTER_COMPONENT(VSSceneDragDropCard, "VSSceneDragDropCard")
PALACE_REGISTER_COMPONENT(VSScenePlayerCardPanelController, "VSScenePlayerCardPanelController")

} // namespace PalaceClient::VS
