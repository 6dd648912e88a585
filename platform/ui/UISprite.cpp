/*
 * Draws pictures over a widget's rectangle. UISprite takes its textures by path from the cache in
 * UISystem and can fall back to a solid fill. UITexture can instead hold an image set at run time,
 * which it uploads on the next Draw and must free itself in OnDestroy. For both, a texture id of 0
 * means there is nothing to draw from.
 */
#include "platform/ui/UISprite.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/gfx/RenderDevice.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

// A region takes precedence over the whole picture. If the picture cannot be loaded, the size is
// left as it was.
void UISprite::MakePixelPerfect() {
    if (mRegion) {
        SetSize(static_cast<float>(mRegion->w), static_cast<float>(mRegion->h));
        return;
    }
    if (UISystem* ui = UISystem::Of(GetRuntime())) {
        const UISystem::Texture t = ui->PictureTexture(mPicture);
        if (t.mId != 0) {
            SetSize(static_cast<float>(t.mWidth), static_cast<float>(t.mHeight));
        }
    }
}

bool UISprite::HasPicture() const {
    if (mPicture.empty()) {
        return false;
    }
    UISystem* ui = UISystem::Of(GetRuntime());
    // This is not a plain lookup: the first request for a path loads and decodes the picture.
    return ui != nullptr && ui->PictureTexture(mPicture).mId != 0;
}

void UISprite::Draw(DrawContext& context) {
    Gfx::Color tint = mColor;
    // The alpha is replaced, not multiplied, because UISystem::Collect has already included
    // mColor.a in context.mAlpha.
    tint.a = context.mAlpha;
    const bool flipX = mFlip == UIFlip::Horizontally || mFlip == UIFlip::Both;
    const bool flipY = mFlip == UIFlip::Vertically || mFlip == UIFlip::Both;
    int texture = mPicture.empty() ? 0 : context.mSystem->PictureTexture(mPicture).mId;
    if (texture != 0) {
        DrawTexture(context, texture, mRegion, tint, flipX, flipY);
    } else if (mFillWhenMissing) {
        // FillRect takes an upright pixel rectangle, so a rotated sprite has to go through a
        // stretched white texture instead.
        if (std::fabs(Object().WorldRotation()) < 0.01f) {
            // A plain rectangle: filled directly, which the clip cuts exactly (a stretched tiny
            // texture loses its whole source when a clip cuts a small part out of it).
            const UIRect r = WorldRect();
            const Gfx::RenderDevice& d = *context.mDevice;
            const float x0 = d.ToPixelX(r.mLeft);
            const float y0 = d.ToPixelY(r.mTop);
            // Pixel rows count downwards while UI units go up, so the height is the bottom row
            // minus the top row.
            context.mDevice->FillRect(x0, y0, d.ToPixelX(r.mRight) - x0, d.ToPixelY(r.mBottom) - y0, tint);
        } else {
            DrawTexture(context, context.mSystem->WhiteTexture(), std::nullopt, tint);
        }
    }
}

void UISprite::Configure(const nlohmann::ordered_json& props) {
    UIWidget::Configure(props);
    mPicture = props.value("picture", mPicture);
    mFlip = static_cast<UIFlip>(props.value("flip", static_cast<int>(mFlip)));
    // The four numbers are left, top, width and height in pixels. An array of another length
    // leaves the region unchanged.
    if (auto it = props.find("region"); it != props.end() && it->is_array() && it->size() == 4) {
        mRegion = Gfx::PixelRect{(*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(), (*it)[3].get<int>()};
    }
}

void UITexture::SetImage(const Gfx::PixelImage& image) {
    mImage = image;
    // The upload waits for Draw; the flag makes a new image replace a texture that already exists.
    mDirty = true;
}

void UITexture::Draw(DrawContext& context) {
    int texture = 0;
    int w = 0;
    int h = 0;
    if (mImage) {
        if (mDirty || mTexture == 0) {
            // The old texture is released before its id is overwritten. DestroyTexture ignores 0,
            // so the first upload needs no special case.
            context.mSystem->DestroyTexture(mTexture);
            mTexture = context.mSystem->CreateTexture(*mImage);
            mDirty = false;
        }
        texture = mTexture;
        w = mImage->Width();
        h = mImage->Height();
    } else if (!mPicture.empty()) {
        const UISystem::Texture t = context.mSystem->PictureTexture(mPicture);
        texture = t.mId;
        w = t.mWidth;
        h = t.mHeight;
    }
    if (texture == 0) {
        return;
    }
    Gfx::Color tint = mColor;
    tint.a = context.mAlpha;
    std::optional<Gfx::PixelRect> source;
    // The full range passes no source. Otherwise shares become pixels: in a picture 256 wide, left
    // 0.25 and width 0.5 give 64 and 128.
    if (mUVLeft != 0 || mUVTop != 0 || mUVWidth != 1 || mUVHeight != 1) {
        source = Gfx::PixelRect{static_cast<int>(std::lround(mUVLeft * w)), static_cast<int>(std::lround(mUVTop * h)),
                                static_cast<int>(std::lround(mUVWidth * w)), static_cast<int>(std::lround(mUVHeight * h))};
    }
    DrawTexture(context, texture, source, tint, mFlip == UIFlip::Horizontally || mFlip == UIFlip::Both,
                mFlip == UIFlip::Vertically || mFlip == UIFlip::Both);
}

void UITexture::Configure(const nlohmann::ordered_json& props) {
    UIWidget::Configure(props);
    mPicture = props.value("picture", mPicture);
}

// Only the texture made from an image is freed here; pictures loaded by path belong to the
// UISystem cache. The system may already be gone, hence the check.
void UITexture::OnDestroy() {
    if (UISystem* ui = UISystem::Of(GetRuntime())) {
        ui->DestroyTexture(mTexture);
    }
    mTexture = 0;
}

PALACE_REGISTER_COMPONENT(UISprite, "UISprite")
PALACE_REGISTER_COMPONENT(UITexture, "UITexture")

} // namespace Platform::UI
