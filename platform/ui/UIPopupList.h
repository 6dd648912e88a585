#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/scene/Component.h"
#include "platform/ui/UIEvents.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

// A popup list: a tap opens the list of items below the object (in a panel drawn over everything);
// a tap on an item makes it the value, runs the change list and closes the list; a tap anywhere else
// closes it. The label below the object (mLabelObject, or the first label) shows the value.
class UIPopupList : public Component, public UIEventHandler {
public:
    std::vector<std::string> mItems;
    std::weak_ptr<SceneObject> mLabelObject;
    int mFontSize = 30;
    float mItemHeight = 48;
    float mWidth = 0; // 0: the object's widget width
    Gfx::Color mBackground = Gfx::Color::Bytes(40, 44, 56);
    Gfx::Color mHighlight = Gfx::Color::Bytes(80, 120, 200);
    int mPanelDepth = 900;
    UIEventList mOnChange;

    const std::string& Value() const { return mValue; }
    void SetValue(const std::string& value);
    bool IsOpen() const { return !mList.expired(); }
    void Open();
    void Close();
    // The object of an item while the list is open ("<list>/Item <n>"), for tests.
    SceneObject* ItemObject(size_t index) const;

    void OnClick() override;
    void OnSelect(bool selected) override;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Awake() override;

private:
    void ShowValue();
    std::string mValue;
    std::weak_ptr<SceneObject> mList;
};

} // namespace Platform::UI
