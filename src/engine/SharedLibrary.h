// SharedLibrary: a shared library opened when it is first needed (dlopen) instead of by
// the loader at start. Each library the process links costs the start-up its mapping and
// every symbol it binds, whether the run uses it or not; those only some runs need (the
// HTTP client, the mixer) are opened here, by their versioned soname, and their functions
// looked up into typed pointers.
//
// A library or a function that cannot be found leaves the object not Ok() and Error()
// naming it and saying why ("libcurl.so.4: cannot open shared object file: …"); the caller
// logs it and goes on without what the library gives. The library stays open for the life
// of the process once opened (its code may have registered exit handlers and threads).
// Any thread; one object is not shared between threads while it binds.
#pragma once

#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class SharedLibrary {
public:
    // Opens `soname` (RTLD_NOW | RTLD_LOCAL: nothing of it is seen by other libraries).
    explicit SharedLibrary(std::string soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Looks `symbol` up into `fn` (left null when it is missing; the first missing one
    // is the error). Use with the library's own header: Bind(api.init, "curl_easy_init")
    // where api.init is a decltype(&curl_easy_init).
    template <class Fn>
    void Bind(Fn*& fn, const char* symbol) {
        fn = reinterpret_cast<Fn*>(Find(symbol));
    }

    [[nodiscard]] bool Ok() const { return _handle != nullptr && _error.empty(); }
    [[nodiscard]] const std::string& Error() const { return _error; }
    [[nodiscard]] const std::string& Name() const { return _soname; }

private:
    void* Find(const char* symbol);

    std::string _soname;
    void* _handle = nullptr;
    std::string _error;
};

// A library's function table T (constructed from a soname), opened by the first Get() and
// kept for the life of the process: a caller may still hold the functions it started with,
// so a test that points it at another soname opens a second table beside the first.
// Meant to be a never-destroyed static, since statics torn down at exit may still call in.
template <class T>
class OpenedOnce {
public:
    explicit OpenedOnce(std::string soname) : _soname(std::move(soname)) {}

    const T& Get() {
        std::lock_guard lock(_mutex);
        if (_current == nullptr) _current = _opened.emplace_back(std::make_unique<T>(_soname)).get();
        return *_current;
    }

    // The next Get() opens `soname`; tables already handed out stay valid.
    void SetForTesting(std::string soname) {
        std::lock_guard lock(_mutex);
        _soname = std::move(soname);
        _current = nullptr;
    }

private:
    std::mutex _mutex;
    std::string _soname;
    const T* _current = nullptr;
    std::deque<std::unique_ptr<T>> _opened;
};

// Like OpenedOnce, but opened on a thread of its own from Start(), so that the loading and
// binding happen beside the rest of the start; Get() starts it when nobody has and waits
// for it. `then` (given to the Start() that starts it) runs on that thread once the table
// is made: the next library to open, which opening beside it would only slow (they take
// turns in the system's loader). A never-destroyed static, like OpenedOnce.
template <class T>
class OpenedOnThread {
public:
    explicit OpenedOnThread(std::string soname) : _soname(std::move(soname)) {}

    // Starts the opening (once); true when this call started it.
    bool Start(void (*then)() = nullptr) {
        std::lock_guard lock(_mutex);
        if (_started) return false;
        _started = true;
        std::promise<const T*> promise;
        _ready = promise.get_future().share();
        std::thread([this, promise = std::move(promise), soname = _soname, then]() mutable {
            auto opened = std::make_unique<T>(soname);
            const T* table = opened.get();
            {
                std::lock_guard keep(_mutex);
                _opened.push_back(std::move(opened));
            }
            promise.set_value(table);
            if (then != nullptr) then();
        }).detach();
        return true;
    }

    const T& Get() {
        Start();
        std::shared_future<const T*> ready;
        {
            std::lock_guard lock(_mutex);
            ready = _ready;
        }
        return *ready.get();
    }

    // The next Start() or Get() opens `soname`, once the last opening has finished; tables
    // already handed out stay valid.
    void SetForTesting(std::string soname) {
        std::shared_future<const T*> pending;
        {
            std::lock_guard lock(_mutex);
            pending = _ready;
        }
        if (pending.valid()) pending.wait();
        std::lock_guard lock(_mutex);
        _soname = std::move(soname);
        _started = false;
    }

private:
    std::mutex _mutex;
    std::string _soname;
    bool _started = false;
    std::shared_future<const T*> _ready;
    std::deque<std::unique_ptr<T>> _opened;
};

}  // namespace engine
