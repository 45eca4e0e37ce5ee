// Every GL program of the plug-in is a shader object of the SDK layer, compiled through the
// host's compile operation (ProgramCompiler.cpp), which shares identical programs per GL
// context through the program registry.
#pragma once

#include "ffglex/ShaderProgram.h"

namespace host {

using ShaderProgram = ffglex::ShaderProgram;

}  // namespace host
