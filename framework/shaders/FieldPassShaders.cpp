#include "framework/shaders/FieldPassShaders.h"

namespace vyrfx {

// Full-screen quad: position as given, texture coordinate 0..1 over the target.
const char* const kFieldVertexShader = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 uv;
void main()
{
    gl_Position = vPosition;
    uv = vUV;
}
)";

// Input stabiliser: smooths the input's alpha in time so that a noisy key edge does not
// flicker, and keeps the colour crisp. Alpha changes of 0.45 or more are followed at once,
// small ones move towards the new value by the fraction `amin` per frame. Where the picture
// turned transparent the last visible colour stays. Output is premultiplied again with the
// smoothed alpha.
// The target covers the input's whole hardware area, but what lies beyond the picture
// (`maxUV`) is padding. The sampling point is held inside the picture's last texel centre, so
// the picture is seen with clamp-to-edge at its own border: a texel that straddles the border
// (the target may be smaller than the hardware texture) and every texel beyond it hold
// picture colours only, and the later passes' linear sampling near the edge never reads
// padding. Where the target matches the hardware size, every texel inside the picture reads
// its own input texel unchanged.
const char* const kInputStabiliserFragmentShader = R"(#version 410 core
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform float amin;
uniform float warm;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec2 lastPictureTexel = maxUV - 0.5 / vec2( textureSize( inputTexture, 0 ) );
    vec4 c = texture( inputTexture, min( uv, lastPictureTexel ) );
    vec4 p = texture( prevTex, uv );
    float k = clamp( amin + smoothstep( 0.1, 0.45, abs( c.a - p.a ) ), 0.0, 1.0 );
    float a = warm > 0.5 ? mix( p.a, c.a, k ) : c.a;
    vec3 rgb = vec3( 0.0 );
    if( c.a > 0.02 )
        rgb = c.rgb / c.a;
    else if( p.a > 0.001 )
        rgb = p.rgb / p.a;
    fragColor = vec4( rgb * a, a );
}
)";

// Reveal: marks per pixel what changed since the previous stabilised frame, with a fading,
// slightly blurred trail. A pixel counts as changed when its luma or 0.8 x its alpha moved by
// `thr` or more; the raw reveal ramps from three changed points of the 3 x 3 neighbourhood
// to full at five. Output (trail, raw, 0, 1).
const char* const kRevealFragmentShader = R"(#version 410 core
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

float lum( vec3 c )
{
    return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

float changed( vec2 q )
{
    vec4 c = texture( curTex, q );
    vec4 d = texture( prevTex, q );
    float change = max( abs( lum( c.rgb ) - lum( d.rgb ) ), 0.8 * abs( c.a - d.a ) );
    return change >= thr ? 1.0 : 0.0;
}

float history( vec2 q )
{
    return texture( histTex, q ).r;
}

void main()
{
    float n = 0.0;
    for( int j = -1; j <= 1; ++j )
        for( int i = -1; i <= 1; ++i )
            n += changed( uv + vec2( float( i ), float( j ) ) * texel );
    float raw = smoothstep( 2.5, 5.0, n ) * warm;
    vec2 dx = vec2( 2.0 * texel.x, 0.0 );
    vec2 dy = vec2( 0.0, 2.0 * texel.y );
    float hb = 0.5 * history( uv ) +
               0.125 * ( history( uv + dx ) + history( uv - dx ) + history( uv + dy ) + history( uv - dy ) );
    float h = max( raw, hb * decay );
    fragColor = vec4( h, raw, 0.0, 1.0 );
}
)";

// Mask: four taps inside each field texel turn the picture into coverage (r) and
// premultiplied luma (a). Coverage comes from the alpha (mode 0), from a luma key with a soft
// band of +-0.04 around `lumaKey` (mode 1), or is the whole frame (mode 2).
const char* const kMaskFragmentShader = R"(#version 410 core
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
in vec2 uv;
out vec4 fragColor;

float lum( vec3 c )
{
    return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    vec2 taps[ 4 ] = vec2[ 4 ]( vec2( -o.x, -o.y ), vec2( o.x, -o.y ), vec2( -o.x, o.y ), vec2( o.x, o.y ) );
    int mode = int( maskMode + 0.5 );
    float m = 0.0;
    float l = 0.0;
    for( int t = 0; t < 4; ++t )
    {
        vec4 c = texture( inputTexture, clamp( uv + taps[ t ], 0.0, 1.0 ) * maxUV );
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
        float y = lum( s );
        float mm;
        if( mode == 0 )
            mm = c.a;
        else if( mode == 1 )
            mm = c.a >= 1e-4 ? smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) : 0.0;
        else
            mm = 1.0;
        m += mm;
        l += y * c.a;
    }
    fragColor = vec4( m / 4.0, 0.0, 0.0, l / 4.0 );
}
)";

// Blur: one direction of the separable Gaussian blurs of the mask at two radii. The
// horizontal pass (passIndex 0) blurs the mask in r into g (small) and b (large); the
// vertical pass (passIndex 1) blurs g and b further along `dir`. r and a pass through.
const char* const kBlurFragmentShader = R"(#version 410 core
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 c = texture( src, uv );
    bool horizontal = passIndex < 0.5;

    // Small kernel: 9 taps one texel apart, sigma 2 texels.
    float smallSum = 0.0;
    float smallWeights = 0.0;
    for( int i = -4; i <= 4; ++i )
    {
        float w = exp( -float( i * i ) / 8.0 );
        vec4 t = texture( src, uv + dir * float( i ) );
        smallSum += w * ( horizontal ? t.r : t.g );
        smallWeights += w;
    }

    // Large kernel: 15 taps three texels apart, sigma 12 texels.
    float largeSum = 0.0;
    float largeWeights = 0.0;
    for( int i = -7; i <= 7; ++i )
    {
        float w = exp( -float( i * i ) / 32.0 );
        vec4 t = texture( src, uv + dir * float( 3 * i ) );
        largeSum += w * ( horizontal ? t.r : t.b );
        largeWeights += w;
    }

    fragColor = vec4( c.r, smallSum / smallWeights, largeSum / largeWeights, c.a );
}
)";

// Mask stabiliser: smooths the blurred mask in time, channel by channel. A channel that
// changes by 0.35 or more follows at once; small changes move by the fraction `amin` per
// frame.
const char* const kMaskStabiliserFragmentShader = R"(#version 410 core
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec4 c = texture( curTex, uv );
    vec4 p = texture( prevTex, uv );
    vec4 a = clamp( amin + smoothstep( 0.06, 0.35, abs( c - p ) ), 0.0, 1.0 );
    fragColor = warm > 0.5 ? mix( p, c, a ) : c;
}
)";

// Motion: raw motion is the change of the field texel's luma against the previous frame's,
// through a threshold that `sens` lowers; the history keeps the strongest of the raw motion
// and the previous trail, spread a little to its neighbours and faded by `decay`.
// Output (history, raw, luma, 1); b is the reference luma for the next frame.
const char* const kMotionFragmentShader = R"(#version 410 core
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

float lum( vec3 c )
{
    return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}

float inputLuma( vec2 q )
{
    return lum( texture( inputTexture, clamp( q, 0.0, 1.0 ) * maxUV ).rgb );
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    float lc = 0.25 * ( inputLuma( uv + vec2( -o.x, -o.y ) ) + inputLuma( uv + vec2( o.x, -o.y ) ) +
                        inputLuma( uv + vec2( -o.x, o.y ) ) + inputLuma( uv + vec2( o.x, o.y ) ) );
    vec4 p = texture( prevTex, uv );
    float thr = mix( 0.14, 0.012, sens );
    float raw = smoothstep( thr, 2.5 * thr + 0.02, abs( lc - p.b ) ) * warm;
    float nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r +
                        texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r +
                        texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r +
                        texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );
    float hist = max( raw, mix( p.r, nb, 0.5 ) * decay );
    fragColor = vec4( hist, raw, lc, 1.0 );
}
)";

// Physics signal: the per-texel terms the flow window of the physics pass sums, worked out
// once per field texel instead of once per window point and tap. The tracked signal is
// s = 0.75 g + 0.25 a of the mask field, and the previous frame's signal s' = 0.75 b + 0.25 a
// of the spring pair. Output (s(x+1) - s(x-1), s(y+1) - s(y-1), s - s', 0).
// The target is larger than the field by kPhysicsSignalBorder texels on every side, and its
// texel (x, y) holds these terms for field texel (x - border, y - border) with every field
// read clamped to the edge, exactly as clamp-to-edge lookups of the field see it there. A
// bilinear lookup of this target between texel centres is then the same weighted sum of the
// same clamped texels as the central differences of two bilinear lookups of the field: the
// terms are linear in the texels, and the padding carries the field's clamped edge out to
// every point the window reaches (3 texels from the centre, plus the lookup's neighbour).
const char* const kPhysicsSignalFragmentShader = R"(#version 410 core
uniform sampler2D fieldTex;
uniform sampler2D physVTex;
out vec4 fragColor;

const int kBorder = 4;

float signalAt( ivec2 t, ivec2 last )
{
    vec4 f = texelFetch( fieldTex, clamp( t, ivec2( 0 ), last ), 0 );
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    ivec2 last = textureSize( fieldTex, 0 ) - 1;
    ivec2 t = ivec2( gl_FragCoord.xy ) - ivec2( kBorder );
    float dx = signalAt( t + ivec2( 1, 0 ), last ) - signalAt( t - ivec2( 1, 0 ), last );
    float dy = signalAt( t + ivec2( 0, 1 ), last ) - signalAt( t - ivec2( 0, 1 ), last );
    vec4 v = texelFetch( physVTex, clamp( t, ivec2( 0 ), last ), 0 );
    float temporal = signalAt( t, last ) - ( 0.75 * v.b + 0.25 * v.a );
    fragColor = vec4( dx, dy, temporal, 0.0 );
}
)";

// Physics: estimates the body's velocity by Lucas-Kanade flow on the soft mask plus a
// quarter of the luma, smooths it with its neighbours and drives a damped spring with the
// body's acceleration, so effects can lag and overshoot like a body with inertia.
// One pass, two outputs:
// location 0: (spring velocity, this frame's signal) for the spring pair;
// location 1: (body velocity, spring displacement within +-0.08) for the physics field.
// The flow window reads its gradients and temporal differences from the physics signal
// target (`signalTex`, padded by kBorder texels on each side).
const char* const kPhysicsFragmentShader = R"(#version 410 core
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform sampler2D signalTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
in vec2 uv;
layout( location = 0 ) out vec4 springOut;
layout( location = 1 ) out vec4 physOut;

// Spring stiffness (about 1.6 Hz) and damping ratio (a visible overshoot).
const float kStiffness = 101.0;
const float kDampingRatio = 0.35;
const float kTwoPi = 6.28318530718;
const float kBorder = 4.0;

void main()
{
    vec2 e = fieldTexel;
    vec4 F = texture( fieldTex, uv );
    vec4 Pp = texture( physTex, uv );
    vec4 Vp = texture( physVTex, uv );

    // Field coordinates to the padded signal target's.
    vec2 fieldSize = vec2( textureSize( fieldTex, 0 ) );
    vec2 paddedScale = fieldSize / ( fieldSize + 2.0 * kBorder );
    vec2 paddedOffset = kBorder / ( fieldSize + 2.0 * kBorder );

    // Lucas-Kanade over a 5 x 5 window, 1.5 texels apart, Gaussian weighted.
    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    for( int j = -2; j <= 2; ++j )
    {
        for( int i = -2; i <= 2; ++i )
        {
            vec2 q = uv + vec2( float( i ), float( j ) ) * e * 1.5;
            vec3 terms = texture( signalTex, q * paddedScale + paddedOffset ).xyz;
            vec2 g = vec2( terms.x / ( 2.0 * e.x ), terms.y / ( 2.0 * e.y ) );
            float t = terms.z / dt;
            float w = exp( -float( i * i + j * j ) * 0.25 );
            sxx += g.x * g.x * w;
            sxy += g.x * g.y * w;
            syy += g.y * g.y * w;
            sxt += g.x * t * w;
            syt += g.y * t * w;
        }
    }

    // Tikhonov-regularised solve of the 2 x 2 system.
    float tr = sxx + syy;
    float lambda = 0.02 * tr + 0.001;
    float det = ( sxx + lambda ) * ( syy + lambda ) - sxy * sxy;
    vec2 vn = -vec2( ( syy + lambda ) * sxt - sxy * syt, ( sxx + lambda ) * syt - sxy * sxt ) / max( det, 1e-6 );
    vn = clamp( vn, -4.0, 4.0 );
    vn *= smoothstep( 0.03, 0.09, length( vn ) );  // keying and sensor noise is not motion

    // Flow counts only where there is structure to track.
    float w = smoothstep( 20.0, 200.0, tr ) * warm;

    // Neighbour velocity on a ring of 2.5 texels; velocities from inside the body weigh more.
    vec2 nbrSum = vec2( 0.0 );
    float nbrWeights = 0.0;
    for( int k = 0; k < 8; ++k )
    {
        float angle = kTwoPi * float( k ) / 8.0;
        vec2 q = uv + vec2( cos( angle ), sin( angle ) ) * e * 2.5;
        float wm = 0.3 + texture( fieldTex, q ).g;
        nbrSum += wm * texture( physTex, q ).rg;
        nbrWeights += wm;
    }
    vec2 nbr = nbrSum / nbrWeights;

    // The body keeps its velocity longer than empty space.
    float inside = smoothstep( 0.3, 0.7, F.g );
    float keep = exp( -dt * mix( 4.0, 1.5, inside ) );
    vec2 vel = mix( mix( nbr, Pp.rg, 0.35 ) * keep, vn, 0.6 * w ) * warm;
    vec2 acc = clamp( ( vel - Pp.rg ) / dt, -6.0, 6.0 );

    float damping = 2.0 * kDampingRatio * sqrt( kStiffness );
    vec2 sv = Vp.rg + ( -kStiffness * Pp.ba - damping * Vp.rg - 3.0 * inertia * acc ) * dt;
    vec2 D = clamp( Pp.ba + sv * dt, -0.08, 0.08 );

    springOut = vec4( sv * warm, F.g, F.a );
    physOut = vec4( vel, D * warm );
}
)";

// Inertia: once-per-frame low-pass of the spring displacement over a small golden-angle disc
// (radius 0.04, circular on screen through `aspYX`), centre weighted twice.
// Output (displacement, 0, 1).
const char* const kInertiaFragmentShader = R"(#version 410 core
uniform sampler2D physTex;
uniform float aspYX;
in vec2 uv;
out vec4 fragColor;

const float kGoldenAngle = 2.39996;
const float kDiscRadius = 0.04;

void main()
{
    vec2 sum = vec2( 0.0 );
    float weights = 0.0;
    for( int k = 0; k <= 8; ++k )
    {
        float angle = kGoldenAngle * float( k );
        float r = k == 0 ? 0.0 : kDiscRadius * sqrt( float( k ) / 8.0 );
        vec2 o = vec2( cos( angle ) * r * aspYX, sin( angle ) * r );
        float w = k == 0 ? 2.0 : 1.0;
        sum += w * texture( physTex, clamp( uv + o, 0.0, 1.0 ) ).ba;
        weights += w;
    }
    fragColor = vec4( sum / weights, 0.0, 1.0 );
}
)";

// Blit: copies `src` over the target with the texture's own filtering.
const char* const kBlitFragmentShader = R"(#version 410 core
uniform sampler2D src;
in vec2 uv;
out vec4 fragColor;
void main()
{
    fragColor = texture( src, uv );
}
)";

}  // namespace vyrfx
