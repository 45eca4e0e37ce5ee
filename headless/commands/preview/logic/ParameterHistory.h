// What the preview sent a plug-in's parameters, frame by frame, so that a render can repeat
// it: each parameter's value at frame 0 and every later change, stamped with the first frame
// that went out with it. Turned into `--set` arguments for `ffglhost render`: a parameter that
// never changed after frame 0 and is not at its default becomes "NAME=VALUE"; one that
// changed becomes keyframe pairs "NAME=OLD:K-1,NEW:K", which hold the old value up to the
// frame before the change (numbers are interpolated only between those two neighbours).
#pragma once

#include "headless/core/ParameterDescription.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ffglhost::preview {

// A value as the preview holds it: a number in the parameter's own units, or text.
struct ParameterValue {
    float number = 0.0f;
    std::string text;
    bool operator==(const ParameterValue& other) const { return number == other.number && text == other.text; }
    bool operator!=(const ParameterValue& other) const { return !(*this == other); }
};

ParameterValue defaultValueOf(const headless::ParameterDescription& parameter);

class ParameterHistory {
public:
    explicit ParameterHistory(std::vector<headless::ParameterDescription> parameters);

    // The value the plug-in gets from frame `frame` on. A second change stamped with the same
    // frame replaces the first; one back to the value already in force is dropped.
    void record(std::uint32_t parameterIndex, std::uint64_t frame, const ParameterValue& value);

    // The `--set` arguments (without "--set") for a render of frames 0..lastFrame, in the
    // plug-in's parameter order. Notes for what a render cannot repeat (text that changed
    // mid-clip: the command carries its latest text) are appended to notes.
    std::vector<std::string> settings(std::uint64_t lastFrame, std::vector<std::string>& notes) const;

    const std::vector<headless::ParameterDescription>& parameters() const { return parameters_; }

private:
    struct Change {
        std::uint64_t frame = 0;
        ParameterValue value;
    };
    const headless::ParameterDescription* find(std::uint32_t parameterIndex) const;

    std::vector<headless::ParameterDescription> parameters_;
    std::map<std::uint32_t, std::vector<Change>> changes_;  // by parameter index; frame 0 first
};

// A value as `--set` reads it back: options by label (by element number when the label
// would be misread or found as another element), booleans and events on/off, integers whole, other numbers in the
// fewest digits that give the same float.
std::string formatSettingValue(const headless::ParameterDescription& parameter, const ParameterValue& value);

}  // namespace ffglhost::preview
