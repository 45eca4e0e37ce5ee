// How inputs reach a plug-in, as `render` and `preview` both settle it: how many it takes,
// how their alpha is read, how their textures are padded, and the rate when none is given.
#pragma once

#include "ffgl/FFGL.h"
#include "headless/media/ImageIO.h"

#include <cstddef>

namespace ffglhost {

enum class InputPadding { None, MultipleOf16, PowerOfTwo };

// How the input's alpha channel is read: straight alpha (premultiplied before upload), or a
// matte beside complete colour (uploaded as it is: colour where the matte is 0 stays).
enum class InputAlpha { Straight, Matte };

constexpr double kDefaultFramesPerSecond = 30.0;

// Inputs a plug-in of this type takes: none for a source, two for a mixer, else one.
inline std::size_t inputsNeeded(FFUInt32 pluginType) {
    switch (pluginType) {
        case FF_SOURCE: return 0;
        case FF_MIXER: return 2;
        default: return 1;
    }
}

// An input frame as the plug-in gets it: premultiplied, or (a matte) as it is. Frames without
// alpha are opaque, where premultiplying changes nothing.
inline void prepareForUpload(headless::Image& frame, bool hasAlpha, InputAlpha alpha) {
    if (alpha == InputAlpha::Straight && hasAlpha) headless::premultiplyAlpha(frame.rgba);
}

}  // namespace ffglhost
