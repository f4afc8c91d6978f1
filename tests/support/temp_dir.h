#pragma once
// A temporary folder for a test, removed at the end.
#include <filesystem>
#include <fstream>
#include <string>

namespace hs::test {

/// Creates a unique folder under the system temp dir and removes it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    /// Path() / name.
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }
    /// Writes a text file (creating folders) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

}  // namespace hs::test
