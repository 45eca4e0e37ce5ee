// A video file decoded by the ffmpeg program into raw frames through a pipe: RGBA, or with
// ColourPath::Planar and a pixel format converted in GL, the stream's own YUV planes (ffmpeg
// then converts nothing). ffprobe tells its size, rate, length, pixel format and colour first.
#pragma once

#include "headless/media/FrameSource.h"

namespace ffglhost {

// Null and an error quoting ffprobe if the file is not a video ffmpeg can read.
std::unique_ptr<FrameSource> openVideoDecoder(const std::string& path, ColourPath colourPath, std::string& error);

// Whether an ffmpeg pixel format name carries alpha ("yuva420p", "rgba", "gbrap10le"...).
bool pixelFormatHasAlpha(const std::string& pixelFormat);

}  // namespace ffglhost
