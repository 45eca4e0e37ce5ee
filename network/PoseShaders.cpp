/*
 * Both shaders find their texels from gl_FragCoord alone and fetch them unfiltered, so they take
 * nothing from the vertex stage and rely on the viewport starting at pixel 0.
 */
#include "network/PoseShaders.h"

namespace network {

// With a side of 512 and inputSize 256, scale is 2: the first pixel (0.5) lands at left + 0.5,
// halfway between two texel centres.
const char* const kPoseCropFragment = R"(#version 410 core
uniform sampler2D frame;
uniform ivec2 pictureSize;
uniform vec3 crop;  // left, top, side in texture pixels, y up
uniform float inputSize;
out vec4 fragColor;

vec3 texel(ivec2 p)
{
    return texelFetch(frame, clamp(p, ivec2(0), pictureSize - 1), 0).rgb;
}

void main()
{
    float scale = crop.z / inputSize;
    vec2 position = vec2(crop.x + gl_FragCoord.x * scale, crop.y - gl_FragCoord.y * scale) - 0.5;
    vec2 below = floor(position);
    vec2 t = position - below;
    ivec2 p = ivec2(below);
    vec3 bottom = mix(texel(p), texel(p + ivec2(1, 0)), t.x);
    vec3 top = mix(texel(p + ivec2(0, 1)), texel(p + ivec2(1, 1)), t.x);
    fragColor = vec4(clamp(mix(bottom, top, t.y), 0.0, 1.0), 0.0);
}
)";

// With landmarkTexels 49, columns 0 to 48 copy landmarks and column 49 the flag.
const char* const kPoseCopyFragment = R"(#version 410 core
uniform sampler2D landmarks;
uniform sampler2D flag;
uniform int landmarkTexels;
out vec4 fragColor;

void main()
{
    int x = int(gl_FragCoord.x);
    fragColor = x < landmarkTexels ? texelFetch(landmarks, ivec2(x, 0), 0) : texelFetch(flag, ivec2(0, 0), 0);
}
)";

}  // namespace network
