#include "engine/content/json_text.h"

#include <cmath>
#include <limits>

namespace hs {

using nlohmann::json;

namespace {

// Thrown by the parse callback to stop at the first level too deep.
struct TooDeep {};

void AppendExcerpt(const json& v, std::string& out, size_t max) {
    if (out.size() > max) return;
    if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const json& e : v) {
            if (out.size() > max) return;
            if (!first) out += ',';
            first = false;
            AppendExcerpt(e, out, max);
        }
        out += ']';
    } else if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, e] : v.items()) {
            if (out.size() > max) return;
            if (!first) out += ',';
            first = false;
            out += json(ShortText(key, max)).dump(-1, ' ', false, json::error_handler_t::replace);
            out += ':';
            AppendExcerpt(e, out, max);
        }
        out += '}';
    } else if (v.is_string()) {
        out += json(ShortText(v.get_ref<const std::string&>(), max))
                   .dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
        out += v.dump();
    }
}

// True when no array or object in the text opens inside more than kMaxJsonDepth others, as the
// parser would see them: strings and comments are skipped as its lexer skips them. Past the
// first fault the count may be off, but the parser stops there.
bool ShallowEnough(std::string_view text) {
    int depth = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        switch (text[i]) {
            case '"':
                for (++i; i < n && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
                break;
            case '/':
                if (i + 1 < n && text[i + 1] == '/') {
                    while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
                } else if (i + 1 < n && text[i + 1] == '*') {
                    for (i += 2; i + 1 < n && !(text[i] == '*' && text[i + 1] == '/');) ++i;
                    ++i;
                }
                break;
            case '[':
            case '{':
                if (depth++ > kMaxJsonDepth) return false;
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace

Result<json> ParseJsonText(std::string_view text, bool quoteText) {
    // The DOM parser itself keeps its own stack, but every reader after it recurses: the bound
    // is applied while parsing, before anything walks the value.
    json::parser_callback_t bound = [](int depth, json::parse_event_t event, json&) {
        if (depth > kMaxJsonDepth && (event == json::parse_event_t::object_start ||
                                      event == json::parse_event_t::array_start))
            throw TooDeep{};
        return true;
    };
    size_t at = 0;
    try {
        // The parse without a callback is about a third cheaper; only a text that may nest too
        // deep takes the bounded one.
        if (ShallowEnough(text)) return json::parse(text, nullptr, true, /*ignore_comments=*/true);
        return json::parse(text, bound, true, /*ignore_comments=*/true);
    } catch (const TooDeep&) {
        // The parser does not say where it stopped; the first level too deep is found by hand.
        int depth = 0;
        bool inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxJsonDepth) {
                    at = i;
                    break;
                }
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
        return Error{"nests deeper than " + std::to_string(kMaxJsonDepth) + " levels near byte " +
                     std::to_string(at)};
    } catch (const json::parse_error& e) {
        if (!quoteText) return Error{"not valid JSON near byte " + std::to_string(e.byte)};
        return Error{std::string("not valid JSON: ") + e.what()};
    } catch (const json::exception& e) {
        // A number beyond a double (1e879) is an out_of_range, not a parse_error.
        if (!quoteText) return Error{"not valid JSON (a number out of range)"};
        return Error{std::string("not valid JSON: ") + e.what()};
    }
}

bool IsContentNumber(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned())
        return std::abs(v.get<double>()) <= kMaxContentNumber;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && std::abs(d) <= kMaxContentNumber;
}

bool IsContentInt(const json& v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max());
    if (!v.is_number_integer()) return false;
    const std::int64_t i = v.get<std::int64_t>();
    return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
}

std::string JsonExcerpt(const json& v, size_t max) {
    std::string out;
    AppendExcerpt(v, out, max);
    if (out.size() > max) out = out.substr(0, max > 3 ? max - 3 : 0) + "...";
    return out;
}

std::string ShortText(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    return std::string(text.substr(0, max > 3 ? max - 3 : 0)) + "...";
}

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
            return quoteStrings ? "the string \"" + ShortText(v->get<std::string>()) + "\""
                                : "a string";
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
