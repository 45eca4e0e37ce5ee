/*
 * Asks ffprobe for the codec of a video's first audio stream, then turns the answer into the
 * ffmpeg arguments that carry that sound into a rendered file. A table keyed by container decides
 * between copying and re-encoding. The two argument builders belong together: the output side maps
 * the picture from input 0 and the sound from input 1, so the audio input must come second on the
 * command line.
 */
#include "headless/media/AudioTrack.h"

#include "headless/os/ChildProcess.h"

#include <algorithm>
#include <cstdio>

namespace ffglhost {
namespace {

// The audio codecs each container takes as they are; none listed: it takes any.
struct ContainerSound {
    const char* muxer;
    std::vector<std::string> copied;
    std::vector<std::string> encoding;  // for any other codec
};

const std::vector<ContainerSound>& containerSounds() {
    static const std::vector<ContainerSound> table = {
        {"mp4", {"aac", "mp3", "ac3", "eac3", "alac"}, {"-c:a", "aac", "-b:a", "192k"}},
        {"mov",
         {"aac", "mp3", "ac3", "eac3", "alac", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_s32le",
          "pcm_f32le", "pcm_u8"},
         {"-c:a", "aac", "-b:a", "192k"}},
        {"webm", {"opus", "vorbis"}, {"-c:a", "libopus", "-b:a", "160k"}},
    };
    return table;
}

// Takes the encoder from the second argument, so each `encoding` list has to start with "-c:a" and
// its name.
std::string encoderName(const std::vector<std::string>& arguments) {
    return arguments.size() > 1 ? (arguments[1] == "libopus" ? "opus" : arguments[1]) : "";
}

}  // namespace

std::optional<AudioTrack> probeAudioTrack(const std::string& path) {
    std::string error;
    auto ffprobe = ChildProcess::start({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                        "stream=codec_name", "-of", "default=noprint_wrappers=1:nokey=1", "--", path},
                                       readingItsOutput(), error);
    if (!ffprobe) return std::nullopt;
    // Read to the end before waiting: a child blocked on a full output pipe would not exit.
    std::string codec = ffprobe->readAll();
    if (ffprobe->wait() != 0) return std::nullopt;
    // Keeps the first line alone, so "aac\r\n" gives "aac". A file without sound leaves nothing,
    // which the next check turns into no track.
    codec.erase(std::find_if(codec.begin(), codec.end(), [](char c) { return c == '\n' || c == '\r'; }), codec.end());
    if (codec.empty()) return std::nullopt;
    return AudioTrack{path, codec};
}

AudioEncoding audioEncodingFor(const std::string& muxer, const std::string& sourceCodec) {
    for (const ContainerSound& container : containerSounds()) {
        if (muxer != container.muxer) continue;
        // Leaves the loop for the copy below, where a muxer absent from the table ends up too. So
        // pcm_s16le is copied into mov but becomes AAC in mp4.
        if (std::find(container.copied.begin(), container.copied.end(), sourceCodec) != container.copied.end()) break;
        return {container.encoding,
                "sound re-encoded from " + sourceCodec + " to " + encoderName(container.encoding)};
    }
    return {{"-c:a", "copy"}, "sound copied (" + sourceCodec + ")"};
}

std::vector<std::string> audioInputArguments(const AudioCopy& audio) {
    std::vector<std::string> arguments;
    if (audio.seconds) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.6f", *audio.seconds);
        arguments = {"-t", seconds};
    }
    arguments.insert(arguments.end(), {"-i", audio.track.path});
    return arguments;
}

std::vector<std::string> audioOutputArguments(const AudioCopy& audio, const std::string& muxer) {
    std::vector<std::string> arguments = {"-map", "0:v:0", "-map", "1:a:0"};
    const AudioEncoding encoding = audioEncodingFor(muxer, audio.track.codec);
    arguments.insert(arguments.end(), encoding.codecArguments.begin(), encoding.codecArguments.end());
    // Without a length the sound may outlast the picture; with one, -t has already cut the input.
    if (!audio.seconds) arguments.push_back("-shortest");
    return arguments;
}

}  // namespace ffglhost
