/*
 * Checks an address and then either hands it to SDL or records it. Both openers use the same
 * check, so a recording run refuses what the desktop would, and a refused address is not recorded.
 */
#include "engine/platform/url_opener.h"

#include <SDL.h>

#include <cctype>

namespace hs {

bool IsOpenableUrl(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // Unsigned, so that bytes from 0x80 up do not turn negative and get refused as control
    // characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

Status SdlUrlOpener::Open(const std::string& url) {
    if (!IsOpenableUrl(url)) return Fail("cannot open \"" + url + "\": not a plain address");
    if (SDL_OpenURL(url.c_str()) != 0)
        return Fail("cannot open \"" + url + "\": " + SDL_GetError());
    return Status::Ok();
}

Status RecordingUrlOpener::Open(const std::string& url) {
    if (!IsOpenableUrl(url)) return Fail("cannot open \"" + url + "\": not a plain address");
    opened.push_back(url);
    return Status::Ok();
}

}  // namespace hs
