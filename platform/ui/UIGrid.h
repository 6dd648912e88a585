#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

// Lays its children out in cells of mCellWidth × mCellHeight: the first at (0, 0), then along the
// arrangement's direction (right, or down), starting a new line after mMaxPerLine cells (0: one
// line). Inactive children take no cell unless mHideInactive is off. mRepositionNow asks for a new
// layout at the next update.
class UIGrid : public Component {
public:
    enum class Arrangement { Horizontal = 0, Vertical = 1 };
    enum class Sorting { None = 0, Alphabetic = 1 };

    Arrangement mArrangement = Arrangement::Horizontal;
    Sorting mSorting = Sorting::None;
    float mCellWidth = 200;
    float mCellHeight = 200;
    int mMaxPerLine = 0;
    bool mHideInactive = true;
    bool mRepositionNow = false;

    void Reposition();
    std::vector<SceneObject*> LaidOutChildren() const;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Start() override;
    void Update() override;
};

// Lays its children out in rows of mColumns (0: all in one row), each cell as large as the largest
// child in its column and row (from the children's widgets), with mPaddingX/Y around every cell,
// going down from (0, 0): the first child's top left lands at the table's origin.
class UITable : public Component {
public:
    int mColumns = 0;
    float mPaddingX = 0;
    float mPaddingY = 0;
    bool mHideInactive = true;
    bool mRepositionNow = false;

    void Reposition();
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void Start() override;
    void Update() override;
};

} // namespace Platform::UI
