/*
 * Reads a video through two child processes: ffprobe runs once to learn what the stream holds,
 * then ffmpeg decodes it into a pipe of raw frames with no headers between them. openVideoDecoder
 * turns the probe's answers into a SourceInfo and decides whether planes are on offer. The offer
 * can be declined until the first frame is asked for; from then on the pipe's pixel format, and
 * with it the byte count of a frame, is fixed. A read that comes up short ends the source, and
 * ffmpeg's exit code then tells a normal end from a failure.
 */
#include "headless/media/VideoDecoder.h"

#include "headless/os/ChildProcess.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace ffglhost {
namespace {

// What ffprobe says of the first video stream. Text fields stay empty and the rate stays 0 where
// it says nothing usable.
struct ProbedVideo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string codec;
    std::string pixelFormat;
    std::string colourSpace, colourRange, colourPrimaries, colourTransfer;
    double framesPerSecond = 0.0;
    std::optional<std::uint64_t> frameCount;
    // True when frameCount was worked out from duration and rate rather than read from the file.
    bool countIsEstimate = false;
};

// Reads a fraction or a plain number: "30000/1001" gives about 29.97, "25" gives 25. "0/0" and
// text that is not a number give 0, which probe() takes as unknown.
double parseRate(const std::string& text) {
    const auto slash = text.find('/');
    const double numerator = std::atof(text.substr(0, slash).c_str());
    const double denominator = slash == std::string::npos ? 1.0 : std::atof(text.substr(slash + 1).c_str());
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

bool probe(const std::string& path, ProbedVideo& video, std::string& error) {
    std::string startError;
    auto ffprobe = ChildProcess::start(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height,pix_fmt,color_space,color_range,color_primaries,color_transfer,"
         "r_frame_rate,avg_frame_rate,nb_frames:format=duration", "-of",
         "default=noprint_wrappers=1", "--", path},
        readingItsOutput(), startError);
    if (!ffprobe) {
        error = startError;
        return false;
    }
    // Empty the pipe before waiting: a child blocked on a full pipe would never exit.
    const std::string text = ffprobe->readAll();
    const int exitCode = ffprobe->wait();
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        // The first value of a key wins, and the split is at the first '=', so a value may contain
        // more of them. A key that never came reads as an empty string below, which atol and atof
        // turn into 0.
        if (equals != std::string::npos && !fields.count(line.substr(0, equals)))
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    video.width = std::uint32_t(std::atol(fields["width"].c_str()));
    video.height = std::uint32_t(std::atol(fields["height"].c_str()));
    // ffprobe can succeed on a file with sound only, printing a duration but no size, so a zero
    // side counts as failure too.
    if (exitCode != 0 || video.width == 0 || video.height == 0) {
        const std::string reason = ffprobe->errorOutput();
        error = "cannot read " + path + " as a video: " +
                (reason.empty() ? std::string("ffprobe finds no video stream in it") : "ffprobe says: " + reason) +
                " (inputs are a picture (.png, .jpg), a numbered sequence such as shot_%04d.png, or a video file)";
        return false;
    }
    video.codec = fields["codec_name"];
    video.pixelFormat = fields["pix_fmt"];
    video.colourSpace = fields["color_space"];
    video.colourRange = fields["color_range"];
    video.colourPrimaries = fields["color_primaries"];
    video.colourTransfer = fields["color_transfer"];
    video.framesPerSecond = parseRate(fields["r_frame_rate"]);
    // A rate above 1000, such as "90000/1", is taken for a clock rate rather than a frame rate,
    // and the average is used instead.
    if (!(video.framesPerSecond > 0.0) || video.framesPerSecond > 1000.0)
        video.framesPerSecond = parseRate(fields["avg_frame_rate"]);
    const long long frames = std::atoll(fields["nb_frames"].c_str());
    const double duration = std::atof(fields["duration"].c_str());
    // nb_frames is "N/A" in containers that do not store it, which atoll reads as 0. The count is
    // then estimated: 10.01 s at 30000/1001 gives 300. With no duration or rate it stays empty.
    if (frames > 0) {
        video.frameCount = std::uint64_t(frames);
    } else if (duration > 0.0 && video.framesPerSecond > 0.0) {
        video.frameCount = std::uint64_t(std::llround(duration * video.framesPerSecond));
        video.countIsEstimate = true;
    }
    return true;
}

// ffmpeg starts with the first frame asked for, once the source knows whether it delivers
// planes or RGBA.
class VideoDecoder final : public FrameSource {
public:
    VideoDecoder(std::string path, SourceInfo info) : path_(std::move(path)), info_(std::move(info)) {}

    const SourceInfo& info() const override { return info_; }

    void declinePlanes() override {
        // Once ffmpeg runs, its output format cannot change, so a late call leaves the planes in
        // place.
        if (!ffmpeg_) info_.planes.reset();
    }

    // Reads one RGBA frame, so planes must be absent or declined first: while info_.planes is set,
    // started() asks ffmpeg for the planar format, whose frames differ in size. False with error
    // untouched is the normal end of the video.
    bool next(headless::Image& frame, std::string& error) override {
        if (finished_ || !started(error)) return false;
        frame.width = info_.width;
        frame.height = info_.height;
        frame.rgba.resize(std::size_t(info_.width) * info_.height * 4);
        bool endedPartWay = false;
        // The pipe carries rows top-down; they land bottom-up.
        if (ffmpeg_->readRowsReversed(frame.rgba.data(), std::size_t(frame.width) * 4, frame.height, &endedPartWay))
            return true;
        return finishedReading(endedPartWay, error);
    }

    bool nextPlanes(std::vector<std::uint8_t>& bytes, std::string& error) override {
        // With no planes on offer the base class answers, and ffmpeg is not started here.
        if (!info_.planes) return FrameSource::nextPlanes(bytes, error);
        if (finished_ || !started(error)) return false;
        bytes.resize(info_.planes->frameBytes(info_.width, info_.height));
        bool endedPartWay = false;
        // Unlike in next(), the rows keep the pipe's top-down order.
        if (ffmpeg_->read(bytes.data(), bytes.size(), &endedPartWay)) return true;
        return finishedReading(endedPartWay, error);
    }

private:
    // The rawvideo format asked for: the stream's own (ffmpeg converts nothing), or RGBA.
    bool started(std::string& error) {
        if (ffmpeg_) return true;
        const std::string rawFormat = info_.planes ? info_.planes->pixelFormat : std::string("rgba");
        ffmpeg_ = ChildProcess::start({"ffmpeg", "-v", "error", "-nostdin", "-i", path_, "-map", "0:v:0", "-f",
                                       "rawvideo", "-pix_fmt", rawFormat, "-"},
                                      readingItsOutput(), error);
        // A failed start is final: later calls return false at once instead of trying again.
        if (!ffmpeg_) finished_ = true;
        return ffmpeg_ != nullptr;
    }

    // Called when a read came up short; returns false in each case so that callers can return its
    // result. Output that stops inside a frame is an error even when ffmpeg exits with 0.
    bool finishedReading(bool endedPartWay, std::string& error) {
        finished_ = true;
        const int exitCode = ffmpeg_->wait();
        if (exitCode != 0 || endedPartWay) {
            const std::string reason = ffmpeg_->errorOutput();
            error = "decoding " + info_.description + " failed" + (reason.empty() ? "" : ": ffmpeg says: " + reason);
        }
        return false;
    }

    std::string path_;
    SourceInfo info_;
    // Null until the first frame is asked for, which is what declinePlanes() tests.
    std::unique_ptr<ChildProcess> ffmpeg_;
    bool finished_ = false;
};

}  // namespace

bool pixelFormatHasAlpha(const std::string& pixelFormat) {
    // rfind with position 0 matches at the start of the name and nowhere else.
    const auto startsWith = [&](const char* prefix) { return pixelFormat.rfind(prefix, 0) == 0; };
    const auto contains = [&](const char* part) { return pixelFormat.find(part) != std::string::npos; };
    // "ya" stands for grey with alpha (ya8, ya16le), and pal8 counts because palette entries can
    // be transparent.
    return startsWith("yuva") || startsWith("gbrap") || startsWith("ya") || startsWith("ayuv") || contains("rgba") ||
           contains("bgra") || contains("argb") || contains("abgr") || pixelFormat == "pal8";
}

std::unique_ptr<FrameSource> openVideoDecoder(const std::string& path, ColourPath colourPath, std::string& error) {
    ProbedVideo video;
    if (!probe(path, video, error)) return nullptr;
    SourceInfo info;
    info.width = video.width;
    info.height = video.height;
    info.framesPerSecond = video.framesPerSecond;
    info.frameCount = video.frameCount;
    info.frameCountIsEstimate = video.countIsEstimate;
    info.hasAlpha = pixelFormatHasAlpha(video.pixelFormat);
    info.description = "video " + path + " (" + video.codec + ", " + video.pixelFormat + ")";
    info.colour = decodingColour(video.colourSpace, video.colourRange, video.colourPrimaries, video.colourTransfer,
                                 video.pixelFormat);
    // Auto is treated like Planar here. Without a known colour the planes could not be converted
    // in GL, so RGBA is used.
    if (colourPath != ColourPath::Rgba && info.colour) {
        info.planes = planarLayoutFor(video.pixelFormat);
        // In yuv420p a width of 1920 has chroma rows of 960 samples and passes; 1924 has 962,
        // which does not divide by 4, and falls back to RGBA.
        if (info.planes && !info.planes->fitsFourSampleTexels(info.width)) info.planes.reset();
    }
    info.audio = probeAudioTrack(path);
    return std::make_unique<VideoDecoder>(path, std::move(info));
}

}  // namespace ffglhost
