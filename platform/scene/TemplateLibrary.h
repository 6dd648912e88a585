#pragma once

// Templates: object trees made again and again from a resource path ("Prefab/UIPrefab/Shop"), like
// a dialog or a list item. A template is found, case-blind, among
//   1. the templates registered in code (Register / RegisterBuilder), then
//   2. the built-in template assets: a file "<path>.template" in the data folder, a JSON object
//        { "name": "Shop", "active": true, "tags": ["UI"],
//          "position": [0, 0, 0], "scale": [1, 1, 1], "rotation": 0,
//          "components": [ { "type": "Label", "enabled": true, "props": { ... } } ],
//          "children": [ { ...the same shape... } ] }
//      every key optional except "name"; read once and kept.
// Instantiating builds the whole tree first (each component's Configure gets its "props"), then
// runs Awake and OnEnable in tree order when the new root is active in the hierarchy, so a
// component's Awake can look at its siblings and children. An unknown component type or a
// Configure that throws is reported, naming the object; the rest of the tree is still built.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Vec3.h"

namespace Platform {

class Runtime;
class SceneObject;

struct TemplateComponent {
    std::string mType;          // registered component name
    bool mEnabled = true;
    std::string mPropsJson;     // the "props" object as JSON text ("" = none)
};

struct TemplateNode {
    std::string mName;
    bool mActive = true;
    std::vector<std::string> mTags;
    Vec3 mPosition{};
    Vec3 mScale{1.0f, 1.0f, 1.0f};
    float mRotation = 0.0f;
    std::vector<TemplateComponent> mComponents;
    std::vector<TemplateNode> mChildren;
};

class TemplateLibrary {
public:
    using Builder = std::function<SceneObject*(Runtime&, SceneObject* parent)>;

    explicit TemplateLibrary(Runtime& runtime);

    void Register(std::string_view path, TemplateNode root);
    // A builder creates the tree itself (it must create the root under `parent`) and returns the root.
    void RegisterBuilder(std::string_view path, Builder builder);
    bool Exists(std::string_view path);

    // A new copy under `parent` (nullptr: a root object of the current scene); nullptr when no
    // template has this path (reported).
    SceneObject* Instantiate(std::string_view path, SceneObject* parent = nullptr);
    // Builds a tree from a node directly (used by scenes and tests).
    SceneObject* Instantiate(const TemplateNode& node, SceneObject* parent = nullptr);

    // Reads the JSON form above; nothing (and the reason in *error) when it is malformed.
    static std::optional<TemplateNode> Parse(std::string_view json, std::string* error = nullptr);
    // The JSON form of a live object tree (components by registered name, without props).
    static TemplateNode Capture(const SceneObject& object);

private:
    SceneObject* Build(const TemplateNode& node, SceneObject* parent);
    Runtime& mRuntime;
    std::map<std::string, TemplateNode, std::less<>> mNodes;      // key: lower-case path
    std::map<std::string, Builder, std::less<>> mBuilders;        // key: lower-case path
};

} // namespace Platform
