#pragma once

#include <optional>

#include "platform/gfx/Color.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/Component.h"
#include "platform/scene/Vec3.h"

namespace Platform::UI {

class UISystem;

// A rectangle in UI units.
struct UIRect {
    float mLeft = 0;
    float mBottom = 0;
    float mRight = 0;
    float mTop = 0;
    float Width() const { return mRight - mLeft; }
    float Height() const { return mTop - mBottom; }
    bool Contains(float x, float y) const { return x >= mLeft && x <= mRight && y >= mBottom && y <= mTop; }
    UIRect Union(const UIRect& o) const;
    UIRect Intersect(const UIRect& o) const;
    bool Empty() const { return mRight <= mLeft || mTop <= mBottom; }
};

// Passed to a widget while it draws: the device, the panel's clip and its alpha.
struct DrawContext {
    UISystem* mSystem = nullptr;
    Gfx::RenderDevice* mDevice = nullptr;
    float mAlpha = 1.0f; // the widget's own alpha times its parents' and its panel's
};

// The base of everything drawn: a rectangle of mWidth × mHeight UI units around the object's
// position, placed by the pivot (0,0 bottom left, 0.5,0.5 centre, 1,1 top right), with a depth that
// orders it among the widgets of its panel and a colour whose alpha also fades the widgets under it.
// A plain UIWidget draws nothing: it groups and fades its children.
class UIWidget : public Component {
public:
    int mDepth = 0;
    float mWidth = 100;
    float mHeight = 100;
    float mPivotX = 0.5f;
    float mPivotY = 0.5f;
    Gfx::Color mColor = Gfx::Color::White();

    void SetSize(float width, float height) {
        mWidth = width;
        mHeight = height;
    }
    void SetAlpha(float alpha) { mColor.a = alpha; }
    float Alpha() const { return mColor.a; }
    // The rectangle in the object's own space.
    UIRect LocalRect() const;
    // The rectangle on the screen (rotation ignored: the bounds of the scaled rectangle).
    UIRect WorldRect() const;
    // The alpha the widget is drawn with: its own times its parent widgets' and panels'.
    float FinalAlpha() const;

    virtual void Draw(DrawContext& context);
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    // Draws a texture over the widget's rectangle with the object's rotation and scale.
    void DrawTexture(DrawContext& context, int texture, const std::optional<Gfx::PixelRect>& source, Gfx::Color tint,
                     bool flipX = false, bool flipY = false) const;
    // The same for any rectangle in the object's space (labels draw margins beyond their box).
    void DrawTextureRect(DrawContext& context, int texture, const UIRect& local, const std::optional<Gfx::PixelRect>& source,
                         Gfx::Color tint, bool flipX = false, bool flipY = false) const;
};

// A drawing layer: its widgets are drawn together, in the order of their depth, and panels are drawn
// in the order of their depth (widgets of a deeper panel always over those of a shallower one). A
// panel may clip its widgets to a rectangle (in its own space, moved by mClipOffset, which scroll
// views change) and fades them all with its alpha. Touches outside a clip reach nothing inside it.
class UIPanel : public Component {
public:
    int mDepth = 0;
    float mAlpha = 1.0f;
    bool mClipping = false;
    float mClipCenterX = 0;
    float mClipCenterY = 0;
    float mClipWidth = 0;
    float mClipHeight = 0;
    float mClipOffsetX = 0;
    float mClipOffsetY = 0;

    void SetClipRegion(float centerX, float centerY, float width, float height) {
        mClipping = true;
        mClipCenterX = centerX;
        mClipCenterY = centerY;
        mClipWidth = width;
        mClipHeight = height;
    }
    // The visible region in the panel's own space (offset included).
    UIRect LocalClipRect() const;
    UIRect WorldClipRect() const;
    // Alpha of this panel times its parent panels'.
    float FinalAlpha() const;
    void Configure(const nlohmann::ordered_json& props) override;
};

// A tap area. Its box is mWidth × mHeight around (mCenterX, mCenterY) in the object's space; a box of
// size 0 takes the rectangle of the widget on the same object. Its depth is that widget's, or the
// deepest widget below it when the object has none, so the touch reaches what is drawn on top.
class UICollider : public Component {
public:
    float mCenterX = 0;
    float mCenterY = 0;
    float mWidth = 0;
    float mHeight = 0;

    UIRect WorldBox() const;
    int RaycastDepth() const;
    void Configure(const nlohmann::ordered_json& props) override;
};

// Adds a collider to the object unless it has one.
UICollider* EnsureCollider(SceneObject& object);

} // namespace Platform::UI
