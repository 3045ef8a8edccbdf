/*
 * Checks read_utf8_file on one file named "f" in a fresh working directory per case. Each ReadCase
 * builds that file, or leaves it absent, and the test compares either the content read or the
 * error text with the expected string. The cases cover UTF-8 text, empty and large files,
 * directories, absent paths, pipes, links to devices, a file one byte over kMaxReadBytes, and
 * bytes that are not UTF-8.
 */
#include "platform/text_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <system_error>

#include "support/param_name.hpp"
#include "support/temp_dir.hpp"

namespace talvane {
namespace {

using test::PrintTo;

struct ReadCase {
    const char* label;
    std::function<void()> make; // makes "f" in the working directory, or not
    // Whether the result must be ok; text is then compared with value() when it is, and with
    // error() when it is not.
    bool read;
    std::string text; // the content, or the error text
};
class ReadUtf8File : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadUtf8File, AnswersTheContentOrTheSystemsText) {
    const ReadCase& c = GetParam();
    test::TempWorkDir dir;
    // make runs after TempWorkDir is built, so the relative name "f" is created in the fresh
    // directory.
    c.make();
    const Result<std::string> got = read_utf8_file("f");
    // Stops a case whose success flag is wrong before the text comparison; the message prints
    // whichever text came back.
    ASSERT_EQ(got.ok(), c.read) << (got ? got.value() : got.error());
    EXPECT_EQ(got ? got.value() : got.error(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadUtf8File,
    ::testing::Values(
        ReadCase{"text", [] { test::write_file("f", "caf\xC3\xA9\n"); }, true, "caf\xC3\xA9\n"},
        ReadCase{"empty file", [] { test::write_file("f", ""); }, true, ""},
        ReadCase{"larger than one read", [] { test::write_file("f", std::string(200000, 'a')); },
                 true, std::string(200000, 'a')},
        ReadCase{"a directory", [] { std::filesystem::create_directory("f"); }, false,
                 std::generic_category().message(EISDIR)},
        ReadCase{"missing", [] {}, false, std::generic_category().message(ENOENT)},
        // A pipe with no writer would block the open; a device would never end.
        ReadCase{"a fifo", [] { ASSERT_EQ(::mkfifo("f", 0666), 0); }, false,
                 "ce n'est pas un fichier ordinaire"},
        ReadCase{"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", "f"); },
                 false, "ce n'est pas un fichier ordinaire"},
        ReadCase{"above the bound",
                 [] {
                     test::write_file("f", "x");
                     // resize_file pads the one-byte file with zeros to kMaxReadBytes + 1, so the
                     // file is one byte over the bound without the test writing that content
                     // itself.
                     std::filesystem::resize_file("f", kMaxReadBytes + 1);
                 },
                 false, "fichier trop grand (plus de 256 Mio)"},
        ReadCase{"Latin-1", [] { test::write_file("f", "caf\xE9\n"); }, false,
                 "ce fichier n'est pas un texte UTF-8 valide"}),
    test::ByLabel());

} // namespace
} // namespace talvane
