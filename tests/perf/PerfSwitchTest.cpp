// The process-wide switch cache: what switches the log on, which folder it names, how often it
// rescans, and the rescan when the clock goes back. Folders are real (a stand-in home), the
// clock is the test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

#include "TemporaryFolder.h"
#include "framework/PerfSwitch.h"
#include "platform/DocumentsFolder.h"

#include "TestPlatform.h"

namespace {

using vyrfx::PerfSwitchCache;
using vyrfx::PerfSwitchSources;

// Drives a PerfSwitchCache by calling RefreshIfDue with chosen times and then reading Enabled()
// and FoundFolder(). The cache gets its facts from three functions: whether the variable is set,
// which folders are candidates, and whether a name exists. The first two answer from fixture
// members, the third looks at real files below `home`. The last test leaves the cache aside and
// asks the system's own source about the real environment variable.
class PerfSwitch : public ::testing::Test {
protected:
    PerfSwitch() {
        // Candidates end in a slash and FoundFolder() answers them unchanged, so a file name can
        // be appended directly.
        first = home.Path() + "/Dokumente/VyrFX/";
        second = home.Path() + "/Documents/VyrFX/";
        // Both folders are made up front because WriteFile does not create the folders above a
        // marker.
        home.MakeFolder("Dokumente/VyrFX");
        home.MakeFolder("Documents/VyrFX");
    }

    perftest::TemporaryFolder home;
    std::string first, second;
    bool perfVariable = false;
    int scans = 0;
    // The functions read the members through `this` at each call, so a test can change them after
    // the cache is built.
    PerfSwitchSources sources{
        [this] {
            // Counts scans through the variable check, which works as long as the cache asks for
            // it once per scan.
            ++scans;
            return perfVariable;
        },
        [this] { return std::vector<std::string>{first, second}; },
        [](const std::string& path) { return platform::nameExists(path); },
    };
    // Has to be declared after `sources`: members are initialised in order of declaration.
    PerfSwitchCache cache{sources};
};

TEST_F(PerfSwitch, OffWithoutVariableOrMarker) {
    cache.RefreshIfDue(0.0);
    EXPECT_FALSE(cache.Enabled());
    EXPECT_EQ(cache.FoundFolder(), "");
}

TEST_F(PerfSwitch, VariableAloneSendsTheLogToTheFirstCandidate) {
    perfVariable = true;
    cache.RefreshIfDue(0.0);
    EXPECT_TRUE(cache.Enabled());
    EXPECT_EQ(cache.FoundFolder(), first);
}

TEST_F(PerfSwitch, VariableWithoutAnyCandidateLogsToTheCurrentDirectory) {
    perfVariable = true;
    PerfSwitchSources noFolders = sources;
    // Replaces the folder list alone; the copied variable check still reads this fixture's
    // `perfVariable`.
    noFolders.candidateFolders = [] { return std::vector<std::string>{}; };
    PerfSwitchCache bare(noFolders);
    bare.RefreshIfDue(0.0);
    EXPECT_TRUE(bare.Enabled());
    // With an empty folder, the log's file name stands alone and is relative to the current
    // directory.
    EXPECT_EQ(bare.FoundFolder(), "");
}

TEST_F(PerfSwitch, MarkerFolderCountsLikeAMarkerFile) {
    home.MakeFolder("Dokumente/VyrFX/perf_on");
    cache.RefreshIfDue(0.0);
    EXPECT_TRUE(cache.Enabled());
    EXPECT_EQ(cache.FoundFolder(), first);
}

TEST_F(PerfSwitch, MarkerInTheSecondCandidateWinsEvenWithTheVariableSet) {
    home.WriteFile("Documents/VyrFX/perf_on", "");
    perfVariable = true;
    cache.RefreshIfDue(0.0);
    EXPECT_TRUE(cache.Enabled());
    // The marker is looked for in both candidates before the variable's fallback to the first one
    // applies.
    EXPECT_EQ(cache.FoundFolder(), second);
}

TEST_F(PerfSwitch, RescansEveryThreeSecondsAndNotInBetween) {
    cache.RefreshIfDue(0.0);
    EXPECT_EQ(scans, 1);
    cache.RefreshIfDue(1.0);
    // 2.999 is just short of the three seconds; a scan is due from exactly 3.0 on.
    cache.RefreshIfDue(2.999);
    EXPECT_EQ(scans, 1);
    const std::string marker = home.WriteFile("Documents/VyrFX/perf_on", "");
    EXPECT_FALSE(cache.Enabled()) << "the marker is not seen before the next scan";
    cache.RefreshIfDue(3.0);
    EXPECT_EQ(scans, 2);
    EXPECT_TRUE(cache.Enabled());
    std::filesystem::remove(marker);
    // The scan at 3.0 set the next one for 6.0, so at 5.0 the cache still gives the old answer
    // although the marker is gone.
    cache.RefreshIfDue(5.0);
    EXPECT_TRUE(cache.Enabled());
    cache.RefreshIfDue(6.0);
    EXPECT_FALSE(cache.Enabled());
    EXPECT_EQ(cache.FoundFolder(), "");
}

TEST_F(PerfSwitch, ClockGoingBackRescansAtOnce) {
    cache.RefreshIfDue(1000.0);
    EXPECT_EQ(scans, 1);
    // The scan at 1000 put the next at 1003. From 995 that is 8 seconds ahead, within the limit of
    // ten; from 990 it is 13, which forces a scan and sets the next for 993, so 991 stays quiet.
    cache.RefreshIfDue(995.0);
    EXPECT_EQ(scans, 1) << "a small step back waits for the scan that is due";
    cache.RefreshIfDue(990.0);
    EXPECT_EQ(scans, 2) << "a next scan more than ten seconds ahead means the clock went back";
    cache.RefreshIfDue(991.0);
    EXPECT_EQ(scans, 2);
}

TEST(PerfSwitchSystem, FxPerfSetToAnEmptyValueCounts) {
    const PerfSwitchSources& system = PerfSwitchSources::System();
    vyrtest::SetEnvironmentValue("FX_PERF", nullptr);
    EXPECT_FALSE(system.perfVariableSet());
    vyrtest::SetEnvironmentValue("FX_PERF", "0");
    EXPECT_TRUE(system.perfVariableSet()) << "any value counts, even 0";
    // The Windows C library removes a variable that is set to an empty value, so this case cannot
    // be set up everywhere.
    if (vyrtest::EnvironmentKeepsEmptyValues()) {
        vyrtest::SetEnvironmentValue("FX_PERF", "");
        EXPECT_TRUE(system.perfVariableSet()) << "set to nothing still counts";
    }
    // Leaves the variable unset for tests that run later in the same process.
    vyrtest::SetEnvironmentValue("FX_PERF", nullptr);
    EXPECT_FALSE(system.perfVariableSet());
}

}  // namespace
