// Helpers shared by every test: per-test temporary folders and the assets folder.
#pragma once

#include <string>

namespace pbtest {

// A fresh folder for one test, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::string& Path() const { return _path; }
    [[nodiscard]] std::string File(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// The source tree's assets folder (PB_ASSETS, set by CTest), for tests of shipped data.
[[nodiscard]] std::string AssetsDir();
// Folder holding the built prayer-beads binary (PB_BIN), for end-to-end tests.
[[nodiscard]] std::string BinDir();
// Assets generated at build time, such as the sounds (PB_GENERATED).
[[nodiscard]] std::string GeneratedDir();

void WriteFile(const std::string& path, const std::string& text);
[[nodiscard]] std::string ReadFile(const std::string& path);

}  // namespace pbtest
