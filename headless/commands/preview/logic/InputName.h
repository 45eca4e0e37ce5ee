// Names for what the preview writes beside its input (or in the current folder): "clip.mov" gives "clip<suffix><ext>" in
// the clip's folder, a sequence "shot_%04d.png" gives "shot<suffix><ext>", and the synthetic
// performers (no input) give "performers<suffix><ext>" in the current folder.
#pragma once

#include <string>
#include <vector>

namespace ffglhost::preview {

std::string besideInput(const std::vector<std::string>& inputPaths, const std::string& suffix,
                        const std::string& extension);

// The same name in the current folder: "clip<suffix><ext>" for "/some/folder/clip.mov".
std::string inCurrentFolder(const std::vector<std::string>& inputPaths, const std::string& suffix,
                            const std::string& extension);

// The first of "<stem>-0001<ext>", "<stem>-0002<ext>"... that names no existing file, for
// path "<stem><ext>"; never a file that is already there.
std::string firstFreeNumberedPath(const std::string& path);

// The path itself when it names no existing file, else firstFreeNumberedPath's.
std::string freePath(const std::string& path);

}  // namespace ffglhost::preview
