#pragma once
// Small readers shared by every content format: colour texts and how a JSON value is named in
// error messages.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace hs {

/// Reads "#rrggbb" or "#rrggbbaa"; false (out untouched) for any other text.
bool ParseHexColour(std::string_view text, glm::vec4& out);

/// "a number", "an array", "the string \"x\""... for messages; "nothing" for null pointers.
std::string DescribeJson(const nlohmann::json* value, bool quoteStrings = false);

}  // namespace hs
