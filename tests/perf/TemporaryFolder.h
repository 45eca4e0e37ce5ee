// A fresh folder under the system's temporary directory, removed with everything in it when
// the test ends. Tests use it as a stand-in home folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace perftest {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vyr-perf-XXXXXX").string();
        if (mkdtemp(&pattern[0])) path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder, without a trailing slash.
    const std::string& Path() const { return path; }

    // Makes `relative` (and the folders above it) inside this folder; answers its full path.
    std::string MakeFolder(const std::string& relative) const {
        const std::string full = path + "/" + relative;
        std::filesystem::create_directories(full);
        return full;
    }
    // Writes `text` to the file `relative` inside this folder; answers its full path.
    std::string WriteFile(const std::string& relative, const std::string& text) const {
        const std::string full = path + "/" + relative;
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }

private:
    std::string path;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace perftest
