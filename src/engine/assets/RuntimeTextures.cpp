/*
 * Hands out texture names and keeps the recipes registered under them; Create moves a name from
 * _reserved to _textures, so one reservation serves one texture.
 */
#include "engine/assets/RuntimeTextures.h"

namespace engine {

std::string RuntimeTextures::NewName() {
    std::string name = "runtime:" + std::to_string(_next++);
    _reserved.insert(name);
    return name;
}

std::string RuntimeTextures::Create(RuntimeTexture texture) {
    if (_reserved.erase(texture.name) == 0) {
        texture.name = NewName();
        // The new name is used at once, so it must not stay reserved.
        _reserved.erase(texture.name);
    }
    std::string name = texture.name;
    _textures[name] = std::move(texture);
    ++_version;
    return name;
}

bool RuntimeTextures::Release(const std::string& name) {
    if (_textures.erase(name) == 0) return false;
    ++_version;
    return true;
}

const RuntimeTexture* RuntimeTextures::Find(const std::string& name) {
    auto it = _textures.find(name);
    return it == _textures.end() ? nullptr : &it->second;
}

// _next is kept, so names from before a Reset do not return.
void RuntimeTextures::Reset() {
    _textures.clear();
    _reserved.clear();
    ++_version;
}

}  // namespace engine
