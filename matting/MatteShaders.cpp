#include "matting/MatteShaders.h"

#include "matting/FrameSamplingGlsl.h"

namespace matting {

const char* const kMatteVertexShader = R"(#version 410 core
layout(location = 0) in vec3 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;
void main()
{
    gl_Position = vec4(vPosition, 1.0);
    uv = vUV;
}
)";



// The model's input tensor (one slice: RGB in [0, 1], alpha 0), the frame's part `view`
// (left, bottom, width, height in frame units; the whole frame is 0, 0, 1, 1) stretched over it.
// Where the view reaches past the frame, the frame's edge pixels are repeated. Tensor row 0 is
// the top of the view.
const char* const kModelInputFragment = "#version 410 core\n" VYR_FRAME_SAMPLING R"(
uniform vec2 tensorSize;  // width, height
uniform vec4 view;
out vec4 fragColor;
void main()
{
    vec2 p = vec2(gl_FragCoord.x / tensorSize.x, 1.0 - gl_FragCoord.y / tensorSize.y);
    fragColor = vec4(frameColour(view.xy + p * view.zw), 0.0);
}
)";

// The learnt background, one texel per matte pixel: a running mean and variance of the
// chromaticity (r and g over r + g + b) and the brightness. A pixel is a person where it lies
// several deviations from the mean, except where it is only darker, down to `shadowFloor` times
// the mean brightness, with its chromaticity kept and the background's texture showing through,
// darkened (a shadow): dark, colourless clothing on a grey road is as dark and as grey as a
// shadow, but it hides the road's texture. The model learns at `rate` per
// frame, at a tenth of it where it sees a person, and widens the variance by clipped steps, so
// that someone standing still is not learnt away at once. Inside the `relearnCount` regions of
// `relearnRegions` (left, bottom, right, top: places the caller knows to be empty scene, such as
// where a person who was learnt into the scene stood) it learns at `relearnRate` or faster,
// person or not. `restart` begins again from this frame.
// Outputs: mean (and the frames learnt in w), variance, person probability.
const char* const kBackgroundUpdateFragment = "#version 410 core\n" VYR_FRAME_SAMPLING R"(
uniform sampler2D previousMean;
uniform sampler2D previousVariance;
uniform float rate;
uniform bool restart;
uniform vec4 relearnRegions[8];
uniform int relearnCount;
in vec2 uv;
layout(location = 0) out vec4 mean;
layout(location = 1) out vec4 variance;
layout(location = 2) out vec4 person;

const float shadowFloor = 0.55;
// A darker patch hides the background's texture when the darkened background's gradients carry
// more than this many times the brightness variance (below it the ground is too flat to tell)
// and less than half of the frame's gradients are theirs. Measured on the street clip against
// MOG2's people: coverage 0.870 without the test, 0.880 with it, IoU unchanged (0.788).
const float hiddenFloor = 4.0;
const vec3 initialVariance = vec3(0.0004, 0.0004, 0.0016);
const float warmUpFrames = 25.0;
// The share of an empty place learnt per frame in a relearnt region: a ghost fades below the
// threshold in two or three frames.
const float relearnRate = 0.4;

float brightnessAt(vec2 p)
{
    vec4 c = frameTap(p);
    return c.a > 0.0 ? dot(clamp(c.rgb / c.a, 0.0, 1.0), vec3(1.0 / 3.0)) : 0.0;
}

// How little of the frame's texture around `uv` is the background's, darkened by `ratio`: the
// brightness gradients of the frame and of the learnt mean over a 2x2 block of texels, the part
// of the frame's that the darkened background's does not explain, over both (0: a shadow's
// texture, 1: another texture). `noise` (the brightness variance) keeps flat, noisy ground
// from counting as texture.
float textureMismatch(float ratio, float noise)
{
    float frameB[9], meanB[9];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            vec2 p = uv + vec2(float(i) - 1.0, float(j) - 1.0) * footprint;
            frameB[j * 3 + i] = brightnessAt(p);
            meanB[j * 3 + i] = texture(previousMean, p).z;
        }
    float unexplained = 0.0, all = 0.0, hidden = 0.0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            int k = j * 3 + i;
            vec2 f = vec2(frameB[k + 1] - frameB[k], frameB[k + 3] - frameB[k]);
            vec2 b = ratio * vec2(meanB[k + 1] - meanB[k], meanB[k + 3] - meanB[k]);
            unexplained += dot(f - b, f - b);
            all += dot(f, f) + dot(b, b);
            hidden += dot(b, b);
        }
    if (hidden < hiddenFloor * noise) return 0.0;
    return unexplained / (all + 48.0 * noise);
}

void main()
{
    vec3 c = frameColour(uv);
    float sum = c.r + c.g + c.b;
    float brightness = sum / 3.0;
    vec3 x = vec3(c.rg / max(sum, 0.03), brightness);
    vec4 m = texture(previousMean, uv);
    vec3 v = texture(previousVariance, uv).xyz;
    if (restart) {
        mean = vec4(x, 1.0);
        variance = vec4(initialVariance, 0.0);
        person = vec4(0.0);
        return;
    }
    vec3 d = x - m.xyz;
    // Chromaticity is noisy in the dark: its deviation never counts below a floor that grows as
    // the brightness falls.
    vec2 chromaFloor = vec2(0.004 / max(min(brightness, m.z), 0.03));
    vec2 chromaDeviation = d.xy / sqrt(max(v.xy, chromaFloor * chromaFloor));
    float brightnessSigma = sqrt(max(v.z, 0.0004));
    float ratio = brightness / max(m.z, 0.01);
    float brightnessDeviation = abs(d.z) / brightnessSigma;
    if (d.z < 0.0 && ratio > shadowFloor && textureMismatch(ratio, max(v.z, 0.0004)) < 0.5)
        brightnessDeviation = 0.0;
    float deviation = max(length(chromaDeviation), brightnessDeviation);
    float p = smoothstep(2.5, 4.5, deviation);

    float learnt = m.w + 1.0;
    float a = max(rate, learnt < warmUpFrames ? 1.0 / learnt : 0.0);
    a *= mix(1.0, 0.1, p);
    for (int i = 0; i < 8; ++i) {
        if (i >= relearnCount) break;
        if (all(greaterThanEqual(uv, relearnRegions[i].xy)) && all(lessThanEqual(uv, relearnRegions[i].zw)))
            a = max(a, relearnRate);
    }
    mean = vec4(m.xyz + a * d, min(learnt, warmUpFrames));
    // The spread learns from deviations clipped at three times its own: a noisy pixel still
    // widens it quickly, but a person standing still widens it only slowly, instead of at once
    // by their whole difference from the scene.
    variance = vec4(max(mix(v, min(d * d, 9.0 * v), a), vec3(0.00002, 0.00002, 0.0001)), 0.0);
    person = vec4(p, 0.0, 0.0, 1.0);
}
)";

// The matte at its working size: the network's person probability (a tensor, top row first,
// read with bilinear weights), the background model's, or the larger of the two; blended into
// the previous matte by how sure the new answer is. A decided answer (near 0 or 1) that can be
// trusted at once is followed at once, so that a moving person is never smeared away; an
// undecided one (near 0.5), or one that cannot be trusted at once, takes only `smoothing` of the
// new answer (1 takes the new one everywhere), which steadies the flutter at the matte's edges.
// How sure: one minus the answer's binary entropy, times the trust its source gives in green
// where `trustInGreen` (the people finder's merge), else full.
// Green holds the frame's brightness there, the guided filter's guide.
const char* const kMatteGatherFragment = "#version 410 core\n" VYR_FRAME_SAMPLING R"(
uniform sampler2D network;
uniform ivec2 networkSize;  // width, height
uniform sampler2D background;
uniform sampler2D previousMatte;
uniform bool usePerson;
uniform bool useBackground;
uniform bool trustInGreen;
uniform float smoothing;
in vec2 uv;
out vec4 fragColor;

float networkAt(ivec2 p)
{
    p = clamp(p, ivec2(0), networkSize - 1);
    return texelFetch(network, ivec2(p.x, networkSize.y - 1 - p.y), 0).r;
}

// One minus the binary entropy of p, in bits: 1 at 0 and 1, 0 at one half.
float decided(float p)
{
    p = clamp(p, 1e-6, 1.0 - 1e-6);
    return 1.0 + (p * log2(p) + (1.0 - p) * log2(1.0 - p));
}

void main()
{
    float matte = 0.0, trust = 1.0;
    if (usePerson) {
        vec2 position = uv * vec2(networkSize) - 0.5;
        ivec2 base = ivec2(floor(position));
        vec2 t = position - floor(position);
        float bottom = mix(networkAt(base), networkAt(base + ivec2(1, 0)), t.x);
        float top = mix(networkAt(base + ivec2(0, 1)), networkAt(base + ivec2(1, 1)), t.x);
        matte = mix(bottom, top, t.y);
    }
    if (useBackground) {
        vec2 learnt = texture(background, uv).rg;
        matte = max(matte, learnt.r);
        if (trustInGreen) trust = learnt.g;
    }
    float previous = texture(previousMatte, uv).r;
    float follow = mix(smoothing, 1.0, trust * decided(matte));
    fragColor = vec4(mix(previous, matte, follow), luma(frameColour(uv)), 0.0, 1.0);
}
)";

// Grows (dilate, the maximum) or shrinks (erode, the minimum) the matte along `direction` by
// `radius` texels, the last one weighted by the fraction; green passes through.
const char* const kGrowFragment = R"(#version 410 core
uniform sampler2D matte;
uniform vec2 direction;  // one texel along x or y, in uv
uniform float radius;
uniform bool grow;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 centre = texture(matte, uv);
    float value = centre.r;
    int whole = int(ceil(radius));
    for (int i = 1; i <= whole; ++i) {
        float weight = min(radius - float(i - 1), 1.0);
        float a = texture(matte, uv + direction * float(i)).r;
        float b = texture(matte, uv - direction * float(i)).r;
        float reached = grow ? max(a, b) : min(a, b);
        float candidate = mix(value, reached, weight);
        value = grow ? max(value, candidate) : min(value, candidate);
    }
    fragColor = vec4(value, centre.g, 0.0, 1.0);
}
)";

// The guided filter (guide I = green, input p = red): the horizontal box mean of I, p, I*p and
// I*I over `radius` texels either side.
const char* const kGuidedStatisticsFragment = R"(#version 410 core
uniform sampler2D matte;
uniform vec2 texel;
uniform int radius;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 sum = vec4(0.0);
    for (int i = -radius; i <= radius; ++i) {
        vec2 s = texture(matte, uv + vec2(texel.x * float(i), 0.0)).rg;
        sum += vec4(s.g, s.r, s.g * s.r, s.g * s.g);
    }
    fragColor = sum / float(2 * radius + 1);
}
)";

// The vertical box mean of all four components over `radius` texels either side.
const char* const kBoxVerticalFragment = R"(#version 410 core
uniform sampler2D source;
uniform vec2 texel;
uniform int radius;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 sum = vec4(0.0);
    for (int i = -radius; i <= radius; ++i) sum += texture(source, uv + vec2(0.0, texel.y * float(i)));
    fragColor = sum / float(2 * radius + 1);
}
)";

// The guided filter's linear coefficients a = cov(I, p) / (var(I) + epsilon), b = mean(p) -
// a * mean(I) from the box means, and their horizontal box mean.
const char* const kGuidedCoefficientsFragment = R"(#version 410 core
uniform sampler2D means;
uniform vec2 texel;
uniform int radius;
uniform float epsilon;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec2 sum = vec2(0.0);
    for (int i = -radius; i <= radius; ++i) {
        vec4 m = texture(means, uv + vec2(texel.x * float(i), 0.0));
        float a = (m.z - m.x * m.y) / (m.w - m.x * m.x + epsilon);
        sum += vec2(a, m.y - a * m.x);
    }
    fragColor = vec4(sum / float(2 * radius + 1), 0.0, 1.0);
}
)";

// The frame with the matte: the guided filter's coefficients (box means, bilinear from the
// matte's size) applied to the frame's own brightness, clamped to [0, 1], then the threshold
// and its soft band.
// Output: the input's colour times the matte, premultiplied, with the matte in alpha; or the
// matte as grey.
const char* const kMatteCompositeFragment = R"(#version 410 core
uniform sampler2D frame;
uniform vec2 frameMaxUV;
uniform sampler2D coefficients;
uniform float threshold;
uniform float softness;
uniform bool showMatte;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 colour = texture(frame, uv * frameMaxUV);
    vec3 straight = colour.a > 0.0 ? clamp(colour.rgb / colour.a, 0.0, 1.0) : vec3(0.0);
    vec2 ab = texture(coefficients, uv).rg;
    float q = clamp(ab.x * dot(straight, vec3(0.299, 0.587, 0.114)) + ab.y, 0.0, 1.0);
    // The threshold runs just past both ends, so that 0 keeps everything and 1 nothing; the soft
    // band narrows near the ends to stay between them.
    float cut = mix(-0.001, 1.001, threshold);
    float band = clamp(min(0.5 * softness, min(cut, 1.0 - cut)), 0.0, 0.5);
    float matte = band > 0.0 ? smoothstep(cut - band, cut + band, q) : step(cut, q);
    if (showMatte)
        fragColor = vec4(vec3(matte), 1.0);
    else
        fragColor = colour * matte;
}
)";


}  // namespace matting
