/*
 * Keeps a temporary file registered with the crash handler from construction until it is settled.
 * settled_ carries the state: commit() settles by renaming, discard() by deleting, and the
 * destructor discards whatever is still open. The class creates no file itself; the caller writes
 * to temporaryPath() and then calls commit().
 */
#include "headless/os/PendingFile.h"

#include "headless/os/CrashHandler.h"
#include "headless/os/SystemFiles.h"

#include <filesystem>

namespace ffglhost {

PendingFile::PendingFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
    // Paths are UTF-8 text everywhere in the tool; u8path and u8string keep them so on
    // Windows too, where a plain std::string path means the ANSI code page. The folder part
    // is kept as it was written, with its own separators.
    const std::string name = std::filesystem::u8path(finalPath_).filename().u8string();
    const std::string folder = finalPath_.substr(0, finalPath_.size() - name.size());
    // With process number 4120, "out/clip.mov" gives "out/.clip.mov.4120.partial". Being in the
    // same folder lets the rename stay on one volume.
    temporaryPath_ = folder + "." + name + "." + std::to_string(currentProcessNumber()) + ".partial";
    rememberPendingFile(temporaryPath_);
}

PendingFile::~PendingFile() {
    discard();
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : finalPath_(std::move(other.finalPath_)), temporaryPath_(std::move(other.temporaryPath_)), settled_(other.settled_) {
    // The moved-from object counts as settled, so its destructor does not delete the file the new
    // owner holds.
    other.settled_ = true;
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        discard();
        finalPath_ = std::move(other.finalPath_);
        temporaryPath_ = std::move(other.temporaryPath_);
        settled_ = other.settled_;
        other.settled_ = true;
    }
    return *this;
}

bool PendingFile::commit(std::string& error) {
    if (settled_) {
        error = "internal: " + finalPath_ + " was already settled";
        return false;
    }
    std::string reason;
    if (!replaceFile(temporaryPath_, finalPath_, reason)) {
        error = "cannot rename " + temporaryPath_ + " to " + finalPath_ + ": " + reason;
        // A failed rename also deletes the temporary file, so commit() cannot be tried again.
        discard();
        return false;
    }
    settled_ = true;
    // Forgotten only after the rename, so an abrupt end before it still finds the file listed.
    forgetPendingFile(temporaryPath_);
    return true;
}

void PendingFile::discard() {
    if (settled_) return;
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(temporaryPath_), ignored);
    settled_ = true;
    forgetPendingFile(temporaryPath_);
}

bool parentFolderExists(const std::string& path, std::string& error) {
    const std::filesystem::path parent = std::filesystem::u8path(path).parent_path();
    std::error_code ignored;
    if (parent.empty() || std::filesystem::is_directory(parent, ignored)) return true;
    error = "cannot write " + path + ": folder " + parent.u8string() + " does not exist";
    return false;
}

}  // namespace ffglhost
