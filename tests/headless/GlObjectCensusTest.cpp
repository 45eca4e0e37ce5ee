// The GL object census that ffglhost check compares before instantiation and after
// de-instantiation, and the state snapshot's framebuffer, viewport and texture-target entries.
#include "HeadlessTestSupport.h"

#include "headless/core/GlObjectCensus.h"
#include "headless/core/GlStateSnapshot.h"

using namespace headless_tests;

namespace {
// Adds nothing to GlTest but a suite name of its own. Each test starts in a fresh context, and
// TearDown fails it if a GL error is left behind.
class GlObjectCensusTest : public GlTest {};
}  // namespace

TEST_F(GlObjectCensusTest, CountsWhatWasMadeAndForgetsWhatWasDeleted) {
    const headless::GlObjectCensus before = headless::GlObjectCensus::take();
    // A program is an object as soon as glCreateProgram returns, unlike the generated names below,
    // which need a first bind.
    GLuint textures[2] = {}, framebuffer = 0, program = glCreateProgram();
    glGenTextures(2, textures);
    glGenFramebuffers(1, &framebuffer);
    // Names count as objects once bound.
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const headless::GlObjectCensus during = headless::GlObjectCensus::take();
    // The text lists only the kinds that grew, in a fixed order and joined by commas, so it can be
    // compared whole.
    EXPECT_EQ(headless::growth(before, during), "textures +2, framebuffers +1, programs +1");
    // With the arguments swapped every count falls, and a fall is not reported as growth.
    EXPECT_EQ(headless::growth(during, before), "");

    glDeleteTextures(2, textures);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteProgram(program);
    EXPECT_EQ(headless::growth(before, headless::GlObjectCensus::take()), "");
}

// Bytes by the textures' sizes and their texels' components, and by the buffers' sizes; a
// texture of another target is left out and its binding's error taken back.
TEST_F(GlObjectCensusTest, MeasuresTextureAndBufferBytes) {
    // Only differences from this census are checked, so whatever the context already holds drops
    // out.
    const headless::GlObjectCensus before = headless::GlObjectCensus::take();
    GLuint textures[3] = {}, buffer = 0;
    glGenTextures(3, textures);
    const struct {
        GLenum target, format;
        int width, height;
    } made[] = {{GL_TEXTURE_2D, GL_RGBA8, 4, 2}, {GL_TEXTURE_2D, GL_RG16F, 3, 5}, {GL_TEXTURE_RECTANGLE, GL_RGBA32F, 8, 8}};
    for (int i = 0; i < 3; ++i) {
        // The first bind fixes a texture's target for good, which is what makes the third one a
        // rectangle texture.
        glBindTexture(made[i].target, textures[i]);
        // The null pointer allocates storage without uploading anything, so the byte counts rest
        // on the internal format and the size alone.
        glTexImage2D(made[i].target, 0, static_cast<GLint>(made[i].format), made[i].width, made[i].height, 0, GL_RGBA,
                     GL_FLOAT, nullptr);
        glBindTexture(made[i].target, 0);
    }
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, 1000, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    const headless::GlObjectCensus during = headless::GlObjectCensus::take();
    // Binding the rectangle texture to another target raises a GL error. Taking the census must
    // not leave that error for the caller to find.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // RGBA8 takes 4 bytes a texel, so 4 x 2 gives 32. RG16F has two components of 2 bytes, so 3 x
    // 5 gives 60. The sum is 92; the rectangle texture would have added 8 x 8 x 16 = 1024.
    EXPECT_EQ(during.textureBytes - before.textureBytes, 4 * 2 * 4 + 3 * 5 * 4);
    EXPECT_EQ(during.bufferBytes - before.bufferBytes, 1000);
    glDeleteTextures(3, textures);
    glDeleteBuffers(1, &buffer);
}

TEST_F(GlObjectCensusTest, SnapshotsSeeFramebufferViewportAndEveryTextureTarget) {
    GLuint framebuffer = 0, texture = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &texture);
    const headless::GlStateSnapshot before = headless::GlStateSnapshot::capture(4);
    // Only the draw binding is changed. GL_FRAMEBUFFER would change the read binding as well.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(1, 2, 3, 4);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    // Unit 0 is made active again so that the active unit is the same in both snapshots and only
    // the binding on unit 2 differs.
    glActiveTexture(GL_TEXTURE0);
    const std::vector<std::string> changed = headless::differences(before, headless::GlStateSnapshot::capture(4));
    // Has to stop the test on failure, because the lines below index three entries.
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0], "GL_TEXTURE_BINDING_RECTANGLE (unit 2): 0 -> " + std::to_string(texture));
    EXPECT_EQ(changed[1], "GL_DRAW_FRAMEBUFFER_BINDING: 0 -> " + std::to_string(framebuffer));
    // Only the start and the end are compared, because the old viewport in between depends on the
    // context.
    EXPECT_EQ(changed[2].substr(0, 12), "GL_VIEWPORT:");
    EXPECT_EQ(changed[2].substr(changed[2].size() - 7), "1,2,3,4");

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &framebuffer);
}
