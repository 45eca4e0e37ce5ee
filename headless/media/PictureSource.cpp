// Sources made of picture files: a single picture, or a numbered sequence.
#include "headless/media/FrameSource.h"

#include "headless/media/OutputFormat.h"
#include "headless/media/OutputPath.h"
#include "headless/media/VideoDecoder.h"

#include <filesystem>

namespace ffglhost {
namespace {

// Sequence numbering starts at the first of these that exists, as ffmpeg's does.
constexpr std::uint32_t kLastFirstNumber = 4;

// Expects what fileExtension returns, lower case with the dot; ".PNG" would not match.
bool isPictureExtension(const std::string& extension) {
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp" ||
           extension == ".tga";
}

// Formats two different numbers and sees whether the names differ. The count of 1 matters: a
// larger one would insert a number into a path without a field, and every path would seem to have
// one.
bool hasNumberField(const std::string& path) {
    return outputPathForFrame(path, 1, 1) != outputPathForFrame(path, 2, 1);
}

// Decodes once and hands out copies without end. frameCount stays empty and next() never returns
// false, so the caller has to decide when to stop.
class PictureSource final : public FrameSource {
public:
    PictureSource(headless::Image picture, const std::string& path) : picture_(std::move(picture)) {
        info_.width = picture_.width;
        info_.height = picture_.height;
        info_.hasAlpha = true;
        info_.description = "picture " + path;
    }
    const SourceInfo& info() const override { return info_; }
    bool next(headless::Image& frame, std::string&) override {
        frame.width = picture_.width;
        frame.height = picture_.height;
        // Copied, not moved, as the next call needs the picture again; assign reuses the frame's
        // buffer when it is large enough.
        frame.rgba.assign(picture_.rgba.begin(), picture_.rgba.end());
        return true;
    }

private:
    headless::Image picture_;
    SourceInfo info_;
};

// Loads one file per next() call, so only the current picture is in memory. number_ and remaining_
// move on only after a success.
class SequenceSource final : public FrameSource {
public:
    // first supplies the size alone; its file is loaded again by the first next(). The description
    // reads pattern_ because the parameter has been moved from.
    SequenceSource(std::string pattern, std::uint32_t firstNumber, std::uint64_t count, const headless::Image& first)
        : pattern_(std::move(pattern)), number_(firstNumber), remaining_(count) {
        info_.width = first.width;
        info_.height = first.height;
        info_.frameCount = count;
        info_.hasAlpha = true;
        info_.description = "sequence " + pattern_ + " (" + std::to_string(count) + " pictures from number " +
                            std::to_string(firstNumber) + ")";
    }
    const SourceInfo& info() const override { return info_; }
    bool next(headless::Image& frame, std::string& error) override {
        // error is left alone here, which is how a caller tells the end from a failure.
        if (remaining_ == 0) return false;
        const std::string path = outputPathForFrame(pattern_, number_, 1);
        if (!headless::loadImage(path, frame, error)) return false;
        // info() has already announced one size for the whole sequence, so a picture of another
        // size is an error and is not scaled.
        if (frame.width != info_.width || frame.height != info_.height) {
            error = path + " is " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                    " but the sequence started at " + std::to_string(info_.width) + "x" + std::to_string(info_.height);
            return false;
        }
        ++number_;
        --remaining_;
        return true;
    }

private:
    std::string pattern_;
    std::uint32_t number_;
    std::uint64_t remaining_;
    SourceInfo info_;
};

// A folder of that name does not count, and a failed lookup gives false instead of throwing.
bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ignored);
}

// Counts up to the first gap: with files 1, 2, 3 and 5, first is 1 and count is 3, so number 5 is
// not used.
std::unique_ptr<FrameSource> openSequence(const std::string& pattern, std::string& error) {
    std::uint32_t first = 0;
    while (first <= kLastFirstNumber && !exists(outputPathForFrame(pattern, first, 1))) ++first;
    // first is one past the limit only when none of the numbers 0 to 4 was found.
    if (first > kLastFirstNumber) {
        error = "no pictures match the input sequence " + pattern + " (looked for " + outputPathForFrame(pattern, 0, 1) +
                " to " + outputPathForFrame(pattern, kLastFirstNumber, 1) + ")";
        return nullptr;
    }
    std::uint64_t count = 0;
    while (exists(outputPathForFrame(pattern, std::uint32_t(first + count), 1))) ++count;
    headless::Image firstPicture;
    // Loaded at opening to learn the size, so an unreadable first picture fails here and not in
    // the middle of a render.
    if (!headless::loadImage(outputPathForFrame(pattern, first, 1), firstPicture, error)) return nullptr;
    return std::make_unique<SequenceSource>(pattern, first, count, firstPicture);
}

}  // namespace

// The field test comes before the existence test because a pattern is not itself a file name.
// colourPath matters only to the video decoder.
std::unique_ptr<FrameSource> openFrameSource(const std::string& path, std::string& error, ColourPath colourPath) {
    if (path.empty()) {
        error = "no input given";
        return nullptr;
    }
    if (path.find('%') != std::string::npos) {
        if (!validateOutputPattern(path, error)) return nullptr;
        if (hasNumberField(path)) return openSequence(path, error);
    }
    if (!exists(path)) {
        error = "input " + path + " does not exist";
        return nullptr;
    }
    if (isPictureExtension(fileExtension(path))) {
        headless::Image picture;
        if (!headless::loadImage(path, picture, error)) return nullptr;
        return std::make_unique<PictureSource>(std::move(picture), path);
    }
    return openVideoDecoder(path, colourPath, error);
}

// The default for sources that never set info().planes. info() is virtual, so the message
// describes the actual source.
bool FrameSource::nextPlanes(std::vector<std::uint8_t>&, std::string& error) {
    error = "internal: " + info().description + " delivers RGBA frames, not planes";
    return false;
}

}  // namespace ffglhost
