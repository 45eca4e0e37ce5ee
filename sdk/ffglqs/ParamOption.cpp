#include "ffglqs/ParamOption.h"

#include <cmath>

namespace ffglqs {

ParamOption::ParamOption(std::string name, std::vector<std::string> labels, unsigned defaultIndex)
    : Param(std::move(name), FF_TYPE_OPTION, 0.0f), labels(std::move(labels)) {
    SetValue(static_cast<float>(defaultIndex));
}

void ParamOption::SetValue(float newValue) {
    // Compare before converting: a float outside int's range (or NaN) must not reach the
    // integer conversion.
    const float whole = std::trunc(newValue);
    if (std::isfinite(whole) && whole >= 0.0f && whole < static_cast<float>(labels.size())) {
        value = newValue;
        chosen = static_cast<unsigned>(whole);
    } else {
        value = 0.0f;
        chosen = 0;
    }
}

}  // namespace ffglqs
