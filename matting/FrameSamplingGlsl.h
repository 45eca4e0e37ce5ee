// GLSL text shared by every pass that reads the host's input frame, as a macro so that it can
// be joined to a pass's constant text at compile time: `frame` with its used area
// `frameMaxUV`, colour premultiplied.
#pragma once

// `frameColour` averages four bilinear taps spread over `footprint` (in
// frame uv), a box of about twice the footprint's texels when shrinking, and unpremultiplies.
// A tap is held inside the picture's last texel centre: past the picture's right and top edges
// the host's texture holds padding, which linear filtering would otherwise blend into the
// repeated edge pixels.
#define VYR_FRAME_SAMPLING                                                                   \
    "uniform sampler2D frame;\n"                                                           \
    "uniform vec2 frameMaxUV;\n"                                                           \
    "uniform vec2 footprint;\n"                                                            \
    "vec4 frameTap(vec2 p)\n"                                                              \
    "{\n"                                                                                  \
    "    vec2 lastPictureTexel = frameMaxUV - 0.5 / vec2(textureSize(frame, 0));\n"         \
    "    return texture(frame, min(clamp(p, vec2(0.0), vec2(1.0)) * frameMaxUV, lastPictureTexel));\n" \
    "}\n"                                                                                  \
    "vec3 frameColour(vec2 p)\n"                                                           \
    "{\n"                                                                                  \
    "    vec2 q = footprint * 0.25;\n"                                                     \
    "    vec4 c = 0.25 * (frameTap(p + vec2(-q.x, -q.y)) + frameTap(p + vec2(q.x, -q.y)) +\n" \
    "                     frameTap(p + vec2(-q.x, q.y)) + frameTap(p + vec2(q.x, q.y)));\n" \
    "    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);\n"                 \
    "}\n"                                                                                  \
    "float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }\n"
