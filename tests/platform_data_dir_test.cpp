// Data dir: an override is created and used as given; otherwise the per-user dir.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/platform/data_dir.h"
#include "support/temp_dir.h"

namespace hs {
namespace {

namespace fs = std::filesystem;

// Calls ResolveDataDir with and without an override and checks both the returned path and what
// exists on disk. Where a test changes process-wide state, the current directory or XDG_DATA_HOME,
// it does so only around the call and restores it before asserting, since a failed ASSERT leaves
// the test at once.
TEST(DataDir, OverrideIsCreatedWithItsParents) {
    test::TempDir dir;
    const fs::path wanted = dir / "a" / "b" / "data";
    // Paths "data/" and "data" compare unequal, so the equality below holds only if the trailing
    // slash is dropped.
    auto resolved = ResolveDataDir(wanted.string() + "/");
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    EXPECT_EQ(resolved.value(), wanted);
    EXPECT_TRUE(fs::is_directory(wanted));
    // An existing dir is fine too, and its contents stay.
    std::ofstream(wanted / "keep") << "x";
    ASSERT_TRUE(ResolveDataDir(wanted.string()).ok());
    EXPECT_TRUE(fs::exists(wanted / "keep"));
}

TEST(DataDir, RelativeOverrideBecomesAbsolute) {
    test::TempDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.Path());
    auto resolved = ResolveDataDir("saves");
    fs::current_path(previous);
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    EXPECT_TRUE(resolved.value().is_absolute());
    EXPECT_EQ(resolved.value(), dir / "saves");
}

TEST(DataDir, UnusableOverridesAreErrorsNamingThePath) {
    test::TempDir dir;
    std::ofstream(dir / "file") << "not a dir";
    auto isFile = ResolveDataDir((dir / "file").string());
    ASSERT_FALSE(isFile.ok());
    EXPECT_NE(isFile.error().find((dir / "file").string()), std::string::npos) << isFile.error();

    // A directory cannot be made beneath a regular file, so creation itself fails here.
    auto underFile = ResolveDataDir((dir / "file" / "sub").string());
    ASSERT_FALSE(underFile.ok());
    EXPECT_NE(underFile.error().find("sub"), std::string::npos) << underFile.error();

    // An empty override is an error; only std::nullopt selects the per-user dir.
    EXPECT_FALSE(ResolveDataDir(std::string()).ok());
}

TEST(DataDir, WithoutOverrideUsesThePerUserDir) {
    test::TempDir dir;
    // Point the per-user data location at the temp dir so the test leaves the home dir alone.
    const char* previous = getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. A null result is remembered
    // separately, so an unset variable ends up unset again and not empty.
    std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    auto resolved = ResolveDataDir(std::nullopt);
    if (previous) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    EXPECT_TRUE(fs::is_directory(resolved.value()));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(resolved.value().string().rfind(dir.Path().string(), 0), 0u) << resolved.value();
    EXPECT_EQ(resolved.value().filename(), "hopscape");
}

}  // namespace
}  // namespace hs
