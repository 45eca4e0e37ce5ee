/*
 * Serves any frame position from a source that can only be read forwards, looping at its end.
 * frameAt() maps the position into the loop, reads on until current_ reaches it, and reopens the
 * source through opener_ to go back. The length may be unknown at first; it is then learnt when
 * reading runs into the end.
 */
#include "headless/commands/preview/LoopingInput.h"

#include "headless/media/synth/SyntheticPerformers.h"

namespace ffglhost::preview {

std::unique_ptr<LoopingInput> LoopingInput::open(const std::string& path, InputAlpha alpha, std::string& error) {
    // The opener is kept for later reopening, so it captures its own copy of the path.
    Opener opener = path.empty() ? Opener([](std::string&) { return synth::openSyntheticPerformers(); })
                                 : Opener([path](std::string& reason) { return openFrameSource(path, reason); });
    std::unique_ptr<FrameSource> source = opener(error);
    if (!source) return nullptr;
    return std::unique_ptr<LoopingInput>(new LoopingInput(std::move(opener), std::move(source), alpha));
}

LoopingInput::LoopingInput(Opener opener, std::unique_ptr<FrameSource> source, InputAlpha alpha)
    : opener_(std::move(opener)), source_(std::move(source)), alpha_(alpha), info_(source_->info()) {
    // A picture has no rate and no end: it is every frame.
    endless_ = !info_.frameCount && info_.framesPerSecond <= 0.0;
    // An estimated count is not used as the length, as the loop would then wrap at the wrong
    // frame.
    if (info_.frameCount && !info_.frameCountIsEstimate) length_ = info_.frameCount;
}

// False with an empty error means the end of the input; false with a reason means a failure.
// frameAt() relies on the difference.
bool LoopingInput::readNext(std::string& error) {
    if (!source_->next(frame_, error)) return false;
    prepareForUpload(frame_, info_.hasAlpha, alpha_);
    current_ = haveFrame_ ? current_ + 1 : 0;
    haveFrame_ = true;
    return true;
}

// The result points at frame_, which a later call may overwrite.
const headless::Image* LoopingInput::frameAt(std::uint64_t position, std::string& error) {
    error.clear();
    if (endless_) {
        if (!haveFrame_ && !readNext(error)) {
            if (error.empty()) error = info_.description + " has no frames";
            return nullptr;
        }
        current_ = 0;
        return &frame_;
    }
    std::uint64_t wanted = length_ ? position % *length_ : position;
    for (int pass = 0; pass < 3; ++pass) {
        if (haveFrame_ && wanted == current_) return &frame_;
        if (haveFrame_ && wanted < current_) {
            // Back to the start: open the input again.
            source_ = opener_(error);
            if (!source_) return nullptr;
            haveFrame_ = false;
        }
        while (!haveFrame_ || current_ < wanted) {
            const std::uint64_t before = haveFrame_ ? current_ + 1 : 0;
            if (!readNext(error)) {
                if (!error.empty()) return nullptr;
                // The end: now the length is known, and the loop goes round.
                if (before == 0) {
                    error = info_.description + " has no frames";
                    return nullptr;
                }
                // Ten frames and position 23, length unknown: reading stops after frame 9, the
                // length becomes 10 and wanted 3. The next pass reopens the input and reads up to
                // frame 3.
                length_ = before;
                wanted = position % *length_;
                break;
            }
        }
        if (haveFrame_ && current_ == wanted) return &frame_;
    }
    error = "cannot go back to the start of " + info_.description;
    return nullptr;
}

}  // namespace ffglhost::preview
