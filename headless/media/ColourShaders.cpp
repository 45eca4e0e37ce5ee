#include "headless/media/ColourShaders.h"

namespace ffglhost {

// A triangle that covers the viewport, made from the vertex number alone.
const char* const kColourPassVertexShader = R"(#version 410 core
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Converts planes stored top row first, four samples to a texel (RGBA8, or RGBA16 for 10- and
// 12-bit samples), four pixels at a time: fragment (x, r) of a target a quarter as wide as the
// picture holds its columns 4x .. 4x+3 of picture row r from the bottom, packed as RGBA8
// pixels into one integer texel whose bytes are those four pixels, ready to copy into the
// input texture. A software rasterizer spends most of a pass per fragment and per texel, so
// four pixels to a fragment and four samples to a texel cost a fraction of one each. Chroma is
// the sample that covers the pixel, as ffmpeg's own conversion to RGBA takes it. Compiled with
// CHROMA_SHIFT_X, CHROMA_SHIFT_Y, HAS_ALPHA and PREMULTIPLY defined as 0 or 1.
const char* const kPlanesToRgbaFragmentShader = R"(
uniform sampler2D lumaPlane;
uniform sampler2D cbPlane;
uniform sampler2D crPlane;
uniform sampler2D alphaPlane;
uniform mat4 yuvToRgb;       // (Y, Cb, Cr, 1) as sampled -> RGB 0..1
uniform int pictureHeight;
uniform float alphaScale;    // alpha as sampled -> 0..1
out uvec4 fourPixels;

uint pixel(float y, float cb, float cr, float alpha) {
    vec3 rgb = clamp((yuvToRgb * vec4(y, cb, cr, 1.0)).rgb, 0.0, 1.0);
#if PREMULTIPLY
    rgb *= alpha;
#endif
    return packUnorm4x8(vec4(rgb, alpha));
}

// The chroma of four pixels from the plane's texels: with halved width, two samples each.
vec4 chromaOf(sampler2D plane, int x, int row) {
#if CHROMA_SHIFT_X
    vec4 samples = texelFetch(plane, ivec2(x >> 1, row >> CHROMA_SHIFT_Y), 0);
    vec2 pair = (x & 1) == 0 ? samples.xy : samples.zw;
    return pair.xxyy;
#else
    return texelFetch(plane, ivec2(x, row >> CHROMA_SHIFT_Y), 0);
#endif
}

void main() {
    int x = int(gl_FragCoord.x);
    int row = pictureHeight - 1 - int(gl_FragCoord.y);
    vec4 luma = texelFetch(lumaPlane, ivec2(x, row), 0);
    vec4 cb = chromaOf(cbPlane, x, row);
    vec4 cr = chromaOf(crPlane, x, row);
#if HAS_ALPHA
    vec4 alpha = clamp(texelFetch(alphaPlane, ivec2(x, row), 0) * alphaScale, 0.0, 1.0);
#else
    vec4 alpha = vec4(1.0);
#endif
    fourPixels = uvec4(pixel(luma.x, cb.x, cr.x, alpha.x), pixel(luma.y, cb.y, cr.y, alpha.y),
                       pixel(luma.z, cb.z, cr.z, alpha.z), pixel(luma.w, cb.w, cr.w, alpha.w));
}
)";

// The Y plane of a frame as an encoder reads it, four samples to an RGBA8 texel: target row r
// is picture row r from the top, so reading the target back bottom-up gives the plane top row
// first, and texel x holds picture columns 4x .. 4x+3.
const char* const kRgbaToLumaFragmentShader = R"(
uniform sampler2D picture;          // premultiplied RGBA, rows bottom-up
uniform vec4 lumaWeights;           // (R, G, B, 1) -> Y in 8-bit steps
uniform int pictureHeight;
out vec4 luma;

float lumaAt(int x, int row) {
    return dot(vec4(texelFetch(picture, ivec2(x, row), 0).rgb, 1.0), lumaWeights);
}

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    int row = pictureHeight - 1 - texel.y;
    int x = 4 * texel.x;
    vec4 y = vec4(lumaAt(x, row), lumaAt(x + 1, row), lumaAt(x + 2, row), lumaAt(x + 3, row));
    luma = clamp(y, 0.0, 255.0) / 255.0;
}
)";

// The Cb and Cr planes of a 4:2:0 frame, four samples to a texel of each of two targets (rows
// as for the Y plane), made as ffmpeg's own scaler makes them: the two pixels of each column
// pair averaged, then eight picture rows weighted, rows clamped at the picture's edges.
const char* const kRgbaToChromaFragmentShader = R"(
uniform sampler2D picture;          // premultiplied RGBA, rows bottom-up
uniform vec4 cbWeights;             // (R, G, B, 1) -> Cb in 8-bit steps
uniform vec4 crWeights;
uniform int pictureHeight;
uniform float chromaWeights[8];
layout(location = 0) out vec4 cb;
layout(location = 1) out vec4 cr;

vec3 pairAt(int x, int row) {
    return texelFetch(picture, ivec2(x, row), 0).rgb + texelFetch(picture, ivec2(x + 1, row), 0).rgb;
}

// (Cb, Cr) of the chroma sample over columns x and x + 1; rowsA and rowsB are its eight rows.
vec2 chromaAt(int x, ivec4 rowsA, ivec4 rowsB) {
    vec3 rgb = chromaWeights[0] * pairAt(x, rowsA.x) + chromaWeights[1] * pairAt(x, rowsA.y) +
               chromaWeights[2] * pairAt(x, rowsA.z) + chromaWeights[3] * pairAt(x, rowsA.w) +
               chromaWeights[4] * pairAt(x, rowsB.x) + chromaWeights[5] * pairAt(x, rowsB.y) +
               chromaWeights[6] * pairAt(x, rowsB.z) + chromaWeights[7] * pairAt(x, rowsB.w);
    vec4 averaged = vec4(0.5 * rgb, 1.0);
    return vec2(dot(averaged, cbWeights), dot(averaged, crWeights));
}

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    int x = 8 * texel.x;
    int top = 2 * texel.y - 3;
    int last = pictureHeight - 1;
    ivec4 rowsA = last - clamp(ivec4(top, top + 1, top + 2, top + 3), 0, last);
    ivec4 rowsB = last - clamp(ivec4(top + 4, top + 5, top + 6, top + 7), 0, last);
    vec2 c0 = chromaAt(x, rowsA, rowsB), c1 = chromaAt(x + 2, rowsA, rowsB);
    vec2 c2 = chromaAt(x + 4, rowsA, rowsB), c3 = chromaAt(x + 6, rowsA, rowsB);
    cb = clamp(vec4(c0.x, c1.x, c2.x, c3.x), 0.0, 255.0) / 255.0;
    cr = clamp(vec4(c0.y, c1.y, c2.y, c3.y), 0.0, 255.0) / 255.0;
}
)";

}  // namespace ffglhost
