/*
 * Reads the app's package identifier from a JSON file and checks its form. ReadAppInfo reports a
 * problem as an error, while LoadAppInfo logs it and falls back to a default AppInfo, so its
 * caller gets a usable value either way.
 */
#include "engine/platform/app_info.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/content/json_text.h"
#include "engine/core/log.h"

namespace hs {

namespace {

// A package identifier: dot-separated parts of letters, digits and underscores.
bool ValidPackage(const std::string& id) {
    // Refusing a leading dot here also keeps id[i - 1] below in range. In "com..game" the dot at
    // index 4 fails because index 3 is a dot too.
    if (id.empty() || id.front() == '.' || id.back() == '.') return false;
    for (size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
        // The cast matters because isalnum is undefined for negative char values.
        bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                  (c == '.' && id[i - 1] != '.');
        if (!ok) return false;
    }
    return true;
}

}  // namespace

Result<AppInfo> ReadAppInfo(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return Fail(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = ParseJsonText(text.str());
    if (!parsed) return Fail(file.string() + ": " + parsed.error());
    nlohmann::json root = std::move(parsed.value());
    if (!root.is_object()) return Fail(file.string() + ": expected an object");
    AppInfo info;
    // An absent key isn't an error; the default stays.
    if (auto it = root.find("packageIdentifier"); it != root.end()) {
        if (!it->is_string() || !ValidPackage(it->get<std::string>()))
            return Fail(file.string() +
                        ": /packageIdentifier: expected a package name like \"com.example.game\"");
        info.packageIdentifier = it->get<std::string>();
    }
    return info;
}

AppInfo LoadAppInfo(const std::filesystem::path& contentDir) {
    auto read = ReadAppInfo(contentDir / "config" / "app.json");
    if (read) return read.value();
    LogError("app config: {}; using the defaults", read.error());
    return AppInfo{};
}

}  // namespace hs
