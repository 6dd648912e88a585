/*
 * Finds texts, pictures, prefabs and sounds for the client, choosing between downloaded files and
 * built-in assets. Texts and pictures are tried first under the current language prefix and then
 * without it, and for each name a registered download goes before the built-in asset. Downloads
 * are JSON records whose "data" is Base64 over AES-CBC, opened by Decrypt and cached after the
 * first success. A missing source leads on to the next one, but a download that exists and is
 * damaged throws. The registrations, key and caches belong to one shared instance, so
 * registrations must be made on it before a load can see them.
 */
#include "client/foundation/LoadCtr.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVLogger.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Runtime.h"
#include "platform/crypto/Crypto.h"
#include "platform/gfx/PixelImage.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLibrary.h"
#include "platform/ui/UISprite.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {

// The one shared loader. A function-local static is created on first use, so it does not depend on
// the initialisation order of other globals.
std::shared_ptr<LoadCtr>& Slot() {
    static std::shared_ptr<LoadCtr> loader;
    return loader;
}

// Missing, unopenable and non-regular files give no value, which callers take as a sign to try the
// next source. An empty file still gives an empty text.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The built-in asset path of a text: the path before its last ".".
std::string CutAtLast(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A dot that belongs to a folder is not an extension: "Text/v1.2/list" is returned whole,
    // while "Text/list.v2.txt" becomes "Text/list.v2".
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// The built-in asset path of a picture: the path before its first ".".
std::string CutAtFirst(const std::string& path) {
    const std::size_t dot = path.find('.');
    // Unlike the text version, this drops all suffixes: "icon.v2.png" becomes "icon".
    return dot == std::string::npos ? path : path.substr(0, dot);
}

} // namespace

// The settings are read once, when the loader is created. Later changes to the environment are
// seen only after ResetInstance or through SetKey.
std::shared_ptr<LoadCtr> LoadCtr::Instance() {
    std::shared_ptr<LoadCtr>& slot = Slot();
    if (!slot) {
        slot = std::make_shared<LoadCtr>();
        slot->InitSettings();
    }
    return slot;
}

// Drops only the shared slot. Code that still holds the old pointer keeps the old loader alive
// with its registrations and caches, and the next Instance call starts with none.
void LoadCtr::ResetInstance() {
    Slot().reset();
}

// Hands the engine the instance that exists at this moment, creating it if needed.
void LoadCtr::InstallAsEngineLoader() {
    GameplayEngine::ClientServices::Install(
        std::make_shared<GameplayEngine::LoaderClientServices>(Instance()));
}

void LoadCtr::InitSettings() {
    const ClientEnvironment& environment = ClientEnvironment::Current();
    // Downloads are used when the setting is missing or 0; any other number makes text and picture
    // loads pass over registered files.
    mCheckExternalResources = environment.SettingInt("ONLY_LOAD_ASSET_FILE", 0) == 0;
    mKey = environment.Setting("HOT_PATCH_AES_KEY", "");
    mIv = environment.Setting("HOT_PATCH_AES_IV", "");
}

void LoadCtr::SetKey(std::string key, std::string iv) {
    mKey = std::move(key);
    mIv = std::move(iv);
}

// Registering a path again replaces its file but leaves text or pictures already cached for that
// path in place.
void LoadCtr::RegisterExternalResource(const std::string& resourcePath, const std::string& relativeFile) {
    mExternalResources[resourcePath] = relativeFile;
}

bool LoadCtr::IsExternalResourceRegistered(const std::string& resourcePath) const {
    return mExternalResources.count(resourcePath) != 0;
}

// Undoes the two layers in order: Base64 to bytes, then AES-CBC with the current key and IV.
// Either failure throws, with "what" serving only to name the resource in the message. The counter
// rises only after success, so cache hits and failures do not change it.
std::string LoadCtr::Decrypt(const std::string& base64, const std::string& what) {
    std::optional<std::string> cipher = Platform::Crypto::Base64Decode(base64);
    if (!cipher)
        throw std::runtime_error("The downloaded resource " + what + " holds no valid Base64 data");
    std::optional<std::string> plain = Platform::Crypto::AesCbcDecrypt(mKey, mIv, *cipher);
    if (!plain)
        throw std::runtime_error("The downloaded resource " + what + " cannot be decrypted");
    ++mDecryptionCount;
    return *plain;
}

// Returns no value when the path is not registered or its file is not there yet, so the caller can
// fall back. A file that is there but malformed throws instead of being hidden behind the built-in
// version.
std::optional<std::string> LoadCtr::LoadExternalFile(const std::string& path) {
    auto registered = mExternalResources.find(path);
    if (registered == mExternalResources.end())
        return std::nullopt;
    const std::filesystem::path file =
        ClientEnvironment::Current().mPersistentDataFolder / registered->second;
    // A text decrypted earlier is returned from memory, without reading the file again.
    if (auto cached = mExternalTextCache.find(path); cached != mExternalTextCache.end())
        return cached->second;
    std::optional<std::string> raw = ReadWholeFile(file);
    if (!raw)
        return std::nullopt;
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(*raw, nullptr, false);
    if (!record.is_object() || !record.contains("data") || !record["data"].is_string()) {
        throw std::runtime_error("The downloaded resource " + path + " is not a text resource");
    }
    const std::string data = record["data"].get<std::string>();
    std::string text = Decrypt(data, path);
    QVLogger::DebugFormat("Decrypt text file {0} {1}: {2}. Raw: {3}", path, file.string(),
                          static_cast<int64_t>(text.size()), static_cast<int64_t>(data.size()));
    // Stored only after decryption worked, so a failed load is tried afresh on the next call.
    mExternalTextCache[path] = text;
    return text;
}

// Tries three places for one name: a file at that path on disk, the registered download, then the
// built-in asset. The first two use the full name, the last one the name without its extension, so
// "Text/words.txt" is looked up as "Text/words".
std::optional<std::string> LoadCtr::LoadTextOnce(const std::string& candidate) {
    QVLogger::Debug("LoadTextFile " + candidate);
    if (std::optional<std::string> onDisk = ReadWholeFile(candidate))
        return onDisk;
    if (mCheckExternalResources && IsExternalResourceRegistered(candidate)) {
        if (std::optional<std::string> downloaded = LoadExternalFile(candidate))
            return downloaded;
    }
    return LoadTextAsset(CutAtLast(candidate));
}

std::optional<std::string> LoadCtr::LoadTextFile(const std::string& path, bool loadDefault) {
    const std::string prefix = loadDefault ? std::string() : WordParser::Instance().GetCurrentLocPrefix();
    // The prefixed name goes through all its sources before the plain one is tried, so a built-in
    // localised text wins over a downloaded text without prefix.
    if (std::optional<std::string> text = LoadTextOnce(prefix + path))
        return text;
    // With no prefix the second lookup would only repeat the first.
    if (prefix.empty())
        return std::nullopt;
    return LoadTextOnce(path);
}

std::optional<std::string> LoadCtr::LoadTextAsset(const std::string& path) const {
    const ClientEnvironment& environment = ClientEnvironment::Current();
    if (!environment.mAssets)
        return std::nullopt;
    return environment.mAssets->LoadText(path);
}

Platform::SceneObject* LoadCtr::LoadPrefabAsset(const std::string& path,
                                                Platform::SceneObject* parent) const {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    // The null test must come first, since the template lookup goes through the runtime. Both
    // cases are logged and give null, so callers have to check the result.
    if (runtime == nullptr || !runtime->Templates().Exists(path)) {
        QVLogger::Error("LoadPrefabAsset " + path + " not exists");
        return nullptr;
    }
    return runtime->Templates().Instantiate(path, parent);
}

bool LoadCtr::HasPrefabAsset(const std::string& path) const {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    return runtime != nullptr && runtime->Templates().Exists(path);
}

// Returns the path itself as the name of the clip, not sound data; a value means only that the
// clip exists.
std::optional<std::string> LoadCtr::LoadAudioClip(const std::string& path) const {
    const ClientEnvironment& environment = ClientEnvironment::Current();
    Platform::AssetStore* assets = environment.mAssets;
    // The runtime's store is a stand-by for an environment that has no store. It is not searched
    // when the environment's store merely lacks the clip.
    if (assets == nullptr) {
        if (Platform::Runtime* runtime = Platform::Runtime::Current())
            assets = &runtime->Assets();
    }
    if (assets == nullptr || !assets->Exists(path, Platform::AssetKind::AudioClip))
        return std::nullopt;
    return path;
}

// The result tells whether the object has a widget that can show pictures, not whether something
// is visible. UISprite is looked for first, so an object with both widgets changes only that one.
bool LoadCtr::ApplySprite(Platform::SceneObject& target, const ClientSprite& sprite) {
    if (auto* picture = target.GetComponent<Platform::UI::UISprite>()) {
        // A sprite shows built-in pictures only; anything else leaves it empty (drawn as nothing).
        const bool builtIn = sprite.mSource == ClientSprite::Source::BuiltIn;
        picture->mPicture = builtIn ? sprite.mPath : std::string();
        picture->mFillWhenMissing = false;
        return true;
    }
    if (auto* texture = target.GetComponent<Platform::UI::UITexture>()) {
        if (sprite.mSource == ClientSprite::Source::BuiltIn) {
            texture->mPicture = sprite.mPath;
        } else if (sprite.mImage) {
            // The picture name is cleared so that the widget is left with the decoded image alone.
            // A sprite with neither a built-in path nor an image leaves the widget as it was.
            texture->mPicture.clear();
            texture->SetImage(*sprite.mImage);
        }
        return true;
    }
    return false;
}

void LoadCtr::LoadTextureAndDisplay(Platform::SceneObject* target, const std::string& path, int depth,
                                    const std::string& fallback) {
    if (target == nullptr)
        return;
    // Loaded before the target is touched: if a damaged download throws here, the widget keeps its
    // old depth and picture.
    const ClientSprite sprite = CreateSpriteFromExternalResources(path, fallback, false);
    if (auto* widget = target->GetComponent<Platform::UI::UIWidget>())
        widget->mDepth = depth;
    if (!ApplySprite(*target, sprite))
        QVLogger::Error("LoadTextureAndDisplay: " + target->Name() + " has no picture widget");
}

// Only checks that the picture exists and records its path; no pixels are loaded. The path must
// already be without extension, as nothing is cut here.
std::optional<ClientSprite> LoadCtr::LoadSpriteAsset(const std::string& path) const {
    const ClientEnvironment& environment = ClientEnvironment::Current();
    if (!environment.mAssets || !environment.mAssets->Exists(path, Platform::AssetKind::Picture))
        return std::nullopt;
    ClientSprite sprite;
    sprite.mSource = ClientSprite::Source::BuiltIn;
    sprite.mPath = path;
    return sprite;
}

std::optional<ClientSprite> LoadCtr::LoadSpriteOnce(const std::string& candidate) {
    // Holds downloaded pictures only. Built-in ones are looked up again each time, which costs
    // just an existence check.
    if (auto cached = mExternalSpriteCache.find(candidate); cached != mExternalSpriteCache.end())
        return cached->second;
    QVLogger::Info("LoadAsset from " + candidate);
    auto registered = mExternalResources.find(candidate);
    if (mCheckExternalResources && registered != mExternalResources.end()) {
        const std::filesystem::path file =
            ClientEnvironment::Current().mPersistentDataFolder / registered->second;
        // A registered file that is not on disk yet is no error; the search goes on to the
        // built-in picture.
        if (std::optional<std::string> raw = ReadWholeFile(file)) {
            nlohmann::ordered_json record = nlohmann::ordered_json::parse(*raw, nullptr, false);
            if (!record.is_object() || !record.contains("data") || !record["data"].is_string()) {
                throw std::runtime_error("The downloaded picture " + candidate +
                                         " is not a picture resource");
            }
            const std::string data = record["data"].get<std::string>();
            // The size in the record goes only into the log, with 0 when it is missing. The sprite
            // takes its size from the decoded picture.
            const int width = record.value("width", 0);
            const int height = record.value("height", 0);
            QVLogger::InfoFormat(
                "QVExternalPNGResource: width = {0}, height = {1}, data length: {2}, data preview: {3}",
                width, height, static_cast<int64_t>(data.size()), data.substr(0, 10));
            const std::string png = Decrypt(data, candidate);
            std::optional<Platform::Gfx::PixelImage> image =
                Platform::Gfx::PixelImage::Decode(std::vector<uint8_t>(png.begin(), png.end()));
            if (!image)
                throw std::runtime_error("The downloaded picture " + candidate + " is not a PNG picture");
            ClientSprite sprite;
            sprite.mSource = ClientSprite::Source::Downloaded;
            sprite.mPath = candidate;
            // Width and height are read before the image is moved into the shared pointer two
            // lines on; afterwards the moved-from image could not be relied on for them.
            sprite.mWidth = image->Width();
            sprite.mHeight = image->Height();
            sprite.mImage = std::make_shared<Platform::Gfx::PixelImage>(std::move(*image));
            // The cached sprite and the returned copy share one decoded image, so further requests
            // do not decode it again.
            mExternalSpriteCache[candidate] = sprite;
            return sprite;
        }
    }
    const std::string builtIn = CutAtFirst(candidate);
    if (std::optional<ClientSprite> sprite = LoadSpriteAsset(builtIn))
        return sprite;
    return std::nullopt;
}

// Always gives a usable sprite unless a damaged download throws: the localised picture, the plain
// one, the fallback, and last the blank one.
ClientSprite LoadCtr::CreateSpriteFromExternalResources(const std::string& path, const std::string& fallback,
                                                        bool loadDefault) {
    const std::string prefix = loadDefault ? std::string() : WordParser::Instance().GetCurrentLocPrefix();
    if (std::optional<ClientSprite> sprite = LoadSpriteOnce(prefix + path))
        return *sprite;
    if (!prefix.empty()) {
        if (std::optional<ClientSprite> sprite = LoadSpriteOnce(path))
            return *sprite;
    }
    // The recursion is one level deep at most, since it passes an empty fallback. The fallback is
    // looked up without a language prefix.
    if (!fallback.empty())
        return CreateSpriteFromExternalResources(fallback, std::string(), true);
    return EmptySprite();
}

// Uses built-in pictures only, with no language prefix. Item "12" as a thumbnail asks for
// "Texture/Item/item_12_thumbnail"; if that is missing the default item picture is used, not the
// full-size one.
ClientSprite LoadCtr::LoadItemSprite(const std::string& itemID, bool thumbnail) const {
    const std::string path = "Texture/Item/item_" + itemID + (thumbnail ? "_thumbnail" : "");
    if (std::optional<ClientSprite> sprite = LoadSpriteAsset(path))
        return *sprite;
    if (std::optional<ClientSprite> sprite = LoadSpriteAsset("Texture/Item/item_default"))
        return *sprite;
    return EmptySprite();
}

// Built once on first use and shared by all callers; copies of the sprite point to the same 10 by
// 10 image.
const ClientSprite& LoadCtr::EmptySprite() {
    static const ClientSprite blank = [] {
        ClientSprite sprite;
        sprite.mSource = ClientSprite::Source::Blank;
        sprite.mWidth = 10;
        sprite.mHeight = 10;
        sprite.mImage = std::make_shared<Platform::Gfx::PixelImage>(10, 10);
        return sprite;
    }();
    return blank;
}

Platform::Gfx::PixelImage LoadCtr::RectangleToCircle(const Platform::Gfx::PixelImage& source) {
    // The largest square that fits, taken from the left edge and the bottom. A source 4 wide and 6
    // high gives side 4 and uses its rows 2 to 5 counted from the top.
    const int side = std::min(source.Width(), source.Height());
    // Pixels outside the circle are never written below, so this fill with zero in its last
    // component is what remains in the corners.
    Platform::Gfx::PixelImage circle(side, side, Platform::Gfx::Color{1.0f, 1.0f, 1.0f, 0.0f});
    // Pixel rows run from the top, while the cut is made from the lower-left corner: output row r
    // (from the top) is source row height - side + r.
    const double half = side / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The distance is measured with y counted from the bottom, as the cut is defined.
            const double fromBottom = side - 1 - y;
            const double dx = x - half;
            const double dy = fromBottom - half;
            // For side 4, half is 2: the lower-left pixel has dx and dy of -2, and 8 is more than
            // 4, so it stays unfilled. The pixel at x 0 with fromBottom 2 gives exactly 4 and is
            // copied, as the edge counts as inside.
            if (dx * dx + dy * dy <= half * half) {
                const uint8_t* from = source.At(x, source.Height() - side + y);
                uint8_t* to = circle.At(x, y);
                // Copies the four bytes of one pixel, so the source's own fourth component is kept
                // inside the circle.
                std::copy(from, from + 4, to);
            }
        }
    }
    return circle;
}

} // namespace PalaceClient
