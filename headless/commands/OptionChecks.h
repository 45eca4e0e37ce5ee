// Checks the parser makes on option values, so that a value an option cannot take stops the
// line as a usage error, with the option named: "--frames: 0 is not 1 or more",
// "--size: "big" is not WIDTHxHEIGHT ...".
#pragma once

#include "headless/session/SizeArgument.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <string>

namespace ffglhost {

namespace option_checks {

// The value as a number, or false when it is not one.
inline bool number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

}  // namespace option_checks

// A count: 1 or more.
inline CLI::Validator atLeastOne() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0.0;
            if (!option_checks::number(text, value)) return "\"" + text + "\" is not a number";
            return value >= 1.0 ? "" : text + " is not 1 or more";
        },
        "POSITIVE");
}

// A rate or a length: above 0.
inline CLI::Validator aboveZero() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0.0;
            if (!option_checks::number(text, value)) return "\"" + text + "\" is not a number";
            return value > 0.0 ? "" : text + " is not above 0";
        },
        "POSITIVE");
}

// WIDTHxHEIGHT, as parseSize takes it.
inline CLI::Validator pixelSize() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            PixelSize size;
            std::string error;
            if (parseSize(text, size, error)) return "";
            return error.rfind("size ", 0) == 0 ? error.substr(5) : error;  // the option names it
        },
        "WxH");
}

}  // namespace ffglhost
