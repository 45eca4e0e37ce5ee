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
// the background's person probability counts, and the network's answers count only near (within
// 0.02 of the frame's width and 0.035 of its height) what the scan or the background (above 0.25)
// sees of a person. The scan sees one (above 0.3) in the latest answer of its views there
// (`scanEvidence`) or in the latest of its tiles' answers of this walk of the scan or the one
// before (`tileEvidence`, `earlierTileEvidence`): the whole frame, or one tile, can miss a person
// a quarter of the frame tall whom the tiles saw a moment ago. A crop, zoomed in on its person,
// also answers for the tripod or the sign beside them, which neither the scan nor the background
// confirms. Of those answers, the ones read this frame (`slotFresh`) count everywhere. An older
// one moves with each of its people where that person is now (`memberPlace`, their box widened;
// `memberShift`: how far their part moved, and in z 0 for somebody standing still in the scene),
// so that a walker passing someone who stands does not carry that person's part away; elsewhere
// it moves with its lead (`slotShift`). It counts where the background sees a person at the
// point, and, where its person has not moved since (by less than a tenth of its crop's side: a
// box jitters by a cell of the candidate field from read to read), also where they stand still in
// the scene or the background sees nobody moving nearby: a person standing still is held between
// reads, while a walker, who moves a good part of their width in the frames an answer waits for
// its next read, is not trailed.
// On a moving camera, or before the background settles, every kept answer counts, moved with its
// person, but only on its own people, `slotPeople[i]` (left, bottom, right, top, moved with it
// too): what the zoomed-in network answers beside them (a chimney, a sign) would be carried
// along the pan.
// Green is how far this frame's answer can be trusted at once (0 to 1), which the gather uses
// to follow it or to keep the previous matte: full where an answer read this frame covers the
// point, or where no person is followed at all. Inside crops whose answers are all older, on a
// still camera the background speaks, and only as far as it sees a person (its "no person"
// misses the people its shadow test drops, and those it learnt standing still, whom the crop's
// last answer found): from half where a crop's person has moved since, from nothing where they
// all stand still, so that the matte holds them; on a moving camera, where the moved older
// answers speak, half.
const char* const kCropMergeFragment = R"(#version 410 core
uniform sampler2D slots[9];
uniform vec4 slotView[9];
uniform vec2 slotShift[9];
uniform vec4 slotPeople[9];
uniform bool slotFresh[9];
uniform int slotMemberCount[9];
uniform vec4 memberPlace[36];
uniform vec4 memberShift[36];
uniform int slotCount;
uniform sampler2D background;
uniform sampler2D scanEvidence;
uniform sampler2D tileEvidence;
uniform sampler2D earlierTileEvidence;
uniform float backgroundTrust;
in vec2 uv;
out vec4 fragColor;
void main()
{
    float here = backgroundTrust * texture(background, uv).r;
    // What the background and the scan see near the point: only a still camera asks.
    float nearLearnt = 0.0, nearScan = 0.0;
    if (backgroundTrust >= 0.5) {
        for (int k = 0; k < 9; ++k) {
            vec2 o = vec2(float(k % 3 - 1), float(k / 3 - 1)) * vec2(0.02, 0.035);
            nearLearnt = max(nearLearnt, texture(background, uv + o).r);
            float tiles = max(texture(tileEvidence, uv + o).r, texture(earlierTileEvidence, uv + o).r);
            nearScan = max(nearScan, max(texture(scanEvidence, uv + o).r, tiles));
        }
        nearLearnt *= backgroundTrust;
    }
    float person = 0.0;
    bool inside = false, freshInside = false, movingInside = false;
    for (int i = 0; i < 9; ++i) {
        if (i >= slotCount) break;
        if (backgroundTrust >= 0.5) {
            if (nearScan < 0.3 && nearLearnt < 0.25) continue;
            // Where one of its people is now, their part of the answer, moved with them.
            bool own = false;
            for (int m = 0; m < 4; ++m) {
                if (m >= slotMemberCount[i]) break;
                vec4 place = memberPlace[i * 4 + m];
                if (any(lessThan(uv, place.xy)) || any(greaterThan(uv, place.zw))) continue;
                vec2 shift = memberShift[i * 4 + m].xy;
                bool learnt = memberShift[i * 4 + m].z < 0.5;
                vec2 qm = (uv - shift - slotView[i].xy) / slotView[i].zw;
                if (any(lessThan(qm, vec2(0.0))) || any(greaterThan(qm, vec2(1.0)))) continue;
                bool movingMember = length(shift / slotView[i].zw) >= 0.1;
                own = true;
                inside = true;
                freshInside = freshInside || slotFresh[i];
                movingInside = movingInside || movingMember;
                bool counts = slotFresh[i] || here >= 0.25 || (!movingMember && (learnt || nearLearnt < 0.25));
                if (counts) person = max(person, texture(slots[i], vec2(qm.x, 1.0 - qm.y)).r);
            }
            if (own) continue;
        }
        vec2 p = uv - slotShift[i];
        vec2 q = (p - slotView[i].xy) / slotView[i].zw;
        if (any(lessThan(q, vec2(0.0))) || any(greaterThan(q, vec2(1.0)))) continue;
        bool moving = length(slotShift[i] / slotView[i].zw) >= 0.1;
        bool counts = true;
        if (backgroundTrust < 0.5) {
            if (any(lessThan(p, slotPeople[i].xy)) || any(greaterThan(p, slotPeople[i].zw))) continue;
        } else {
            counts = slotFresh[i] || here >= 0.25 || (!moving && nearLearnt < 0.25);
        }
        inside = true;
        freshInside = freshInside || slotFresh[i];
        movingInside = movingInside || moving;
        if (counts) person = max(person, texture(slots[i], vec2(q.x, 1.0 - q.y)).r);
    }
    if (inside) person = max(person, here);
    float trust = 1.0;
    if (inside && !freshInside) trust = backgroundTrust < 0.5 ? 0.5 : mix(movingInside ? 0.5 : 0.0, 1.0, smoothstep(0.5, 0.9, here));
    fragColor = vec4(person, trust, 0.0, 1.0);
}
)";

}  // namespace matting
