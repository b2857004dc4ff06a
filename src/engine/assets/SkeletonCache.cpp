/*
 * Loads a skeleton with the atlas and image it needs, and caches the finished data by resource
 * path. Get reads the skeleton text and passes the parser a callback that takes an atlas name;
 * LoadAtlas then finds that atlas in the skeleton's own folder and checks the image size against
 * it. Get logs a failure, copies it to the caller's error if one was given, and returns null.
 */
#include "engine/assets/SkeletonCache.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/assets/SpriteCache.h"
#include "skeletal/SkeletonJson.h"

namespace engine {

namespace {

std::string Folder(const std::string& path) {
    auto slash = path.rfind('/');
    // The slash is kept so that names can be appended directly: "Skeleton/Lotus/lotus" gives
    // "Skeleton/Lotus/", and a path with no slash gives an empty prefix.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::shared_ptr<const skeletal::Atlas> LoadAtlas(const std::string& folder, const std::string& name,
                                                 std::string& error) {
    const std::string resource = folder + name + ".atlas";
    auto file = Resources::FindFile(resource, {".json"});
    auto text = file ? ReadFileText(*file) : std::nullopt;
    if (!text) {
        error = "atlas " + resource + ".json not found";
        return nullptr;
    }
    // The image is named relative to the atlas; it may not leave the assets folder.
    std::string image;
    {
        // This first parse is for the image name alone; the image file has to be found before the
        // second parse, which is given its path.
        auto probe = skeletal::ParseAtlas(*text, resource + ".json", "");
        if (!probe.atlas) {
            error = probe.error;
            return nullptr;
        }
        image = probe.atlas->image;
    }
    auto imageFile = Resources::FindFile(folder + image, {""});
    if (!imageFile) {
        error = resource + ".json: image: " + folder + image + " not found";
        return nullptr;
    }
    auto result = skeletal::ParseAtlas(*text, resource + ".json", *imageFile);
    auto size = ReadImageSize(*imageFile);
    if (!size || static_cast<int>(size->x) != result.atlas->width ||
        static_cast<int>(size->y) != result.atlas->height) {
        error = resource + ".json: size: the image " + folder + image + " is not " +
                std::to_string(result.atlas->width) + "x" + std::to_string(result.atlas->height);
        return nullptr;
    }
    return result.atlas;
}

}  // namespace

std::shared_ptr<const skeletal::SkeletonData> SkeletonCache::Get(const std::string& path, std::string* error) {
    auto it = _cache.find(path);
    if (it != _cache.end()) return it->second;
    std::string problem;
    auto file = Resources::FindFile(path, {".json"});
    auto text = file ? ReadFileText(*file) : std::nullopt;
    if (!text) {
        problem = "skeleton " + path + ".json not found";
    } else {
        const std::string folder = Folder(path);
        // The callback captures folder by reference, so it is valid only inside this block.
        auto result = skeletal::SkeletonJson::Parse(
            *text, path + ".json",
            [&folder](const std::string& name, std::string& e) { return LoadAtlas(folder, name, e); });
        if (result.data) {
            _cache[path] = result.data;
            return result.data;
        }
        problem = result.error;
    }
    Log::Error(problem);
    if (error) *error = problem;
    return nullptr;
}

}  // namespace engine
