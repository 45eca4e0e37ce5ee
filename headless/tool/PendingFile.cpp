/*
 * Keeps an unfinished output under a temporary name until commit() moves it to its final one. An
 * object is settled once it has been committed, discarded or moved from; until then its destructor
 * deletes the temporary file, so an early return leaves nothing behind.
 */
#include "PendingFile.h"

#include "SystemFiles.h"

#include <cstdio>
#include <filesystem>

namespace ffglhost {

PendingFile::PendingFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
    const std::filesystem::path path(finalPath_);
    // In process 42, "out/clip.mp4" becomes "out/.clip.mp4.42.partial". The process number keeps
    // two runs with the same output apart.
    const std::string hiddenName = "." + path.filename().string() + "." + std::to_string(currentProcessNumber()) + ".partial";
    temporaryPath_ = (path.parent_path() / hiddenName).string();
}

PendingFile::~PendingFile() {
    discard();
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : finalPath_(std::move(other.finalPath_)), temporaryPath_(std::move(other.temporaryPath_)), settled_(other.settled_) {
    // The source no longer owns the file, so its destructor must not delete it.
    other.settled_ = true;
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is deleted before its path is overwritten.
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
        discard();
        return false;
    }
    settled_ = true;
    return true;
}

void PendingFile::discard() {
    if (settled_) return;
    std::remove(temporaryPath_.c_str());
    settled_ = true;
}

bool parentFolderExists(const std::string& path, std::string& error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    // An empty parent means a bare file name, which goes to the current folder.
    if (parent.empty() || std::filesystem::is_directory(parent, ignored)) return true;
    error = "cannot write " + path + ": folder " + parent.string() + " does not exist";
    return false;
}

}  // namespace ffglhost
