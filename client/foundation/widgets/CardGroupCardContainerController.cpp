/*
 * Draws one card view from either a collection record or the facts of a card in a match. Both
 * initialise methods store the card state, mode and depth pivot in the fields first and then run
 * DisplayAllInformation, which reads only those fields to fill pictures, labels and marks, so a
 * later redraw needs no arguments. Clicks and holds go through one set of hooks shared by the card
 * views, which lets the screens decide what happens. BuildDefault creates the child objects and
 * wires the fields, and the registered template calls it for each new view.
 */
#include "client/foundation/widgets/CardGroupCardContainerController.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/foundation/LoadCtr.h"
#include "client/foundation/SharedPopups.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

using GameplayEngine::ClassicCardBaseInfo;
using GameplayEngine::QVLogger;
using GameplayEngine::QVString;
using Platform::SceneObject;
using Platform::Vec3;
using Platform::UI::UILabel;
using Platform::UI::UISprite;

namespace PalaceClient {

namespace {

// Used for log text only. A new mode needs a case here, otherwise it is logged as Unknown.
const char* ModeName(CardGroupCardContainerController::Mode mode) {
    switch (mode) {
    case CardGroupCardContainerController::Mode::All_Cards_View:
        return "All_Cards_View";
    case CardGroupCardContainerController::Mode::Card_Detailed_Info_View:
        return "Card_Detailed_Info_View";
    case CardGroupCardContainerController::Mode::Card_Group_View:
        return "Card_Group_View";
    case CardGroupCardContainerController::Mode::Card_Group_Replace_View:
        return "Card_Group_Replace_View";
    case CardGroupCardContainerController::Mode::Card_Group_Replace_View_Display:
        return "Card_Group_Replace_View_Display";
    case CardGroupCardContainerController::Mode::VS_Scene_Display:
        return "VS_Scene_Display";
    case CardGroupCardContainerController::Mode::VS_Scene_Discarded_in_Location:
        return "VS_Scene_Discarded_in_Location";
    }
    return "Unknown";
}

// Shows a mark, puts it at the attribute depth and plays its fade-in.
void ShowMark(SceneObject* mark, bool shown, int depth) {
    // A view may leave out a mark, so a null object is skipped. A hidden mark returns right after
    // being switched off, and its depth is set again the next time it is shown.
    if (mark == nullptr)
        return;
    mark->SetActive(shown);
    if (!shown)
        return;
    // Only components on the mark object itself are touched here, not those on its children.
    for (auto* widget : mark->GetComponents<Platform::UI::UIWidget>())
        widget->mDepth = depth;
    for (auto* tween : mark->GetComponents<Platform::UI::TweenAlpha>())
        tween->PlayForward();
}

// Writes the same text, depth and gradient to every label found at or below the object. The search
// covers the children because AddValueLabel keeps the text on a child named Value, while the field
// points to the badge around it.
void SetLabels(SceneObject* labelObject, const std::string& text, int depth, Platform::Gfx::Color bottom) {
    if (labelObject == nullptr)
        return;
    for (UILabel* label : labelObject->GetComponentsInChildren<UILabel>(true)) {
        label->SetText(text);
        label->mDepth = depth;
        label->SetGradient(true, Platform::Gfx::Color::White(), bottom);
    }
}

} // namespace

// The function-local static is built on first use and lives until the program ends. It is returned
// by reference, so a screen assigns its handlers straight into it, and a handler set once serves
// all card views, including those created later.
CardGroupCardContainerController::Hooks& CardGroupCardContainerController::ScreenHooks() {
    static Hooks hooks;
    return hooks;
}

// No properties are read: the child references come from code that assigns the fields, such as
// BuildDefault.
void CardGroupCardContainerController::Configure(const nlohmann::ordered_json& /*props*/) {}

void CardGroupCardContainerController::Awake() {
    if (SelectedDisplay != nullptr)
        SelectedDisplay->SetActive(false);
    if (LockedDisplay != nullptr)
        LockedDisplay->SetActive(false);
}

// Binds the view to a collection card. A view can be used again for another card, so every field
// that the gameplay path sets is overwritten here too.
void CardGroupCardContainerController::Initialize(Platform::Component* parent, const CardDataContent& card,
                                                  Mode mode, int depthBase) {
    mParentController = parent;
    mCardDataContent = card;
    // Drops the facts of an earlier match card. Together with the cleared flag this makes
    // DisplayLabels use the record's values and keeps the status marks off.
    mCard.reset();
    mIsGameplayCard = false;
    mTypeId = std::to_string(card.typeId);
    // A card without an id gets an empty string, so the id can be compared and logged without
    // testing the optional again.
    mUUID = card.UUID.value_or("");
    mIsStared = card.stared;
    mIsLocked = card.locked;
    mCardInfo = card.GetCardBaseInfo();
    mDepthPivot = depthBase;
    mCurrentMode = mode;
    QVLogger::Info(QVString::Format("Going to display the card {0} with baseType {1} in {2} mode",
                                    {mUUID, mTypeId, ModeName(mode)}));
    // Must stay last: drawing reads the record, the lock flag and the depth pivot that were set
    // above.
    DisplayAllInformation();
}

// Binds the view to a match card. The facts are copied into mCard, so later changes in the engine
// do not show until this is called again with new facts. The record behind mInfo is kept as a
// pointer only and has to outlive the view's use of it.
void CardGroupCardContainerController::InitializeInGameplay(Platform::Component* sceneController,
                                                            const GameplayCardFacts& card, Mode mode,
                                                            int depthBase) {
    mParentController = sceneController;
    mCard = card;
    mCardInfo = card.mInfo;
    // A missing record gets the default type id here, matching the default card that
    // DisplayAllInformation draws in that case.
    const int typeId = mCardInfo != nullptr ? mCardInfo->mTypeID : ClassicCardBaseInfo::DEFAULT_TYPE_ID;
    // Collection data is filled in for a match card as well, so GetCardDataContent returns a
    // non-null pointer after either initialise method. Id, star and lock carry no information in
    // this case.
    mCardDataContent = CardDataContent(typeId, "", false, false);
    mTypeId = std::to_string(typeId);
    mUUID.clear();
    mIsLocked = false;
    mIsStared = false;
    mDepthPivot = depthBase;
    mCurrentMode = mode;
    QVLogger::Info(QVString::Format(
        "Gameplay: Going to display the card {0} with baseType {1} in {2} mode",
        {card.mPropertyID, mCardInfo != nullptr ? mCardInfo->GetCardClassName() : "", ModeName(mode)}));
    // Has to be set before the draw call, because DisplayLabels and DisplayMarks use the card's
    // match values only when this flag and mCard are both set.
    mIsGameplayCard = true;
    DisplayAllInformation();
}

// Resolves the path, with the fallback as second choice, and puts the result on the target. The
// depth is set even if no picture is found, so the slot keeps its place in the stack for the next
// card.
void CardGroupCardContainerController::ShowImage(UISprite* target, const std::string& path, int depth,
                                                 const std::string& fallback) {
    if (target == nullptr)
        return;
    target->mDepth = depth;
    const ClientSprite sprite = LoadCtr::Instance()->CreateSpriteFromExternalResources(path, fallback, true);
    if (sprite.mSource == ClientSprite::Source::Blank) {
        // Nothing to show: the slot stays empty rather than a solid block.
        target->SetPicture("");
        target->mFillWhenMissing = false;
    } else {
        target->SetPicture(sprite.mPath);
        // Set again on each success because sprites are reused: after a blank result the flag is
        // false and would otherwise stay so for the next card.
        target->mFillWhenMissing = true;
    }
}

// Redraws the whole card from the fields and can be called repeatedly. Depths are the pivot plus a
// fixed offset: with a pivot of 100 the base picture gets 1150, the frame 1151, the attributes
// 1152 and the card back 1160. Moving the pivot therefore shifts the card as a block and keeps the
// order of its layers.
void CardGroupCardContainerController::DisplayAllInformation() {
    // A null record is replaced by the default card, so the code below can use info without
    // further checks.
    const ClassicCardBaseInfo* info = mCardInfo != nullptr ? mCardInfo : ClassicCardBaseInfo::DEFAULT_CARD();
    const std::string className = info->GetCardClassName();
    const std::string category(GameplayEngine::ToString(info->mCategoryName));

    // The id "hid" takes the missing-picture path directly, without a lookup by class name. Match
    // cards have an empty id and so never take this branch.
    const std::string basePath = mUUID == "hid"
                                     ? std::string(MISSING_BASE_IMAGE)
                                     : WordParser::GetCardExternalResourceBaseImagePath(className, category);
    ShowImage(BaseImage, basePath, GetBaseImageDepth(), MISSING_BASE_IMAGE);
    ShowImage(FrameImage, WordParser::GetCardExternalResourceFrameImagePath(category), GetFrameImageDepth(),
              "");
    ShowImage(RarityImage,
              WordParser::GetCardExternalResourceFrameRarityImagePath(
                  std::string(GameplayEngine::ToString(info->mRarity))),
              GetFrameImageDepth(), "");
    ShowImage(LevelImage, WordParser::GetCardExternalResourceLevelImagePath(info->mLevel),
              GetFrameImageDepth(), "");
    ShowImage(NameImage, WordParser::GetCardExternalResourceAttributeNameImagePath(className),
              GetAttributesImageDepth(), MISSING_NAME_IMAGE);
    ShowImage(CategoryImage, WordParser::GetCardExternalResourceAttributeCategoryImagePath(category),
              GetAttributesImageDepth(), MISSING_CATEGORY_IMAGE);

    // Skills in order into the four slots; the slots without a skill are hidden.
    std::vector<std::string> skillPaths;
    // Only skills with a picture word take a slot, so there are no gaps. With a reveal skill, a
    // skill of no known base and a hold skill, slot 0 shows reveal, slot 1 shows hold, and slots 2
    // and 3 are hidden.
    for (const auto* skill : info->mSkillList) {
        if (skill == nullptr)
            continue;
        const std::string word = SkillPictureWord(skill->mType);
        if (!word.empty())
            skillPaths.push_back("Texture/CardDisplay/CardAttributes/card_skill_" + word + ".png");
    }
    // The list may be longer than the four slots; entries from the fifth on are not drawn.
    for (std::size_t slot = 0; slot < 4; ++slot) {
        UISprite* image = SkillSlotImage[slot];
        if (image == nullptr)
            continue;
        const bool used = slot < skillPaths.size();
        // Set both ways because the view is reused: a slot hidden for a card with one skill must
        // come back for a card with three.
        image->Object().SetActive(used);
        if (used)
            ShowImage(image, skillPaths[slot], GetAttributesImageDepth(), MISSING_SKILL_IMAGE);
    }

    DisplayLabels();
    DisplayMarks();
    QVLogger::Info("Finish displaying the card " + mUUID);
    if (CardBack != nullptr) {
        for (auto* widget : CardBack->GetComponents<Platform::UI::UIWidget>())
            widget->mDepth = mDepthPivot + mCardBackDepth;
        // Every redraw turns the card face up. A caller that wants the back visible has to call
        // ResetToCardBack after the draw, and again after AdjustDepth.
        CardBack->SetActive(false);
    }
    if (auto* own = Object().GetComponent<Platform::UI::UIWidget>())
        own->mDepth = GetFrameImageDepth();
}

// The sign of the added points decides the colour: 2 gives gold, -1 gives red and 0 gives grey. An
// unbound card is grey whatever number is passed.
Platform::Gfx::Color CardGroupCardContainerController::ValueColour(bool bound, int added) {
    if (!bound || added == 0)
        return ColorConstants::sGreyColor;
    return added > 0 ? ColorConstants::sGoldColor : ColorConstants::sRedColor;
}

void CardGroupCardContainerController::DisplayLabels() {
    const ClassicCardBaseInfo* info = mCardInfo != nullptr ? mCardInfo : ClassicCardBaseInfo::DEFAULT_CARD();
    // The flag alone is not enough, since the optional is dereferenced below; both must hold
    // before match values are read.
    const bool bound = mIsGameplayCard && mCard.has_value();
    const int hp = bound ? mCard->mHP : info->mHP;
    const int lp = bound ? mCard->mLP : info->mLoyalty;
    // The match value already contains the added points, so they affect only the colour. A record
    // value of 5 with 2 added arrives as 7 and is shown as 7 in gold, not as 9.
    SetLabels(HPLabel, std::to_string(hp), GetAttributesImageDepth(),
              ValueColour(bound, bound ? mCard->mHPAdded : 0));
    SetLabels(LPLabel, std::to_string(lp), GetAttributesImageDepth(),
              ValueColour(bound, bound ? mCard->mLPAdded : 0));
}

// The lock overlay follows the collection flag, while the status marks need a bound match card.
// Each mark is set on every call, so marks left from an earlier card disappear.
void CardGroupCardContainerController::DisplayMarks() {
    if (LockedDisplay != nullptr)
        LockedDisplay->SetActive(mIsLocked);
    const bool bound = mIsGameplayCard && mCard.has_value();
    const bool fresh = bound && mCard->mFreshPresented;
    const bool hidden = bound && mCard->mHidden;
    const bool frozen = bound && mCard->mFrozen;
    const int depth = GetAttributesImageDepth();
    ShowMark(CardStatusFP, fresh, depth);
    ShowMark(CardStatusHD, hidden, depth);
    ShowMark(CardStatusFZ, frozen, depth);
    // The activate icon goes with the fresh mark: a card that has the skill but is no longer
    // freshly presented does not show it.
    const bool activates =
        fresh && mCardInfo != nullptr && mCardInfo->HasSkill("GameplayEngine.Cards.VSActivateSkill");
    ShowMark(CardStatusFPActivateIcon, activates, depth);
    if (CardStatusCover != nullptr) {
        // One cover serves all three states and stays on while at least one of them holds. It sits
        // at the frame depth, one below the marks, which use the attribute depth.
        CardStatusCover->SetActive(fresh || hidden || frozen);
        for (auto* widget : CardStatusCover->GetComponents<Platform::UI::UIWidget>())
            widget->mDepth = GetFrameImageDepth();
    }
}

// Walks the table from top to bottom and returns at the first base that the class equals or
// derives from. The order of the rows therefore matters for a class that fits more than one of
// them. DisplayAllInformation skips a skill whose word is empty.
std::string CardGroupCardContainerController::SkillPictureWord(const std::string& skillClass) {
    static const std::array<std::pair<const char*, const char*>, 6> words = {{
        {"GameplayEngine.Cards.PresentSkill", "discard"},
        {"GameplayEngine.Cards.RevealSkill", "reveal"},
        {"GameplayEngine.Cards.HoldSkill", "hold"},
        {"GameplayEngine.Cards.VSSceneEnterSkill", "enter"},
        {"GameplayEngine.Cards.VSActivateSkill", "activate"},
        {"GameplayEngine.Cards.VSDiscardPileEnterSkill", "discard"},
    }};
    for (const auto& [base, word] : words) {
        if (GameplayEngine::ClassicSkillInfoReader::IsSkillClassOrSubclassOf(skillClass, base))
            return word;
    }
    return "";
}

void CardGroupCardContainerController::ResetToCardBack() {
    if (CardBack != nullptr)
        CardBack->SetActive(true);
}

// The value replaces the pivot and is not added to it, so calling this twice with 200 leaves the
// pivot at 200. The full redraw is what carries the new depth to all parts.
void CardGroupCardContainerController::AdjustDepth(int depthBase) {
    QVLogger::Info(QVString::Format("Adjust the depth of card {0} by {1}", {mUUID, depthBase}));
    mDepthPivot = depthBase;
    DisplayAllInformation();
}

void CardGroupCardContainerController::OnCardClick() {
    OnCardClickInMode(static_cast<int>(mCurrentMode));
}

void CardGroupCardContainerController::OnCardClickInMode(int mode) {
    // The number is checked before the cast, so ModeName and the comparisons below see only
    // declared modes. The upper bound is the last enumerator: 6 passes and 7 is logged as an
    // error. A mode added after it needs this bound moved.
    if (mode < 0 || mode > static_cast<int>(Mode::VS_Scene_Discarded_in_Location)) {
        QVLogger::Error(QVString::Format("Unknown mCurrentMode: {0}", {mode}));
        return;
    }
    const Mode known = static_cast<Mode>(mode);
    QVLogger::Info(QVString::Format("Mode.{0} OnClick", {ModeName(known)}));
    Hooks& hooks = ScreenHooks();
    // Two modes react to a click; in the others it is only logged. An unset hook is skipped, since
    // calling an empty std::function would throw.
    if (known == Mode::Card_Group_View && hooks.mOpenReplaceView)
        hooks.mOpenReplaceView(*this);
    else if (known == Mode::Card_Group_Replace_View && hooks.mShowAsReplacement)
        hooks.mShowAsReplacement(*this);
}

void CardGroupCardContainerController::OnPressHold() {
    if (ScreenHooks().mOpenCardDetail)
        ScreenHooks().mOpenCardDetail(*this);
}

namespace {

UISprite* AddSprite(SceneObject& parent, const std::string& name, Vec3 position, float width, float height,
                    Platform::Gfx::Color colour = Platform::Gfx::Color::White()) {
    SceneObject* child = parent.CreateChild(name);
    child->SetLocalPosition(position);
    auto* sprite = child->AddComponent<UISprite>();
    sprite->SetSize(width, height);
    sprite->mColor = colour;
    return sprite;
}

// Builds a coloured badge with an outlined label on a child object. The badge object is returned,
// so hiding or moving it takes the text along.
SceneObject* AddValueLabel(SceneObject& parent, const std::string& name, Vec3 position,
                           Platform::Gfx::Color badge) {
    UISprite* back = AddSprite(parent, name, position, 84, 60, badge);
    back->mFillWhenMissing = true;
    SceneObject* labelObject = back->Object().CreateChild("Value");
    auto* label = labelObject->AddComponent<UILabel>();
    label->SetSize(84, 60);
    label->SetFontSize(44);
    label->SetEffect(Platform::Gfx::TextEffect::Outline, Platform::Gfx::Color::Black(), 2.0f);
    return &back->Object();
}

SceneObject* AddMark(SceneObject& parent, const std::string& name, const std::string& text, Vec3 position,
                     Platform::Gfx::Color colour) {
    UISprite* mark = AddSprite(parent, name, position, 90, 44, colour);
    auto* label = mark->Object().CreateChild("Text")->AddComponent<UILabel>();
    label->SetSize(90, 44);
    label->SetFontSize(30);
    label->SetText(text);
    // The fade runs from 0.3 to full alpha in 0.3 seconds and is started by ShowMark. The mark is
    // left inactive so that it stays unseen until a card needs it.
    auto* fade = mark->Object().AddComponent<Platform::UI::TweenAlpha>();
    fade->mFrom = 0.3f;
    fade->mTo = 1.0f;
    fade->mDuration = 0.3f;
    mark->Object().SetActive(false);
    return &mark->Object();
}

} // namespace

// Expects a root without these children or components, because everything is added and nothing is
// looked up first. Positions are offsets from the root in card units.
CardGroupCardContainerController* CardGroupCardContainerController::BuildDefault(SceneObject& root) {
    // The card is 300 x 420 units; the hands and locations scale it down.
    auto* own = root.AddComponent<Platform::UI::UIWidget>();
    own->SetSize(300, 420);
    auto* widget = root.AddComponent<CardGroupCardContainerController>();
    widget->BaseImage = AddSprite(root, "BaseImage", {0, 10, 0}, 276, 380);
    widget->FrameImage = AddSprite(root, "FrameImage", {0, 0, 0}, 300, 420);
    widget->RarityImage = AddSprite(root, "RarityImage", {-112, 172, 0}, 64, 64);
    widget->LevelImage = AddSprite(root, "LevelImage", {104, 176, 0}, 76, 44);
    widget->NameImage = AddSprite(root, "NameImage", {0, -112, 0}, 230, 56);
    widget->CategoryImage = AddSprite(root, "CategoryImage", {112, 112, 0}, 60, 60);
    for (int slot = 0; slot < 4; ++slot) {
        // Slots run down the left side in steps of 54 units, giving y values of 96, 42, -12 and
        // -66. With a height of 48 this leaves 6 units between neighbours.
        widget->SkillSlotImage[slot] = AddSprite(root, "SkillSlot" + std::to_string(slot + 1),
                                                 {-118.0f, 96.0f - slot * 54.0f, 0}, 48, 48);
    }
    widget->HPLabel =
        AddValueLabel(root, "HPLabel", {-96, -176, 0}, Platform::Gfx::Color{0.55f, 0.12f, 0.12f, 1});
    widget->LPLabel =
        AddValueLabel(root, "LPLabel", {96, -176, 0}, Platform::Gfx::Color{0.12f, 0.25f, 0.55f, 1});
    widget->CardStatusCover = &AddSprite(root, "CardStatusCover", {0, 0, 0}, 300, 420,
                                         Platform::Gfx::Color{0.1f, 0.1f, 0.2f, 0.35f})
                                   ->Object();
    widget->CardStatusCover->SetActive(false);
    widget->CardStatusFP =
        AddMark(root, "CardStatusFP", "FP", {-60, 40, 0}, Platform::Gfx::Color{0.2f, 0.6f, 0.3f, 1});
    widget->CardStatusFPActivateIcon = AddMark(root, "CardStatusFPActivateIcon", "ACT", {60, 40, 0},
                                               Platform::Gfx::Color{0.8f, 0.55f, 0.1f, 1});
    widget->CardStatusHD =
        AddMark(root, "CardStatusHD", "HD", {-60, -10, 0}, Platform::Gfx::Color{0.3f, 0.3f, 0.35f, 1});
    widget->CardStatusFZ =
        AddMark(root, "CardStatusFZ", "FZ", {60, -10, 0}, Platform::Gfx::Color{0.25f, 0.55f, 0.85f, 1});
    UISprite* selected =
        AddSprite(root, "SelectedDisplay", {0, 0, 0}, 316, 436, Platform::Gfx::Color{1, 0.9f, 0.2f, 0.45f});
    widget->SelectedDisplay = &selected->Object();
    UISprite* locked = AddSprite(root, "LockedDisplay", {110, -120, 0}, 56, 56,
                                 Platform::Gfx::Color{0.2f, 0.2f, 0.2f, 0.9f});
    widget->LockedDisplay = &locked->Object();
    UISprite* back = AddSprite(root, "CardBack", {0, 0, 0}, 300, 420);
    // The back picture is set once here; DisplayAllInformation changes only its depth and
    // visibility.
    back->SetPicture(CARD_BACK_IMAGE);
    widget->CardBack = &back->Object();
    // The overlays are hidden here as well as in Awake, because the fields are filled only after
    // AddComponent has returned and may still be null when Awake runs.
    widget->SelectedDisplay->SetActive(false);
    widget->LockedDisplay->SetActive(false);
    widget->CardBack->SetActive(false);
    return widget;
}

void CardGroupCardContainerController::RegisterTemplate(Platform::Runtime& runtime) {
    // The check makes repeated calls harmless, so each screen can register the template before
    // using it.
    if (runtime.Templates().Exists(TEMPLATE_PATH))
        return;
    // The builder runs once for every view made from the template. With a parent the card becomes
    // its child, without one it is created as an object of its own in the runtime.
    runtime.Templates().RegisterBuilder(TEMPLATE_PATH, [](Platform::Runtime& rt, SceneObject* parent) {
        SceneObject* root = parent != nullptr ? parent->CreateChild("card_group_card_container")
                                              : rt.CreateObject("card_group_card_container");
        BuildDefault(*root);
        return root;
    });
}

PALACE_REGISTER_COMPONENT(CardGroupCardContainerController, "CardGroupCardContainerController")

} // namespace PalaceClient
