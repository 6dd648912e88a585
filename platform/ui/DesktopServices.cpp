/*
 * Clipboard and browser calls go to SDL when a real video driver runs, and otherwise to one
 * in-memory record. SetClipboardText, ClipboardText and OpenUrl ask Headless() afresh, so the
 * route can change once SDL's video starts or stops. An address must pass IsAllowedUrl before
 * either route.
 */
#include "platform/ui/DesktopServices.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Platform::UI {

namespace {
struct Records {
    std::string mClipboard;
    std::vector<std::string> mUrls;
};
Records& State() {
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static Records records;
    return records;
}
} // namespace

bool DesktopServices::Headless() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

void DesktopServices::SetClipboardText(const std::string& text) {
    State().mClipboard = text;
    if (!Headless()) {
        SDL_SetClipboardText(text.c_str());
    }
}

std::string DesktopServices::ClipboardText() {
    if (!Headless() && SDL_HasClipboardText() == SDL_TRUE) {
        char* text = SDL_GetClipboardText();
        std::string out = text != nullptr ? text : "";
        SDL_free(text);
        return out;
    }
    // Also reached with a window when the desktop clipboard holds no text: the last text set here
    // comes back.
    return State().mClipboard;
}

bool DesktopServices::IsAllowedUrl(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    if (!scheme) {
        return false;
    }
    // Control characters and blanks have no place in an address and could end an argument.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x21 || c == 0x7F; });
}

bool DesktopServices::OpenUrl(const std::string& url) {
    if (!IsAllowedUrl(url)) {
        SDL_Log("Refused to open an address that is not http or https");
        return false;
    }
    if (Headless()) {
        State().mUrls.push_back(url);
        return true;
    }
    return SDL_OpenURL(url.c_str()) == 0;
}

const std::vector<std::string>& DesktopServices::OpenedUrls() { return State().mUrls; }

void DesktopServices::ClearRecords() {
    State().mUrls.clear();
    State().mClipboard.clear();
}

} // namespace Platform::UI
