// Where a render's input frames come from: one picture (repeated for every frame), a
// numbered sequence of pictures ("shot_%04d.png"), or any video file the ffmpeg program
// reads. Frames come as headless::Image: RGBA8, straight alpha as stored, rows bottom-up; or,
// from a video opened for the planar colour path in a format converted in GL, as the
// stream's own YUV planes (see VideoColour.h).
#pragma once

#include "headless/media/AudioTrack.h"
#include "headless/media/ImageIO.h"
#include "headless/media/VideoColour.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

struct SourceInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double framesPerSecond = 0.0;               // 0 when the source has no rate (pictures)
    std::optional<std::uint64_t> frameCount;    // none: endless (a picture) or unknown
    bool frameCountIsEstimate = false;          // from a video's duration
    bool hasAlpha = false;
    std::string description;                    // for messages: "video in.mp4 (h264, yuv420p)"
    std::optional<VideoColour> colour;          // a video's, as ffmpeg decodes it (when it can be named)
    std::optional<PlanarLayout> planes;         // set when frames come as planes: use nextPlanes()
    std::optional<AudioTrack> audio;            // a video's first audio stream, if it has one
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual const SourceInfo& info() const = 0;
    // The next frame into frame (its buffer is reused). False at the end, with error empty,
    // or on failure, with error set.
    virtual bool next(headless::Image& frame, std::string& error) = 0;
    // For a source whose info().planes is set (and only then): the next frame's planes, as
    // ffmpeg's rawvideo carries them, into bytes (reused). False as next() is.
    virtual bool nextPlanes(std::vector<std::uint8_t>& bytes, std::string& error);
    // Before the first frame: deliver RGBA after all (info().planes is cleared).
    virtual void declinePlanes() {}
};

// Chooses by the path: a printf-style number field makes a sequence, a picture extension
// (.png, .jpg, .jpeg, .bmp, .tga) a picture, anything else a video. Null and an error for a
// missing or unreadable input. With ColourPath::Planar or Auto, a video in a layout converted
// in GL offers planes (until declinePlanes()); everything else delivers RGBA whatever the path.
std::unique_ptr<FrameSource> openFrameSource(const std::string& path, std::string& error,
                                             ColourPath colourPath = ColourPath::Rgba);

}  // namespace ffglhost
