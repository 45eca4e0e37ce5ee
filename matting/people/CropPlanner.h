// Where the person network looks each frame. Every followed person, or group of people close
// together, gets a square crop around them (twice their larger extent, at least 64 pixels),
// kept steady while they move inside it, and a slot that keeps the network's answer for it.
// A person too big for a crop is read from the whole frame. Each frame spends exactly
// kNetworkRunsPerFrame runs: the whole frame while it holds a big person, then the crops that
// waited longest, and always at least one run on the scan, which walks the whole frame and a
// grid of tiles half the frame's shorter side across, where people a quarter of the frame tall
// fill about half of the network's input. Plain C++, testable without GL.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "matting/people/CandidateTracker.h"
#include "matting/people/FrameBox.h"

namespace matting {

// Network runs per frame. Chosen so that the default mode's frame stays within one and a half
// times the effect's frame on a software rasteriser, where one run costs about 54 ms and the
// effect's 1280x720 frame about 170 ms.
constexpr int kNetworkRunsPerFrame = 3;
// Crop slots; the slot after the last keeps the whole frame's answer.
constexpr int kCropSlots = 8;
constexpr int kWholeFrameSlot = kCropSlots;
// A slot that nobody holds any more keeps counting its answer for this many frames after it was
// read, while the slot is not taken: a person whose group changed, or whose track was lost for
// a read or two, stays in the matte meanwhile.
constexpr long kRetiredFrames = 6;
// A kept answer moves with each of this many of its people (the lead first) where they are.
constexpr int kSlotMembers = 4;
// The smallest crop side, in frame pixels: below it the network would see only upscaled blur.
constexpr float kMinimumCropPixels = 64.0f;

struct CropSlot {
    bool inUse = false;
    std::int32_t leadId = 0;      // the person of the group the slot follows (see Group)
    std::array<std::int32_t, kSlotMembers> memberIds{};  // the group's people, the lead first
    int memberCount = 0;
    FrameBox view;                // the steady crop
    FrameBox people;              // its people's boxes now, with a margin: what of the crop is theirs
                                  // (of the whole frame: its big people's)
    bool hasResult = false;
    FrameBox resultView;          // where the kept answer was read
    FrameBox resultPeople;        // `people` then: the part of the answer that is its people's
    std::int32_t resultLeadId = 0;  // the lead then, whom the answer moves with
    // The people then, and their boxes: the lead first, where followed (none for the whole frame).
    std::array<std::int32_t, kSlotMembers> resultMemberIds{};
    std::array<FrameBox, kSlotMembers> resultMemberBoxes{};
    int resultMemberCount = 0;
    long refreshedFrame = -1;
};

struct PlannedRun {
    enum class Kind { WholeFrame, Crop, Scan };
    Kind kind = Kind::Scan;
    FrameBox view;
    int slot = -1;  // the slot that keeps the answer, or -1 (a scan tile)
    long walk = 0;  // a scan view's walk of the scan (counted from 0)
};

class CropPlanner {
public:
    // Sets the frame's size in pixels; forgets every slot and restarts the scan when it changes.
    void SetFrameSize(int width, int height);
    // Assigns slots to this update's tracks and plans the frame's runs.
    void Plan(const std::vector<CandidateTrack>& tracks, long frame, std::vector<PlannedRun>& runs);
    // Records that `run` was made on `frame`.
    void Ran(const PlannedRun& run, const std::vector<CandidateTrack>& tracks, long frame);
    // Forgets every slot (the picture changed as a whole).
    void Clear();

    const std::array<CropSlot, kCropSlots + 1>& Slots() const { return slots; }
    // A followed person is too big for a crop: the whole frame's answer is their matte.
    bool WholeFramePerson() const { return wholeFramePerson; }
    // The scan's views in the order it walks them: the whole frame, then the tiles.
    const std::vector<FrameBox>& ScanViews() const { return scanViews; }
    // A free slot whose answer still counts at `frame` (see kRetiredFrames).
    bool Retired(const CropSlot& slot, long frame) const;
    // How far `slot`'s kept answer has moved since it was read (frame units): with the lead it
    // was read with, as far as their box moved as a whole. Where one edge of the box stays and
    // the other moves (an arm stretched out, a part of the person the field lost for a read),
    // the person did not go anywhere. Zero for the whole frame's answer or a lead no longer
    // followed.
    void AnswerShift(const CropSlot& slot, const std::vector<CandidateTrack>& tracks, float& dx, float& dy) const;
    // Where each of the people `slot`'s answer was read with is now, and how far their part of
    // the answer moved since, as AnswerShift moves the whole: for each one still followed, their
    // box now widened as `people` is (`places`, left, bottom, right, top), the shift, and whether
    // they stand still in the scene (`still`; their part then stays where it was read). Returns
    // how many (at most kSlotMembers), the lead first.
    int MemberShifts(const CropSlot& slot, const std::vector<CandidateTrack>& tracks, FrameBox* places, float* dx,
                     float* dy, bool* still) const;

private:
    struct Group {
        FrameBox view;
        FrameBox people;  // the members' boxes, with a margin
        float largestOwnSide = 0.0f;  // pixels: the largest crop a member would get alone
        // The oldest member seen in the last update, or the oldest of all when every member
        // coasts: a group that splits keeps its slot with the people still seen.
        std::int32_t leadId = 0;
        bool leadSeen = false;
        std::array<int, kMaxCandidateTracks> members{};
        int memberCount = 0;
    };
    FrameBox SquareAround(const FrameBox& box, float sidePixels) const;
    // A person's box widened on every side by kPeopleMargin of its larger extent.
    FrameBox Widened(const FrameBox& box) const;
    float SidePixels(const FrameBox& view) const { return view.Width() * static_cast<float>(width); }
    void FormGroups(const std::vector<CandidateTrack>& tracks);
    void AssignSlots(const std::vector<CandidateTrack>& tracks);
    static void RecordMembers(CropSlot& slot, const Group& group, const std::vector<CandidateTrack>& tracks);
    void MakeScan();

    int width = 0, height = 0;
    std::array<CropSlot, kCropSlots + 1> slots{};
    // Made again every frame; kept as members so that their memory is reused.
    std::vector<Group> groups;
    std::vector<int> order, due;
    std::vector<const Group*> waiting;
    std::vector<FrameBox> scanViews;
    std::size_t scanCursor = 0;
    long scanWalk = 0;
    bool wholeFramePerson = false;
};

}  // namespace matting
