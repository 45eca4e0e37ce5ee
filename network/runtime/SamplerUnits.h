// Pointing a program's samplers at the texture units they read. A sampler's unit is state of the
// program itself and the same for every user of a shared program, so it is set once when the
// program is made, not before every draw.
#pragma once

#include <initializer_list>
#include <utility>

#include "ffglex/ScopedBindings.h"
#include "ffglex/ShaderProgram.h"

namespace network {

inline void AssignSamplerUnits(ffglex::ShaderProgram& program,
                               std::initializer_list<std::pair<const char*, int>> units) {
    ffglex::ScopedShaderBinding binding(program.GetGLID());
    for (const auto& [name, unit] : units) program.Set(name, unit);
}

}  // namespace network
