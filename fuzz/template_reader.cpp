// A UI template's text: any bytes either build a tree or are refused with a message
// naming the file, and a refused one leaves nothing in the scene.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* assets = std::getenv("PB_ASSETS");
    engine::Resources::SetRoot(assets ? assets : "assets");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::LogCapture quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t before = engine::Scene::Roots().size();
    engine::TemplateResult made = engine::TemplateCache::InstantiateText(text, "fuzz.json");
    if (!made.object) {
        if (made.error.rfind("fuzz.json", 0) != 0) std::abort();
        if (engine::Scene::Roots().size() != before) std::abort();
        return 0;
    }
    engine::GameObject::DestroyImmediate(made.object);
    return 0;
}
