#pragma once

#include <string>
#include <vector>

namespace Platform::UI {

// The clipboard and the web browser. With a real window they go to the desktop (SDL); headless (no
// video, or the dummy and off-screen drivers) the clipboard is kept in memory and opened addresses
// are recorded, so tests can read both. Only http and https addresses are opened: an address from a
// server or a text table must never start a program or open a local file. Main thread only.
class DesktopServices {
public:
    static void SetClipboardText(const std::string& text);
    static std::string ClipboardText();
    // False (and nothing opened or recorded) for anything but an http or https address.
    static bool OpenUrl(const std::string& url);
    static bool IsAllowedUrl(const std::string& url);

    static bool Headless();
    // Headless only: what OpenUrl was asked to open, in order.
    static const std::vector<std::string>& OpenedUrls();
    static void ClearRecords();
};

} // namespace Platform::UI
