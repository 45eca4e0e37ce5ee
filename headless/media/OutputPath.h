// Where frame N of a render goes. The output may be a pattern with one printf-style
// integer field ("out_%04d.png", "frame%d.png"); without one, a sequence of several frames
// gets "_0000", "_0001"... inserted before the extension, and a single frame uses the path
// as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost {

// Checks the pattern has at most one %d / %0Nd field and no other '%' (use %% for a
// literal one).
bool validateOutputPattern(const std::string& pattern, std::string& error);

std::string outputPathForFrame(const std::string& pattern, std::uint32_t frameIndex, std::uint32_t frameCount);

// The files already there that are frames of the sequence, whatever their numbers: with a
// field, those the field's digits make; without one, the path itself and its "_NNNN" frames.
// Sorted.
std::vector<std::string> existingSequenceFiles(const std::string& pattern);

// Whether an output may be written: false and an error naming what is there when the file (or,
// for a picture sequence, any frame of it) exists and overwrite is off. what: "output",
// "contact sheet"...
bool checkOutputFree(const std::string& what, const std::string& path, bool sequence, bool overwrite,
                     std::string& error);

// The name a clip goes by, for files written beside it: "out/clip.mov" -> "clip",
// "out/clip_%04d.png" -> "clip" (the number field and the separators before it dropped);
// empty when nothing is left ("%04d.png").
std::string clipStem(const std::string& path);

}  // namespace ffglhost
