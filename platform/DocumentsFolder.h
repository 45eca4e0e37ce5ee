// The plug-in's folders among the user's documents ("…/VyrFX/"), where the performance log
// looks for its "perf_on" marker and appends "perf.log", and the two file operations the log
// does there. Nothing here ever creates a folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The process's own environment (getenv).
const char* processEnvironment(const char* name);

// The candidate folders in the order they are tried, each ending with a path separator; a
// folder appears only when its source is available. Whether a folder exists is not checked.
//   Linux: the documents folder by the XDG user-dirs rules (XDG_DOCUMENTS_DIR in
//     ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs, else $HOME/Documents) + "/VyrFX/", then
//     $HOME/Documents/VyrFX/ when that is a different folder.
//   Windows: the Documents shell folder + "\VyrFX\", then %OneDrive%, %USERPROFILE% and
//     %PUBLIC%, each + "\Documents\VyrFX\" (duplicates kept).
std::vector<std::string> vyrFxFolderCandidates(const EnvironmentLookup& environment);

// The candidates for this process, built on the first request from the process's
// environment; once the list holds a folder it is never rebuilt, while it is empty every
// request tries again.
const std::vector<std::string>& vyrFxFolders();

// Whether anything (file, folder, ...) exists under `path`.
bool nameExists(const std::string& path);

// Opens `path` for appending in binary mode, writes `text` and closes the file. False when
// the file cannot be opened or written; the folder is never created.
bool appendToFile(const std::string& path, const std::string& text);

}  // namespace platform
