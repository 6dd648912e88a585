#pragma once

#include <string>

namespace Palace::DevServer {

// Publishes a folder of resources for the hot patch: every text (.txt, .csv, .json, .lua) and picture
// (.png) under the input folder becomes one encrypted resource file in the output folder, and the
// manifest "external-resources.txt" lists each file's name, the resource path the client asks for (the
// path relative to the input folder) and the MD5 of the published bytes.
//
// Text files are {"data": Base64 of AES-CBC/PKCS7 of the UTF-8 text}; pictures
// {"width", "height", "data": Base64 of AES-CBC/PKCS7 of the PNG file}. The key and the vector are the
// client's configuration values (16 bytes each), never built in. A published file name is one path
// element: the resource path with '/' written as '~'.
class ResourceEncryptor {
public:
    // Returns the number of resources published. Throws std::runtime_error for a key or vector that is
    // not 16 bytes, a missing input folder, a PNG whose header cannot be read or an unwritable output.
    static int Publish(const std::string& inputDir, const std::string& outputDir, const std::string& key,
                       const std::string& iv);
    // The published name of a resource path.
    static std::string PublishedName(const std::string& resourcePath);
};

} // namespace Palace::DevServer
