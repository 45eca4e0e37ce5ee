/*
 * Simulates, captures, bins and draws 96 flying pieces in fragment shaders. Column i of four
 * one-row state textures is piece i: s0 position and velocity; s1 life, gravity, angle, spin; s2
 * size, random phase, birth flag, life scale; s3 depth, depth speed, tilt, tilt speed. The
 * simulation recomputes the whole step and outputs the texel `stage` selects, so its four draws
 * need equal inputs or a piece's states disagree. A slot whose life is 0 may be reborn. Capture
 * then stores newborn pieces' pictures, binning lists pieces per screen tile, and the composite
 * draws them.
 */
#include "framework/shaders/DebrisShaders.h"

namespace vyrfx {

// Texture reads inside the per-piece branches and loops use textureLod: the targets have no
// mipmaps, and implicit derivatives are undefined in non-uniform control flow.

const char* const kDebrisSimulationFragmentShader = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;
uniform sampler2D fieldTex;
uniform sampler2D motionTex;
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float stage;
uniform float aspect;
uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;
uniform float mCollide;
uniform float mFloor;

float h21( vec2 p )
{
    p = fract( p * vec2( 123.34, 456.21 ) );
    p += dot( p, p + 45.32 );
    return fract( p.x * p.y );
}

// Large blur of the mask: 0.5 on the soft edge of the body, rising inward.
float bodyB( vec2 p )
{
    return textureLod( fieldTex, p, 0.0 ).b;
}

// Points into the body, in field uv.
vec2 bodyGradient( vec2 p )
{
    return vec2( bodyB( p + vec2( 0.004, 0.0 ) ) - bodyB( p - vec2( 0.004, 0.0 ) ),
                 bodyB( p + vec2( 0.0, 0.004 ) ) - bodyB( p - vec2( 0.0, 0.004 ) ) );
}

void main()
{
    int idx = int( gl_FragCoord.x );
    float i = float( idx );
    float a = aspect;
    vec4 S0 = texelFetch( s0Tex, ivec2( idx, 0 ), 0 );
    vec4 S1 = texelFetch( s1Tex, ivec2( idx, 0 ), 0 );
    vec4 S2 = texelFetch( s2Tex, ivec2( idx, 0 ), 0 );
    vec4 S3 = texelFetch( s3Tex, ivec2( idx, 0 ), 0 );

    vec2 pos = S0.xy;
    vec2 vel = S0.zw;
    float life = S1.x;
    float grav = S1.y;
    float ang = S1.z;
    float spin = S1.w;
    float size = S2.x;
    float sd = S2.y;
    float spawned = 0.0;
    float z = S3.x;
    float vz = S3.y;
    float tilt = S3.z;
    float tspd = S3.w;
    float lifeS = S2.w > 0.1 ? S2.w : 1.0;

    if( life > 0.0 )
    {
        // Drag toward the terminal velocity; bigger pieces are heavier for their area.
        float sizeMid = 0.5 * ( mSizeMin + mSizeMax );
        float tau = mTau * clamp( size / max( sizeMid, 0.0001 ), 0.35, 2.8 );
        float k = exp( -dt / tau );
        vec2 gv = vec2( 0.0, -grav * tau );
        vec2 vOld = vel;
        vel = gv + ( vOld - gv ) * k;
        vel += ( vec2( h21( vec2( i, seed ) ), h21( vec2( seed, i + 5.0 ) ) ) - 0.5 ) * mTurb
               * vec2( 1.0 / a, 1.0 ) * sqrt( dt ) * 4.0;
        pos += gv * dt + ( vOld - gv ) * tau * ( 1.0 - k );

        // Collision with the moving body, for pieces at the body's depth.
        float age = ( 1.0 - life ) * mLife;
        if( mCollide > 0.0 && age > 0.08 && abs( z ) < 0.28 )
        {
            vec4 F = textureLod( fieldTex, pos, 0.0 );
            if( F.r > 0.5 )
            {
                vec2 gn = bodyGradient( pos );
                vec2 gP = vec2( gn.x / a, gn.y );
                if( length( gP ) > 0.000001 )
                {
                    vec2 n = -gP / length( gP );
                    vec2 vP = vec2( vel.x * a, vel.y );
                    vec2 bP = textureLod( physTex, pos, 0.0 ).rg * 1.6;
                    bP.x *= a;
                    vec2 vr = vP - bP;
                    float vn = dot( vr, n );
                    if( vn < 0.0 )
                    {
                        vec2 vt = vr - vn * n;
                        float r = mRest * mCollide;
                        float fr = mFric * mCollide;
                        vr = -r * vn * n + vt * ( 1.0 - fr );
                        spin += ( vt.x * n.y - vt.y * n.x ) * 40.0 * fr;
                        tspd += abs( vn ) * 6.0 * fr;
                        vP = bP + vr;
                        vel = vec2( vP.x / a, vP.y );
                    }
                    float pen = max( ( F.g - 0.5 ) * 0.03, 0.0 ) + 0.004;
                    pos += vec2( n.x / a, n.y ) * pen * mCollide;
                }
            }
        }

        // Floor.
        if( mFloor > 0.5 && mCollide > 0.0 && grav > 0.05 )
        {
            float fy = 0.03 + size * 0.5;
            if( pos.y < fy )
            {
                pos.y = fy;
                if( vel.y < 0.0 )
                {
                    vel.y = -vel.y * mRest;
                    if( vel.y < 0.06 ) vel.y = 0.0;
                    vel.x *= 1.0 - mFric * 0.7;
                    spin *= 0.4;
                    tspd *= 0.3;
                }
                vel.x *= exp( -dt * 6.0 * mFric );
                tilt = mix( tilt, floor( tilt / 3.14159 + 0.5 ) * 3.14159, 0.25 );
            }
        }

        // Side walls.
        if( mCollide > 0.0 )
        {
            if( pos.x < 0.0 && vel.x < 0.0 )
            {
                pos.x = 0.0;
                vel.x = -vel.x * mRest;
            }
            if( pos.x > 1.0 && vel.x > 0.0 )
            {
                pos.x = 1.0;
                vel.x = -vel.x * mRest;
            }
        }

        // Depth and rotation.
        vz *= k;
        z += vz * dt;
        z = clamp( z, -1.1, 3.0 );
        ang += spin * dt;
        spin *= exp( -dt / 1.5 );
        tilt += tspd * dt;
        tspd *= exp( -dt / 2.0 );

        life -= dt / ( mLife * lifeS );
        if( pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35 ) life = 0.0;
    }
    else if( h21( vec2( i, seed ) ) < min( amount * 0.6 * mSpawn, 0.95 ) )
    {
        for( int k = 0; k < 24; ++k )
        {
            float fk = float( k );
            vec2 c = vec2( h21( vec2( i * 1.37 + fk, seed * 1.1 ) ), h21( vec2( fk * 2.11 + i, seed * 1.7 + 3.0 ) ) );
            vec2 bv = textureLod( physTex, c, 0.0 ).rg * 1.6;
            float spd = length( bv * vec2( a, 1.0 ) );
            float edge = 1.0 - abs( textureLod( fieldTex, c, 0.0 ).b - 0.5 ) * 2.0;
            float mot = useMotion > 0.5 ? textureLod( motionTex, c, 0.0 ).r : 1.0;
            if( edge < 0.35 || mot < 0.3 || textureLod( fxTex, c, 0.0 ).a < 0.6 ) continue;

            vec2 gn = bodyGradient( c );
            vec2 nout = length( gn ) > 0.00001 ? -gn / length( gn ) : vec2( 0.0 );
            bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
            if( spd < 0.15 && !drip ) continue;
            if( drip && h21( vec2( i + 3.0, seed * 2.3 ) ) > 0.25 ) continue;

            vec4 hh = vec4( h21( vec2( i, seed + 7.0 ) ), h21( vec2( i + 9.0, seed ) ), h21( vec2( seed, i * 3.0 ) ),
                            h21( vec2( seed * 0.7, i + 11.0 ) ) );
            float strong = smoothstep( 0.15, 1.2, spd );
            vec2 inherited = bv * mInherit * inertia;

            pos = c;
            if( drip )
                vel = vec2( 0.0, -0.05 );
            else
                vel = inherited + nout * ( mPop * ( 0.6 + 0.8 * hh.z ) * ( 0.5 + strong ) ) * vec2( 1.0 / a, 1.0 ) * inertia
                      + ( hh.xy - 0.5 ) * vec2( 0.14 / a, 0.14 ) * ( 0.5 + strong );
            z = 0.0;
            vz = drip ? 0.0 : ( hh.w - 0.5 ) * 2.0 * ( mPop * 1.8 + 0.15 ) * ( 0.4 + strong ) * inertia;
            life = 1.0;
            grav = ( mG >= 0.0 && mG < 0.5 ) ? 0.02 + 0.12 * hh.x : mG * ( 0.8 + 0.4 * hh.x );
            ang = 0.0;
            spin = ( hh.y - 0.5 ) * 2.0 * mSpin * ( 0.5 + strong );
            tilt = 0.0;
            tspd = ( hh.z - 0.5 ) * 2.0 * ( mSpin * 1.2 + 0.4 ) * ( 0.4 + strong );

            // A wide log-normal spread: many tiny bits, a few big chunks.
            float sMid = 0.5 * ( mSizeMin + mSizeMax );
            float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = mix( sMid, target, strong * abs( mSizeBy ) ) * ( 0.65 + 0.7 * hh.z );
            size *= exp( ( hh.w - 0.5 ) * 1.9 );
            size = clamp( size, mSizeMin * 0.4, mSizeMax * 2.0 );

            // Light pieces are flung harder, heavy ones lag.
            float massK = clamp( size / max( sMid, 0.0001 ), 0.4, 2.5 );
            if( !drip ) vel = ( vel - inherited ) / sqrt( massK ) + inherited * ( 0.7 + 0.6 * fract( hh.y * 5.3 ) );

            lifeS = 0.6 + 0.8 * fract( hh.x * 7.31 + hh.w );
            sd = hh.x * 97.0;
            spawned = 1.0;
            break;
        }
    }

    if( stage < 0.5 )
        fragColor = vec4( pos, vel );
    else if( stage < 1.5 )
        fragColor = vec4( max( life, 0.0 ), grav, ang, spin );
    else if( stage < 2.5 )
        fragColor = vec4( size, sd, spawned, lifeS );
    else
        fragColor = vec4( z, vz, tilt, tspd );
}
)";

// Keeps each piece's picture in a 12 x 8 atlas: uv (0.5, 0.5) falls in column 6, row 4, which is
// piece 4 * 12 + 6 = 54. The birth flag S2.z is 1 only in the simulation step that spawned the
// piece, so this pass has to run after that step and before the next, or the slot keeps its former
// picture. Other tiles are copied from `prevAtlas`, which must not be the texture being written.
// S0.xy is still the birth place here, because a newborn piece is not moved in its first step.
// Dividing x by the aspect keeps the sampled patch square on screen.
const char* const kDebrisCaptureFragmentShader = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;

void main()
{
    const vec2 tiles = vec2( 12.0, 8.0 );
    vec2 t = min( floor( uv * tiles ), tiles - 1.0 );
    int piece = int( t.y ) * 12 + int( t.x );
    vec4 S2 = texelFetch( s2Tex, ivec2( piece, 0 ), 0 );
    if( S2.z < 0.5 )
    {
        fragColor = textureLod( prevAtlas, uv, 0.0 );
        return;
    }
    // -1..1 across the tile: a square of half-size `size` around the birth place.
    vec2 loc = fract( uv * tiles ) * 2.0 - 1.0;
    vec4 S0 = texelFetch( s0Tex, ivec2( piece, 0 ), 0 );
    fragColor = textureLod( fxTex, S0.xy + loc * S2.x * vec2( 1.0 / aspect, 1.0 ), 0.0 );
}
)";

// Writes one texel per screen tile, with bit i % 32 of word i / 32 set for each piece that may
// touch it: piece 70 is bit 6 of the third word. The target needs unsigned 32-bit integer
// channels. Listing a piece too many only costs time, but missing one cuts it off at a tile edge,
// so `persp`, `cp`, `ext` and the shadow terms must change together with the composite's. A still
// piece of projected size 0.02 without flutter or expansion reaches 0.02 * 1.7 = 0.034. Shadows
// are tested apart from that reach, as they can fall on tiles the piece itself does not touch.
const char* const kDebrisBinFragmentShader = R"(#version 410 core
out uvec4 binMask;

uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform ivec2 viewSize;
uniform int tileSize;

// The composite's camera distance.
const float DCAM = 2.0;
// The contact shadow multiplies exp( -x ) terms; once their exponents add up to this, the
// product is below the smallest float and the shadow term is zero.
const float SHADOW_CUTOFF = 110.0;
// Relative slack on a piece's reach, for the composite computing it in another order.
const float REACH_SLACK = 1.0001;

void main()
{
    ivec2 tile = ivec2( gl_FragCoord.xy );
    ivec2 first = tile * tileSize;
    ivec2 last = min( first + tileSize, viewSize ) - 1;
    // The uv of the composite's pixel centres in this tile, one pixel wider on every side
    // for the rounding of the interpolated uv.
    vec2 pixel = 1.0 / vec2( viewSize );
    vec2 uvLow = ( vec2( first ) + 0.5 ) * pixel - pixel;
    vec2 uvHigh = ( vec2( last ) + 0.5 ) * pixel + pixel;
    float a = aspect;
    vec2 PLow = vec2( uvLow.x * a, uvLow.y );
    vec2 PHigh = vec2( uvHigh.x * a, uvHigh.y );
    vec2 C = vec2( a * 0.5, 0.5 );
    // The composite evaluates the contact shadow of every piece below this height.
    bool inShadowBand = uvLow.y < 0.08;
    // Nearest distance of this tile's rows from the floor line, in the shadow's scaling.
    float shadowRows = max( max( PLow.y - 0.03, 0.03 - PHigh.y ), 0.0 ) * 5.0;

    uvec4 mask = uvec4( 0u );
    for( int i = 0; i < 96; ++i )
    {
        // The composite's reach of the piece, computed as it computes it.
        vec4 S0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
        vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
        vec4 S3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );
        float life = texelFetch( s1Tex, ivec2( i, 0 ), 0 ).x;
        float z = S3.x;
        float persp = DCAM / max( DCAM + z, 0.35 );
        vec2 cp = C + ( vec2( S0.x * a, S0.y ) - C ) * persp;
        vec2 vP = vec2( S0.z * a, S0.w ) * persp;
        float spd = length( vP );
        float sz0 = S2.x * persp;
        float ext = sz0 * ( 1.0 + mStretch * spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;

        // Offset from the piece's centre to the nearest point of the tile.
        vec2 near = max( max( PLow - cp, cp - PHigh ), 0.0 );
        // The composite draws a live piece wherever it is not farther than its reach (the
        // square of a negative reach counts as well). Written as "not beyond" so that a NaN
        // keeps the piece, as the composite's tests keep it.
        float reach = abs( ext ) * REACH_SLACK;
        bool drawn = !( dot( near, near ) > reach * reach ) && !( life <= 0.0 );

        // Contact shadow: zero for a dead piece and beyond the cut-off of its Gaussian.
        float hgt = S0.y - 0.03;
        bool shadow = false;
        if( inShadowBand && hgt < 0.2 && !( life < 0.001 ) )
        {
            float fall = ( near.x * near.x + shadowRows * shadowRows ) / max( sz0 * sz0 * 2.0, 0.000001 )
                         + max( hgt, 0.0 ) * 12.0;
            shadow = !( fall >= SHADOW_CUTOFF );
        }

        if( drawn || shadow ) mask[i / 32] |= 1u << uint( i % 32 );
    }
    binMask = mask;
}
)";

// Blends the listed pieces around the effect's picture in premultiplied alpha. Each turn takes the
// lowest set bit and clears it before any `continue`, so the loop ends: 1010 gives piece 1 and
// leaves 1000. Pieces cover each other by index, not by depth; depth only picks the layer, with z
// below -0.05 in front of the picture, and scales the piece, z = 2 halving it. The floor shadow
// comes before the reach test, since it extends past the piece. Emissive light is summed
// separately, so its order does not matter. The last clamp keeps colour within alpha, as
// premultiplied output requires.
const char* const kDebrisCompositeFragmentShader = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform usampler2D binTex;
uniform int useBins;
uniform int tileSize;
uniform ivec2 viewOrigin;
uniform float aspect;
uniform float ptime;
uniform float mLife;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
// Compiled once per shape with DEBRIS_SHAPE defined, the piece loop carries only that shape's
// branch; without it the shape is a uniform and every branch is compiled in.
#ifdef DEBRIS_SHAPE
const int mShape = DEBRIS_SHAPE;
#else
uniform int mShape;
#endif

// About two picture heights from the performer.
const float DCAM = 2.0;
// The key light of the framework's studio lighting.
const vec3 Lk = vec3( -0.4472, 0.6202, 0.6202 );
// Smallest size a piece is divided by.
const float MIN_SIZE = 0.000001;

float h21( vec2 p )
{
    p = fract( p * vec2( 123.34, 456.21 ) );
    p += dot( p, p + 45.32 );
    return fract( p.x * p.y );
}

vec3 unpm( vec4 c, vec3 d )
{
    return c.a > 0.001 ? c.rgb / c.a : d;
}

float satan( float y, float x )
{
    return abs( x ) + abs( y ) < 1e-20 ? 0.0 : atan( y, x );
}

vec4 atlasAt( vec2 tile, vec2 t )
{
    return textureLod( atlasTex, ( tile + t ) / vec2( 12.0, 8.0 ), 0.0 );
}

void main()
{
    vec4 f = texture( fxTex, uv );
    float a = aspect;
    vec2 P = vec2( uv.x * a, uv.y );
    vec2 C = vec2( a * 0.5, 0.5 );
    vec4 front = vec4( 0.0 );
    vec4 back = vec4( 0.0 );
    vec3 glowF = vec3( 0.0 );
    vec3 glowB = vec3( 0.0 );
    float floorShadow = 0.0;
    bool shiny = mShape == 1 || mShape == 3 || mShape == 8;

    // The pieces that can touch this pixel's tile (all 96 without bins), visited in index
    // order so that later pieces cover earlier ones as before.
    uvec4 pieces = uvec4( 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u );
    if( useBins != 0 )
    {
        ivec2 tile = ( ivec2( gl_FragCoord.xy ) - viewOrigin ) / tileSize;
        pieces = texelFetch( binTex, clamp( tile, ivec2( 0 ), textureSize( binTex, 0 ) - 1 ), 0 );
    }

    // Light bounced from the effect around this pixel and up from the floor below it: the same
    // for every piece, so read once for a pixel whose tile lists any piece.
    vec3 env = vec3( 0.0 );
    vec4 floorLight = vec4( 0.0 );
    if( any( notEqual( pieces.xyz, uvec3( 0u ) ) ) )
    {
        vec4 envS = textureLod( fxTex, uv + vec2( 0.05 / a, 0.0 ), 0.0 ) + textureLod( fxTex, uv - vec2( 0.05 / a, 0.0 ), 0.0 )
                    + textureLod( fxTex, uv + vec2( 0.0, 0.05 ), 0.0 ) + textureLod( fxTex, uv - vec2( 0.0, 0.05 ), 0.0 );
        env = unpm( envS * 0.25, vec3( 0.0 ) ) * min( envS.a * 0.25 + 0.15, 1.0 );
        floorLight = textureLod( fxTex, vec2( uv.x, 0.04 ), 0.0 );
    }

    // One loop over all listed pieces: a loop runs its body at least once wherever the
    // renderer steps pixels in lockstep, so one loop costs less than one per word.
    uvec3 pending = pieces.xyz;
    while( true )
    {
        int i;
        if( pending.x != 0u )
        {
            i = findLSB( pending.x );
            pending.x &= pending.x - 1u;
        }
        else if( pending.y != 0u )
        {
            i = 32 + findLSB( pending.y );
            pending.y &= pending.y - 1u;
        }
        else if( pending.z != 0u )
        {
            i = 64 + findLSB( pending.z );
            pending.z &= pending.z - 1u;
        }
        else
            break;
        vec4 S0 = texelFetch( s0Tex, ivec2( i, 0 ), 0 );
        vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
        vec4 S3 = texelFetch( s3Tex, ivec2( i, 0 ), 0 );
        float z = S3.x;
        float persp = DCAM / max( DCAM + z, 0.35 );
        vec2 cp = C + ( vec2( S0.x * a, S0.y ) - C ) * persp;
        vec2 vP = vec2( S0.z * a, S0.w ) * persp;
        float spd = length( vP );
        float sz0 = S2.x * persp;

        float ext = sz0 * ( 1.0 + mStretch * spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;
        vec2 dp0 = P - cp;

        // Contact shadow on the floor line.
        float hgt = S0.y - 0.03;
        if( hgt < 0.2 && uv.y < 0.08 )
        {
            vec2 sp = vec2( P.x - cp.x, ( P.y - 0.03 ) * 5.0 );
            float alive = texelFetch( s1Tex, ivec2( i, 0 ), 0 ).x >= 0.001 ? 1.0 : 0.0;
            floorShadow = max( floorShadow, exp( -dot( sp, sp ) / max( sz0 * sz0 * 2.0, 0.000001 ) )
                                            * exp( -max( hgt, 0.0 ) * 12.0 ) * alive * 0.5 );
        }

        if( dot( dp0, dp0 ) > ext * ext ) continue;
        vec4 S1 = texelFetch( s1Tex, ivec2( i, 0 ), 0 );
        float life = S1.x;
        if( life <= 0.0 ) continue;

        float age = ( 1.0 - life ) * mLife;
        float ph = S2.y;
        float endB = 1.0 - smoothstep( 0.0, 0.5, life );
        float sz = sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB );
        float szDiv = max( sz, MIN_SIZE );

        // Flutter.
        vec2 dp = dp0 - vec2( mFlutA / max( mFlutW, 0.001 ) * sin( mFlutW * age + ph ), 0.0 ) * persp;

        // Motion blur over one frame of shutter; droplets and sparks stretch instead.
        float blurLen = spd * lastDt * 0.5 / max( sz, 0.0001 );
        if( spd > 0.0001 && mShape != 3 && mShape != 6 )
        {
            vec2 e = vP / spd;
            dp -= e * dot( dp, e ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
        }

        // Pixel grid: the piece snaps to a grid of its own size.
        if( mQuant > 0.5 )
        {
            float q = max( sz, 0.004 );
            dp = P - ( floor( cp / q ) + 0.5 ) * q;
        }

        // Orientation; foreshortened when seen edge-on, leaves stay mostly face-on.
        float ang = S1.z + ( mFlutW > 0.0 ? 0.7 * sin( mFlutW * age + ph * 1.3 ) : 0.0 );
        float tilt = S3.z + ( mFlutW > 0.0 ? 0.9 * sin( mFlutW * 0.7 * age + ph ) : 0.0 );
        float ct = cos( tilt );
        float fore = max( abs( ct ), mShape == 2 ? 0.38 : 0.2 );
        float ca = cos( ang );
        float sa = sin( ang );
        vec2 l = vec2( ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y ) / szDiv;
        vec2 lf = vec2( l.x / fore, l.y );

        vec3 n = normalize( vec3( ca * sin( tilt ), sa * sin( tilt ), ct ) );
        float dif = abs( dot( n, Lk ) );
        float backside = ct < 0.0 ? 0.62 : 1.0;

        vec2 tile = vec2( float( i % 12 ), float( i / 12 ) );
        vec2 tuv = clamp( lf * 0.5 + 0.5, 0.02, 0.98 );
        float thick = 0.0;
        float emissive = 0.0;
        float m = 0.0;
        vec4 c = vec4( 0.0 );

        if( mShape == 0 )
        {
            // Fragment: a jagged outline.
            float th = satan( lf.y, lf.x );
            float rr = 0.72 + 0.14 * sin( th * 3.0 + ph ) + 0.08 * sin( th * 5.0 + ph * 1.7 );
            float r = length( lf );
            m = 1.0 - smoothstep( rr - 0.06, rr, r );
            thick = smoothstep( rr - 0.12 - ( 1.0 - fore ) * 0.25, rr - 0.04, r ) * 0.35;
            c = atlasAt( tile, tuv );
        }
        else if( mShape == 1 )
        {
            // Polygon of 3, 4 or 5 sides; the cut edge catches light.
            float nn = 3.0 + floor( fract( ph * 0.37 ) * 3.0 );
            float th = satan( lf.y, lf.x ) + ph;
            float rp = cos( 3.14159 / nn ) / cos( mod( th, 6.28318 / nn ) - 3.14159 / nn );
            float r = length( lf );
            m = 1.0 - smoothstep( 0.82 * rp - 0.03, 0.82 * rp, r );
            thick = smoothstep( 0.82 * rp - 0.1 - ( 1.0 - fore ) * 0.35, 0.82 * rp - 0.02, r );
            c = atlasAt( tile, tuv );
            c.rgb += 0.3 * thick * c.a;
        }
        else if( mShape == 2 )
        {
            // Leaf with a midrib.
            float w = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
            m = ( 1.0 - smoothstep( w - 0.05, w, abs( lf.x ) ) ) * ( abs( lf.y ) <= 1.0 ? 1.0 : 0.0 );
            thick = smoothstep( w - 0.1, w - 0.02, abs( lf.x ) ) * 0.25;
            c = atlasAt( tile, tuv );
            c.rgb *= 0.85 + 0.3 * smoothstep( -0.4, 0.4, lf.x );
            c.rgb += vec3( 0.12, 0.14, 0.05 ) * exp( -lf.x * lf.x * 90.0 ) * c.a;
        }
        else if( mShape == 3 )
        {
            // Droplet: clear body, bright rim reflecting the room.
            vec2 e = spd > 0.0001 ? vP / spd : vec2( 0.0, -1.0 );
            vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / szDiv;
            q.x /= 1.0 + mStretch * spd * 8.0 + blurLen;
            float r = length( q );
            m = 1.0 - smoothstep( 0.85, 1.0, r );
            c = atlasAt( tile, vec2( 0.5 ) );
            vec3 body = unpm( c, vec3( 0.6 ) );
            vec3 nd = vec3( q * 0.9, sqrt( max( 1.0 - dot( q, q ) * 0.81, 0.0 ) ) );
            float rim = 1.0 - nd.z;
            float fr = rim * rim * rim;
            vec3 col = mix( body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr );
            col += pow( max( dot( reflect( -Lk, nd ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 50.0 ) * 1.6;
            c = vec4( col, 0.85 + 0.15 * fr );
            n = nd;
            dif = 1.0;
            backside = 1.0;
        }
        else if( mShape == 4 )
        {
            // Gas cloud: three soft lobes rolling around each other.
            float rot = age * ( 0.6 + 0.4 * fract( ph ) );
            vec2 o1 = vec2( cos( ph + rot ), sin( ph + rot ) ) * 0.45;
            vec2 o2 = vec2( cos( ph * 1.7 - rot ), sin( ph * 1.7 - rot ) ) * 0.4;
            float r = length( l );
            m = ( exp( -r * r * 2.2 ) + 0.7 * exp( -dot( l - o1, l - o1 ) * 3.0 ) + 0.6 * exp( -dot( l - o2, l - o2 ) * 3.5 ) ) * 0.32;
            c = atlasAt( tile, clamp( l * 0.15 + 0.5, 0.02, 0.98 ) );
            c = vec4( unpm( c, vec3( 0.5 ) ), 1.0 );
            emissive = mAdditive;
        }
        else if( mShape == 5 )
        {
            // Light: a dot with a four-ray star.
            float r = length( l );
            float tw = 0.55 + 0.45 * sin( ptime * ( 14.0 + 10.0 * fract( ph ) ) + ph * 5.0 );
            m = ( exp( -r * r * 14.0 ) + ( exp( -abs( l.x ) * 22.0 ) * exp( -l.y * l.y * 1.5 )
                                           + exp( -abs( l.y ) * 22.0 ) * exp( -l.x * l.x * 1.5 ) ) * 0.5 )
                * mix( 1.0, tw, mTwinkle );
            c = atlasAt( tile, vec2( 0.5 ) );
            c = vec4( mix( unpm( c, vec3( 1.0 ) ), vec3( 1.0 ), 0.35 ) * 1.6, 1.0 );
            emissive = 1.0;
        }
        else if( mShape == 6 )
        {
            // Spark: a streak trailing behind its head, white, then orange, then red as it cools.
            vec2 e = spd > 0.0001 ? vP / spd : vec2( 0.0, 1.0 );
            vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / szDiv;
            float len = 1.0 + mStretch * spd * 14.0 + blurLen;
            float along = clamp( q.x / len, -1.0, 0.3 );
            m = exp( -q.y * q.y * 6.0 ) * smoothstep( -1.0, -0.2, along ) * ( 1.0 - smoothstep( 0.0, 0.3, q.x / len ) );
            m *= mix( 1.0, 0.7 + 0.3 * sin( ptime * 30.0 + ph * 7.0 ), mTwinkle );
            c = atlasAt( tile, vec2( 0.5 ) );
            float cool = smoothstep( 0.0, 1.0, age / max( mLife, 0.001 ) );
            c = vec4( mix( mix( unpm( c, vec3( 1.0, 0.7, 0.3 ) ), vec3( 1.0, 0.95, 0.8 ), 0.4 ) * 1.8,
                           vec3( 1.0, 0.35, 0.08 ), cool * 0.6 ), 1.0 );
            emissive = 1.0;
        }
        else if( mShape == 7 )
        {
            // Grain.
            m = 1.0 - smoothstep( 0.7, 1.0, length( l ) );
            c = atlasAt( tile, vec2( 0.5 ) );
            c = vec4( unpm( c, vec3( 0.7 ) ) * ( 0.8 + 0.4 * h21( vec2( float( i ), 3.0 ) ) ), 1.0 );
        }
        else
        {
            // Digital square, left out of about 18 % of the redraws, 15 times a second.
            if( h21( vec2( float( i ), floor( ptime * 15.0 ) ) ) < 0.18 ) continue;
            vec2 lq = dp / szDiv;
            float edge = max( abs( lq.x ), abs( lq.y ) );
            m = edge <= 0.7 ? 1.0 : 0.0;
            thick = edge >= 0.55 ? 0.4 : 0.0;
            c = atlasAt( tile, clamp( lq * 0.5 + 0.5, 0.02, 0.98 ) );
        }

        // Lighting; the side is in shade.
        if( emissive < 0.5 && mShape != 3 )
        {
            vec3 alb = unpm( c, vec3( 0.5 ) );
            float nearFloor = exp( -max( S0.y - 0.03, 0.0 ) * 10.0 );
            vec3 floorBounce = unpm( floorLight, env ) * 0.25 * nearFloor;
            vec3 col = alb * ( 0.34 + 0.8 * dif ) * backside + env * alb * 0.45 + floorBounce * alb;
            col = mix( col, col * 0.55, thick );
            if( shiny ) col += pow( max( dot( reflect( -Lk, n ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 40.0 ) * 0.8;
            c = vec4( min( col, vec3( 1.0 ) ) * c.a, c.a );
        }

        // Each piece a little brighter or darker.
        c.rgb *= 0.72 + 0.56 * fract( ph * 3.17 );

        // Gas keeps its mass as it grows; lights get a halo.
        if( mShape == 4 )
        {
            float grow = 1.0 + mExpand * ( 1.0 - life );
            m /= grow * grow;
        }
        if( mShape == 5 ) m += 0.18 / ( 1.0 + dot( l, l ) * 10.0 );

        // End of life: the edges soften into a blur while the piece fades.
        float rb = length( lf );
        float blob = exp( -rb * rb * 1.6 ) * 0.85;
        m = mix( m, min( m, blob ) + blob * 0.35, endB ) * ( 1.0 - 0.85 * endB );

        // Depth: far pieces hazier and dimmer.
        float dof = clamp( abs( z ) * 0.35, 0.0, 0.6 );
        m *= 1.0 - dof * 0.35;
        if( z > 0.0 ) c.rgb *= 1.0 - clamp( z * 0.18, 0.0, 0.45 );
        m *= smoothstep( 0.0, 0.3, life ) / ( 1.0 + blurLen * 0.3 );
        if( m <= 0.001 ) continue;

        // Flying at the viewer, a piece passes in front of the body.
        bool inFront = z < -0.05;
        if( emissive > 0.0 )
        {
            if( inFront )
                glowF += c.rgb * m * emissive;
            else
                glowB += c.rgb * m * emissive;
            c *= 1.0 - emissive;
        }
        c *= m;
        if( inFront )
            front = c + front * ( 1.0 - c.a );
        else
            back = c + back * ( 1.0 - c.a );
    }

    vec4 gB = vec4( glowB, clamp( max( glowB.r, max( glowB.g, glowB.b ) ), 0.0, 1.0 ) );
    vec4 gF = vec4( glowF, clamp( max( glowF.r, max( glowF.g, glowF.b ) ), 0.0, 1.0 ) );
    vec4 behind = back + gB * ( 1.0 - back.a );
    // The contact shadow darkens only what shows through.
    behind = behind + vec4( 0.0, 0.0, 0.0, floorShadow ) * ( 1.0 - behind.a );
    // The effect's picture covers the pieces behind it.
    vec4 res = f + behind * ( 1.0 - f.a );
    vec4 infront = front + gF * ( 1.0 - front.a );
    vec4 o = infront + res * ( 1.0 - infront.a );
    o.a = clamp( o.a, 0.0, 1.0 );
    fragColor = vec4( clamp( o.rgb, vec3( 0.0 ), vec3( o.a ) ), o.a );
}
)";

}  // namespace vyrfx
