/*
 * Turns each input picture into a person or foreground matte and draws the result into the host's
 * framebuffer. Every frame first advances the warm-up, which decides which parts may be used, then
 * sets those parts up for the picture's size. The segmenter, background model and people finder
 * then feed the refiner, which smooths, grows and composites the matte. Until the refiner is ready
 * an empty matte is drawn; after a failure the plug-in draws through its base class until
 * InitResources runs again.
 */
#include "plugins/alpha/VyrAlpha.h"

#include <algorithm>
#include <cmath>

#include "ffgl/FFGLPluginInfo.h"
#include "ffglex/ScopedBindings.h"
#include "VyrVersion.h"
#include "matting/MattePass.h"

namespace {

// Must stay in the order in which the constructor adds the parameters, because Value() uses these
// as indices into GetParams().
enum Parameter : unsigned { kMode, kThreshold, kSoftness, kGrow, kSmoothTime, kLearnRate, kRelearn, kView };

// Copies the input unchanged: the picture shown once `failed` is set.
const char* const kPassThroughFragment = R"(
void main()
{
    fragColor = texture(inputTexture, i_uv);
}
)";

// Handed to the background update when there are no ghost regions to pass on.
const std::vector<matting::RelearnRegion> kNoRegions;

// The largest grow or shrink, as a fraction of the picture's height.
constexpr float kGrowReach = 0.05f;

// FFGL 2.1; the plug-in's version is the project's.
const CFFGLPluginInfo alphaInfo(CreateInstance<VyrAlpha>, "Z9VA", "Vyr Alpha", 2, 1, VYR_VERSION_MAJOR,
                                VYR_VERSION_MINOR, FF_EFFECT,
                                "Finds the people in the picture and writes them into alpha",
                                "Segmentation models: MediaPipe selfie segmentation, Apache-2.0");

}  // namespace

VyrAlpha::VyrAlpha() {
    SetFragmentShader(kPassThroughFragment);
    // Options keep their indices, so that saved settings keep their meaning; the newest, Auto,
    // is the default.
    AddParam(ffglqs::ParamOption::Create("Mode", {"Person", "Background", "Person + Background", "Auto"},
                                         static_cast<int>(Mode::Auto)));
    AddParam(ffglqs::ParamRange::Create("Threshold", 0.5f, {0.0f, 1.0f}));
    AddParam(ffglqs::ParamRange::Create("Softness", 0.2f, {0.0f, 1.0f}));
    AddParam(ffglqs::ParamRange::Create("Grow", 0.0f, {-1.0f, 1.0f}));
    // Parameter names are also the main program's uniform names: the two-word ones carry an
    // underscore, and hosts show them with a space.
    SetParamDisplayName(AddParam(ffglqs::ParamRange::Create("Smooth_Time", 0.1f, {0.0f, 1.0f})), "Smooth Time");
    SetParamDisplayName(AddParam(ffglqs::ParamRange::Create("Learn_Rate", 0.2f, {0.0f, 1.0f})), "Learn Rate");
    // Kept as a member because RenderFrame calls Take() on it, which Value() cannot do.
    relearn = ffglqs::ParamTrigger::Create("Relearn");
    AddParam(relearn);
    AddParam(ffglqs::ParamOption::Create("View", {"Output", "Matte"}, 0));
}

// NaN and infinity become 0, since std::clamp lets NaN through and casting it to int is undefined.
float VyrAlpha::Value(unsigned index) const {
    const float value = GetParams()[index]->GetValue();
    return std::isfinite(value) ? value : 0.0f;
}

void VyrAlpha::MatteSize(int width, int height, int& matteWidth, int& matteHeight) {
    // At least the network's 256 rows and columns on the shorter side, so that gathering its
    // probability loses none of it, and at least 320 on the longer.
    const int longer = std::max(width, height), shorter = std::min(width, height);
    // For 1920 x 1080 the two ratios are 0.167 and 0.237; the larger gives a matte of 455 x 256. A
    // 200 x 100 picture would need 2.56, so the cap of 1 keeps its own size. The inner max calls
    // prevent a division by zero.
    const double scale = std::min(1.0, std::max(320.0 / std::max(longer, 1), 256.0 / std::max(shorter, 1)));
    matteWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    matteHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
}

FFUInt32 VyrAlpha::InitResources() {
    // The only place that clears `failed`; ReleaseResources leaves it set, so a failure is not
    // retried on every frame.
    failed = false;
    pictureWidth = pictureHeight = 0;
    return FF_SUCCESS;
}

void VyrAlpha::ReleaseResources() {
    warmup.Release();
    finder.Release();
    segmenter.Release();
    background.Release();
    refiner.Release();
    backgroundInUse = false;
    pictureWidth = pictureHeight = 0;
}

// Sets up what this frame uses and is cheap when nothing changed. False means that a part could
// not be initialised; the caller then releases them all.
bool VyrAlpha::Prepare(int width, int height, bool person, bool useBackground, bool findPeople) {
    int matteWidth = 0, matteHeight = 0;
    MatteSize(width, height, matteWidth, matteHeight);
    if (width != pictureWidth || height != pictureHeight || !refiner.IsReady()) {
        pictureWidth = width;
        pictureHeight = height;
        if (!refiner.Initialise(matteWidth, matteHeight)) return false;
        // Both were made for the old matte size. They are initialised again below or in a later
        // frame, when they are next wanted. The segmenter depends on the network alone and stays.
        background.Release();
        finder.Release();
        backgroundInUse = false;
    }
    if (findPeople && !finder.IsReady() && !finder.Initialise(width, height, matteWidth, matteHeight)) return false;
    if (person) {
        const matting::NetworkDescription& network = matting::NetworkForFrame(width, height);
        // The choice of network depends on the picture's size, so a resize may call for another
        // one; descriptions are compared by address.
        if (segmenter.Network() != &network && !segmenter.Initialise(network)) return false;
    }
    if (useBackground && !background.IsReady()) {
        if (!background.Initialise(matteWidth, matteHeight)) return false;
    }
    // A background that was out of use has missed frames, so it starts afresh when it comes back.
    if (useBackground && !backgroundInUse) background.Restart();
    backgroundInUse = useBackground;
    return true;
}

// The three flags are results: each is true only for a part that the mode wants and the warm-up
// has finished, so Prepare never sets up an unfinished one.
void VyrAlpha::PrepareReadyParts(const matting::FrameInput& in, GLuint hostFramebuffer, Mode mode, bool& person,
                                 bool& useBackground, bool& findPeople) {
    const bool wantsPerson = mode != Mode::Background, wantsBackground = mode != Mode::Person;
    const bool wantsPeople = mode == Mode::Auto;
    int matteWidth = 0, matteHeight = 0;
    MatteSize(in.width, in.height, matteWidth, matteHeight);
    lastWarmup = warmup.Advance(in, hostFramebuffer, matteWidth, matteHeight, wantsPerson, wantsBackground, wantsPeople,
                                matting::NetworkForFrame(in.width, in.height), matting::WarmupSliceMs());
    person = wantsPerson && warmup.Ready(matting::MatteWarmup::kNetwork);
    useBackground = wantsBackground && warmup.Ready(matting::MatteWarmup::kBackground);
    // Auto finds people only with all of its parts: until then its matte stays empty (the
    // background learns meanwhile), never the raw background of a camera that may be moving.
    findPeople = wantsPeople && person && useBackground && warmup.Ready(matting::MatteWarmup::kPeople);
    // Prepare waits for the matte part, as it always needs the refiner. Either failure releases
    // everything and sets `failed`.
    if (warmup.Failed() || (warmup.Ready(matting::MatteWarmup::kMatte) &&
                            !Prepare(in.width, in.height, person, useBackground, findPeople))) {
        failed = true;
        ReleaseResources();
    }
}

// Uses the host's time when it moved forward, else the plug-in's own clock. Host times 10.00 and
// 10.02 give 0.02; a jump back to 3.00 uses the clock, and the next frame at 3.02 gives 0.02 again
// because lastHostTime follows the jump.
float VyrAlpha::FrameSeconds() {
    const double hostTime = GetHostTime();
    const bool advanced = hostTimeSeen && hostTime > lastHostTime;
    const float seconds = advanced ? static_cast<float>(hostTime - lastHostTime) : GetClock().DeltaTime();
    hostTimeSeen = true;
    lastHostTime = hostTime;
    return seconds;
}

FFUInt32 VyrAlpha::RenderFrame(ProcessOpenGLStruct* frame) {
    if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0]) return FF_FAIL;
    const FFGLTextureStruct& input = *frame->inputTextures[0];
    if (input.Width == 0 || input.Height == 0 || input.Handle == 0) return FF_FAIL;
    matting::FrameInput in;
    in.texture = input.Handle;
    in.width = static_cast<int>(input.Width);
    in.height = static_cast<int>(input.Height);
    InputMaxUV(input, in.maxU, in.maxV);

    // Clamped before the cast, so `mode` always names one of the four options.
    const auto mode = static_cast<Mode>(std::clamp(static_cast<int>(Value(kMode)), 0, 3));
    const bool relearnNow = relearn->Take();
    bool person = false, useBackground = false, findPeople = false;
    if (!failed) PrepareReadyParts(in, frame->HostFBO, mode, person, useBackground, findPeople);
    // Tested again because PrepareReadyParts may just have set it.
    if (failed) return Effect::RenderFrame(frame);
    if (!warmup.Ready(matting::MatteWarmup::kMatte)) {
        ffglex::ScopedFBOBinding framebufferBinding(frame->HostFBO, ffglex::ScopedFBOBinding::Target::Draw);
        matting::DrawEmptyMatte(static_cast<int>(Value(kView)) == 1);
        return FF_SUCCESS;
    }

    // The cap keeps a long pause from counting as one huge step in smoothing and learning.
    const float dt = std::clamp(FrameSeconds(), 0.0f, 0.5f);
    const float smoothTime = std::max(Value(kSmoothTime), 0.0f);
    // The weight of the new frame, independent of frame rate: dt 0.02 with a smooth time of 0.1
    // gives 1 - exp(-0.2), about 0.18. A time of 0 would divide by zero, so it takes the new frame
    // whole.
    const float smoothing = smoothTime > 0.0f ? 1.0f - std::exp(-dt / smoothTime) : 1.0f;
    const float learnRate = std::clamp(Value(kLearnRate), 0.0f, 0.999f);
    // Learn Rate is the share learnt per unit of dt: 0.2 with dt 0.02 gives about 0.0045, and
    // fifty such steps add up to 0.2 again.
    const float rate = 1.0f - std::pow(1.0f - learnRate, dt);
    // Grow 0.5 at a refiner height of 256 gives 6.4 texels; negative values shrink.
    const float growTexels = std::clamp(Value(kGrow), -1.0f, 1.0f) * kGrowReach * refiner.Height();
    {
        matting::MatteStateGuard guard;
        // In Auto the finder is handed the segmenter instead, further down.
        if (person && mode != Mode::Auto) segmenter.Run(in);
        if (useBackground) {
            if (relearnNow) {
                background.Restart();
                refiner.Restart();
            }
            // A moving camera: the background is learnt anew from each frame until it stops.
            if (findPeople && finder.BackgroundNeedsRestart()) background.Restart();
            // Runs before the finder, which reads the updated background; the ghost regions and
            // the restart request therefore come from the finder's earlier run.
            background.Update(in, rate, mode == Mode::Auto && findPeople ? finder.GhostRegions() : kNoRegions);
        }
        if (mode == Mode::Auto) {
            if (findPeople) finder.Run(in, segmenter, &background.Person());
            // Without findPeople both sources are null, which leaves Auto's matte empty while its
            // parts warm up.
            refiner.Gather(in, nullptr, findPeople ? &finder.People() : nullptr, smoothing,
                           matting::MatteRefiner::SecondSource::ProbabilityAndTrust);
        } else {
            refiner.Gather(in, person ? &segmenter.Probability() : nullptr,
                           useBackground ? &background.Person() : nullptr, smoothing);
        }
        refiner.Refine(growTexels);
    }
    matting::MatteLook look;
    look.threshold = Value(kThreshold);
    look.softness = Value(kSoftness);
    look.showMatte = static_cast<int>(Value(kView)) == 1;
    // Bound only after the guarded block has ended, so the composite goes to the host's
    // framebuffer.
    ffglex::ScopedFBOBinding framebufferBinding(frame->HostFBO, ffglex::ScopedFBOBinding::Target::Draw);
    ffglex::ScopedTextureBinding unit0(GL_TEXTURE0, GL_TEXTURE_2D, 0);
    ffglex::ScopedTextureBinding unit1(GL_TEXTURE1, GL_TEXTURE_2D, 0);
    refiner.Composite(in, look);
    return FF_SUCCESS;
}
