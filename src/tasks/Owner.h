// Owner: the lifetime a screen (or any object) lends to the tasks it starts.
//
// A screen holds an Owner as a member and binds work to it:
//   tasks::Start(Blink(), _owner);                        // the whole task
//   co_await tasks::Delay(250).BoundTo(_owner);           // one wait
// When the Owner is destroyed (or CancelAll is called) every binding is dropped:
//   - a bound wait never resumes;
//   - a fire-and-forget task whose root or current wait is bound is destroyed, without
//     being resumed, at the start of the next Scheduler::Update (or by Scheduler::Reset).
//     Destruction is deferred to that point because the owner may die from inside the
//     very task it owns; at Update no task body is running.
//   - a task still held in a Task<T> object is never resumed; its frame is destroyed
//     together with that object.
// Callbacks that arrive later (a backend's answer through a poster, a sheet's button)
// are bound the same way: Guard(body) runs body only while the Owner lives and no
// CancelAll came in between. That is the one lifetime token for callbacks; scene objects
// are held through weak handles (engine::ObjectRef, engine::Ref<T>).
//
// Main thread only. Cheap to create; neither copyable nor movable (bindings point at it).
#pragma once

#include <memory>
#include <utility>

namespace tasks {

namespace detail {
// Bindings hold a weak_ptr to this; its expiry is the cancellation signal.
struct OwnerState {};
}  // namespace detail

class Owner {
public:
    Owner() : _state(std::make_shared<detail::OwnerState>()) {}
    ~Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    // Drops every binding made so far, as destruction would; later bindings work again
    // (a panel that closes without being destroyed).
    void CancelAll() { _state = std::make_shared<detail::OwnerState>(); }

    [[nodiscard]] std::weak_ptr<detail::OwnerState> Token() const { return _state; }
    // True while the Owner that gave `token` lives and has not cancelled it.
    [[nodiscard]] static bool Alive(const std::weak_ptr<detail::OwnerState>& token) { return !token.expired(); }

    // `body` wrapped to do nothing once this Owner is gone or has cancelled.
    template <class F>
    [[nodiscard]] auto Guard(F body) const {
        return [token = Token(), body = std::move(body)](auto&&... args) mutable {
            if (Alive(token)) body(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<detail::OwnerState> _state;
};

}  // namespace tasks
