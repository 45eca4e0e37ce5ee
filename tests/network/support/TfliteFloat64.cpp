/*
 * Passes the input tensor as raw doubles to a Python script run through the shell and reads the
 * outputs back the same way, through two temporary files that live only around that run.
 */
#include "TfliteFloat64.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vyrtest {

std::vector<double> RunTfliteFloat64(const TfliteFloat64& evaluation, const RefTensor& input,
                                     const std::vector<std::string>& outputs, std::string& error) {
    if (evaluation.python.empty()) {
        error = "no Python with numpy was found when the build was configured (install python3-numpy)";
        return {};
    }
    for (const std::string& file : {evaluation.script, evaluation.model})
        if (!std::ifstream(file).good()) {
            error = file + " is missing";
            return {};
        }
    // An unset or empty TMPDIR falls back to /tmp; the process id keeps test processes running
    // side by side off each other's files.
    const char* folder = std::getenv("TMPDIR");
    const std::string base = std::string(folder && *folder ? folder : "/tmp") + "/vyr-tflite-" +
                             std::to_string(static_cast<long>(getpid()));
    const std::string inputPath = base + "-input.f64", resultPath = base + "-result.f64";
    {
        // The enclosing block closes the stream, so the values are flushed to disk before the
        // script opens the file.
        std::ofstream out(inputPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.values.data()),
                  static_cast<std::streamsize>(input.values.size() * sizeof(double)));
        if (!out) {
            error = "cannot write " + inputPath;
            return {};
        }
    }
    // Joined with commas into one argument: "a" and "b" become "a,b".
    std::string names;
    for (const std::string& name : outputs) names += (names.empty() ? "" : ",") + name;
    const std::string command = "'" + evaluation.python + "' '" + evaluation.script + "' '" + evaluation.model +
                                "' '" + inputPath + "' '" + names + "' '" + resultPath + "'";
    const int status = std::system(command.c_str());
    std::vector<double> values;
    if (status != 0) {
        error = "the float64 evaluation failed: " + command;
    } else {
        // Opened at the end so that tellg gives the size: 24 bytes make 3 doubles. A file that did
        // not open gives -1, taken as 0, and ends in the error below.
        std::ifstream in(resultPath, std::ios::binary | std::ios::ate);
        const std::streamsize bytes = in.tellg();
        in.seekg(0);
        values.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0) / sizeof(double));
        in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
        if (values.empty()) error = "the float64 evaluation wrote nothing to " + resultPath;
    }
    std::remove(inputPath.c_str());
    std::remove(resultPath.c_str());
    return values;
}

}  // namespace vyrtest
