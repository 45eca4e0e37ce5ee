// A parameter that chooses one of several labelled elements. Its value is the chosen element's
// index as a float (0.0, 1.0, 2.0 ...).
#pragma once

#include <string>
#include <vector>

#include "ffglqs/Param.h"

namespace ffglqs {

class ParamOption : public Param {
public:
    ParamOption(std::string name, std::vector<std::string> labels, unsigned defaultIndex);

    static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> labels,
                                               unsigned defaultIndex) {
        return std::make_shared<ParamOption>(std::move(name), std::move(labels), defaultIndex);
    }

    const std::vector<std::string>& GetLabels() const { return labels; }
    unsigned GetChosenIndex() const { return chosen; }

    // A value whose integer part (truncated towards zero) names an element is stored unchanged
    // and chooses that element; anything else (out of range, NaN, infinite) stores 0.0 and
    // chooses element 0.
    void SetValue(float newValue) override;

private:
    std::vector<std::string> labels;
    unsigned chosen = 0;
};

}  // namespace ffglqs
