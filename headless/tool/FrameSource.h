// Where a render's input frames come from: one picture (repeated for every frame), a
// numbered sequence of pictures ("shot_%04d.png"), or any video file the ffmpeg program
// reads. Frames come as headless::Image: RGBA8, straight alpha as stored, rows bottom-up.
#pragma once

#include "headless/ImageIO.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ffglhost {

struct SourceInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double framesPerSecond = 0.0;               // 0 when the source has no rate (pictures)
    std::optional<std::uint64_t> frameCount;    // none: endless (a picture) or unknown
    bool frameCountIsEstimate = false;          // from a video's duration
    bool hasAlpha = false;
    std::string description;                    // for messages: "video in.mp4 (h264, yuv420p)"
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual const SourceInfo& info() const = 0;
    // The next frame into frame (its buffer is reused). False at the end, with error empty,
    // or on failure, with error set.
    virtual bool next(headless::Image& frame, std::string& error) = 0;
};

// Chooses by the path: a printf-style number field makes a sequence, a picture extension
// (.png, .jpg, .jpeg, .bmp, .tga) a picture, anything else a video. Null and an error for a
// missing or unreadable input.
std::unique_ptr<FrameSource> openFrameSource(const std::string& path, std::string& error);

}  // namespace ffglhost
