// Vyr Alpha as a user renders with it: `ffglhost render` run as a program, at the plug-in's
// shipped defaults (Mode Auto), with none of our variables in its environment (the test removes
// FX_OFFLINE_RENDER, FX_DEMO_CLOCK and VYR_ALPHA_WARM_UP_MS from its own before it starts the
// host, which must set the offline signal itself). A photograph in one frame against the
// network's double-precision reference, and the same clip rendered twice, once beside busy
// threads, picture for picture.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AlphaModule.h"
#include "ReferenceMatte.h"
#include "TestPlatform.h"
#include "headless/media/ImageIO.h"
#include "headless/os/ChildProcess.h"

namespace {

using namespace vyrtest::alpha;
using Clock = std::chrono::steady_clock;

const std::string kMessi = std::string(VYR_OPENCV_SAMPLES) + "/messi5.jpg";
const std::string kStreet = std::string(VYR_OPENCV_SAMPLES) + "/vtest.avi";

struct ToolRun {
    int exitCode = -1;
    std::string errors;
    double seconds = 0.0;
};

// ffglhost with `arguments`, in this process's environment.
ToolRun RunFfglhost(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {VYR_FFGLHOST_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ToolRun run;
    const auto start = Clock::now();
    std::unique_ptr<ffglhost::ChildProcess> child = ffglhost::ChildProcess::start(command, {}, run.errors);
    if (!child) return run;
    run.exitCode = child->wait();
    run.errors = child->errorOutput();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

headless::Image LoadRendered(const std::string& path) {
    headless::Image image;
    std::string error;
    EXPECT_TRUE(headless::loadImage(path, image, error)) << error;
    return image;
}

// The processors this process may run on (as many as the host's frames could use).
unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

// Busy threads, one per usable processor (at least two), from construction until destruction:
// the machine under load.
class ProcessorHog {
public:
    ProcessorHog() {
        const unsigned count = std::max(2u, UsableProcessors());
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
            });
    }
    ~ProcessorHog() {
        stop = true;
        for (std::thread& thread : threads) thread.join();
    }
    ProcessorHog(const ProcessorHog&) = delete;
    ProcessorHog& operator=(const ProcessorHog&) = delete;

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

class AlphaRender : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"FX_OFFLINE_RENDER", "FX_DEMO_CLOCK", "VYR_ALPHA_WARM_UP_MS"})
            ASSERT_TRUE(vyrtest::SetEnvironmentValue(name, nullptr)) << name;
        folder = std::filesystem::temp_directory_path() /
                 ("alpha_render_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(vyrtest::ProcessNumber()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string File(const std::string& name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

// One frame of the photograph at its own size (548x342): the matte (the PNG's alpha) must be
// the network's whole-frame reading from the first frame on. Measured: IoU 0.940 (0.3 s in all).
TEST_F(AlphaRender, APhotographInOneFrameMatchesTheReferenceNetwork) {
    const ToolRun run = RunFfglhost({"render", VYR_ALPHA_MODULE_PATH, "-i", kMessi, "-o", File("messi.png"), "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const headless::Image rendered = LoadRendered(File("messi.png"));

    std::string error;
    const Picture photo = LoadPicture(kMessi, error);
    ASSERT_FALSE(photo.rgba.empty()) << error;
    ASSERT_EQ(rendered.width, photo.width);
    ASSERT_EQ(rendered.height, photo.height);
    const matting::NetworkDescription* network = nullptr;
    const Mask reference = ReferenceMatte(photo, network);
    Mask matte(static_cast<int>(rendered.width), static_cast<int>(rendered.height));
    for (std::size_t i = 0; i < matte.inside.size(); ++i) matte.inside[i] = rendered.rgba[i * 4 + 3] > 127 ? 1 : 0;
    const double iou = Iou(matte, reference);
    std::printf("[ measured ] one frame, defaults: IoU %.3f with the reference (%zu and %zu pixels), render %.2f s\n",
                iou, Count(matte), Count(reference), run.seconds);
    EXPECT_GE(iou, 0.9);
}

// The street clip's first 40 frames (768x576) twice, the second time with every processor kept
// busy: the same pictures, byte for byte. Without the offline signal the warm-up's slice of
// wall-clock time made the first frames' mattes depend on the machine's load (32 of 40 frames
// differed). Measured on two processors: 6 s idle and 14 s under load, 20 s in all.
TEST_F(AlphaRender, TheSameRenderGivesTheSamePicturesUnderLoad) {
    constexpr int kFrames = 40;
    const std::vector<std::string> render = {"render", VYR_ALPHA_MODULE_PATH, "-i", kStreet, "-n",
                                             std::to_string(kFrames), "-q", "-o"};
    std::vector<std::string> idle = render, loaded = render;
    idle.push_back(File("idle_%02d.png"));
    loaded.push_back(File("loaded_%02d.png"));
    const ToolRun first = RunFfglhost(idle);
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    ToolRun second;
    {
        ProcessorHog hog;
        second = RunFfglhost(loaded);
    }
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    std::printf("[ measured ] %d frames: %.1f s idle, %.1f s under load\n", kFrames, first.seconds, second.seconds);

    int differing = 0;
    std::size_t covered = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        char idleName[32], loadedName[32];
        std::snprintf(idleName, sizeof idleName, "idle_%02d.png", frame);
        std::snprintf(loadedName, sizeof loadedName, "loaded_%02d.png", frame);
        const headless::Image a = LoadRendered(File(idleName)), b = LoadRendered(File(loadedName));
        ASSERT_FALSE(a.rgba.empty()) << idleName;
        if (a.rgba != b.rgba) {
            ++differing;
            ADD_FAILURE() << "frame " << frame << " differs";
        }
        for (std::size_t i = 3; i < a.rgba.size(); i += 4) covered += a.rgba[i] > 127;
    }
    EXPECT_EQ(differing, 0);
    // Not an empty matte throughout, which would be the same too: people are found.
    EXPECT_GT(covered, 0u);
}

}  // namespace
