// Where rendered frames go: a PNG sequence or a video encoded by ffmpeg (with an input's sound
// when asked). Everything is written under temporary names and renamed by finish(); a sink
// destroyed before finish() (an error, an interrupt) deletes what it wrote, and so does a
// finish() during which an interrupt came (see os/InterruptFlag.h).
//
// Frames are handed over as they should be stored: straight alpha when keepsAlpha(), and
// otherwise colour over black (premultiplied colour; alpha is dropped). Rows bottom-up. A
// video sink opened with planarFrames takes 4:2:0 planes instead (writePlanes), already in
// the colour it is tagged with.
#pragma once

#include "headless/media/AudioTrack.h"
#include "headless/media/ImageIO.h"
#include "headless/media/OutputFormat.h"
#include "headless/media/VideoColour.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ffglhost {

struct SinkSettings {
    std::string path;            // a file, or a PNG pattern with %d / %04d
    OutputFormat format;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double framesPerSecond = 30.0;
    std::uint64_t expectedFrames = 1;  // PNG names without a number field get _0000... when above 1
    VideoColour colour;          // an opaque video's matrix, range and tags
    bool planarFrames = false;   // frames come as yuv420p planes (opaque videos of even size)
    // A PNG sequence replaces the files of the sequence already there, stale frames included,
    // once it is complete (whoever opens it checked that it may: see checkOutputFree).
    bool replacesSequence = false;
    std::optional<AudioCopy> audio;  // a video's sound, from an input
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool write(const headless::Image& frame, std::string& error) = 0;
    // One frame as yuv420p planes, for a sink opened with planarFrames.
    virtual bool writePlanes(const std::uint8_t* bytes, std::size_t count, std::string& error);
    // Completes the output and renames it to the final name(s). Returns the paths written
    // ("out/clip.mp4", or "out/f_0000.png .. out/f_0029.png").
    virtual bool finish(std::string& writtenPaths, std::string& error) = 0;
    bool keepsAlpha() const { return keepsAlpha_; }

protected:
    explicit FrameSink(bool keepsAlpha) : keepsAlpha_(keepsAlpha) {}

private:
    bool keepsAlpha_;
};

// Checks the destination folder and starts the encoder for videos.
std::unique_ptr<FrameSink> openFrameSink(const SinkSettings& settings, std::string& error);

}  // namespace ffglhost
