/*
 * Stores a component's callable functions under names and lets them be called with text. Each Add
 * overload wraps its function in a call that takes a string, converts it and passes the value on.
 * HandlerArgValid uses the same parsers, so it accepts exactly the texts the wrappers would act
 * on.
 */
#include "engine/core/handlers.h"

#include <cstdlib>

namespace hs {

namespace {

bool ParseInt(const std::string& t, int& out) {
    // strtol on empty text stops at the terminator, which the check for leftover characters would
    // take for success.
    if (t.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    // The whole text must be used up: "12" passes, "12a" does not.
    if (*end != '\0') return false;
    out = int(v);
    return true;
}

bool ParseFloat(const std::string& t, float& out) {
    if (t.empty()) return false;
    char* end = nullptr;
    // The output is written even when the text is then refused ("1.5x" stores 1.5), so callers use
    // it only on true.
    out = std::strtof(t.c_str(), &end);
    return *end == '\0';
}

bool ParseBool(const std::string& t, bool& out) {
    // Only these exact spellings count; "True" or "yes" is refused.
    if (t == "true" || t == "1") return out = true, true;
    if (t == "false" || t == "0") return out = false, true;
    return false;
}

}  // namespace

void HandlerTable::Add(std::string name, std::function<void()> fn) {
    handlers_.push_back({std::move(name), HandlerArg::None, [fn](const std::string&) { fn(); }});
}
void HandlerTable::Add(std::string name, std::function<void(int)> fn) {
    handlers_.push_back({std::move(name), HandlerArg::Int, [fn](const std::string& t) {
                             int v = 0;
                             // Text that does not parse drops the call without a message; the
                             // float and bool wrappers do the same.
                             if (ParseInt(t, v)) fn(v);
                         }});
}
void HandlerTable::Add(std::string name, std::function<void(float)> fn) {
    handlers_.push_back({std::move(name), HandlerArg::Float, [fn](const std::string& t) {
                             float v = 0;
                             if (ParseFloat(t, v)) fn(v);
                         }});
}
void HandlerTable::Add(std::string name, std::function<void(bool)> fn) {
    handlers_.push_back({std::move(name), HandlerArg::Bool, [fn](const std::string& t) {
                             bool v = false;
                             if (ParseBool(t, v)) fn(v);
                         }});
}
void HandlerTable::Add(std::string name, std::function<void(const std::string&)> fn) {
    handlers_.push_back({std::move(name), HandlerArg::String, fn});
}

const Handler* HandlerTable::Find(std::string_view name) const {
    // With duplicate names the first one added wins. The pointer leads into the vector, so a later
    // Add may invalidate it.
    for (auto& h : handlers_)
        if (h.name == name) return &h;
    return nullptr;
}

bool HandlerArgValid(HandlerArg kind, const std::string& text) {
    int i;
    float f;
    bool b;
    switch (kind) {
        case HandlerArg::None:
            // A handler without an argument ignores its text, so any text is valid, not just an
            // empty one.
            return true;
        case HandlerArg::Int:
            return ParseInt(text, i);
        case HandlerArg::Float:
            return ParseFloat(text, f);
        case HandlerArg::Bool:
            return ParseBool(text, b);
        case HandlerArg::String:
            return true;
    }
    return false;
}

}  // namespace hs
