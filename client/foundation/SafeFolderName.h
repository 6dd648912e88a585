#pragma once

#include <string>
#include <string_view>

namespace PalaceClient {

// Makes a text that came from a server (a user name, a uid, a match id) safe as one part of a folder
// name: path separators, drive colons and control characters become "_", every ".." becomes "__",
// and an empty result becomes "_". Other characters (letters of any script, digits, "-", "_", a
// single ".") are kept, so ordinary ids and names are unchanged and a folder named before stays the
// same. The replay folders and the match history both name folders through it.
std::string SafeFolderPart(std::string_view text);

} // namespace PalaceClient
