// The compile layer's program registry: identical texts in one GL context share one linked
// program, counted by users; other contexts get their own.
#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "host/ProgramRegistry.h"

namespace {

// Compiles small shader programs through ffglex::ShaderProgram and watches the registry behind it
// by comparing GL program ids, entry counts and glIsProgram. Each test releases what it compiled
// while the owning context is current, since the registry is one shared instance and leftover
// entries would outlive the test.
const char* const kFragment = "#version 410 core\nin vec2 uv;\nout vec4 fragColor;\nuniform float level;\n"
                              "void main() { fragColor = vec4(level); }\n";

// Shares its name with the class under test, which is why the registry is written as
// host::ProgramRegistry throughout.
class ProgramRegistry : public vyrtest::GlTest {};

TEST_F(ProgramRegistry, IdenticalTextsShareOneProgramUntilTheLastUserReleases) {
    ffglex::ShaderProgram first, second;
    ASSERT_TRUE(vyrtest::Compile(first, vyrtest::kProbeVertexShader, kFragment));
    // Taken after the first compile, so the count includes that entry: the second compile must
    // leave it alone, and the last release must lower it by one.
    const std::size_t entries = host::ProgramRegistry::Instance().EntryCount();
    ASSERT_TRUE(vyrtest::Compile(second, vyrtest::kProbeVertexShader, kFragment));
    EXPECT_EQ(second.GetGLID(), first.GetGLID());
    EXPECT_EQ(host::ProgramRegistry::Instance().EntryCount(), entries);

    const GLuint program = first.GetGLID();
    first.Release();
    EXPECT_TRUE(glIsProgram(program)) << "the other user keeps it";
    EXPECT_EQ(second.FindUniform("level") >= 0, true);
    second.Release();
    EXPECT_FALSE(glIsProgram(program)) << "the last user deletes it";
    EXPECT_EQ(host::ProgramRegistry::Instance().EntryCount(), entries - 1);
}

TEST_F(ProgramRegistry, DifferentTextsGetDifferentPrograms) {
    ffglex::ShaderProgram first, second;
    ASSERT_TRUE(vyrtest::Compile(first, vyrtest::kProbeVertexShader, kFragment));
    // The appended comment changes nothing in what the shader does, so this shows that sharing
    // goes by the text itself.
    ASSERT_TRUE(vyrtest::Compile(second, vyrtest::kProbeVertexShader, std::string(kFragment) + "// another\n"));
    EXPECT_NE(second.GetGLID(), first.GetGLID());
    first.Release();
    second.Release();
}

TEST_F(ProgramRegistry, ContextsDoNotShare) {
    std::string error;
    auto otherContext = headless::GlContext::createDefault(error);
    ASSERT_TRUE(otherContext) << error;

    ffglex::ShaderProgram here, there;
    ASSERT_TRUE(vyrtest::Compile(here, vyrtest::kProbeVertexShader, kFragment));
    const std::size_t entries = host::ProgramRegistry::Instance().EntryCount();

    ASSERT_TRUE(otherContext->makeCurrent());
    ASSERT_TRUE(vyrtest::Compile(there, vyrtest::kProbeVertexShader, kFragment));
    EXPECT_EQ(host::ProgramRegistry::Instance().EntryCount(), entries + 1) << "a second entry for the second context";
    // Kept because the id is needed after the release. Ids belong to a context, so this one is
    // checked while the other context is still current.
    const GLuint thereProgram = there.GetGLID();
    there.Release();
    EXPECT_FALSE(glIsProgram(thereProgram));
    otherContext->releaseCurrent();

    // The fixture's context must be current again before its program is queried and released.
    ASSERT_TRUE(context->makeCurrent());
    EXPECT_TRUE(glIsProgram(here.GetGLID())) << "releasing in the other context left this one alone";
    here.Release();
}

TEST_F(ProgramRegistry, UniformLocationsAreRememberedIncludingMisses) {
    ffglex::ShaderProgram program;
    ASSERT_TRUE(vyrtest::Compile(program, vyrtest::kProbeVertexShader, kFragment));
    EXPECT_GE(program.FindUniform("level"), 0);
    EXPECT_EQ(program.FindUniform("absent"), -1);
    program.Use();
    program.Set("absent", 1.0f);  // harmless
    glUseProgram(0);
    program.Release();
    // The location found earlier must not be served from memory once the program is gone.
    EXPECT_EQ(program.FindUniform("level"), -1) << "no program, no location";
}

TEST_F(ProgramRegistry, RefusesMissingTextsWithoutTouchingGl) {
    ffglex::ShaderProgram program;
    EXPECT_FALSE(program.Compile("", "", kFragment));
    EXPECT_FALSE(program.Compile(vyrtest::kProbeVertexShader, "", ""));
    EXPECT_FALSE(program.IsReady());
}

}  // namespace
