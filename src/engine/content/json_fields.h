#pragma once
// Field visitors over JSON: loading values and references from content, and dumping a
// component's fields (for the automation console and debugging).
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"

namespace hs {

class Assets;
class Object;

/// Resolves a reference text ("@Child/Path") to an object; nullptr when nothing is there.
using ReferenceResolver = std::function<Object*(const std::string& text)>;

/// Loads fields from a JSON object, in one of two passes.
class JsonLoadVisitor final : public FieldVisitor {
public:
    enum class Pass {
        Values,      ///< plain values, lists and assets; references are skipped
        References,  ///< only object and component references
    };
    /// file and path prefix name the place in messages; errors collects one line per problem.
    JsonLoadVisitor(const nlohmann::json& node, Pass pass, Assets* assets,
                    ReferenceResolver resolve, std::string file, std::string path,
                    std::vector<std::string>* errors);

    /// Reports keys of the top object that no field consumed (call after Fields, Values pass).
    void CheckUnknownKeys(std::initializer_list<std::string_view> ignored);
    /// True once the Values pass met an object or component reference present in the JSON:
    /// without one, a References pass over the same fields has nothing to do.
    bool MetReferences() const { return metReferences_; }

    void Visit(const char* name, bool& value, unsigned flags) override;
    void Visit(const char* name, int& value, unsigned flags) override;
    void Visit(const char* name, float& value, unsigned flags) override;
    void Visit(const char* name, std::string& value, unsigned flags) override;
    void Visit(const char* name, glm::vec2& value, unsigned flags) override;
    void Visit(const char* name, glm::vec3& value, unsigned flags) override;
    void Visit(const char* name, glm::vec4& value, unsigned flags) override;
    void Visit(const char* name, glm::quat& value, unsigned flags) override;
    void VisitObject(const char* name, Ref<Object>& value, unsigned flags) override;
    void VisitComponent(const char* name, ComponentRefSlot& slot, unsigned flags) override;
    void VisitAsset(const char* name, AssetSlot& slot, unsigned flags) override;
    bool BeginStruct(const char* name, unsigned flags) override;
    void EndStruct() override;
    bool BeginList(const char* name, size_t& size, unsigned flags) override;
    void BeginElement(size_t index) override;
    void EndElement() override;
    void EndList() override;

private:
    // A frame's path is spelled out only for a message: one step from its parent, a field
    // name or a list index (no name and no index: the parent's own path).
    struct Frame {
        const nlohmann::json* node;
        const char* name;
        size_t index;
        bool element;
        size_t usedFrom;  // this frame's names in used_ start here
    };
    const nlohmann::json* Take(const char* name, unsigned flags);
    void Push(const nlohmann::json* node, const char* name, size_t index, bool element);
    void Pop();
    std::string FramePath() const;
    std::string PathOf(const char* name) const;
    void Fail(const char* name, const std::string& expected, const nlohmann::json* got);
    bool ReadFloats(const char* name, float* out, int count, const nlohmann::json& v);
    Object* Resolve(const char* name, const nlohmann::json& v, bool& ok);

    std::vector<Frame> stack_;
    // Field names read so far (the Values pass only), the frames' runs one after another:
    // names are the literals Fields passes, a handful per object, so a list beats a tree.
    std::vector<std::string_view> used_;
    std::string rootPath_;
    Pass pass_;
    Assets* assets_;
    ReferenceResolver resolve_;
    std::string file_;
    std::vector<std::string>* errors_;
    bool metReferences_ = false;
};

/// Writes fields to JSON: objects as scene paths, assets by name, lists as arrays.
class JsonDumpVisitor final : public FieldVisitor {
public:
    JsonDumpVisitor();
    /// The dumped object.
    const nlohmann::json& Result() const { return stack_.front(); }

    void Visit(const char* name, bool& value, unsigned flags) override;
    void Visit(const char* name, int& value, unsigned flags) override;
    void Visit(const char* name, float& value, unsigned flags) override;
    void Visit(const char* name, std::string& value, unsigned flags) override;
    void Visit(const char* name, glm::vec2& value, unsigned flags) override;
    void Visit(const char* name, glm::vec3& value, unsigned flags) override;
    void Visit(const char* name, glm::vec4& value, unsigned flags) override;
    void Visit(const char* name, glm::quat& value, unsigned flags) override;
    void VisitObject(const char* name, Ref<Object>& value, unsigned flags) override;
    void VisitComponent(const char* name, ComponentRefSlot& slot, unsigned flags) override;
    void VisitAsset(const char* name, AssetSlot& slot, unsigned flags) override;
    bool BeginStruct(const char* name, unsigned flags) override;
    void EndStruct() override;
    bool BeginList(const char* name, size_t& size, unsigned flags) override;
    void BeginElement(size_t index) override;
    void EndElement() override;
    void EndList() override;

private:
    void Put(const char* name, nlohmann::json value);
    std::vector<nlohmann::json> stack_;
    std::vector<std::string> names_;
};

/// Dumps one named field of a component ("coin", "dataGame.dataMaps"); null when absent.
nlohmann::json DumpField(class Component& component, const std::string& dottedName, bool& found);

}  // namespace hs
