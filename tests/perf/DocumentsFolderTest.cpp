// The two file operations of the performance log, on every system: whether a name exists, and
// appending to a file without ever creating its folder; paths are UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TemporaryFolder.h"
#include "platform/DocumentsFolder.h"

namespace {

// Runs the two platform calls on real files, with each test in a TemporaryFolder of its own, so
// nothing carries over from one test to the next. Paths are built as full UTF-8 strings below that
// folder. What was appended is read back in binary, and that a folder was not made is checked
// through the standard filesystem library.
TEST(FileOperations, NameExistsForFilesAndFoldersAlike) {
    perftest::TemporaryFolder folder;
    EXPECT_TRUE(platform::nameExists(folder.WriteFile("marker", "")));
    EXPECT_TRUE(platform::nameExists(folder.MakeFolder("perf_on")));
    EXPECT_FALSE(platform::nameExists(folder.Path() + "/absent"));
}

TEST(FileOperations, AppendAddsToTheEndAndKeepsLineEnds) {
    perftest::TemporaryFolder folder;
    const std::string path = folder.Path() + "/perf.log";
    EXPECT_TRUE(platform::appendToFile(path, "first\n"));
    // The first append had to create the file; this one must keep its content. Mixed line ends
    // show up any text-mode translation, which on Windows would write "\n" as "\r\n".
    EXPECT_TRUE(platform::appendToFile(path, "second\r\n"));
    EXPECT_EQ(perftest::ReadWholeFile(path), "first\nsecond\r\n");
}

TEST(FileOperations, NamesOutsideAsciiAreUtf8) {
    perftest::TemporaryFolder folder;
    const std::string documents = folder.MakeFolder(u8"Dokumente \u00dcbung \u2713");
    EXPECT_TRUE(platform::nameExists(documents));
    EXPECT_TRUE(platform::appendToFile(documents + u8"/perf \u00e9t\u00e9.log", "line\n"));
    EXPECT_EQ(perftest::ReadWholeFile(documents + u8"/perf \u00e9t\u00e9.log"), "line\n");
    EXPECT_FALSE(platform::nameExists(folder.Path() + u8"/Dokumente \u00dcbung"));
}

TEST(FileOperations, AppendIntoAMissingFolderFailsAndCreatesNothing) {
    perftest::TemporaryFolder folder;
    EXPECT_FALSE(platform::appendToFile(folder.Path() + "/VyrFX/perf.log", "line\n"));
    // Looks for the folder rather than the file, because a folder left behind by the failed append
    // would break the rule too.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/VyrFX"));
}

}  // namespace
