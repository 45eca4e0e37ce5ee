// Every field-pass program builds with the shared vertex shader, and the blit copies its
// source texel for texel.
#include <gtest/gtest.h>

#include <ostream>

#include "FieldPassHarness.h"
#include "framework/shaders/FieldPassShaders.h"

namespace {

using fieldtest::Picture;

// Builds each listed fragment shader through the harness, one test per table row, so a failure
// names the shader that did not compile or link. The blit is then also rendered: at equal size it
// must return every texel unchanged, and when stretched it must match a bilinear lookup of the
// source. Both blit tests assert that the program is ready before they render.
struct NamedProgram {
    const char* name;
    const char* fragmentText;
};
void PrintTo(const NamedProgram& c, std::ostream* out) { *out << c.name; }

const NamedProgram kPrograms[] = {
    {"InputStabiliser", vyrfx::kInputStabiliserFragmentShader},
    {"Reveal", vyrfx::kRevealFragmentShader},
    {"Mask", vyrfx::kMaskFragmentShader},
    {"Blur", vyrfx::kBlurFragmentShader},
    {"MaskStabiliser", vyrfx::kMaskStabiliserFragmentShader},
    {"Motion", vyrfx::kMotionFragmentShader},
    {"PhysicsSignal", vyrfx::kPhysicsSignalFragmentShader},
    {"Physics", vyrfx::kPhysicsFragmentShader},
    {"Inertia", vyrfx::kInertiaFragmentShader},
    {"Blit", vyrfx::kBlitFragmentShader},
};

class FieldProgram : public fieldtest::FieldPassTest, public ::testing::WithParamInterface<NamedProgram> {};

TEST_P(FieldProgram, CompilesAndLinksWithSharedVertexShader) {
    EXPECT_TRUE(Program(GetParam().fragmentText).IsReady());
}

// The row's name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(All, FieldProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

using BlitPass = fieldtest::FieldPassTest;

TEST_F(BlitPass, CopiesSourceAtSameSize) {
    ffglex::ShaderProgram& program = Program(vyrfx::kBlitFragmentShader);
    ASSERT_TRUE(program.IsReady());
    Picture source(5, 3);
    // Red follows x, green follows y and blue mixes both, so a flipped or swapped axis or channel
    // shows up as a wrong value.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) source.Set(x, y, {0.1 * x, 0.2 * y, 0.05 * (x + y), 1.0 - 0.1 * x});
    const Picture out = Render(program, 5, 3, {{"src", Texture(source)}}, {});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_TRUE(fieldtest::NearRgba(source.At(x, y), out.At(x, y), 1e-6));
}

TEST_F(BlitPass, StretchesWithLinearFiltering) {
    ffglex::ShaderProgram& program = Program(vyrfx::kBlitFragmentShader);
    ASSERT_TRUE(program.IsReady());
    Picture source(2, 1);
    source.Set(0, 0, {0, 0, 0, 1});
    source.Set(1, 0, {1, 1, 1, 1});
    // Eight columns over two texels put most centres between the source texels: column 3 sits at u
    // = 0.4375 and reads 0.375.
    const Picture out = Render(program, 8, 1, {{"src", Texture(source)}}, {});
    // GPUs filter with weights of limited precision, hence a looser tolerance than in the
    // same-size copy.
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(fieldtest::NearRgba(source.Sample(out.U(x), 0.5), out.At(x, 0), 1e-4)) << "column " << x;
}

}  // namespace
