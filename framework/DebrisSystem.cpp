/*
 * Flies the debris pieces on the graphics card and draws them over the host's viewport. Piece
 * state and the tile atlas each exist in two halves, with setIndex naming the current one:
 * Simulate and Capture read it and write the other, RunStage flips the index, and the binning and
 * composite passes read the fresh half. Prepare has to succeed before RunStage does anything,
 * since it builds the programs, the shared picture target and the piece targets. Release drops all
 * of these and clears the failure flags, so a later Prepare starts afresh.
 */
#include "framework/DebrisSystem.h"

#include <cmath>
#include <string>

#include "ffglex/ScopedBindings.h"
#include "framework/DebrisPresets.h"
#include "framework/PassDrawing.h"
#include "framework/shaders/DebrisShaders.h"
#include "framework/shaders/FieldPassShaders.h"

namespace vyrfx {
namespace {

// Aspect ratio used before any render size is known.
constexpr float kDefaultAspect = 1.7778f;
// The piece clock wraps here (seconds) so that it keeps its float precision.
constexpr float kPieceClockWrap = 4096.0f;
// The per-stage seed walks the golden ratio through this many steps before repeating.
constexpr int kSeedPeriod = 9973;
// The seed is step * 0.61803 + 1, so it runs from 1 through 1.61803 and 2.23606 up to about 6164
// at step 9972, and then starts again. The bounded range keeps enough fractional precision in a
// float.
constexpr float kSeedStep = 0.61803f;

// Texture units of the composite program.
constexpr GLuint kCompositeUnitPicture = 0;
constexpr GLuint kCompositeUnitAtlas = 1;
// The state textures take one unit each from here on: units 2 to 5 for the four of them, which
// puts the bins on unit 6.
constexpr GLuint kCompositeUnitFirstState = 2;
constexpr GLuint kCompositeUnitBins = kCompositeUnitFirstState + kDebrisStateCount;

// Bins needed to cover `pixels` output pixels.
int BinCount(int pixels) { return (pixels + kDebrisBinSize - 1) / kDebrisBinSize; }

}  // namespace

// Reads the five controls through the caller's lookup. The fallbacks describe an effect without
// debris controls: amount 0 and material 0, which is "None", while collision, ground and inertia
// stay at full strength.
DebrisSettings ReadDebrisSettings(const std::function<float(const char* name, float fallback)>& lookup) {
    DebrisSettings settings;
    settings.amount = lookup("Debris", 0.0f);
    settings.material = lookup("Material", 0.0f);
    settings.collide = lookup("Collide", 1.0f);
    settings.ground = lookup("Ground", 1.0f);
    settings.inertia = lookup("Inertia", 1.0f);
    return settings;
}

// The texts are matched by position: vertex, simulation, composite, capture, bins. Swapping two
// would still compile as C++, because they are all plain shader texts.
DebrisProgramTexts DefaultDebrisProgramTexts() {
    return {kFieldVertexShader, kDebrisSimulationFragmentShader, kDebrisCompositeFragmentShader,
            kDebrisCaptureFragmentShader, kDebrisBinFragmentShader};
}

// ---------------------------------------------------------------- preparation and release

bool DebrisSystem::CompilePrograms() {
    // One vertex text serves all four programs. The chain below stops at the first failure, so the
    // programs after it are not tried.
    const std::string vertex = programTexts.vertex;
    if (simulationProgram.Compile(vertex, "", programTexts.simulation) &&
        compositeProgram.Compile(vertex, "", programTexts.composite) &&
        captureProgram.Compile(vertex, "", programTexts.capture) &&
        binProgram.Compile(vertex, "", programTexts.bins))
        return true;
    // All four go, including those that compiled, so the programs are either complete or absent.
    simulationProgram.Release();
    compositeProgram.Release();
    captureProgram.Release();
    binProgram.Release();
    // Remembered so that Prepare does not compile the same broken text again on each call; Release
    // clears it.
    compileFailed = true;
    return false;
}

// Makes both halves of the four state textures and of the atlas, ten targets in all, then clears
// them. On a failure it returns at once and leaves the finished ones in place, so the caller has
// to call ReleasePieceTargets.
bool DebrisSystem::CreatePieceTargets() {
    for (int half = 0; half < 2; ++half) {
        // `pair` refers to the two halves of one state texture. Each is one row of 32-bit float
        // texels, one texel per piece, so a piece is spread over the same column of all four
        // textures.
        for (RenderTarget(&pair)[2] : state)
            if (!CreateRenderTarget(pair[half], kDebrisPieceCount, 1, GL_RGBA32F)) return false;
        if (!CreateRenderTarget(atlas[half], kDebrisAtlasWidth, kDebrisAtlasHeight, GL_RGBA8)) return false;
    }
    // All pieces start dead, all tiles empty.
    for (const RenderTarget(&pair)[2] : state)
        for (const RenderTarget& half : pair) ClearRenderTarget(half);
    // New texture storage has undefined contents, and the first Capture reads the previous atlas,
    // so both halves need a defined start.
    for (const RenderTarget& half : atlas) ClearRenderTarget(half);
    return true;
}

// Also runs after a creation that stopped midway, when some of the ten targets were never made.
void DebrisSystem::ReleasePieceTargets() {
    for (RenderTarget(&pair)[2] : state)
        for (RenderTarget& half : pair) ReleaseRenderTarget(half);
    for (RenderTarget& half : atlas) ReleaseRenderTarget(half);
}

// Brings everything RunStage needs up to the given size and returns whether it can run. Programs
// and piece targets are made once and kept; only missing ones are built. `shape` asks for a
// composite specialised to one piece shape, and a value outside the known shapes simply skips that
// step.
bool DebrisSystem::Prepare(int renderWidth, int renderHeight, int shape) {
    if (renderWidth <= 0 || renderHeight <= 0) return false;
    if (!simulationProgram.IsReady() || !compositeProgram.IsReady() || !captureProgram.IsReady() ||
        !binProgram.IsReady()) {
        // The failure flag is tested first, so after one failed attempt this returns without
        // touching the compiler.
        if (compileFailed || !CompilePrograms()) return false;
    }
    if (shape >= 0 && shape < kDebrisShapeCount && !shapeComposites[shape].IsReady() && !shapeCompositeFailed[shape]) {
        // The same text with the shape fixed: the define goes right after the version line.
        std::string text = programTexts.composite;
        // GLSL wants the version directive before anything else, so the define cannot go at the
        // very front. If the first line has 17 characters, its newline is at index 17 and the
        // define is inserted at 18, the start of the second line.
        const std::size_t firstLineEnd = text.find('\n');
        text.insert(firstLineEnd == std::string::npos ? text.size() : firstLineEnd + 1,
                    "#define DEBRIS_SHAPE " + std::to_string(shape) + "\n");
        // A failure here does not fail Prepare. The flag stops further attempts for this shape,
        // and Composite falls back to the general program, which picks the shape from the mShape
        // uniform.
        if (!shapeComposites[shape].Compile(programTexts.vertex, "", text)) shapeCompositeFailed[shape] = true;
    }
    // Comes before the early return below, so the shared target is asked for on each call, even
    // when the size has not changed.
    if (!AcquireSharedTarget(target, renderWidth, renderHeight)) return false;
    // state[0][0] can speak for all ten piece targets because a failed creation releases every one
    // of them.
    if (renderWidth == debrisWidth && renderHeight == debrisHeight && state[0][0].Exists()) return true;
    if (!state[0][0].Exists() && !CreatePieceTargets()) {
        // Nothing half-made survives: the next frame starts the ten targets afresh.
        ReleasePieceTargets();
        return false;
    }
    // A new render size alone keeps the pieces.
    debrisWidth = renderWidth;
    // The piece textures and the atlas have fixed sizes, so a change from 1280x720 to 1920x1080
    // only updates these two numbers, which RunStage uses for the aspect ratio.
    debrisHeight = renderHeight;
    return true;
}

// Frees graphics objects, so the context that owns them must be current. The step counter, the
// piece clock and setIndex keep their values; that does no harm to a restart, because new piece
// targets are cleared in both halves and either index is a valid start.
void DebrisSystem::Release() {
    simulationProgram.Release();
    compositeProgram.Release();
    for (ffglex::ShaderProgram& program : shapeComposites) program.Release();
    for (bool& failed : shapeCompositeFailed) failed = false;
    captureProgram.Release();
    binProgram.Release();
    ReleasePieceTargets();
    ReleaseRenderTarget(bins);
    ReleaseSharedTarget(target);
    debrisWidth = debrisHeight = 0;
    compileFailed = false;
}

// ---------------------------------------------------------------- the stage

void DebrisSystem::RunStage(const DebrisStageInput& input, const ffglex::ScreenQuad& quad) {
    // Only after a successful preparation.
    if (!Target() || !state[0][0].Exists() || !compositeProgram.IsReady()) return;

    const float aspect =
        debrisHeight < 1 ? kDefaultAspect : static_cast<float>(debrisWidth) / static_cast<float>(debrisHeight);
    // Counts debris stages; wraps (two's complement) after 2^31 of them.
    stepCounter = static_cast<int>(static_cast<unsigned>(stepCounter) + 1u);
    // A clock at 4095.99 advanced by 0.02 comes out near 0.01. The composite receives this value
    // as ptime, so anything periodic in it can jump once at the wrap.
    pieceClock = std::fmod(pieceClock + input.dt, kPieceClockWrap);
    // The remainder of a negative number is negative in C++, and the counter turns negative after
    // its wrap. Adding the period and reducing again fixes that: -1 gives -1, then 9972, and stays
    // 9972.
    const int stepInPeriod = ((stepCounter % kSeedPeriod) + kSeedPeriod) % kSeedPeriod;
    const float seed = static_cast<float>(stepInPeriod) * kSeedStep + 1.0f;
    const DebrisPreset& preset = DebrisPresetFor(input.settings.material, input.autoMaterial);

    // The order matters: Capture needs the state Simulate has just written, still at 1 - setIndex,
    // and Composite needs the index flipped so that it reads the new state and the new atlas.
    Simulate(input, preset, aspect, seed, quad);
    Capture(aspect, quad);
    setIndex = 1 - setIndex;
    Composite(input, preset, aspect, quad);
}

// Runs one pass per state texture. Each pass reads the old half of all four and writes the new
// half of one, with `stage` telling the program which one. No pass sees another's output, so the
// four together make a single consistent step.
void DebrisSystem::Simulate(const DebrisStageInput& input, const DebrisPreset& preset, float aspect, float seed,
                            const ffglex::ScreenQuad& quad) {
    const bool useMotion = input.motionField != 0;
    ffglex::ShaderProgram& program = simulationProgram;
    for (int stage = 0; stage < kDebrisStateCount; ++stage) {
        // Draws into the half that is not being read; sampling a texture while rendering to it is
        // undefined in OpenGL.
        PassScope pass(program, state[stage][1 - setIndex], kDebrisPieceCount, 1);
        // Units 0..7 in this order.
        pass.Texture("fxTex", Target()->texture);
        pass.Texture("s0Tex", state[0][setIndex].texture);
        pass.Texture("s1Tex", state[1][setIndex].texture);
        pass.Texture("s2Tex", state[2][setIndex].texture);
        pass.Texture("physTex", input.physicsField);
        pass.Texture("fieldTex", input.maskField);
        // With no motion field the mask field is bound in its place, so the sampler still has a
        // texture, and useMotion at 0 tells the program not to take it for motion.
        pass.Texture("motionTex", useMotion ? input.motionField : input.maskField);
        pass.Texture("s3Tex", state[3][setIndex].texture);
        program.Set("useMotion", useMotion ? 1.0f : 0.0f);
        program.Set("dt", input.dt);
        program.Set("amount", input.settings.amount);
        program.Set("inertia", input.settings.inertia);
        // The same seed goes to all four stages, so random values derived from it can agree
        // between the textures that describe one piece.
        program.Set("seed", seed);
        program.Set("stage", static_cast<float>(stage));
        program.Set("aspect", aspect);
        program.Set("mG", preset.mG);
        program.Set("mTau", preset.mTau);
        program.Set("mInherit", preset.mInherit);
        program.Set("mPop", preset.mPop);
        program.Set("mSpin", preset.mSpin);
        program.Set("mLife", preset.mLife);
        program.Set("mSizeMin", preset.mSizeMin);
        program.Set("mSizeMax", preset.mSizeMax);
        program.Set("mSpawn", preset.mSpawn);
        program.Set("mDrip", preset.mDrip);
        program.Set("mTurb", preset.mTurb);
        program.Set("mSizeBy", preset.mSizeBy);
        program.Set("mRest", preset.mRest);
        program.Set("mFric", preset.mFric);
        // The user's control scales the material's own strength: 0.5 on "Collide" with a material
        // at 0.8 gives 0.4, and 0 on either turns collisions off.
        program.Set("mCollide", input.settings.collide * preset.mCollide);
        program.Set("mFloor", input.settings.ground);
        pass.Draw(quad);
    }
}

// Draws the other half of the atlas from the current picture, the previous atlas and the new piece
// state. The old atlas is an input because the pass cannot read the tiles it is drawing over. It
// runs before the index flip, hence 1 - setIndex for both the atlas target and the state.
void DebrisSystem::Capture(float aspect, const ffglex::ScreenQuad& quad) {
    PassScope pass(captureProgram, atlas[1 - setIndex], kDebrisAtlasWidth, kDebrisAtlasHeight);
    pass.Texture("fxTex", Target()->texture);
    pass.Texture("prevAtlas", atlas[setIndex].texture);
    // The state the simulation has just written.
    pass.Texture("s0Tex", state[0][1 - setIndex].texture);
    pass.Texture("s2Tex", state[2][1 - setIndex].texture);
    captureProgram.Set("aspect", aspect);
    pass.Draw(quad);
}

// Draws a small integer texture with one texel per screen tile, from which the composite learns
// which pieces to visit. Returns false for an empty viewport, a bin program that is not ready or a
// target that cannot be made. It runs after the index flip, so setIndex already means the new
// state.
bool DebrisSystem::SortIntoBins(const DebrisStageInput& input, const DebrisPreset& preset, float aspect,
                                const ffglex::ScreenQuad& quad) {
    const int viewWidth = input.hostViewport[2], viewHeight = input.hostViewport[3];
    if (viewWidth <= 0 || viewHeight <= 0 || !binProgram.IsReady()) return false;
    // BinCount rounds up, so a viewport one pixel wider than a tile gets two columns and the last
    // strip of pixels is still covered.
    const int columns = BinCount(viewWidth), rows = BinCount(viewHeight);
    // The bins follow the host's viewport, not the render size given to Prepare, and are remade
    // only when the number of tiles changes.
    if (bins.width != columns || bins.height != rows) {
        // Four unsigned 32-bit words per tile, 128 bits in all. Integer textures need an unsigned
        // sampler in the shader and cannot be filtered.
        if (!CreateRenderTarget(bins, columns, rows, GL_RGBA32UI)) return false;
    }
    PassScope pass(binProgram, bins, columns, rows);
    // The state the composite reads.
    pass.Texture("s0Tex", state[0][setIndex].texture);
    pass.Texture("s1Tex", state[1][setIndex].texture);
    pass.Texture("s2Tex", state[2][setIndex].texture);
    pass.Texture("s3Tex", state[3][setIndex].texture);
    binProgram.Set("aspect", aspect);
    binProgram.Set("lastDt", input.dt);
    // The composite gets the same stretch, growth, flutter amplitude and time step. They have to
    // match, or a piece could be drawn larger than the bins allowed for and be cut off at a tile's
    // edge.
    binProgram.Set("mStretch", preset.mStretch);
    binProgram.Set("mExpand", preset.mExpand);
    binProgram.Set("mFlutA", preset.mFlutA);
    binProgram.Set("tileSize", kDebrisBinSize);
    // glUniform2i acts on the program in use, so this has to happen while `pass` is alive.
    glUniform2i(binProgram.FindUniform("viewSize"), viewWidth, viewHeight);
    pass.Draw(quad);
    return true;
}

void DebrisSystem::Composite(const DebrisStageInput& input, const DebrisPreset& preset, float aspect,
                             const ffglex::ScreenQuad& quad) {
    // Without bins (a target that could not be made) every pixel visits all pieces: the same
    // picture at the full cost.
    const bool binned = SortIntoBins(input, preset, aspect, quad);
    // Set after the binning pass, which draws at the size of the bin texture. Composite chooses no
    // framebuffer itself, so the picture lands in the one that is bound.
    ffglex::ScopedViewport viewport(input.hostViewport[0], input.hostViewport[1], input.hostViewport[2],
                                    input.hostViewport[3]);
    // Prefers the program with this shape compiled in; if the shape is out of range, was not
    // prepared or failed to compile, the general program draws instead.
    const bool ownShape = preset.mShape >= 0 && preset.mShape < kDebrisShapeCount &&
                          shapeComposites[preset.mShape].IsReady();
    // The local name hides the member on purpose of the lines below: each of them sets its uniform
    // on the chosen program, which must also be the one bound.
    ffglex::ShaderProgram& compositeProgram = ownShape ? shapeComposites[preset.mShape] : this->compositeProgram;
    ffglex::ScopedShaderBinding program(compositeProgram.GetGLID());
    ScopedTextureUnits units;
    units.Bind(kCompositeUnitPicture, Target()->texture);
    compositeProgram.Set("fxTex", static_cast<int>(kCompositeUnitPicture));
    units.Bind(kCompositeUnitAtlas, atlas[setIndex].texture);
    compositeProgram.Set("atlasTex", static_cast<int>(kCompositeUnitAtlas));
    const char* const stateSamplers[kDebrisStateCount] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
    for (int k = 0; k < kDebrisStateCount; ++k) {
        const GLuint unit = kCompositeUnitFirstState + static_cast<GLuint>(k);
        units.Bind(unit, state[k][setIndex].texture);
        compositeProgram.Set(stateSamplers[k], static_cast<int>(unit));
    }
    // The bin sampler keeps a unit of its own even with no texture behind it. Left at the default
    // unit 0 it would share the picture's unit, and OpenGL rejects a draw where samplers of
    // different types use one unit.
    units.Bind(kCompositeUnitBins, binned ? bins.texture : 0);
    compositeProgram.Set("binTex", static_cast<int>(kCompositeUnitBins));
    compositeProgram.Set("useBins", binned ? 1 : 0);
    compositeProgram.Set("tileSize", kDebrisBinSize);
    // Bins are counted from the viewport's corner, while fragment coordinates count from the
    // framebuffer's. With an origin of (100, 50), the pixel at (130, 50) lies 30 pixels into the
    // first row of tiles.
    glUniform2i(compositeProgram.FindUniform("viewOrigin"), input.hostViewport[0], input.hostViewport[1]);
    compositeProgram.Set("lastDt", input.dt);
    compositeProgram.Set("aspect", aspect);
    compositeProgram.Set("ptime", pieceClock);
    compositeProgram.Set("mLife", preset.mLife);
    compositeProgram.Set("mStretch", preset.mStretch);
    compositeProgram.Set("mExpand", preset.mExpand);
    compositeProgram.Set("mTwinkle", preset.mTwinkle);
    compositeProgram.Set("mAdditive", preset.mAdditive);
    compositeProgram.Set("mQuant", preset.mQuant);
    compositeProgram.Set("mFlutA", preset.mFlutA);
    compositeProgram.Set("mFlutW", preset.mFlutW);
    compositeProgram.Set("mShape", static_cast<int>(preset.mShape));
    quad.Draw();
}

}  // namespace vyrfx
