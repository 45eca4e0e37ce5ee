#include "headless/os/CrashHandler.h"

namespace ffglhost {
namespace {

PreparedCrashLine line;
std::set<std::string> pendingFiles;
std::string pendingOutput;

}  // namespace

PreparedCrashLine& crashLineToPrepare() {
    return line;
}

const PreparedCrashLine& preparedCrashLine() {
    return line;
}

void rememberPendingFile(const std::string& path) {
    pendingFiles.insert(path);
}

void forgetPendingFile(const std::string& path) {
    pendingFiles.erase(path);
}

const std::set<std::string>& pendingFilesToDelete() {
    return pendingFiles;
}

void setOutputOnCrash(const std::string& text) {
    pendingOutput = text;
}

const std::string& outputOnCrash() {
    return pendingOutput;
}

}  // namespace ffglhost
