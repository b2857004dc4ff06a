// Templates: UI trees described in JSON under assets/Prefab/… (format: assets/Prefab/README.md).
//
// TemplateCache::Load("Prefab/UI/Main/UIGamePanel") parses and validates the file once into
// a detached prototype tree (never part of the scene, never drawn) and caches it
// read-only. Instantiate builds a fresh copy in the scene. A malformed template fails as a
// whole with one message "<file>: <object path>: <field>: <problem>"; nothing is added to
// the scene and the failure is not cached (a fixed file loads on the next call).
//
// Game components can be made constructible from templates with RegisterComponent; the
// factory gets the component's JSON fields and returns an error text ("" on success).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class GameObject;

struct TemplateResult {
    GameObject* object = nullptr;  // the new root, null on failure
    std::string error;             // empty on success
};

class TemplateCache {
public:
    using Factory = std::function<std::string(GameObject& target, const nlohmann::ordered_json& fields)>;

    // The prototype (read-only) or the error.
    [[nodiscard]] static const GameObject* Load(const std::string& resource, std::string* error = nullptr);
    // A new instance under `parent` (null: a scene root). Failure: error logged and returned.
    [[nodiscard]] static TemplateResult Instantiate(const std::string& resource, GameObject* parent = nullptr);
    // Parses `text` as if it were `fileName` (tests, tools). Not cached.
    [[nodiscard]] static TemplateResult InstantiateText(const std::string& text, const std::string& fileName,
                                                        GameObject* parent = nullptr);

    static void RegisterComponent(const std::string& type, Factory factory);
    static void Reset();  // forgets parsed templates (registered factories stay)

private:
    static inline std::map<std::string, std::shared_ptr<GameObject>> _cache;
    static inline std::map<std::string, Factory> _factories;
};

}  // namespace engine
