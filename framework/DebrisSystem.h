// The debris particles: up to 96 pieces of the effect's picture that break off the moving body,
// fly, collide with it, the floor and the sides of the frame, and are drawn in front of or
// behind it in the look of the chosen material. The whole piece state lives in four 96 x 1
// float ping-pong pairs and a tile atlas of the pieces' pictures; each debris stage advances
// the pieces, snapshots the tiles of pieces just born, sorts the pieces into screen tiles and
// composites picture and pieces into the host framebuffer, each pixel visiting only the pieces
// of its tile.
#pragma once

#include <GL/glew.h>

#include <functional>

#include "ffglex/ScreenQuad.h"
#include "framework/RenderTarget.h"
#include "framework/SharedTargetRegistry.h"
#include "ffglex/ShaderProgram.h"

namespace vyrfx {

struct DebrisPreset;

// Number of pieces: one texel of each state texture per piece.
constexpr int kDebrisPieceCount = 96;
// The atlas holds one 32 x 32 tile per piece, 12 across and 8 up.
constexpr int kDebrisAtlasColumns = 12;
constexpr int kDebrisAtlasRows = 8;
constexpr int kDebrisTileSize = 32;
constexpr int kDebrisAtlasWidth = kDebrisAtlasColumns * kDebrisTileSize;
constexpr int kDebrisAtlasHeight = kDebrisAtlasRows * kDebrisTileSize;
// S0 position/velocity, S1 life/gravity/angle/spin, S2 size/phase/spawned/life scale,
// S3 depth/depth speed/tilt/tilt speed.
constexpr int kDebrisStateCount = 4;
// The composite's output is sorted into square bins of this many pixels a side; each bin lists
// the pieces that can touch it. With "Digital" at 1280x720 and 1920x1080 on llvmpipe, bins of
// 8, 16 and 32 pixels cost the same within the noise; 16 keeps the bin pass small while a bin
// stays small beside a piece's reach.
constexpr int kDebrisBinSize = 16;
// Piece shapes (fragment, polygon, leaf, droplet, gas, light, spark, grain, digital square).
constexpr int kDebrisShapeCount = 9;

// The host parameters the debris reads every stage, with their fallbacks.
struct DebrisSettings {
    float amount = 0.0f;    // "Debris": scales the spawn probability
    float material = 0.0f;  // "Material": option index
    float collide = 1.0f;   // "Collide": scales the preset's collision strength
    float ground = 1.0f;    // "Ground": the floor exists above 0.5
    float inertia = 1.0f;   // "Inertia": scales the launch velocities
};
// Reads the settings through a by-name lookup that answers the fallback for a missing name.
DebrisSettings ReadDebrisSettings(const std::function<float(const char* name, float fallback)>& lookup);

// Everything one debris stage needs from the frame.
struct DebrisStageInput {
    GLint hostViewport[4] = {0, 0, 0, 0};  // read at the start of the frame; the composite draws into it
    GLuint maskField = 0;                  // newest mask field
    GLuint physicsField = 0;               // newest physics field
    GLuint motionField = 0;                // newest motion field, 0 without motion analysis
    float dt = 1.0f / 60.0f;               // this frame's interval
    int autoMaterial = 0;                  // the row "Auto" stands for
    DebrisSettings settings;
};

// The texts the four programs are compiled from (the real ones unless a test replaces them).
struct DebrisProgramTexts {
    const char* vertex;
    const char* simulation;
    const char* composite;
    const char* capture;
    const char* bins;
};
DebrisProgramTexts DefaultDebrisProgramTexts();

class DebrisSystem {
public:
    // Makes sure the four debris programs, the ten state and atlas targets and the shared debris
    // target (RGBA8, width x height) exist. False switches the debris off for this frame; a
    // program that failed to compile keeps it off until Release(). With a `shape` (0 ..
    // kDebrisShapeCount - 1), also the composite of that shape alone, which draws the same
    // picture for less (a failure there only leaves that shape to the general composite).
    bool Prepare(int renderWidth, int renderHeight, int shape = -1);
    // The debris target the main pass draws into while the debris stage runs.
    const RenderTarget* Target() const { return target.Target(); }
    // After the main pass drew into Target(), with the host framebuffer bound: advances the
    // pieces, captures the tiles of new ones and draws picture and pieces into the host
    // framebuffer over the host viewport. Leaves every binding as it found it.
    void RunStage(const DebrisStageInput& input, const ffglex::ScreenQuad& quad);
    // Releases every GL object and clears the compile-failure flag. The pieces' clock, step
    // counter and set index keep their values.
    void Release();

    // ---- for tests
    void UseProgramTexts(const DebrisProgramTexts& texts) { programTexts = texts; }
    bool CompileFailed() const { return compileFailed; }
    // Which half of every pair is newest (0 or 1).
    int SetIndex() const { return setIndex; }
    float PieceClock() const { return pieceClock; }
    int StepCounter() const { return stepCounter; }
    int DebrisWidth() const { return debrisWidth; }
    int DebrisHeight() const { return debrisHeight; }
    // State k (0..3) or the atlas, newest half (the one the next stage reads).
    const RenderTarget& NewestState(int k) const { return state[k][setIndex]; }
    const RenderTarget& NewestAtlas() const { return atlas[setIndex]; }
    // The piece masks of the output's bins (RGBA32UI, one texel per bin) of the last stage.
    const RenderTarget& Bins() const { return bins; }

private:
    bool CompilePrograms();
    bool CreatePieceTargets();
    void ReleasePieceTargets();
    void Simulate(const DebrisStageInput& input, const DebrisPreset& preset, float aspect, float seed,
                  const ffglex::ScreenQuad& quad);
    void Capture(float aspect, const ffglex::ScreenQuad& quad);
    bool SortIntoBins(const DebrisStageInput& input, const DebrisPreset& preset, float aspect,
                      const ffglex::ScreenQuad& quad);
    void Composite(const DebrisStageInput& input, const DebrisPreset& preset, float aspect,
                   const ffglex::ScreenQuad& quad);

    DebrisProgramTexts programTexts = DefaultDebrisProgramTexts();

    bool compileFailed = false;
    ffglex::ShaderProgram simulationProgram;
    // The composite for any shape (the shape a uniform), and one per shape with only that
    // shape's branch, compiled the first time the shape is prepared. Both draw the same
    // picture; a shape whose own program is not there is drawn by the first.
    ffglex::ShaderProgram compositeProgram;
    ffglex::ShaderProgram shapeComposites[kDebrisShapeCount];
    bool shapeCompositeFailed[kDebrisShapeCount] = {};
    SharedTargetHandle target;
    RenderTarget state[kDebrisStateCount][2];
    RenderTarget atlas[2];
    float pieceClock = 0.0f;  // seconds, wraps at 4096
    ffglex::ShaderProgram captureProgram;
    int setIndex = 0;
    int debrisWidth = 0;
    int debrisHeight = 0;
    int stepCounter = 0;
    ffglex::ShaderProgram binProgram;
    RenderTarget bins;  // made for the bin grid of the host viewport; re-made when that changes
};

}  // namespace vyrfx
