/*
 * Gives tests a private temporary folder, whole-file reads and writes, and the folders of assets,
 * binaries and generated data. Each of those folders comes from an environment variable when it is
 * set, otherwise from a compile-time default.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pbtest {

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, so it needs a writable buffer.
    std::string tmpl = (std::filesystem::temp_directory_path() / "pb-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    _path = made;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::string AssetsDir() {
    const char* env = std::getenv("PB_ASSETS");
    return env ? env : PB_TEST_ASSETS_DIR;
}

std::string BinDir() {
    const char* env = std::getenv("PB_BIN");
    return env ? env : PB_TEST_BIN_DIR;
}

std::string GeneratedDir() {
    const char* env = std::getenv("PB_GENERATED");
    return env ? env : PB_TEST_GENERATED_DIR;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace pbtest
