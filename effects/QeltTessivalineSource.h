// GLSL source of the crowd effect, assembled by the framework into the main program: the
// family helpers (SETUP, finish and the shared functions of the Qelt effects), the tracked
// people from the blob tracker, and the effect's main: pastel normal-map bodies, face and
// object boxes with label tags, stick-figure skeletons, the real picture inside shown boxes,
// the chosen background and the final mix.
#pragma once

// Shades one pixel from the picture, its mask and the per-person data. main visits the people in
// reach by clearing the lowest set bit of a mask: 5 (binary 101) gives person 0, then 2. Each
// visit slips its premultiplied outlines, tags and bones beneath those already in lines, so older
// tracks stay on top, and may set showReal, which swaps the stylised body for the picture. The
// body then goes over the background, and lines over both. Joint numbers, bone pairs and texel
// positions are literals that must change together with CrowdPoseGeometry.h: joint 8 is texel 7,
// .xy. MAXB must equal kCrowdReachSlots.
inline const char* const kQeltTessivalineSource = R"(

// ---------------------------------------------------------------- Qelt helpers
// Declares, at the start of a function: uv (picture 0..1), P (aspect space), tx (one pixel in
// uv), s4 (input, premultiplied), a (its coverage), s (its straight colour) and L (its luma).
// One line: GLSL 4.10 has no line continuation.
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP(uv); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM(uv); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3(0.0); float L = luma(s);

float LU(vec2 p) { return luma(srcRGB(p)); }
vec3 S(vec2 p) { return srcRGB(p); }
float tick(float r) { return floor(time * r); }
float grain(float amt) { return (hash21(gl_FragCoord.xy + fract(time * 13.7) * 97.0) - 0.5) * amt; }

vec3 rgb2hsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.b, c.g, K.w, K.z), vec4(c.g, c.b, K.x, K.y), step(c.b, c.g));
    vec4 q = mix(vec4(p.x, p.y, p.w, c.r), vec4(c.r, p.y, p.z, p.x), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 hsv2rgb(vec3 c) {
    vec3 p = abs(fract(c.x + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

vec3 hueRGB(float h, float sat) { return hsv2rgb(vec3(fract(h), sat, 1.0)); }

float contrastF(float v, float c) { return clamp((v - 0.5) * (1.0 + 2.0 * c) + 0.5, 0.0, 1.0); }

// Sobel gradient length of the picture's luma, taps r pixels apart.
float edgeMag(vec2 uv, float r) {
    vec2 o = r / resolution;
    float tl = LU(uv + vec2(-o.x, o.y)), tc = LU(uv + vec2(0.0, o.y)), tr = LU(uv + vec2(o.x, o.y));
    float ml = LU(uv + vec2(-o.x, 0.0)), mr = LU(uv + vec2(o.x, 0.0));
    float bl = LU(uv + vec2(-o.x, -o.y)), bc = LU(uv + vec2(0.0, -o.y)), br = LU(uv + vec2(o.x, -o.y));
    float gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
    float gy = (tl + 2.0 * tc + tr) - (bl + 2.0 * bc + br);
    return length(vec2(gx, gy));
}

// Soft blur of radius r pixels: the centre and eight directions at two distances.
vec3 blurR(vec2 uv, float r) {
    vec3 sum = S(uv) * 2.0;
    for (int i = 0; i < 8; i++) {
        float ang = float(i) * 0.785398 + 0.39;
        vec2 d = vec2(cos(ang), sin(ang)) / resolution;
        sum += S(uv + d * r) + S(uv + d * r * 0.5) * 1.5;
    }
    return sum / 22.0;
}

// Distances to the nearest and second-nearest Voronoi feature points.
vec2 vor(vec2 q) {
    vec2 id = floor(q);
    float d1 = 9.0, d2 = 9.0;
    for (int oy = -1; oy <= 1; oy++) {
        for (int ox = -1; ox <= 1; ox++) {
            vec2 cell = id + vec2(float(ox), float(oy));
            float d = length(q - (cell + hash22(cell)));
            if (d < d1) {
                d2 = d1;
                d1 = d;
            } else if (d < d2) {
                d2 = d;
            }
        }
    }
    return vec2(d1, d2);
}

// The effect's output: its colour (with the shared volume light) mixed with the picture by
// Mix, premultiplied and guarded; o is the input read at uv.
vec4 finishWithInput(vec3 col, float alpha, vec2 uv, vec4 o) {
    vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3(0.0);
    vec3 c = mix(orig, clamp(vol3D(clamp(col, 0.0, 1.0), uv, Volume_3D), 0.0, 1.0), Mix);
    float aa = mix(o.a, clamp(alpha, 0.0, 1.0), Mix);
    return safePM(vec4(c * aa, aa));
}
vec4 finish(vec3 col, float alpha, vec2 uv) { return finishWithInput(col, alpha, uv, srcPM(uv)); }
// ---------------------------------------------------------------- end Qelt helpers

// Tracked people, oldest first: box (x0, y0, x1, y1) in picture uv and (alpha, id, area, age).
#define MAXB 16
uniform vec4 blobBox[MAXB];
uniform vec4 blobInfo[MAXB];
uniform int blobCount;

// With "Pose" at "Network": per person (row i, in upload order) the overlays fitted to their
// body landmarks, in P space, worked out on the processor (CrowdPoseGeometry.h). Texel 0:
// (posed, bones seen, joints seen, face) with the masks as whole numbers; 1: face box centre
// and half-size; 2: the visible joints' bounds; 3 + j / 2: joint j (.xy for even j, .zw odd).
uniform sampler2D blobPose;
#define POSE_HAND_L 7
#define POSE_HAND_R 8
#define POSE_FOOT_L 13
#define POSE_FOOT_R 14

vec2 poseJoint(int i, int j) {
    vec4 t = texelFetch(blobPose, ivec2(3 + j / 2, i), 0);
    return (j & 1) == 0 ? t.xy : t.zw;
}

bool jointSeen(uint joints, int j) { return (joints & (1u << uint(j))) != 0u; }

// Distance from p to the segment a-b.
float segD2(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float t = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-8), 0.0, 1.0);
    return length(pa - ba * t);
}

// Pastel normal-map colour: the wide-blurred mask inflates the body, the picture's luma adds
// fine folds; flat areas come out lavender, slopes lilac, mint and pink.
vec3 normalShade(vec2 uv) {
    vec2 e = 2.0 / resolution;
    float hx = (field(uv + vec2(3.0 * e.x, 0.0)).b - field(uv - vec2(3.0 * e.x, 0.0)).b) * 2.2
             + (LU(uv + vec2(e.x, 0.0)) - LU(uv - vec2(e.x, 0.0))) * Bump;
    float hy = (field(uv + vec2(0.0, 3.0 * e.y)).b - field(uv - vec2(0.0, 3.0 * e.y)).b) * 2.2
             + (LU(uv + vec2(0.0, e.y)) - LU(uv - vec2(0.0, e.y))) * Bump;
    vec3 n = normalize(vec3(-6.0 * hx, -6.0 * hy, 1.0));
    vec3 c = n * 0.5 + 0.5;
    c = vec3(c.x + 0.1, c.y * 0.95, c.z * 0.8 + 0.15);
    c = mix(vec3(luma(c)), c, 0.85) * 0.9 + 0.12;
    vec3 l = normalize(vec3(0.4, 0.6, 1.0));
    float sp = pow(max(reflect(-l, n).z, 0.0), 24.0);
    return clamp(c + sp * Shine * 0.5, 0.0, 1.0);
}

// With 1, the loop over the tracked people visits at each pixel only those whose drawing can
// reach it; with 0 it visits everyone (the tests compare the two pictures).
#define QELT_TRACK_REACH 1
// Pixels allowed beyond a shape for its anti-aliased fade (see trackReaches).
#define QELT_REACH_MARGIN 3.0

// Whether P lies in the box lo..hi widened by `side` on either side, raised by `top`, and
// grown all round by the margin of QELT_REACH_MARGIN pixels.
bool inReach(vec2 P, vec2 lo, vec2 hi, float side, float top, float px) {
    float margin = QELT_REACH_MARGIN * px;
    return P.x >= min(lo.x, hi.x) - side - margin && P.x <= max(lo.x, hi.x) + side + margin &&
           P.y >= lo.y - margin && P.y <= hi.y + top + margin;
}

// Per person, the rectangle in P space outside which nothing the person draws shows, before
// the fades' margin: the person's box widened by as much as a face or object box can stick out
// sideways and raised for the tags (empty for a box that draws nothing). Worked out once a
// frame on the processor from the same boxes and the overlay switches.
uniform vec4 blobReach[MAXB];

// Whether anything person i draws can be non-zero at P: inside the reach rectangle grown by
// the margin. Outlines fade out within 1.3 pixels and bones within 1.8 pixels of their shapes;
// the margin of three pixels covers both and the rounding of the drawing's own arithmetic.
bool trackReaches(vec2 P, int i, float px) {
    vec4 r = blobReach[i];
    float margin = QELT_REACH_MARGIN * px;
    return P.x >= r.x - margin && P.x <= r.z + margin && P.y >= r.y - margin && P.y <= r.w + margin;
}

// One bit for each person, in upload order, whose drawing can reach P (with the reach compiled
// out, everyone's). Worked out once per pixel, so the loop over people below visits only these.
uint tracksReaching(vec2 P, float px) {
    uint near = 0u;
    for (int j = 0; j < 16; j++) {
        if (j >= blobCount) break;
#if QELT_TRACK_REACH
        if (trackReaches(P, j, px)) near |= 1u << uint(j);
#else
        near |= 1u << uint(j);
#endif
    }
    return near;
}

void main()
{
    SETUP
    float px = PX();
    // The input at uv is read once, by SETUP, for the colour, the mask, the background and
    // the finish.
    float m = maskOfInput(s4);
    vec3 nc = normalShade(uv);

    vec3 body = mix(s, nc * (0.75 + 0.35 * L), Normal);
    vec3 col = body;
    float showReal = 0.0;
    vec4 lines = vec4(0.0);

    // The people whose drawing can reach this pixel, lowest bit (oldest track) first. Tested
    // after each person's work: where neighbouring pixels run in lock-step (llvmpipe), a loop
    // tested first would run the work once more, for nobody, before it ends.
    uint near = tracksReaching(P, px);
    if (near != 0u) do {
        int i = findLSB(near);
        near &= near - 1u;
        if (i >= blobCount) break;
        vec2 lo = toP(blobBox[i].xy);
        vec2 hi = toP(blobBox[i].zw);
        vec2 sz = hi - lo;
        if (sz.y < 0.04) continue;
        vec3 h = hash32(vec2(blobInfo[i].y, 2.0));

        vec2 fh = vec2(1.0, 1.15) * clamp(0.16 * sz.x, 0.05 * sz.y, 0.12 * sz.y);
        vec2 fc = vec2(lo.x + sz.x * (0.5 + 0.15 * (h.x - 0.5)), hi.y - 1.25 * fh.y);
        vec2 oh1 = vec2(0.05 * sz.y, 0.035 * sz.y);
        vec2 oc1 = vec2(lo.x + sz.x * (0.3 + 0.4 * h.y), lo.y + 0.04 * sz.y);
        vec2 oh2 = vec2(0.06 * sz.y, 0.07 * sz.y);
        vec2 oc2 = vec2(lo.x + sz.x * (0.15 + 0.7 * h.z), lo.y + 0.45 * sz.y);

        // Fitted to the landmarks where they are seen: the face box around the face, object
        // box 1 around a foot and 2 around a hand, the side by the same numbers that place them
        // on the box; elsewhere as on the box.
        vec4 pose = vec4(0.0);
        if (Pose >= 0.5) pose = texelFetch(blobPose, ivec2(0, i), 0);
        bool posed = pose.x > 0.5;
        if (posed) {
            if (pose.w > 0.5) {
                vec4 face = texelFetch(blobPose, ivec2(1, i), 0);
                fc = face.xy;
                fh = face.zw;
            }
            uint joints = uint(pose.z + 0.5);
            int foot = h.y >= 0.5 ? POSE_FOOT_R : POSE_FOOT_L;
            if (jointSeen(joints, foot)) oc1 = poseJoint(i, foot);
            int hand = h.z >= 0.5 ? POSE_HAND_R : POSE_HAND_L;
            if (jointSeen(joints, hand)) oc2 = poseJoint(i, hand);
        }

        for (int b = 0; b < 3; b++) {
            vec2 c = b == 0 ? fc : (b == 1 ? oc1 : oc2);
            vec2 hs = b == 0 ? fh : (b == 1 ? oh1 : oh2);
            float on = Boxes;
            if (b > 0) on = fract(7.0 * h.x + 0.31 * float(b)) >= 0.35 + 0.3 * float(b) ? Object_Boxes : 0.0;
            if (on < 0.5) continue;

            vec2 d = abs(P - c) - hs;
            if (max(d.x, d.y) < 0.0) showReal = 1.0;

            float edge = 1.0 - smoothstep(0.0, 1.3 * px, abs(max(d.x, d.y)));
            vec3 bc = b == 0 ? vec3(0.25, 0.9, 1.0) : vec3(1.0, 0.45, 0.85);
            lines = over(lines, outPM(bc, edge));

            vec2 tg = P - vec2(c.x - hs.x, c.y + hs.y);
            if (Labels > 0.5 && tg.x > 0.0 && tg.x < 0.9 * hs.x && tg.y > 0.0 && tg.y < 0.012) {
                float txt = (hash21(floor(tg / (2.0 * px)) + float(i)) >= 0.5 && tg.y >= 0.003 && tg.y <= 0.009
                             && tg.x >= 0.004) ? 1.0 : 0.0;
                lines = over(lines, outPM(mix(bc, vec3(0.05), txt), 1.0));
            }
        }

        // Every joint lies inside the person's box, so bones fade out within 1.8 pixels of it.
        bool skeletonDrawn = Skeleton > 0.0 && h.z < Skeleton;
        // A posed skeleton's joints all lie inside their bounds (texel 2).
        vec4 poseBounds = posed ? texelFetch(blobPose, ivec2(2, i), 0) : vec4(0.0);
#if QELT_TRACK_REACH
        skeletonDrawn = skeletonDrawn && (posed ? inReach(P, poseBounds.xy, poseBounds.zw, 0.0, 0.0, px)
                                                : inReach(P, lo, hi, 0.0, 0.0, px));
#endif
        // Between the landmarks: the bones whose both ends are seen.
        if (skeletonDrawn && posed) {
            uint bones = uint(pose.y + 0.5);
            vec2 joint[15];
            for (int t = 0; t < 8; t++) {
                vec4 pair = texelFetch(blobPose, ivec2(3 + t, i), 0);
                joint[2 * t] = pair.xy;
                if (t < 7) joint[2 * t + 1] = pair.zw;
            }
            const int boneA[12] = int[12](0, 1, 3, 3, 5, 4, 6, 9, 9, 11, 10, 12);
            const int boneB[12] = int[12](1, 2, 4, 5, 7, 6, 8, 10, 11, 13, 12, 14);
            float dd = 1e9;
            for (int k = 0; k < 12; k++)
                if ((bones & (1u << uint(k))) != 0u) dd = min(dd, segD2(P, joint[boneA[k]], joint[boneB[k]]));
            lines = over(lines, outPM(vec3(1.0), (1.0 - smoothstep(0.6 * px, 1.8 * px, dd)) * 0.9));
        }
        // A bound the compiler cannot unroll, so a pixel that skips the skeleton leaves the loop
        // after one bone where neighbouring pixels run in lock-step.
        int boneCount = skeletonDrawn ? 12 : 1;
        if (skeletonDrawn && !posed) {
            float cx = lo.x + 0.5 * sz.x;
            vec2 head = fc - vec2(0.0, 1.2 * fh.y);
            vec2 neck = vec2(cx, hi.y - 0.2 * sz.y);
            vec2 hip = vec2(cx, lo.y + 0.5 * sz.y);
            vec2 shL = neck + vec2(-0.22 * sz.x, -0.02 * sz.y);
            vec2 shR = neck + vec2(0.22 * sz.x, -0.02 * sz.y);
            vec2 haL = vec2(lo.x + 0.1 * sz.x, lo.y + sz.y * (0.45 + 0.1 * h.y));
            vec2 haR = vec2(hi.x - 0.1 * sz.x, lo.y + sz.y * (0.5 - 0.1 * h.x));
            vec2 elL = (shL + haL) * 0.5 + vec2(-0.06 * sz.x, 0.0);
            vec2 elR = (shR + haR) * 0.5 + vec2(0.06 * sz.x, 0.0);
            vec2 hpL = hip + vec2(-0.12 * sz.x, 0.0);
            vec2 hpR = hip + vec2(0.12 * sz.x, 0.0);
            vec2 knL = vec2(cx - 0.15 * sz.x, lo.y + 0.25 * sz.y);
            vec2 knR = vec2(cx + 0.15 * sz.x, lo.y + 0.26 * sz.y);
            vec2 ftL = vec2(cx - 0.18 * sz.x, lo.y + 0.03 * sz.y);
            vec2 ftR = vec2(cx + 0.18 * sz.x, lo.y + 0.03 * sz.y);

            // The twelve bones as pairs of ends.
            vec2 ends[24] = vec2[24](head, neck, neck, hip, shL, shR, shL, elL, elL, haL, shR, elR, elR, haR,
                                     hpL, hpR, hpL, knL, knL, ftL, hpR, knR, knR, ftR);
            float dd = segD2(P, ends[0], ends[1]);
            for (int k = 1; k < boneCount; k++) dd = min(dd, segD2(P, ends[2 * k], ends[2 * k + 1]));
            lines = over(lines, outPM(vec3(1.0), (1.0 - smoothstep(0.6 * px, 1.8 * px, dd)) * 0.9));
        }
    } while (near != 0u);

    col = mix(col, s, showReal);

    int bgMode = int(Background + 0.5);
    vec4 background = vec4(0.0);
    if (bgMode == 1) background = vec4(0.95, 0.95, 0.96, 1.0);
    else if (bgMode == 2) background = s4;

    vec4 res = over(outPM(col, m * a), background);
    res = over(lines, res);
    vec3 straight = res.a > 1e-4 ? clamp(res.rgb / res.a, 0.0, 1.0) : vec3(0.0);
    fragColor = finishWithInput(straight, res.a, uv, s4);
}
)";
