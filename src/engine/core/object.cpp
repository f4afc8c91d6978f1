/*
 * Implements the object tree: ownership of children and components, activation, and transforms. A
 * write to a local transform marks the object and its subtree stale, and the world matrix and
 * rotation are recomputed, parents first, when next read. Activation runs down the tree, calling
 * component callbacks that may themselves change the tree or its activity, so the loops re-read
 * their state as they go. FinishConstruction has to run before an object can become active.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/geometry.h"
#include "engine/core/scene.h"

namespace hs {

namespace {

// Euler angles in degrees, applied z, then x, then y (roll, pitch, yaw), as content expects.

float Wrap360(float deg) {
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 below, while 450 becomes 90.
    float w = std::fmod(deg, 360.0f);
    return w < 0.0f ? w + 360.0f : w;
}

glm::vec3 EulerFromQuat(glm::quat q) {
    glm::mat4 m = glm::mat4_cast(q);
    float x, y, z;
    // The extraction order must match QuatFromEulerDegrees, or angles read from an object would
    // not give the same rotation when set again.
    glm::extractEulerAngleYXZ(m, y, x, z);
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace

Object::Object(Scene& scene, std::string objectName)
    : name(std::move(objectName)), scene_(&scene) {}

Object::~Object() {
    // Children and components go with us; mark them dead first so no Ref sees a half-gone tree.
    MarkDead();
}

Engine& Object::GetEngine() const {
    return scene_->GetEngine();
}

// --- hierarchy ------------------------------------------------------------------------------

void Object::SetParent(Object* parent, bool keepWorld) {
    if (parent == parent_) return;
    // The walk starts at the new parent itself, so an object cannot be made its own child either.
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose is read while the old parent is still linked; afterwards it would be computed
    // against the new one.
    glm::vec3 pos = Position();
    glm::quat rot = Rotation();
    glm::vec3 scale = LossyScale();

    // Holds ownership during the move; without it, erasing the slot in the old list would destroy
    // this object.
    std::unique_ptr<Object> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](auto& c) { return c.get() == this; });
        self = std::move(*it);
        siblings.erase(it);
    } else {
        self = scene_->TakeRoot(this);
    }
    parent_ = parent;
    if (parent) {
        if (scene_ != parent->scene_) SetSceneRecursive(*parent->scene_);
        parent->children_.push_back(std::move(self));
    } else {
        scene_->AddRoot(std::move(self), scene_->roots_.size());
    }
    if (keepWorld) {
        // The world setters convert through the new parent, so they must come after parent_ is
        // changed.
        SetPosition(pos);
        SetRotation(rot);
        glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1.0f);
        // A world scale of 2 under a parent of scale 4 gives a local scale of 0.5. The lower bound
        // avoids dividing by zero under a flattened parent.
        SetLocalScale(scale / glm::max(parentScale, glm::vec3(1e-6f)));
    } else {
        MarkTransformDirty();
    }
    // Moving between an active and an inactive parent can wake the subtree or put it to sleep.
    if (constructed_) UpdateActivity(parent ? parent->activeInHierarchy_ : true);
}

Object* Object::Find(std::string_view path) const {
    const Object* current = this;
    // Takes one name per round: "a/b" looks for child "a", then for "b" among its children. An
    // empty path returns this object, and the first of several children with the same name wins.
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto& c : current->children_)
            if (c->name == part) {
                next = c.get();
                break;
            }
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(current);
}

std::string Object::Path() const {
    return parent_ ? parent_->Path() + "/" + name : name;
}

void Object::SetSceneRecursive(Scene& scene) {
    scene_ = &scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

// --- activity -------------------------------------------------------------------------------

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // During construction only the flag is stored; a later UpdateActivity acts on it.
    if (!constructed_ || destroying_) return;
    UpdateActivity(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::UpdateActivity(bool parentActive) {
    bool now = parentActive && activeSelf_ && constructed_;
    // An unchanged state ends the walk here, since the children depend on this object only through
    // that state.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    Engine& engine = GetEngine();
    if (now) {
        // Loops by index because a callback may add components and reallocate the vector. It stops
        // as soon as a callback deactivates the object.
        for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
            Component* c = components_[i].get();
            if (c->destroying_) continue;
            if (!c->awoken_) {
                // Set before the call so that a nested activation cannot run Awake twice. A
                // component added by a callback has already been woken by AddComponent, and its
                // flags make this loop pass over it.
                c->awoken_ = true;
                c->Awake();
                engine.Awoke(c);
            }
            // Awake may have disabled the component or deactivated the object, so both are checked
            // again. enableCalled_ pairs each OnEnable with one OnDisable.
            if (c->enabled_ && !c->enableCalled_ && activeInHierarchy_) {
                c->enableCalled_ = true;
                engine.StartWhenEnabled(c);
                c->OnEnable();
            }
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            // Called for every component, including those whose OnEnable never ran, since a
            // disabled one may have been woken too.
            engine.GetScheduler().StopAll(c);
        }
    }
    // Children follow the state we ended in (a callback may have changed it again).
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActivity(activeInHierarchy_);
}

void Object::FinishConstruction() {
    // Only sets the flags, down the whole subtree; callbacks wait for a separate UpdateActivity.
    constructed_ = true;
    for (auto& c : children_) c->FinishConstruction();
}

// --- transform ------------------------------------------------------------------------------

void Object::MarkTransformDirty() {
    // Animators write a pose parent first: each later write finds its subtree already marked.
    if (unseen_) return;
    // While this is set, both caches are stale here and in all descendants, which is what makes
    // the early return valid. Reading a stale matrix or rotation clears it on the ancestors as
    // well, so the next write to one of them reaches this object again.
    unseen_ = true;
    worldDirty_ = true;
    rotationDirty_ = true;
    // Counts markings, not writes: several writes with no read in between raise it once and notify
    // watchers once.
    ++transformVersion_;
    if (transformWatchers_ > 0) GetEngine().NotifyTransformChanged(*this);
    for (auto& child : children_) {
        // Most children are unwatched leaves (a coin's disc, a limb): no call for them.
        Object& c = *child;
        if (c.unseen_) continue;
        if (!c.children_.empty() || c.transformWatchers_ > 0) {
            c.MarkTransformDirty();
            continue;
        }
        // The same bookkeeping as above, written out for a leaf; a new cache flag has to be set in
        // both places.
        c.unseen_ = true;
        c.worldDirty_ = true;
        c.rotationDirty_ = true;
        ++c.transformVersion_;
    }
}

void Object::SetLocalRotation(glm::quat r) {
    // Keeps rounding errors from building up when rotations are multiplied again and again, as in
    // Rotate().
    localRotation_ = glm::normalize(r);
    MarkTransformDirty();
}
void Object::SetLocalScale(glm::vec3 s) {
    localScale_ = s;
    MarkTransformDirty();
}
glm::vec3 Object::LocalEulerAngles() const {
    return EulerFromQuat(localRotation_);
}
void Object::SetLocalEulerAngles(glm::vec3 degrees) {
    SetLocalRotation(QuatFromEulerDegrees(degrees));
}

const glm::mat4& Object::WorldMatrix() const {
    if (worldDirty_) {
        // translate * rotate * scale and the parent's product, without the terms that are
        // products with zero: the same sums in the same order (a zero's sign aside).
        glm::mat3 r = glm::mat3_cast(localRotation_);
        glm::vec3 c0 = r[0] * localScale_.x, c1 = r[1] * localScale_.y, c2 = r[2] * localScale_.z;
        if (parent_) {
            // Brings stale ancestors up to date first, each from its own parent.
            const glm::mat4& p = parent_->WorldMatrix();
            world_[0] = p[0] * c0.x + p[1] * c0.y + p[2] * c0.z;
            world_[1] = p[0] * c1.x + p[1] * c1.y + p[2] * c1.z;
            world_[2] = p[0] * c2.x + p[1] * c2.y + p[2] * c2.z;
            // A position has w = 1, so the parent's translation is added here; the three axes
            // above have w = 0 and leave it out.
            world_[3] =
                p[0] * localPosition_.x + p[1] * localPosition_.y + p[2] * localPosition_.z + p[3];
        } else {
            world_[0] = glm::vec4(c0, 0.0f);
            world_[1] = glm::vec4(c1, 0.0f);
            world_[2] = glm::vec4(c2, 0.0f);
            world_[3] = glm::vec4(localPosition_, 1.0f);
        }
        // The rotation has its own flag and stays stale until Rotation() is called.
        worldDirty_ = false;
        unseen_ = false;
    }
    return world_;
}

glm::vec3 Object::Position() const {
    // A fresh matrix already holds the position, and a root's position is its local one. Only a
    // stale child goes on to the sum below, which is not cached.
    if (!worldDirty_ || !parent_) return worldDirty_ ? localPosition_ : glm::vec3(world_[3]);
    // WorldMatrix()'s translation column without building the matrix, the same sums in the same
    // order: a label turned to the camera every frame is asked for its place three times.
    const glm::mat4& p = parent_->WorldMatrix();
    return glm::vec3(p[0] * localPosition_.x + p[1] * localPosition_.y + p[2] * localPosition_.z +
                     p[3]);
}

void Object::SetPosition(glm::vec3 p) {
    // Under an unrotated, unscaled parent at (10, 0, 0), a world position of (12, 0, 0) becomes
    // (2, 0, 0) locally.
    SetLocalPosition(parent_ ? glm::vec3(glm::inverse(parent_->WorldMatrix()) * glm::vec4(p, 1.0f))
                             : p);
}

glm::quat Object::Rotation() const {
    if (rotationDirty_) {
        // Built from rotations alone, so no parent's scale can distort it.
        worldRotation_ =
            parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
        rotationDirty_ = false;
        unseen_ = false;
    }
    return worldRotation_;
}

void Object::SetRotation(glm::quat r) {
    // Takes the parent's turn off first: a world yaw of 120 under a parent yawed 90 gives a local
    // yaw of 30.
    SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * r : r);
}

glm::vec3 Object::EulerAngles() const {
    return EulerFromQuat(Rotation());
}
float Object::Yaw() const {
    // The first angle extractEulerAngleYXZ takes from the same matrix.
    glm::mat3 m = glm::mat3_cast(Rotation());
    // The third column is the forward axis, so facing +X gives 90 and facing -X gives -90, wrapped
    // to 270.
    return Wrap360(glm::degrees(std::atan2(m[2][0], m[2][2])));
}
void Object::SetEulerAngles(glm::vec3 degrees) {
    SetRotation(QuatFromEulerDegrees(degrees));
}

glm::vec3 Object::LossyScale() const {
    const glm::mat4& m = WorldMatrix();
    // The length of each column is the scale along that axis with all parents' scales included.
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
            glm::length(glm::vec3(m[2]))};
}

glm::vec3 Object::Forward() const {
    return Rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Object::Right() const {
    return Rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Object::Up() const {
    return Rotation() * glm::vec3(0, 1, 0);
}

glm::vec3 Object::TransformPoint(glm::vec3 local) const {
    return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}
glm::vec3 Object::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(glm::inverse(WorldMatrix()) * glm::vec4(world, 1.0f));
}
glm::vec3 Object::TransformDirection(glm::vec3 local) const {
    // Uses the rotation alone, so position and scale have no effect and the length is kept.
    return Rotation() * local;
}

void Object::LookAt(glm::vec3 target, glm::vec3 up) {
    LookAlong(target - Position(), up);
}

void Object::LookAlong(glm::vec3 dir, glm::vec3 up) {
    // glm::length and glm::normalize, with their one square root taken once: the same bits.
    float length = std::sqrt(glm::dot(dir, dir));
    // Without a usable direction, as when LookAt is given the object's own position, the rotation
    // is left alone.
    if (length < 1e-6f) return;
    dir = dir * (1.0f / length);
    // A unit `up`, the usual one, is its own normalize.
    float up2 = glm::dot(up, up);
    glm::vec3 unitUp = up2 == 1.0f ? up : up * (1.0f / std::sqrt(up2));
    // A direction within about 0.8 degrees of `up` leaves the roll undefined, so looking straight
    // down with +Y up uses +Z instead.
    if (std::abs(glm::dot(dir, unitUp)) > 0.9999f) up = {0, 0, 1};
    // quatLookAtLH turns +Z toward dir, matching Forward().
    SetRotation(glm::quatLookAtLH(dir, up));
}

void Object::Rotate(glm::vec3 degrees) {
    // Multiplying on the right turns about the object's own axes, not its parent's.
    SetLocalRotation(localRotation_ * QuatFromEulerDegrees(degrees));
}

// --- components -----------------------------------------------------------------------------

Component* Object::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // Set before registration and the callbacks, so the component can reach its object from them.
    c->object_ = this;
    componentFamilies_ |= c->Families();
    components_.push_back(std::move(component));
    GetEngine().Register(c);
    // On an inactive or unfinished object the component is only stored, and UpdateActivity wakes
    // it later.
    if (constructed_ && activeInHierarchy_) {
        c->awoken_ = true;
        c->Awake();
        GetEngine().Awoke(c);
        // Awake may have deactivated the object, or switched it off and on so that OnEnable has
        // already run; the checks prevent a wrong or second call.
        if (c->enabled_ && activeInHierarchy_ && !c->enableCalled_) {
            c->enableCalled_ = true;
            GetEngine().StartWhenEnabled(c);
            c->OnEnable();
        }
    }
    return c;
}

}  // namespace hs
