#pragma once
// Facts about the running app that content configures: its package identifier (the store
// page's id). Read from content/config/app.json.
#include <filesystem>
#include <string>

#include "engine/core/result.h"

namespace hs {

/// What the app reports about itself at run time.
struct AppInfo {
    /// The application's package identifier, e.g. "com.example.game".
    std::string packageIdentifier = "com.hopscape.game";
};

/// Reads an app config file; the error names the file, the key and what was expected.
Result<AppInfo> ReadAppInfo(const std::filesystem::path& file);
/// Reads <contentDir>/config/app.json; a missing or bad file is logged and gives the defaults.
AppInfo LoadAppInfo(const std::filesystem::path& contentDir);

}  // namespace hs
