/*
 * Builds a drop-down list from scene objects each time it opens and throws it away when it closes.
 * OnClick toggles between Open and Close; Open makes a child object with its own panel, a
 * background and one UIPopupItem row per entry. A tapped row reaches back through a weak pointer,
 * sets the value and closes the list. The weak mList is the only record of the open list, so
 * IsOpen, ItemObject and OnSelect all depend on it.
 */
#include "platform/ui/UIPopupList.h"

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

namespace {

// One row of an open list; its tap chooses the row.
class UIPopupItem : public Component, public UIEventHandler {
public:
    std::weak_ptr<Component> mOwner;
    std::string mValue;
    void OnClick() override {
        if (auto owner = mOwner.lock()) {
            auto* list = static_cast<UIPopupList*>(owner.get());
            // Choosing the value already held fires no change event, because SetValue returns
            // early, but the list still closes.
            list->SetValue(mValue);
            list->Close();
        }
    }
    void OnHover(bool over) override {
        if (SceneObject* highlight = Object().FindChild("Highlight")) {
            // The row of the current value stays lit after the pointer leaves it. mCurrent is the
            // value at the time the list was opened.
            highlight->SetActive(over || mValue == mCurrent);
        }
    }
    std::string mCurrent;
};

} // namespace

void UIPopupList::Awake() {
    EnsureCollider(Object());
    // The default is assigned directly, so falling back to the first item does not run mOnChange.
    if (mValue.empty() && !mItems.empty()) {
        mValue = mItems.front();
    }
    ShowValue();
}

void UIPopupList::ShowValue() {
    UILabel* label = nullptr;
    if (auto o = mLabelObject.lock()) {
        label = o->GetComponent<UILabel>();
    } else {
        label = Object().GetComponentInChildren<UILabel>(true);
    }
    if (label != nullptr) {
        label->SetText(mValue);
    }
}

void UIPopupList::SetValue(const std::string& value) {
    if (value == mValue) {
        return;
    }
    mValue = value;
    ShowValue();
    mOnChange.Invoke();
}

void UIPopupList::Open() {
    if (IsOpen() || mItems.empty()) {
        return;
    }
    const auto* own = Object().GetComponent<UIWidget>();
    // An explicit mWidth wins, then the object's widget width, then 300.
    const float width = mWidth > 0 ? mWidth : (own != nullptr ? own->mWidth : 300.0f);
    // Without a widget the rectangle has no height, so the list hangs from the object's origin.
    const UIRect rect = own != nullptr ? own->LocalRect() : UIRect{-width / 2, 0, width / 2, 0};
    SceneObject* list = Object().CreateChild("PopupList");
    auto* panel = list->AddComponent<UIPanel>();
    panel->mDepth = mPanelDepth;
    list->SetLocalPosition(Vec3{rect.mLeft + rect.Width() * 0.5f, rect.mBottom, 0});
    // The extra 8 is a margin of 4 above the first row and 4 below the last: three rows of 48 give
    // 152.
    const float height = mItemHeight * static_cast<float>(mItems.size()) + 8;
    auto* background = list->AddComponent<UISprite>();
    background->mPivotY = 1;
    background->SetSize(width, height);
    background->mColor = mBackground;
    background->mDepth = 0;
    for (size_t i = 0; i < mItems.size(); ++i) {
        SceneObject* item = list->CreateChild("Item " + std::to_string(i));
        // Rows are placed by their centres, going down from the list's top edge: with rows of 48
        // the centres are at -28, -76 and -124.
        item->SetLocalPosition(Vec3{0, -4 - mItemHeight * (static_cast<float>(i) + 0.5f), 0});
        // The highlight is a child of its own: a widget on the row would fade the row's label too.
        SceneObject* highlight = item->CreateChild("Highlight");
        auto* bar = highlight->AddComponent<UISprite>();
        bar->SetSize(width - 8, mItemHeight - 4);
        bar->mColor = mHighlight;
        bar->mDepth = 1;
        highlight->SetActive(mItems[i] == mValue);
        auto* collider = item->AddComponent<UICollider>();
        collider->mWidth = width - 8;
        collider->mHeight = mItemHeight;
        auto* row = item->AddComponent<UIPopupItem>();
        row->mOwner = weak_from_this();
        row->mValue = mItems[i];
        row->mCurrent = mValue;
        SceneObject* text = item->CreateChild("Label");
        auto* label = text->AddComponent<UILabel>();
        label->SetFontSize(mFontSize);
        label->SetText(mItems[i]);
        label->mDepth = 2;
    }
    mList = list->Weak();
}

void UIPopupList::Close() {
    if (auto list = mList.lock()) {
        list->SetActive(false);
        list->Destroy();
    }
    // Resetting here makes IsOpen false at once, even if the old object is still waiting to be
    // destroyed.
    mList.reset();
}

SceneObject* UIPopupList::ItemObject(size_t index) const {
    auto list = mList.lock();
    return list ? list->FindChild("Item " + std::to_string(index)) : nullptr;
}

void UIPopupList::OnClick() {
    if (IsOpen()) {
        Close();
    } else {
        Open();
    }
}

// UISystem stores the new selection before it sends OnSelect(false), so SelectedObject already
// names the new focus. Closing on a press of a row would remove the row before its click arrives.
void UIPopupList::OnSelect(bool selected) {
    if (selected) {
        return;
    }
    // Focus went elsewhere: close unless it went to one of the list's own rows.
    UISystem* ui = UISystem::Of(GetRuntime());
    SceneObject* now = ui != nullptr ? ui->SelectedObject() : nullptr;
    auto list = mList.lock();
    if (list && now != nullptr && now->IsChildOf(list.get())) {
        return;
    }
    Close();
}

// Entries that are not strings are skipped, and a missing or non-array "items" keeps the old list.
// The value is stored without running mOnChange or refreshing the label.
void UIPopupList::Configure(const nlohmann::ordered_json& props) {
    if (auto it = props.find("items"); it != props.end() && it->is_array()) {
        mItems.clear();
        for (const auto& item : *it) {
            if (item.is_string()) {
                mItems.push_back(item.get<std::string>());
            }
        }
    }
    mValue = props.value("value", mValue);
}

PALACE_REGISTER_COMPONENT(UIPopupList, "UIPopupList")

} // namespace Platform::UI
