// ffglhost render with a chain of plug-ins, end to end: what goes through it, where each
// --set goes, and outputs that replace files only when asked to.
#include "RenderToolSupport.h"

#include <cmath>
#include <fstream>

using namespace headless_tests;

namespace {

class ChainRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
    }

    headless::Image load(const std::string& name) {
        headless::Image image;
        std::string error;
        EXPECT_TRUE(headless::loadImage(folder_.file(name), image, error)) << error;
        return image;
    }

    ScratchFolder folder_;
};

TEST_F(ChainRenderTest, ThePassThroughTwiceGivesItsInputExactly) {
    std::string error;
    ASSERT_TRUE(headless::savePng(folder_.file("in.png"), gradientImage(48, 27), error)) << error;
    const ToolRun run = runFfglhost({"render", passthroughPluginPath(), passthroughPluginPath(), "-i",
                                     folder_.file("in.png"), "-o", folder_.file("out.png")});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    EXPECT_EQ(load("out.png").rgba, load("in.png").rgba);
}

// The fixture clears to (Red, 0.5, 0, 1) in Mode Clear and copies its input in Mode Copy: the
// second plug-in copies what the first cleared to, so the output shows the first's Red alone.
TEST_F(ChainRenderTest, EachSettingReachesOnlyThePluginItAddresses) {
    std::string error;
    ASSERT_TRUE(headless::savePng(folder_.file("in.png"), gradientImage(16, 9), error)) << error;
    const ToolRun run = runFfglhost({"render", testPluginPath(), testPluginPath(), "-i", folder_.file("in.png"), "-o",
                                     folder_.file("out.png"), "--set", "1:Mode=Clear", "--set", "1:Red=0.6",
                                     "--set", "2:Mode=Copy", "--set", "2:Red=0.1"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const headless::Image out = load("out.png");
    ASSERT_FALSE(out.rgba.empty());
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        ASSERT_EQ(out.rgba[i], std::lround(0.6 * 255)) << "pixel " << i / 4;
        ASSERT_EQ(out.rgba[i + 1], 128) << "pixel " << i / 4;
        ASSERT_EQ(out.rgba[i + 3], 255) << "pixel " << i / 4;
    }
}

// Vyr Alpha then the pass-through, in one run and through pictures: the same where the matte
// is opaque, within one 8-bit step of premultiplied colour elsewhere (pictures keep straight
// colour, which the second run premultiplies again).
TEST_F(ChainRenderTest, AChainEqualsRenderingTheFirstToPicturesAndFeedingThemToTheSecond) {
    // At its defaults (Mode Auto), with nothing in the environment: told by render that the host
    // renders offline, Vyr Alpha makes all of its programs in the first frame and follows the
    // host's time, and the host finishes each frame, so both runs draw the same frames whatever
    // the machine's speed.
    const std::string clip = folder_.file("people.mov");
    ASSERT_EQ(runFfglhost({"synth", "-q", "-o", clip, "-s", "160x90", "-n", "4", "--background", "textured"}).exitCode,
              0);
    const std::string alpha = VYR_ALPHA_PLUGIN;
    const ToolRun chained = runFfglhost({"render", alpha, passthroughPluginPath(), "-i", clip, "--input-alpha",
                                         "matte", "-o", folder_.file("chain_%d.png"), "-q"});
    ASSERT_EQ(chained.exitCode, 0) << chained.all();
    const ToolRun first =
        runFfglhost({"render", alpha, "-i", clip, "--input-alpha", "matte", "-o", folder_.file("matte_%d.png"), "-q"});
    ASSERT_EQ(first.exitCode, 0) << first.all();
    const ToolRun second = runFfglhost({"render", passthroughPluginPath(), "-i", folder_.file("matte_%d.png"), "-o",
                                        folder_.file("stepped_%d.png"), "-q"});
    ASSERT_EQ(second.exitCode, 0) << second.all();
    std::size_t partial = 0;
    for (int frame = 0; frame < 4; ++frame) {
        const headless::Image intermediate = load("matte_" + std::to_string(frame) + ".png");
        headless::Image chain = load("chain_" + std::to_string(frame) + ".png");
        headless::Image stepped = load("stepped_" + std::to_string(frame) + ".png");
        ASSERT_EQ(chain.rgba.size(), stepped.rgba.size());
        headless::premultiplyAlpha(chain.rgba);
        headless::premultiplyAlpha(stepped.rgba);
        for (std::size_t i = 0; i < chain.rgba.size(); ++i) {
            const bool opaque = intermediate.rgba[i / 4 * 4 + 3] == 255;
            partial += !opaque && i % 4 == 3;
            ASSERT_LE(std::abs(int(chain.rgba[i]) - int(stepped.rgba[i])), opaque ? 0 : 1)
                << "frame " << frame << " pixel " << i / 4 << " channel " << i % 4;
        }
    }
    EXPECT_GT(partial, 0u) << "the matte should have pixels neither empty nor opaque";
}

TEST_F(ChainRenderTest, OverwritingASequenceReplacesItWholeOnceTheRenderIsDone) {
    std::string error;
    ASSERT_TRUE(headless::savePng(folder_.file("in.png"), gradientImage(8, 8), error)) << error;
    const std::string sequence = folder_.file("shot_%02d.png");
    ASSERT_EQ(runFfglhost({"render", passthroughPluginPath(), "-i", folder_.file("in.png"), "-o", sequence, "-n", "3",
                           "-q"}).exitCode, 0);
    std::ofstream(folder_.file("keep.txt")) << "not part of the sequence\n";
    const ToolRun refused = runFfglhost({"render", passthroughPluginPath(), "-i", folder_.file("in.png"), "-o",
                                         sequence, "-n", "2", "-q"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("would replace 3 files there already"), std::string::npos) << refused.errors;
    const ToolRun replaced = runFfglhost({"render", passthroughPluginPath(), "-i", folder_.file("in.png"), "-o",
                                          sequence, "-n", "2", "-q", "-y"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.all();
    EXPECT_EQ(filesIn(folder_.path()), (std::vector<std::string>{"in.png", "keep.txt", "shot_00.png", "shot_01.png"}));
}

TEST_F(ChainRenderTest, SynthReplacesItsClipAndBoxesOnlyWhenAsked) {
    const std::string clip = folder_.file("people_%d.png");
    const std::vector<std::string> synth = {"synth", "-q", "-o", clip, "-s", "32x18", "-n", "2"};
    ASSERT_EQ(runFfglhost(synth).exitCode, 0);
    const ToolRun refused = runFfglhost(synth);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("would replace 2 files there already"), std::string::npos) << refused.errors;
    std::filesystem::remove(folder_.file("people_0.png"));
    std::filesystem::remove(folder_.file("people_1.png"));
    const ToolRun boxes = runFfglhost(synth);
    EXPECT_EQ(boxes.exitCode, 1);
    EXPECT_NE(boxes.errors.find("boxes file"), std::string::npos) << boxes.errors;
    std::vector<std::string> again = synth;
    again.push_back("-y");
    EXPECT_EQ(runFfglhost(again).exitCode, 0);
}

}  // namespace
