#pragma once
// Checked handles. Objects and components carry a shared life token; a Ref keeps the token and
// tests false once its target is destroyed, so code never follows a dangling pointer.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace hs {

/// Shared liveness flag of one object or component.
struct LifeToken {
    bool alive = true;
};

/// Base of everything a Ref can point at.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    virtual ~Lifetime() { life_->alive = false; }

    /// The token Refs hold on to.
    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    /// False once destroyed (also during the destructor).
    bool IsAlive() const { return life_->alive; }

protected:
    void MarkDead() { life_->alive = false; }

private:
    std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
};

/// A handle that tests false once the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target), life_(target ? target->Life() : nullptr) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : ptr_(other.Raw()), life_(other.Token()) {}

    /// The target, or nullptr when absent or destroyed.
    T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    /// Clears the handle.
    void Reset() { ptr_ = nullptr, life_.reset(); }

    /// Same target (dead handles to the same target compare equal).
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return ptr_ == other.Raw();
    }
    bool operator==(const T* other) const { return Get() == other; }

    T* Raw() const { return ptr_; }
    const std::shared_ptr<LifeToken>& Token() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

/// Casts a handle down; empty when the target is not a T.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
    return Ref<T>(dynamic_cast<T*>(ref.Get()));
}

}  // namespace hs
