/*
 * Turns untrusted text into a single folder-name part in two passes, single characters first and
 * then pairs of dots.
 */
#include "client/foundation/SafeFolderName.h"

namespace PalaceClient {

std::string SafeFolderPart(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || byte == 0x7f;
        if (control || c == '/' || c == '\\' || c == ':') {
            safe.push_back('_');
        } else {
            safe.push_back(c);
        }
    }
    // The scan runs left to right, so "..." becomes "__." and "...." becomes "____".
    for (std::size_t at = safe.find(".."); at != std::string::npos; at = safe.find("..", at)) {
        safe.replace(at, 2, "__");
    }
    if (safe.empty()) {
        safe = "_";
    }
    return safe;
}

} // namespace PalaceClient
