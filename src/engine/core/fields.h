#pragma once
// Field reflection. Every component (and every plain content record) declares its fields once in
// a Fields(FieldVisitor&) method; the same table serves loading from content, validation,
// dumping for the automation console and debugging.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/ref.h"

namespace hs {

class Object;
class Component;

/// Extra facts about a field.
enum FieldFlags : unsigned {
    kFieldNone = 0,
    kFieldRequired = 1u << 0,     ///< content must give it
    kFieldNonNegative = 1u << 1,  ///< a count or a price: content may not give a negative number
};

/// Type-erased access to a Ref<T> of some component type T.
struct ComponentRefSlot {
    virtual ~ComponentRefSlot() = default;
    /// The component type's registered name (for messages).
    virtual const char* TypeName() const = 0;
    /// The referenced component, or nullptr.
    virtual Component* Get() const = 0;
    /// Points the slot at the first matching component of the object; false if it has none.
    virtual bool SetFromObject(Object* object) = 0;
    /// Points the slot at a component; false if it is not of the slot's type.
    virtual bool Set(Component* component) = 0;
};

/// Type-erased access to an AssetRef<T>.
struct AssetSlot {
    virtual ~AssetSlot() = default;
    /// The asset type expected.
    virtual std::type_index Type() const = 0;
    /// The current asset or nullptr.
    virtual const Asset* Get() const = 0;
    /// Sets the asset; false if the asset is of another type.
    virtual bool Set(std::shared_ptr<const Asset> asset) = 0;
};

class FieldVisitor;

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) {
    t.Fields(v);
};

/// Visits the declared fields of a component or record.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Visit(const char* name, bool& value, unsigned flags) = 0;
    virtual void Visit(const char* name, int& value, unsigned flags) = 0;
    virtual void Visit(const char* name, float& value, unsigned flags) = 0;
    virtual void Visit(const char* name, std::string& value, unsigned flags) = 0;
    virtual void Visit(const char* name, glm::vec2& value, unsigned flags) = 0;
    virtual void Visit(const char* name, glm::vec3& value, unsigned flags) = 0;
    virtual void Visit(const char* name, glm::vec4& value, unsigned flags) = 0;
    /// Rotations are written in content as Euler angles in degrees.
    virtual void Visit(const char* name, glm::quat& value, unsigned flags) = 0;
    virtual void VisitObject(const char* name, Ref<Object>& value, unsigned flags) = 0;
    virtual void VisitComponent(const char* name, ComponentRefSlot& slot, unsigned flags) = 0;
    virtual void VisitAsset(const char* name, AssetSlot& slot, unsigned flags) = 0;

    /// Enters a nested record; false skips its fields.
    virtual bool BeginStruct(const char* name, unsigned flags) = 0;
    virtual void EndStruct() = 0;
    /// Enters a list; the visitor may change size (the caller resizes before the elements).
    virtual bool BeginList(const char* name, size_t& size, unsigned flags) = 0;
    virtual void BeginElement(size_t index) = 0;
    virtual void EndElement() = 0;
    virtual void EndList() = 0;

    /// Visits any supported field type.
    template <class T>
    void operator()(const char* name, T& value, unsigned flags = kFieldNone);
};

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsAssetRef : std::false_type {};
template <class T>
struct IsAssetRef<std::shared_ptr<const T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <class T>
class TypedComponentSlot final : public ComponentRefSlot {
public:
    explicit TypedComponentSlot(Ref<T>& ref) : ref_(ref) {}
    const char* TypeName() const override { return T::kTypeName; }
    Component* Get() const override { return ref_.Get(); }
    bool SetFromObject(Object* object) override;
    bool Set(Component* component) override {
        T* typed = dynamic_cast<T*>(component);
        ref_ = Ref<T>(typed);
        return typed != nullptr || component == nullptr;
    }

private:
    Ref<T>& ref_;
};

template <class T>
class TypedAssetSlot final : public AssetSlot {
public:
    explicit TypedAssetSlot(AssetRef<T>& ref) : ref_(ref) {}
    std::type_index Type() const override { return typeid(T); }
    const Asset* Get() const override { return ref_.get(); }
    bool Set(std::shared_ptr<const Asset> asset) override {
        if (!asset) {
            ref_.reset();
            return true;
        }
        auto typed = std::dynamic_pointer_cast<const T>(asset);
        if (!typed) return false;
        ref_ = std::move(typed);
        return true;
    }

private:
    AssetRef<T>& ref_;
};

}  // namespace detail

template <class T>
void FieldVisitor::operator()(const char* name, T& value, unsigned flags) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, std::string> || std::is_same_v<T, glm::vec2> ||
                  std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4> ||
                  std::is_same_v<T, glm::quat>) {
        Visit(name, value, flags);
    } else if constexpr (std::is_enum_v<T>) {
        int raw = static_cast<int>(value);
        Visit(name, raw, flags);
        value = static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, Ref<Object>>) {
        VisitObject(name, value, flags);
    } else if constexpr (detail::IsRef<T>::value) {
        detail::TypedComponentSlot<typename detail::IsRef<T>::Target> slot(value);
        VisitComponent(name, slot, flags);
    } else if constexpr (detail::IsAssetRef<T>::value) {
        detail::TypedAssetSlot<typename detail::IsAssetRef<T>::Target> slot(value);
        VisitAsset(name, slot, flags);
    } else if constexpr (detail::IsVector<T>::value) {
        size_t size = value.size();
        if (!BeginList(name, size, flags)) return;
        if (size != value.size()) value.resize(size);
        for (size_t i = 0; i < value.size(); ++i) {
            BeginElement(i);
            (*this)(nullptr, value[i]);
            EndElement();
        }
        EndList();
    } else if constexpr (HasFields<T>) {
        if (!BeginStruct(name, flags)) return;
        value.Fields(*this);
        EndStruct();
    } else {
        static_assert(sizeof(T) == 0, "unsupported field type");
    }
}

}  // namespace hs
