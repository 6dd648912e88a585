/*
 * Finds and loads game assets by a case-insensitive path without extension plus an asset kind.
 * Lookups reduce the path to a key, then consult assets registered in memory and an index of the
 * data folder. The index is built on the first lookup that needs it and kept until the folder is
 * set again or a rescan is asked for. One mutex guards the folder, the index and the memory
 * assets, while file contents are read outside it.
 */
#include "platform/assets/AssetStore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace Platform {

namespace fs = std::filesystem;

namespace {

// Taking each character as unsigned char matters: std::tolower is undefined for negative values,
// which the bytes of non-ASCII names can be where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// An empty file gives an empty buffer; nullopt means that it could not be opened or that reading
// failed.
std::optional<Bytes> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

} // namespace

fs::path AssetStore::ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

// The environment variable wins without a check that its folder exists; next comes a "data" folder
// beside the executable, then the fallback.
fs::path AssetStore::ResolveDataFolder(const fs::path& fallback) {
    if (const char* env = std::getenv("PALACE_DATA_DIR"); env && *env) return fs::path(env);
    std::error_code ec;
    const fs::path exeFolder = ExecutableFolder();
    if (!exeFolder.empty() && fs::is_directory(exeFolder / "data", ec)) return exeFolder / "data";
    return fallback;
}

// Expects the leading dot, in any case: ".PNG" gives Picture, "png" gives nullopt.
std::optional<AssetKind> AssetStore::KindOfExtension(std::string_view extension) {
    const std::string e = Lower(extension);
    static const char* const TEXT[] = {".txt", ".csv", ".json", ".lua", ".xml", ".md", ".bytes"};
    static const char* const PICTURE[] = {".png", ".jpg", ".jpeg", ".bmp", ".webp"};
    static const char* const AUDIO[] = {".ogg", ".wav", ".mp3", ".flac", ".opus"};
    for (const char* t : TEXT) {
        if (e == t) return AssetKind::Text;
    }
    for (const char* t : PICTURE) {
        if (e == t) return AssetKind::Picture;
    }
    for (const char* t : AUDIO) {
        if (e == t) return AssetKind::AudioClip;
    }
    if (e == ".template") return AssetKind::Template;
    return std::nullopt;
}

// Builds the form that index and lookups share: "Art\\Cards//./Hero" becomes "art/cards/hero".
// Absolute paths, embedded nulls and any ".." part are refused, even where the result would stay
// inside the folder, as in "a/../b".
std::optional<std::string> AssetStore::NormalisePath(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty() || p.front() == '/' || p.find('\0') != std::string::npos) return std::nullopt;
    std::string out;
    std::size_t start = 0;
    // With <=, a trailing slash yields one last empty part, which is skipped; start then passes
    // the size and the loop ends.
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string part = p.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += Lower(part);
        }
        start = end + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

void AssetStore::SetDataFolder(fs::path folder) {
    std::lock_guard lock(mMutex);
    mFolder = std::move(folder);
    mIndexed = false;
}

fs::path AssetStore::DataFolder() const {
    std::lock_guard lock(mMutex);
    return mFolder;
}

// Only marks the index stale; the next lookup that needs it walks the folder. Memory assets are
// kept.
void AssetStore::Rescan() {
    std::lock_guard lock(mMutex);
    mIndexed = false;
}

// The caller must hold mMutex, as this rewrites the shared maps.
void AssetStore::EnsureIndexed() const {
    if (mIndexed) return;
    // Set before the folder checks, so a missing folder counts as an empty index and is not probed
    // again on each lookup.
    mIndexed = true;
    mFiles.clear();
    mDisplayNames.clear();
    if (mFolder.empty()) return;
    std::error_code ec;
    if (!fs::is_directory(mFolder, ec)) return;
    // Sorted, so that the same folder always resolves a clash the same way.
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(mFolder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), mFolder, ec));
    }
    std::sort(files.begin(), files.end());
    for (const auto& rel : files) {
        auto kind = KindOfExtension(rel.extension().string());
        if (!kind) continue;
        fs::path stem = rel;
        stem.replace_extension();
        const std::string display = stem.generic_string();
        auto key = NormalisePath(display);
        if (!key) continue;
        Key k{*kind, *key};
        // The first file in sorted order keeps the key: of "Hero.png" and "hero.jpg" the former
        // wins, as 'H' sorts before 'h'. "hero.txt" does not clash with them, because its kind
        // differs.
        if (mFiles.count(k)) continue;
        mFiles.emplace(k, rel);
        mDisplayNames.emplace(k, display);
    }
}

// Answers for files on disk only; an asset held just in memory has no path and gives nullopt.
std::optional<fs::path> AssetStore::Locate(std::string_view path, AssetKind kind) const {
    auto key = NormalisePath(path);
    if (!key) return std::nullopt;
    std::lock_guard lock(mMutex);
    EnsureIndexed();
    auto it = mFiles.find(Key{kind, *key});
    if (it == mFiles.end()) return std::nullopt;
    return mFolder / it->second;
}

bool AssetStore::Exists(std::string_view path, AssetKind kind) const {
    auto key = NormalisePath(path);
    if (!key) return false;
    std::lock_guard lock(mMutex);
    if (mMemory.count(Key{kind, *key})) return true;
    EnsureIndexed();
    return mFiles.count(Key{kind, *key}) != 0;
}

// A memory asset takes precedence over a file with the same key. Only the path is taken under the
// lock, so a slow read does not block other callers; a file deleted since indexing gives nullopt.
std::optional<Bytes> AssetStore::LoadBytes(std::string_view path, AssetKind kind) const {
    auto key = NormalisePath(path);
    if (!key) return std::nullopt;
    fs::path file;
    {
        std::lock_guard lock(mMutex);
        if (auto m = mMemory.find(Key{kind, *key}); m != mMemory.end()) return m->second;
        EnsureIndexed();
        auto it = mFiles.find(Key{kind, *key});
        if (it == mFiles.end()) return std::nullopt;
        file = mFolder / it->second;
    }
    return ReadFile(file);
}

std::optional<std::string> AssetStore::LoadText(std::string_view path) const {
    auto bytes = LoadBytes(path, AssetKind::Text);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // A byte-order mark is not part of the text.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

// Unlike LoadText, this returns the bytes unchanged, including a byte-order mark.
std::optional<std::string> AssetStore::LoadTemplateText(std::string_view path) const {
    auto bytes = LoadBytes(path, AssetKind::Template);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<Bytes> AssetStore::LoadPicture(std::string_view path) const { return LoadBytes(path, AssetKind::Picture); }

std::optional<Bytes> AssetStore::LoadAudioClip(std::string_view path) const {
    return LoadBytes(path, AssetKind::AudioClip);
}

// Replaces an earlier memory asset with the same key; a path that cannot be normalised is silently
// ignored.
void AssetStore::AddMemoryAsset(std::string_view path, AssetKind kind, Bytes bytes) {
    auto key = NormalisePath(path);
    if (!key) return;
    std::lock_guard lock(mMutex);
    mMemory[Key{kind, *key}] = std::move(bytes);
}

std::vector<std::string> AssetStore::List(AssetKind kind) const {
    std::lock_guard lock(mMutex);
    EnsureIndexed();
    std::vector<std::string> out;
    for (const auto& [key, file] : mFiles) {
        // Files are listed with their original letter case, memory assets by their lower-case key.
        if (key.mKind == kind) out.push_back(mDisplayNames.at(key));
    }
    for (const auto& [key, bytes] : mMemory) {
        // A memory asset that overrides a file is skipped here, since the file's entry already
        // names it.
        if (key.mKind == kind && !mFiles.count(key)) out.push_back(key.mPath);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace Platform
