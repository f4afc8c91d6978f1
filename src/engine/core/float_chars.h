#pragma once
// Float parsing with std::from_chars's rules (no leading blanks or '+', "C" locale, no hex
// without a format asking for it), also where the standard library lacks the float overload
// (libc++ 13, which the browser build compiles against).
#include <charconv>
#include <string_view>
#include <system_error>

namespace hs {

/// std::from_chars's rules done with strtof; declared for the test that holds it to the real one.
std::from_chars_result FloatFromCharsFallback(const char* first, const char* last, float& value);

/// std::from_chars for a float where the library has it, the fallback otherwise.
inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
    return FloatFromCharsFallback(first, last, value);
#else
    return std::from_chars(first, last, value);
#endif
}

}  // namespace hs
