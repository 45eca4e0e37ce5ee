/*
 * Uploads a fixed six-vertex quad once and records its layout in a vertex array, so drawing later
 * needs only that vertex array bound. Initialise must succeed in the current context before Draw
 * has any effect.
 */
#include "ffglex/ScreenQuad.h"

#include "ffglex/ScopedBindings.h"

namespace ffglex {
namespace {
// u, v, x, y, z per vertex.
const GLfloat kQuadVertices[6][5] = {
    {0.0f, 1.0f, -1.0f, 1.0f, 0.0f},  {1.0f, 1.0f, 1.0f, 1.0f, 0.0f},  {0.0f, 0.0f, -1.0f, -1.0f, 0.0f},
    {0.0f, 0.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f},  {1.0f, 0.0f, 1.0f, -1.0f, 0.0f},
};
// Five floats of 4 bytes each make 20 bytes from one vertex to the next.
constexpr GLsizei kStride = 5 * sizeof(GLfloat);
}  // namespace

bool ScreenQuad::Initialise() {
    // Frees objects from an earlier call, so initialising again does not leak them.
    Release();
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    if (vertexArray == 0 || vertexBuffer == 0) {
        Release();
        return false;
    }
    ScopedVAOBinding vaoBinding(vertexArray);
    // glVertexAttribPointer stores the buffer bound at that moment in the vertex array, so this
    // binding can be restored on return without disturbing the quad.
    ScopedBufferBinding bufferBinding(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuadVertices), kQuadVertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The position follows u and v, hence the offset of 2 * 4 = 8 bytes.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
    return true;
}

void ScreenQuad::Draw() const {
    if (!IsReady()) return;
    ScopedVAOBinding vaoBinding(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void ScreenQuad::Release() {
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    // Zeroed names make IsReady() false and a repeated Release() harmless.
    vertexBuffer = 0;
    vertexArray = 0;
}

}  // namespace ffglex
