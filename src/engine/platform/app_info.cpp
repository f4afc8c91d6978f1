#include "engine/platform/app_info.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"

namespace hs {

namespace {

// A package identifier: dot-separated parts of letters, digits and underscores.
bool ValidPackage(const std::string& id) {
    if (id.empty() || id.front() == '.' || id.back() == '.') return false;
    for (size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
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
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::parse_error& e) {
        return Fail(file.string() + ": not JSON: " + e.what());
    }
    if (!root.is_object()) return Fail(file.string() + ": expected an object");
    AppInfo info;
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
