// The effect's frame with "Pose" at "Network" against "Box", and how its landmarks keep up.
//
//   pose_frame_bench [frames, default 30]
//
// - Frame cost: two instances of the effect at their defaults, one with "Pose" at "Network",
//   in one GL context, on the same 1280x720 synthetic performer (alone, then eight), alternating
//   frames; the median time of a frame from ProcessFrame to glFinish for each.
// - Frames until everyone has landmarks: eight and sixteen performers in a row ("Max_Blobs" 16),
//   counted from the frame all of them are tracked.
// - How far the joints lag a walking person between runs: a performer walking across the
//   picture, alone and among seven others; at each new answer, how far the visible joints jump
//   from where the previous answer, moved with the box, had put them (the lag a run makes up,
//   plus the network's own jitter: the same figure for a person standing still is given too).
//
// "0 px a frame" walks on the spot: the limbs swing, the box stays.
//
// The programs are made in the first frame (FX_OFFLINE_RENDER, set here before the first frame,
// as `ffglhost render` sets it), which no figure counts.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/Qelt_Tessivaline.h"
#include "headless/gl/GlContext.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/synth/FigureCanvas.h"
#include "headless/media/synth/PeopleScene.h"
#include "host/GlEntryPoints.h"
#include "tracker/PoseTracker.h"

namespace {

using Clock = std::chrono::steady_clock;
using ffglhost::synth::FigureCanvas;
using ffglhost::synth::PersonBox;
using ffglhost::synth::PersonPose;

constexpr unsigned kWidth = 1280, kHeight = 720;

void SetParam(Qelt_Tessivaline& effect, const char* name, float value) {
    for (unsigned i = 0; i < effect.GetNumParams(); ++i)
        if (effect.GetParamDescription(i)->name == name) {
            effect.SetFloatParameter(i, value);
            return;
        }
    std::fprintf(stderr, "no parameter %s\n", name);
    std::exit(1);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// People of a synthetic scene, one pose each, taken while they are in it.
std::vector<PersonPose> ScenePeople(unsigned height, unsigned count) {
    ffglhost::synth::SceneSettings settings;
    settings.width = kWidth;
    settings.height = height;
    settings.people = count;
    settings.seed = 7;
    settings.seconds = 12.0;
    const ffglhost::synth::PeopleScene scene(settings);
    std::vector<PersonPose> people;
    for (double t = 0.0; t < settings.seconds && people.size() < count; t += 0.25) {
        std::vector<PersonPose> now;
        scene.posesAt(t, now);
        for (const PersonPose& pose : now) {
            bool known = false;
            for (const PersonPose& p : people) known = known || p.id == pose.id;
            if (!pose.capsules.empty() && !known) people.push_back(pose);
        }
    }
    return people;
}

PersonPose Shifted(PersonPose pose, double centreX) {
    double left = 1e9, right = -1e9;
    for (const auto& c : pose.capsules) {
        left = std::min({left, c.ax - c.radius, c.bx - c.radius});
        right = std::max({right, c.ax + c.radius, c.bx + c.radius});
    }
    const double shift = centreX - (left + right) / 2;
    for (auto& c : pose.capsules) {
        c.ax += shift;
        c.bx += shift;
    }
    pose.x += shift;
    return pose;
}

std::vector<std::uint8_t> Upload(const FigureCanvas& canvas) {
    const unsigned width = canvas.width(), height = canvas.height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned i = 0; i < width * 4; ++i) {
            const float value = canvas.pixels()[static_cast<std::size_t>(height - 1 - y) * width * 4 + i];
            pixels[static_cast<std::size_t>(y) * width * 4 + i] =
                static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
        }
    return pixels;
}

class Instance {
public:
    Instance(unsigned width, unsigned height, bool network) : width(width), height(height), output(width, height) {
        const FFGLViewportStruct viewport{0, 0, width, height};
        if (effect.StartGL(&viewport) != FF_SUCCESS) {
            std::fprintf(stderr, "StartGL failed\n");
            std::exit(1);
        }
        SetParam(effect, "Pose", network ? 1.0f : 0.0f);
    }
    ~Instance() {
        effect.StopGL();
        output.release();
    }
    // One frame of `input`, timed from the call to the GPU's finish.
    double Frame(headless::InputTexture& input) {
        time += 1.0 / 30.0;
        effect.SetTime(time);
        FFGLTextureStruct record = input.record();
        FFGLTextureStruct* inputs[] = {&record};
        ProcessOpenGLStruct frame{1, inputs, output.fbo()};
        glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        glFinish();
        const auto start = Clock::now();
        effect.ProcessFrame(&frame);
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ms;
    }
    Qelt_Tessivaline effect;

private:
    unsigned width, height;
    headless::HostFramebuffer output;
    double time = 0.0;
};

void FrameCost(int frames, int people) {
    const std::vector<PersonPose> scene = ScenePeople(kHeight, std::max(people, 1));
    FigureCanvas canvas(kWidth, kHeight);
    PersonBox box;
    for (int p = 0; p < people; ++p)
        canvas.draw(Shifted(scene[static_cast<std::size_t>(p)], kWidth * (p + 0.5) / people), box);
    headless::InputTexture input(Upload(canvas), kWidth, kHeight);
    Instance boxMode(kWidth, kHeight, false), networkMode(kWidth, kHeight, true);
    for (int i = 0; i < 5; ++i) boxMode.Frame(input), networkMode.Frame(input);
    std::vector<double> boxTimes, networkTimes;
    for (int i = 0; i < frames; ++i) {
        boxTimes.push_back(boxMode.Frame(input));
        networkTimes.push_back(networkMode.Frame(input));
    }
    const double b = Median(boxTimes), n = Median(networkTimes);
    std::printf("frame, %d performer%s at %ux%u: Box %.1f ms, Network %.1f ms, Network / Box %.2f\n", people,
                people == 1 ? "" : "s", kWidth, kHeight, b, n, n / b);
    input.release();
}

void FramesUntilLandmarks(int people) {
    const unsigned height = 360;
    const std::vector<PersonPose> scene = ScenePeople(height, 4);
    FigureCanvas canvas(kWidth, height);
    PersonBox box;
    for (int p = 0; p < people; ++p)
        canvas.draw(Shifted(scene[static_cast<std::size_t>(p % 4)], kWidth * (p + 0.5) / people), box);
    headless::InputTexture input(Upload(canvas), kWidth, height);
    Instance instance(kWidth, height, true);
    SetParam(instance.effect, "Max_Blobs", 16.0f);
    int tracked = -1, answered = -1;
    for (int frame = 0; frame < 80 && answered < 0; ++frame) {
        instance.Frame(input);
        if (tracked < 0 && static_cast<int>(instance.effect.GetTracker().Tracks().size()) == people) tracked = frame;
        const auto& poses = instance.effect.GetPoseTracker().Poses();
        bool all = tracked >= 0 && static_cast<int>(poses.size()) == people;
        for (const auto& pose : poses) all = all && pose.answered;
        if (all) answered = frame;
    }
    std::printf("%d performers at %ux%u: all tracked at frame %d, all with landmarks %d frames later\n", people,
                kWidth, height, tracked, answered - tracked);
    input.release();
}

// The walker is person 0 of the row; the others stand. Returns the median and largest jump of
// the walker's visible joints at a new answer, in shares of their box height.
void Lag(int people, double speed) {
    const unsigned height = 360;
    const std::vector<PersonPose> scene = ScenePeople(height, 4);
    ffglhost::synth::SceneSettings settings;
    settings.width = kWidth;
    settings.height = height;
    settings.people = 1;
    settings.seed = 3;
    settings.seconds = 12.0;
    const ffglhost::synth::PeopleScene walkScene(settings);
    FigureCanvas canvas(kWidth, height);
    Instance instance(kWidth, height, true);
    SetParam(instance.effect, "Max_Blobs", 16.0f);
    std::unique_ptr<headless::InputTexture> input;
    std::vector<double> jumps;
    vyrfx::PoseNow previous;
    bool havePrevious = false;
    std::int32_t walkerId = -1;
    std::array<float, 2 * vyrfx::kPoseLandmarks> lastRelative{};
    for (int frame = 0; frame < 120; ++frame) {
        canvas.clear();
        PersonBox box;
        // The walker: a pose of the walking scene (its limbs swing), moved along at `speed`.
        std::vector<PersonPose> now;
        walkScene.posesAt(2.0 + frame / 30.0, now);
        PersonPose walker = now.empty() ? scene[0] : now[0];
        walker = Shifted(walker, 60.0 + speed * frame);
        canvas.draw(walker, box);
        for (int p = 1; p < people; ++p)
            canvas.draw(Shifted(scene[static_cast<std::size_t>(p % 4)], kWidth * (p + 0.5) / people + 40.0), box);
        const std::vector<std::uint8_t> upload = Upload(canvas);
        if (!input)
            input = std::make_unique<headless::InputTexture>(upload, kWidth, height);
        else
            input->upload(upload.data());
        instance.Frame(*input);
        // The walker's track: the leftmost box.
        const auto& tracks = instance.effect.GetTracker().Tracks();
        const vyrfx::BlobTrack* track = nullptr;
        for (const auto& t : tracks)
            if (!track || t.smoothed[0] < track->smoothed[0]) track = &t;
        if (!track) continue;
        if (walkerId != track->id) havePrevious = false;
        walkerId = track->id;
        const vyrfx::TrackPose* pose = instance.effect.GetPoseTracker().Find(track->id);
        const vyrfx::PoseNow drawn = instance.effect.GetPoseTracker().Now(*track);
        // A new answer was taken this frame: the stored landmarks changed.
        const bool fresh = pose && pose->answered && pose->relative != lastRelative;
        if (pose) lastRelative = pose->relative;
        if (fresh && havePrevious && drawn.present && previous.present) {
            const float boxHeight = track->smoothed[3] - track->smoothed[1];
            for (int i : {0, 11, 12, 13, 14, 15, 16, 23, 24, 25, 26, 27, 28}) {
                if (drawn.visibility[i] < 0.0f || previous.visibility[i] < 0.0f) continue;
                const double dx = (drawn.points[2 * i] - previous.points[2 * i]) * kWidth / height;
                const double dy = drawn.points[2 * i + 1] - previous.points[2 * i + 1];
                jumps.push_back(std::hypot(dx, dy) / boxHeight);
            }
        }
        // Where the previous answer had the joints: this frame's drawing (the box moves one
        // frame's step before the next).
        previous = drawn;
        havePrevious = drawn.present;
    }
    std::sort(jumps.begin(), jumps.end());
    const double median = jumps.empty() ? 0.0 : jumps[jumps.size() / 2];
    const double p90 = jumps.empty() ? 0.0 : jumps[jumps.size() * 9 / 10];
    std::printf("walker at %.0f px a frame among %d: joints jump at a new answer by %.3f (median), %.3f (90th "
                "percentile) of the body's height, %zu joints\n",
                speed, people, median, p90, jumps.size());
    if (input) input->release();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
#ifdef _WIN32
    _putenv_s("FX_OFFLINE_RENDER", "1");
#else
    setenv("FX_OFFLINE_RENDER", "1", 1);
#endif
    std::string error;
    auto context = headless::GlContext::createDefault(error);
    if (!context || !context->makeCurrent()) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    if (!host::EnsureGlEntryPoints()) {
        std::fprintf(stderr, "GL entry points missing\n");
        return 1;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    FrameCost(frames, 1);
    FrameCost(frames, 8);
    FramesUntilLandmarks(8);
    FramesUntilLandmarks(16);
    Lag(1, 0.0);
    Lag(1, 6.0);
    Lag(8, 6.0);
    return 0;
}
