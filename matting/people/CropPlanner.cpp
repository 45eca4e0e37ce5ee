#include "matting/people/CropPlanner.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace matting {

namespace {

// A crop is twice its person's larger extent: the network was trained on people who fill about
// half of its input.
constexpr float kCropToPerson = 2.0f;
// People share a crop when the square around them all is at most this much larger than the
// largest of their own, so that none of them shrinks much in the network's input.
constexpr float kShareGrowth = 1.4f;
// A steady crop is kept while its people stay this far inside its edges (a share of its side)
// and the crop they would get is within these ratios of it.
constexpr float kSteadyMargin = 0.1f;
constexpr float kSteadySmaller = 0.7f, kSteadyLarger = 1.25f;
// What of a crop's answer is its people's: their boxes, widened on every side by this share of
// the larger extent of each (a limb or a head the candidate field's cells cut off). Measured on
// a panning street: 0.3 keeps the chimney beside a walker out and the walker in.
constexpr float kPeopleMargin = 0.3f;
// The scan's tiles: half the frame's shorter side, overlapping by half.
constexpr float kTileToShorterSide = 0.5f;

}  // namespace

void CropPlanner::SetFrameSize(int newWidth, int newHeight) {
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    Clear();
    MakeScan();
}

void CropPlanner::Clear() {
    slots.fill(CropSlot{});
    groups.clear();
    wholeFramePerson = false;
}

void CropPlanner::MakeScan() {
    scanViews.assign(1, FrameBox{0.0f, 0.0f, 1.0f, 1.0f});
    scanCursor = 0;
    scanWalk = 0;
    if (width <= 0 || height <= 0) return;
    const float side = kTileToShorterSide * static_cast<float>(std::min(width, height));
    auto starts = [side](int extent) {
        const float room = static_cast<float>(extent) - side;
        const int count = room > 0.0f ? static_cast<int>(std::ceil(room / (0.5f * side))) + 1 : 1;
        std::vector<float> positions;
        for (int i = 0; i < count; ++i) positions.push_back(count > 1 ? room * static_cast<float>(i) / (count - 1) : 0.0f);
        return positions;
    };
    // Row by row from the bottom, where the nearer people stand, alternating the direction so
    // that consecutive tiles touch.
    const std::vector<float> xs = starts(width), ys = starts(height);
    for (std::size_t row = 0; row < ys.size(); ++row) {
        const float y = ys[row];
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const float x = xs[row % 2 ? xs.size() - 1 - i : i];
            scanViews.push_back({x / width, y / height, (x + side) / width, (y + side) / height});
        }
    }
}

FrameBox CropPlanner::SquareAround(const FrameBox& box, float sidePixels) const {
    const float halfW = 0.5f * sidePixels / static_cast<float>(width);
    const float halfH = 0.5f * sidePixels / static_cast<float>(height);
    return {box.CentreX() - halfW, box.CentreY() - halfH, box.CentreX() + halfW, box.CentreY() + halfH};
}

void CropPlanner::FormGroups(const std::vector<CandidateTrack>& tracks) {
    groups.clear();
    // The largest people first: a group's crop grows from its biggest member.
    order.resize(tracks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return tracks[a].box.Area() > tracks[b].box.Area(); });
    for (int t : order) {
        const FrameBox& box = tracks[t].box;
        const float extent = std::max(box.Width() * width, box.Height() * height);
        const float side = std::max(kCropToPerson * extent, kMinimumCropPixels);
        const FrameBox own = SquareAround(box, side);
        const FrameBox widened = Widened(box);
        bool joined = false;
        for (Group& group : groups) {
            if (IntersectionArea(own, group.view) <= 0.0f) continue;
            const FrameBox both = Union(own, group.view);
            const float bothSide = std::max(both.Width() * width, both.Height() * height);
            const float largest = std::max(side, group.largestOwnSide);
            if (bothSide > kShareGrowth * largest) continue;
            group.view = SquareAround(both, bothSide);
            group.people = Union(group.people, widened);
            group.largestOwnSide = largest;
            group.members[group.memberCount++] = t;
            const bool seen = tracks[t].misses == 0;
            if ((seen && !group.leadSeen) || (seen == group.leadSeen && tracks[t].id < group.leadId)) {
                group.leadId = tracks[t].id;
                group.leadSeen = seen;
            }
            joined = true;
            break;
        }
        if (!joined) {
            Group group;
            group.view = own;
            group.people = widened;
            group.largestOwnSide = side;
            group.leadId = tracks[t].id;
            group.leadSeen = tracks[t].misses == 0;
            group.members[group.memberCount++] = t;
            groups.push_back(group);
        }
    }
}

void CropPlanner::RecordMembers(CropSlot& slot, const Group& group, const std::vector<CandidateTrack>& tracks) {
    slot.memberIds[0] = group.leadId;
    slot.memberCount = 1;
    for (int m = 0; m < group.memberCount && slot.memberCount < kSlotMembers; ++m)
        if (tracks[group.members[m]].id != group.leadId) slot.memberIds[slot.memberCount++] = tracks[group.members[m]].id;
}

void CropPlanner::AssignSlots(const std::vector<CandidateTrack>& tracks) {
    std::array<bool, kCropSlots> kept{};
    waiting.clear();
    wholeFramePerson = false;
    const float shorter = static_cast<float>(std::min(width, height));
    CropSlot& whole = slots[kWholeFrameSlot];
    for (const Group& group : groups) {
        if (SidePixels(group.view) >= shorter) {
            // What of the whole frame's answer is theirs: the big people's boxes, with a margin.
            whole.people = wholeFramePerson ? Union(whole.people, group.people) : group.people;
            wholeFramePerson = true;
            continue;
        }
        // The slot led by one of the group's members whose crop overlaps the group's most: when
        // groups join, the joined group keeps the crop that holds most of its people now.
        int slot = -1;
        float bestOverlap = -1.0f;
        for (int s = 0; s < kCropSlots; ++s) {
            if (!slots[s].inUse || kept[s]) continue;
            bool led = false;
            for (int m = 0; m < group.memberCount; ++m) led = led || slots[s].leadId == tracks[group.members[m]].id;
            const float overlap = IntersectionArea(slots[s].view, group.view);
            if (led && overlap > bestOverlap) {
                bestOverlap = overlap;
                slot = s;
            }
        }
        if (slot < 0) {
            waiting.push_back(&group);
            continue;
        }
        kept[slot] = true;
        CropSlot& held = slots[slot];
        held.leadId = group.leadId;
        held.people = group.people;
        RecordMembers(held, group, tracks);
        // Steady: the crop stays while everyone in it stays inside its margin and it still fits.
        const float inset = kSteadyMargin * held.view.Width(), insetY = kSteadyMargin * held.view.Height();
        const FrameBox inner{held.view.x0 + inset, held.view.y0 + insetY, held.view.x1 - inset, held.view.y1 - insetY};
        bool steady = true;
        for (int m = 0; m < group.memberCount; ++m) steady = steady && inner.Contains(tracks[group.members[m]].box);
        const float ratio = SidePixels(group.view) / std::max(SidePixels(held.view), 1.0f);
        if (!steady || ratio < kSteadySmaller || ratio > kSteadyLarger) held.view = group.view;
    }
    // A slot nobody holds any more is free, but keeps its answer until it is taken (see
    // Retired): a person whose group changed, or who was lost for a read or two, is still there.
    for (int s = 0; s < kCropSlots; ++s)
        if (!kept[s]) slots[s].inUse = false;
    // New groups take free slots, the largest first (groups are formed largest first): those
    // without an answer first, then the oldest answers.
    for (const Group* group : waiting) {
        int free = -1;
        for (int s = 0; s < kCropSlots; ++s) {
            if (slots[s].inUse) continue;
            const long age = slots[s].hasResult ? slots[s].refreshedFrame : -2;
            if (free < 0 || age < (slots[free].hasResult ? slots[free].refreshedFrame : -2)) free = s;
        }
        if (free < 0) break;
        slots[free] = CropSlot{};
        slots[free].inUse = true;
        slots[free].leadId = group->leadId;
        slots[free].view = group->view;
        slots[free].people = group->people;
        RecordMembers(slots[free], *group, tracks);
    }
}

void CropPlanner::Plan(const std::vector<CandidateTrack>& tracks, long frame, std::vector<PlannedRun>& runs) {
    runs.clear();
    if (width <= 0 || height <= 0) return;
    FormGroups(tracks);
    AssignSlots(tracks);
    const FrameBox whole{0.0f, 0.0f, 1.0f, 1.0f};
    if (wholeFramePerson) runs.push_back({PlannedRun::Kind::WholeFrame, whole, kWholeFrameSlot});

    // The crops that waited longest (never read first), leaving one run for the scan.
    due.clear();
    for (int s = 0; s < kCropSlots; ++s)
        if (slots[s].inUse) due.push_back(s);
    std::stable_sort(due.begin(), due.end(), [&](int a, int b) { return slots[a].refreshedFrame < slots[b].refreshedFrame; });
    for (int s : due) {
        if (static_cast<int>(runs.size()) >= kNetworkRunsPerFrame - 1) break;
        runs.push_back({PlannedRun::Kind::Crop, slots[s].view, s});
    }
    (void)frame;
    while (static_cast<int>(runs.size()) < kNetworkRunsPerFrame) {
        const std::size_t entry = scanCursor;
        const long walk = scanWalk;
        scanCursor = (scanCursor + 1) % scanViews.size();
        if (scanCursor == 0) ++scanWalk;
        if (entry == 0 && wholeFramePerson) continue;  // read this frame already
        if (entry == 0)
            runs.push_back({PlannedRun::Kind::WholeFrame, whole, kWholeFrameSlot, walk});
        else
            runs.push_back({PlannedRun::Kind::Scan, scanViews[entry], -1, walk});
    }
}

bool CropPlanner::Retired(const CropSlot& slot, long frame) const {
    return !slot.inUse && slot.hasResult && frame - slot.refreshedFrame <= kRetiredFrames;
}

namespace {

// The part of two edges' movements that they share: the smaller one where both go the same way,
// none where they go apart or together.
float SharedMovement(float first, float second) {
    if (first > 0.0f && second > 0.0f) return std::min(first, second);
    if (first < 0.0f && second < 0.0f) return std::max(first, second);
    return 0.0f;
}

// How far a box moved as a whole from `then` to `now`.
void BoxShift(const FrameBox& now, const FrameBox& then, float& dx, float& dy) {
    dx = SharedMovement(now.x0 - then.x0, now.x1 - then.x1);
    dy = SharedMovement(now.y0 - then.y0, now.y1 - then.y1);
}

const CandidateTrack* FindTrack(const std::vector<CandidateTrack>& tracks, std::int32_t id) {
    for (const CandidateTrack& track : tracks)
        if (track.id == id) return &track;
    return nullptr;
}

}  // namespace

FrameBox CropPlanner::Widened(const FrameBox& box) const {
    const float extent = std::max(box.Width() * width, box.Height() * height);
    const float marginX = kPeopleMargin * extent / width, marginY = kPeopleMargin * extent / height;
    return {box.x0 - marginX, box.y0 - marginY, box.x1 + marginX, box.y1 + marginY};
}

void CropPlanner::AnswerShift(const CropSlot& slot, const std::vector<CandidateTrack>& tracks, float& dx,
                              float& dy) const {
    dx = dy = 0.0f;
    // The lead, when followed at the read, is the first of the people recorded then.
    if (slot.resultMemberCount == 0 || slot.resultMemberIds[0] != slot.resultLeadId) return;
    if (const CandidateTrack* lead = FindTrack(tracks, slot.resultLeadId))
        BoxShift(lead->box, slot.resultMemberBoxes[0], dx, dy);
}

int CropPlanner::MemberShifts(const CropSlot& slot, const std::vector<CandidateTrack>& tracks, FrameBox* places,
                              float* dx, float* dy, bool* still) const {
    int count = 0;
    for (int m = 0; m < slot.resultMemberCount; ++m) {
        const CandidateTrack* track = FindTrack(tracks, slot.resultMemberIds[m]);
        if (!track) continue;
        places[count] = Widened(track->box);
        BoxShift(track->box, slot.resultMemberBoxes[m], dx[count], dy[count]);
        still[count] = track->stillInScene;
        if (still[count]) dx[count] = dy[count] = 0.0f;
        ++count;
    }
    return count;
}

void CropPlanner::Ran(const PlannedRun& run, const std::vector<CandidateTrack>& tracks, long frame) {
    if (run.slot < 0) return;
    CropSlot& slot = slots[run.slot];
    slot.hasResult = true;
    slot.resultView = run.view;
    // The whole frame's answer is all a person's while nobody too big for a crop is followed (the
    // first frame, a still picture); then only the big people's part.
    slot.resultPeople = run.slot == kWholeFrameSlot && !wholeFramePerson ? run.view : slot.people;
    slot.refreshedFrame = frame;
    slot.resultLeadId = slot.leadId;
    slot.resultMemberCount = 0;
    if (run.slot == kWholeFrameSlot) return;
    for (int m = 0; m < slot.memberCount; ++m)
        if (const CandidateTrack* track = FindTrack(tracks, slot.memberIds[m])) {
            slot.resultMemberIds[slot.resultMemberCount] = track->id;
            slot.resultMemberBoxes[slot.resultMemberCount++] = track->box;
        }
}

}  // namespace matting
