// Action<Args...>: a callable with an identity, for listener lists that must find "the
// same callback" again (event bus, timers, bindable properties).
//
// Two Actions are equal when they call the same function on the same object:
//   - Action(&FreeFunction) == Action(&FreeFunction)
//   - Action(&obj, &Type::Method) == Action(&obj, &Type::Method)  (same obj pointer)
//   - an Action made from a lambda or other functor is equal only to its own copies.
// An empty Action (default-constructed or from nullptr) is equal to other empty ones and
// calling it does nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

namespace game {

namespace detail {
inline uint64_t NextDelegateId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

template <typename... Args>
class Action {
public:
    Action() = default;
    Action(std::nullptr_t) {}

    // A free function (or a captureless lambda converted to one).
    Action(void (*fn)(Args...)) : _fn(fn) {
        if (fn) {
            _kind = Kind::Function;
            static_assert(sizeof(fn) <= sizeof(_method));
            std::memcpy(_method, &fn, sizeof(fn));
        }
    }

    // A member function on an object; the object must outlive every call.
    template <typename T>
    Action(T* object, void (T::*method)(Args...)) : _kind(Kind::Method), _object(object) {
        static_assert(sizeof(method) <= sizeof(_method), "member pointer too large");
        std::memcpy(_method, &method, sizeof(method));
        _fn = [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); };
    }

    // Any other callable: identity is this Action and its copies.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Action> &&
                                                      !std::is_convertible_v<F, void (*)(Args...)> &&
                                                      std::is_invocable_v<F&, Args...>>>
    Action(F&& f) : _fn(std::forward<F>(f)), _kind(Kind::Functor), _id(detail::NextDelegateId()) {}

    void operator()(Args... args) const {
        if (_fn) _fn(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return static_cast<bool>(_fn); }

    friend bool operator==(const Action& a, const Action& b) {
        if (a._kind != b._kind) return false;
        switch (a._kind) {
            case Kind::Empty: return true;
            case Kind::Function: return std::memcmp(a._method, b._method, sizeof(a._method)) == 0;
            case Kind::Method:
                return a._object == b._object && std::memcmp(a._method, b._method, sizeof(a._method)) == 0;
            case Kind::Functor: return a._id == b._id;
        }
        return false;
    }
    friend bool operator!=(const Action& a, const Action& b) { return !(a == b); }

private:
    enum class Kind : uint8_t { Empty, Function, Method, Functor };
    std::function<void(Args...)> _fn;
    Kind _kind = Kind::Empty;
    const void* _object = nullptr;
    alignas(8) unsigned char _method[16] = {};
    uint64_t _id = 0;
};

}  // namespace game
