#pragma once

// Built-in assets: files shipped in the data folder beside the executable, found by resource path
// without extension ("csv/Settings", "Texture/Card/back", "Prefab/UIPrefab/Shop"). The case of a
// path is not significant: "Texture/card/Back" and "texture/Card/back" name the same file. '\\'
// counts as '/'; a path holding ".." or starting with '/' finds nothing.
//
// Kinds and the file extensions that make them:
//   Text       .txt .csv .json .lua .xml .md .bytes
//   Template   .template            (see TemplateLibrary)
//   Picture    .png .jpg .jpeg .bmp .webp
//   AudioClip  .ogg .wav .mp3 .flac .opus
// The folder is read once on first use (Rescan() reads it again). Where two files differ only in
// case or extension within a kind, the first in sorted order wins. Assets added in memory
// (AddMemoryAsset) come before files. Thread-safe.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Bytes.h"

namespace Platform {

enum class AssetKind { Text, Template, Picture, AudioClip };

class AssetStore {
public:
    // The folder of the running executable (from /proc/self/exe), empty when unknown.
    static std::filesystem::path ExecutableFolder();
    // The data folder to use: $PALACE_DATA_DIR when set, else "data" beside the executable when it
    // exists, else `fallback` (the source tree's data folder in a developer build).
    static std::filesystem::path ResolveDataFolder(const std::filesystem::path& fallback);
    // The kind an extension (".png", case-blind) makes, or nothing.
    static std::optional<AssetKind> KindOfExtension(std::string_view extension);
    // The lookup key of a resource path: lower case, '/' separators; nothing when unsafe.
    static std::optional<std::string> NormalisePath(std::string_view path);

    void SetDataFolder(std::filesystem::path folder);
    std::filesystem::path DataFolder() const;
    void Rescan();

    std::optional<std::filesystem::path> Locate(std::string_view path, AssetKind kind) const;
    bool Exists(std::string_view path, AssetKind kind) const;
    std::optional<std::string> LoadText(std::string_view path) const;
    std::optional<std::string> LoadTemplateText(std::string_view path) const;
    std::optional<Bytes> LoadPicture(std::string_view path) const;
    std::optional<Bytes> LoadAudioClip(std::string_view path) const;
    // Any kind, as bytes.
    std::optional<Bytes> LoadBytes(std::string_view path, AssetKind kind) const;

    // An asset that exists only in memory (generated placeholders, tests).
    void AddMemoryAsset(std::string_view path, AssetKind kind, Bytes bytes);

    // Every resource path (as spelt on disk, without extension) of a kind, sorted. For tools.
    std::vector<std::string> List(AssetKind kind) const;

private:
    struct Key {
        AssetKind mKind;
        std::string mPath;
        auto operator<=>(const Key&) const = default;
    };
    void EnsureIndexed() const;  // needs mMutex held

    mutable std::mutex mMutex;
    std::filesystem::path mFolder;
    mutable bool mIndexed = false;
    mutable std::map<Key, std::filesystem::path> mFiles;      // relative file paths
    mutable std::map<Key, std::string> mDisplayNames;
    std::map<Key, Bytes> mMemory;
};

} // namespace Platform
