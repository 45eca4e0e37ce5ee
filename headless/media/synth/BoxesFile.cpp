/*
 * Saves the people's boxes of a clip as CSV or JSON and reads the CSV form back. writeBoxesFile
 * checks the path, writes the text under a temporary name and commits it at the end, so a failed
 * write does not replace the target. The two formats do not hold the same: JSON also describes the
 * clip and lists frames with nobody in them, while CSV has a row per box and so drops such frames.
 */
#include "headless/media/synth/BoxesFile.h"

#include "headless/media/OutputFormat.h"
#include "headless/os/PendingFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ffglhost::synth {
namespace {

// Six significant digits, so times are rounded: 1/30 is written as 0.0333333, and readBoxesCsv
// gets that value back.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

void writeCsv(std::ostream& out, const std::vector<FrameBoxes>& frames) {
    out << "frame,time,person,x,y,width,height\n";
    // The frame's number and time are repeated on each of its rows; the reader groups by the
    // number.
    for (const auto& frame : frames)
        for (const auto& box : frame.boxes)
            out << frame.frame << ',' << number(frame.seconds) << ',' << box.person << ',' << box.x << ',' << box.y
                << ',' << box.width << ',' << box.height << '\n';
}

void writeJson(std::ostream& out, const ClipDescription& clip, const std::vector<FrameBoxes>& frames) {
    out << "{\n  \"width\": " << clip.width << ",\n  \"height\": " << clip.height
        << ",\n  \"fps\": " << number(clip.framesPerSecond) << ",\n  \"frameCount\": " << clip.frames
        << ",\n  \"seed\": " << clip.seed << ",\n  \"frames\": [";
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // The separator goes before each item but the first, since JSON allows no comma after the
        // last.
        out << (f ? ",\n" : "\n") << "    {\"frame\": " << frames[f].frame << ", \"time\": " << number(frames[f].seconds)
            << ", \"people\": [";
        for (std::size_t b = 0; b < frames[f].boxes.size(); ++b) {
            const PersonBox& box = frames[f].boxes[b];
            out << (b ? ", " : "") << "{\"person\": " << box.person << ", \"x\": " << box.x << ", \"y\": " << box.y
                << ", \"width\": " << box.width << ", \"height\": " << box.height << "}";
        }
        out << "]}";
    }
    out << "\n  ]\n}\n";
}

}  // namespace

// Looks at the name and its folder without creating anything, so it can be called before a long
// render; writeBoxesFile calls it again itself.
bool checkBoxesPath(const std::string& path, std::string& error) {
    const std::string extension = fileExtension(path);
    if (extension == ".csv" || extension == ".json") return parentFolderExists(path, error);
    error = "boxes file " + path + " must end in .csv or .json";
    return false;
}

bool writeBoxesFile(const std::string& path, const ClipDescription& clip, const std::vector<FrameBoxes>& frames,
                    std::string& error) {
    if (!checkBoxesPath(path, error)) return false;
    PendingFile file(path);
    {
        // The stream lives in its own block so that the file is closed before commit() renames it.
        std::ofstream out(std::filesystem::u8path(file.temporaryPath()));
        if (fileExtension(path) == ".json")
            writeJson(out, clip, frames);
        else
            writeCsv(out, frames);
        if (!out) {
            error = "cannot write " + path;
            return false;
        }
    }
    return file.commit(error);
}

bool readBoxesCsv(const std::string& path, std::vector<FrameBoxes>& frames, std::string& error) {
    std::ifstream in(std::filesystem::u8path(path));
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Reached once the file is open, so a failed open leaves the caller's frames as they were.
    frames.clear();
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string cell[7];
        for (auto& value : cell) std::getline(fields, value, ',');
        // Cells must hold numbers: std::stoull and its kin throw on an empty or non-numeric cell
        // rather than setting error.
        const std::uint64_t frame = std::stoull(cell[0]);
        // A new entry starts when the number changes, so a frame's rows must be adjacent. Rows for
        // frames 0, 0, 2 give two entries, the first with two boxes, and none for frame 1.
        if (frames.empty() || frames.back().frame != frame) frames.push_back({frame, std::stod(cell[1]), {}});
        frames.back().boxes.push_back({std::uint32_t(std::stoul(cell[2])), std::uint32_t(std::stoul(cell[3])),
                                       std::uint32_t(std::stoul(cell[4])), std::uint32_t(std::stoul(cell[5])),
                                       std::uint32_t(std::stoul(cell[6]))});
    }
    return true;
}

}  // namespace ffglhost::synth
