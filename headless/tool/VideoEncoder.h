// A video written by the ffmpeg program from raw RGBA frames sent through a pipe.
#pragma once

#include "FrameSink.h"

#include <string>
#include <vector>

namespace ffglhost {

std::unique_ptr<FrameSink> openVideoEncoder(const SinkSettings& settings, std::string& error);

// ffmpeg's output options for a codec (after the input), e.g. for H.264:
// -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p. The benchmark uses them too.
std::vector<std::string> encoderArguments(VideoCodec codec, std::uint32_t width, std::uint32_t height);

}  // namespace ffglhost
