// A deterministic random driver over the host boundary: long sequences of function codes with
// valid records, null records, out-of-range indices, odd buffer sizes and wild numbers, on
// live instances inside a GL context. Nothing may crash, raise a GL error or leave a GL
// object behind once every instance is gone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "GlTestSupport.h"
#include "ModuleUnderTest.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace {

using vyrtest::ModuleUnderTest;

// Sends the plug-in a pseudo-random stream of host calls and checks that it survives them. Each
// Step draws a function code and an instance, builds the record that code takes, sometimes swaps
// the record for null, and passes it through ModuleUnderTest. The instances vector ties the steps
// together: instantiation adds a handle, deinstantiation removes it, and later steps draw from
// what is left. The test body checks the GL error after every step, then destroys the survivors
// and compares GL object counts with those taken before the first call.
class Driver {
public:
    // Holds the module by reference, so the module must outlive the driver. The seed fixes the
    // mt19937 sequence, but the distributions are left to the standard library, so a seed replays
    // the same calls only with the same library.
    Driver(const ModuleUnderTest& module, std::uint32_t seed) : module(module), random(seed) {}

    // Counts frame calls, including those sent with a null record or no instance; it caps the slow
    // work and appears in the final message.
    int framesRun = 0;
    std::vector<FFInstanceID> instances;

    void Step(headless::InputTexture& input, headless::HostFramebuffer& output) {
        const FFUInt32 code = PickCode();
        const FFInstanceID instance = PickInstance();
        switch (code) {
            case FF_INSTANTIATE_GL: {
                // With three instances alive the step ends without calling the module.
                if (instances.size() >= 3) return;
                // The added 1 keeps both sides above zero: widths run from 1 to 96 and heights
                // from 1 to 12.
                const FFGLViewportStruct viewport{0, 0, 1 + Below(96), 1 + Below(12)};
                const FFMixed answer = module.Call(code, Chance(0.1) ? nullptr : &viewport);
                if (answer.UIntValue != FF_FAIL && answer.PointerValue) instances.push_back(answer.PointerValue);
                return;
            }
            case FF_DEINSTANTIATE_GL: {
                if (!instance) {
                    EXPECT_EQ(module.Answer(code, 0u, nullptr), FF_FAIL);
                    return;
                }
                EXPECT_EQ(module.Answer(code, 0u, instance), FF_SUCCESS);
                // A handle left here after destruction could be drawn again by PickInstance. The
                // search succeeds because a non-null instance came from this vector.
                instances.erase(std::find(instances.begin(), instances.end(), instance));
                return;
            }
            case FF_PROCESS_OPENGL: {
                if (framesRun >= 40) return;  // frames are the slow part on a software renderer
                FFGLTextureStruct record = input.record();
                if (Chance(0.2)) record.HardwareWidth = 0;  // a host that leaves the hardware size out
                FFGLTextureStruct* inputs[] = {Chance(0.1) ? nullptr : &record};
                // The input count (0 to 2) and the array pointer are drawn independently, so a
                // nonzero count can arrive with a null array.
                ProcessOpenGLStruct frame{Below(3), Chance(0.1) ? nullptr : inputs, output.fbo()};
                // The output is bound and its viewport set before the call, as a host would do,
                // and unbound afterwards so that later calls do not start with it bound.
                glBindFramebuffer(GL_FRAMEBUFFER, output.fbo());
                glViewport(0, 0, static_cast<GLsizei>(output.width()), static_cast<GLsizei>(output.height()));
                module.Answer(code, Chance(0.1) ? nullptr : &frame, instance);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                ++framesRun;
                return;
            }
            case FF_SET_PARAMETER: {
                SetParameterStruct request;
                request.ParameterNumber = Index();
                // Clears the whole pointer-sized union first, since the next line writes only 32
                // bits of it.
                request.NewParameterValue.PointerValue = nullptr;
                request.NewParameterValue.UIntValue = ModuleUnderTest::FloatBits(WildFloat());
                module.Answer(code, Chance(0.1) ? nullptr : &request, instance);
                return;
            }
            case FF_SET_TIME: {
                // With the NaNs WildFloat returns itself, about a third of the times are NaN: 0.2
                // + 0.8 / 6.
                const double seconds = Chance(0.2) ? std::numeric_limits<double>::quiet_NaN() : WildFloat();
                module.Answer(code, Chance(0.1) ? nullptr : &seconds, instance);
                return;
            }
            case FF_RESIZE: {
                // Unlike instantiation, a resize may carry a zero width or height.
                const FFGLViewportStruct viewport{Below(4), Below(4), Below(200), Below(30)};
                module.Answer(code, Chance(0.1) ? nullptr : &viewport, instance);
                return;
            }
            case FF_SET_BEAT_INFO: {
                const SetBeatinfoStruct beat{WildFloat(), WildFloat()};
                module.Answer(code, Chance(0.1) ? nullptr : &beat, instance);
                return;
            }
            case FF_SET_HOST_INFO: {
                const SetHostinfoStruct host{Chance(0.5) ? nullptr : "Fuzz Host", Chance(0.5) ? nullptr : "0.1"};
                module.Answer(code, Chance(0.1) ? nullptr : &host, instance);
                return;
            }
            case FF_GET_PARAMETER_ELEMENT_NAME:
            case FF_GET_PARAMETER_ELEMENT_VALUE: {
                const GetParameterElementNameStruct request{Index(), Below(16)};
                module.Call(code, Chance(0.1) ? nullptr : &request, instance);
                return;
            }
            case FF_SET_PARAMETER_ELEMENT_VALUE: {
                const SetParameterElementValueStruct request{Index(), Below(16), WildFloat()};
                module.Answer(code, Chance(0.1) ? nullptr : &request, instance);
                return;
            }
            case FF_GET_RANGE: {
                GetRangeStruct range{Index(), {0, 0}};
                module.Answer(code, Chance(0.1) ? nullptr : &range, instance);
                return;
            }
            case FF_GET_THUMBNAIL: {
                GetThumbnailStruct thumbnail{5, 5, nullptr};
                module.Answer(code, Chance(0.1) ? nullptr : &thumbnail, instance);
                return;
            }
            case FF_GET_PARAMETER_EVENTS: {
                std::array<ParamEventStruct, 8> events{};
                // The count stops at 8, the size of the array, so a non-null pointer always has
                // room for what is claimed.
                GetParamEventsStruct request{Below(9), Chance(0.5) ? nullptr : events.data()};
                module.Answer(code, Chance(0.1) ? nullptr : &request, instance);
                return;
            }
            case FF_GET_PARAMETER_GROUP:
            case FF_GET_PARAMETER_DISPLAY_NAME: {
                // A guarded buffer: the plug-in may write only the bytes it was given.
                std::array<char, 40> buffer;
                buffer.fill('#');
                // At most 32 of the 40 bytes are offered, so at least 8 guard bytes remain; a size
                // of 0 makes the whole buffer a guard.
                const FFUInt32 size = Below(33);
                GetStringStruct request{Index(), Chance(0.1) ? nullptr : buffer.data(), size};
                module.Answer(code, Chance(0.1) ? nullptr : &request, instance);
                for (std::size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "wrote past " << size;
                return;
            }
            default:
                module.Call(code, Chance(0.5) ? Index() : static_cast<FFUInt32>(random()), instance);
                return;
        }
    }

private:
    // A limit of 0 gives 0 instead of a division by zero.
    FFUInt32 Below(FFUInt32 limit) { return limit ? static_cast<FFUInt32>(random() % limit) : 0; }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }
    // Gives 0 to 28 in 80 % of draws, 0 to 999 in 10 %, and the largest 32-bit value in the last
    // 10 %.
    FFUInt32 Index() { return Chance(0.8) ? Below(29) : (Chance(0.5) ? Below(1000) : 0xFFFFFFFFu); }
    // NaN, an infinity and a huge finite value each take one draw in six; the other half fall
    // between -2 and 20.
    float WildFloat() {
        switch (Below(6)) {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return Chance(0.5) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
            case 2: return Chance(0.5) ? 3.0e38f : -3.0e38f;
            default: return std::uniform_real_distribution<float>(-2.0f, 20.0f)(random);
        }
    }
    FFUInt32 PickCode() {
        // Instantiation and frames a little more often than the rest, so instances live.
        if (Chance(0.05)) return FF_INSTANTIATE_GL;
        if (Chance(0.04)) return FF_DEINSTANTIATE_GL;
        if (Chance(0.08)) return FF_PROCESS_OPENGL;
        return Below(56);
    }
    // A live instance, or none (null is also what most codes must refuse).
    FFInstanceID PickInstance() {
        if (instances.empty() || Chance(0.15)) return nullptr;
        return instances[Below(static_cast<FFUInt32>(instances.size()))];
    }

    const ModuleUnderTest& module;
    std::mt19937 random;
};

class HostBoundaryFuzz : public vyrtest::GlTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(HostBoundaryFuzz, RandomCallSequences) {
    ModuleUnderTest module(VYR_MODULE_PATH);
    ASSERT_TRUE(module.Loaded()) << module.error;
    headless::InputTexture input(std::vector<std::uint8_t>(48 * 8 * 4, 200), 48, 8, 64, 16);
    headless::HostFramebuffer output(48, 8);
    // Taken once the test's own texture and framebuffer exist, so both counts include them; they
    // may be released only after the second count.
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects(2048);

    Driver driver(module, GetParam());
    const int iterations = std::getenv("VYR_FUZZ_ITERATIONS") ? std::atoi(std::getenv("VYR_FUZZ_ITERATIONS")) : 3000;
    for (int i = 0; i < iterations; ++i) {
        driver.Step(input, output);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "call " << i;
    }
    for (FFInstanceID instance : driver.instances) EXPECT_EQ(module.Deinstantiate(instance), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(vyrtest::CountGlObjects(2048), before) << "after " << driver.framesRun << " frames";
    input.release();
    output.release();
}

INSTANTIATE_TEST_SUITE_P(Seeds, HostBoundaryFuzz, ::testing::Values(1u, 2u, 3u));

}  // namespace
