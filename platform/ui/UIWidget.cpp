/*
 * Works out where widgets, panels and colliders lie and how opaque they are, and turns a widget's
 * rectangle into a quad for the render device. Rectangles are built in the object's own space and
 * carried to world space through their corners. Alpha is worked out on demand by walking up the
 * parents, so nothing is cached and a change on a parent shows in the next call. The Configure
 * methods overwrite only what the given properties name and keep the current value of the rest.
 */
#include "platform/ui/UIWidget.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

UIRect UIRect::Union(const UIRect& o) const {
    return {std::min(mLeft, o.mLeft), std::min(mBottom, o.mBottom), std::max(mRight, o.mRight), std::max(mTop, o.mTop)};
}

// Rectangles that do not meet come out inverted and are collapsed to zero size, so Empty() holds
// for them. Spans 0 to 10 and 20 to 30 first give left 20 and right 10, then right becomes 20.
UIRect UIRect::Intersect(const UIRect& o) const {
    UIRect r{std::max(mLeft, o.mLeft), std::max(mBottom, o.mBottom), std::min(mRight, o.mRight), std::min(mTop, o.mTop)};
    if (r.mRight < r.mLeft) {
        r.mRight = r.mLeft;
    }
    if (r.mTop < r.mBottom) {
        r.mTop = r.mBottom;
    }
    return r;
}

namespace {

// All four corners are needed because a turned or mirrored object can put any of them at an
// extreme. The result is the upright box around the shape: a square turned by 45 degrees gets a
// box about 1.41 times as wide.
UIRect WorldBounds(const SceneObject& object, const UIRect& local) {
    const Vec3 corners[4] = {object.LocalToWorld({local.mLeft, local.mBottom, 0}),
                             object.LocalToWorld({local.mRight, local.mBottom, 0}),
                             object.LocalToWorld({local.mLeft, local.mTop, 0}),
                             object.LocalToWorld({local.mRight, local.mTop, 0})};
    UIRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vec3& c : corners) {
        r.mLeft = std::min(r.mLeft, c.x);
        r.mRight = std::max(r.mRight, c.x);
        r.mBottom = std::min(r.mBottom, c.y);
        r.mTop = std::max(r.mTop, c.y);
    }
    return r;
}

// Reads a colour written as "rrggbb", "rrggbbaa" or [r, g, b, a] with channels from 0 to 1.
std::optional<Gfx::Color> ReadColor(const nlohmann::ordered_json& v) {
    if (v.is_string()) {
        return Gfx::Color::FromHex(v.get<std::string>());
    }
    if (v.is_array() && v.size() >= 3) {
        Gfx::Color c;
        c.r = v[0].get<float>();
        c.g = v[1].get<float>();
        c.b = v[2].get<float>();
        c.a = v.size() > 3 ? v[3].get<float>() : 1.0f;
        return c;
    }
    // Any other form gives no colour, and UIWidget::Configure then keeps the one it has.
    return std::nullopt;
}

} // namespace

UIRect UIWidget::LocalRect() const {
    return {-mPivotX * mWidth, -mPivotY * mHeight, (1.0f - mPivotX) * mWidth, (1.0f - mPivotY) * mHeight};
}

UIRect UIWidget::WorldRect() const { return WorldBounds(Object(), LocalRect()); }

float UIWidget::FinalAlpha() const {
    float alpha = mColor.a;
    for (const SceneObject* o = Object().Parent(); o != nullptr; o = o->Parent()) {
        if (const auto* w = o->GetComponent<UIWidget>(); w != nullptr && w->Enabled()) {
            alpha *= w->mColor.a;
        }
        if (const auto* p = o->GetComponent<UIPanel>(); p != nullptr && p->Enabled()) {
            alpha *= p->mAlpha;
        }
    }
    // The loop starts at the parent, so a panel on the widget's own object has to be counted here.
    if (const auto* p = Object().GetComponent<UIPanel>(); p != nullptr && p->Enabled()) {
        alpha *= p->mAlpha;
    }
    return alpha;
}

void UIWidget::Draw(DrawContext&) {}

void UIWidget::DrawTexture(DrawContext& context, int texture, const std::optional<Gfx::PixelRect>& source,
                           Gfx::Color tint, bool flipX, bool flipY) const {
    DrawTextureRect(context, texture, LocalRect(), source, tint, flipX, flipY);
}

void UIWidget::DrawTextureRect(DrawContext& context, int texture, const UIRect& local,
                               const std::optional<Gfx::PixelRect>& source, Gfx::Color tint, bool flipX,
                               bool flipY) const {
    // The size must be above zero because the pivots below are divided by it.
    if (context.mDevice == nullptr || texture == 0 || local.Width() <= 0 || local.Height() <= 0) {
        return;
    }
    const Gfx::RenderDevice& device = *context.mDevice;
    const Vec3 origin = Object().WorldPosition();
    const Vec3 scale = Object().WorldScale();
    const float ppu = device.PixelsPerUnit();
    Gfx::DrawQuad quad;
    quad.mX = device.ToPixelX(origin.x);
    quad.mY = device.ToPixelY(origin.y);
    quad.mWidth = local.Width() * scale.x * ppu;
    quad.mHeight = local.Height() * scale.y * ppu;
    // The pivot is the object's origin as a fraction of this rectangle, across from the left and
    // down from the top, so the quad stays placed by the object's position even when the rectangle
    // is not the widget's own. A rectangle from -60 to 50 gives 60 / 110, about 0.55.
    quad.mPivotX = -local.mLeft / local.Width();
    quad.mPivotY = local.mTop / local.Height();
    quad.mAngle = Object().WorldRotation();
    quad.mFlipX = flipX;
    quad.mFlipY = flipY;
    quad.mTint = tint;
    quad.mSource = source;
    context.mDevice->Draw(texture, quad);
}

void UIWidget::Configure(const nlohmann::ordered_json& props) {
    mDepth = props.value("depth", mDepth);
    mWidth = props.value("width", mWidth);
    mHeight = props.value("height", mHeight);
    if (auto it = props.find("pivot"); it != props.end() && it->is_array() && it->size() == 2) {
        mPivotX = (*it)[0].get<float>();
        mPivotY = (*it)[1].get<float>();
    }
    if (auto it = props.find("color"); it != props.end()) {
        if (auto c = ReadColor(*it)) {
            mColor = *c;
        }
    }
    // Read after "color" so that it wins over the alpha that the colour has just set.
    if (auto it = props.find("alpha"); it != props.end() && it->is_number()) {
        mColor.a = it->get<float>();
    }
}

UIRect UIPanel::LocalClipRect() const {
    const float cx = mClipCenterX + mClipOffsetX;
    const float cy = mClipCenterY + mClipOffsetY;
    return {cx - mClipWidth * 0.5f, cy - mClipHeight * 0.5f, cx + mClipWidth * 0.5f, cy + mClipHeight * 0.5f};
}

UIRect UIPanel::WorldClipRect() const { return WorldBounds(Object(), LocalClipRect()); }

// Counts panels only: the alpha of widgets above the panel is left out, unlike in
// UIWidget::FinalAlpha.
float UIPanel::FinalAlpha() const {
    float alpha = mAlpha;
    for (const SceneObject* o = Object().Parent(); o != nullptr; o = o->Parent()) {
        if (const auto* p = o->GetComponent<UIPanel>(); p != nullptr && p->Enabled()) {
            alpha *= p->mAlpha;
        }
    }
    return alpha;
}

void UIPanel::Configure(const nlohmann::ordered_json& props) {
    mDepth = props.value("depth", mDepth);
    mAlpha = props.value("alpha", mAlpha);
    if (auto it = props.find("clip"); it != props.end() && it->is_array() && it->size() == 4) {
        SetClipRegion((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>());
    }
}

UIRect UICollider::WorldBox() const {
    // One side of zero or less is enough to drop the whole box, centre included. Without a widget
    // the box shrinks to the object's position.
    if (mWidth <= 0 || mHeight <= 0) {
        if (const auto* w = Object().GetComponent<UIWidget>()) {
            return w->WorldRect();
        }
        const Vec3 p = Object().WorldPosition();
        return {p.x, p.y, p.x, p.y};
    }
    return WorldBounds(Object(), {mCenterX - mWidth * 0.5f, mCenterY - mHeight * 0.5f, mCenterX + mWidth * 0.5f,
                                  mCenterY + mHeight * 0.5f});
}

int UICollider::RaycastDepth() const {
    if (const auto* w = Object().GetComponent<UIWidget>()) {
        return w->mDepth;
    }
    int depth = 0;
    // Marks that a first depth was taken, so negative depths are not beaten by the initial 0: -5
    // and -3 give -3.
    bool any = false;
    for (const UIWidget* w : Object().GetComponentsInChildren<UIWidget>()) {
        depth = any ? std::max(depth, w->mDepth) : w->mDepth;
        any = true;
    }
    return depth;
}

void UICollider::Configure(const nlohmann::ordered_json& props) {
    mCenterX = props.value("centerX", mCenterX);
    mCenterY = props.value("centerY", mCenterY);
    mWidth = props.value("width", mWidth);
    mHeight = props.value("height", mHeight);
}

UICollider* EnsureCollider(SceneObject& object) {
    if (auto* c = object.GetComponent<UICollider>()) {
        return c;
    }
    // The new collider has size 0, so WorldBox follows the widget on the object without further
    // setup.
    return object.AddComponent<UICollider>();
}

PALACE_REGISTER_COMPONENT(UIWidget, "UIWidget")
PALACE_REGISTER_COMPONENT(UIPanel, "UIPanel")
PALACE_REGISTER_COMPONENT(UICollider, "UICollider")

} // namespace Platform::UI
