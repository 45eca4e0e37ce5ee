/*
 * Builds output names from the first input path and finds names not yet taken. besideInput makes
 * the name, inCurrentFolder drops its folder, and freePath falls back to firstFreeNumberedPath
 * when a name is in use. Paths go in and out as UTF-8 strings.
 */
#include "headless/commands/preview/logic/InputName.h"

#include "headless/media/OutputPath.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ffglhost::preview {

std::string besideInput(const std::vector<std::string>& inputPaths, const std::string& suffix,
                        const std::string& extension) {
    if (inputPaths.empty()) return "performers" + suffix + extension;
    const std::filesystem::path input = std::filesystem::u8path(inputPaths.front());
    std::string stem = clipStem(inputPaths.front());
    if (stem.empty()) stem = "preview";
    return (input.parent_path() / std::filesystem::u8path(stem + suffix + extension)).u8string();
}

std::string inCurrentFolder(const std::vector<std::string>& inputPaths, const std::string& suffix,
                            const std::string& extension) {
    return std::filesystem::u8path(besideInput(inputPaths, suffix, extension)).filename().u8string();
}

std::string freePath(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path candidate = std::filesystem::u8path(path);
    // exists follows links, so a link whose target is gone counts as absent; is_symlink makes its
    // name count as taken.
    if (!std::filesystem::exists(candidate, ignored) && !std::filesystem::is_symlink(candidate, ignored)) return path;
    return firstFreeNumberedPath(path);
}

std::string firstFreeNumberedPath(const std::string& path) {
    const std::filesystem::path base = std::filesystem::u8path(path);
    const std::string stem = base.stem().u8string();
    const std::string extension = base.extension().u8string();
    // Has no upper limit: it goes on until a name is free.
    for (unsigned number = 1;; ++number) {
        char suffix[16];
        // Four digits are a minimum: 7 gives "-0007" and 12345 gives "-12345", which still fits
        // the buffer.
        std::snprintf(suffix, sizeof suffix, "-%04u", number);
        const std::filesystem::path candidate = base.parent_path() / std::filesystem::u8path(stem + suffix + extension);
        std::error_code ignored;
        if (!std::filesystem::exists(candidate, ignored) && !std::filesystem::is_symlink(candidate, ignored))
            return candidate.u8string();
    }
}

}  // namespace ffglhost::preview
