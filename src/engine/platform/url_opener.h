#pragma once
// Opening an address in the platform's browser or store app, behind an interface: the desktop
// build hands it to SDL (never to a shell), tests and headless runs record it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace hs {

/// Opens addresses outside the game.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    /// Asks the platform to open the address; an error names the address and the reason.
    virtual Status Open(const std::string& url) = 0;
};

/// The platform's opener through SDL_OpenURL.
class SdlUrlOpener final : public UrlOpener {
public:
    Status Open(const std::string& url) override;
};

/// Opens nothing; remembers every address asked for (tests, headless runs).
class RecordingUrlOpener final : public UrlOpener {
public:
    /// Addresses in the order they were asked for.
    std::vector<std::string> opened;
    Status Open(const std::string& url) override;
};

/// True for an address an opener may pass on: a scheme of letters, digits, '+', '-' or '.',
/// then ':', and no control characters or spaces anywhere.
bool IsOpenableUrl(const std::string& url);

}  // namespace hs
