// The candidate folders on Windows: the Documents shell folder (SHGetFolderPathW, loaded from
// shell32 at run time), then %OneDrive%, %USERPROFILE% and %PUBLIC%, each + "\Documents\VyrFX\",
// in that order, duplicates kept. The environment comes from a stand-in; the shell folder is
// the real one of the user running the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/DocumentsFolder.h"

namespace {

using Folders = std::vector<std::string>;

Folders candidatesWith(const std::map<std::string, std::string>& environment) {
    return platform::vyrFxFolderCandidates([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}

// The shell folder's candidate: every list starts with it.
std::string shellCandidate() {
    const Folders folders = candidatesWith({});
    return folders.empty() ? std::string() : folders.front();
}

TEST(WindowsCandidateFolders, ShellDocumentsFolderComesFirst) {
    const std::string first = shellCandidate();
    ASSERT_FALSE(first.empty()) << "SHGetFolderPathW named no Documents folder";
    EXPECT_EQ(candidatesWith({}), Folders{first}) << "no variables, only the shell folder";
    ASSERT_GT(first.size(), std::string("\\VyrFX\\").size());
    EXPECT_EQ(first.substr(first.size() - 7), "\\VyrFX\\");
    const std::string documents = first.substr(0, first.size() - 7);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(documents))) << documents;
    // Where the profile's Documents folder has not been moved elsewhere (true of a fresh Wine
    // prefix and of a default Windows installation), the shell folder is this one.
    if (const char* profile = std::getenv("USERPROFILE")) {
        EXPECT_EQ(documents, std::string(profile) + "\\Documents");
    }
}

TEST(WindowsCandidateFolders, VariablesFollowInOrderEachWithDocumentsVyrFx) {
    const std::string first = shellCandidate();
    ASSERT_FALSE(first.empty());
    const std::map<std::string, std::string> environment{
        {"PUBLIC", "C:\\Users\\Public"},
        {"USERPROFILE", "C:\\Users\\vj"},
        {"OneDrive", "D:\\OneDrive - Stage"},
        {"HOME", "C:\\ignored"},
    };
    EXPECT_EQ(candidatesWith(environment), (Folders{first, "D:\\OneDrive - Stage\\Documents\\VyrFX\\",
                                                    "C:\\Users\\vj\\Documents\\VyrFX\\",
                                                    "C:\\Users\\Public\\Documents\\VyrFX\\"}));
}

TEST(WindowsCandidateFolders, MissingVariablesAreLeftOutAndDuplicatesKept) {
    const std::string first = shellCandidate();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(candidatesWith({{"PUBLIC", "C:\\Users\\Public"}}), (Folders{first, "C:\\Users\\Public\\Documents\\VyrFX\\"}));
    EXPECT_EQ(candidatesWith({{"USERPROFILE", "C:\\Users\\vj"}, {"PUBLIC", "C:\\Users\\vj"}}),
              (Folders{first, "C:\\Users\\vj\\Documents\\VyrFX\\", "C:\\Users\\vj\\Documents\\VyrFX\\"}));
}

TEST(WindowsCandidateFolders, ProcessListIsBuiltFromTheProcessEnvironment) {
    const char* profile = std::getenv("USERPROFILE");
    ASSERT_NE(profile, nullptr) << "Windows always sets USERPROFILE";
    const Folders& folders = platform::vyrFxFolders();
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders.front(), shellCandidate());
    EXPECT_NE(std::find(folders.begin(), folders.end(), std::string(profile) + "\\Documents\\VyrFX\\"), folders.end());
}

}  // namespace
