/*
 * Turns template descriptions into live object trees. A path becomes a normalised key, which is
 * looked up among builders, then among stored nodes; failing both, the asset text is loaded,
 * parsed and stored for next time. A builder makes its own tree, while a node goes through Build,
 * which creates everything inactive, attaches and configures the components, and leaves the final
 * activation to Instantiate. That order matters: Configure has run across the whole tree before
 * the first Awake.
 */
#include "platform/scene/TemplateLibrary.h"

#include <nlohmann/json.hpp>

#include "platform/assets/AssetStore.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

namespace Platform {

namespace {

using Json = nlohmann::ordered_json;

// A path that can't be normalised gives an empty key, which Exists and Instantiate treat as
// matching nothing registered.
std::string KeyOf(std::string_view path) { return AssetStore::NormalisePath(path).value_or(std::string()); }

// A missing key gives the fallback, and a two-number array keeps the fallback's z: "scale": [2, 2]
// reads as (2, 2, 1), and "position": [5, 5] as (5, 5, 0). Any other shape throws.
Vec3 ReadVec(const Json& j, const char* key, Vec3 fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_array() || it->size() < 2 || it->size() > 3) {
        throw std::runtime_error(std::string("\"") + key + "\" must be an array of 2 or 3 numbers");
    }
    for (const auto& n : *it) {
        if (!n.is_number()) throw std::runtime_error(std::string("\"") + key + "\" must hold numbers");
    }
    Vec3 v = fallback;
    v.x = (*it)[0].get<float>();
    v.y = (*it)[1].get<float>();
    if (it->size() == 3) v.z = (*it)[2].get<float>();
    return v;
}

// Templates are data from files; a deeply nested one would recurse without end.
constexpr int MAX_TEMPLATE_DEPTH = 64;

// Errors are thrown from any level and turned into a message by Parse, so a single bad node
// rejects the whole template. Keys it doesn't know are ignored.
TemplateNode ReadNode(const Json& j, int depth) {
    // The root is depth 0, so a node at depth 64 is still accepted and one at 65 throws.
    if (depth > MAX_TEMPLATE_DEPTH) throw std::runtime_error("template nested too deeply");
    if (!j.is_object()) throw std::runtime_error("a template node must be an object");
    TemplateNode node;
    auto name = j.find("name");
    if (name == j.end() || !name->is_string()) throw std::runtime_error("a template node needs a text \"name\"");
    node.mName = name->get<std::string>();
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) throw std::runtime_error("\"active\" must be true or false");
        node.mActive = it->get<bool>();
    }
    if (auto it = j.find("tags"); it != j.end()) {
        if (!it->is_array()) throw std::runtime_error("\"tags\" must be an array of texts");
        for (const auto& t : *it) {
            if (!t.is_string()) throw std::runtime_error("\"tags\" must be an array of texts");
            node.mTags.push_back(t.get<std::string>());
        }
    }
    node.mPosition = ReadVec(j, "position", node.mPosition);
    node.mScale = ReadVec(j, "scale", Vec3{1.0f, 1.0f, 1.0f});
    if (auto it = j.find("rotation"); it != j.end()) {
        if (!it->is_number()) throw std::runtime_error("\"rotation\" must be a number");
        node.mRotation = it->get<float>();
    }
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) throw std::runtime_error("\"components\" must be an array");
        for (const auto& c : *it) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                throw std::runtime_error("a component needs a text \"type\"");
            }
            TemplateComponent tc;
            tc.mType = c["type"].get<std::string>();
            if (auto e = c.find("enabled"); e != c.end()) {
                if (!e->is_boolean()) throw std::runtime_error("\"enabled\" must be true or false");
                tc.mEnabled = e->get<bool>();
            }
            // Props are kept as text and parsed again for each instance in Build. Their shape
            // isn't checked here; that is left to the component's Configure.
            if (auto p = c.find("props"); p != c.end()) tc.mPropsJson = p->dump();
            node.mComponents.push_back(std::move(tc));
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw std::runtime_error("\"children\" must be an array");
        for (const auto& child : *it) node.mChildren.push_back(ReadNode(child, depth + 1));
    }
    return node;
}

} // namespace

TemplateLibrary::TemplateLibrary(Runtime& runtime) : mRuntime(runtime) {}

// Registering a key again replaces the earlier node, including one cached from a file. Trees
// already built from it don't change.
void TemplateLibrary::Register(std::string_view path, TemplateNode root) {
    mNodes[KeyOf(path)] = std::move(root);
}

// A builder takes precedence over a node stored under the same key.
void TemplateLibrary::RegisterBuilder(std::string_view path, Builder builder) {
    mBuilders[KeyOf(path)] = std::move(builder);
}

// Tells whether something is there, not whether it can be built: a template file with malformed
// JSON still counts.
bool TemplateLibrary::Exists(std::string_view path) {
    const std::string key = KeyOf(path);
    if (key.empty()) return false;
    return mBuilders.count(key) || mNodes.count(key) || mRuntime.Assets().Exists(path, AssetKind::Template);
}

std::optional<TemplateNode> TemplateLibrary::Parse(std::string_view json, std::string* error) {
    // With exceptions switched off, a syntax error comes back as a discarded value.
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return std::nullopt;
    }
    // Catches the errors thrown by ReadNode as well as those of the JSON library. The error text
    // is written on failure alone, so callers should test the result, not the text.
    try {
        return ReadNode(j, 0);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

SceneObject* TemplateLibrary::Instantiate(std::string_view path, SceneObject* parent) {
    const std::string key = KeyOf(path);
    if (auto b = mBuilders.find(key); !key.empty() && b != mBuilders.end()) {
        // Calling a copy keeps the running function alive if the builder registers a replacement
        // for its own path.
        Builder builder = b->second;
        // Stays null unless the builder returns, so a builder that fails inside Guard yields
        // nullptr.
        SceneObject* root = nullptr;
        mRuntime.Guard(parent, nullptr, "template " + std::string(path), [&] { root = builder(mRuntime, parent); });
        return root;
    }
    // An empty key skips the map and goes straight to the asset store, which gets the path as the
    // caller wrote it.
    auto it = key.empty() ? mNodes.end() : mNodes.find(key);
    if (it == mNodes.end()) {
        auto text = mRuntime.Assets().LoadTemplateText(path);
        if (!text) {
            mRuntime.ReportError(parent, nullptr, "Instantiate", "no template at \"" + std::string(path) + "\"");
            return nullptr;
        }
        std::string error;
        auto node = Parse(*text, &error);
        if (!node) {
            mRuntime.ReportError(parent, nullptr, "Instantiate",
                                 "template \"" + std::string(path) + "\" is malformed: " + error);
            return nullptr;
        }
        // Later calls find the parsed node and skip both loading and parsing. Failures aren't
        // stored, so a missing or malformed template is tried and reported again on each call.
        it = mNodes.emplace(key, std::move(*node)).first;
    }
    // Copy: building may register templates and move the map's nodes.
    const TemplateNode node = it->second;
    return Instantiate(node, parent);
}

// Build leaves the root inactive whatever the node says. An inactive node therefore returns a
// finished tree whose Awake waits for a later SetActive(true); under an inactive parent, Awake
// waits for that parent too.
SceneObject* TemplateLibrary::Instantiate(const TemplateNode& node, SceneObject* parent) {
    SceneObject* root = Build(node, parent);
    // The tree is whole: now the activation runs Awake and OnEnable in tree order.
    if (node.mActive) root->SetActive(true);
    return root;
}

// Works from the top down: the object exists under its parent before its components are attached,
// and its components before its children. At the time of a component's Configure, the object's
// children aren't there yet.
SceneObject* TemplateLibrary::Build(const TemplateNode& node, SceneObject* parent) {
    SceneObject* object = mRuntime.CreateObject(node.mName, parent);
    // Inactive while it is built, so that no callback runs on a half-built tree.
    object->mActiveSelf = false;
    // AddTag drops empty texts and duplicates from the template.
    for (const auto& tag : node.mTags) object->AddTag(tag);
    object->mLocalPosition = node.mPosition;
    object->mLocalScale = node.mScale;
    object->mLocalRotation = node.mRotation;
    for (const auto& tc : node.mComponents) {
        auto component = ComponentRegistry::Instance().Create(tc.mType);
        if (!component) {
            mRuntime.ReportError(object, nullptr, "Instantiate",
                                 "no component is registered as \"" + tc.mType + "\"");
            // The object stays and the loop goes on with its other components.
            continue;
        }
        Component* raw = component.get();
        // Set before activation, so a component disabled in the template gets Awake but no
        // OnEnable when the tree comes alive.
        raw->mEnabled = tc.mEnabled;
        // As the object is inactive, Attach records the component without calling Awake, which
        // leaves room for Configure to run first.
        object->Attach(std::move(component), typeid(*raw));
        if (!tc.mPropsJson.empty()) {
            // Parsing happens inside Guard together with the call, so a failure in either is
            // handled for this one component.
            mRuntime.Guard(object, raw, "Configure", [&] { raw->Configure(Json::parse(tc.mPropsJson)); });
        } else {
            // Configure is called even without props, with an empty object, so components can rely
            // on getting the call.
            mRuntime.Guard(object, raw, "Configure", [&] { raw->Configure(Json::object()); });
        }
    }
    for (const auto& child : node.mChildren) {
        SceneObject* c = Build(child, object);
        // Written directly, not through SetActive, because the parent is still inactive and there
        // is nothing to notify. A child marked inactive keeps its Awake pending when the root is
        // switched on.
        c->mActiveSelf = child.mActive;
    }
    return object;
}

// Copies the tree recursively, keeping component and sibling order; tags come out sorted, as the
// set holds them. Props stay empty, so a tree rebuilt from the result has its components
// configured with an empty object.
TemplateNode TemplateLibrary::Capture(const SceneObject& object) {
    TemplateNode node;
    node.mName = object.Name();
    node.mActive = object.ActiveSelf();
    node.mTags.assign(object.Tags().begin(), object.Tags().end());
    node.mPosition = object.LocalPosition();
    node.mScale = object.LocalScale();
    node.mRotation = object.LocalRotation();
    for (auto* c : object.Components()) node.mComponents.push_back(TemplateComponent{c->TypeName(), c->Enabled(), ""});
    for (auto* child : object.Children()) node.mChildren.push_back(Capture(*child));
    return node;
}

} // namespace Platform
