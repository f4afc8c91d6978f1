#pragma once
// Small readers shared by every content format: parsing with a nesting bound, the numbers
// content may hold, colour texts and how a JSON value is named in error messages.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace hs {

/// Deepest nesting of arrays and objects a content file may use; the game's own files stay
/// far below it, and every reader that walks a value recursively stays clear of the stack's end.
constexpr int kMaxJsonDepth = 128;
/// Largest magnitude a content number may have: no distance, time or count of the game comes
/// near it, and anything beyond is a typo or an attack that would overflow on the way.
constexpr double kMaxContentNumber = 1e9;

/// Parses JSON with comments. Errors: "not valid JSON: <parser's message>" (or, when quoteText is
/// false, only the byte offset, for files that hold secrets) and "nests deeper than 128 levels
/// near byte N".
Result<nlohmann::json> ParseJsonText(std::string_view text, bool quoteText = true);

/// A number content may hold: finite and within +-kMaxContentNumber.
bool IsContentNumber(const nlohmann::json& v);
/// An integer that fits the game's int (32 bits).
bool IsContentInt(const nlohmann::json& v);

/// At most about `max` characters of a value's JSON text, "..." marking a cut; never walks more
/// of the value than it shows.
std::string JsonExcerpt(const nlohmann::json& v, size_t max = 40);

/// At most `max` characters of a text for messages, "..." marking a cut.
std::string ShortText(std::string_view text, size_t max = 60);

/// Reads "#rrggbb" or "#rrggbbaa"; false (out untouched) for any other text.
bool ParseHexColour(std::string_view text, glm::vec4& out);

/// "a number", "an array", "the string \"x\""... for messages; "nothing" for null pointers.
std::string DescribeJson(const nlohmann::json* value, bool quoteStrings = false);

}  // namespace hs
