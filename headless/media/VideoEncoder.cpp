/*
 * Encodes frames by piping them raw into an ffmpeg child process that writes to a temporary file.
 * openVideoEncoder builds the command line, starts ffmpeg and hands both the process and the
 * pending file to the sink. Frames then go in through write() or writePlanes(), whichever matches
 * the format ffmpeg was told to expect, and finish() must come last: it ends the input, waits for
 * ffmpeg and moves the file to its final name. A sink destroyed before that stops ffmpeg and
 * commits nothing.
 */
#include "headless/media/VideoEncoder.h"

#include "headless/os/ChildProcess.h"
#include "headless/os/InterruptFlag.h"
#include "headless/os/PendingFile.h"

#include <algorithm>
#include <cstdio>

namespace ffglhost {
namespace {

// Six significant digits: 30000/1001 becomes "29.97" and 30 becomes "30".
std::string rateText(double framesPerSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", framesPerSecond);
    return text;
}

class VideoEncoder final : public FrameSink {
public:
    VideoEncoder(const SinkSettings& settings, PendingFile file, std::unique_ptr<ChildProcess> ffmpeg)
        : FrameSink(settings.format.keepsAlpha), settings_(settings), file_(std::move(file)), ffmpeg_(std::move(ffmpeg)),
          rowBytes_(std::size_t(settings.width) * 4) {}

    bool writePlanes(const std::uint8_t* bytes, std::size_t count, std::string& error) override {
        // The size of one 8-bit 4:2:0 frame: full-size luma plus two planes of a quarter each.
        // 1920 x 1080 gives 3110400 bytes.
        if (!settings_.planarFrames || count != std::size_t(settings_.width) * settings_.height * 3 / 2) {
            error = "internal: the encoder was not opened for frames of that layout";
            return false;
        }
        if (ffmpeg_->write(bytes, count)) return true;
        error = failure();
        return false;
    }

    ~VideoEncoder() override {
        // Unfinished: stop ffmpeg before its half-written file is deleted.
        if (ffmpeg_) {
            ffmpeg_->closeInput();
            ffmpeg_->kill();
            ffmpeg_->wait();
        }
    }

    bool write(const headless::Image& frame, std::string& error) override {
        // The raw stream has no frame headers, so one frame of another size would shift every
        // frame after it.
        if (frame.width != settings_.width || frame.height != settings_.height) {
            error = "internal: frame size changed while encoding";
            return false;
        }
        // The pipe carries rows top-down.
        if (ffmpeg_->writeRowsReversed(frame.rgba.data(), rowBytes_, frame.height)) return true;
        error = failure();
        return false;
    }

    bool finish(std::string& writtenPaths, std::string& error) override {
        // End of input is what makes ffmpeg write out its last frames and the container's index;
        // waiting without it would never return.
        ffmpeg_->closeInput();
        if (ffmpeg_->wait() != 0) {
            error = failure();
            return false;
        }
        // From here the destructor has no process left to stop, and no more frames may be written.
        ffmpeg_.reset();
        // A clean exit is not enough: if an interrupt was requested meanwhile, the file is dropped
        // rather than given its final name.
        if (interruptRequested()) {
            error = "interrupted while " + file_.finalPath() + " was being finished";
            file_.discard();
            return false;
        }
        if (!file_.commit(error)) return false;
        writtenPaths = file_.finalPath();
        return true;
    }

private:
    // Why ffmpeg stopped taking frames or failed to finish: what it said, else how it ended.
    std::string failure() {
        // finish() has already waited when it calls this, so wait() has to be repeatable and give
        // the same code again.
        const int exitCode = ffmpeg_->wait();
        const std::string messages = ffmpeg_->errorOutput();
        return "encoding " + file_.finalPath() + " failed: " +
               (messages.empty() ? "ffmpeg said nothing and ended with " + describeExitCode(exitCode)
                                 : "ffmpeg says: " + messages + " (" + describeExitCode(exitCode) + ")");
    }

    SinkSettings settings_;
    PendingFile file_;
    // Non-null means unfinished, which the destructor relies on.
    std::unique_ptr<ChildProcess> ffmpeg_;
    // Bytes in one RGBA row; planes do not use it.
    std::size_t rowBytes_;
};

}  // namespace

bool codecTakesPlanes(VideoCodec codec) { return codec == VideoCodec::H264 || codec == VideoCodec::H264Lossless; }

// Colour, size and planarInput matter to the H.264 cases alone. For planes no filter is added, so
// the samples must already have the matrix and range they are tagged with.
std::vector<std::string> encoderArguments(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                                          const VideoColour& colour, bool planarInput) {
    std::vector<std::string> arguments;
    switch (codec) {
        case VideoCodec::H264:
        case VideoCodec::H264Lossless: {
            // From RGBA, ffmpeg converts: with the output's matrix and range (its own default
            // would be BT.601 whatever the tag says), and 4:2:0 needs even sides, so an odd
            // side is padded by one row or column of black first.
            if (!planarInput) {
                std::string filters;
                // A 1279 x 720 picture is padded to 1280 x 720. The trailing comma chains the pad
                // in front of the scale.
                if (width % 2 || height % 2) filters = "pad=ceil(iw/2)*2:ceil(ih/2)*2,";
                filters += std::string("scale=out_color_matrix=") + matrixScaleName(colour.matrix) +
                           ":out_range=" + (colour.range == ColourRange::Full ? "full" : "limited");
                arguments = {"-vf", filters};
            }
            arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "medium"});
            if (codec == VideoCodec::H264Lossless)
                arguments.insert(arguments.end(), {"-qp", "0"});
            else
                arguments.insert(arguments.end(), {"-crf", "18"});
            arguments.insert(arguments.end(), {"-pix_fmt", "yuv420p", "-colorspace", matrixTag(colour.matrix),
                                               "-color_range", rangeTag(colour.range), "-chroma_sample_location",
                                               "center"});
            // Unknown primaries and transfer are left untagged, as an empty string is no valid
            // value for these options.
            if (!colour.primaries.empty()) arguments.insert(arguments.end(), {"-color_primaries", colour.primaries});
            if (!colour.transfer.empty()) arguments.insert(arguments.end(), {"-color_trc", colour.transfer});
            break;
        }
        case VideoCodec::ProRes4444:
            arguments = {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le", "-vendor", "apl0"};
            break;
        case VideoCodec::QtAnimation:
            arguments = {"-c:v", "qtrle", "-pix_fmt", "argb"};
            break;
        case VideoCodec::Vp9:
            // A bit rate of 0 makes libvpx-vp9 hold the quality given by -crf instead of also
            // capping the rate.
            arguments = {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-crf", "24", "-b:v", "0"};
            break;
    }
    return arguments;
}

std::unique_ptr<FrameSink> openVideoEncoder(const SinkSettings& settings, std::string& error) {
    PendingFile file(settings.path);
    const bool planar = settings.planarFrames;
    // Odd sides break the frame size writePlanes() expects: 3 x 3 needs 9 + 4 + 4 = 17 bytes,
    // while 3 * 3 * 3 / 2 gives 13.
    if (planar && (!codecTakesPlanes(settings.format.codec) || settings.width % 2 || settings.height % 2)) {
        error = "internal: planes asked for where the encoder takes RGBA";
        return nullptr;
    }
    // Order matters: ffmpeg applies options to the next file named, so those before "-i" describe
    // the raw input, which cannot tell its own size, format or rate. With -nostdin ffmpeg cannot
    // ask about overwriting, hence -y.
    std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "rawvideo", "-pix_fmt",
                                          planar ? "yuv420p" : "rgba", "-s",
                                          std::to_string(settings.width) + "x" + std::to_string(settings.height),
                                          "-framerate", rateText(settings.framesPerSecond)};
    if (planar)
        arguments.insert(arguments.end(), {"-colorspace", matrixTag(settings.colour.matrix), "-color_range",
                                           rangeTag(settings.colour.range)});
    // The frames come first, so they stay input 0 whatever the audio adds.
    arguments.insert(arguments.end(), {"-i", "-"});
    if (settings.audio)
        for (auto& argument : audioInputArguments(*settings.audio)) arguments.push_back(std::move(argument));
    for (auto& argument :
         encoderArguments(settings.format.codec, settings.width, settings.height, settings.colour, planar))
        arguments.push_back(std::move(argument));
    if (settings.audio)
        for (auto& argument : audioOutputArguments(*settings.audio, settings.format.muxer))
            arguments.push_back(std::move(argument));
    // The muxer is named outright so that the container does not depend on the temporary name's
    // extension.
    arguments.insert(arguments.end(), {"-f", settings.format.muxer, file.temporaryPath()});
    auto ffmpeg = ChildProcess::start(arguments, feedingItsInput(), error);
    if (!ffmpeg) return nullptr;
    return std::make_unique<VideoEncoder>(settings, std::move(file), std::move(ffmpeg));
}

}  // namespace ffglhost
