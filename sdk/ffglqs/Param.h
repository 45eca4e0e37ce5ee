// A host parameter as the plug-in object holds it: its name (also the name of its shader
// uniform), its FFGL type and its current value.
#pragma once

#include <memory>
#include <string>

#include "ffgl/FFGL.h"

namespace ffglqs {

class Param {
public:
    Param(std::string name, FFUInt32 type, float value) : name(std::move(name)), type(type), value(value) {}
    virtual ~Param() = default;

    const std::string& GetName() const { return name; }
    FFUInt32 GetType() const { return type; }
    float GetValue() const { return value; }
    // Stores a value received from the host (function 8).
    virtual void SetValue(float newValue) { value = newValue; }

protected:
    std::string name;
    FFUInt32 type;
    float value;
};

}  // namespace ffglqs
