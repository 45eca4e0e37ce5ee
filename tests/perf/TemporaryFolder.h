// A fresh folder under the system's temporary directory, removed with everything in it when
// the test ends. Tests use it as a stand-in home folder. Paths are UTF-8 on every system.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "TestPlatform.h"

namespace perftest {

class TemporaryFolder {
public:
    // A name no other folder has: the process's number and random letters, tried until
    // creating the folder succeeds (create_directory answers false for one that exists).
    TemporaryFolder() {
        std::random_device seed;
        std::mt19937 random(seed());
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            const std::string name = "vyr-perf-" + std::to_string(vyrtest::ProcessNumber()) + "-" +
                                     std::to_string(random() % 1000000000u);
            std::error_code error;
            if (std::filesystem::create_directory(base / name, error)) path = (base / name).u8string();
        }
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(std::filesystem::u8path(path), ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder, without a trailing slash.
    const std::string& Path() const { return path; }

    // Makes `relative` (and the folders above it) inside this folder; answers its full path.
    std::string MakeFolder(const std::string& relative) const {
        const std::string full = path + "/" + relative;
        std::filesystem::create_directories(std::filesystem::u8path(full));
        return full;
    }
    // Writes `text` to the file `relative` inside this folder; answers its full path.
    std::string WriteFile(const std::string& relative, const std::string& text) const {
        const std::string full = path + "/" + relative;
        std::ofstream(std::filesystem::u8path(full), std::ios::binary) << text;
        return full;
    }

private:
    std::string path;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace perftest
