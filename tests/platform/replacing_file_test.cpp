// Replacing a file keeps what it is to its users: its permissions and, for root, its owner and
// group; its other hard links; and a writable file in a folder that takes no new file is
// written in place. The program's own files are never written through a link.

#include "platform/replacing_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "support/child_process.hpp"
#include "support/param_name.hpp"
#include "support/temp_dir.hpp"

namespace talvane {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kNobody = 65534;

// Writes "new" over the file through ReplacingFile; the error text, or "".
std::string replace(const std::string& path, FileRole role) {
    ReplacingFile file;
    Status done = file.create(path, role);
    if (done) {
        done = file.write("new");
    }
    if (done) {
        done = file.commit();
    }
    return done ? std::string() : done.error();
}

// The answer, then what the file is now: content, owner, mode, links.
std::string outcome(const std::string& answer, const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return answer + "; gone";
    }
    return fmt::format("{}{}; {}:{}; {:04o}; {} links", answer.empty() ? "" : answer + "; ",
                       test::read_file(path), info.st_uid, info.st_gid, info.st_mode & 07777,
                       info.st_nlink);
}

struct ReplaceCase {
    const char* label;
    std::function<void()> prepare;
    bool as_nobody;
    FileRole role;
    std::string expected;
};
class Replacing : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(Replacing, KeepsWhatTheFileIsToItsUsers) {
    const ReplaceCase& c = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to another user";
    }
    test::TempWorkDir dir;
    fs::permissions(".", fs::perms::all);
    c.prepare();
    const auto run = [&] {
        return outcome(replace("folder/backup.csv", c.role), "folder/backup.csv");
    };
    const std::string answer = c.as_nobody ? test::run_as_nobody(run) : run();
    if (answer.starts_with(test::kChildSkip)) {
        GTEST_SKIP() << answer;
    }
    EXPECT_EQ(answer, c.expected);
}

// The folder, and in it backup.csv with "old", owned and moded as given.
void old_file(fs::perms folder_mode, uid_t owner, gid_t group, mode_t mode) {
    fs::create_directory("folder");
    test::write_file("folder/backup.csv", "old");
    ASSERT_EQ(::chown("folder/backup.csv", owner, group), 0);
    ASSERT_EQ(::chmod("folder/backup.csv", mode), 0);
    fs::permissions("folder", folder_mode);
}

const ReplaceCase kCases[] = {
    {"another user's file replaced by root",
     [] { old_file(fs::perms::all, kNobody, kNobody, 0640); }, false, FileRole::Named,
     "new; 65534:65534; 0640; 1 links"},
    {"a set-group-id file replaced by root",
     [] { old_file(fs::perms::all, kNobody, kNobody, 02750); }, false, FileRole::Named,
     "new; 65534:65534; 2750; 1 links"},
    {"a file with another hard link",
     [] {
         old_file(fs::perms::all, 0, 0, 0644);
         fs::create_hard_link("folder/backup.csv", "folder/other-name.csv");
     },
     false, FileRole::Named, "new; 0:0; 0644; 2 links"},
    {"a writable file in a folder the user cannot write",
     [] { old_file(fs::perms(0755), kNobody, kNobody, 0644); }, true, FileRole::Named,
     "new; 65534:65534; 0644; 1 links"},
    {"another user's writable file, replaced by a user",
     [] { old_file(fs::perms::all, 0, 0, 0666); }, true, FileRole::Named,
     "new; 0:0; 0666; 1 links"},
    {"the user's own file in a folder the user cannot write",
     [] { old_file(fs::perms(0755), kNobody, kNobody, 0600); }, true, FileRole::Own,
     "new; 65534:65534; 0600; 1 links"},
    {"a read-only file in a folder the user cannot write",
     [] { old_file(fs::perms(0755), kNobody, kNobody, 0444); }, true, FileRole::Named,
     std::generic_category().message(EACCES) + "; old; 65534:65534; 0444; 1 links"},
};
INSTANTIATE_TEST_SUITE_P(Files, Replacing, ::testing::ValuesIn(kCases), test::ByLabel());

// A link in place of one of the program's own files is refused, and what it points to stays;
// a link the user named is followed and stays a link.
TEST(ReplacingFile, TheProgramsOwnFileIsNeverWrittenThroughALink) {
    test::TempWorkDir dir;
    test::write_file("system-file", "precious");
    fs::create_symlink("system-file", "own.bin");
    EXPECT_EQ(replace("own.bin", FileRole::Own), std::generic_category().message(ELOOP));
    EXPECT_EQ(test::read_file("system-file"), "precious");
    EXPECT_TRUE(fs::is_symlink("own.bin"));

    fs::create_symlink("missing-target", "dangling.bin");
    EXPECT_EQ(replace("dangling.bin", FileRole::Own), std::generic_category().message(ELOOP));
    EXPECT_FALSE(fs::exists("missing-target"));

    EXPECT_EQ(replace("own.bin", FileRole::Named), "");
    EXPECT_EQ(test::read_file("system-file"), "new");
    EXPECT_TRUE(fs::is_symlink("own.bin"));
}

} // namespace
} // namespace talvane
