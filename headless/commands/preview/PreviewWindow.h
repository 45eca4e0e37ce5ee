// The preview's window: GLFW with an OpenGL 4.1 core context of its own (GLX on X11), and
// Dear ImGui drawn into it through ImGui's GLFW and OpenGL 3 backends. The plug-in renders in
// this same context, so its output texture is drawn without copies. Made and used on the
// main thread.
#pragma once

#include "headless/commands/preview/PreviewGl.h"
#include "headless/gl/GlContext.h"
#include "headless/media/ImageIO.h"

#include <memory>
#include <string>

struct GLFWwindow;

namespace ffglhost::preview {

class PreviewWindow {
public:
    // Null and the reason when there is no display or no 4.1 core context.
    static std::unique_ptr<PreviewWindow> open(int width, int height, const std::string& title, std::string& error);
    // Lets go of the user interface's GL objects (with the window's context current) and
    // closes the window. The destructor makes no GL call: it only closes the window.
    void close();
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // The window's context as the headless host knows contexts, for the plug-in session. The
    // window must outlive it.
    std::unique_ptr<headless::GlContext> sessionContext();
    const PreviewGl& gl() const { return gl_; }

    bool closeRequested() const;
    void requestClose();
    // Events; blocks up to `wait` seconds when there is nothing to draw (0: never blocks).
    void pollEvents(double wait);
    static double now();

    void beginFrame();  // ImGui's new frame
    void endFrame();    // ImGui's draw data into the back buffer (call screenshot() after it)
    void present();
    void framebufferSize(int& width, int& height) const;

    // The back buffer as drawn so far, rows bottom-up.
    headless::Image screenshot() const;
    void setClipboard(const std::string& text);
    void setTitle(const std::string& title);

private:
    PreviewWindow() = default;
    GLFWwindow* window_ = nullptr;
    PreviewGl gl_;
    bool imguiStarted_ = false;
    bool glfwStarted_ = false;
};

}  // namespace ffglhost::preview
