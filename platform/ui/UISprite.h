#pragma once

#include <optional>
#include <string>

#include "platform/gfx/PixelImage.h"
#include "platform/ui/UIWidget.h"

namespace Platform::UI {

enum class UIFlip { Nothing = 0, Horizontally = 1, Vertically = 2, Both = 3 };

// A 2D sprite: a built-in picture (by asset path) or a part of it (mRegion, in the picture's pixels)
// stretched over the widget's rectangle, tinted by its colour and mirrored by mFlip. A sprite without
// a picture (or whose picture is missing) is a solid rectangle of its colour.
class UISprite : public UIWidget {
public:
    std::string mPicture;
    std::optional<Gfx::PixelRect> mRegion;
    UIFlip mFlip = UIFlip::Nothing;
    bool mFillWhenMissing = true;

    void SetPicture(std::string assetPath) { mPicture = std::move(assetPath); }
    // Sets the size to the picture's (or the region's) size in pixels, as one UI unit per pixel.
    void MakePixelPerfect();
    // Whether the picture was found (false for a solid rectangle).
    bool HasPicture() const;

    void Draw(DrawContext& context) override;
    void Configure(const nlohmann::ordered_json& props) override;
};

// A picture made at run time (a downloaded avatar, a capture, a generated picture), or a built-in
// picture by path, drawn over the widget with a part of it chosen by mUV (0..1, from the top left).
class UITexture : public UIWidget {
public:
    std::string mPicture;
    float mUVLeft = 0;
    float mUVTop = 0;
    float mUVWidth = 1;
    float mUVHeight = 1;
    UIFlip mFlip = UIFlip::Nothing;

    void SetImage(const Gfx::PixelImage& image);
    bool HasImage() const { return mImage.has_value(); }
    void Draw(DrawContext& context) override;
    void Configure(const nlohmann::ordered_json& props) override;

protected:
    void OnDestroy() override;

private:
    std::optional<Gfx::PixelImage> mImage;
    int mTexture = 0;
    bool mDirty = false;
};

} // namespace Platform::UI
