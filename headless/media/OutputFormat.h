// How an output is written, chosen by its file extension and the --codec flag: a PNG
// sequence, or a video encoded by ffmpeg. H.264 (and its lossless form, for intermediate
// files and exact comparisons) is opaque; ProRes 4444, QuickTime Animation and VP9 keep the
// alpha channel.
#pragma once

#include <string>

namespace ffglhost {

enum class OutputKind { PngSequence, Video };
enum class VideoCodec { H264, H264Lossless, ProRes4444, QtAnimation, Vp9 };

struct OutputFormat {
    OutputKind kind = OutputKind::PngSequence;
    VideoCodec codec = VideoCodec::H264;
    std::string muxer;      // ffmpeg's -f name ("mp4", "mov"...)
    bool keepsAlpha = true;
};

// codecName: "auto" (from the extension), "png", "h264", "h264-lossless", "prores", "qtrle"
// or "vp9".
// False with an error listing the valid extensions or codecs.
bool chooseOutputFormat(const std::string& path, const std::string& codecName, OutputFormat& format,
                        std::string& error);

const char* videoCodecName(VideoCodec codec);
std::string describeOutputFormat(const OutputFormat& format);

// Lower-case extension with the dot (".mp4"), or "".
std::string fileExtension(const std::string& path);

}  // namespace ffglhost
