// [SECTION] State          one struct, so Reset() is one assignment
// [SECTION] Store          insertion-ordered slots of (id, property)
// [SECTION] Element kinds  the plain kinds and the registry of the others
// [SECTION] Document       the writer and the two readers
// [SECTION] Load chain     file -> backup -> older file name -> cloud archive
// [SECTION] Writing        backup of a good save, move-aside of one that failed to load
#include "game/data/DataMgr.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <deque>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/BoundedJson.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/data/FileHelper.h"
#include "game/data/JsonCursor.h"
#include "game/data/JsonSaver.h"
#include "game/data/PropertyId.h"

namespace game {

using Json = nlohmann::ordered_json;

// ---- [SECTION] State ------------------------------------------------------------------

namespace {

struct MgrState {
    std::vector<DataMgr::Slot> slots;
    std::string fileName;
    DataMgr::ArchiveRequester archiveRequester;
    std::function<void()> initAudio;
    std::function<void()> onLoadCompleted;
    bool loadPending = false;
    uint64_t loadGeneration = 0;
    // Save paths whose content failed to load (wholly or in part) in this run: moved aside
    // before anything is written over them.
    std::set<std::string> preserve;
    std::function<void(const DataMgr::SaveNotice&)> onSaveNotice;
    std::optional<DataMgr::SaveNotice> lastWrite;
    // The document the file holds as far as this run knows (the last one written or
    // loaded): what SaveIfChanged compares with.
    std::string lastDocument;
};

MgrState& S() {
    static MgrState state;
    return state;
}

std::string CodeKey() { return engine::Settings::GetString("save.codeKey"); }

void Tell(DataMgr::SaveNotice notice) {
    if (notice.kind != DataMgr::SaveNotice::Kind::SetAside) S().lastWrite = notice;
    if (S().onSaveNotice) S().onSaveNotice(notice);
}

std::string AsideName(const std::string& path) {
    std::time_t now = JsonSaver::Now();
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string name = path + ".unreadable-" + stamp;
    for (int n = 2; FileHelper::Exists(name); ++n) name = path + ".unreadable-" + stamp + "-" + std::to_string(n);
    return name;
}

// Moves `path` to a fresh ".unreadable-<time>" name and tells the player where it went;
// on failure it stays marked, for the next write to try again before replacing it.
bool SetAside(const std::string& path, const char* what) {
    const std::string aside = AsideName(path);
    if (!FileHelper::Move(path, aside)) {
        S().preserve.insert(path);
        return false;
    }
    S().preserve.erase(path);
    engine::Log::Warning(std::string(what) + " " + path + " could not be read in full; kept as " + aside);
    Tell({DataMgr::SaveNotice::Kind::SetAside, path, aside});
    return true;
}

// Something under the name that a rename cannot replace and that is no save to keep as
// the backup: a folder, a named pipe, a socket, a device.
bool IsSpecialFile(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_symlink(status);
}

}  // namespace

// ---- [SECTION] Store ------------------------------------------------------------------

namespace {

DataMgr::Slot* FindSlot(std::type_index type) {
    for (auto& slot : S().slots)
        if (slot.type == type) return &slot;
    return nullptr;
}

// A slot of a few ids is searched in place (faster than hashing, and a save holds a dozen
// of a type); from kIndexFrom ids on, an index keeps every look-up and insert constant.
constexpr size_t kIndexFrom = 32;

void BuildIndex(DataMgr::Slot& slot) {
    slot.index.clear();
    if (slot.items.size() < kIndexFrom) return;
    slot.index.reserve(slot.items.size() * 2);
    for (size_t i = 0; i < slot.items.size(); ++i) slot.index.emplace(slot.items[i].first, i);
}

DataMgr::PropertyPtr* FindIn(DataMgr::Slot& slot, int id) {
    if (slot.index.empty()) {
        for (auto& [existing, prop] : slot.items)
            if (existing == id) return &prop;
        return nullptr;
    }
    auto it = slot.index.find(id);
    return it == slot.index.end() ? nullptr : &slot.items[it->second].second;
}

// False (and the warning) when (type, id) is taken.
bool Insert(DataMgr::PropertyPtr data, std::type_index type, int id) {
    if (!data) return false;
    DataMgr::Slot* slot = FindSlot(type);
    if (!slot) {
        S().slots.push_back(DataMgr::Slot{type, {}, {}});
        slot = &S().slots.back();
    }
    if (FindIn(*slot, id)) {
        engine::Log::Warning("已存在相同的数据id: " + std::to_string(id));
        return false;
    }
    slot->items.emplace_back(id, std::move(data));
    if (!slot->index.empty()) slot->index.emplace(id, slot->items.size() - 1);
    else if (slot->items.size() == kIndexFrom) BuildIndex(*slot);
    return true;
}

// A plain value under (type, id) replaces the one there; the store being filled is fresh,
// so no subscriber can miss the change.
void Upsert(DataMgr::PropertyPtr data, std::type_index type, int id) {
    if (DataMgr::Slot* slot = FindSlot(type)) {
        if (DataMgr::PropertyPtr* prop = FindIn(*slot, id)) {
            *prop = std::move(data);
            return;
        }
    }
    Insert(std::move(data), type, id);
}

}  // namespace

void DataMgr::AddData(PropertyPtr data, std::type_index type, int id) { (void)Insert(std::move(data), type, id); }

DataMgr::PropertyPtr DataMgr::Find(std::type_index type, int id) {
    if (Slot* slot = FindSlot(type))
        if (PropertyPtr* prop = FindIn(*slot, id)) return *prop;
    return nullptr;
}

const std::vector<std::pair<int, DataMgr::PropertyPtr>>* DataMgr::Items(std::type_index type) {
    const Slot* slot = FindSlot(type);
    return slot ? &slot->items : nullptr;
}

void DataMgr::Remove(std::type_index type, int id) {
    Slot* slot = FindSlot(type);
    if (!slot || std::erase_if(slot->items, [id](const auto& item) { return item.first == id; }) == 0) return;
    BuildIndex(*slot);
}

void DataMgr::RemoveType(std::type_index type) {
    std::erase_if(S().slots, [type](const Slot& slot) { return slot.type == type; });
}

bool DataMgr::IsEmpty() { return S().slots.empty(); }

const std::vector<DataMgr::Slot>& DataMgr::Slots() { return S().slots; }

// ---- [SECTION] Element kinds ----------------------------------------------------------

namespace {

using Kind = DataMgr::Kind;

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;  // start of the pending stretch that needs no escape
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

template <typename N>
void AppendNumber(std::string& out, N value) {
    if constexpr (std::is_floating_point_v<N>) {
        // Doubles are rare in a save; nlohmann's own form ("100.0", "1e+20", null for
        // what is not finite) keeps the document what other readers of it expect.
        out += Json(static_cast<double>(value)).dump();
        return;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

// Per plain kind: its JSON, and its value read from a JSON value of any kind (a value of
// a kind that does not fit reads as the zero value, as in the general reader).

int64_t ReadInteger(const Json& v, int64_t lo, int64_t hi) {
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        return u <= static_cast<uint64_t>(hi) ? static_cast<int64_t>(u) : 0;
    }
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        return i >= lo && i <= hi ? i : 0;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Beyond 2^62 a double is no longer exact enough to be worth keeping.
        return std::isfinite(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi) && std::fabs(d) < 4.6e18
                   ? static_cast<int64_t>(d)
                   : 0;
    }
    return 0;
}

bool IsNumberStart(char c) { return c == '-' || (c >= '0' && c <= '9'); }

template <typename T>
struct PlainCodec;

// int, int64_t and float, double: numbers; any other JSON kind reads as 0.
template <typename N>
struct NumberCodec {
    static void Write(std::string& out, N v) {
        if constexpr (std::is_floating_point_v<N>) AppendNumber(out, static_cast<double>(v));
        else AppendNumber(out, v);
    }
    static N FromJson(const Json& v) {
        if constexpr (std::is_floating_point_v<N>) {
            return v.is_number() ? v.get<N>() : N{};
        } else {
            return static_cast<N>(ReadInteger(v, std::numeric_limits<N>::min(), std::numeric_limits<N>::max()));
        }
    }
    static N FromNumber(const JsonNumber& n) {
        if constexpr (std::is_same_v<N, float>) return n.ToFloat();
        else if constexpr (std::is_same_v<N, double>) return n.ToDouble();
        else return static_cast<N>(n.ToIntegerOrZero(std::numeric_limits<N>::min(), std::numeric_limits<N>::max()));
    }
    static bool ReadFast(JsonCursor& c, std::string&, N& out) {
        if (!IsNumberStart(c.Peek())) return out = N{}, c.SkipValue();
        JsonNumber n;
        if (!c.ReadNumber(n)) return false;
        out = FromNumber(n);
        return true;
    }
};
template <>
struct PlainCodec<int> : NumberCodec<int> {};
template <>
struct PlainCodec<int64_t> : NumberCodec<int64_t> {};
template <>
struct PlainCodec<float> : NumberCodec<float> {};
template <>
struct PlainCodec<double> : NumberCodec<double> {};

template <>
struct PlainCodec<std::string> {
    static void Write(std::string& out, const std::string& v) { AppendJsonString(out, v); }
    static std::string FromJson(const Json& v) { return v.is_string() ? v.get<std::string>() : ""; }
    static bool ReadFast(JsonCursor& c, std::string& scratch, std::string& out) {
        if (c.Peek() != '"') return out.clear(), c.SkipValue();
        std::string_view text;
        if (!c.ReadString(text, scratch)) return false;
        out = text;
        return true;
    }
};

template <>
struct PlainCodec<bool> {
    static void Write(std::string& out, bool v) { out += v ? "true" : "false"; }
    static bool FromJson(const Json& v) { return v.is_boolean() && v.get<bool>(); }
    static bool ReadFast(JsonCursor& c, std::string&, bool& out) {
        const char next = c.Peek();
        if (next != 't' && next != 'f') return out = false, c.SkipValue();
        return c.ReadBool(out);
    }
};

template <typename T>
Kind PlainKind(const char* tag, const char* shortName) {
    using Property = DataMgr::Property<T>;
    return Kind{
        typeid(T),
        tag,
        shortName,
        [](const std::any& v, std::string& out) { return PlainCodec<T>::Write(out, std::any_cast<const T&>(v)), true; },
        [](const Json& v, std::string*) -> DataMgr::PropertyPtr {
            return std::make_shared<Property>(PlainCodec<T>::FromJson(v));
        },
        [](JsonCursor& c, std::string& scratch) -> DataMgr::PropertyPtr {
            T value{};
            if (!PlainCodec<T>::ReadFast(c, scratch, value)) return nullptr;
            return std::make_shared<Property>(std::move(value));
        },
        false};
}

// The kinds and the game's steps: registered once, kept across Reset (a deque, so the
// kinds stay where they are while the readers point at them).
struct Registry {
    std::deque<Kind> kinds;
    DataMgr::GameSteps steps;
};

Registry& Reg() {
    static Registry registry{{
                                 PlainKind<int>("System.Int32", "Int32"),
                                 PlainKind<float>("System.Single", "Single"),
                                 PlainKind<int64_t>("System.Int64", "Int64"),
                                 PlainKind<std::string>("System.String", "String"),
                                 PlainKind<bool>("System.Boolean", "Boolean"),
                                 PlainKind<double>("System.Double", "Double"),
                             },
                             {}};
    return registry;
}

const Kind* KindOf(std::type_index type) {
    for (const auto& k : Reg().kinds)
        if (k.type == type) return &k;
    return nullptr;
}

const Kind* KindOfTag(std::string_view tag) {
    for (const auto& k : Reg().kinds)
        if (tag == k.tag) return &k;
    return nullptr;
}

}  // namespace

void DataMgr::RegisterKind(const Kind& kind) {
    for (auto& k : Reg().kinds) {
        if (k.type == kind.type) {
            k = kind;
            return;
        }
        assert(std::string_view(k.tag) != kind.tag && "DataMgr::RegisterKind: the tag names another type");
    }
    Reg().kinds.push_back(kind);
}

void DataMgr::SetGameSteps(GameSteps steps) { Reg().steps = std::move(steps); }

// ---- [SECTION] Document ---------------------------------------------------------------

namespace {

// A value comes from outside: the log line quotes only its start.
std::string ValueText(const Json& v) { return engine::Excerpt(v.is_string() ? v.get<std::string>() : v.dump()); }

void LogObjectError(int id, const std::string& type, const Json& value) {
    engine::Log::Error("DeserializeObjectError: id=" + std::to_string(id) + "  type=" + type +
                       " value=" + ValueText(value));
}

// The general reader (nlohmann/json): reads the document into the (already emptied)
// store; a message on structural failure.
std::optional<std::string> ReadDocumentReference(const std::string& json, int& skipped) {
    engine::JsonReadError jsonError;
    auto parsed = engine::ParseBoundedJson<Json>(json, &jsonError);
    if (!parsed)
        return jsonError.tooDeep ? "the save document is " + jsonError.what
                                 : std::string("the save document is not JSON");
    const Json& doc = *parsed;
    if (!doc.is_array()) return std::string("the save document is not a JSON array");
    for (size_t e = 0; e < doc.size(); ++e) {
        const Json& entry = doc[e];
        const std::string where = "entry " + std::to_string(e);
        if (!entry.is_object()) return where + " is not an object";
        auto tagIt = entry.find("TypeName");
        if (tagIt == entry.end() || !tagIt->is_string()) return where + " has no \"TypeName\" text";
        auto elemsIt = entry.find("Elements");
        if (elemsIt == entry.end() || !elemsIt->is_array()) return where + " has no \"Elements\" array";
        const std::string& tag = tagIt->get_ref<const std::string&>();
        const Kind* kind = KindOfTag(tag);
        const bool isRecord = kind && kind->record;
        for (size_t i = 0; i < elemsIt->size(); ++i) {
            const Json& element = (*elemsIt)[i];
            auto idIt = element.is_object() ? element.find("id") : element.end();
            if (!element.is_object() || idIt == element.end() || !idIt->is_number_integer() ||
                ReadInteger(*idIt, INT_MIN, INT_MAX) != idIt->get<int64_t>())
                return where + " element " + std::to_string(i) + " has no integer \"id\"";
            const int id = idIt->get<int>();
            auto valueIt = element.find("value");
            static const Json kNull;
            const Json& value = valueIt == element.end() ? kNull : *valueIt;
            if (!kind) {
                LogObjectError(id, tag, value);
                ++skipped;
                continue;
            }
            std::string error;
            auto prop = kind->read(value, &error);
            if (!prop) {
                LogObjectError(id, kind->shortName, value);
                ++skipped;
                continue;
            }
            if (isRecord) {
                if (!Insert(std::move(prop), kind->type, id)) ++skipped;  // the first one stays
            } else {
                Upsert(std::move(prop), kind->type, id);  // the last one wins
            }
        }
    }
    return std::nullopt;
}

// ---- The strict reader ----------------------------------------------------------------------
// Reads documents in one pass without building a JSON tree, into a list of elements that
// is applied only once the whole text has been read. It handles every well-formed
// document whose elements all load; on anything else (bad JSON, a structural fault, an
// element that cannot be built, an unknown tag, a repeated member whose last occurrence
// the general reader would take) it gives up before touching the store or the log, and
// the general reader decides, messages included.

struct StagedElement {
    const Kind* kind;
    int id;
    DataMgr::PropertyPtr prop;
};

bool ReadElementsFast(JsonCursor& c, const Kind& kind, std::vector<StagedElement>& staged, std::string& scratch) {
    if (!c.Expect('[')) return false;
    bool first = true;
    while (c.NextElement(first)) {
        if (!c.Expect('{')) return false;
        bool hasId = false, hasValue = false;
        int id = 0;
        DataMgr::PropertyPtr prop;
        bool firstMember = true;
        std::string_view key;
        while (c.NextMember(key, scratch, firstMember)) {
            if (key == "id") {
                JsonNumber n;
                if (hasId || !c.ReadNumber(n) || n.type == JsonNumber::Type::Float) return c.Fail();
                const int64_t exact = n.type == JsonNumber::Type::Int ? n.i : static_cast<int64_t>(n.u);
                if ((n.type == JsonNumber::Type::Uint && n.u > static_cast<uint64_t>(INT_MAX)) || exact < INT_MIN ||
                    exact > INT_MAX)
                    return c.Fail();
                hasId = true;
                id = static_cast<int>(exact);
            } else if (key == "value") {
                if (hasValue) return c.Fail();
                hasValue = true;
                prop = kind.readFast(c, scratch);
                if (!prop) return c.Fail();
            } else if (!c.SkipValue()) {
                return false;
            }
        }
        if (!c.Ok() || !hasId) return c.Fail();
        if (!hasValue) {  // read as null, as the general reader does
            JsonCursor null("null");
            prop = kind.readFast(null, scratch);
            if (!prop) return c.Fail();
        }
        staged.push_back(StagedElement{&kind, id, std::move(prop)});
    }
    return c.Ok();
}

bool ReadDocumentFast(std::string_view json, std::vector<StagedElement>& staged) {
    JsonCursor c(json);
    std::string scratch;
    if (!c.Expect('[')) return false;
    bool first = true;
    while (c.NextElement(first)) {
        if (!c.Expect('{')) return false;
        const Kind* kind = nullptr;
        bool hasElements = false;
        size_t deferred = std::string_view::npos;  // "Elements" met before "TypeName"
        bool firstMember = true;
        std::string_view key;
        while (c.NextMember(key, scratch, firstMember)) {
            if (key == "TypeName") {
                std::string_view tag;
                if (kind || c.Peek() != '"' || !c.ReadString(tag, scratch)) return false;
                kind = KindOfTag(tag);
                if (!kind) return false;
            } else if (key == "Elements") {
                if (hasElements) return false;
                hasElements = true;
                if (kind) {
                    if (!ReadElementsFast(c, *kind, staged, scratch)) return false;
                } else {
                    deferred = c.Pos();
                    if (!c.SkipValue()) return false;
                }
            } else if (!c.SkipValue()) {
                return false;
            }
        }
        if (!c.Ok() || !kind || !hasElements) return false;
        if (deferred != std::string_view::npos) {
            JsonCursor elements(json, deferred);
            if (!ReadElementsFast(elements, *kind, staged, scratch)) return false;
        }
    }
    return c.Ok() && c.AtEnd();
}

void ApplyStaged(std::vector<StagedElement>& staged, int& skipped) {
    for (auto& e : staged) {
        if (e.kind->record) {
            if (!Insert(std::move(e.prop), e.kind->type, e.id)) ++skipped;  // the first one stays
        } else {
            Upsert(std::move(e.prop), e.kind->type, e.id);  // the last one wins
        }
    }
}

std::optional<std::string> ReadDocument(const std::string& json, int& skipped, bool strictFirst) {
    if (strictFirst) {
        std::vector<StagedElement> staged;
        staged.reserve(32);
        if (ReadDocumentFast(json, staged)) {
            ApplyStaged(staged, skipped);
            return std::nullopt;
        }
    }
    return ReadDocumentReference(json, skipped);
}

std::optional<std::string> Deserialize(const std::string& json, int* skipped, bool strictFirst) {
    auto previous = std::move(S().slots);
    S().slots.clear();
    int skippedHere = 0;
    auto error = ReadDocument(json, skippedHere, strictFirst);
    if (error) S().slots = std::move(previous);
    if (skipped) *skipped = skippedHere;
    return error;
}

}  // namespace

std::string DataMgr::SerializeDocument() {
    std::string out;
    out.reserve(8192);
    out += '[';
    bool firstEntry = true;
    for (const auto& slot : S().slots) {
        const Kind* kind = KindOf(slot.type);
        if (!kind) {
            engine::Log::Warning(std::string("save: element type ") + slot.type.name() + " has no tag; not saved");
            continue;
        }
        if (!firstEntry) out += ',';
        firstEntry = false;
        out += "{\"TypeName\":";
        AppendJsonString(out, kind->tag);
        out += ",\"Elements\":[";
        bool firstElement = true;
        for (const auto& [id, prop] : slot.items) {
            const size_t mark = out.size();
            if (!firstElement) out += ',';
            out += "{\"id\":";
            AppendNumber(out, id);
            out += ",\"value\":";
            if (!kind->write(prop->GetValue(), out)) {
                out.resize(mark);
                continue;
            }
            out += '}';
            firstElement = false;
        }
        out += "]}";
    }
    out += ']';
    return out;
}

std::optional<std::string> DataMgr::TryDeserialize(const std::string& json, int* skipped) {
    return Deserialize(json, skipped, true);
}

bool DataMgr::IsReadStrictly(const std::string& json) {
    std::vector<StagedElement> staged;
    return ReadDocumentFast(json, staged);
}

std::optional<std::string> DataMgr::TryDeserializeReference(const std::string& json, int* skipped) {
    return Deserialize(json, skipped, false);
}

void DataMgr::DeserializeFormDisk(const std::string& json) {
    if (!json.empty()) {
        engine::Log::Info("save document read: " + std::to_string(json.size()) + " bytes");
        if (auto error = TryDeserialize(json)) engine::Log::Error("save document not loaded: " + *error);
    }
    TryInitProperty();
}

void DataMgr::TryInitProperty() {
    SetValueIfEmpty<int>(PropertyId::AudioToggle, 1);
    SetValueIfEmpty<int>(PropertyId::MusicToggle, 1);
    SetValueIfEmpty<int>(PropertyId::Vibrate, 1);
    SetValueIfEmpty<int>(PropertyId::BeadIndex, 0);
    if (Reg().steps.init) Reg().steps.init();
    if (S().initAudio) S().initAudio();
}

// ---- [SECTION] Load chain ---------------------------------------------------------------

namespace {

enum class FileLoad { Missing, Loaded, Unreadable };

FileLoad LoadFile(const std::string& path) {
    std::string why;
    auto text = JsonSaver::ReadAllText(path, &why);
    if (!text && !why.empty()) return FileLoad::Unreadable;  // a folder, a pipe, a link out (logged)
    if (!text || text->empty()) return FileLoad::Missing;
    auto plain = JsonSaver::DecryptStr(*text, CodeKey());
    if (!plain) {
        engine::Log::Warning("save file " + path + " does not decrypt");
        return FileLoad::Unreadable;
    }
    engine::Log::Info("save file read: " + std::to_string(plain->size()) + " bytes");
    int skipped = 0;
    if (auto error = DataMgr::TryDeserialize(*plain, &skipped)) {
        engine::Log::Error("save file " + path + " not loaded: " + *error);
        return FileLoad::Unreadable;
    }
    if (skipped > 0) {
        engine::Log::Warning("save file " + path + ": " + std::to_string(skipped) +
                             " element(s) could not be loaded; the file is kept aside at the next save");
        S().preserve.insert(path);
    }
    return FileLoad::Loaded;
}

void FinishLoad() {
    S().loadPending = false;
    DataMgr::TryInitProperty();
    S().lastDocument = DataMgr::SerializeDocument();
    if (S().onLoadCompleted) S().onLoadCompleted();
}

}  // namespace

const std::string& DataMgr::FileName() { return S().fileName; }

void DataMgr::OnGameStartup(const std::string& fileName) {
    if (!S().fileName.empty() && S().fileName != fileName) {
        // Another account: what the first one had must neither show nor be saved as theirs.
        engine::Log::Info("another account signed in; starting from a new game before loading");
        S().slots.clear();
        if (Reg().steps.newGame) Reg().steps.newGame();
    }
    S().fileName = fileName;
    LocalReadData();
}

void DataMgr::LocalReadData() {
    auto& s = S();
    ++s.loadGeneration;
    s.loadPending = false;
    const std::string path = JsonSaver::GetPath(s.fileName);
    // A file that cannot be read goes aside at once, so that the player hears where it
    // was kept before whatever game the load ends in starts.
    const FileLoad main = LoadFile(path);
    if (main == FileLoad::Loaded) return FinishLoad();
    if (main == FileLoad::Unreadable) (void)SetAside(path, "save file");

    const std::string backup = path + ".bak";
    const FileLoad fromBackup = LoadFile(backup);
    if (fromBackup == FileLoad::Unreadable) (void)SetAside(backup, "save backup");
    if (fromBackup == FileLoad::Loaded) {
        engine::Log::Warning("save file " + path + " could not be read; its backup was loaded");
        return FinishLoad();
    }
    const std::string legacy = JsonSaver::AppDataPath() + JsonSaver::LegacyHexString(s.fileName);
    if (legacy != path && LoadFile(legacy) == FileLoad::Loaded) {
        engine::Log::Info("save file of an older build loaded from " + legacy);
        return FinishLoad();
    }

    if (!s.archiveRequester) return OnCompleted(std::nullopt);
    s.loadPending = true;
    const uint64_t generation = s.loadGeneration;
    s.archiveRequester(path, [generation](std::optional<std::string> json) {
        if (!S().loadPending || S().loadGeneration != generation) {
            engine::Log::Warning("a cloud archive answer for an earlier login was ignored");
            return;
        }
        OnCompleted(json);
    });
}

void DataMgr::OnCompleted(const std::optional<std::string>& json) {
    engine::Log::Warning("云存档回调");
    S().loadPending = false;
    if (json && !json->empty()) {
        engine::Log::Info("cloud archive read: " + std::to_string(json->size()) + " bytes");
        if (auto error = TryDeserialize(*json)) engine::Log::Error("cloud archive not loaded: " + *error);
    }
    FinishLoad();
}

bool DataMgr::IsLoadPending() { return S().loadPending; }
void DataMgr::SetOnLoadCompleted(std::function<void()> callback) { S().onLoadCompleted = std::move(callback); }
void DataMgr::SetArchiveRequester(ArchiveRequester requester) { S().archiveRequester = std::move(requester); }
void DataMgr::SetInitAudioHook(std::function<void()> hook) { S().initAudio = std::move(hook); }
void DataMgr::SetSaveNoticeHook(std::function<void(const SaveNotice&)> hook) { S().onSaveNotice = std::move(hook); }
const std::optional<DataMgr::SaveNotice>& DataMgr::LastWrite() { return S().lastWrite; }

// ---- [SECTION] Writing ------------------------------------------------------------------

namespace {

bool WriteSave(const std::string& text) {
    auto& s = S();
    const std::string path = JsonSaver::GetPath(s.fileName);
    auto fail = [&](const std::string& why) {
        engine::Log::Error("save not written: " + path + ": " + why);
        Tell({DataMgr::SaveNotice::Kind::WriteFailed, path, why});
        return false;
    };
    const std::string key = CodeKey();
    auto cipher = JsonSaver::EncryptStr(text, key);
    if (!cipher) return fail("the save key cannot encrypt it");  // the previous file stays as it is
    if (!FileHelper::CreateFileDir(path)) return fail("its folder cannot be created");
    const std::string backup = path + ".bak";
    if (IsSpecialFile(path)) s.preserve.insert(path);
    if (IsSpecialFile(backup)) s.preserve.insert(backup);
    // The backup is replaced below; one that did not load goes aside first, whether or
    // not the save over it still reads.
    bool backupFree = true;
    if (s.preserve.count(backup) && FileHelper::Exists(backup)) backupFree = SetAside(backup, "save backup");
    if (FileHelper::Exists(path)) {
        if (s.preserve.count(path)) {
            if (!SetAside(path, "save file")) return fail("the file there could not be moved aside");
        } else if (backupFree) {
            // Only a save that still reads is worth keeping as the backup (the store channel
            // may have left the plain document there after an upload).
            bool readsBack = false;
            if (auto current = JsonSaver::ReadAllText(path); current && !current->empty()) {
                engine::LogCapture quiet;
                readsBack = JsonSaver::DecryptStr(*current, key).has_value();
            }
            if (readsBack) (void)FileHelper::KeepCopy(path, backup);
        }
    }
    std::string why;
    if (!JsonSaver::WriteAllText(path, *cipher, &why)) return fail(why);
    s.lastDocument = text;
    Tell({DataMgr::SaveNotice::Kind::Written, path, ""});
    return true;
}

bool CanWrite() {
    if (S().loadPending) {
        engine::Log::Info("save skipped: the cloud archive's answer is pending");
        return false;
    }
    return !S().slots.empty() && !S().fileName.empty();
}

}  // namespace

void DataMgr::Serialize2Disk() {
    if (!CanWrite()) return;
    (void)WriteSave(SerializeDocument());
}

bool DataMgr::SaveIfChanged() {
    if (!CanWrite()) return false;
    std::string text = SerializeDocument();
    if (text == S().lastDocument) return false;
    return WriteSave(text);
}

DataMgr::ArchiveDocument DataMgr::GetSerialize2DiskArchive() {
    if (S().slots.empty() || !CanWrite()) return {};
    ArchiveDocument archive{SerializeDocument()};
    archive.written = WriteSave(archive.text);
    return archive;
}

void DataMgr::Reset() { S() = MgrState{}; }

}  // namespace game
