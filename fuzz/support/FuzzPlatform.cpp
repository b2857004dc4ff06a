// The data fuzzers never touch the disk's data folder (JsonSaver's folder is not used by
// the paths they drive); this stands in for the platform's so that they link without the
// engine's frame loop and backends.
#include "engine/Platform.h"

namespace engine {

const std::string& Platform::DataFolder() {
    static const std::string folder = "/tmp/pb-fuzz-data";
    return folder;
}

}  // namespace engine
