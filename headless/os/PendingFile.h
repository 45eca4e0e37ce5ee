// A file that is written under a temporary name beside its final one and renamed when it is
// complete, so a failed or interrupted run never leaves a half-written file under the name
// that was asked for. Discarded (deleted) unless committed; a plug-in crash deletes it too
// (see CrashHandler.h).
#pragma once

#include <string>

namespace ffglhost {

class PendingFile {
public:
    explicit PendingFile(std::string finalPath);
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& finalPath() const { return finalPath_; }
    const std::string& temporaryPath() const { return temporaryPath_; }

    // Renames the temporary file to the final name.
    bool commit(std::string& error);
    // Deletes the temporary file (if any). Idempotent.
    void discard();

private:
    std::string finalPath_;
    std::string temporaryPath_;
    bool settled_ = false;
};

// True if the folder a path would be written in exists (or the path has none).
bool parentFolderExists(const std::string& path, std::string& error);

}  // namespace ffglhost
