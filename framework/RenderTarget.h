// Off-screen render targets: one colour texture in a framebuffer, linear filtering, clamped
// edges, no mipmaps, no depth. Ping-pong pairs of them carry history from frame to frame.
#pragma once

#include <GL/glew.h>

namespace vyrfx {

struct RenderTarget {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    GLenum internalFormat = 0;

    bool Exists() const { return framebuffer != 0; }
};

// Makes `target` a width x height target of `internalFormat` (GL_RGBA8, GL_RGBA16F or
// GL_RGBA32F). Whatever it held is released first. On failure (GL refuses, or the framebuffer
// is incomplete) nothing is left behind and `target` does not exist.
bool CreateRenderTarget(RenderTarget& target, int width, int height, GLenum internalFormat);
// Deletes the target's GL objects; a target that does not exist is left alone.
void ReleaseRenderTarget(RenderTarget& target);
// Makes `target` a framebuffer that draws into two existing targets of one size at once:
// fragment output 0 goes to `first`'s texture, output 1 to `second`'s. The textures stay
// theirs: `target` holds the framebuffer only (its `texture` is 0), and releasing it leaves
// them alone. On failure nothing is left behind and `target` does not exist.
bool CreateTwoOutputTarget(RenderTarget& target, const RenderTarget& first, const RenderTarget& second);
// Clears the whole target to transparent black; restores framebuffer bindings, viewport and
// clear colour.
void ClearRenderTarget(const RenderTarget& target);

// Two targets of one size and format; `index` names the newest. A history pass reads the
// newest, writes the older, then flips. The warm-up counter is 2 after a (re)start and counts
// down with each run; the pass sees `warm` = 1 only once it is below 1, so the first two runs
// (one into each half) ignore whatever the pair held before.
struct PingPongPair {
    RenderTarget halves[2];
    int index = 0;
    int warmUp = 0;

    RenderTarget& Newest() { return halves[index]; }
    const RenderTarget& Newest() const { return halves[index]; }
    RenderTarget& Older() { return halves[1 - index]; }
    bool BothExist() const { return halves[0].Exists() && halves[1].Exists(); }
    void Flip() { index = 1 - index; }
    void Restart() { warmUp = 2; }
    void CountRun() {
        if (warmUp > 0) --warmUp;
    }
    float Warm() const { return warmUp < 1 ? 1.0f : 0.0f; }
    void Release() {
        ReleaseRenderTarget(halves[0]);
        ReleaseRenderTarget(halves[1]);
    }
};

// Every analysis field is this many texels wide, whatever the output size.
constexpr int kFieldWidth = 480;
// Never fewer rows than this, however wide the output.
constexpr int kMinFieldHeight = 16;
// Never more rows than this, however tall the output: beyond an aspect of about 1:4 (a
// 1 x 200 viewport would ask for 96,000 rows) the fields could not be created at all.
constexpr int kMaxFieldHeight = 2048;

struct FieldSize {
    int width = kFieldWidth;
    int height = kMinFieldHeight;
};

// 480 wide and proportional in height to the viewport (a width or height of 0 counts as 1),
// rounded half away from zero, at least 16 and at most 2048 rows.
FieldSize FieldSizeFor(unsigned viewportWidth, unsigned viewportHeight);

}  // namespace vyrfx
