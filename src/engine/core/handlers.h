#pragma once
// Public handlers of a component that content can bind by name: UI buttons ("EventNext",
// "OpenShop"), pointer handlers, animation events. Each component lists them once in
// Handlers(HandlerTable&); the table calls them with an optional argument.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hs {

/// The kind of argument a handler takes.
enum class HandlerArg { None, Int, Float, Bool, String };

/// A bindable handler: a name, the argument kind and the call.
struct Handler {
    std::string name;
    HandlerArg arg = HandlerArg::None;
    std::function<void(const std::string& argText)> call;  ///< argument as text, parsed per kind
};

/// Collects the handlers of one component.
class HandlerTable {
public:
    void Add(std::string name, std::function<void()> fn);
    void Add(std::string name, std::function<void(int)> fn);
    void Add(std::string name, std::function<void(float)> fn);
    void Add(std::string name, std::function<void(bool)> fn);
    void Add(std::string name, std::function<void(const std::string&)> fn);
    /// Any callable: its parameter type picks the argument kind (a lambda taking int is an
    /// Int handler, not an ambiguous conversion).
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, std::function<void()>> &&
             !std::is_same_v<std::decay_t<F>, std::function<void(int)>> &&
             !std::is_same_v<std::decay_t<F>, std::function<void(float)>> &&
             !std::is_same_v<std::decay_t<F>, std::function<void(bool)>> &&
             !std::is_same_v<std::decay_t<F>,
                             std::function<void(const std::string&)>>) void Add(std::string name,
                                                                                F fn) {
        Add(std::move(name), std::function(std::move(fn)));
    }
    /// The handler of that name, or nullptr.
    const Handler* Find(std::string_view name) const;
    const std::vector<Handler>& All() const { return handlers_; }

private:
    std::vector<Handler> handlers_;
};

/// True when the text is a valid argument of that kind ("" is valid for None).
bool HandlerArgValid(HandlerArg kind, const std::string& text);

}  // namespace hs
