/*
 * Turns a folder tree of texts and pictures into encrypted JSON files and a manifest. Publish
 * collects and sorts the input paths, encrypts each file, wraps the Base64 text in JSON, writes it
 * under a flattened name and notes its digest. The manifest is written last, so an error on the
 * way throws before it is touched, though resources already written stay in the output folder.
 */
#include "tools/devserver/ResourceEncryptor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"

namespace Palace::DevServer {

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("Cannot read " + path.string());
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Reads four bytes, highest first: 00 00 01 40 gives 320. The caller makes sure that at + 4 lies
// within the text. Without the cast, bytes from 0x80 up could be sign-extended and spoil the
// higher bits.
uint32_t BigEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

} // namespace

// "ui/a.png" becomes "ui~a.png", so the output folder stays flat.
std::string ResourceEncryptor::PublishedName(const std::string& resourcePath) {
    std::string name = resourcePath;
    std::replace(name.begin(), name.end(), '/', '~');
    return name;
}

int ResourceEncryptor::Publish(const std::string& inputDir, const std::string& outputDir, const std::string& key,
                               const std::string& iv) {
    // 16 bytes are an AES-128 key, and the CBC vector is one AES block, also 16 bytes.
    if (key.size() != 16 || iv.size() != 16) {
        throw std::runtime_error("The resource key and vector must be 16 bytes each");
    }
    if (!fs::is_directory(inputDir)) {
        throw std::runtime_error("No resource folder " + inputDir);
    }
    fs::create_directories(outputDir);
    // The list is complete before anything is written, so a run does not pick up its own output
    // even when that folder lies inside the input.
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(inputDir)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // A fixed order, so two runs over the same folder publish the same manifest.
    std::sort(files.begin(), files.end());
    nlohmann::ordered_json resources = nlohmann::ordered_json::array();
    for (const fs::path& file : files) {
        std::string extension = file.extension().string();
        // Lower case makes "A.PNG" a picture too. The parameter is unsigned because std::tolower
        // is undefined for negative values.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const bool picture = extension == ".png";
        const bool text = extension == ".txt" || extension == ".csv" || extension == ".json" || extension == ".lua";
        // Other files are passed over silently and do not count in the returned number.
        if (!picture && !text) {
            continue;
        }
        const std::string bytes = ReadAll(file);
        std::optional<std::string> cipher = Platform::Crypto::AesCbcEncrypt(key, iv, bytes);
        if (!cipher) {
            throw std::runtime_error("Cannot encrypt " + file.string());
        }
        nlohmann::ordered_json published;
        if (picture) {
            // The PNG signature, then the IHDR chunk: width and height at bytes 16 and 20.
            if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
                throw std::runtime_error("Not a PNG file: " + file.string());
            }
            // The size is stated in the open because the picture itself is encrypted. The height's
            // last byte is number 23, hence the minimum of 24 bytes above.
            published["width"] = BigEndian(bytes, 16);
            published["height"] = BigEndian(bytes, 20);
        }
        published["data"] = Platform::Crypto::Base64Encode(*cipher);
        const std::string resourcePath = fs::relative(file, inputDir).generic_string();
        const std::string name = PublishedName(resourcePath);
        // Serialised once: the same text is written and hashed, so the digest fits the bytes of
        // the file.
        const std::string publishedText = published.dump();
        std::ofstream out(fs::path(outputDir) / name, std::ios::binary | std::ios::trunc);
        out << publishedText;
        if (!out) {
            throw std::runtime_error("Cannot write " + (fs::path(outputDir) / name).string());
        }
        resources.push_back({{"name", name},
                             {"path", resourcePath},
                             {"md5", Platform::Crypto::HexEncode(Platform::Crypto::Md5(publishedText))}});
    }
    nlohmann::ordered_json manifest;
    manifest["resources"] = resources;
    std::ofstream out(fs::path(outputDir) / "external-resources.txt", std::ios::binary | std::ios::trunc);
    out << manifest.dump(2);
    if (!out) {
        throw std::runtime_error("Cannot write the manifest in " + outputDir);
    }
    return static_cast<int>(resources.size());
}

} // namespace Palace::DevServer
