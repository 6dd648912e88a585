/*
 * Keeps the selection, highlight and tip of one card category's icon and reports taps through an
 * action. A static initializer hands the card data reader a factory that builds an icon from the
 * category's placeholder record. A tap comes in through the OnToggleIcon entry of the attribute
 * table, flips the state and creates the action; the other setters create none, so a listener can
 * correct icons without setting off another round. An icon starts unavailable, so taps have no
 * effect until SetAvailibility(true).
 */
#include "engine/turns/controls/CardInfoIcon.h"

#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {

namespace {

// The icons exist from the first instance on; the factory is in place before any instance is made.
[[maybe_unused]] const bool sIconFactoryInstalled = (CardInfoIcon::InstallCategoryIconFactory(), true);

} // namespace

// A null record is accepted and gives the UnknownCat id. The record is held by plain pointer, so
// it must outlive the icon.
CardInfoIcon::CardInfoIcon(const ClassicCardBaseInfo* cardInfo, IGameplayInstance* instance)
    : ComponentBase(GetIconID(cardInfo != nullptr ? cardInfo->mCategoryName : CategoryName::UnknownCat),
                    instance),
      mCardInfo(cardInfo) {}

CardInfoIcon::~CardInfoIcon() = default;

std::string CardInfoIcon::GetIconID(CategoryName category) {
    return std::string(ToString(category)) + "_Icon";
}

void CardInfoIcon::InstallCategoryIconFactory() {
    ClassicCardInfoReader::SetCategoryIconFactory(
        [](CategoryName category, IGameplayInstance* instance) -> std::shared_ptr<ComponentBase> {
            for (const ClassicCardBaseInfo* placeholder : ClassicCardBaseInfo::CATEGORY_CARD_LIST()) {
                if (placeholder != nullptr && placeholder->mCategoryName == category) {
                    return std::make_shared<CardInfoIcon>(placeholder, instance);
                }
            }
            // A category without a placeholder record yields no icon, so callers must expect null.
            return nullptr;
        });
}

void CardInfoIcon::OnToggleIcon() {
    if (!mAvailable.load()) {
        return;
    }
    const bool selected = !mSelected.load();
    mSelected.store(selected);
    SetIsHighlighted(selected);
    NeedsRenderUpdate();
    auto toggled = std::make_shared<Actions::IconSelectedToggledAction>(propertyID, mBaseGame);
    toggled->NeedClientDigest();
}

// Inverts both flags instead of clearing them: true/true becomes false/false, but an unselected
// icon would become selected. Call it only on a selected icon; ResetSelection works from any
// state.
void CardInfoIcon::ToggleOffSilently() {
    mSelected.store(!mSelected.load());
    SetIsHighlighted(!GetIsHighlighted());
    NeedsRenderUpdate();
}

void CardInfoIcon::ResetSelection() {
    mSelected.store(false);
    SetIsHighlighted(false);
    NeedsRenderUpdate();
}

// Drops the selection even when the availability stays the same, but leaves the highlight alone.
void CardInfoIcon::SetAvailibility(bool value) {
    mAvailable.store(value);
    mSelected.store(false);
    NeedsRenderUpdate();
}

void CardInfoIcon::SetTipString(const std::string& key) {
    std::string text = MessageReader::GetString(key, {});
    GELogger()->Info("CardInfoIcon " + propertyID + " tip: " + text);
    {
        // Lookup and logging are done by now, so the lock covers only the move.
        std::lock_guard<std::mutex> guard(mTipLock);
        mTipString = std::move(text);
    }
    NeedsRenderUpdate();
}

std::string CardInfoIcon::GetTipString() const {
    std::lock_guard<std::mutex> guard(mTipLock);
    return mTipString;
}

bool CardInfoIcon::Update() {
    throw QVNotImplementedException("CardInfoIcon.Update");
}

const ComponentAttributeTable& CardInfoIcon::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&ComponentBase::BaseAttributeTable())
            .AddGetter<CardInfoIcon>("mAvailable",
                                     [](const CardInfoIcon& icon) { return icon.IsAvailable(); })
            .AddGetter<CardInfoIcon>("mSelected", [](const CardInfoIcon& icon) { return icon.IsSelected(); })
            .AddGetter<CardInfoIcon>("mTipString",
                                     [](const CardInfoIcon& icon) { return icon.GetTipString(); })
            .AddCondition<CardInfoIcon>("OnToggleIcon", [](CardInfoIcon& icon, const QVArgList&) {
                icon.OnToggleIcon();
                // True even when the icon was unavailable and ignored the tap.
                return true;
            });
    return table;
}

namespace Actions {
IconSelectedToggledAction::~IconSelectedToggledAction() = default;
} // namespace Actions

} // namespace GameplayEngine
