// Runs a network (segmentation, pose landmarks) on the GPU inside the caller's GL context, as fragment passes:
// every activation in a TensorTexture made once per GL context and the constants in one uniform
// buffer uploaded once per GL context (both shared by every runner of the network there: see
// SharedActivations.h for when runners may share the activations), one program per kind of
// pass. A pass may do the work of several operations where that
// saves writing and reading a tensor (an activation after a convolution, a residual addition
// after the convolution that feeds it, a channel gate folded into the next convolution).
#pragma once

#include <GL/glew.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ffglex/ScreenQuad.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/SharedActivations.h"
#include "network/runtime/SharedConstants.h"
#include "network/runtime/TensorTexture.h"

namespace network {

struct NetworkPassDraw;
class NetworkPrograms;

// The vec4s of the constants' uniform block every pass program declares in the current GL
// context (as large as the GL allows, up to kLargestConstantBlock).
int NetworkConstantBlock();

class NetworkRunner {
public:
    NetworkRunner();
    ~NetworkRunner();  // makes no GL call: Release() first
    NetworkRunner(const NetworkRunner&) = delete;
    NetworkRunner& operator=(const NetworkRunner&) = delete;

    // Plans the passes, compiles their programs, uploads the constants and makes every
    // activation's texture. False, with nothing left behind and the reason in Error(), when the
    // description holds something this runner cannot run or GL refuses.
    bool Initialise(const NetworkDescription& description);
    void Release();
    bool IsReady() const { return ready; }
    const std::string& Error() const { return error; }

    // The texture the caller fills before Run() (the description's input tensor).
    const TensorTexture& Input() const;
    // The network's (first) output after Run(), until another runner of the network in the
    // context runs; Output(k) the k-th of the description's outputs.
    const TensorTexture& Output() const;
    const TensorTexture& Output(int k) const;
    // Any activation by its tensor index (those a pass writes hold their values after Run();
    // one folded into a pass holds nothing).
    const TensorTexture& Activation(int tensorIndex) const;

    // Runs every pass. Puts back the draw framebuffer, program, texture units 0 to 3, viewport
    // and the uniform buffer bindings as they were.
    void Run();
    // Same, calling `afterPass(i)` once pass i is drawn (for profiling: the caller may wait for
    // the GPU there).
    void Run(const std::function<void(int)>& afterPass);

    int PassCount() const;
    // What pass i does, e.g. "conv 1x1 /1 18x32x24 -> 18x32x96 +hardswish".
    std::string DescribePass(int i) const;
    // Multiply-adds of the description's operations (convolutions, the gate multiply and the
    // resize's interpolation left out).
    double MultiplyAdds() const { return multiplyAdds; }

private:
    const NetworkDescription* description = nullptr;
    std::vector<TensorTexture> tensors;  // the shared activations' names, by tensor index
    SharedActivationsHandle activations;
    SharedConstantsHandle sharedConstants;
    int constantBlock = 0;  // vec4s of the constants' uniform block
    std::vector<NetworkPassDraw> passes;
    std::unique_ptr<NetworkPrograms> programs;
    ffglex::ScreenQuad quad;
    double multiplyAdds = 0.0;
    bool ready = false;
    std::string error;
};

}  // namespace network
