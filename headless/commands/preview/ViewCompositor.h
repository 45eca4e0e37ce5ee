// Draws pictures into the window: a premultiplied texture over a checkerboard (or black)
// inside a rectangle of the window's framebuffer, scaled with linear filtering. Its GL
// objects are made by create() and deleted by release(), with the window's context current.
#pragma once

#include "headless/commands/preview/PreviewGl.h"

#include <cstdint>
#include <string>

namespace ffglhost::preview {

struct ViewRectangle {
    float x = 0, y = 0, width = 0, height = 0;  // framebuffer pixels, origin bottom left
};

// Where a picture of pictureWidth x pictureHeight goes in area: as large as fits, or one
// picture pixel per framebuffer pixel (cropped by the area), centred either way.
ViewRectangle placePicture(const ViewRectangle& area, std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                           bool fit);

class ViewCompositor {
public:
    bool create(const PreviewGl& gl, std::string& error);
    void release();

    // texture's picture fills its bottom-left pictureShare (picture size / allocated size).
    void draw(std::uint32_t texture, float pictureShareX, float pictureShareY, const ViewRectangle& where,
              const ViewRectangle& clipTo, int framebufferWidth, int framebufferHeight, bool checkerboard);

private:
    const PreviewGl* gl_ = nullptr;
    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
    GLuint sampler_ = 0;
    GLint rectangle_ = -1, share_ = -1, checkerboard_ = -1, picture_ = -1;
};

}  // namespace ffglhost::preview
