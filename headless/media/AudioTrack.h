// The sound of an input video, carried into a rendered video: which stream there is (ffprobe),
// and how ffmpeg puts it into the output's container, copied as it is where the container
// takes its codec and re-encoded where it does not (AAC in MP4 and QuickTime, Opus in WebM).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

struct AudioTrack {
    std::string path;   // the file it is in
    std::string codec;  // ffmpeg's name for its codec ("aac", "pcm_s16le"...)
};

// The first audio stream of a video file; none when it has none (or it cannot be probed).
std::optional<AudioTrack> probeAudioTrack(const std::string& path);

// A track as it goes into an output: its first `seconds` (all of it when none).
struct AudioCopy {
    AudioTrack track;
    std::optional<double> seconds;
};

// What the output's container gets: the codec's ffmpeg arguments and, for the summary,
// "sound copied (aac)" or "sound re-encoded from pcm_s16le to aac".
struct AudioEncoding {
    std::vector<std::string> codecArguments;
    std::string description;
};
AudioEncoding audioEncodingFor(const std::string& muxer, const std::string& sourceCodec);

// ffmpeg's arguments for the track as the second input, after the frames: the input itself
// (cut to its seconds), then the streams mapped, the codec, and the end at the shorter stream.
std::vector<std::string> audioInputArguments(const AudioCopy& audio);
std::vector<std::string> audioOutputArguments(const AudioCopy& audio, const std::string& muxer);

}  // namespace ffglhost
