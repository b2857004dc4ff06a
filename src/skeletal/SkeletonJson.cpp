// [SECTION] index: JSON reading helpers, atlas, bones, slots, skins, events, animations.
#include "skeletal/SkeletonJson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace skeletal {

namespace {

using json = nlohmann::ordered_json;

// Thrown inside the loader only; Parse turns it into the result's error.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// For message text only: quotes inside the string are not escaped.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// ---------------------------------------------------------------------------------------
// [SECTION] JSON reading helpers
// ---------------------------------------------------------------------------------------

class Reader {
public:
    // The reader keeps nothing but the file name that starts each error message. Its checks either
    // return a usable value or leave through Fail, so callers chain them without testing results.
    explicit Reader(std::string file) : _file(std::move(file)) {}

    // Builds messages such as "hero.json: bones[2].name: missing". Because it never returns,
    // callers need no return or else after it, and code below a failed check can rely on the
    // condition.
    [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
        throw LoadError(_file + ": " + path + ": " + problem);
    }

    // Returns its argument so that a check can be used inline. The result is a reference into the
    // parsed tree and is valid only while that tree lives.
    const json& Object(const json& v, const std::string& path) const {
        if (!v.is_object()) Fail(path, "expected an object");
        return v;
    }
    const json& Array(const json& v, const std::string& path) const {
        if (!v.is_array()) Fail(path, "expected an array");
        // The limit is tested before any element is visited, so an oversized list fails without
        // being copied into loader structures.
        if (v.size() > SkeletonJson::kMaxItems)
            Fail(path, "more than " + std::to_string(SkeletonJson::kMaxItems) + " items");
        return v;
    }
    float Number(const json& v, const std::string& path) const {
        if (!v.is_number()) Fail(path, "expected a number");
        double d = v.get<double>();
        // The bound also keeps the narrowing to float finite. Precision still drops for large
        // values: 16777217 becomes 16777216.
        if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(path, "not a finite number");
        return static_cast<float>(d);
    }
    // The fallback stands in for an absent key only. A key that is present with the wrong type,
    // null included, is an error and does not fall back.
    float Number(const json& obj, const char* key, const std::string& path, float fallback) const {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        return Number(*it, path + "." + key);
    }
    int Int(const json& v, const std::string& path) const {
        // A number written with a fraction or exponent, such as 3.0, is stored as floating point
        // by the JSON library and is refused here, even if its value is whole.
        if (!v.is_number_integer()) Fail(path, "expected an integer");
        // Read as 64 bits first so that the range test sees the value before it is narrowed to
        // int.
        auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            Fail(path, "integer out of range");
        return static_cast<int>(i);
    }
    std::string String(const json& v, const std::string& path) const {
        if (!v.is_string()) Fail(path, "expected a string");
        return v.get<std::string>();
    }
    // An empty string that is present is returned as it is, not replaced by the fallback. Callers
    // that give "" a meaning, such as a bone without a parent, therefore treat absent and empty
    // alike.
    std::string String(const json& obj, const char* key, const std::string& path, const std::string& fallback) const {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        return String(*it, path + "." + key);
    }
    std::string RequiredString(const json& obj, const char* key, const std::string& path) const {
        auto it = obj.find(key);
        if (it == obj.end()) Fail(path + "." + key, "missing");
        std::string s = String(*it, path + "." + key);
        // Empty counts as an error because these strings serve as names for later lookups, and
        // elsewhere in the loader an empty name means that none was given.
        if (s.empty()) Fail(path + "." + key, "empty");
        return s;
    }
    // "#RRGGBB" or "#RRGGBBAA".
    Rgba Color(const json& obj, const char* key, const std::string& path, Rgba fallback) const {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        std::string p = path + "." + key;
        std::string s = String(*it, p);
        // The length test comes first, so the fixed offsets read by hex below stay inside the
        // string.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail(p, "expected #RRGGBB or #RRGGBBAA");
        // Turns the two digits at the given offset into 0..1. "80" gives 8 * 16 + 0 = 128, and 128
        // / 255 is about 0.502.
        auto hex = [&](size_t at) {
            int v = 0;
            for (size_t i = at; i < at + 2; ++i) {
                char c = s[i];
                int digit = (c >= '0' && c <= '9')   ? c - '0'
                            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                     : -1;
                if (digit < 0) Fail(p, "expected #RRGGBB or #RRGGBBAA");
                v = v * 16 + digit;
            }
            return static_cast<float>(v) / 255.f;
        };
        // Offsets skip the leading '#'. "#FF8000" gives 1, about 0.502, 0 and alpha 1, since a
        // seven-character colour has no alpha digits.
        return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
    }
    // Reads the easing stored on a key. A missing curve and "linear" both return the
    // default-constructed Curve, so that default has to stay the linear one.
    Curve ReadCurve(const json& key, const std::string& path) const {
        Curve c;
        auto it = key.find("curve");
        if (it == key.end()) return c;
        std::string p = path + ".curve";
        if (it->is_string()) {
            std::string s = it->get<std::string>();
            if (s == "linear") return c;
            if (s == "stepped") {
                c.type = Curve::Type::Stepped;
                return c;
            }
            Fail(p, "unknown curve " + Quote(s));
        }
        // Strings have all returned or failed by this point, so what remains must be the four
        // control numbers.
        if (!it->is_array() || it->size() != 4) Fail(p, "expected \"linear\", \"stepped\" or [x1, y1, x2, y2]");
        c.type = Curve::Type::Bezier;
        c.x1 = Number((*it)[0], p + "[0]");
        c.y1 = Number((*it)[1], p + "[1]");
        c.x2 = Number((*it)[2], p + "[2]");
        c.y2 = Number((*it)[3], p + "[3]");
        // The x axis is time: with both control points inside 0..1 the curve never runs backwards,
        // so each moment has one value. The y values are left free, which lets a curve overshoot
        // its end values.
        if (c.x1 < 0 || c.x1 > 1 || c.x2 < 0 || c.x2 > 1) Fail(p, "x1 and x2 must lie within 0..1");
        return c;
    }
    // Key times: present, ≥ 0 and increasing (strictly, unless `allowEqual`).
    float Time(const json& key, const std::string& path, float previous, bool allowEqual) const {
        // A missing time reads as 0. On a strict timeline only the first key can leave it out,
        // since a later key at 0 fails the order test.
        float t = Number(key, "time", path, 0.f);
        if (t < 0) Fail(path + ".time", "negative time");
        // Callers pass -1 before the first key, which switches the order test off for it. After a
        // key at 0.5, another at 0.5 fails in strict mode and passes with allowEqual, while 0.4
        // fails in both.
        if (previous >= 0 && (allowEqual ? t < previous : t <= previous))
            Fail(path + ".time", "keys out of order (" + Fmt(t) + " after " + Fmt(previous) + ")");
        return t;
    }
    // Shortens the six decimals of to_string for messages: 0.500000 becomes 0.5. The decimal point
    // stops the stripping, so 10.000000 becomes "10." and then 10, keeping the zero that belongs
    // to the number.
    static std::string Fmt(float f) {
        std::string s = std::to_string(f);
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

private:
    std::string _file;
};

// Parses with a bound on nesting so that absurd input fails instead of building a huge
// tree; the parser's callback sees every value's depth.
json ParseBounded(const std::string& text, const std::string& file, int maxDepth) {
    json::parser_callback_t cb = [&](int depth, json::parse_event_t event, json&) {
        // Only the start of an object or array can deepen the tree, so scalars are let through.
        // Throwing from the callback stops the parse at once, before the rest of the text is read.
        if (depth > maxDepth &&
            (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)) {
            throw LoadError(file + ": $: nested deeper than " + std::to_string(maxDepth) + " levels");
        }
        // True keeps the value; false would make the parser drop it from the tree without an
        // error.
        return true;
    };
    try {
        return json::parse(text, cb);
    } catch (const LoadError&) {
        throw;
    } catch (const json::exception& e) {
        // Library errors are rewrapped so that syntax errors reach the caller in the same "file:
        // path: problem" form as the loader's own, with "$" for the document root.
        throw LoadError(file + ": $: not valid JSON (" + std::string(e.what()) + ")");
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] The skeleton
// ---------------------------------------------------------------------------------------

class Loader {
public:
    // One loader serves one document: the data object is created here and the read steps fill it
    // in place.
    Loader(const std::string& file, const AtlasLookup& atlases) : _r(file), _atlases(atlases) {
        _data = std::make_shared<SkeletonData>();
        _data->file = file;
    }

    // The order of the steps matters. Slots look up bones, skins look up slots and need the atlas
    // from the header, and animations look up bones, slots, events and attachments. A failure in
    // any step throws, so a half-filled skeleton is never returned.
    std::shared_ptr<SkeletonData> Load(const json& root) {
        _r.Object(root, "$");
        ReadHeader(root);
        ReadBones(root);
        ReadSlots(root);
        ReadEvents(root);
        ReadSkins(root);
        ReadAnimations(root);
        return _data;
    }

private:
    void ReadHeader(const json& root) {
        auto it = root.find("skeleton");
        if (it == root.end()) _r.Fail("skeleton", "missing");
        const json& s = _r.Object(*it, "skeleton");
        _data->name = _r.String(s, "name", "skeleton", "");
        _data->width = _r.Number(s, "width", "skeleton", 0);
        _data->height = _r.Number(s, "height", "skeleton", 0);
        // An atlas is optional here, but without one every attachment fails later in Region, so
        // only a skeleton without attachments can leave it out.
        std::string atlasName = _r.String(s, "atlas", "skeleton", "");
        if (!atlasName.empty()) {
            std::string error;
            // A lookup that tests false is handled like one that finds nothing. The lookup may
            // explain its failure through error; if it leaves that empty, a general message is
            // used.
            _atlas = _atlases ? _atlases(atlasName, error) : nullptr;
            if (!_atlas) _r.Fail("skeleton.atlas", error.empty() ? "atlas " + Quote(atlasName) + " not found" : error);
        }
    }

    void ReadBones(const json& root) {
        auto it = root.find("bones");
        if (it == root.end()) _r.Fail("bones", "missing");
        const json& bones = _r.Array(*it, "bones");
        if (bones.empty()) _r.Fail("bones", "a skeleton needs at least one bone");
        // Parents may be named in any order: read all, resolve names, reject cycles, then
        // order parents before children (authored order otherwise kept).
        std::vector<BoneData> read;
        // Parallel to read: entry i holds the parent name of bone i. Names are kept as text
        // because a parent may be defined further down the list.
        std::vector<std::string> parents;
        std::map<std::string, int> byName;
        for (size_t i = 0; i < bones.size(); ++i) {
            std::string p = "bones[" + std::to_string(i) + "]";
            const json& b = _r.Object(bones[i], p);
            BoneData bd;
            bd.name = _r.RequiredString(b, "name", p);
            if (byName.count(bd.name)) _r.Fail(p + ".name", "bone " + Quote(bd.name) + " defined twice");
            // Maps the name to the authored index, which is not yet the index the bone will have
            // in the finished skeleton.
            byName[bd.name] = static_cast<int>(i);
            bd.length = _r.Number(b, "length", p, 0);
            bd.x = _r.Number(b, "x", p, 0);
            bd.y = _r.Number(b, "y", p, 0);
            bd.rotation = _r.Number(b, "rotation", p, 0);
            bd.scaleX = _r.Number(b, "scaleX", p, 1);
            bd.scaleY = _r.Number(b, "scaleY", p, 1);
            bd.shearX = _r.Number(b, "shearX", p, 0);
            bd.shearY = _r.Number(b, "shearY", p, 0);
            read.push_back(bd);
            parents.push_back(_r.String(b, "parent", p, ""));
        }
        // Also in authored indices; -1 marks the root and ends each walk towards it.
        std::vector<int> parentIndex(read.size(), -1);
        int roots = 0;
        for (size_t i = 0; i < read.size(); ++i) {
            if (parents[i].empty()) {
                ++roots;
                continue;
            }
            auto found = byName.find(parents[i]);
            if (found == byName.end())
                _r.Fail("bones[" + std::to_string(i) + "].parent", "unknown bone " + Quote(parents[i]));
            parentIndex[i] = found->second;
        }
        // Checked before the cycle test, as a single root alone does not rule out a cycle: bones B
        // and C that name each other can sit beside a valid root A.
        if (roots != 1)
            _r.Fail("bones", "expected exactly one root bone (without parent), found " + std::to_string(roots));
        // Walks from each bone towards the root. A chain without a repeat visits at most as many
        // bones as exist, so with three bones a fourth step proves a cycle. Without this test,
        // such bones would never be reached from the root and would silently vanish from the
        // result.
        for (size_t i = 0; i < read.size(); ++i) {
            size_t steps = 0;
            for (int at = static_cast<int>(i); at >= 0; at = parentIndex[at]) {
                if (++steps > read.size())
                    _r.Fail("bones[" + std::to_string(i) + "].parent",
                            "bone " + Quote(read[i].name) + " is its own ancestor (a cycle)");
            }
        }
        // Depth-first from the root in authored order of children.
        std::vector<int> order;
        // Translates an authored index into the final one. A bone gets its entry when it is
        // popped, which is before its children are pushed.
        std::vector<int> newIndex(read.size(), -1);
        std::vector<int> stack;
        for (size_t i = 0; i < read.size(); ++i)
            if (parentIndex[i] < 0) stack.push_back(static_cast<int>(i));
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            // The size before the push below is the position this bone is about to take.
            newIndex[at] = static_cast<int>(order.size());
            order.push_back(at);
            // Children are pushed from last to first so that the first authored child is popped
            // next. With arm (0), body (1, the root) and leg (2), both children of body, the order
            // becomes body, arm, leg.
            for (int c = static_cast<int>(read.size()) - 1; c >= 0; --c)
                if (parentIndex[c] == at) stack.push_back(c);
        }
        for (int old : order) {
            BoneData bd = read[old];
            // Parents are rewritten to final indices. In the example above newIndex is [1, 0, 2],
            // so arm's parent 1 becomes 0. A parent's index is therefore always lower than its
            // child's, and one forward pass can handle parents first.
            bd.parent = parentIndex[old] < 0 ? -1 : newIndex[parentIndex[old]];
            _data->bones.push_back(bd);
        }
    }

    void ReadSlots(const json& root) {
        auto it = root.find("slots");
        // Slots are optional; a skeleton may consist of bones alone.
        if (it == root.end()) return;
        const json& slots = _r.Array(*it, "slots");
        for (size_t i = 0; i < slots.size(); ++i) {
            std::string p = "slots[" + std::to_string(i) + "]";
            const json& s = _r.Object(slots[i], p);
            SlotData sd;
            sd.name = _r.RequiredString(s, "name", p);
            // Each slot is appended at the end of its turn, so this search covers all earlier
            // slots and finds duplicates.
            if (_data->FindSlot(sd.name) >= 0) _r.Fail(p + ".name", "slot " + Quote(sd.name) + " defined twice");
            std::string bone = _r.RequiredString(s, "bone", p);
            // The bones are already in their final order, so this index can be stored as it is.
            sd.bone = _data->FindBone(bone);
            if (sd.bone < 0) _r.Fail(p + ".bone", "unknown bone " + Quote(bone));
            sd.color = _r.Color(s, "color", p, {});
            // Only stored for now. No skin has been read yet, so ReadSkins checks at its end that
            // the name exists.
            sd.attachment = _r.String(s, "attachment", p, "");
            std::string blend = _r.String(s, "blend", p, "normal");
            if (blend == "normal") sd.blend = BlendMode::Normal;
            else if (blend == "additive") sd.blend = BlendMode::Additive;
            else _r.Fail(p + ".blend", "unknown blend " + Quote(blend) + " (normal or additive)");
            _data->slots.push_back(sd);
        }
    }

    void ReadEvents(const json& root) {
        auto it = root.find("events");
        if (it == root.end()) return;
        const json& events = _r.Object(*it, "events");
        // Events are an object keyed by name, and their values are the defaults that ReadEventKeys
        // uses for keys that don't set their own.
        for (auto e = events.begin(); e != events.end(); ++e) {
            std::string p = "events." + e.key();
            const json& v = _r.Object(e.value(), p);
            EventData ed;
            ed.name = e.key();
            if (ed.name.empty()) _r.Fail(p, "empty event name");
            // The test for the key must come first: indexing a const JSON object with an absent
            // key is undefined behaviour.
            if (v.contains("int")) ed.intValue = _r.Int(v["int"], p + ".int");
            ed.floatValue = _r.Number(v, "float", p, 0);
            ed.stringValue = _r.String(v, "string", p, "");
            _data->events.push_back(ed);
        }
    }

    // ---- skins ----

    void ReadSkins(const json& root) {
        auto it = root.find("skins");
        std::vector<std::shared_ptr<Skin>> skins;
        // Linked meshes wait here, each with the skin it belongs to, because their parent may sit
        // in a skin that is read later.
        std::vector<std::pair<std::shared_ptr<Skin>, PendingLink>> links;
        if (it != root.end()) {
            const json& list = _r.Array(*it, "skins");
            for (size_t i = 0; i < list.size(); ++i) {
                std::string p = "skins[" + std::to_string(i) + "]";
                const json& s = _r.Object(list[i], p);
                auto skin = std::make_shared<Skin>(_r.RequiredString(s, "name", p));
                // Skins are still in the local list at this point, so the search for duplicates
                // runs over that and not over the skeleton data.
                for (const auto& other : skins)
                    if (other->Name() == skin->Name())
                        _r.Fail(p + ".name", "skin " + Quote(skin->Name()) + " defined twice");
                auto at = s.find("attachments");
                if (at != s.end()) {
                    const json& slots = _r.Object(*at, p + ".attachments");
                    for (auto sl = slots.begin(); sl != slots.end(); ++sl) {
                        std::string sp = p + ".attachments." + sl.key();
                        // Skins store attachments by slot index, so the slot name is resolved once
                        // for the whole group.
                        int slot = _data->FindSlot(sl.key());
                        if (slot < 0) _r.Fail(sp, "unknown slot " + Quote(sl.key()));
                        const json& names = _r.Object(sl.value(), sp);
                        for (auto a = names.begin(); a != names.end(); ++a) {
                            std::string ap = sp + "." + a.key();
                            ReadAttachment(skin, slot, a.key(), a.value(), ap, links);
                        }
                    }
                }
                skins.push_back(skin);
            }
        }
        // Linked meshes take their parent's geometry once every skin is read.
        for (auto& [skin, link] : links) {
            // Without a skin name, the parent is looked up in the link's own skin.
            const Skin* from = skin.get();
            if (!link.skin.empty()) {
                from = nullptr;
                for (const auto& s : skins)
                    if (s->Name() == link.skin) from = s.get();
                if (!from) _r.Fail(link.path + ".skin", "unknown skin " + Quote(link.skin));
            }
            const Attachment* parent = from->Get(link.slot, link.attachment->parentMesh);
            // A parent must carry geometry: region attachments are refused by type, and the
            // vertices test guards the sharing below.
            if (!parent || parent->type != Attachment::Type::Mesh || !parent->vertices)
                _r.Fail(link.path + ".parent", "no mesh " + Quote(link.attachment->parentMesh) + " in that slot");
            // The pointers are shared, not the arrays copied, so linked meshes add no geometry of
            // their own. The arrays are const, which keeps one user from changing the others.
            // Region and colour stay those of the link.
            link.attachment->vertices = parent->vertices;
            link.attachment->uvs = parent->uvs;
            link.attachment->triangles = parent->triangles;
            skin->SetAttachment(link.slot, link.name, link.attachment);
        }
        // From here on AnySkinHas and the lookup of the default skin can see the skins.
        for (auto& s : skins) _data->skins.push_back(s);
        _data->defaultSkin = _data->FindSkinShared("default");
        // The loader guarantees a default skin: if the file names none, an empty one is put at the
        // front, which shifts the authored skins up by one index. An authored default keeps its
        // place in the list.
        if (!_data->defaultSkin) {
            auto empty = std::make_shared<Skin>("default");
            _data->skins.insert(_data->skins.begin(), empty);
            _data->defaultSkin = empty;
        }
        for (size_t i = 0; i < _data->slots.size(); ++i) {
            const SlotData& sd = _data->slots[i];
            // A slot's initial attachment may come from any skin, not just the default one, so a
            // slot can name something that appears only once a certain skin is in use.
            if (!sd.attachment.empty() && !AnySkinHas(static_cast<int>(i), sd.attachment))
                _r.Fail("slots[" + std::to_string(i) + "].attachment",
                        "no skin has attachment " + Quote(sd.attachment));
        }
    }

    // Looks at the skins already moved into the skeleton data, so it gives useful answers only
    // after ReadSkins has filled them. The animation reader relies on that for its attachment
    // keys.
    bool AnySkinHas(int slot, const std::string& name) const {
        return std::any_of(_data->skins.begin(), _data->skins.end(),
                           [&](const auto& s) { return s->Get(slot, name) != nullptr; });
    }

    // What is needed to finish a linked mesh later. The path is kept so that an unresolved parent
    // is still reported at the place where the link was written.
    struct PendingLink {
        int slot = 0;
        std::string name, skin, path;
        std::shared_ptr<Attachment> attachment;
    };

    // The attachment's own name serves as the region name unless "region" is given, so several
    // attachments can share one picture. The region is returned by value and doesn't depend on the
    // atlas staying alive.
    TextureRegion Region(const json& a, const std::string& path, const std::string& fallbackName) const {
        std::string name = _r.String(a, "region", path, fallbackName);
        if (!_atlas) _r.Fail(path + ".region", "the skeleton names no atlas");
        const TextureRegion* region = _atlas->Find(name);
        if (!region) _r.Fail(path + ".region", "no region " + Quote(name) + " in atlas " + Quote(_atlas->file));
        return *region;
    }

    void ReadAttachment(const std::shared_ptr<Skin>& skin, int slot, const std::string& name, const json& value,
                        const std::string& p, std::vector<std::pair<std::shared_ptr<Skin>, PendingLink>>& links) {
        const json& a = _r.Object(value, p);
        auto att = std::make_shared<Attachment>();
        att->name = name;
        att->color = _r.Color(a, "color", p, {});
        // A missing type means a plain region. Each branch adds the attachment to the skin only
        // after its checks have passed, except linked meshes, which ReadSkins adds.
        std::string type = _r.String(a, "type", p, "region");
        if (type == "region") {
            att->type = Attachment::Type::Region;
            att->region = Region(a, p, name);
            att->x = _r.Number(a, "x", p, 0);
            att->y = _r.Number(a, "y", p, 0);
            att->rotation = _r.Number(a, "rotation", p, 0);
            att->scaleX = _r.Number(a, "scaleX", p, 1);
            att->scaleY = _r.Number(a, "scaleY", p, 1);
            // The size defaults to the region's size in pixels, so this has to follow the region
            // lookup.
            att->width = _r.Number(a, "width", p, static_cast<float>(att->region.width));
            att->height = _r.Number(a, "height", p, static_cast<float>(att->region.height));
            // Runs after position, rotation, scale and size have their final values; a later
            // change to them here would need another call.
            att->UpdateRegionOffsets();
            skin->SetAttachment(slot, name, att);
        } else if (type == "mesh") {
            att->type = Attachment::Type::Mesh;
            att->region = Region(a, p, name);
            auto vertices = ReadPairs(a, "vertices", p);
            auto uvs = ReadPairs(a, "uvs", p);
            if (vertices.size() < 3) _r.Fail(p + ".vertices", "a mesh needs at least 3 vertices");
            // Triangle indices are stored as uint16_t. With at most 65535 vertices the highest
            // index is 65534, which fits.
            if (vertices.size() > 65535) _r.Fail(p + ".vertices", "more than 65535 vertices");
            if (uvs.size() != vertices.size())
                _r.Fail(p + ".uvs",
                        std::to_string(uvs.size()) + " uvs for " + std::to_string(vertices.size()) + " vertices");
            // The path in the message counts in the flat number list, not in pairs: a bad uv of
            // vertex 3 is reported as uvs[6], where its x value stands.
            for (size_t i = 0; i < uvs.size(); ++i)
                if (uvs[i].x < 0 || uvs[i].x > 1 || uvs[i].y < 0 || uvs[i].y > 1)
                    _r.Fail(p + ".uvs[" + std::to_string(2 * i) + "]", "uv outside 0..1");
            auto tri = a.find("triangles");
            if (tri == a.end()) _r.Fail(p + ".triangles", "missing");
            const json& list = _r.Array(*tri, p + ".triangles");
            // Three indices make one triangle, so 6 indices give two triangles and 7 are refused.
            if (list.empty() || list.size() % 3 != 0)
                _r.Fail(p + ".triangles", "expected a non-empty multiple of 3 indices");
            std::vector<uint16_t> triangles;
            for (size_t i = 0; i < list.size(); ++i) {
                std::string ip = p + ".triangles[" + std::to_string(i) + "]";
                int index = _r.Int(list[i], ip);
                // Tested as an int before the cast below. Narrowing first would wrap 65536 to 0
                // and let a bad index pass as a good one.
                if (index < 0 || index >= static_cast<int>(vertices.size()))
                    _r.Fail(ip, "index " + std::to_string(index) + " out of range (" + std::to_string(vertices.size()) +
                                    " vertices)");
                triangles.push_back(static_cast<uint16_t>(index));
            }
            // The local vectors are moved from here on, so every check that needs their sizes must
            // come before this line.
            att->vertices = std::make_shared<const std::vector<Vec2>>(std::move(vertices));
            att->uvs = std::make_shared<const std::vector<Vec2>>(std::move(uvs));
            att->triangles = std::make_shared<const std::vector<uint16_t>>(std::move(triangles));
            skin->SetAttachment(slot, name, att);
        } else if (type == "linkedmesh") {
            // Stored as an ordinary mesh, since it differs only in where its geometry comes from.
            // The vertices, uvs and triangles stay unset until ReadSkins resolves the link.
            att->type = Attachment::Type::Mesh;
            att->region = Region(a, p, name);
            att->parentMesh = _r.RequiredString(a, "parent", p);
            PendingLink link;
            link.slot = slot;
            link.name = name;
            link.skin = _r.String(a, "skin", p, "");
            link.path = p;
            link.attachment = att;
            // Queued and not yet added to the skin, so a mesh without geometry can't be found as a
            // parent or survive in the result.
            links.emplace_back(skin, link);
        } else {
            _r.Fail(p + ".type", "unknown attachment type " + Quote(type) + " (region, mesh or linkedmesh)");
        }
    }

    // Reads a flat list as points: [0, 1, 2, 3] becomes (0, 1) and (2, 3). Used for both vertices
    // and uvs, whose counts are compared afterwards by the caller.
    std::vector<Vec2> ReadPairs(const json& a, const char* key, const std::string& p) const {
        auto it = a.find(key);
        std::string kp = p + "." + key;
        if (it == a.end()) _r.Fail(kp, "missing");
        const json& list = _r.Array(*it, kp);
        if (list.size() % 2 != 0) _r.Fail(kp, "expected an even count of numbers (x, y pairs)");
        std::vector<Vec2> out;
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            out.push_back({_r.Number(list[i], kp + "[" + std::to_string(i) + "]"),
                           _r.Number(list[i + 1], kp + "[" + std::to_string(i + 1) + "]")});
        return out;
    }

    // ---- animations ----

    void ReadAnimations(const json& root) {
        auto it = root.find("animations");
        if (it == root.end()) return;
        const json& anims = _r.Object(*it, "animations");
        for (auto a = anims.begin(); a != anims.end(); ++a) {
            std::string p = "animations." + a.key();
            const json& v = _r.Object(a.value(), p);
            Animation anim;
            anim.name = a.key();
            if (anim.name.empty()) _r.Fail(p, "empty animation name");
            // Passed by reference through the timeline readers, each of which raises it to its
            // latest key time.
            float duration = 0;
            if (auto b = v.find("bones"); b != v.end()) ReadBoneTimelines(anim, *b, p + ".bones", duration);
            if (auto s = v.find("slots"); s != v.end()) ReadSlotTimelines(anim, *s, p + ".slots", duration);
            if (auto d = v.find("drawOrder"); d != v.end()) ReadDrawOrder(anim, *d, p + ".drawOrder", duration);
            if (auto e = v.find("events"); e != v.end()) ReadEventKeys(anim, *e, p + ".events", duration);
            float authored = _r.Number(v, "duration", p, 0);
            if (authored < 0) _r.Fail(p + ".duration", "negative duration");
            // An authored duration can lengthen an animation but not cut keys off. With the last
            // key at 1.2, an authored 1 gives 1.2 and an authored 2 gives 2, leaving a hold at the
            // end.
            anim.duration = std::max(duration, authored);
            // Collects one id for each thing the animation changes. Events are left out, as they
            // fire and don't set a property.
            for (const auto& tl : anim.bones) anim.properties.push_back(PropertyOf(tl));
            for (const auto& tl : anim.attachments)
                anim.properties.push_back(PropertyId(PropertyKind::Attachment, tl.slot));
            for (const auto& tl : anim.colors) anim.properties.push_back(PropertyId(PropertyKind::Color, tl.slot));
            // The draw order belongs to the whole skeleton, so its id carries a fixed 0 where the
            // others have a bone or slot. Without keys it changes nothing and gets no id.
            if (!anim.drawOrder.keys.empty()) anim.properties.push_back(PropertyId(PropertyKind::DrawOrder, 0));
            // Sorting puts equal ids side by side, so comparing neighbours is enough to find two
            // timelines that would write the same property.
            std::sort(anim.properties.begin(), anim.properties.end());
            for (size_t i = 1; i < anim.properties.size(); ++i)
                if (anim.properties[i] == anim.properties[i - 1]) _r.Fail(p, "two timelines of the same property");
            _data->animations.push_back(std::move(anim));
        }
    }

    void ReadBoneTimelines(Animation& anim, const json& bones, const std::string& p, float& duration) {
        _r.Object(bones, p);
        for (auto b = bones.begin(); b != bones.end(); ++b) {
            std::string bp = p + "." + b.key();
            // Timelines store the final bone index, so playback needs no lookup by name.
            int bone = _data->FindBone(b.key());
            if (bone < 0) _r.Fail(bp, "unknown bone " + Quote(b.key()));
            const json& types = _r.Object(b.value(), bp);
            for (auto t = types.begin(); t != types.end(); ++t) {
                std::string tp = bp + "." + t.key();
                BoneTimeline tl;
                tl.bone = bone;
                // Values for an omitted x or y. They are neutral: 0 adds nothing to a translation
                // or shear, while scale switches to 1 below. A scale key with only x = 2 thus
                // reads as (2, 1).
                float da = 0, db = 0;
                if (t.key() == "rotate") tl.type = BoneTimeline::Type::Rotate;
                else if (t.key() == "translate") tl.type = BoneTimeline::Type::Translate;
                else if (t.key() == "scale") {
                    tl.type = BoneTimeline::Type::Scale;
                    da = db = 1;
                } else if (t.key() == "shear") tl.type = BoneTimeline::Type::Shear;
                else _r.Fail(tp, "unknown bone timeline " + Quote(t.key()) + " (rotate, translate, scale or shear)");
                const json& keys = _r.Array(t.value(), tp);
                // An empty timeline would have no last key for the duration below, where back() on
                // an empty vector is undefined.
                if (keys.empty()) _r.Fail(tp, "a timeline needs at least one key");
                float previous = -1;
                for (size_t i = 0; i < keys.size(); ++i) {
                    std::string kp = tp + "[" + std::to_string(i) + "]";
                    const json& k = _r.Object(keys[i], kp);
                    BoneTimeline::Key key;
                    // Stores the time in the key and in previous at once, so the next turn
                    // compares against this key.
                    key.time = previous = _r.Time(k, kp, previous, false);
                    // A rotation has a single value and uses only a; the other types put x in a
                    // and y in b.
                    if (tl.type == BoneTimeline::Type::Rotate) {
                        key.a = _r.Number(k, "value", kp, 0);
                    } else {
                        key.a = _r.Number(k, "x", kp, da);
                        key.b = _r.Number(k, "y", kp, db);
                    }
                    key.curve = _r.ReadCurve(k, kp);
                    tl.keys.push_back(key);
                }
                // Times strictly increase, so the last key has the greatest one.
                duration = std::max(duration, tl.keys.back().time);
                anim.bones.push_back(std::move(tl));
            }
        }
    }

    void ReadSlotTimelines(Animation& anim, const json& slots, const std::string& p, float& duration) {
        _r.Object(slots, p);
        for (auto s = slots.begin(); s != slots.end(); ++s) {
            std::string sp = p + "." + s.key();
            int slot = _data->FindSlot(s.key());
            if (slot < 0) _r.Fail(sp, "unknown slot " + Quote(s.key()));
            const json& types = _r.Object(s.value(), sp);
            // Each slot can carry an attachment and a colour timeline. They are read separately
            // because attachment keys hold a name and have no curve, while colour keys have one.
            for (auto t = types.begin(); t != types.end(); ++t) {
                std::string tp = sp + "." + t.key();
                const json& keys = _r.Array(t.value(), tp);
                if (keys.empty()) _r.Fail(tp, "a timeline needs at least one key");
                float previous = -1;
                if (t.key() == "attachment") {
                    AttachmentTimeline tl;
                    tl.slot = slot;
                    for (size_t i = 0; i < keys.size(); ++i) {
                        std::string kp = tp + "[" + std::to_string(i) + "]";
                        const json& k = _r.Object(keys[i], kp);
                        AttachmentTimeline::Key key;
                        key.time = previous = _r.Time(k, kp, previous, false);
                        key.name = _r.String(k, "name", kp, "");
                        // An empty or missing name is allowed and skips the test. Other names must
                        // exist for this slot in at least one skin, so a misspelt name fails at
                        // load time and not during playback.
                        if (!key.name.empty() && !AnySkinHas(slot, key.name))
                            _r.Fail(kp + ".name", "no skin has attachment " + Quote(key.name) + " for this slot");
                        tl.keys.push_back(key);
                    }
                    duration = std::max(duration, tl.keys.back().time);
                    anim.attachments.push_back(std::move(tl));
                } else if (t.key() == "color") {
                    ColorTimeline tl;
                    tl.slot = slot;
                    for (size_t i = 0; i < keys.size(); ++i) {
                        std::string kp = tp + "[" + std::to_string(i) + "]";
                        const json& k = _r.Object(keys[i], kp);
                        ColorTimeline::Key key;
                        key.time = previous = _r.Time(k, kp, previous, false);
                        // A key without a colour gets the default Rgba, the same fallback that
                        // slots and attachments use.
                        key.color = _r.Color(k, "color", kp, {});
                        key.curve = _r.ReadCurve(k, kp);
                        tl.keys.push_back(key);
                    }
                    duration = std::max(duration, tl.keys.back().time);
                    anim.colors.push_back(std::move(tl));
                } else {
                    _r.Fail(tp, "unknown slot timeline " + Quote(t.key()) + " (attachment or color)");
                }
            }
        }
    }

    void ReadDrawOrder(Animation& anim, const json& keys, const std::string& p, float& duration) {
        // Unlike bone and slot timelines, an empty list is accepted here, which is why the
        // duration below is updated only if keys exist.
        _r.Array(keys, p);
        float previous = -1;
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string kp = p + "[" + std::to_string(i) + "]";
            const json& k = _r.Object(keys[i], kp);
            DrawOrderTimeline::Key key;
            key.time = previous = _r.Time(k, kp, previous, false);
            // A key without "order", or with an empty one, keeps an empty list and passes. That
            // form is distinct from a full order and skips the size test below.
            if (auto o = k.find("order"); o != k.end()) {
                const json& names = _r.Array(*o, kp + ".order");
                std::set<int> seen;
                for (size_t j = 0; j < names.size(); ++j) {
                    std::string np = kp + ".order[" + std::to_string(j) + "]";
                    std::string name = _r.String(names[j], np);
                    int slot = _data->FindSlot(name);
                    if (slot < 0) _r.Fail(np, "unknown slot " + Quote(name));
                    // The set's insert reports false for a slot already listed. It must be ruled
                    // out before the count is compared, or a repeated slot could hide a missing
                    // one.
                    if (!seen.insert(slot).second) _r.Fail(np, "slot " + Quote(name) + " listed twice");
                    key.order.push_back(slot);
                }
                // With unknown and repeated names already refused, an equal count proves that each
                // slot is listed exactly once. For three slots, a list of two fails.
                if (!key.order.empty() && key.order.size() != _data->slots.size())
                    _r.Fail(kp + ".order", "lists " + std::to_string(key.order.size()) + " of " +
                                               std::to_string(_data->slots.size()) + " slots");
            }
            anim.drawOrder.keys.push_back(std::move(key));
        }
        if (!anim.drawOrder.keys.empty()) duration = std::max(duration, anim.drawOrder.keys.back().time);
    }

    void ReadEventKeys(Animation& anim, const json& keys, const std::string& p, float& duration) {
        _r.Array(keys, p);
        float previous = -1;
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string kp = p + "[" + std::to_string(i) + "]";
            const json& k = _r.Object(keys[i], kp);
            EventKey key;
            // Equal times are allowed, unlike on the other timelines, so several events can share
            // one moment. They keep their authored order.
            key.time = previous = _r.Time(k, kp, previous, true);
            std::string name = _r.RequiredString(k, "name", kp);
            key.event = _data->FindEvent(name);
            if (key.event < 0) _r.Fail(kp + ".name", "unknown event " + Quote(name));
            const EventData& ed = _data->events[key.event];
            // A key inherits what it doesn't set from the event's definition. If the event defines
            // int 3, a key with only a name and time carries 3, and one with "int": 5 carries 5.
            key.intValue = k.contains("int") ? _r.Int(k["int"], kp + ".int") : ed.intValue;
            key.floatValue = _r.Number(k, "float", kp, ed.floatValue);
            key.stringValue = _r.String(k, "string", kp, ed.stringValue);
            anim.events.push_back(std::move(key));
        }
        // Events count towards the duration too, so an event after the last pose key still lies
        // within the animation.
        if (!anim.events.empty()) duration = std::max(duration, anim.events.back().time);
    }

    Reader _r;
    // Held by reference, so the lookup must outlive the loader. Parse meets this by keeping the
    // loader local to its own call.
    const AtlasLookup& _atlases;
    // Stays null if the header names no atlas; Region tests for that before each use.
    std::shared_ptr<const Atlas> _atlas;
    std::shared_ptr<SkeletonData> _data;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] Entry points
// ---------------------------------------------------------------------------------------

const TextureRegion* Atlas::Find(const std::string& name) const {
    // The result points into the atlas's own container, so it must not be kept beyond the atlas.
    // An unknown name gives null, which callers have to test.
    auto it = regions.find(name);
    return it == regions.end() ? nullptr : &it->second;
}

// Reads the page description and its named rectangles. The texture argument isn't read from the
// text; it is passed on unchanged to the atlas and to every region. Loader errors end up in the
// result's error, not as exceptions.
AtlasResult ParseAtlas(const std::string& text, const std::string& file, const std::string& texture) {
    AtlasResult result;
    try {
        Reader r(file);
        json root = ParseBounded(text, file, SkeletonJson::kMaxDepth);
        r.Object(root, "$");
        auto atlas = std::make_shared<Atlas>();
        atlas->file = file;
        atlas->texture = texture;
        atlas->image = r.RequiredString(root, "image", "$");
        auto size = root.find("size");
        if (size == root.end()) r.Fail("size", "missing");
        if (!size->is_array() || size->size() != 2) r.Fail("size", "expected [width, height]");
        atlas->width = r.Int((*size)[0], "size[0]");
        atlas->height = r.Int((*size)[1], "size[1]");
        // The page size is checked before the regions because their bounds tests calculate with
        // it.
        if (atlas->width <= 0 || atlas->height <= 0 || atlas->width > 8192 || atlas->height > 8192)
            r.Fail("size", "page size outside 1..8192");
        auto regions = root.find("regions");
        if (regions == root.end()) r.Fail("regions", "missing");
        const json& list = r.Object(*regions, "regions");
        for (auto it = list.begin(); it != list.end(); ++it) {
            std::string p = "regions." + it.key();
            if (!it->is_array() || it->size() != 4) r.Fail(p, "expected [x, y, width, height]");
            TextureRegion reg;
            reg.name = it.key();
            // Texture and page size are copied into each region, so a region taken out of the
            // atlas can be used without it.
            reg.texture = texture;
            reg.pageWidth = atlas->width;
            reg.pageHeight = atlas->height;
            reg.x = r.Int((*it)[0], p + "[0]");
            reg.y = r.Int((*it)[1], p + "[1]");
            reg.width = r.Int((*it)[2], p + "[2]");
            reg.height = r.Int((*it)[3], p + "[3]");
            // The position is compared with page size minus region size, not added to the region
            // size, so huge values can't overflow an int. On a page 100 wide, a region 30 wide may
            // start at 70 at most. Sizes are tested as positive first, which keeps the subtraction
            // in range.
            if (reg.x < 0 || reg.y < 0 || reg.width <= 0 || reg.height <= 0 || reg.x > atlas->width - reg.width ||
                reg.y > atlas->height - reg.height)
                r.Fail(p, "rectangle outside the " + std::to_string(atlas->width) + "x" +
                              std::to_string(atlas->height) + " page");
            atlas->regions[reg.name] = reg;
        }
        // Set only after every region has passed, so a failure leaves no partly read atlas in the
        // result.
        result.atlas = atlas;
    } catch (const LoadError& e) {
        result.error = e.what();
    }
    return result;
}

// Turns text into a finished skeleton or an error message. Text is parsed into a tree first and
// then loaded from it, and data is assigned only if both steps succeed.
SkeletonResult SkeletonJson::Parse(const std::string& text, const std::string& file, const AtlasLookup& atlases) {
    SkeletonResult result;
    try {
        json root = ParseBounded(text, file, kMaxDepth);
        Loader loader(file, atlases);
        result.data = loader.Load(root);
    } catch (const LoadError& e) {
        // The message already starts with the file and path. This handler has to stand before the
        // general one, since LoadError is also a std::exception and would otherwise get the file
        // name added twice.
        result.error = e.what();
    } catch (const std::exception& e) {
        // Anything else is a fault of ours, still reported as this file's failure.
        result.error = file + ": $: " + e.what();
    }
    return result;
}

}  // namespace skeletal
