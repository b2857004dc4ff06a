#include "engine/assets/Template.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/BoundedJson.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PendingRef {
    GameObject* owner;
    std::string objectPath;
    std::string field;
    std::string path;
    std::function<bool(GameObject*)> apply;  // false: the target lacks what the field needs
};

class Parser {
public:
    explicit Parser(std::string file) : _file(std::move(file)) {}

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
        root->EnsureRectTransform();
        BuildObject(*root, j, "", true);
        for (auto& r : _refs) {
            GameObject* target = r.owner->Find(r.path);
            if (!target) Fail(r.objectPath, r.field, "no object at \"" + r.path + "\"");
            if (!r.apply(target)) Fail(r.objectPath, r.field, "\"" + r.path + "\" lacks the needed component");
        }
        return root;
    }

private:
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
        if (j.is_number()) return {j.get<float>(), j.get<float>()};
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) Fail(at, field, "must be [x, y]");
        return {j[0].get<float>(), j[1].get<float>()};
    }
    Vec3 V3(const Json& j, const std::string& at, const std::string& field) const {
        if (j.is_number()) return {j.get<float>(), j.get<float>(), 1};
        if (!j.is_array() || (j.size() != 2 && j.size() != 3)) Fail(at, field, "must be [x, y] or [x, y, z]");
        for (const auto& v : j)
            if (!v.is_number()) Fail(at, field, "must be [x, y] or [x, y, z]");
        return {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.f};
    }
    Color Col(const Json& j, const std::string& at, const std::string& field) const {
        std::string s = Str(j, at, field);
        auto runs = ParseRichText("<color=" + s + ">x</color>", Color::Clear());
        if (runs.size() != 1 || runs[0].text != "x" || (s.size() != 7 && s.size() != 9))
            Fail(at, field, "must be \"#RRGGBB\" or \"#RRGGBBAA\"");
        return runs[0].color;
    }
    template <typename E>
    E Enum(const Json& j, const std::string& at, const std::string& field,
           std::initializer_list<std::pair<const char*, E>> names) const {
        std::string s = Str(j, at, field);
        std::string all;
        for (const auto& [n, v] : names) {
            if (s == n) return v;
            all += all.empty() ? std::string(n) : ", " + std::string(n);
        }
        Fail(at, field, "unknown value \"" + s + "\" (expected one of " + all + ")");
    }
    TextAlign Align(const Json& j, const std::string& at, const std::string& field) const {
        return Enum<TextAlign>(j, at, field,
                               {{"upperLeft", TextAlign::UpperLeft}, {"upperCenter", TextAlign::UpperCenter},
                                {"upperRight", TextAlign::UpperRight}, {"middleLeft", TextAlign::MiddleLeft},
                                {"middleCenter", TextAlign::MiddleCenter}, {"center", TextAlign::MiddleCenter},
                                {"middleRight", TextAlign::MiddleRight}, {"lowerLeft", TextAlign::LowerLeft},
                                {"lowerCenter", TextAlign::LowerCenter}, {"lowerRight", TextAlign::LowerRight}});
    }
    Padding Pad(const Json& j, const std::string& at, const std::string& field) const {
        if (j.is_number()) {
            float v = j.get<float>();
            return {v, v, v, v};
        }
        if (!j.is_array() || j.size() != 4) Fail(at, field, "must be a number or [left, right, top, bottom]");
        for (const auto& v : j)
            if (!v.is_number()) Fail(at, field, "must be a number or [left, right, top, bottom]");
        return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
    }

    // Calls `fn(key, value)` per field and rejects fields outside `known`.
    void Fields(const Json& obj, const std::string& at, const std::string& prefix,
                std::initializer_list<const char*> known, const std::function<void(const std::string&, const Json&)>& fn) const {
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
        if (o.Name().find('/') != std::string::npos) Fail(parentPath + "/" + o.Name(), "name", "must not contain \"/\"");
        at = parentPath.empty() ? o.Name() : parentPath + "/" + o.Name();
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
                    BuildObject(*child, c, at, false);
                    child->SetParent(&o, false);
                }
            } else {
                Fail(at, k, "unknown field");
            }
        }
    }

    void ReadRect(RectTransform& rt, const Json& j, const std::string& at) {
        Fields(j, at, "rect", {"anchor", "anchorMin", "anchorMax", "pivot", "pos", "size", "offsetMin", "offsetMax", "scale", "rotation"},
               [](const std::string&, const Json&) {});
        if (j.contains("anchor")) {
            const Json& a = j["anchor"];
            Vec2 mn, mx;
            if (a.is_array()) mn = mx = V2(a, at, "rect.anchor");
            else {
                static const std::pair<const char*, std::pair<Vec2, Vec2>> names[] = {
                    {"center", {{.5f, .5f}, {.5f, .5f}}}, {"top", {{.5f, 1}, {.5f, 1}}}, {"bottom", {{.5f, 0}, {.5f, 0}}},
                    {"left", {{0, .5f}, {0, .5f}}}, {"right", {{1, .5f}, {1, .5f}}}, {"topLeft", {{0, 1}, {0, 1}}},
                    {"topRight", {{1, 1}, {1, 1}}}, {"bottomLeft", {{0, 0}, {0, 0}}}, {"bottomRight", {{1, 0}, {1, 0}}},
                    {"stretch", {{0, 0}, {1, 1}}}, {"stretchTop", {{0, 1}, {1, 1}}}, {"stretchMiddle", {{0, .5f}, {1, .5f}}},
                    {"stretchBottom", {{0, 0}, {1, 0}}}, {"stretchLeft", {{0, 0}, {0, 1}}},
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
            if (j["pos"].is_number()) p.z = 0;
            rt.SetAnchoredPosition3D(p);
        }
        if (j.contains("offsetMin")) rt.SetOffsetMin(V2(j["offsetMin"], at, "rect.offsetMin"));
        if (j.contains("offsetMax")) rt.SetOffsetMax(V2(j["offsetMax"], at, "rect.offsetMax"));
        if (j.contains("scale")) {
            Vec3 s = V3(j["scale"], at, "rect.scale");
            if (j["scale"].is_array() && j["scale"].size() == 2) s.z = 1;
            rt.SetLocalScale(s);
        }
        if (j.contains("rotation")) rt.SetLocalEulerAngles({0, 0, Num(j["rotation"], at, "rect.rotation")});
    }

    void ReadSelectable(Selectable& s, const std::string& k, const Json& v, const std::string& at, const std::string& f,
                        GameObject& o) {
        if (k == "interactable") s.SetInteractable(Bool(v, at, f));
        else if (k == "transition")
            s.transition = Enum<Selectable::Transition>(v, at, f, {{"none", Selectable::Transition::None},
                                                                   {"colorTint", Selectable::Transition::ColorTint}});
        else if (k == "target")
            Ref(o, at, f, v, [&s](GameObject* t) { return (s.targetGraphic = t->GetComponent<Graphic>()) != nullptr; });
        else if (k == "enabled") s.SetEnabled(Bool(v, at, f));
    }

    void ReadComponents(GameObject& o, const Json& comps, const std::string& at) {
        if (!comps.is_object()) Fail(at, "components", "must be an object of type → fields");
        for (auto it = comps.begin(); it != comps.end(); ++it) {
            const std::string type = it.key();
            const Json& fields = it.value();
            const std::string pre = "components." + type;
            auto field = [&](const std::string& k) { return pre + "." + k; };
            if (type == "Image") {
                auto* c = o.AddComponent<Image>();
                bool native = false;
                Fields(fields, at, pre, {"sprite", "color", "raycastTarget", "type", "fillMethod", "fillAmount", "fillOrigin",
                                         "preserveAspect", "nativeSize", "enabled", "pixelsPerUnitMultiplier"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "sprite") c->SetSprite(Str(v, at, field(k)));
                           else if (k == "color") c->color = Col(v, at, field(k));
                           else if (k == "raycastTarget") c->raycastTarget = Bool(v, at, field(k));
                           else if (k == "type")
                               c->type = Enum<ImageType>(v, at, field(k), {{"simple", ImageType::Simple}, {"sliced", ImageType::Sliced},
                                                                           {"filled", ImageType::Filled}});
                           else if (k == "fillMethod")
                               c->fillMethod = Enum<FillMethod>(v, at, field(k), {{"horizontal", FillMethod::Horizontal},
                                                                                  {"vertical", FillMethod::Vertical},
                                                                                  {"radial360", FillMethod::Radial360}});
                           else if (k == "fillAmount") c->SetFillAmount(Num(v, at, field(k)));
                           else if (k == "fillOrigin") c->fillOrigin = Bool(v, at, field(k));
                           else if (k == "preserveAspect") c->preserveAspect = Bool(v, at, field(k));
                           else if (k == "nativeSize") native = Bool(v, at, field(k));
                           else if (k == "enabled") c->SetEnabled(Bool(v, at, field(k)));
                           else if (k == "pixelsPerUnitMultiplier") c->pixelsPerUnitMultiplier = Num(v, at, field(k));
                       });
                if (native) c->SetNativeSize();
            } else if (type == "RawImage") {
                auto* c = o.AddComponent<RawImage>();
                Fields(fields, at, pre, {"texture", "color", "raycastTarget", "uvRect", "enabled"}, [&](const std::string& k, const Json& v) {
                    if (k == "texture") c->SetTexture(Str(v, at, field(k)));
                    else if (k == "color") c->color = Col(v, at, field(k));
                    else if (k == "raycastTarget") c->raycastTarget = Bool(v, at, field(k));
                    else if (k == "enabled") c->SetEnabled(Bool(v, at, field(k)));
                    else if (k == "uvRect") {
                        if (!v.is_array() || v.size() != 4) Fail(at, field(k), "must be [x, y, w, h]");
                        c->uvRect = {Num(v[0], at, field(k)), Num(v[1], at, field(k)), Num(v[2], at, field(k)), Num(v[3], at, field(k))};
                    }
                });
            } else if (type == "Text") {
                auto* c = o.AddComponent<Text>();
                Fields(fields, at, pre, {"text", "font", "size", "color", "align", "wrap", "verticalOverflow", "lineSpacing",
                                         "richText", "outlineColor", "outlineWidth", "raycastTarget", "enabled"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "text") c->SetText(Str(v, at, field(k)));
                           else if (k == "font") c->SetFont(Str(v, at, field(k)));
                           else if (k == "size") c->fontSize = Num(v, at, field(k));
                           else if (k == "color") c->color = Col(v, at, field(k));
                           else if (k == "align") c->alignment = Align(v, at, field(k));
                           else if (k == "wrap")
                               c->horizontalOverflow = Bool(v, at, field(k)) ? Text::HorizontalOverflow::Wrap : Text::HorizontalOverflow::Overflow;
                           else if (k == "verticalOverflow")
                               c->verticalOverflow = Bool(v, at, field(k)) ? Text::VerticalOverflow::Overflow : Text::VerticalOverflow::Truncate;
                           else if (k == "lineSpacing") c->lineSpacing = Num(v, at, field(k));
                           else if (k == "richText") c->supportRichText = Bool(v, at, field(k));
                           else if (k == "outlineColor") c->outlineColor = Col(v, at, field(k));
                           else if (k == "outlineWidth") c->outlineWidth = Num(v, at, field(k));
                           else if (k == "raycastTarget") c->raycastTarget = Bool(v, at, field(k));
                           else if (k == "enabled") c->SetEnabled(Bool(v, at, field(k)));
                       });
            } else if (type == "Button") {
                auto* c = o.AddComponent<Button>();
                Fields(fields, at, pre, {"interactable", "transition", "target", "enabled"},
                       [&](const std::string& k, const Json& v) { ReadSelectable(*c, k, v, at, field(k), o); });
            } else if (type == "Toggle") {
                auto* c = o.AddComponent<Toggle>();
                Fields(fields, at, pre, {"interactable", "transition", "target", "enabled", "isOn", "graphic"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "isOn") c->SetIsOnWithoutNotify(Bool(v, at, field(k)));
                           else if (k == "graphic")
                               Ref(o, at, field(k), v, [c](GameObject* t) {
                                   c->graphic = t->GetComponent<Graphic>();
                                   c->SetIsOnWithoutNotify(c->IsOn());
                                   return c->graphic != nullptr;
                               });
                           else ReadSelectable(*c, k, v, at, field(k), o);
                       });
            } else if (type == "Slider") {
                auto* c = o.AddComponent<Slider>();
                float value = 0;
                bool hasValue = false;
                Fields(fields, at, pre, {"interactable", "transition", "target", "enabled", "min", "max", "value", "wholeNumbers",
                                         "direction", "fill", "handle"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "min") c->minValue = Num(v, at, field(k));
                           else if (k == "max") c->maxValue = Num(v, at, field(k));
                           else if (k == "value") value = Num(v, at, field(k)), hasValue = true;
                           else if (k == "wholeNumbers") c->wholeNumbers = Bool(v, at, field(k));
                           else if (k == "direction")
                               c->direction = Enum<Slider::Direction>(v, at, field(k), {{"leftToRight", Slider::Direction::LeftToRight},
                                                                                        {"bottomToTop", Slider::Direction::BottomToTop}});
                           else if (k == "fill")
                               Ref(o, at, field(k), v, [c](GameObject* t) {
                                   c->fillRect = t->rectTransform();
                                   c->SetValueWithoutNotify(c->Value());
                                   return true;
                               });
                           else if (k == "handle")
                               Ref(o, at, field(k), v, [c](GameObject* t) {
                                   c->handleRect = t->rectTransform();
                                   c->SetValueWithoutNotify(c->Value());
                                   return true;
                               });
                           else ReadSelectable(*c, k, v, at, field(k), o);
                       });
                c->SetValueWithoutNotify(hasValue ? value : c->minValue);
            } else if (type == "ScrollRect") {
                auto* c = o.AddComponent<ScrollRect>();
                Fields(fields, at, pre, {"content", "viewport", "vertical", "horizontal", "movement", "inertia", "decelerationRate",
                                         "elasticity", "enabled"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "content") Ref(o, at, field(k), v, [c](GameObject* t) { return (c->content = t->rectTransform()) != nullptr; });
                           else if (k == "viewport")
                               Ref(o, at, field(k), v, [c](GameObject* t) { return (c->viewport = t->rectTransform()) != nullptr; });
                           else if (k == "vertical") c->vertical = Bool(v, at, field(k));
                           else if (k == "horizontal") c->horizontal = Bool(v, at, field(k));
                           else if (k == "movement")
                               c->movementType = Enum<ScrollRect::MovementType>(v, at, field(k), {{"elastic", ScrollRect::MovementType::Elastic},
                                                                                               {"clamped", ScrollRect::MovementType::Clamped},
                                                                                               {"unrestricted", ScrollRect::MovementType::Unrestricted}});
                           else if (k == "inertia") c->inertia = Bool(v, at, field(k));
                           else if (k == "decelerationRate") c->decelerationRate = Num(v, at, field(k));
                           else if (k == "elasticity") c->elasticity = Num(v, at, field(k));
                           else if (k == "enabled") c->SetEnabled(Bool(v, at, field(k)));
                       });
            } else if (type == "InputField") {
                auto* c = o.AddComponent<InputField>();
                Fields(fields, at, pre, {"interactable", "transition", "target", "enabled", "text", "textComponent", "placeholder",
                                         "characterLimit"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "text") c->SetTextWithoutNotify(Str(v, at, field(k)));
                           else if (k == "textComponent")
                               Ref(o, at, field(k), v, [c](GameObject* t) { return (c->textComponent = t->GetComponent<Text>()) != nullptr; });
                           else if (k == "placeholder")
                               Ref(o, at, field(k), v, [c](GameObject* t) { return (c->placeholder = t->GetComponent<Graphic>()) != nullptr; });
                           else if (k == "characterLimit") c->characterLimit = static_cast<int>(Num(v, at, field(k)));
                           else ReadSelectable(*c, k, v, at, field(k), o);
                       });
            } else if (type == "Dropdown") {
                auto* c = o.AddComponent<Dropdown>();
                Fields(fields, at, pre, {"interactable", "transition", "target", "enabled", "options", "value", "caption", "itemHeight"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "options") {
                               if (!v.is_array()) Fail(at, field(k), "must be an array of strings");
                               for (const auto& s : v) c->options.push_back(Str(s, at, field(k)));
                           } else if (k == "value") c->SetValueWithoutNotify(static_cast<int>(Num(v, at, field(k))));
                           else if (k == "caption")
                               Ref(o, at, field(k), v, [c](GameObject* t) {
                                   c->captionText = t->GetComponent<Text>();
                                   c->RefreshShownValue();
                                   return c->captionText != nullptr;
                               });
                           else if (k == "itemHeight") c->itemHeight = Num(v, at, field(k));
                           else ReadSelectable(*c, k, v, at, field(k), o);
                       });
                c->SetValueWithoutNotify(c->Value());
            } else if (type == "Canvas") {
                auto* c = o.AddComponent<Canvas>();
                Fields(fields, at, pre, {"overrideSorting", "sortingOrder", "pixelPerfect"}, [&](const std::string& k, const Json& v) {
                    if (k == "overrideSorting") c->overrideSorting = Bool(v, at, field(k));
                    else if (k == "sortingOrder") c->sortingOrder = static_cast<int>(Num(v, at, field(k)));
                    else if (k == "pixelPerfect") c->pixelPerfect = Bool(v, at, field(k));
                });
            } else if (type == "CanvasScaler") {
                auto* c = o.AddComponent<CanvasScaler>();
                Fields(fields, at, pre, {"referenceResolution", "match", "screenMatchMode", "constantScale"}, [&](const std::string& k, const Json& v) {
                    if (k == "referenceResolution") {
                        c->referenceResolution = V2(v, at, field(k));
                        if (c->referenceResolution.x <= 0 || c->referenceResolution.y <= 0) Fail(at, field(k), "must be positive");
                    } else if (k == "match") c->matchWidthOrHeight = Num(v, at, field(k));
                    else if (k == "screenMatchMode")
                        c->screenMatchMode = Enum<CanvasScaler::ScreenMatchMode>(
                            v, at, field(k), {{"expand", CanvasScaler::ScreenMatchMode::Expand}, {"shrink", CanvasScaler::ScreenMatchMode::Shrink},
                                              {"matchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight}});
                    else if (k == "constantScale") {
                        c->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
                        c->scaleFactor = Num(v, at, field(k));
                    }
                });
            } else if (type == "CanvasGroup") {
                auto* c = o.AddComponent<CanvasGroup>();
                Fields(fields, at, pre, {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"}, [&](const std::string& k, const Json& v) {
                    if (k == "alpha") c->alpha = Num(v, at, field(k));
                    else if (k == "interactable") c->interactable = Bool(v, at, field(k));
                    else if (k == "blocksRaycasts") c->blocksRaycasts = Bool(v, at, field(k));
                    else if (k == "ignoreParentGroups") c->ignoreParentGroups = Bool(v, at, field(k));
                });
            } else if (type == "RectMask2D") {
                o.AddComponent<RectMask2D>();
                Fields(fields, at, pre, {}, [](const std::string&, const Json&) {});
            } else if (type == "Camera") {
                o.AddComponent<Camera>();
                Fields(fields, at, pre, {}, [](const std::string&, const Json&) {});
            } else if (type == "VerticalLayoutGroup" || type == "HorizontalLayoutGroup") {
                VerticalLayoutGroup* c = type == "VerticalLayoutGroup" ? o.AddComponent<VerticalLayoutGroup>()
                                                                       : o.AddComponent<HorizontalLayoutGroup>();
                Fields(fields, at, pre, {"spacing", "padding", "childAlignment", "childControlWidth", "childControlHeight",
                                         "childForceExpandWidth", "childForceExpandHeight"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "spacing") c->spacing = Num(v, at, field(k));
                           else if (k == "padding") c->padding = Pad(v, at, field(k));
                           else if (k == "childAlignment") c->childAlignment = Align(v, at, field(k));
                           else if (k == "childControlWidth") c->childControlWidth = Bool(v, at, field(k));
                           else if (k == "childControlHeight") c->childControlHeight = Bool(v, at, field(k));
                           else if (k == "childForceExpandWidth") c->childForceExpandWidth = Bool(v, at, field(k));
                           else if (k == "childForceExpandHeight") c->childForceExpandHeight = Bool(v, at, field(k));
                       });
            } else if (type == "GridLayoutGroup") {
                auto* c = o.AddComponent<GridLayoutGroup>();
                Fields(fields, at, pre, {"cellSize", "spacing", "constraint", "constraintCount", "padding", "childAlignment"},
                       [&](const std::string& k, const Json& v) {
                           if (k == "cellSize") c->cellSize = V2(v, at, field(k));
                           else if (k == "spacing") c->spacing = V2(v, at, field(k));
                           else if (k == "constraint")
                               c->constraint = Enum<GridLayoutGroup::Constraint>(v, at, field(k), {{"flexible", GridLayoutGroup::Constraint::Flexible},
                                                                                                {"fixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
                                                                                                {"fixedRowCount", GridLayoutGroup::Constraint::FixedRowCount}});
                           else if (k == "constraintCount") {
                               c->constraintCount = static_cast<int>(Num(v, at, field(k)));
                               if (c->constraintCount < 1) Fail(at, field(k), "must be at least 1");
                           } else if (k == "padding") c->padding = Pad(v, at, field(k));
                           else if (k == "childAlignment") c->childAlignment = Align(v, at, field(k));
                       });
            } else if (type == "ContentSizeFitter") {
                auto* c = o.AddComponent<ContentSizeFitter>();
                c->verticalFit = ContentSizeFitter::FitMode::Unconstrained;
                Fields(fields, at, pre, {"horizontal", "vertical"}, [&](const std::string& k, const Json& v) {
                    auto mode = Enum<ContentSizeFitter::FitMode>(v, at, field(k), {{"unconstrained", ContentSizeFitter::FitMode::Unconstrained},
                                                                                   {"preferred", ContentSizeFitter::FitMode::PreferredSize}});
                    if (k == "horizontal") c->horizontalFit = mode;
                    else c->verticalFit = mode;
                });
            } else if (auto f = TemplateCacheFactories().find(type); f != TemplateCacheFactories().end()) {
                if (!fields.is_object()) Fail(at, pre, "must be an object");
                std::string err = f->second(o, fields);
                if (!err.empty()) Fail(at, pre, err);
            } else {
                Fail(at, pre, "unknown component type");
            }
        }
    }

public:
    static std::map<std::string, TemplateCache::Factory>& TemplateCacheFactories();

private:
    std::string _file;
    std::vector<PendingRef> _refs;
};

std::map<std::string, TemplateCache::Factory>* g_factories = nullptr;
std::map<std::string, TemplateCache::Factory>& Parser::TemplateCacheFactories() { return *g_factories; }

std::string StemOf(const std::string& resource) {
    size_t slash = resource.rfind('/');
    return slash == std::string::npos ? resource : resource.substr(slash + 1);
}

}  // namespace

void TemplateCache::RegisterComponent(const std::string& type, Factory factory) { _factories[type] = std::move(factory); }

static std::shared_ptr<GameObject> ParseTemplate(const std::string& text, const std::string& file, const std::string& name,
                                                 std::map<std::string, TemplateCache::Factory>& factories, std::string& error) {
    g_factories = &factories;
    try {
        Parser p(file);
        return p.Parse(text, name);
    } catch (const TemplateError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
    }
    return nullptr;
}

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
        proto = ParseTemplate(*text, *file, StemOf(resource), _factories, err);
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

TemplateResult TemplateCache::InstantiateText(const std::string& text, const std::string& fileName, GameObject* parent) {
    std::string err;
    auto proto = ParseTemplate(text, fileName, StemOf(fileName), _factories, err);
    if (!proto) {
        Log::Error(err);
        return {nullptr, err};
    }
    return {GameObject::Instantiate(*proto, parent), ""};
}

void TemplateCache::Reset() { _cache.clear(); }

}  // namespace engine
