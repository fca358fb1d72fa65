/*
 * These tests check that a private directory is created under TMPDIR with owner-only rights, is
 * deleted with its contents at the end of its scope, and clears what dead processes left behind.
 * The fixture redirects TMPDIR to a fresh folder before any PrivateDirectory is constructed, so
 * the clearing sees only folders the test made.
 */
#include "host/data/PrivateDirectory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace ddl {
namespace {

namespace fs = std::filesystem;

// Points the temporary directory at a fresh folder for one test.
class PrivateDirectoryTest : public ::testing::Test {
protected:
    PrivateDirectoryTest() {
        if (const char* previous = std::getenv("TMPDIR"))
            m_previous = previous;
        ::setenv("TMPDIR", m_temp.path().c_str(), 1);
    }
    // The old value, or its absence, is put back here because the environment outlives the test;
    // m_temp is destroyed only after this body.
    ~PrivateDirectoryTest() override {
        if (m_previous)
            ::setenv("TMPDIR", m_previous->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    const fs::path& temp() const { return m_temp.path(); }

private:
    test::TempDir m_temp;
    std::optional<std::string> m_previous;
};

// A process id that no process has any more.
pid_t deadProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Waiting reaps the child. Until then its id would still belong to a zombie and could pass for
    // a running process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(PrivateDirectoryTest, IsReadableByItsUserOnlyAndGoesWithEverythingInIt) {
    // Declared outside the block so that the name can still be checked once the directory object
    // is gone.
    fs::path path;
    {
        PrivateDirectory directory;
        path = directory.path();
        EXPECT_EQ(path.parent_path(), temp());
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        fs::create_directory(path / "inner");
        std::FILE* answer = std::fopen((path / "Answer.DB").c_str(), "w");
        ASSERT_NE(answer, nullptr);
        std::fclose(answer);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(PrivateDirectoryTest, LeftoversOfAKilledRunAreRemovedAndLiveOnesKept) {
    const fs::path killed = temp() / ("dropdownlist-priv-" + std::to_string(deadProcess()) + "-abc123");
    const fs::path running = temp() / ("dropdownlist-priv-" + std::to_string(::getpid()) + "-def456");
    const fs::path unrelated = temp() / "dropdownlist-priv-notapid";
    for (const fs::path& each : {killed, running, unrelated})
        fs::create_directory(each);
    // A folder with something in it can only be removed recursively.
    fs::create_directory(killed / "inner");

    PrivateDirectory directory;

    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_TRUE(fs::exists(directory.path()));
}

} // namespace
} // namespace ddl
