// StoreFiles: the small file helpers of the store SDK (the embedded backend's file copies,
// the HTTP backend's session file).
#pragma once

#include <optional>
#include <string>

namespace store {

// Writes `bytes` to `path` through a temporary file in the same folder that is flushed to
// disk and then renamed over `path`, so a crash leaves the old file or the new one, never
// half of one. `mode` is the new file's permission bits. False (and `path` untouched) on
// any failure.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode = 0600);
// The whole file; absent when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace store
