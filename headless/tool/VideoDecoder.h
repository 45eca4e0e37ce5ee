// A video file decoded by the ffmpeg program into raw RGBA frames through a pipe. ffprobe
// tells its size, rate, length and whether its pixel format has alpha first.
#pragma once

#include "FrameSource.h"

namespace ffglhost {

// Null and an error quoting ffprobe if the file is not a video ffmpeg can read.
std::unique_ptr<FrameSource> openVideoDecoder(const std::string& path, std::string& error);

// Whether an ffmpeg pixel format name carries alpha ("yuva420p", "rgba", "gbrap10le"...).
bool pixelFormatHasAlpha(const std::string& pixelFormat);

}  // namespace ffglhost
