#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/foundation/ILoadCtr.h"

namespace Platform {
class SceneObject;
}
namespace Platform::Gfx {
class PixelImage;
}

namespace PalaceClient {

// A picture the loader hands out: a decoded downloaded picture, a built-in picture by its resource path,
// or the blank sprite. The pivot is always the picture's centre.
struct ClientSprite {
    enum class Source { Blank, BuiltIn, Downloaded };
    Source mSource = Source::Blank;
    // The resource path the picture was found under (the built-in asset path for built-in pictures).
    std::string mPath;
    int mWidth = 0;
    int mHeight = 0;
    // The pixels of a downloaded or blank picture; none for a built-in one (the widget loads it by path).
    std::shared_ptr<const Platform::Gfx::PixelImage> mImage;
};

// The client's resource loader. Texts and pictures are looked for, in order, under the language's data
// prefix and then under the plain path; at each of those in a file on disk (relative to the working
// directory), in a downloaded hot-patch copy (encrypted, decrypted once per path and cached) and in the
// built-in assets. It is also the engine's table loader.
class LoadCtr : public GameplayEngine::ILoadCtr {
public:
    static constexpr const char* NON_EXISTED = "NON_EXISTED";

    // The single loader, created on first use.
    static std::shared_ptr<LoadCtr> Instance();
    // Drops the loader (tests): the next Instance() makes a fresh one with empty caches.
    static void ResetInstance();
    // Makes the loader the engine's table loader too.
    static void InstallAsEngineLoader();

    // Reads the configuration: downloaded copies are used unless ONLY_LOAD_ASSET_FILE is set, and the
    // decryption key and vector come from HOT_PATCH_AES_KEY and HOT_PATCH_AES_IV.
    void InitSettings();

    std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) override;
    // The decrypted text of a registered downloaded resource; none when it is not registered or its file
    // is missing. A file that cannot be read, parsed or decrypted raises std::runtime_error.
    std::optional<std::string> LoadExternalFile(const std::string& path);
    // The picture at path (prefix first, then plain), else the fallback, else the blank sprite. A
    // downloaded picture that cannot be read raises std::runtime_error.
    ClientSprite CreateSpriteFromExternalResources(const std::string& path, const std::string& fallback,
                                                   bool loadDefault);
    // Built-in assets by resource path (without extension).
    std::optional<std::string> LoadTextAsset(const std::string& path) const;
    std::optional<ClientSprite> LoadSpriteAsset(const std::string& path) const;
    ClientSprite LoadItemSprite(const std::string& itemID, bool thumbnail) const;
    // A built-in object template instantiated under `parent` (the scene's top level when null); none
    // when no template lies at the path. Templates come from the runtime's library only.
    Platform::SceneObject* LoadPrefabAsset(const std::string& path,
                                           Platform::SceneObject* parent = nullptr) const;
    // Whether a built-in object template lies at the path.
    bool HasPrefabAsset(const std::string& path) const;
    // The built-in audio clip's resource path when the clip exists (the music source loads it by path).
    std::optional<std::string> LoadAudioClip(const std::string& path) const;
    // Gives the 2D picture widget on `target` the picture at path (with its fallback) and the depth.
    // A target without a picture widget is left alone (logged).
    void LoadTextureAndDisplay(Platform::SceneObject* target, const std::string& path, int depth,
                               const std::string& fallback);
    // Puts a looked-up picture on the target's picture widget: a built-in one by path, a downloaded or
    // blank one as pixels. False when the target has no picture widget.
    static bool ApplySprite(Platform::SceneObject& target, const ClientSprite& sprite);

    // The blank 10 x 10 picture, the last fallback of every picture lookup.
    static const ClientSprite& EmptySprite();
    // A square cut of side min(width, height) from the lower-left corner keeping the pixels inside the
    // inscribed circle; the others become transparent white.
    static Platform::Gfx::PixelImage RectangleToCircle(const Platform::Gfx::PixelImage& source);

    // Registration by the hot patch: resource path to the file relative to the persistent data folder.
    void RegisterExternalResource(const std::string& resourcePath, const std::string& relativeFile);
    bool IsExternalResourceRegistered(const std::string& resourcePath) const;
    const std::map<std::string, std::string>& ExternalResources() const { return mExternalResources; }
    void SetCheckExternalResources(bool value) { mCheckExternalResources = value; }
    bool CheckExternalResources() const { return mCheckExternalResources; }
    void SetKey(std::string key, std::string iv);
    // How many downloaded files were decrypted (each path at most once per run).
    int DecryptionCount() const { return mDecryptionCount; }

private:
    std::optional<std::string> LoadTextOnce(const std::string& candidate);
    std::optional<ClientSprite> LoadSpriteOnce(const std::string& candidate);
    std::string Decrypt(const std::string& base64, const std::string& what);

    std::map<std::string, std::string> mExternalResources;
    std::map<std::string, std::string> mExternalTextCache;
    std::map<std::string, ClientSprite> mExternalSpriteCache;
    std::string mKey;
    std::string mIv;
    bool mCheckExternalResources = true;
    int mDecryptionCount = 0;
};

} // namespace PalaceClient
