// Two triangles covering the whole viewport, with texture coordinates running 0..1 from the
// bottom-left corner. Attribute 0 is the position (vec3 at byte 8), attribute 1 the texture
// coordinate (vec2 at byte 0); each vertex is five floats.
#pragma once

#include <GL/glew.h>

namespace ffglex {

class ScreenQuad {
public:
    // Creates the vertex array and buffer; false (and nothing left behind) when GL refuses.
    bool Initialise();
    // Draws the six vertices with whatever program is current; restores the vertex array binding.
    void Draw() const;
    // Deletes the vertex array and buffer; safe to call twice or before Initialise.
    void Release();

    bool IsReady() const { return vertexArray != 0 && vertexBuffer != 0; }

private:
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
};

}  // namespace ffglex
