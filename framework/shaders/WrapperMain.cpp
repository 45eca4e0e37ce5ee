/*
 * Supplies the GLSL main() that brackets the effect. It sets the coordinates, shifts them by the
 * body's inertia, runs fxMainVyr, then applies 3D and the motion reveal to fragColor in that
 * order, so still areas fade back to the plain input rather than to a 3D version of it.
 */
#include "framework/shaders/WrapperMain.h"

namespace vyrfx {

// The nine taps weigh 2 + 8 = 10, hence the division by 10. The limit keeps direction: a
// displacement of length 0.05 is scaled by 0.4 to 0.02. The fade uses the length from before the
// limit, giving zero shift up to 0.0015 and full shift from 0.005.
const char* const kWrapperMain = R"(
// ---- framework entry point: inertia, effect, studio 3D, motion reveal
void main()
{
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;

#if FX_GENERIC_INERTIA
    // The effect rides the body with lag and overshoot; the displacement is low-passed so the
    // body moves as one piece, limited to 0.02 and faded out near rest (no micro-jitter).
    if (Inertia > 0.0) {
        vec2 Dm;
        if (fxInertiaPre > 0.5) {
            Dm = texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg;
        } else {
            // Nine taps on a golden-angle spiral, the centre weighted twice.
            Dm = 2.0 * inertiaD(uv0);
            for (int k = 1; k < 9; ++k) {
                float an = 2.39996 * float(k);
                float rr = 0.04 * sqrt(float(k) / 8.0);
                vec2 o = vec2(cos(an) * rr * resolution.y / resolution.x, sin(an) * rr);
                Dm += inertiaD(uv0 + o);
            }
            Dm /= 10.0;
        }
        float dl = length(Dm);
        if (dl > 0.02) Dm *= 0.02 / dl;
        Dm *= smoothstep(0.0015, 0.005, dl);
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif

    fxMainVyr();

#if FX_MAKE_3D
    if (Studio_3D > 0.001) {
        fragColor = make3DPM(fragColor, uv0, 0.9 * Studio_3D, 0.6 * Studio_3D, 0.7 * Studio_3D);
    }
#endif

#if FX_MOTION_REVEAL
    // Moving parts keep the effect; still parts return towards the input picture. The reveal
    // field is laid out like the input texture, so it is read at i_uv.
    if (Motion_Mode > 0.5 && Motion > 0.001) {
        float mv = smoothstep(0.02, 0.5, texture(revealField, i_uv).r);
        fragColor = mix(srcPM(uv0), fragColor, mix(1.0, mv, Motion));
    }
#endif

    // The brand-kit screen would follow here with FX_BRAND 1; this plug-in never binds the
    // brand kit, so the library carries no brand functions and the step is left out.
}
)";

}  // namespace vyrfx
