#include "network/runtime/NetworkShaders.h"

namespace network {

const char* const kNetworkVertexShader = R"(#version 410 core
layout(location = 0) in vec3 vPosition;
void main()
{
    gl_Position = vec4(vPosition, 1.0);
}
)";

// Defines a program may set: GATED (the input is multiplied by the channel vector `gate`),
// SECOND (a second operand `second`, SECOND_GATED for its gate, SECOND_BROADCAST when it is a
// channel vector), COMBINE (1 add, 2 multiply), ACTIVATION, UNARY, AFTER_COMBINE (codes 0 none,
// 1 relu, 2 relu6, 3 hard swish, 4 logistic).
const char* const kNetworkCommon = R"(
#ifndef ACTIVATION
#define ACTIVATION 0
#endif
#ifndef UNARY
#define UNARY 0
#endif
#ifndef AFTER_COMBINE
#define AFTER_COMBINE 0
#endif
#ifndef COMBINE
#define COMBINE 0
#endif

out vec4 fragColor;

uniform sampler2D source;
uniform ivec3 sourceShape;   // height, width, slices
uniform ivec3 outputShape;   // height, width, slices
#ifdef CONSTANT_BLOCK
// This draw's constants: its output slices' biases, then their weights.
layout(std140) uniform Constants
{
    vec4 constants[CONSTANT_BLOCK];
};
uniform int firstSlice;  // the first output slice of this draw
uniform int chunkSlices; // how many output slices its constants hold
#endif
#ifdef GATED
uniform sampler2D gate;
#endif
#ifdef SECOND
uniform sampler2D second;
uniform ivec3 secondShape;
#endif
#ifdef SECOND_GATED
uniform sampler2D secondGate;
#endif

#ifdef CONSTANT_BLOCK
vec4 weightAt(int index)
{
    return constants[index];
}
#endif

vec4 activate(vec4 v, int code)
{
    if (code == 1) return max(v, 0.0);
    if (code == 2) return clamp(v, 0.0, 6.0);
    if (code == 3) return v * clamp(v + 3.0, 0.0, 6.0) / 6.0;
    if (code == 4) return 1.0 / (1.0 + exp(-v));
    return v;
}

// Output pixel row, column and slice of this fragment.
ivec3 outputPosition()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    int slice = p.x / outputShape.y;
    return ivec3(p.y, p.x - slice * outputShape.y, slice);
}

// Texel of the source at (row, column, slice), gated where the pass is; zero outside the plane
// (the zero padding of convolutions).
vec4 sourceAt(int row, int column, int slice)
{
    if (row < 0 || column < 0 || row >= sourceShape.x || column >= sourceShape.y) return vec4(0.0);
    vec4 v = texelFetch(source, ivec2(slice * sourceShape.y + column, row), 0);
#ifdef GATED
    v *= texelFetch(gate, ivec2(slice, 0), 0);
#endif
    return v;
}

#ifdef SECOND
vec4 secondAt(int row, int column, int slice)
{
#ifdef SECOND_BROADCAST
    vec4 v = texelFetch(second, ivec2(slice, 0), 0);
#else
    vec4 v = texelFetch(second, ivec2(slice * secondShape.y + column, row), 0);
#endif
#ifdef SECOND_GATED
    v *= texelFetch(secondGate, ivec2(slice, 0), 0);
#endif
    return v;
}
#endif

// The operation's own activation, a folded activation, then a residual or second operand.
vec4 finish(vec4 v, ivec3 o)
{
    v = activate(v, ACTIVATION);
    v = activate(v, UNARY);
#if COMBINE == 1
    v += secondAt(o.x, o.y, o.z);
#elif COMBINE == 2
    v *= secondAt(o.x, o.y, o.z);
#endif
    return activate(v, AFTER_COMBINE);
}
)";

// Constants of a run of output slices: slice so's bias at so - firstSlice, then for each output
// slice, kernel tap and input slice, four vec4s: the weights of input channels 4si .. 4si+3 for
// output channels 4so .. 4so+3 (so that mat4(the four) * input texel is their contribution).
// KERNEL_H, KERNEL_W and STRIDE_H, STRIDE_W are defines; the padding a uniform.
const char* const kConvolutionBody = R"(
uniform ivec2 padding;  // top, left
void main()
{
    ivec3 o = outputPosition();
    int slices = sourceShape.z;
    int slice = o.z - firstSlice;
    vec4 sum = weightAt(slice);
    int base = chunkSlices + slice * KERNEL_H * KERNEL_W * slices * 4;
    for (int ky = 0; ky < KERNEL_H; ++ky) {
        int row = o.x * STRIDE_H + ky - padding.x;
        for (int kx = 0; kx < KERNEL_W; ++kx) {
            int column = o.y * STRIDE_W + kx - padding.y;
            int tap = base + (ky * KERNEL_W + kx) * slices * 4;
            if (row < 0 || column < 0 || row >= sourceShape.x || column >= sourceShape.y) continue;
            for (int s = 0; s < slices; ++s) {
                vec4 v = sourceAt(row, column, s);
                int w = tap + s * 4;
                sum += mat4(weightAt(w), weightAt(w + 1), weightAt(w + 2), weightAt(w + 3)) * v;
            }
        }
    }
    fragColor = finish(sum, o);
}
)";

// Constants of a run of slices: slice s's bias at s - firstSlice, then its taps from
// chunkSlices + (s - firstSlice) * KERNEL_H * KERNEL_W.
const char* const kDepthwiseBody = R"(
uniform ivec2 padding;  // top, left
void main()
{
    ivec3 o = outputPosition();
    int slice = o.z - firstSlice;
    vec4 sum = weightAt(slice);
    int base = chunkSlices + slice * KERNEL_H * KERNEL_W;
    for (int ky = 0; ky < KERNEL_H; ++ky) {
        int row = o.x * STRIDE_H + ky - padding.x;
        for (int kx = 0; kx < KERNEL_W; ++kx) {
            int column = o.y * STRIDE_W + kx - padding.y;
            sum += weightAt(base + ky * KERNEL_W + kx) * sourceAt(row, column, o.z);
        }
    }
    fragColor = finish(sum, o);
}
)";

// A kernel the size of its stride: every output pixel takes exactly one input pixel and one tap.
// Constants laid out as the convolution's.
const char* const kTransposeConvolutionBody = R"(
void main()
{
    ivec3 o = outputPosition();
    int slices = sourceShape.z;
    int row = o.x / STRIDE_H, column = o.y / STRIDE_W;
    int tap = (o.x - row * STRIDE_H) * KERNEL_W + (o.y - column * STRIDE_W);
    int slice = o.z - firstSlice;
    int base = chunkSlices + (slice * KERNEL_H * KERNEL_W + tap) * slices * 4;
    vec4 sum = weightAt(slice);
    for (int s = 0; s < slices; ++s) {
        int w = base + s * 4;
        sum += mat4(weightAt(w), weightAt(w + 1), weightAt(w + 2), weightAt(w + 3)) * sourceAt(row, column, s);
    }
    fragColor = finish(sum, o);
}
)";

// Output [1, 1, C]: a texel per slice, the mean over the source plane.
const char* const kGlobalAveragePoolBody = R"(
void main()
{
    int slice = int(gl_FragCoord.x);
    vec4 sum = vec4(0.0);
    for (int row = 0; row < sourceShape.x; ++row) {
        vec4 rowSum = vec4(0.0);
        for (int column = 0; column < sourceShape.y; ++column)
            rowSum += texelFetch(source, ivec2(slice * sourceShape.y + column, row), 0);
        sum += rowSum;
    }
    fragColor = sum / float(sourceShape.x * sourceShape.y);
}
)";

// Bilinear resize as the model format defines it: the source position of output pixel d is
// (d + 0.5) * scale - 0.5 with half-pixel centres, d * scale otherwise; scale is in / out, or
// (in - 1) / (out - 1) with aligned corners. Indices clamp to the plane; the weights come from
// the position's fraction.
const char* const kResizeBody = R"(
uniform vec2 scale;         // rows, columns
uniform bool halfPixelCenters;

void sourceSpan(int d, float s, int size, out int lower, out int upper, out float t)
{
    float position = halfPixelCenters ? (float(d) + 0.5) * s - 0.5 : float(d) * s;
    float below = floor(position);
    t = position - below;
    lower = clamp(int(below), 0, size - 1);
    upper = clamp(int(below) + 1, 0, size - 1);
}

void main()
{
    ivec3 o = outputPosition();
    int r0, r1, c0, c1;
    float tr, tc;
    sourceSpan(o.x, scale.x, sourceShape.x, r0, r1, tr);
    sourceSpan(o.y, scale.y, sourceShape.y, c0, c1, tc);
    vec4 top = mix(sourceAt(r0, c0, o.z), sourceAt(r0, c1, o.z), tc);
    vec4 bottom = mix(sourceAt(r1, c0, o.z), sourceAt(r1, c1, o.z), tc);
    fragColor = finish(mix(top, bottom, tr), o);
}
)";

// The largest value of each channel over a KERNEL_H x KERNEL_W window moved by STRIDE_H,
// STRIDE_W; a tap outside the plane (SAME's padding) takes no part.
const char* const kMaxPoolBody = R"(
uniform ivec2 padding;  // top, left
void main()
{
    ivec3 o = outputPosition();
    vec4 best = vec4(-3.4e38);
    for (int ky = 0; ky < KERNEL_H; ++ky) {
        int row = o.x * STRIDE_H + ky - padding.x;
        for (int kx = 0; kx < KERNEL_W; ++kx) {
            int column = o.y * STRIDE_W + kx - padding.y;
            if (row < 0 || column < 0 || row >= sourceShape.x || column >= sourceShape.y) continue;
            best = max(best, sourceAt(row, column, o.z));
        }
    }
    fragColor = finish(best, o);
}
)";

// Add, Multiply (either operand may be a channel vector, broadcast over the plane) or an
// activation alone: the operation's own activation follows the combination, then a folded one.
const char* const kElementwiseBody = R"(
void main()
{
    ivec3 o = outputPosition();
#ifdef SOURCE_BROADCAST
    vec4 v = texelFetch(source, ivec2(o.z, 0), 0);
#ifdef GATED
    v *= texelFetch(gate, ivec2(o.z, 0), 0);
#endif
#else
    vec4 v = sourceAt(o.x, o.y, o.z);
#endif
#if COMBINE == 1
    v += secondAt(o.x, o.y, o.z);
#elif COMBINE == 2
    v *= secondAt(o.x, o.y, o.z);
#endif
    fragColor = activate(activate(v, ACTIVATION), UNARY);
}
)";

}  // namespace network
