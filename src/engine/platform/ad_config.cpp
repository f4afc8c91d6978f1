/*
 * Builds an AdConfig in layers: each JSON file is read over the values gathered so far, so a later
 * file changes just the keys it names. LoadAdConfig picks the files and their order, ReadAdConfig
 * parses one, and a Reader checks a key's type and range before assigning it. A file counts as a
 * whole: one bad key discards its other values too, because the work is done on a copy that is
 * returned on success.
 */
#include "engine/platform/ad_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/content/json_text.h"
#include "engine/core/log.h"

namespace hs {

namespace {

using nlohmann::json;

// Reads one key when present; returns a message naming it when its type is wrong.
struct Reader {
    // Borrowed, so the parsed document must outlive the Reader.
    const json& node;
    std::string where;  // "file: /network"
    // The first error sticks and turns later calls into no-ops, so a caller can read a run of keys
    // and check once at the end.
    std::string error;

    template <class T>
    void operator()(const char* key, T& out, bool (*valid)(const T&) = nullptr,
                    const char* expect = nullptr) {
        auto it = node.find(key);
        // An absent key leaves out untouched, which is how the base value survives.
        if (it == node.end() || !error.empty()) return;
        bool typeOk = false;
        // The type is checked before get<T>, which would convert between number kinds silently,
        // turning 1.5 into the int 1.
        if constexpr (std::is_same_v<T, std::string>)
            typeOk = it->is_string();
        else if constexpr (std::is_same_v<T, bool>)
            typeOk = it->is_boolean();
        else if constexpr (std::is_same_v<T, int>)
            typeOk = IsContentInt(*it);
        else
            typeOk = IsContentNumber(*it);
        const char* kind = std::is_same_v<T, std::string> ? "a string"
                           : std::is_same_v<T, bool>      ? "true or false"
                           : std::is_same_v<T, int>       ? "a 32-bit integer"
                                                          : "a finite number (at most 1e9)";
        if (!typeOk) {
            error = where + "/" + key + ": expected " + kind;
            return;
        }
        T value = it->get<T>();
        // Pass expect whenever valid is given, since the message appends it.
        if (valid && !valid(value)) {
            error = where + "/" + key + ": expected " + expect;
            return;
        }
        out = std::move(value);
    }
};

bool NonNegative(const float& v) {
    return v >= 0.0f;
}
bool Unit(const float& v) {
    return v >= 0.0f && v <= 1.0f;
}
bool NonNegativeD(const double& v) {
    return v >= 0.0;
}
bool Positive(const float& v) {
    return v > 0.0f;
}

}  // namespace

Result<AdConfig> ReadAdConfig(const std::filesystem::path& file, AdConfig base) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(name + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // Only the position: the parser's own message quotes the text, which may hold the key.
    auto parsed = ParseJsonText(text.str(), /*quoteText=*/false);
    if (!parsed) return Fail(name + ": " + parsed.error());
    json root = std::move(parsed.value());
    if (!root.is_object()) return Fail(name + ": expected an object");
    // With this prefix a message reads "ads.json: /sdkKey: expected a string"; the network
    // Reader's gives "ads.json: /network/fillRate: expected a number from 0 to 1".
    Reader top{root, name + ": "};
    top("sdkKey", base.sdkKey);
    top("bannerAdUnitId", base.bannerAdUnitId);
    top("interstitialAdUnitId", base.interstitialAdUnitId);
    top("rewardAdUnitId", base.rewardAdUnitId);
    if (!top.error.empty()) return Fail(top.error);
    auto net = root.find("network");
    if (net == root.end()) return base;
    if (!net->is_object()) return Fail(name + ": /network: expected an object");
    // An alias into base, so the reads below land in the value returned.
    LocalAdNetworkSettings& s = base.network;
    Reader r{*net, name + ": /network"};
    r("fill", s.fill);
    r("fillRate", s.fillRate, Unit, "a number from 0 to 1");
    r("loadSeconds", s.loadSeconds, NonNegative, "a number of seconds, 0 or more");
    r("interstitialCloseDelay", s.interstitialCloseDelay, NonNegative,
      "a number of seconds, 0 or more");
    r("rewardedSeconds", s.rewardedSeconds, NonNegative, "a number of seconds, 0 or more");
    // Zero is refused here, unlike for the other durations.
    r("bannerRefreshSeconds", s.bannerRefreshSeconds, Positive, "a number of seconds above 0");
    r("networkName", s.networkName);
    r("bannerRevenue", s.bannerRevenue, NonNegativeD, "a number, 0 or more");
    r("interstitialRevenue", s.interstitialRevenue, NonNegativeD, "a number, 0 or more");
    r("rewardedRevenue", s.rewardedRevenue, NonNegativeD, "a number, 0 or more");
    r("rewardLabel", s.rewardLabel);
    r("rewardAmount", s.rewardAmount);
    if (!r.error.empty()) return Fail(r.error);
    return base;
}

AdConfig LoadAdConfig(const std::filesystem::path& contentDir,
                      const std::optional<std::filesystem::path>& dataDir) {
    AdConfig config;
    std::vector<std::filesystem::path> files{contentDir / "config" / "ads.json"};
    if (dataDir) files.push_back(*dataDir / "ads.json");
    for (const auto& file : files) {
        std::error_code ec;
        // The error_code overload doesn't throw on a filesystem error; a path that can't be
        // queried is skipped like a missing one.
        if (!std::filesystem::exists(file, ec)) continue;
        // config is passed by value, so a failed read leaves it as the earlier files made it.
        auto read = ReadAdConfig(file, config);
        if (read)
            config = std::move(read.value());
        else
            LogError("ads config: {}; its values are not used", read.error());
    }
    return config;
}

}  // namespace hs
