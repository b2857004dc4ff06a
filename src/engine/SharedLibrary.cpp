/*
 * Opens the library on construction and resolves symbols through Find, which after a failed open
 * returns null and keeps the loader's message.
 */
#include "engine/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace engine {

SharedLibrary::SharedLibrary(std::string soname) : _soname(std::move(soname)) {
    _handle = dlopen(_soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (_handle == nullptr) {
        const char* why = dlerror();
        _error = why != nullptr ? why : _soname + ": cannot be opened";
    }
}

void* SharedLibrary::Find(const char* symbol) {
    if (_handle == nullptr) return nullptr;
    // Clears any older loader error before the lookup.
    dlerror();
    void* address = dlsym(_handle, symbol);
    if (address == nullptr && _error.empty()) _error = _soname + ": no function " + symbol;
    return address;
}

}  // namespace engine
