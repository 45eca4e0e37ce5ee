// Vyr Alpha joining a running show: its first frames after instantiation with Mesa's shader
// cache off (set in this process before its first context, as on a machine that never ran the
// plug-in) and the warm-up's own time slice. Each frame is timed (reported: speed is a benchmark's
// business); the warm-up's steps per frame are checked in-process by matting_warmup_tests.
// While the programs are made the matte is empty or the person's, never more; from a stated
// frame on it is the steady one. The same after a switch from Background to Person mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "AlphaModule.h"
#include "TestPlatform.h"
#include "headless/media/ImageIO.h"

namespace {

using vyrtest::ModuleUnderTest;
using namespace vyrtest::alpha;
using Clock = std::chrono::steady_clock;

const bool kColdShaderCache = vyrtest::SetEnvironmentValue("MESA_SHADER_CACHE_DISABLE", "true");

constexpr std::uint32_t kWidth = 1280, kHeight = 720;
constexpr int kTimedFrames = 30;
// Person mode needs 43 programs, counted as the warm-up keeps them: the matte's ten (its gather
// once for each mode's textures), the network's input and 33 for its 74 passes (one program per
// kind of pass and kind of texture size). With the cache off each takes longer than the slice,
// so one is made a frame; the smoothing (0.1 s) settles three frames later.
constexpr int kPersonCompleteBy = 60;
// Auto needs Person's programs, the learnt background's one and the people finder's three, then
// a frame or two for the first candidate field to come back.
constexpr int kAutoCompleteBy = kPersonCompleteBy + 10;
// The matte is steady once it has marked the same pixels for this many frames (the picture is a
// still one); no more frames than kMostFrames are run.
constexpr int kSteadyRun = 6;
constexpr double kUnchangedIou = 0.995;
constexpr int kMostFrames = 120;
// A frame's matte is the steady one where their hard mattes agree this closely.
constexpr double kSteadyIou = 0.98;
// The steady matte of one person may reach past their true outline (the network's soft edges,
// the guided filter); a warm-up frame may mark no more than it does and this share more.
constexpr double kAreaSlack = 0.05;

// One person of the synthetic clip on a plain grey ground, opaque, with their true matte.
Picture OnePersonOnPlainGround(Mask& truth) {
    ffglhost::synth::SceneSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.people = 1;
    settings.seed = 3;
    const ffglhost::synth::PeopleScene scene(settings);
    ffglhost::synth::FigureCanvas canvas(kWidth, kHeight);
    std::vector<ffglhost::synth::PersonPose> poses;
    scene.posesAt(1.0, poses);
    for (const auto& pose : poses) {
        ffglhost::synth::PersonBox box;
        canvas.draw(pose, box);
    }
    headless::Image frame;
    const std::vector<float> ground(static_cast<std::size_t>(kWidth) * kHeight * 3, 0.55f);
    ffglhost::synth::synthFrameAsStored(canvas, ground, true, frame);
    truth = Mask(kWidth, kHeight);
    for (std::size_t i = 0; i < truth.inside.size(); ++i) {
        truth.inside[i] = frame.rgba[i * 4 + 3] > 127 ? 1 : 0;
        frame.rgba[i * 4 + 3] = 255;
    }
    return {frame.width, frame.height, std::move(frame.rgba)};
}

struct FrameRecord {
    double ms = 0.0;
    Mask marked;
};

class AlphaWarmup : public AlphaModuleTest {
protected:
    // As a live host: the warm-up's own slice, not the whole warm-up in the first frame.
    bool RendersOffline() const override { return false; }

    // Runs `frames` frames of `input`, each timed to the end of its drawing.
    void RunTimed(AlphaInstance& instance, const headless::InputTexture& input, int frames,
                  std::vector<FrameRecord>& records) {
        for (int i = 0; i < frames; ++i) {
            const auto start = Clock::now();
            ASSERT_EQ(instance.Run(input), FF_SUCCESS);
            glFinish();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            records.push_back({ms, AlphaAbove(instance.Read())});
        }
    }

    // Runs frames until the matte is a steady one (see kSteadyRun).
    void RunUntilSteady(AlphaInstance& instance, const headless::InputTexture& input, std::vector<FrameRecord>& records) {
        const std::size_t first = records.size();
        int same = 0;
        while (same < kSteadyRun && records.size() < first + kMostFrames) {
            RunTimed(instance, input, 1, records);
            const Mask& now = records.back().marked;
            // Unchanged to a few pixels: Auto's crops may move by a texel as its boxes settle.
            const bool unchanged = records.size() > first + 1 && Count(now) > 0 &&
                                   Iou(now, records[records.size() - 2].marked) >= kUnchangedIou;
            same = unchanged ? same + 1 : 0;
        }
        ASSERT_EQ(same, kSteadyRun) << "the matte settles";
    }

    // Checks the frames from `first` on against the steady matte (the last record) and the
    // person's area; answers the frame from which the matte is the steady one.
    int CheckWarmup(const std::vector<FrameRecord>& records, std::size_t first, const Mask& truth) {
        const Mask& steady = records.back().marked;
        const std::size_t steadyArea = Count(steady);
        // Measured: the steady matte covers 0.71 of the synthetic person.
        EXPECT_GT(Covered(steady, truth), 0.6) << "the network finds the person";
        EXPECT_LT(steadyArea, 2 * Count(truth)) << "the steady matte keeps to the person";
        int complete = -1;
        for (std::size_t i = first; i < records.size(); ++i) {
            const std::size_t area = Count(records[i].marked);
            EXPECT_LE(area, static_cast<std::size_t>((1.0 + kAreaSlack) * std::max(steadyArea, Count(truth))))
                << "frame " << i << " marks more than the person";
            const bool matches = Iou(records[i].marked, steady) >= kSteadyIou;
            if (!matches) complete = -1;
            if (matches && complete < 0) complete = static_cast<int>(i);
        }
        return complete;
    }

    static void Report(const char* what, const std::vector<FrameRecord>& records, std::size_t first, int complete) {
        double worst = 0.0;
        std::size_t worstFrame = first;
        for (std::size_t i = first; i < first + kTimedFrames && i < records.size(); ++i)
            if (records[i].ms > worst) worst = records[i].ms, worstFrame = i;
        std::vector<double> last;
        for (std::size_t i = records.size() - kSteadyRun; i < records.size(); ++i) last.push_back(records[i].ms);
        std::sort(last.begin(), last.end());
        std::printf("[ measured ] %s: worst of the first %d frames %.0f ms (frame %zu), steady %.0f ms; matte complete "
                    "from frame %d\n  frames (ms):",
                    what, kTimedFrames, worst, worstFrame, last[last.size() / 2], complete);
        for (std::size_t i = first; i < first + kTimedFrames && i < records.size(); ++i)
            std::printf(" %.0f", records[i].ms);
        std::printf("\n");
    }
};

TEST_F(AlphaWarmup, PersonModeShowsNoMoreThanThePersonAndIsCompleteByAStatedFrame) {
    Mask truth;
    const Picture picture = OnePersonOnPlainGround(truth);
    headless::InputTexture input = Upload(picture);
    AlphaInstance instance(module, kWidth, kHeight);
    ASSERT_TRUE(instance.Started());
    instance.Set(kMode, kPerson);
    std::vector<FrameRecord> records;
    RunUntilSteady(instance, input, records);
    const int complete = CheckWarmup(records, 0, truth);
    Report("Person mode from instantiation", records, 0, complete);
    EXPECT_GE(complete, 0);
    EXPECT_LE(complete, kPersonCompleteBy);
    input.release();
}

TEST_F(AlphaWarmup, TheDefaultModeShowsNoMoreThanThePersonAndIsCompleteByAStatedFrame) {
    Mask truth;
    const Picture picture = OnePersonOnPlainGround(truth);
    headless::InputTexture input = Upload(picture);
    AlphaInstance instance(module, kWidth, kHeight);
    ASSERT_TRUE(instance.Started());
    std::vector<FrameRecord> records;
    RunUntilSteady(instance, input, records);
    const int complete = CheckWarmup(records, 0, truth);
    Report("the default mode (Auto) from instantiation", records, 0, complete);
    EXPECT_GE(complete, 0);
    EXPECT_LE(complete, kAutoCompleteBy);
    input.release();
}

TEST_F(AlphaWarmup, ASwitchFromBackgroundToPersonShowsNoMoreThanThePersonAndCompletesByAStatedFrame) {
    Mask truth;
    const Picture picture = OnePersonOnPlainGround(truth);
    headless::InputTexture input = Upload(picture);
    AlphaInstance instance(module, kWidth, kHeight);
    ASSERT_TRUE(instance.Started());
    instance.Set(kMode, kBackground);
    std::vector<FrameRecord> records;
    // The person stands still from the first frame: the background learns them as scene, and
    // marks nothing of the frame beyond them.
    RunTimed(instance, input, 20, records);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_LE(Count(records[i].marked), Count(truth)) << "Background frame " << i;
    instance.Set(kMode, kPerson);
    RunUntilSteady(instance, input, records);
    const int complete = CheckWarmup(records, 20, truth);
    Report("Person mode after 20 frames in Background", records, 20, complete);
    EXPECT_GE(complete, 20);
    // The matte's own programs are made already; the network's 34 are left.
    EXPECT_LE(complete, 20 + kPersonCompleteBy);
    input.release();
}

}  // namespace
