// Vyr Alpha as the tests of this folder drive it through its built module: its parameters by
// index, an instance that runs frames at a fixed frame rate into a float framebuffer, the
// pictures it is fed (files, synthetic people with their true matte, a still scene), and the
// measures the tests compare mattes by.
//
// Index
// [SECTION] Parameters
// [SECTION] An instance
// [SECTION] Pictures
// [SECTION] Mattes
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "ModuleUnderTest.h"
#include "TestPlatform.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/ImageIO.h"
#include "headless/media/synth/FigureCanvas.h"
#include "headless/media/synth/PeopleScene.h"
#include "headless/media/synth/SynthFrame.h"
#include "headless/media/synth/TexturedBackdrop.h"

namespace vyrtest::alpha {

// ---------------------------------------------------------------------------------------------
// [SECTION] Parameters
// ---------------------------------------------------------------------------------------------

enum Param : FFUInt32 { kMode, kThreshold, kSoftness, kGrow, kSmoothTime, kLearnRate, kRelearn, kView, kParamCount };

// The options' values: Mode and View.
constexpr float kPerson = 0.0f, kBackground = 1.0f, kPersonAndBackground = 2.0f, kAuto = 3.0f;
constexpr float kOutputView = 0.0f, kMatteView = 1.0f;

struct Setting {
    FFUInt32 index;
    float value;
};

// A hard matte that follows the current frame alone: no soft band, no grow, no smoothing.
inline std::vector<Setting> HardMatte(float mode) {
    return {{kMode, mode}, {kSoftness, 0.0f}, {kGrow, 0.0f}, {kSmoothTime, 0.0f}};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] An instance
// ---------------------------------------------------------------------------------------------

// A GL context and the loaded module. The tests tell the plug-in that the host renders offline,
// as `ffglhost render` does (FX_OFFLINE_RENDER, read once per process at the first frame): its
// clock follows the host's time, so that its smoothing and learning follow the frames' times, not
// how fast the machine draws them, and it makes every program in its first frame, so that these
// tests see the same frames whatever the machine's speed. The warm-up has tests of its own, which
// run as a live host does.
class AlphaModuleTest : public GlTest {
protected:
    ModuleUnderTest module{VYR_ALPHA_MODULE_PATH};

    // Whether the process renders offline; false: as a live host, without the signal (the clock
    // then follows the host's time only where FX_DEMO_CLOCK is set, which CTest does for those).
    virtual bool RendersOffline() const { return true; }

    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(SetEnvironmentValue("FX_OFFLINE_RENDER", RendersOffline() ? "1" : nullptr));
        ASSERT_TRUE(module.Loaded()) << module.error;
        if (!RendersOffline()) {
            ASSERT_NE(std::getenv("FX_DEMO_CLOCK"), nullptr) << "set FX_DEMO_CLOCK (CTest does): frames follow the host's time";
        }
    }
};

// One instance at width x height drawing into an RGBA32F host framebuffer of that size; each
// frame advances the host time by 1 / framesPerSecond. Made and dropped while the test's GL
// context is current (a local of the test body).
class AlphaInstance {
public:
    AlphaInstance(const ModuleUnderTest& module, std::uint32_t width, std::uint32_t height,
                  double framesPerSecond = 30.0)
        : module(module),
          output(width, height, headless::HostFramebuffer::Format::RGBA32F),
          framesPerSecond(framesPerSecond),
          id(module.Instantiate(width, height)) {}
    ~AlphaInstance() {
        if (id) module.Deinstantiate(id);
        output.release();
    }
    AlphaInstance(const AlphaInstance&) = delete;
    AlphaInstance& operator=(const AlphaInstance&) = delete;

    bool Started() const { return id != nullptr; }
    FFInstanceID Id() const { return id; }

    void Set(FFUInt32 index, float value) const {
        EXPECT_EQ(module.SetParameter(id, index, value), FF_SUCCESS) << "parameter " << index;
    }
    void Set(const std::vector<Setting>& settings) const {
        for (const Setting& setting : settings) Set(setting.index, setting.value);
    }
    // An event as a host sends a button press: on, then off again before the next frame.
    void Fire(FFUInt32 index) const {
        Set(index, 1.0f);
        Set(index, 0.0f);
    }

    // `frames` frames of `input`; the answer of the last one that did not succeed, else FF_SUCCESS.
    FFUInt32 Run(const headless::InputTexture& input, int frames = 1) {
        FFUInt32 answer = FF_SUCCESS;
        for (int i = 0; i < frames; ++i) {
            const FFUInt32 frame = module.RunFrame(id, input, output, Seconds());
            if (frame != FF_SUCCESS) answer = frame;
            ++frameCount;
        }
        return answer;
    }
    // The last frame drawn, rows bottom-up.
    FloatImage Read() const {
        FloatImage image;
        image.width = static_cast<int>(output.width());
        image.height = static_cast<int>(output.height());
        image.pixels = output.readFloat();
        return image;
    }
    double Seconds() const { return frameCount / framesPerSecond; }

private:
    const ModuleUnderTest& module;
    headless::HostFramebuffer output;
    double framesPerSecond;
    FFInstanceID id;
    long frameCount = 0;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Pictures
// ---------------------------------------------------------------------------------------------

// A hard matte: one byte per pixel (1 inside), rows bottom-up as GL stores them.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> inside;

    Mask() = default;
    Mask(int width, int height) : width(width), height(height), inside(static_cast<std::size_t>(width) * height, 0) {}
    std::uint8_t& At(int x, int y) { return inside[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t At(int x, int y) const { return inside[static_cast<std::size_t>(y) * width + x]; }
};

// An opaque picture as the host uploads it: RGBA8, rows bottom-up.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// A picture file, made opaque; empty (the reason in `error`) when it cannot be read.
inline Picture LoadPicture(const std::string& path, std::string& error) {
    headless::Image image;
    if (!headless::loadImage(path, image, error)) return {};
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return {image.width, image.height, std::move(image.rgba)};
}

// What `ffglhost synth --background textured --seed SEED` draws at `seconds` (people over the
// textured backdrop), made opaque, and its true matte (alpha above one half) in `trueMatte`.
inline Picture SynthFrame(std::uint32_t width, std::uint32_t height, std::uint64_t seed, double seconds,
                          double clipSeconds, Mask& trueMatte) {
    ffglhost::synth::SceneSettings settings;
    settings.width = width;
    settings.height = height;
    settings.seconds = clipSeconds;
    settings.seed = seed;
    const ffglhost::synth::PeopleScene scene(settings);
    ffglhost::synth::FigureCanvas canvas(width, height);
    std::vector<ffglhost::synth::PersonPose> poses;
    scene.posesAt(seconds, poses);
    for (const auto& pose : poses) {
        ffglhost::synth::PersonBox box;
        canvas.draw(pose, box);
    }
    headless::Image frame;
    ffglhost::synth::synthFrameAsStored(canvas, ffglhost::synth::texturedBackdrop(width, height, seed), true, frame);
    trueMatte = Mask(static_cast<int>(width), static_cast<int>(height));
    for (std::size_t i = 0; i < trueMatte.inside.size(); ++i) {
        trueMatte.inside[i] = frame.rgba[i * 4 + 3] > 127 ? 1 : 0;
        frame.rgba[i * 4 + 3] = 255;
    }
    return {frame.width, frame.height, std::move(frame.rgba)};
}

// The textured backdrop of synth's seed `seed`, opaque, rows bottom-up; with `figure` drawn over
// it in a flat colour where given.
inline Picture StillScene(std::uint32_t width, std::uint32_t height, std::uint64_t seed, const Mask* figure = nullptr) {
    const std::vector<float> backdrop = ffglhost::synth::texturedBackdrop(width, height, seed);
    Picture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t stored = static_cast<std::size_t>(y) * width + x;                 // bottom-up
            const std::size_t drawn = static_cast<std::size_t>(height - 1 - y) * width + x;     // top-down
            const bool onFigure = figure && figure->At(static_cast<int>(x), static_cast<int>(y));
            for (int c = 0; c < 3; ++c) {
                // The figure: a dark blue coat, far from the backdrop's light wall and boards.
                const float value = onFigure ? (c == 2 ? 0.45f : 0.12f) : backdrop[drawn * 3 + c];
                picture.rgba[stored * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
            }
            picture.rgba[stored * 4 + 3] = 255;
        }
    return picture;
}

// A standing figure seen from afar: a head over a body, centred at `centreX` (a share of the
// width), its feet at a tenth of the height above the bottom, `tall` of the height high.
inline Mask StandingFigure(int width, int height, double centreX, double tall) {
    Mask figure(width, height);
    const double figureHeight = tall * height, feet = 0.1 * height;
    const double headRadius = 0.11 * figureHeight, bodyHalfWidth = 0.16 * figureHeight;
    const double cx = centreX * width, headY = feet + figureHeight - headRadius;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const bool head = (px - cx) * (px - cx) + (py - headY) * (py - headY) < headRadius * headRadius;
            const bool body = std::fabs(px - cx) < bodyHalfWidth && py > feet && py < headY - headRadius;
            figure.At(x, y) = head || body ? 1 : 0;
        }
    return figure;
}

// A decoded video frame (BGR bytes, rows top-down, `width` x `height`) as the host uploads it:
// RGBA, rows bottom-up, opaque.
inline void BgrToUpload(const std::uint8_t* bgr, std::size_t rowBytes, int width, int height,
                        std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bgr + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* out = &rgba[static_cast<std::size_t>(height - 1 - y) * width * 4];
        for (int x = 0; x < width; ++x) {
            out[x * 4 + 0] = row[x * 3 + 2];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3 + 0];
            out[x * 4 + 3] = 255;
        }
    }
}

inline headless::InputTexture Upload(const Picture& picture) {
    return headless::InputTexture(picture.rgba, picture.width, picture.height);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Mattes
// ---------------------------------------------------------------------------------------------

// Where the drawn frame's alpha is above `level`.
inline Mask AlphaAbove(const FloatImage& image, float level = 0.5f) {
    Mask mask(image.width, image.height);
    for (std::size_t i = 0; i < mask.inside.size(); ++i) mask.inside[i] = image.pixels[i * 4 + 3] > level ? 1 : 0;
    return mask;
}

inline std::size_t Count(const Mask& mask) {
    return static_cast<std::size_t>(std::count(mask.inside.begin(), mask.inside.end(), std::uint8_t{1}));
}

// The share of `region` that `mask` covers.
inline double Covered(const Mask& mask, const Mask& region) {
    std::size_t both = 0;
    for (std::size_t i = 0; i < region.inside.size(); ++i) both += mask.inside[i] & region.inside[i];
    const std::size_t all = Count(region);
    return all ? static_cast<double>(both) / all : 0.0;
}

// Intersection over union of two masks of one size; 1 when both are empty.
inline double Iou(const Mask& a, const Mask& b) {
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < a.inside.size(); ++i) {
        both += a.inside[i] & b.inside[i];
        either += a.inside[i] | b.inside[i];
    }
    return either ? static_cast<double>(both) / either : 1.0;
}

}  // namespace vyrtest::alpha
