#pragma once
// Scene objects: name, tag, layer, activity, ordered children, a transform and components.
// An object owns its children and its components; a Scene owns its root objects.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"

namespace hs {

class Component;
class Engine;
class Scene;

/// True for a component class that heads a family (HS_FAMILY_HEAD), not one derived from it.
template <class T>
concept FamilyHead = requires {
    typename T::FamilyOwner;
    T::FamilyBit();
}
&&std::is_same_v<typename T::FamilyOwner, T>;

/// The component as a T, or nullptr: a bit test for family heads, dynamic_cast otherwise.
template <class T, class C>
T* ComponentAs(C* c) {
    if constexpr (FamilyHead<T>)
        return c && (c->Families() & T::FamilyBit()) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

/// A node of the scene tree with its transform and components.
class Object : public Lifetime {
public:
    ~Object() override;

    std::string name;              ///< shown in paths: "Parent/Child"
    std::string tag = "Untagged";  ///< collider tag the game tests on contacts
    int layer = 0;                 ///< 0..31, for collision masks, ray masks and culling

    // --- hierarchy -------------------------------------------------------------------------
    /// The parent, or nullptr for a root.
    Object* Parent() const { return parent_; }
    /// Number of direct children.
    size_t ChildCount() const { return children_.size(); }
    /// Direct child by index (in order).
    Object* Child(size_t index) const { return children_[index].get(); }
    /// Moves this object under a parent (nullptr: a root of its scene), keeping its world pose
    /// when keepWorld.
    void SetParent(Object* parent, bool keepWorld = true);
    /// Finds a descendant by a relative path "A/B/C"; nullptr if absent.
    Object* Find(std::string_view path) const;
    /// Slash-separated names from the scene root.
    std::string Path() const;
    /// The scene that holds the tree.
    Scene& GetScene() const { return *scene_; }
    /// The engine that runs the scene.
    Engine& GetEngine() const;

    // --- activity --------------------------------------------------------------------------
    bool ActiveSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active (and the tree fully built).
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// Shows or hides; runs Awake/OnEnable or OnDisable on the subtree as activity changes.
    void SetActive(bool active);
    /// True once Destroy was requested for it or an ancestor.
    bool IsDestroying() const { return destroying_; }

    // --- transform -------------------------------------------------------------------------
    glm::vec3 LocalPosition() const { return localPosition_; }
    glm::quat LocalRotation() const { return localRotation_; }
    glm::vec3 LocalScale() const { return localScale_; }
    // Inline: an animator writes millions of poses, most onto subtrees already marked.
    void SetLocalPosition(glm::vec3 p) {
        localPosition_ = p;
        if (!unseen_) MarkTransformDirty();
    }
    void SetLocalRotation(glm::quat r);
    /// SetLocalRotation for a rotation that is already glm::normalize's result (an animator
    /// keeps it with the sample it was made of): the same value, without normalizing again.
    void SetNormalizedLocalRotation(glm::quat normalized) {
        localRotation_ = normalized;
        if (!unseen_) MarkTransformDirty();
    }
    void SetLocalScale(glm::vec3 s);
    /// Local rotation as Euler angles in degrees (x pitch, y yaw, z roll; applied z, x, y).
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);
    glm::vec3 Position() const;
    void SetPosition(glm::vec3 p);
    glm::quat Rotation() const;
    void SetRotation(glm::quat r);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    /// EulerAngles().y alone (the heading), without working out the other two.
    float Yaw() const;
    /// World scale assuming no shear.
    glm::vec3 LossyScale() const;
    glm::vec3 Forward() const;  ///< +Z of the object in world space
    glm::vec3 Right() const;    ///< +X
    glm::vec3 Up() const;       ///< +Y
    /// Local-to-world matrix.
    const glm::mat4& WorldMatrix() const;
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 TransformDirection(glm::vec3 local) const;
    /// Turns +Z toward a world point.
    void LookAt(glm::vec3 target, glm::vec3 up = {0, 1, 0});
    /// Turns +Z along a world direction of any length (LookAt's target minus the position); a
    /// direction shorter than 1e-6 leaves the rotation as it is.
    void LookAlong(glm::vec3 direction, glm::vec3 up = {0, 1, 0});
    /// Rotates by Euler degrees in local space.
    void Rotate(glm::vec3 degrees);
    /// Moves in world space.
    void Translate(glm::vec3 delta) { SetPosition(Position() + delta); }
    /// Changes whenever the world transform of this object may have changed since it was last
    /// read.
    uint64_t TransformVersion() const {
        Looked();
        return transformVersion_;
    }
    /// Asks the engine to report this object's transform changes to its transform listeners
    /// (physics keeps only moved colliders in step this way); calls nest.
    void WatchTransform(bool watch) {
        Looked();
        transformWatchers_ += watch ? 1 : -1;
    }

    // --- components ------------------------------------------------------------------------
    /// Adds a component; it wakes at once when the object is active.
    Component* AddComponent(std::unique_ptr<Component> component);
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    /// Number of components in order.
    size_t ComponentCount() const { return components_.size(); }
    Component* ComponentAt(size_t i) const { return components_[i].get(); }
    /// First component of type T on this object.
    template <class T>
    T* GetComponent() const {
        // Most lookups of a family head (a Canvas, a SafeArea above every UI element) miss.
        if constexpr (FamilyHead<T>)
            if (!(componentFamilies_ & T::FamilyBit())) return nullptr;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    /// Every component of type T on this object.
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    /// First T on this object or a descendant (depth first), skipping inactive ones unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && constructed_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    /// Every T on this object and its descendants, depth first.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// First T on this object or an ancestor.
    template <class T>
    T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    explicit Object(Scene& scene, std::string objectName);

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_ && constructed_) return;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
    }
    void MarkTransformDirty();
    // Someone read this object's version or cache: the next change must reach it again.
    void Looked() const {
        for (const Object* o = this; o && o->unseen_; o = o->parent_) o->unseen_ = false;
    }
    void UpdateActivity(bool parentActive);
    void SetSceneRecursive(Scene& scene);
    void FinishConstruction();

    Scene* scene_;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    unsigned componentFamilies_ = 0;  // the families (HS_FAMILY_HEAD) of components_, together
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable bool worldDirty_ = true;
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool rotationDirty_ = true;
    uint64_t transformVersion_ = 1;
    // Dirty, its version moved on and its watchers told since anyone last looked, and so is
    // every descendant (looking clears it up the parents): marking it again changes nothing.
    mutable bool unseen_ = true;
    int transformWatchers_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool constructed_ = false;  // fields loaded; lifecycle may run
    bool destroying_ = false;
};

}  // namespace hs
