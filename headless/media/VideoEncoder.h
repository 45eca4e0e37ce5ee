// A video written by the ffmpeg program from raw frames sent through a pipe: RGBA, or for an
// opaque codec fed planes, yuv420p that ffmpeg encodes as it is.
#pragma once

#include "headless/media/FrameSink.h"

#include <string>
#include <vector>

namespace ffglhost {

std::unique_ptr<FrameSink> openVideoEncoder(const SinkSettings& settings, std::string& error);

// ffmpeg's output options for a codec (after the input), e.g. for H.264:
// -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p. An opaque codec's output is converted
// with the colour's matrix and range when ffmpeg converts (from RGBA) and tagged with them.
std::vector<std::string> encoderArguments(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                                          const VideoColour& colour, bool planarInput);

// Whether the codec takes yuv420p planes as they are: the opaque ones.
bool codecTakesPlanes(VideoCodec codec);

}  // namespace ffglhost
