/*
 * Feeds a debris system with textures computed on the CPU, runs one stage at a time into an
 * offscreen float framebuffer and copies the results back into plain vectors. SetUp prepares the
 * system and the output first, because pictures, atlas colours and pieces are written straight
 * into textures that the system owns. A test then sets its inputs, calls RunStage and reads the
 * state or the output. The width and height members tie the debris target, the output and the
 * viewport together, so they change only through Resize. Texture and framebuffer bindings made
 * here are scoped, which keeps one helper from disturbing the next.
 */
#include "DebrisHarness.h"

#include <algorithm>
#include <cmath>

#include "ffglex/ScopedBindings.h"

namespace debristest {

// The colour is captured by value, so the returned function stays valid after the argument is
// gone.
FieldFunction Constant(Rgba value) {
    return [value](float, float) { return value; };
}

namespace {

// Samples the function at texel centres, from the bottom row up: in a field 48 wide the first
// column gets u = 0.5 / 48. Float storage keeps negative values and values above 1 as given.
GLuint FieldTexture(int width, int height, const FieldFunction& function) {
    std::vector<float> rgba;
    rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba value = function((x + 0.5f) / width, (y + 0.5f) / height);
            rgba.insert(rgba.end(), value.begin(), value.end());
        }
    return vyrtest::CreateFloatTexture(width, height, rgba, GL_RGBA32F, GL_LINEAR);
}

// Clearing the name makes a second call harmless and lets teardown run after a setup that stopped
// halfway.
void DeleteTexture(GLuint& texture) {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
}

// The clamp must come before the cast, or a value such as 1.2 (306 after scaling) would wrap to 50
// instead of saturating at 255.
std::uint8_t Byte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Only the read binding changes, so the framebuffer being drawn to stays bound. The result holds
// four floats per pixel, bottom row first.
std::vector<float> ReadFloats(const vyrfx::RenderTarget& target) {
    std::vector<float> pixels(static_cast<std::size_t>(target.width) * target.height * 4);
    ffglex::ScopedFBOBinding binding(target.framebuffer, ffglex::ScopedFBOBinding::Target::Read);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

}  // namespace

void DebrisHarness::SetUp() {
    vyrtest::GlTest::SetUp();
    // A skip or fatal failure in the base fixture only returns from the base's SetUp, so it has to
    // be checked here before any GL call.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(quad.Initialise());
    ASSERT_TRUE(debris.Prepare(width, height));
    MakeOutput();
    SetFields(Constant({0, 0, 0, 0}), Constant({0, 0, 0, 0}), Constant({0, 0, 0, 1}));
}

void DebrisHarness::TearDown() {
    // TearDown also runs after a skipped or failed setup, when there may be no current context to
    // delete objects in. The objects go before the base fixture is torn down.
    if (context && context->isCurrent()) {
        debris.Release();
        quad.Release();
        DeleteTexture(maskField);
        DeleteTexture(physicsField);
        DeleteTexture(motionField);
        ReleaseOutput();
    }
    vyrtest::GlTest::TearDown();
}

void DebrisHarness::MakeOutput() {
    glGenTextures(1, &outputTexture);
    {
        ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, outputTexture);
        // Float storage neither clamps nor quantises, so a test sees values outside 0..1 exactly
        // as the stage wrote them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        // The texture has a single level, and the default minifying filter expects mipmaps, which
        // would leave it incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glGenFramebuffers(1, &outputFramebuffer);
    ffglex::ScopedFBOBinding binding(outputFramebuffer, ffglex::ScopedFBOBinding::Target::ReadDraw);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTexture, 0);
}

void DebrisHarness::ReleaseOutput() {
    if (outputFramebuffer) glDeleteFramebuffers(1, &outputFramebuffer);
    outputFramebuffer = 0;
    DeleteTexture(outputTexture);
}

void DebrisHarness::Resize(int newWidth, int newHeight) {
    // The members are set first because MakeOutput takes its size from them. If Prepare fails, the
    // function returns with the old output still in place.
    width = newWidth;
    height = newHeight;
    ASSERT_TRUE(debris.Prepare(width, height));
    ReleaseOutput();
    MakeOutput();
}

void DebrisHarness::SetFields(const FieldFunction& mask, const FieldFunction& physics, const FieldFunction& motion) {
    DeleteTexture(maskField);
    DeleteTexture(physicsField);
    DeleteTexture(motionField);
    maskField = FieldTexture(kFieldWidth, kFieldHeight, mask);
    physicsField = FieldTexture(kFieldWidth, kFieldHeight, physics);
    motionField = FieldTexture(kFieldWidth, kFieldHeight, motion);
}

void DebrisHarness::SetPicture(const FieldFunction& picture) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (float channel : picture((x + 0.5f) / width, (y + 0.5f) / height)) bytes.push_back(Byte(channel));
    // Target() is null while nothing is prepared, so a successful Prepare must come first.
    ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, debris.Target()->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void DebrisHarness::SetPieces(const std::vector<Piece>& pieces) { WritePieces(debris, pieces); }

void DebrisHarness::SetAtlas(Rgba colour) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(vyrfx::kDebrisAtlasWidth * vyrfx::kDebrisAtlasHeight * 4);
    for (int i = 0; i < vyrfx::kDebrisAtlasWidth * vyrfx::kDebrisAtlasHeight; ++i)
        for (float channel : colour) bytes.push_back(Byte(channel));
    ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, debris.NewestAtlas().texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, vyrfx::kDebrisAtlasWidth, vyrfx::kDebrisAtlasHeight, GL_RGBA,
                    GL_UNSIGNED_BYTE, bytes.data());
}

void DebrisHarness::RunStage(const Run& run) {
    vyrfx::DebrisStageInput input;
    input.hostViewport[2] = width;
    input.hostViewport[3] = height;
    input.maskField = maskField;
    input.physicsField = physicsField;
    // Zero stands for no motion field; a test has to ask for the one it set through useMotion.
    input.motionField = run.useMotion ? motionField : 0;
    input.dt = run.dt;
    input.autoMaterial = 9;
    input.settings.amount = run.amount;
    input.settings.material = static_cast<float>(run.material);
    input.settings.collide = run.collide;
    input.settings.ground = run.ground;
    input.settings.inertia = run.inertia;
    // The stage draws into whatever framebuffer is bound, so the output is bound around the call,
    // and both bindings are undone on return.
    ffglex::ScopedFBOBinding binding(outputFramebuffer, ffglex::ScopedFBOBinding::Target::ReadDraw);
    ffglex::ScopedViewport viewport(0, 0, width, height);
    debris.RunStage(input, quad);
}

std::vector<Piece> DebrisHarness::ReadPieces() const { return debristest::ReadPieces(debris); }

vyrtest::FloatImage DebrisHarness::ReadOutput() const {
    vyrtest::FloatImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    ffglex::ScopedFBOBinding binding(outputFramebuffer, ffglex::ScopedFBOBinding::Target::Read);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, image.pixels.data());
    return image;
}

std::vector<std::uint8_t> DebrisHarness::ReadAtlas() const {
    const vyrfx::RenderTarget& atlas = debris.NewestAtlas();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(atlas.width) * atlas.height * 4);
    ffglex::ScopedFBOBinding binding(atlas.framebuffer, ffglex::ScopedFBOBinding::Target::Read);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, atlas.width, atlas.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return bytes;
}

void WritePieces(const vyrfx::DebrisSystem& debris, const std::vector<Piece>& pieces) {
    // A failed assertion only leaves this function, before anything is written; the calling test
    // runs on with the failure recorded.
    ASSERT_LE(pieces.size(), static_cast<std::size_t>(vyrfx::kDebrisPieceCount));
    for (int k = 0; k < vyrfx::kDebrisStateCount; ++k) {
        // Starting from zeros clears the slots beyond the given list: after ten pieces, slots 10
        // to 95 have no life and count as dead.
        std::vector<float> texels(vyrfx::kDebrisPieceCount * 4, 0.0f);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Steps through the piece as sixteen consecutive floats, four per state texture: k = 1
            // starts at life, k = 2 at size. Reordering the fields of Piece would silently send
            // values to the wrong texture.
            const float* values = &pieces[i].x + 4 * k;
            std::copy(values, values + 4, texels.begin() + static_cast<std::ptrdiff_t>(i * 4));
        }
        ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, debris.NewestState(k).texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, vyrfx::kDebrisPieceCount, 1, GL_RGBA, GL_FLOAT, texels.data());
    }
}

// The inverse of WritePieces, with the same field arithmetic. The result has an entry for every
// slot, dead ones included, so an index is always a slot number.
std::vector<Piece> ReadPieces(const vyrfx::DebrisSystem& debris) {
    std::vector<Piece> pieces(vyrfx::kDebrisPieceCount);
    for (int k = 0; k < vyrfx::kDebrisStateCount; ++k) {
        const std::vector<float> texels = ReadFloats(debris.NewestState(k));
        for (int i = 0; i < vyrfx::kDebrisPieceCount; ++i)
            std::copy(texels.begin() + i * 4, texels.begin() + i * 4 + 4, &pieces[static_cast<std::size_t>(i)].x + 4 * k);
    }
    return pieces;
}

// The flag is stored as a float in a state texture, hence the threshold at one half.
std::vector<Piece> Newborn(const std::vector<Piece>& pieces) {
    std::vector<Piece> born;
    for (const Piece& piece : pieces)
        if (piece.spawned > 0.5f) born.push_back(piece);
    return born;
}

int LiveCount(const std::vector<Piece>& pieces) {
    return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.life > 0.0f; }));
}

}  // namespace debristest
