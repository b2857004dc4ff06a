// SkeletonCache: resource path → skeleton data, loaded once and shared read-only.
//
// "Skeleton/Lotus/lotus" reads Skeleton/Lotus/lotus.json (format: assets/Skeleton/README.md)
// with its atlas "<atlas>.atlas.json" and image beside it; the image's size must be the
// atlas's `size`. A missing or bad skeleton returns null and logs the loader's error
// ("<file>: <json path>: <problem>") each time it is asked for; failures are not cached,
// so a fixed file loads on the next request. Data stays valid while anyone holds it;
// Reset forgets the cache (UiRuntime::ResetAll).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "skeletal/SkeletonData.h"

namespace engine {

class SkeletonCache {
public:
    [[nodiscard]] static std::shared_ptr<const skeletal::SkeletonData> Get(const std::string& path,
                                                                           std::string* error = nullptr);
    static void Reset() { _cache.clear(); }
    [[nodiscard]] static size_t Size() { return _cache.size(); }

private:
    static inline std::map<std::string, std::shared_ptr<const skeletal::SkeletonData>> _cache;
};

}  // namespace engine
