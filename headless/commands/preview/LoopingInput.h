// An input the preview plays in a loop: a picture (the same frame for ever), a numbered
// sequence or a video (read in order and opened again to go back to the start), or the
// synthetic performers. A clip's length is known from the start where the source says so,
// and otherwise from the first time it ends. Frames come as the plug-in gets them:
// premultiplied, or as they are for a matte.
#pragma once

#include "headless/media/FrameSource.h"
#include "headless/session/InputOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ffglhost::preview {

class LoopingInput {
public:
    // path empty: the synthetic performers. Null and an error when the input cannot be read.
    static std::unique_ptr<LoopingInput> open(const std::string& path, InputAlpha alpha, std::string& error);

    const SourceInfo& info() const { return info_; }
    // Frames in the clip, once known; none for a picture (it never ends).
    std::optional<std::uint64_t> length() const { return length_; }
    bool endless() const { return endless_; }

    // The clip's frame at position (position modulo the length once the length is known).
    // Null and an error if the input fails.
    const headless::Image* frameAt(std::uint64_t position, std::string& error);
    // The clip frame the last frameAt gave.
    std::uint64_t clipFrame() const { return current_; }

private:
    using Opener = std::function<std::unique_ptr<FrameSource>(std::string&)>;
    LoopingInput(Opener opener, std::unique_ptr<FrameSource> source, InputAlpha alpha);
    bool readNext(std::string& error);

    Opener opener_;
    std::unique_ptr<FrameSource> source_;
    InputAlpha alpha_;
    SourceInfo info_;
    bool endless_ = false;
    std::optional<std::uint64_t> length_;
    headless::Image frame_;
    std::uint64_t current_ = 0;     // the clip frame in frame_
    bool haveFrame_ = false;
};

}  // namespace ffglhost::preview
