// A float parameter with its own range. The host sends values inside the range; whatever it
// sends is stored unchanged, so the shader sees exactly what the host chose.
#pragma once

#include "ffglqs/Param.h"

namespace ffglqs {

struct Range {
    float min = 0.0f;
    float max = 1.0f;
};

class ParamRange : public Param {
public:
    ParamRange(std::string name, float defaultValue, Range range)
        : Param(std::move(name), FF_TYPE_STANDARD, defaultValue), range(range) {}

    static std::shared_ptr<ParamRange> Create(std::string name, float defaultValue, Range range) {
        return std::make_shared<ParamRange>(std::move(name), defaultValue, range);
    }

    Range GetRange() const { return range; }

private:
    Range range;
};

}  // namespace ffglqs
