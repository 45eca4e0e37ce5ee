// PNG sequence output: each frame is saved under a temporary name and all of them are
// renamed once the last one is written.
#include "headless/media/FrameSink.h"

#include "headless/media/OutputPath.h"
#include "headless/media/VideoEncoder.h"
#include "headless/os/InterruptFlag.h"
#include "headless/os/PendingFile.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace ffglhost {
namespace {

// Holds one PendingFile for each frame in the order written, so a frame's place in pending_ is
// also its index in the sequence.
class PngSequenceSink final : public FrameSink {
public:
    explicit PngSequenceSink(const SinkSettings& settings) : FrameSink(true), settings_(settings) {}

    bool write(const headless::Image& frame, std::string& error) override {
        // Taken before the append, so the first frame has index 0.
        const auto index = std::uint32_t(pending_.size());
        // Appended before the save, so that even a PNG that fails halfway has a PendingFile
        // looking after it.
        pending_.emplace_back(outputPathForFrame(settings_.path, index, std::uint32_t(settings_.expectedFrames)));
        return headless::savePng(pending_.back().temporaryPath(), frame, error);
    }

    bool finish(std::string& writtenPaths, std::string& error) override {
        if (pending_.empty()) {
            error = "no frames were rendered";
            return false;
        }
        if (interruptRequested()) {
            error = "interrupted before the frames were renamed";
            return false;  // the destructor deletes them
        }
        // Stops at the first failure, when the frames before it have already been committed.
        for (auto& file : pending_)
            if (!file.commit(error)) return false;
        // Old frames go only after all the new ones are in place, so a failed commit leaves them
        // alone.
        if (settings_.replacesSequence) removeStaleFrames();
        writtenPaths = pending_.front().finalPath();
        if (pending_.size() > 1) writtenPaths += " .. " + pending_.back().finalPath();
        return true;
    }

private:
    // Frames of the sequence this render did not write (a longer one before it, say).
    void removeStaleFrames() const {
        std::set<std::string> written;
        for (const auto& file : pending_) written.insert(file.finalPath());
        // With an error code, remove() reports a failure here instead of throwing; a stale frame
        // that cannot be deleted does not fail the render.
        std::error_code problem;
        for (const auto& path : existingSequenceFiles(settings_.path))
            if (!written.count(path)) std::filesystem::remove(std::filesystem::u8path(path), problem);
    }

    SinkSettings settings_;
    std::vector<PendingFile> pending_;
};

}  // namespace

// The fallback for sinks that do not override it: it fails with an error rather than dropping the
// planes silently.
bool FrameSink::writePlanes(const std::uint8_t*, std::size_t, std::string& error) {
    error = "internal: this output takes RGBA frames, not planes";
    return false;
}

// The folder is checked for both kinds of output, the file name pattern for PNG sequences only.
// Null means failure.
std::unique_ptr<FrameSink> openFrameSink(const SinkSettings& settings, std::string& error) {
    if (!parentFolderExists(settings.path, error)) return nullptr;
    if (settings.format.kind == OutputKind::Video) return openVideoEncoder(settings, error);
    if (!validateOutputPattern(settings.path, error)) return nullptr;
    return std::make_unique<PngSequenceSink>(settings);
}

}  // namespace ffglhost
