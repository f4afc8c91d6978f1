#include "engine/content/json_text.h"

namespace hs {

bool ParseHexColour(std::string_view s, glm::vec4& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
        s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string_view::npos)
        return false;
    unsigned rgba = unsigned(std::stoul(std::string(s.substr(1)), nullptr, 16));
    if (s.size() == 7) rgba = (rgba << 8) | 0xFFu;
    out = {float((rgba >> 24) & 255) / 255.0f, float((rgba >> 16) & 255) / 255.0f,
           float((rgba >> 8) & 255) / 255.0f, float(rgba & 255) / 255.0f};
    return true;
}

std::string DescribeJson(const nlohmann::json* v, bool quoteStrings) {
    using nlohmann::json;
    if (!v) return "nothing";
    switch (v->type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::string:
            return quoteStrings ? "the string \"" + v->get<std::string>() + "\"" : "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        case json::value_t::number_float:
            return "a number";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "an integer";
        default:
            return "a value";
    }
}

}  // namespace hs
