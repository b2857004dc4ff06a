/*
 * Builds GameObject trees from JSON text and keeps one parsed prototype per resource. Load finds
 * the file, ParseTemplate runs a TemplateParser over it, and Instantiate makes the caller's tree
 * from the cached prototype; InstantiateText does the same without the cache. Inside the parser,
 * BuildObject walks the objects and hands component fields to factories, which read them through
 * TemplateFields and TemplateField, so type checks and error paths stay in the parser. References
 * are queued and applied once the tree is complete. A failed check throws, and ParseTemplate turns
 * that into an error string.
 */
#include "engine/assets/Template.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/BoundedJson.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

// A separate type because its message already starts with the file name; ParseTemplate adds the
// name to other exceptions.
struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A reference waiting for the tree to be complete. Its strings are copies that outlast the field
// readers; owner is a plain pointer, so the object must stay alive until the loop in Parse has
// run.
struct PendingRef {
    GameObject* owner;
    std::string objectPath;
    std::string field;
    std::string path;
    std::function<bool(GameObject*)> apply;  // false: the target lacks what the field needs
};

}  // namespace

namespace detail {

// One template file's parse: objects, rectangles, then each component through the table;
// references are resolved after the whole tree is built.
class TemplateParser {
public:
    TemplateParser(const ComponentTable& components, std::string file)
        : _components(components), _file(std::move(file)) {}

    [[noreturn]] void Fail(const std::string& objectPath, const std::string& field, const std::string& what) const {
        throw TemplateError(_file + ": " + objectPath + ": " + field + ": " + what);
    }

    std::shared_ptr<GameObject> Parse(const std::string& text, const std::string& defaultName) {
        JsonReadError error;
        auto parsed = ParseBoundedJson<Json>(text, &error);
        if (!parsed)
            throw TemplateError(_file + ": line " + std::to_string(error.Line(text)) + ": " +
                                (error.tooDeep ? error.what : "not valid JSON"));
        const Json& j = *parsed;
        if (!j.is_object()) throw TemplateError(_file + ": the top level must be an object");
        auto root = std::make_shared<GameObject>(defaultName);
        // ReadRect dereferences rectTransform(), so it must exist before BuildObject runs;
        // children get theirs the same way.
        root->EnsureRectTransform();
        BuildObject(*root, j, "", true);
        // Paths are looked up from the owner, not the root. A missing object and an apply that
        // returns false are reported differently, but both end the parse.
        for (auto& r : _refs) {
            GameObject* target = r.owner->Find(r.path);
            if (!target) Fail(r.objectPath, r.field, "no object at \"" + r.path + "\"");
            if (!r.apply(target)) Fail(r.objectPath, r.field, "\"" + r.path + "\" lacks the needed component");
        }
        return root;
    }

    // ---- typed field readers ----
    float Num(const Json& j, const std::string& at, const std::string& field) const {
        if (!j.is_number()) Fail(at, field, "must be a number");
        return j.get<float>();
    }
    bool Bool(const Json& j, const std::string& at, const std::string& field) const {
        if (!j.is_boolean()) Fail(at, field, "must be true or false");
        return j.get<bool>();
    }
    std::string Str(const Json& j, const std::string& at, const std::string& field) const {
        if (!j.is_string()) Fail(at, field, "must be a string");
        return j.get<std::string>();
    }
    Vec2 V2(const Json& j, const std::string& at, const std::string& field) const {
        // One number sets both axes: 24 reads as [24, 24].
        if (j.is_number()) return {j.get<float>(), j.get<float>()};
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) Fail(at, field, "must be [x, y]");
        return {j[0].get<float>(), j[1].get<float>()};
    }
    Vec3 V3(const Json& j, const std::string& at, const std::string& field) const {
        // One number suits a scale, hence z = 1, while a two-element array leaves z at 0. ReadRect
        // corrects z where that default is wrong for the field.
        if (j.is_number()) return {j.get<float>(), j.get<float>(), 1};
        if (!j.is_array() || (j.size() != 2 && j.size() != 3)) Fail(at, field, "must be [x, y] or [x, y, z]");
        for (const auto& v : j)
            if (!v.is_number()) Fail(at, field, "must be [x, y] or [x, y, z]");
        return {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.f};
    }
    Color Col(const Json& j, const std::string& at, const std::string& field) const {
        std::string s = Str(j, at, field);
        // Borrows the rich text parser: the value is wrapped in a color tag and accepted when
        // exactly one run with the text "x" comes back. The length must also be 7 or 9 characters,
        // as in "#FF8800" and "#FF8800CC".
        auto runs = ParseRichText("<color=" + s + ">x</color>", Color::Clear());
        if (runs.size() != 1 || runs[0].text != "x" || (s.size() != 7 && s.size() != 9))
            Fail(at, field, "must be \"#RRGGBB\" or \"#RRGGBBAA\"");
        return runs[0].color;
    }
    // Calls `fn(key, value)` per field and rejects fields outside `known`.
    void Fields(const Json& obj, const std::string& at, const std::string& prefix,
                std::initializer_list<const char*> known,
                const std::function<void(const std::string&, const Json&)>& fn) const {
        if (!obj.is_object()) Fail(at, prefix, "must be an object");
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) Fail(at, prefix + "." + it.key(), "unknown field");
            fn(it.key(), it.value());
        }
    }

    void Ref(GameObject& owner, const std::string& at, const std::string& field, const Json& v,
             std::function<bool(GameObject*)> apply) {
        _refs.push_back({&owner, at, field, Str(v, at, field), std::move(apply)});
    }

private:
    // ---- objects ----
    void BuildObject(GameObject& o, const Json& j, const std::string& parentPath, bool isRoot) {
        std::string at = parentPath;
        if (j.contains("name")) {
            if (!j["name"].is_string() || j["name"].get<std::string>().empty())
                Fail(parentPath.empty() ? o.Name() : parentPath + "/?", "name", "must be a non-empty string");
            o.SetName(j["name"].get<std::string>());
        } else if (!isRoot) {
            Fail(parentPath + "/?", "name", "missing");
        }
        if (o.Name().find('/') != std::string::npos)
            Fail(parentPath + "/" + o.Name(), "name", "must not contain \"/\"");
        at = parentPath.empty() ? o.Name() : parentPath + "/" + o.Name();
        // Json is an ordered type, so fields take effect in file order. The name is handled before
        // the loop, wherever it stands, because error messages need the path.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const Json& v = it.value();
            if (k == "name") continue;
            if (k == "active") o.SetActive(Bool(v, at, k));
            else if (k == "tag") o.SetTag(Str(v, at, k));
            else if (k == "rect") ReadRect(*o.rectTransform(), v, at);
            else if (k == "components") ReadComponents(o, v, at);
            else if (k == "children") {
                if (!v.is_array()) Fail(at, k, "must be an array of objects");
                for (const auto& c : v) {
                    if (!c.is_object()) Fail(at, k, "must be an array of objects");
                    auto child = std::make_shared<GameObject>("");
                    child->EnsureRectTransform();
                    // The child is complete, with its own children, before it is attached. The
                    // local shared_ptr ends with the iteration, so the tree has to hold the child
                    // after SetParent.
                    BuildObject(*child, c, at, false);
                    child->SetParent(&o, false);
                }
            } else {
                Fail(at, k, "unknown field");
            }
        }
    }

    void ReadRect(RectTransform& rt, const Json& j, const std::string& at) {
        // The empty callback makes this a check for unknown names and nothing more. The values are
        // then read in a fixed order, not file order: anchorMin and anchorMax can override the
        // "anchor" preset, and the offsets are applied after size and pos.
        Fields(
            j, at, "rect",
            {"anchor", "anchorMin", "anchorMax", "pivot", "pos", "size", "offsetMin", "offsetMax", "scale", "rotation"},
            [](const std::string&, const Json&) {});
        if (j.contains("anchor")) {
            const Json& a = j["anchor"];
            Vec2 mn, mx;
            // An array is a point: both corners get it, so no axis stretches. A bare number, which
            // V2 would accept, goes to Str instead and is refused.
            if (a.is_array()) mn = mx = V2(a, at, "rect.anchor");
            else {
                static const std::pair<const char*, std::pair<Vec2, Vec2>> names[] = {
                    {"center", {{.5f, .5f}, {.5f, .5f}}},    {"top", {{.5f, 1}, {.5f, 1}}},
                    {"bottom", {{.5f, 0}, {.5f, 0}}},        {"left", {{0, .5f}, {0, .5f}}},
                    {"right", {{1, .5f}, {1, .5f}}},         {"topLeft", {{0, 1}, {0, 1}}},
                    {"topRight", {{1, 1}, {1, 1}}},          {"bottomLeft", {{0, 0}, {0, 0}}},
                    {"bottomRight", {{1, 0}, {1, 0}}},       {"stretch", {{0, 0}, {1, 1}}},
                    {"stretchTop", {{0, 1}, {1, 1}}},        {"stretchMiddle", {{0, .5f}, {1, .5f}}},
                    {"stretchBottom", {{0, 0}, {1, 0}}},     {"stretchLeft", {{0, 0}, {0, 1}}},
                    {"stretchCenter", {{.5f, 0}, {.5f, 1}}}, {"stretchRight", {{1, 0}, {1, 1}}}};
                std::string s = Str(a, at, "rect.anchor");
                bool found = false;
                for (const auto& [n, v] : names)
                    if (s == n) {
                        mn = v.first;
                        mx = v.second;
                        found = true;
                    }
                if (!found) Fail(at, "rect.anchor", "unknown anchor \"" + s + "\"");
            }
            rt.SetAnchors(mn, mx);
            // A stretched axis defaults to no size delta (fills its parent).
            Vec2 sd = rt.SizeDelta();
            // For "stretchTop" the corners are (0, 1) and (1, 1): x differs, so the width delta
            // becomes 0; y is equal, so the height delta is kept. A "size" field replaces both
            // later. Anchors set through anchorMin and anchorMax do not get this default.
            if (mn.x != mx.x) sd.x = 0;
            if (mn.y != mx.y) sd.y = 0;
            rt.SetSizeDelta(sd);
        }
        if (j.contains("anchorMin")) rt.SetAnchorMin(V2(j["anchorMin"], at, "rect.anchorMin"));
        if (j.contains("anchorMax")) rt.SetAnchorMax(V2(j["anchorMax"], at, "rect.anchorMax"));
        if (j.contains("pivot")) rt.SetPivot(V2(j["pivot"], at, "rect.pivot"));
        if (j.contains("size")) rt.SetSizeDelta(V2(j["size"], at, "rect.size"));
        if (j.contains("pos")) {
            Vec3 p = V3(j["pos"], at, "rect.pos");
            // V3 turns 5 into (5, 5, 1); a position needs z = 0.
            if (j["pos"].is_number()) p.z = 0;
            rt.SetAnchoredPosition3D(p);
        }
        if (j.contains("offsetMin")) rt.SetOffsetMin(V2(j["offsetMin"], at, "rect.offsetMin"));
        if (j.contains("offsetMax")) rt.SetOffsetMax(V2(j["offsetMax"], at, "rect.offsetMax"));
        if (j.contains("scale")) {
            Vec3 s = V3(j["scale"], at, "rect.scale");
            // V3 gives [2, 2] a z of 0, which would flatten the object in depth; a scale needs 1.
            if (j["scale"].is_array() && j["scale"].size() == 2) s.z = 1;
            rt.SetLocalScale(s);
        }
        if (j.contains("rotation")) rt.SetLocalEulerAngles({0, 0, Num(j["rotation"], at, "rect.rotation")});
    }

    void ReadComponents(GameObject& o, const Json& comps, const std::string& at) {
        if (!comps.is_object()) Fail(at, "components", "must be an object of type → fields");
        for (auto it = comps.begin(); it != comps.end(); ++it) {
            const std::string& type = it.key();
            const std::string path = "components." + type;
            const ComponentFactory* factory = _components.Find(type);
            if (!factory) Fail(at, path, "unknown component type");
            if (!it.value().is_object()) Fail(at, path, "must be an object");
            (*factory)(o, TemplateFields(*this, o, at, path, it.value()));
        }
    }

    const ComponentTable& _components;
    std::string _file;
    std::vector<PendingRef> _refs;
};

}  // namespace detail

// ---- the reader's view of a component ----

void TemplateField::Fail(const std::string& problem) const { _parser.Fail(_at, _path, problem); }
float TemplateField::AsNumber() const { return _parser.Num(_value, _at, _path); }
// Goes through float and drops the fraction: 2.9 gives 2 and -2.9 gives -2. Whole numbers are
// exact up to 16777216.
int TemplateField::AsInt() const { return static_cast<int>(AsNumber()); }
bool TemplateField::AsBool() const { return _parser.Bool(_value, _at, _path); }
std::string TemplateField::AsString() const { return _parser.Str(_value, _at, _path); }
Vec2 TemplateField::AsVec2() const { return _parser.V2(_value, _at, _path); }
Color TemplateField::AsColor() const { return _parser.Col(_value, _at, _path); }
// An element keeps the array's path, so errors name the field, not the index. An index out of
// range makes at() throw, which ParseTemplate catches.
TemplateField TemplateField::Element(std::size_t i) const {
    return TemplateField(_parser, _owner, _at, _name, _path, _value.at(i));
}
// A value that is not an array counts as 0 elements, so a loop over it does nothing; a reader that
// insists on an array has to call Fail itself.
std::size_t TemplateField::ArraySize() const { return _value.is_array() ? _value.size() : 0; }
void TemplateField::Ref(std::function<bool(GameObject*)> apply) const {
    _parser.Ref(_owner, _at, _path, _value, std::move(apply));
}

bool TemplateFields::Empty() const { return _fields.empty(); }
void TemplateFields::Fail(const std::string& problem) const { _parser.Fail(_at, _path, problem); }
void TemplateFields::ForEach(const std::function<void(const TemplateField&)>& fn) const {
    for (auto it = _fields.begin(); it != _fields.end(); ++it)
        fn(TemplateField(_parser, _owner, _at, it.key(), _path + "." + it.key(), it.value()));
}

namespace {

// Drops folders only: "UI/Shop/Panel" gives "Panel", and an extension stays. The result becomes
// the default root name, which may not contain a slash.
std::string StemOf(const std::string& resource) {
    size_t slash = resource.rfind('/');
    return slash == std::string::npos ? resource : resource.substr(slash + 1);
}

// The border between exceptions and error strings: what the parser or a component factory throws
// as a std::exception ends here. The half-built tree is freed as the stack unwinds, and error is
// set beside the null result.
std::shared_ptr<GameObject> ParseTemplate(const std::string& text, const std::string& file, const std::string& name,
                                          const ComponentTable& components, std::string& error) {
    try {
        detail::TemplateParser p(components, file);
        return p.Parse(text, name);
    } catch (const TemplateError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
    }
    return nullptr;
}

}  // namespace

// Built on first use, so the engine's own components are in the table before RegisterComponent
// adds to it, whatever the order of static initialization.
ComponentTable& TemplateCache::Components() {
    static ComponentTable table = [] {
        ComponentTable engineComponents;
        RegisterEngineComponents(engineComponents);
        return engineComponents;
    }();
    return table;
}

// Register before loading: a template that failed on an unknown type is tried again, but a cached
// one is not parsed again with the new factory.
void TemplateCache::RegisterComponent(const std::string& type, ComponentFactory factory) {
    Components().Add(type, std::move(factory));
}

// Returns the shared prototype, owned by the cache and valid until Reset. A failure is not cached,
// so the next call looks for the file again; it is passed out through error, and logging is left
// to Instantiate.
const GameObject* TemplateCache::Load(const std::string& resource, std::string* error) {
    auto it = _cache.find(resource);
    if (it != _cache.end()) return it->second.get();
    std::string err;
    auto file = Resources::FindFile(resource, {".json"});
    std::shared_ptr<GameObject> proto;
    if (!file) {
        err = "Template \"" + resource + "\": not found";
    } else if (auto text = ReadFileText(*file); !text) {
        err = *file + ": cannot be read";
    } else {
        proto = ParseTemplate(*text, *file, StemOf(resource), Components(), err);
    }
    if (!proto) {
        if (error) *error = err;
        return nullptr;
    }
    _cache[resource] = proto;
    return proto.get();
}

TemplateResult TemplateCache::Instantiate(const std::string& resource, GameObject* parent) {
    std::string err;
    const GameObject* proto = Load(resource, &err);
    if (!proto) {
        Log::Error(err);
        return {nullptr, err};
    }
    return {GameObject::Instantiate(*proto, parent), ""};
}

// fileName is not opened: it serves in messages and, without its folders, as the default root
// name. The text is parsed on each call, and the prototype is released on return.
TemplateResult TemplateCache::InstantiateText(const std::string& text, const std::string& fileName,
                                              GameObject* parent) {
    std::string err;
    auto proto = ParseTemplate(text, fileName, StemOf(fileName), Components(), err);
    if (!proto) {
        Log::Error(err);
        return {nullptr, err};
    }
    return {GameObject::Instantiate(*proto, parent), ""};
}

// Frees the prototypes but keeps the component table, so registered types survive.
void TemplateCache::Reset() { _cache.clear(); }

}  // namespace engine
