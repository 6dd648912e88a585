#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// Raw bytes as the platform hands them out (pictures, sound clips, downloaded files).
using Bytes = std::vector<std::uint8_t>;

} // namespace Platform
