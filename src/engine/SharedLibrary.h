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

#include <string>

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

}  // namespace engine
