/*
 * Makes a randomly named folder, writes files into it and deletes it on destruction.
 */
#include "support/temp_dir.h"

#include <random>

namespace hs::test {

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("hopscape-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code, remove_all does not throw a filesystem error out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& text) const {
    auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, before the path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

}  // namespace hs::test
