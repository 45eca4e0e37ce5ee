// The GLSL around the pose network: the crop pass that fills its input from a picture, and the
// copy of its answers out of the shared activations.
#pragma once

namespace network {

// Draws the network's input (one texel per input pixel, RGB in [0, 1], rows from the crop's
// top down) from `frame`: input pixel (x, y) reads the picture bilinearly at texture pixel
// (crop.x + (x + 0.5) * s, crop.y - (y + 0.5) * s), s = crop.z / inputSize, pixel centres at
// +0.5, the picture's edge pixels repeated past its edge (pictureSize). Colour as the texture
// holds it. Texels are fetched, so the host's filtering and wrapping of `frame` play no part.
extern const char* const kPoseCropFragment;

// One row of the answers: texels 0 .. landmarkTexels - 1 the landmarks' tensor, then the flag's.
extern const char* const kPoseCopyFragment;

}  // namespace network
