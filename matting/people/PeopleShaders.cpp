#include "matting/people/PeopleShaders.h"

#include "matting/FrameSamplingGlsl.h"

namespace matting {

// The network's answer `result` (a probability tensor, top row first) for the frame's part
// `view` (left, bottom, width, height in frame units), written over the evidence where the view
// lies; the evidence elsewhere is kept (the fragments outside are discarded).
const char* const kViewEvidenceFragment = R"(#version 410 core
uniform sampler2D result;
uniform vec4 view;
in vec2 uv;
out vec4 fragColor;
void main()
{
    vec2 q = (uv - view.xy) / view.zw;
    if (any(lessThan(q, vec2(0.0))) || any(greaterThan(q, vec2(1.0)))) discard;
    fragColor = vec4(texture(result, vec2(q.x, 1.0 - q.y)).r, 0.0, 0.0, 1.0);
}
)";

// What the processor reads back to find and follow people: red the network's evidence (each
// place's latest answer, whatever view gave it), green the learnt background's person
// probability where it is trusted (`backgroundTrust` 1: a still camera whose model has settled),
// blue the frame's brightness (to see the camera move), alpha the scan's own evidence (the
// latest answer of a whole-frame or scan-tile view there), which a crop's answer must agree
// with before its person counts.
const char* const kCandidateFieldFragment = "#version 410 core\n" VYR_FRAME_SAMPLING R"(
uniform sampler2D evidence;
uniform sampler2D scanEvidence;
uniform sampler2D background;
uniform float backgroundTrust;
in vec2 uv;
out vec4 fragColor;
void main()
{
    float network = texture(evidence, uv).r;
    float learnt = backgroundTrust * texture(background, uv).r;
    fragColor = vec4(network, learnt, luma(frameColour(uv)), texture(scanEvidence, uv).r);
}
)";

// The frame's person probability from the kept answers: slot i holds the network's answer for
// the view `slotView[i]` (left, bottom, width, height), moved since by `slotShift[i]` with the
// person it follows; the largest answer at each point counts.
// On a still camera whose learnt background has settled (`backgroundTrust` 1), the crops say
// where people are and the background says what of the picture they are now: inside the crops,
// the background's person probability counts, and of the network's answers only those read this
// frame (`slotFresh`), since a walker moves a good part of their width in the frames an answer
// waits for its next read. That keeps a person the background's shadow test would drop, and
// leaves out the background's specks and flutter away from people. On a moving camera, or
// before the background settles, every kept answer counts, moved with its person, but only on
// its own people, `slotPeople[i]` (left, bottom, right, top, moved with it too): what the
// zoomed-in network answers beside them (a chimney, a sign) would be carried along the pan.
// Green is how far this frame's answer can be trusted at once (0 to 1), which the gather uses
// to follow it or to keep the previous matte: full where an answer read this frame covers the
// point, or where no person is followed at all. Inside crops whose answers are all older, on a
// still camera the background speaks, and only as far as it sees a person (its "no person"
// misses the people its shadow test drops, and those it learnt standing still, whom the crop's
// last answer found): from half where a crop's person has moved since (a shift of 0.02 of its
// crop or more), from nothing where they all stand still, so that the matte holds them; on a
// moving camera, where the moved older answers speak, half.
const char* const kCropMergeFragment = R"(#version 410 core
uniform sampler2D slots[9];
uniform vec4 slotView[9];
uniform vec2 slotShift[9];
uniform vec4 slotPeople[9];
uniform bool slotFresh[9];
uniform int slotCount;
uniform sampler2D background;
uniform float backgroundTrust;
in vec2 uv;
out vec4 fragColor;
void main()
{
    float person = 0.0;
    bool inside = false, freshInside = false, movingInside = false;
    for (int i = 0; i < 9; ++i) {
        if (i >= slotCount) break;
        vec2 p = uv - slotShift[i];
        vec2 q = (p - slotView[i].xy) / slotView[i].zw;
        if (any(lessThan(q, vec2(0.0))) || any(greaterThan(q, vec2(1.0)))) continue;
        if (backgroundTrust < 0.5 && (any(lessThan(p, slotPeople[i].xy)) || any(greaterThan(p, slotPeople[i].zw)))) continue;
        inside = true;
        freshInside = freshInside || slotFresh[i];
        movingInside = movingInside || length(slotShift[i] / slotView[i].zw) >= 0.02;
        if (slotFresh[i] || backgroundTrust < 0.5) person = max(person, texture(slots[i], vec2(q.x, 1.0 - q.y)).r);
    }
    float learnt = backgroundTrust * texture(background, uv).r;
    if (inside) person = max(person, learnt);
    float trust = 1.0;
    if (inside && !freshInside) trust = backgroundTrust < 0.5 ? 0.5 : mix(movingInside ? 0.5 : 0.0, 1.0, smoothstep(0.5, 0.9, learnt));
    fragColor = vec4(person, trust, 0.0, 1.0);
}
)";

}  // namespace matting
