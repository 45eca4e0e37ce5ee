#include "matting/people/PeopleFinder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ffglex/ScopedBindings.h"
#include "matting/MattePass.h"
#include "matting/MatteShaders.h"
#include "matting/NetworkNames.h"
#include "matting/people/PersonSupport.h"

namespace matting {

namespace {

// The candidate field's width in texels (its height keeps the frame's aspect): cells of four
// texels make 64 columns, so that a person a tenth of the frame tall spans several cells.
constexpr int kFieldWidth = 256;
// A field cell is a candidate where its mean evidence is above this.
constexpr float kCandidateThreshold = 0.35f;
// The camera moves when the picture shifts by more than this many field texels between two
// reads (about a pixel and a half at 1280 columns), and is still again after this many reads
// below the lower bound.
constexpr float kMovingShift = 0.3f, kStillShift = 0.15f;
constexpr int kStillReadsToSettle = 3;
// When more than this share of the field is "person" by the learnt background, the scene
// changed as a whole (a cut, a jolt the shift missed): the background is relearnt.
constexpr float kBackgroundFloodShare = 0.35f;
// The learnt background is trusted once it has learnt this many frames since it started.
constexpr long kBackgroundSettleFrames = 10;

// A track stays a person for this many walks of the scan after its last confirmation.
constexpr long kSupportWalks = 3;

int FieldHeight(int frameWidth, int frameHeight) {
    const int rows = static_cast<int>(std::lround(static_cast<double>(kFieldWidth) * frameHeight / frameWidth));
    return std::clamp(rows / 4 * 4, 8, 4 * kFieldWidth);
}

}  // namespace

void PeopleFinder::FieldSize(int frameWidth, int frameHeight, int& width, int& height) {
    width = kFieldWidth;
    height = FieldHeight(std::max(frameWidth, 1), std::max(frameHeight, 1));
}

bool PeopleFinder::Initialise(int frameWidth, int frameHeight, int matteWidth, int matteHeight) {
    Release();
    if (frameWidth <= 0 || frameHeight <= 0) return false;
    bool made = evidenceProgram.Compile(kMatteVertexShader, "", kViewEvidenceFragment) &&
                fieldProgram.Compile(kMatteVertexShader, "", kCandidateFieldFragment) &&
                mergeProgram.Compile(kMatteVertexShader, "", kCropMergeFragment) && quad.Initialise();
    const int fieldHeight = FieldHeight(frameWidth, frameHeight);
    made = made && CreateMatteTarget(evidence, kFieldWidth, fieldHeight) &&
           CreateMatteTarget(scanEvidence, kFieldWidth, fieldHeight) &&
           CreateMatteTarget(tileEvidence[0], kFieldWidth, fieldHeight) &&
           CreateMatteTarget(tileEvidence[1], kFieldWidth, fieldHeight) &&
           CreateMatteTarget(field, kFieldWidth, fieldHeight) && CreateMatteTarget(people, matteWidth, matteHeight);
    if (!made) {
        Release();
        return false;
    }
    AssignSamplerUnits(evidenceProgram, {{"result", 0}});
    AssignSamplerUnits(fieldProgram, {{"evidence", 0}, {"background", 1}, {"frame", 2}, {"scanEvidence", 3}});
    {
        ffglex::ScopedShaderBinding binding(mergeProgram.GetGLID());
        const GLuint id = mergeProgram.GetGLID();
        for (int i = 0; i < kMergeSlots; ++i) {
            const std::string index = "[" + std::to_string(i) + "]";
            glUniform1i(glGetUniformLocation(id, ("slots" + index).c_str()), i);
            mergeLocations.view[i] = glGetUniformLocation(id, ("slotView" + index).c_str());
            mergeLocations.shift[i] = glGetUniformLocation(id, ("slotShift" + index).c_str());
            mergeLocations.people[i] = glGetUniformLocation(id, ("slotPeople" + index).c_str());
            mergeLocations.fresh[i] = glGetUniformLocation(id, ("slotFresh" + index).c_str());
            mergeLocations.memberCount[i] = glGetUniformLocation(id, ("slotMemberCount" + index).c_str());
        }
        glUniform1i(glGetUniformLocation(id, "background"), kMergeSlots);
        glUniform1i(glGetUniformLocation(id, "scanEvidence"), kMergeSlots + 1);
        glUniform1i(glGetUniformLocation(id, "tileEvidence"), kMergeSlots + 2);
        glUniform1i(glGetUniformLocation(id, "earlierTileEvidence"), kMergeSlots + 3);
        mergeLocations.memberPlace = glGetUniformLocation(id, "memberPlace");
        mergeLocations.memberShift = glGetUniformLocation(id, "memberShift");
        mergeLocations.count = glGetUniformLocation(id, "slotCount");
        mergeLocations.trust = glGetUniformLocation(id, "backgroundTrust");
    }
    planner.SetFrameSize(frameWidth, frameHeight);
    ready = true;
    Restart();
    return true;
}

void PeopleFinder::Release() {
    for (MatteTarget* target : {&evidence, &scanEvidence, &tileEvidence[0], &tileEvidence[1], &field, &people})
        ReleaseMatteTarget(*target);
    for (MatteTarget& slot : slotResults) ReleaseMatteTarget(slot);
    for (ffglex::ShaderProgram* program : {&evidenceProgram, &fieldProgram, &mergeProgram}) program->Release();
    quad.Release();
    readback.Release();
    ready = false;
}

void PeopleFinder::Restart() {
    tracker.Clear();
    planner.Clear();
    motion.Forget();
    frameNumber = 0;
    readsTaken = 0;
    framesSinceBackgroundRestart = 0;
    stillReads = 0;
    tileWalk = -1;
    cameraMoving = false;
    confirmed.clear();
    ghosts.clear();
    if (ready) {
        ClearMatteTarget(evidence);
        ClearMatteTarget(scanEvidence);
        ClearMatteTarget(tileEvidence[0]);
        ClearMatteTarget(tileEvidence[1]);
    }
}

float PeopleFinder::BackgroundTrust() const {
    const bool settled = !cameraMoving && stillReads >= 1 && framesSinceBackgroundRestart >= kBackgroundSettleFrames;
    return settled ? 1.0f : 0.0f;
}

void PeopleFinder::TakeRead() {
    const bool completed = readback.InFlight() && readback.Poll() == ffglex::FieldReadback::PollResult::Completed;
    if (!completed) return;
    ++readsTaken;
    const int width = readback.ReadWidth(), height = readback.ReadHeight();
    const float* pixels = readback.Pixels().data();

    // The camera: the shift of the whole picture, and whether the learnt background floods.
    const PictureShift shift = motion.Next(pixels, width, height, 2);
    const float moved = shift.found ? std::hypot(shift.dx, shift.dy) : 0.0f;
    std::size_t flooded = 0;
    const std::size_t texels = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < texels; ++i) flooded += pixels[i * 4 + 1] > 0.5f;
    const bool flood = static_cast<float>(flooded) > kBackgroundFloodShare * static_cast<float>(texels);
    if (moved > kMovingShift || flood) {
        cameraMoving = true;
        stillReads = 0;
    } else if (moved < kStillShift && ++stillReads >= kStillReadsToSettle) {
        cameraMoving = false;
    }
    if (shift.found && moved > kStillShift) tracker.Shift(shift.dx / width, shift.dy / height);

    // Regions are cut where the network or the background sees a person; the scan's own
    // evidence is kept aside to judge them.
    cutRead.assign(pixels, pixels + texels * 4);
    scanRead.resize(texels);
    for (std::size_t i = 0; i < texels; ++i) {
        scanRead[i] = cutRead[i * 4 + 3];
        cutRead[i * 4 + 3] = std::max(cutRead[i * 4], cutRead[i * 4 + 1]);
    }
    analyser.Analyse(cutRead.data(), width, height, 3, kCandidateThreshold, static_cast<float>(vyrfx::kMaxBlobs),
                     detections);
    regions.clear();
    for (const vyrfx::BlobDetection& d : detections) regions.push_back({d.x0, d.y0, d.x1, d.y1});
    tracker.Update(regions);
    ghosts.clear();
    for (const CandidateTrack& track : tracker.Tracks()) {
        if (ConfirmsPerson(cutRead.data(), scanRead, width, height, track.box, cameraMoving))
            tracker.Support(track.id, readsTaken);
        tracker.SetBackgroundSees(track.id, BackgroundSees(cutRead.data(), width, height, track.box));
        // A ghost is relearnt a little beyond its box, where the cells cut off its edges.
        if (BackgroundTrust() > 0.5f && IsGhost(cutRead.data(), width, height, track)) {
            const float mx = 0.25f * track.box.Width(), my = 0.25f * track.box.Height();
            ghosts.push_back({track.box.x0 - mx, track.box.y0 - my, track.box.x1 + mx, track.box.y1 + my});
        }
    }
    // A person while confirmed within the last few walks of the scan: someone standing still
    // is seen again by each walk, a thing the network liked once fades. (On a moving camera
    // only the scan confirms: measured on five panning composites, that keeps chimneys, gables
    // and statues out better than it loses people, mean IoU 0.67 against 0.63 with every track.)
    const long memory = kSupportWalks * static_cast<long>(planner.ScanViews().size());
    confirmed.clear();
    for (const CandidateTrack& track : tracker.Tracks())
        if (CountsAsPerson(track, readsTaken, memory)) confirmed.push_back(track);
}

void PeopleFinder::RunView(const FrameInput& frame, PersonSegmenter& segmenter, const PlannedRun& run) {
    segmenter.Run(frame, run.view.x0, run.view.y0, run.view.x1, run.view.y1);
    const TensorTexture& result = segmenter.Probability();
    MatteTarget& kept = slotResults[run.slot >= 0 ? run.slot : kCropSlots + 1];
    if (kept.Exists()) {
        ffglex::ScopedFBOBinding read(result.framebuffer, ffglex::ScopedFBOBinding::Target::Read);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept.framebuffer);
        glBlitFramebuffer(0, 0, result.width, result.height, 0, 0, result.width, result.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    if (run.slot >= 0) planner.Ran(run, confirmed, frameNumber);
    BeginPass(evidence.framebuffer, evidence.width, evidence.height, evidenceProgram);
    BindTexture(0, result.texture);
    evidenceProgram.Set("view", run.view.x0, run.view.y0, run.view.Width(), run.view.Height());
    quad.Draw();
    // The scan's views (the whole frame, the tiles) also keep an evidence of their own. Every
    // run makes the same calls: a crop's draws there with nothing kept (its view is empty).
    const bool scanView = run.kind != PlannedRun::Kind::Crop;
    BeginPass(scanEvidence.framebuffer, scanEvidence.width, scanEvidence.height, evidenceProgram);
    if (scanView)
        evidenceProgram.Set("view", run.view.x0, run.view.y0, run.view.Width(), run.view.Height());
    else
        evidenceProgram.Set("view", 2.0f, 2.0f, 1.0f, 1.0f);
    quad.Draw();
    // The tiles' own evidence, one texture a walk of the scan (cleared as its walk begins, the
    // one call that not every frame makes): the merge asks this walk's and the one before, so
    // that a tile that misses somebody it saw a walk ago does not lose them.
    MatteTarget& tiles = tileEvidence[run.walk % 2];
    if (run.kind == PlannedRun::Kind::Scan && run.walk != tileWalk) {
        ClearMatteTarget(tiles);
        tileWalk = run.walk;
    }
    BeginPass(tiles.framebuffer, tiles.width, tiles.height, evidenceProgram);
    if (run.kind == PlannedRun::Kind::Scan)
        evidenceProgram.Set("view", run.view.x0, run.view.y0, run.view.Width(), run.view.Height());
    else
        evidenceProgram.Set("view", 2.0f, 2.0f, 1.0f, 1.0f);
    quad.Draw();
}

void PeopleFinder::DrawField(const FrameInput& frame, const MatteTarget* background) {
    BeginPass(field.framebuffer, field.width, field.height, fieldProgram);
    BindTexture(0, evidence.texture);
    BindTexture(1, background ? background->texture : 0);
    BindTexture(2, frame.texture);
    BindTexture(3, scanEvidence.texture);
    fieldProgram.Set("backgroundTrust", background ? BackgroundTrust() : 0.0f);
    fieldProgram.Set("frameMaxUV", frame.maxU, frame.maxV);
    fieldProgram.Set("footprint", 1.0f / static_cast<float>(field.width), 1.0f / static_cast<float>(field.height));
    quad.Draw();
    if (!readback.InFlight()) readback.Issue(field.framebuffer, field.width, field.height, 3);
}

void PeopleFinder::Merge(const MatteTarget* background) {
    const std::vector<CandidateTrack>& tracks = confirmed;
    BeginPass(people.framebuffer, people.width, people.height, mergeProgram);
    int count = 0;
    const auto& slots = planner.Slots();
    for (int s = 0; s <= kCropSlots; ++s) {
        const CropSlot& slot = slots[s];
        // The whole frame's answer is a person's matte while a big person is followed, and the
        // only answer there is until the first field has been read (a still picture, the first
        // frame of a show).
        const bool wholeFrame = planner.WholeFramePerson() || readsTaken == 0;
        const bool merged = s == kWholeFrameSlot ? wholeFrame && slot.hasResult
                                                 : slot.hasResult && (slot.inUse || planner.Retired(slot, frameNumber));
        if (!merged) continue;
        float dx = 0.0f, dy = 0.0f;
        planner.AnswerShift(slot, tracks, dx, dy);
        BindTexture(count, slotResults[s].texture);
        const FrameBox& view = slot.resultView;
        glUniform4f(mergeLocations.view[count], view.x0, view.y0, view.Width(), view.Height());
        glUniform2f(mergeLocations.shift[count], dx, dy);
        const FrameBox& own = slot.resultPeople;
        glUniform4f(mergeLocations.people[count], own.x0, own.y0, own.x1, own.y1);
        glUniform1i(mergeLocations.fresh[count], slot.refreshedFrame == frameNumber ? 1 : 0);
        FrameBox places[kSlotMembers];
        float memberDx[kSlotMembers], memberDy[kSlotMembers];
        bool still[kSlotMembers];
        const int members = planner.MemberShifts(slot, tracks, places, memberDx, memberDy, still);
        glUniform1i(mergeLocations.memberCount[count], members);
        for (int m = 0; m < members; ++m) {
            const int k = count * kSlotMembers + m;
            memberPlaces[k * 4] = places[m].x0;
            memberPlaces[k * 4 + 1] = places[m].y0;
            memberPlaces[k * 4 + 2] = places[m].x1;
            memberPlaces[k * 4 + 3] = places[m].y1;
            memberShifts[k * 4] = memberDx[m];
            memberShifts[k * 4 + 1] = memberDy[m];
            memberShifts[k * 4 + 2] = still[m] ? 0.0f : 1.0f;
        }
        ++count;
    }
    // The unused places get the same calls, so that every frame makes as many.
    for (int unit = count; unit < kMergeSlots; ++unit) {
        BindTexture(unit, 0);
        glUniform4f(mergeLocations.view[unit], 0.0f, 0.0f, 1.0f, 1.0f);
        glUniform2f(mergeLocations.shift[unit], 0.0f, 0.0f);
        glUniform4f(mergeLocations.people[unit], 0.0f, 0.0f, 1.0f, 1.0f);
        glUniform1i(mergeLocations.fresh[unit], 0);
        glUniform1i(mergeLocations.memberCount[unit], 0);
    }
    glUniform4fv(mergeLocations.memberPlace, kMergeSlots * kSlotMembers, memberPlaces.data());
    glUniform4fv(mergeLocations.memberShift, kMergeSlots * kSlotMembers, memberShifts.data());
    BindTexture(kMergeSlots, background ? background->texture : 0);
    BindTexture(kMergeSlots + 1, scanEvidence.texture);
    BindTexture(kMergeSlots + 2, tileEvidence[0].texture);
    BindTexture(kMergeSlots + 3, tileEvidence[1].texture);
    glUniform1i(mergeLocations.count, count);
    glUniform1f(mergeLocations.trust, background ? BackgroundTrust() : 0.0f);
    quad.Draw();
}

void PeopleFinder::Run(const FrameInput& frame, PersonSegmenter& segmenter, const MatteTarget* background) {
    if (!ready || !segmenter.IsReady()) return;
    // The read-back binds its buffer to the pixel-pack target: put back once, at the end.
    GLint savedPackBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &savedPackBuffer);
    // The slots take the network's output size, known once the segmenter is made: all of them
    // on the first frame, so that no later frame makes a GL object.
    const TensorTexture& output = segmenter.Probability();
    for (MatteTarget& slot : slotResults)
        if (!slot.Exists() || slot.width != output.width || slot.height != output.height)
            CreateMatteTarget(slot, output.width, output.height);
    if (cameraMoving) framesSinceBackgroundRestart = 0;
    TakeRead();
    planner.Plan(confirmed, frameNumber, runs);
    for (const PlannedRun& run : runs) RunView(frame, segmenter, run);
    DrawField(frame, background);
    {
        // The merge reads thirteen textures: units 5 to 12 are put back here, 0 to 4 by the caller.
        ffglex::ScopedTextureBinding unit5(GL_TEXTURE5, GL_TEXTURE_2D, 0), unit6(GL_TEXTURE6, GL_TEXTURE_2D, 0),
            unit7(GL_TEXTURE7, GL_TEXTURE_2D, 0), unit8(GL_TEXTURE8, GL_TEXTURE_2D, 0),
            unit9(GL_TEXTURE9, GL_TEXTURE_2D, 0), unit10(GL_TEXTURE10, GL_TEXTURE_2D, 0),
            unit11(GL_TEXTURE11, GL_TEXTURE_2D, 0), unit12(GL_TEXTURE12, GL_TEXTURE_2D, 0);
        Merge(background);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(savedPackBuffer));
    ++frameNumber;
    ++framesSinceBackgroundRestart;
}

}  // namespace matting
