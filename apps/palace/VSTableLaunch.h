#pragma once

#include <string>

namespace Platform {
class Runtime;
}

namespace PalaceApp {

struct TableLaunchOptions;

// The VS branch of the developer table launch: `palace --table vs --battle DIR [--autoplay]
// [--screenshots DIR]` opens the VS table on a 2-seat battle folder (default play/table/vs-2), the human
// seat played by the person or, with --autoplay, by the scripted pointer.
bool StartVSTableLaunch(Platform::Runtime& runtime, const TableLaunchOptions& options, std::string* error);

} // namespace PalaceApp
