#include "engine/core/float_chars.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace hs {

std::from_chars_result FloatFromCharsFallback(const char* first, const char* last, float& value) {
    const std::from_chars_result invalid{first, std::errc::invalid_argument};
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // strtof would skip blanks, take a '+' and read "0x..." as hex; from_chars does none of it.
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' ||
                       *p == 'I' || *p == 'n' || *p == 'N'))
        return invalid;
    std::string text(first, last);
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        text.resize(static_cast<size_t>(p - first) + 1);  // the "0", as from_chars reads it
    errno = 0;
    char* end = nullptr;
    float parsed = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return invalid;
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

}  // namespace hs
