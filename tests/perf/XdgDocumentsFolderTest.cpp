// The candidate folders on Linux (the XDG documents folder, then ~/Documents), from a stand-in
// home folder and environment. Nothing may create a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TemporaryFolder.h"
#include "platform/DocumentsFolder.h"

namespace {

using Folders = std::vector<std::string>;

// Each test shapes `environment` and the files under `home`, then asks Candidates(). The lambda
// answers from the map alone: an unset name gives nullptr, while a name set to "" gives an empty
// string, so the two cases can be tested apart.
class CandidateFolders : public ::testing::Test {
protected:
    std::vector<std::string> Candidates() {
        return platform::vyrFxFolderCandidates([this](const char* name) -> const char* {
            const auto found = environment.find(name);
            return found == environment.end() ? nullptr : found->second.c_str();
        });
    }
    // Writes to .config under the home folder, the place read when XDG_CONFIG_HOME gives no usable
    // folder. The folder has to exist before the file can be put in it.
    void WriteUserDirs(const std::string& text) {
        home.MakeFolder(".config");
        home.WriteFile(".config/user-dirs.dirs", text);
    }

    // Must stay declared before `environment`: members are initialised in declaration order, and
    // the map's HOME entry calls home.Path().
    perftest::TemporaryFolder home;
    std::map<std::string, std::string> environment{{"HOME", home.Path()}};
};

TEST_F(CandidateFolders, WithoutUserDirsTheHomeDocumentsFolder) {
    EXPECT_EQ(Candidates(), Folders{home.Path() + "/Documents/VyrFX/"});
}

TEST_F(CandidateFolders, XdgDocumentsFolderFirstThenHomeDocuments) {
    WriteUserDirs(
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
        "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_EQ(Candidates(), (Folders{home.Path() + "/Dokumente/VyrFX/", home.Path() + "/Documents/VyrFX/"}));
}

TEST_F(CandidateFolders, SameFolderTwiceIsListedOnce) {
    // The trailing slash makes the entry differ as text from the fallback, so the two match only
    // once that slash is dropped.
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents/\"\n");
    EXPECT_EQ(Candidates(), Folders{home.Path() + "/Documents/VyrFX/"});
}

TEST_F(CandidateFolders, AbsolutePathsAndEscapesAreTakenAsWritten) {
    // Without the C++ escaping the path ends in \"quoted\" inside the outer quotes. Blanks before
    // the key and around = are accepted, and each backslash is removed.
    WriteUserDirs("  XDG_DOCUMENTS_DIR = \"/srv/shared docs/\\\"quoted\\\"\"\n");
    EXPECT_EQ(Candidates(),
              (Folders{"/srv/shared docs/\"quoted\"/VyrFX/", home.Path() + "/Documents/VyrFX/"}));
}

TEST_F(CandidateFolders, XdgConfigHomeNamesWhereTheUserDirsFileIs) {
    home.MakeFolder("elsewhere");
    home.WriteFile("elsewhere/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    // A decoy in the default place: if .config were still read, Ignored would appear in the list.
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Ignored\"\n");
    environment["XDG_CONFIG_HOME"] = home.Path() + "/elsewhere";
    EXPECT_EQ(Candidates(), (Folders{home.Path() + "/Papers/VyrFX/", home.Path() + "/Documents/VyrFX/"}));
}

TEST_F(CandidateFolders, RelativeOrEmptyXdgConfigHomeFallsBackToDotConfig) {
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    for (const char* value : {"", "relative/config"}) {
        environment["XDG_CONFIG_HOME"] = value;
        EXPECT_EQ(Candidates().front(), home.Path() + "/Docs/VyrFX/") << "XDG_CONFIG_HOME=" << value;
    }
}

TEST_F(CandidateFolders, MalformedEntriesAreIgnored) {
    // Each line fails for its own reason: a relative path, a variable that merely starts with
    // $HOME, a missing closing quote, a comment, and a longer key. One accepted line would change
    // the result.
    WriteUserDirs(
        "XDG_DOCUMENTS_DIR=\"relative/docs\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOMEWORK/docs\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n"
        "#XDG_DOCUMENTS_DIR=\"$HOME/commented\"\n"
        "XDG_DOCUMENTS_DIRECTORY=\"$HOME/other\"\n");
    EXPECT_EQ(Candidates(), Folders{home.Path() + "/Documents/VyrFX/"});
}

TEST_F(CandidateFolders, WithoutHomeOnlyAnAbsoluteXdgFolderRemains) {
    environment.erase("HOME");
    EXPECT_TRUE(Candidates().empty());
    home.WriteFile("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/data/docs\"\n");
    // XDG_CONFIG_HOME names the folder that holds user-dirs.dirs itself, so the file sits directly
    // in `home` here, without .config.
    environment["XDG_CONFIG_HOME"] = home.Path();
    EXPECT_EQ(Candidates(), Folders{"/data/docs/VyrFX/"});
}

TEST_F(CandidateFolders, LookingCreatesNoFolder) {
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    Candidates();
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/Dokumente"));
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/Documents"));
}

}  // namespace
