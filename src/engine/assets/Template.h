// Templates: UI trees described in JSON under assets/Prefab/… (format: assets/Prefab/README.md).
//
// TemplateCache::Load("Prefab/UI/Main/UIGamePanel") parses and validates the file once into
// a detached prototype tree (never part of the scene, never drawn) and caches it
// read-only. Instantiate builds a fresh copy in the scene. A malformed template fails as a
// whole with one message "<file>: <object path>: <field>: <problem>"; nothing is added to
// the scene and the failure is not cached (a fixed file loads on the next call).
//
// [SECTION] Components
// Every component a template can name ("components": {"Image": {...}}) is built by a
// factory of one table, the engine's own (Image, Text, Button, layout groups …; their
// readers are in TemplateComponents.cpp) and the game's alike. The parser is handed the
// table; a type the table lacks is "unknown component type".
//
// Adding a component (a skeleton, an advert overlay, a drop target …):
//   1. Write its reader with ComponentReader<C>, naming each field once with the code
//      that applies it. Fields are applied in file order; a field the reader does not
//      name is "unknown field"; Finish runs after the last field, before references
//      (paths of other objects) are resolved once the whole tree is built:
//
//        auto reader = engine::ComponentReader<DropTarget>()
//            .Field("accepts", &DropTarget::accepts)      // a member: type checked by its C++ type
//            .Field("highlight", [](DropTarget& c, const engine::TemplateField& f) {
//                f.Ref([&c](engine::GameObject* o) { return (c.highlight = o->GetComponent<engine::Image>()) !=
//                nullptr; });
//            });
//
//   2. Register it under its type name where its library is wired, before the first
//      template naming it loads: TemplateCache::RegisterComponent("DropTarget", reader.Build()).
//      An engine component goes into RegisterEngineComponents instead.
//   3. List its fields in assets/Prefab/README.md and add a malformed case to the template
//      tests (the error names the file, object path and field).
// A factory that needs more than fields in order (a component that takes none and may
// already be there, say) is a plain ComponentFactory working on TemplateFields.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace detail {
class TemplateParser;
}

struct TemplateResult {
    GameObject* object = nullptr;  // the new root, null on failure
    std::string error;             // empty on success
};

// One field of one component in a template, as a reader gets it. Every read checks the
// JSON type; a failure ends the whole template with
// "<file>: <object path>: components.<Type>.<field>: <problem>".
class TemplateField {
public:
    [[nodiscard]] const std::string& Name() const { return _name; }
    [[nodiscard]] const nlohmann::ordered_json& Value() const { return _value; }
    [[noreturn]] void Fail(const std::string& problem) const;

    [[nodiscard]] float AsNumber() const;
    [[nodiscard]] int AsInt() const;  // a number, truncated
    [[nodiscard]] bool AsBool() const;
    [[nodiscard]] std::string AsString() const;
    [[nodiscard]] Vec2 AsVec2() const;    // [x, y], or one number for both
    [[nodiscard]] Color AsColor() const;  // "#RRGGBB" or "#RRGGBBAA"
    // One of `names`; otherwise "unknown value "…" (expected one of a, b, c)".
    template <typename E>
    [[nodiscard]] E AsEnum(std::initializer_list<std::pair<const char*, E>> names) const {
        const std::string s = AsString();
        std::string all;
        for (const auto& [n, v] : names) {
            if (s == n) return v;
            all += all.empty() ? std::string(n) : ", " + std::string(n);
        }
        Fail("unknown value \"" + s + "\" (expected one of " + all + ")");
    }
    // Element `i` of an array value, reported under this field's name.
    [[nodiscard]] TemplateField Element(std::size_t i) const;
    [[nodiscard]] std::size_t ArraySize() const;  // 0 when the value is no array

    // The value is the path of another object, relative to the object carrying the
    // component. `apply` runs with that object once the whole tree is built; false means
    // the object lacks what the field needs.
    void Ref(std::function<bool(GameObject*)> apply) const;

private:
    friend class detail::TemplateParser;
    friend class TemplateFields;
    TemplateField(detail::TemplateParser& parser, GameObject& owner, const std::string& at, std::string name,
                  std::string path, const nlohmann::ordered_json& value)
        : _parser(parser), _owner(owner), _at(at), _name(std::move(name)), _path(std::move(path)), _value(value) {}

    detail::TemplateParser& _parser;
    GameObject& _owner;
    const std::string& _at;  // the object's path
    std::string _name;
    std::string _path;  // "components.<Type>.<name>"
    const nlohmann::ordered_json& _value;
};

// The fields of one component in a template (a JSON object), in file order.
class TemplateFields {
public:
    [[nodiscard]] bool Empty() const;
    // Fails at the component itself ("components.<Type>: <problem>").
    [[noreturn]] void Fail(const std::string& problem) const;
    void ForEach(const std::function<void(const TemplateField&)>& fn) const;

private:
    friend class detail::TemplateParser;
    TemplateFields(detail::TemplateParser& parser, GameObject& owner, const std::string& at, std::string path,
                   const nlohmann::ordered_json& fields)
        : _parser(parser), _owner(owner), _at(at), _path(std::move(path)), _fields(fields) {}

    detail::TemplateParser& _parser;
    GameObject& _owner;
    const std::string& _at;
    std::string _path;  // "components.<Type>"
    const nlohmann::ordered_json& _fields;
};

// Builds one component on `target` from its fields; fails through TemplateFields /
// TemplateField.
using ComponentFactory = std::function<void(GameObject& target, const TemplateFields& fields)>;

// The table of component types a template may name.
class ComponentTable {
public:
    void Add(const std::string& type, ComponentFactory factory) { _factories[type] = std::move(factory); }
    [[nodiscard]] const ComponentFactory* Find(const std::string& type) const {
        auto it = _factories.find(type);
        return it == _factories.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, ComponentFactory> _factories;
};

// The factory of a component C made from named fields (see the header comment). `Scratch`
// is state a reader keeps while one component's fields are read (a value applied in
// Finish, after the fields it depends on).
template <typename C, typename Scratch = std::monostate>
class ComponentReader {
public:
    using Apply = std::function<void(C&, Scratch&, const TemplateField&)>;

    ComponentReader& Field(std::string name, Apply apply) {
        _fields.emplace_back(std::move(name), std::move(apply));
        return *this;
    }
    ComponentReader& Field(std::string name, std::function<void(C&, const TemplateField&)> apply) {
        return Field(std::move(name),
                     [apply = std::move(apply)](C& c, Scratch&, const TemplateField& f) { apply(c, f); });
    }
    // A public member of C (or of a base) read by its type: bool, float, int, std::string,
    // Vec2 or Color.
    template <typename T, typename Base>
    requires std::is_base_of_v<Base, C> ComponentReader& Field(std::string name, T Base::*member) {
        return Field(std::move(name), [member](C& c, Scratch&, const TemplateField& f) { c.*member = Read<T>(f); });
    }
    // Runs on the new component before its first field (defaults that differ from C's own).
    ComponentReader& Defaults(std::function<void(C&)> defaults) {
        _defaults = std::move(defaults);
        return *this;
    }
    ComponentReader& Finish(std::function<void(C&, Scratch&)> finish) {
        _finish = std::move(finish);
        return *this;
    }

    [[nodiscard]] ComponentFactory Build() const {
        return [reader = *this](GameObject& target, const TemplateFields& fields) { reader.Make(target, fields); };
    }

private:
    template <typename T>
    static T Read(const TemplateField& f) {
        if constexpr (std::is_same_v<T, bool>) return f.AsBool();
        else if constexpr (std::is_same_v<T, float>) return f.AsNumber();
        else if constexpr (std::is_same_v<T, int>) return f.AsInt();
        else if constexpr (std::is_same_v<T, std::string>) return f.AsString();
        else if constexpr (std::is_same_v<T, Vec2>) return f.AsVec2();
        else if constexpr (std::is_same_v<T, Color>) return f.AsColor();
        else static_assert(sizeof(T) == 0, "read this field with a lambda");
    }

    void Make(GameObject& target, const TemplateFields& fields) const;

    std::vector<std::pair<std::string, Apply>> _fields;
    std::function<void(C&)> _defaults;
    std::function<void(C&, Scratch&)> _finish;
};

// The engine's own components (Image, Text, Button, Toggle, Slider, ScrollRect,
// InputField, Dropdown, Canvas, CanvasScaler, CanvasGroup, RectMask2D, Camera, the layout
// groups and ContentSizeFitter).
void RegisterEngineComponents(ComponentTable& table);

class TemplateCache {
public:
    // The prototype (read-only) or the error.
    [[nodiscard]] static const GameObject* Load(const std::string& resource, std::string* error = nullptr);
    // A new instance under `parent` (null: a scene root). Failure: error logged and returned.
    [[nodiscard]] static TemplateResult Instantiate(const std::string& resource, GameObject* parent = nullptr);
    // Parses `text` as if it were `fileName` (tests, tools). Not cached.
    [[nodiscard]] static TemplateResult InstantiateText(const std::string& text, const std::string& fileName,
                                                        GameObject* parent = nullptr);

    // Adds (or replaces) a component type in the table every template is read with.
    static void RegisterComponent(const std::string& type, ComponentFactory factory);
    static void Reset();  // forgets parsed templates (registered components stay)

private:
    // The engine's components, then whatever was registered; made on first use.
    static ComponentTable& Components();

    static inline std::map<std::string, std::shared_ptr<GameObject>> _cache;
};

// ---- template definitions ----

template <typename C, typename Scratch>
void ComponentReader<C, Scratch>::Make(GameObject& target, const TemplateFields& fields) const {
    C* component = target.AddComponent<C>();
    if (_defaults) _defaults(*component);
    Scratch scratch{};
    fields.ForEach([&](const TemplateField& field) {
        for (const auto& [name, apply] : _fields) {
            if (name == field.Name()) {
                apply(*component, scratch, field);
                return;
            }
        }
        field.Fail("unknown field");
    });
    if (_finish) _finish(*component, scratch);
}

}  // namespace engine
