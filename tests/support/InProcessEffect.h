// Driving a plug-in object in the test process the way a host would: starting it at a
// viewport, setting parameters by name, and running one frame from an input texture into a
// host framebuffer.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ffgl/FFGLPlugin.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

namespace vyrtest {

// A new plug-in object of type Effect after StartGL at width x height (the test fails if the
// start fails).
template <class Effect>
std::unique_ptr<Effect> StartEffect(unsigned width, unsigned height) {
    auto effect = std::make_unique<Effect>();
    const FFGLViewportStruct viewport{0, 0, width, height};
    EXPECT_EQ(effect->StartGL(&viewport), FF_SUCCESS);
    return effect;
}

// Sets the parameter named exactly `name`; the test fails when there is none.
void SetParam(CFFGLPlugin& plugin, const char* name, float value);

// One frame at host time `seconds`: the output's framebuffer bound and its whole area as the
// viewport, as hosts call function 17; both bindings are undone afterwards.
FFUInt32 RunFrame(CFFGLPlugin& plugin, const headless::InputTexture& input, headless::HostFramebuffer& output,
                  double seconds);

}  // namespace vyrtest
