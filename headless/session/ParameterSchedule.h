// Parameter settings for a whole clip: constant ("Background=White") or keyframed
// ("Skeleton=0:0,1:5s": VALUE:TIME pairs). TIME is a frame number ("12"), seconds ("5s") or
// a share of the clip ("50%"). Numbers are interpolated linearly between keyframes (integers
// rounded); options, booleans and events hold each keyframe's value until the next. Before
// the first keyframe and after the last the nearest one holds.
#pragma once

#include "headless/core/ParameterTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost {

struct ClipTiming {
    double framesPerSecond = 30.0;
    std::uint64_t frameCount = 1;
};

class ParameterSchedule {
public:
    // Resolves every "NAME=VALUE" against the table. False with an error (listing what is
    // valid) for an unknown name or label, a malformed value or a malformed keyframe.
    bool add(const headless::ParameterTable& table, const std::string& setting, const ClipTiming& timing,
             std::string& error);

    // The assignments for frame index: constants and keyframed values alike.
    void assignmentsAt(std::uint64_t frameIndex, std::vector<headless::ParameterAssignment>& assignments) const;
    // Only the constant ones (sent once, before the first frame).
    std::vector<headless::ParameterAssignment> constants() const;
    bool hasKeyframes() const;

private:
    struct Keyframe {
        double frame = 0.0;  // position in frames (fractional for seconds and shares)
        headless::ParameterAssignment value;
    };
    struct Track {
        headless::ParameterAssignment constant;
        std::vector<Keyframe> keyframes;  // empty: constant
        bool interpolates = false;
        bool rounds = false;
    };
    headless::ParameterAssignment valueAt(const Track& track, double frame) const;

    std::vector<Track> tracks_;
};

// "5s" / "12" / "50%" -> a frame position; false if the text is none of these.
bool parseKeyframeTime(const std::string& text, const ClipTiming& timing, double& frame);

}  // namespace ffglhost
