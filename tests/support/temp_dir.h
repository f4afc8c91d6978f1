#pragma once
// A fresh directory per test, removed with everything in it when the test ends.
#include <filesystem>

namespace hs::test {

/// Unique directory under the system temp dir; deleted recursively on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The directory.
    const std::filesystem::path& path() const { return path_; }
    /// path() / name.
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

}  // namespace hs::test
