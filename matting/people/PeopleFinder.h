// Finds people of every size in a frame and brings the person network to them at the scale it
// was trained for. Detect, then follow, then refine:
// - detect: the network's answers for whole-frame and scan-tile views, and the learnt
//   background's person probability while the camera is still, drawn into a small candidate
//   field that is read back without waiting (a fence polled with zero timeout, a frame or two
//   late) and cut into regions;
// - follow: the regions become tracks with steady boxes (CandidateTracker), whose crops the
//   CropPlanner schedules, a fixed number of network runs each frame;
// - refine: each crop's answer is kept in its slot and moved with its person until the crop is
//   read again; the slots merge into the frame's person probability (People()).
// The camera's movement is measured on the field: while it moves, the learnt background gives
// neither candidates nor matte, and it is relearnt once the camera stops.
#pragma once

#include <array>
#include <vector>

#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"
#include "matting/BackgroundModel.h"
#include "matting/MatteTarget.h"
#include "matting/PersonSegmenter.h"
#include "matting/people/CameraMotion.h"
#include "matting/people/CandidateTracker.h"
#include "matting/people/CropPlanner.h"
#include "matting/people/PeopleShaders.h"
#include "tracker/BlobAnalysis.h"
#include "ffglex/FieldReadback.h"

namespace matting {

class PeopleFinder {
public:
    // For a frame of frameWidth x frameHeight pixels, a person probability of matteWidth x
    // matteHeight. False, with nothing left behind, when GL refuses.
    bool Initialise(int frameWidth, int frameHeight, int matteWidth, int matteHeight);
    void Release();
    bool IsReady() const { return ready; }
    // Forgets every person and the field (the picture changed as a whole).
    void Restart();

    // One frame: takes a completed field read, follows, runs this frame's views through
    // `segmenter`, and merges the crops into People(). `background` is the learnt background's
    // person probability this frame (null: none). Changes bindings: the caller guards them
    // (MatteStateGuard), and the pixel-pack buffer binding is put back here.
    void Run(const FrameInput& frame, PersonSegmenter& segmenter, const MatteTarget* background);

    // The learnt background must start again from this frame: the camera moves.
    bool BackgroundNeedsRestart() const { return cameraMoving; }
    // Where the learnt background keys a ghost (see IsGhost in PersonSupport.h): places to
    // relearn quickly as empty scene. Found at the last read.
    const std::vector<RelearnRegion>& GhostRegions() const { return ghosts; }
    const MatteTarget& People() const { return people; }

    // The candidate field's size for a frame of frameWidth x frameHeight.
    static void FieldSize(int frameWidth, int frameHeight, int& width, int& height);

    // For tests and benchmarks.
    const CandidateTracker& Tracker() const { return tracker; }
    const CropPlanner& Planner() const { return planner; }
    const std::vector<PlannedRun>& LastRuns() const { return runs; }
    bool CameraMoving() const { return cameraMoving; }
    float BackgroundTrust() const;
    const MatteTarget& Field() const { return field; }

private:
    void TakeRead();
    void RunView(const FrameInput& frame, PersonSegmenter& segmenter, const PlannedRun& run);
    void DrawField(const FrameInput& frame, const MatteTarget* background);
    void Merge(const MatteTarget* background);

    // The merge's uniform locations, found once.
    struct MergeLocations {
        GLint view[kMergeSlots] = {}, shift[kMergeSlots] = {}, people[kMergeSlots] = {}, fresh[kMergeSlots] = {};
        GLint memberCount[kMergeSlots] = {}, memberPlace = -1, memberShift = -1;
        GLint count = -1, trust = -1;
    };

    // The latest answer at each place (any view), the latest of the scan's views alone, and the
    // latest of its tiles in each of the last two walks of the scan (by the walk's parity).
    MatteTarget evidence, scanEvidence, tileEvidence[2], field, people;
    // The slots' kept answers, and after them the last scan tile's (copied too, so that every
    // run makes the same calls).
    MatteTarget slotResults[kCropSlots + 2];
    ffglex::ShaderProgram evidenceProgram, fieldProgram, mergeProgram;
    ffglex::ScreenQuad quad;
    ffglex::FieldReadback readback;
    vyrfx::BlobAnalyser analyser;
    std::vector<vyrfx::BlobDetection> detections;
    std::vector<FrameBox> regions;
    // The read field with the cut channel (alpha: the larger of the network's and the
    // background's evidence) in place of the scan's evidence, which `scanRead` keeps.
    std::vector<float> cutRead, scanRead;
    CandidateTracker tracker;
    // The tracks that count as people (see PersonSupport.h), which the crops follow.
    std::vector<CandidateTrack> confirmed;
    std::vector<RelearnRegion> ghosts;
    CropPlanner planner;
    CameraMotion motion;
    std::vector<PlannedRun> runs;
    MergeLocations mergeLocations;
    // The merge's member places and shifts, as the uniform arrays take them.
    std::array<float, kMergeSlots * kSlotMembers * 4> memberPlaces{};
    std::array<float, kMergeSlots * kSlotMembers * 4> memberShifts{};
    long frameNumber = 0;
    long readsTaken = 0;
    long framesSinceBackgroundRestart = 0;
    int stillReads = 0;
    long tileWalk = -1;  // the walk whose tiles `tileEvidence` last took
    bool cameraMoving = false;
    bool ready = false;
};

}  // namespace matting
