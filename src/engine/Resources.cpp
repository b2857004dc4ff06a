#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

void Resources::SetRoot(std::string folder) {
    _root = std::move(folder);
    _extraRoots.clear();
}
void Resources::AddRoot(std::string folder) { _extraRoots.push_back(std::move(folder)); }
const std::string& Resources::Root() { return _root; }

namespace {
bool IsSafeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    for (const auto& part : std::filesystem::path(path)) {
        if (part == "..") return false;
    }
    return true;
}
}  // namespace

std::optional<std::string> Resources::FindFile(const std::string& path, const std::vector<std::string>& extensions) {
    if (!IsSafeRelative(path)) return std::nullopt;
    std::error_code ec;
    auto search = [&](const std::string& root) -> std::optional<std::string> {
        for (const auto& ext : extensions) {
            std::filesystem::path candidate = std::filesystem::path(root) / (path + ext);
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
        }
        return std::nullopt;
    };
    if (auto hit = search(_root)) return hit;
    for (const auto& root : _extraRoots) {
        if (auto hit = search(root)) return hit;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    auto file = FindFile(path, {"", ".txt", ".json", ".bytes"});
    if (!file) return std::nullopt;
    return ReadFileText(*file);
}

std::optional<std::string> ReadFileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

}  // namespace engine
