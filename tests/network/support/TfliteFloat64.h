// The float64 evaluation of a .tflite model (tests/network/reference/tflite_float64.py, numpy
// from Debian's python3-numpy), run from a test: the input goes to it and the outputs come back
// through files in the system's temporary folder.
#pragma once

#include <string>
#include <vector>

#include "ReferenceNetwork.h"

namespace vyrtest {

struct TfliteFloat64 {
    std::string python;  // an interpreter that has numpy
    std::string script;  // tflite_float64.py
    std::string model;   // the .tflite file
};

// The named outputs' values one after another, in the order named; empty, with the reason in
// `error`, when the interpreter, the script or the model is missing or the evaluation fails.
std::vector<double> RunTfliteFloat64(const TfliteFloat64& evaluation, const RefTensor& input,
                                     const std::vector<std::string>& outputs, std::string& error);

}  // namespace vyrtest
