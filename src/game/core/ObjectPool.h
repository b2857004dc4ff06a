// ObjectPool: idle framework objects (components, containers) keyed by their class.
//
// Ownership: the pool owns its idle objects. `Get` hands out an object that the caller
// then owns (normally a BaseContainer, which keeps it in its component list); giving it
// back with `Retrieve` hands ownership back to the pool, which may destroy it.
//
// Every object is filed under its own run-time class (`typeid(*obj)`), whatever static
// type the caller names, so `Get<T>` reuses every idle T however it was given back.
// At most `MaxIdlePerClass` idle objects are kept per class; an object given back to a
// full queue gets its OnRetrieve and is then destroyed, so idle queues stay bounded.
//
// Classes are constructed through factories: `Get<T>` registers T on first use;
// `RegisterType<T>()` lets a class be made by run-time key (`Get(typeid(T), …)`) before
// anyone asked for it by name. `Get` by an unregistered key logs an error and returns
// nullptr. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "game/core/ObjectPoolItem.h"

namespace game {

class ObjectPool {
public:
    static constexpr std::size_t MaxIdlePerClass = 64;

    template <typename T>
    static void RegisterType() {
        static_assert(std::is_base_of_v<ObjectPoolItem, T>, "pooled types derive from ObjectPoolItem");
        static_assert(std::is_default_constructible_v<T>, "pooled types need a parameterless constructor");
        RegisterFactory(typeid(T), [] { return std::unique_ptr<ObjectPoolItem>(new T()); });
    }
    [[nodiscard]] static bool IsRegistered(std::type_index type);

    // An idle object of exactly `type` (first given back, first out) or a new one;
    // OnReusing(args) has run on it. nullptr (and an error) for an unregistered type.
    [[nodiscard]] static ObjectPoolItem* Get(std::type_index type, const Args& args = {});

    template <typename T>
    [[nodiscard]] static T* Get(const Args& args = {}) {
        RegisterType<T>();
        return static_cast<T*>(Get(typeid(T), args));
    }

    // Takes `obj` back (nothing for nullptr): OnRetrieve, then queued under its own
    // class or destroyed when that queue is full. The caller must not use it afterwards.
    // Giving back an object that is already idle is a programmer error: it is refused
    // with an error so that it can never be handed out twice.
    static void Retrieve(ObjectPoolItem* obj);
    template <typename T>
    static void Retrieve(T* obj) {
        Retrieve(static_cast<ObjectPoolItem*>(obj));
    }

    // Resizes `list` to `count`: shrinking gives the last items back, last first;
    // growing appends new Get<T>() items. Then onRefresh(list[i], i) for every index.
    template <typename T>
    static void ResetCount(std::vector<T*>& list, int count, const std::function<void(T*, int)>& onRefresh = nullptr) {
        if (count < 0) count = 0;
        while (static_cast<int>(list.size()) > count) {
            T* last = list.back();
            list.pop_back();
            Retrieve(last);
        }
        while (static_cast<int>(list.size()) < count) list.push_back(Get<T>());
        if (onRefresh)
            for (int i = 0; i < count; ++i) onRefresh(list[static_cast<std::size_t>(i)], i);
    }

    // Drops the idle queue of T (its objects are destroyed).
    template <typename T>
    static void Clare() {
        ClearQueue(typeid(T));
    }
    static void ClearQueue(std::type_index type);

    // Idle objects queued for `type` (0 when none).
    [[nodiscard]] static std::size_t IdleCount(std::type_index type);

    // Appends one line per queue: " <ShortClassName>   queue:<size>\n".
    static void GetBuildProfilerInfo(std::string& builder);

    // Destroys every idle object and forgets every queue (factories stay registered).
    static void Reset();

private:
    static void RegisterFactory(std::type_index type, std::function<std::unique_ptr<ObjectPoolItem>()> make);
};

}  // namespace game
