// DataMgr: the game's whole persistent state in memory, and its save file.
//
// [SECTION] The store
//   Elements are addressed by element type T and an int id. Plain kinds (int, float,
//   int64_t, std::string, bool, double) are held by value; any other class T is a record,
//   held as std::shared_ptr<T> (null until set), so the store and callers share one object.
//   Types and, within a type, ids keep insertion order; the save is written in that order.
//   Properties are handed out as shared_ptr: one fetched before a load stays valid but is
//   no longer the store's afterwards.
// [SECTION] Element kinds
//   What the save document can hold: the six plain kinds, built in, and the record kinds
//   the layer above registers (RegisterKind with record::RecordKind, SaveRecordJson.h), with
//   the steps that complete a load and start a new game (SetGameSteps). The store knows no
//   record of its own; the game registers its records in game/rules/SaveRecords.cpp.
//   Registrations are the program's make-up, not game state: Reset keeps them.
// [SECTION] The save file (see DataMgr.cpp for the load chain)
//   OnGameStartup(uid) reads "<data folder>/<hex of uid>", falling back to its ".bak"
//   copy and then to the cloud archive (through the archive requester). Every load ends
//   in TryInitProperty, which fills the toggles' defaults and runs the registered init
//   step (the game's: its bracelets, repairs and a record for every skin of the table).
//   While the archive's answer is pending nothing is written. A file that failed to load
//   is moved aside before it would be overwritten.
// Main thread only. Reset() restores the data of a fresh process (tests).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/data/BindableProperty.h"

namespace game {

class JsonCursor;

template <typename T>
inline constexpr bool IsPlainKind =
    std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, int64_t> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, double>;

// What the store holds for element type T.
template <typename T>
using StoreValue = std::conditional_t<IsPlainKind<T> || !std::is_class_v<T>, T, std::shared_ptr<T>>;

class DataMgr {
public:
    template <typename T>
    using Property = BindableProperty<StoreValue<T>>;
    using PropertyPtr = std::shared_ptr<IBindableProperty>;

    // ---- The store ---------------------------------------------------------------------

    // The property under (T, id); null when absent or of another property type.
    template <typename T>
    [[nodiscard]] static std::shared_ptr<Property<T>> GetCache(int id) {
        return std::dynamic_pointer_cast<Property<T>>(Find(typeid(T), id));
    }
    template <typename T>
    static std::shared_ptr<Property<T>> GetOrCreate(int id) {
        if (auto found = GetCache<T>(id)) return found;
        auto made = std::make_shared<Property<T>>();
        AddData(made, typeid(T), id);
        return made;
    }
    // Reading a missing element creates it with the default of T.
    template <typename T>
    static StoreValue<T> Get(int id) {
        return GetOrCreate<T>(id)->Value();
    }
    // The first value in store order for which `condition` holds; the default otherwise.
    template <typename T>
    [[nodiscard]] static StoreValue<T> Get(const std::function<bool(const StoreValue<T>&)>& condition) {
        if (const auto* items = Items(typeid(T))) {
            for (const auto& [id, prop] : *items) {
                if (auto typed = std::dynamic_pointer_cast<Property<T>>(prop); typed && condition(typed->Value()))
                    return typed->Value();
            }
        }
        return StoreValue<T>{};
    }
    // All values in store order; none when the type is absent.
    template <typename T>
    [[nodiscard]] static std::optional<std::vector<StoreValue<T>>> GetAll(
        const std::function<bool(const StoreValue<T>&)>& condition = {}) {
        const auto* items = Items(typeid(T));
        if (!items) return std::nullopt;
        std::vector<StoreValue<T>> out;
        out.reserve(items->size());
        for (const auto& [id, prop] : *items) {
            auto typed = std::dynamic_pointer_cast<Property<T>>(prop);
            if (typed && (!condition || condition(typed->Value()))) out.push_back(typed->Value());
        }
        return out;
    }
    template <typename T>
    [[nodiscard]] static bool IsFindItem(int id) {
        return GetCache<T>(id) != nullptr;
    }
    template <typename T>
    static void SetValue(int id, StoreValue<T> data) {
        GetOrCreate<T>(id)->SetValue(std::move(data));
    }
    template <typename T>
    static void SetValue(StoreValue<T> data) {
        SetValue<T>(0, std::move(data));
    }
    template <typename T>
    static void SetValueIfEmpty(int id, StoreValue<T> data) {
        if (!GetCache<T>(id)) SetValue<T>(id, std::move(data));
    }
    // Subscribers see the default of T, then the id is removed.
    template <typename T>
    static void DeleteValue(int id) {
        if (auto found = GetCache<T>(id)) {
            found->SetValue(StoreValue<T>{});
            Remove(typeid(T), id);
        }
    }
    template <typename T>
    static void AllRemove() {
        RemoveType(typeid(T));
    }
    template <typename T>
    static void Bind(int id, Action<StoreValue<T>> onValueChanged, bool isCallNow = true) {
        GetOrCreate<T>(id)->Bind(std::move(onValueChanged), isCallNow);
    }
    template <typename T>
    static void Bind(Action<StoreValue<T>> onValueChanged, bool isCallNow = true) {
        Bind<T>(0, std::move(onValueChanged), isCallNow);
    }
    template <typename T>
    static void Unbind(int id, const Action<StoreValue<T>>& onValueChanged) {
        GetOrCreate<T>(id)->Unbind(onValueChanged);
    }
    template <typename T>
    static void Unbind(const Action<StoreValue<T>>& onValueChanged) {
        Unbind<T>(0, onValueChanged);
    }

    // The low-level insert: a duplicate (type, id) logs "已存在相同的数据id: {id}" and the
    // element already stored stays. A null `data` is ignored.
    static void AddData(PropertyPtr data, std::type_index type, int id);
    [[nodiscard]] static bool IsEmpty();
    // Element types in store order, with their (id, property) lists.
    struct Slot {
        std::type_index type;
        std::vector<std::pair<int, PropertyPtr>> items;
        std::unordered_map<int, size_t> index;  // id -> its place in items, once items are many
    };
    [[nodiscard]] static const std::vector<Slot>& Slots();

    // ---- Element kinds -----------------------------------------------------------------

    // How the values of one element type are saved and read back.
    struct Kind {
        std::type_index type;
        const char* tag;        // the entry's "TypeName"
        const char* shortName;  // the type in load errors ("Beads")
        // Appends the value's JSON; false (nothing appended) when the value is none and
        // the element is left out.
        bool (*write)(const std::any& value, std::string& out);
        // The general reader's form: the property; null with `error` when a record cannot
        // be built.
        PropertyPtr (*read)(const nlohmann::ordered_json& value, std::string* error);
        // The strict reader's form: reads the value at the cursor; null when the cursor
        // failed or the value is one the general reader must judge.
        PropertyPtr (*readFast)(JsonCursor& c, std::string& scratch);
        // Records keep the first of two elements with one id; plain kinds the last.
        bool record;
    };
    // Adds a kind, or replaces the one of the same type (so registering twice is harmless).
    // A tag already taken by another type is a programmer error.
    static void RegisterKind(const Kind& kind);
    // What the layer that owns the records does at the end of every TryInitProperty (after
    // the toggles' defaults, before the audio hook) and when the store is emptied because
    // another account signed in. Replaces the steps set before.
    struct GameSteps {
        std::function<void()> init;
        std::function<void()> newGame;
    };
    static void SetGameSteps(GameSteps steps);

    // ---- The save file -----------------------------------------------------------------

    using ArchiveAnswer = std::function<void(std::optional<std::string>)>;
    // Asks the account's cloud archive for its plain document; must call the answer once,
    // later, on the main thread (or never). Unset: every account has no archive.
    using ArchiveRequester = std::function<void(const std::string& path, ArchiveAnswer onCompleted)>;
    static void SetArchiveRequester(ArchiveRequester requester);
    // Called at the very end of every TryInitProperty (applies the sound toggles).
    static void SetInitAudioHook(std::function<void()> hook);

    // The account uid of the last login; empty before.
    [[nodiscard]] static const std::string& FileName();
    static void OnGameStartup(const std::string& fileName);
    static void LocalReadData();
    // Loads a plain document. On a document that is not a save document the store is kept
    // as it was (and the error logged); TryInitProperty runs in both cases.
    static void DeserializeFormDisk(const std::string& json);
    // The cloud archive's answer (none or empty: no archive).
    static void OnCompleted(const std::optional<std::string>& json);
    static void TryInitProperty();
    // Writes the save file; nothing when nobody has logged in, the store is empty, or a
    // load is pending. Failures are logged and told through the save-notice hook; the
    // store is unchanged and the next save moment tries again.
    static void Serialize2Disk();
    // Serialize2Disk when the document differs from the one last written or loaded in
    // this run (the periodic save); true when it wrote.
    static bool SaveIfChanged();
    // The plain document for a cloud upload, after writing the save file with it. `text` is
    // "" when there is nothing to save (as for Serialize2Disk); `written` says whether the
    // save file now holds it. A failed write (logged and told as a save notice) still gives
    // the text: the upload then keeps the progress the disk could not.
    struct ArchiveDocument {
        std::string text;
        bool written = false;
    };
    [[nodiscard]] static ArchiveDocument GetSerialize2DiskArchive();
    static void OnAppQuit() {}

    // The plain document of the current store (compact JSON).
    [[nodiscard]] static std::string SerializeDocument();
    // Parses a plain document into a fresh store and swaps it in only on success; on
    // failure returns a message naming what was wrong, and the store is untouched.
    // `skipped` counts elements that could not be built (logged one by one).
    // A strict one-pass reader handles well-formed documents; anything else goes to the
    // general reader (nlohmann/json), which alone then decides the result and the messages.
    [[nodiscard]] static std::optional<std::string> TryDeserialize(const std::string& json, int* skipped = nullptr);
    // Whether the strict reader alone reads `json`, without touching the store (tests: it
    // must cover the documents it is meant for and refuse the rest).
    [[nodiscard]] static bool IsReadStrictly(const std::string& json);
    // TryDeserialize through the general reader only (tests compare the two).
    [[nodiscard]] static std::optional<std::string> TryDeserializeReference(const std::string& json,
                                                                            int* skipped = nullptr);

    // What the player must be told about their save file: each write's outcome, and each
    // file set aside because it could not be read (at the load, before the game it
    // leads to starts, or before the first write over it).
    struct SaveNotice {
        enum class Kind { Written, WriteFailed, SetAside };
        Kind kind;
        std::string file;    // the save file (or its backup) concerned
        std::string detail;  // WriteFailed: why; SetAside: where the file is kept now
    };
    static void SetSaveNoticeHook(std::function<void(const SaveNotice&)> hook);
    // The outcome of the latest write in this run; none before the first.
    [[nodiscard]] static const std::optional<SaveNotice>& LastWrite();

    // True from a login whose save must come from the cloud archive until its answer.
    [[nodiscard]] static bool IsLoadPending();
    // Called (on the main thread) whenever a login's load has completed.
    static void SetOnLoadCompleted(std::function<void()> callback);

    static void Reset();

private:
    [[nodiscard]] static PropertyPtr Find(std::type_index type, int id);
    [[nodiscard]] static const std::vector<std::pair<int, PropertyPtr>>* Items(std::type_index type);
    static void Remove(std::type_index type, int id);
    static void RemoveType(std::type_index type);
};

}  // namespace game
