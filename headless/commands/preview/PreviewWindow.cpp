/*
 * Opens a GLFW window with an OpenGL 4.1 core context, runs Dear ImGui in it and lends the same
 * context to the plug-in session. Setup runs in a fixed order: GLFW, window, current context, GL
 * functions, ImGui. What has succeeded is recorded in the members, so teardown undoes just that
 * much. A frame goes through beginFrame, endFrame and present, with screenshot between the last
 * two.
 */
#include "headless/commands/preview/PreviewWindow.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

namespace ffglhost::preview {
namespace {

// GLFW's error callback has no user pointer, so the last message is kept in a function-local
// static that open() reads. A later error overwrites it.
std::string& glfwErrorText() {
    static std::string text;
    return text;
}

void rememberGlfwError(int, const char* description) {
    // The text is copied because GLFW guarantees the description only until the callback returns.
    glfwErrorText() = description ? description : "unknown GLFW error";
}

// The window's context as a headless::GlContext: the session makes it current and finds GL
// functions through it like any other. It does not own the window.
class WindowGlContext final : public headless::GlContext {
public:
    explicit WindowGlContext(GLFWwindow* window) : window_(window) {
        // The token is read from whichever context is current, so the window's must be made
        // current first.
        glfwMakeContextCurrent(window_);
        token_ = headless::currentGlContextToken();
    }
    bool makeCurrent() override {
        glfwMakeContextCurrent(window_);
        return true;
    }
    void releaseCurrent() override {
        // Detaches only when this window's context is the current one, so another context on the
        // thread stays in place.
        if (isCurrent()) glfwMakeContextCurrent(nullptr);
    }
    bool isCurrent() const override { return glfwGetCurrentContext() == window_; }
    headless::GlBackend backend() const override { return headless::GlBackend::Glx; }
    headless::GlContextToken token() const override { return token_; }
    const std::string& lastError() const override { return error_; }
    headless::GlFunctionAddress findGlFunction(const char* name) const override {
        return reinterpret_cast<headless::GlFunctionAddress>(glfwGetProcAddress(name));
    }

private:
    GLFWwindow* window_;
    headless::GlContextToken token_ = nullptr;
    std::string error_;
};

}  // namespace

std::unique_ptr<PreviewWindow> PreviewWindow::open(int width, int height, const std::string& title,
                                                   std::string& error) {
    // Every early return below destroys this object, and the destructor then closes whatever had
    // been started by that point.
    std::unique_ptr<PreviewWindow> window(new PreviewWindow());
    // Set before glfwInit so that a failure of glfwInit itself leaves its reason in
    // glfwErrorText().
    glfwSetErrorCallback(rememberGlfwError);
    if (!glfwInit()) {
        error = "cannot open a window: " + glfwErrorText() + " (the preview needs a display: a desktop, or Xvfb)";
        return nullptr;
    }
    window->glfwStarted_ = true;
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    window->window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window->window_) {
        error = "cannot open a window with an OpenGL 4.1 core context: " + glfwErrorText();
        return nullptr;
    }
    // glfwSwapInterval and glfwGetProcAddress both work on the current context, so this has to
    // come before them.
    glfwMakeContextCurrent(window->window_);
    // present() then waits for the display's refresh, which paces the loop that calls it.
    glfwSwapInterval(1);
    std::string missing;
    if (!window->gl_.load(glfwGetProcAddress, missing)) {
        error = "the window's OpenGL context has no " + missing;
        return nullptr;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is the program's, not a file's
    ImGui::StyleColorsDark();
    if (!ImGui_ImplGlfw_InitForOpenGL(window->window_, true) || !ImGui_ImplOpenGL3_Init("#version 410 core")) {
        error = "cannot start the window's user interface";
        return nullptr;
    }
    window->imguiStarted_ = true;
    return window;
}

// The ImGui backends go first, while the context they drew with still exists, then ImGui's
// context, the window and GLFW. The flags and window_ are cleared along the way, so the destructor
// that runs later finds nothing left to do.
void PreviewWindow::close() {
    if (imguiStarted_) {
        glfwMakeContextCurrent(window_);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        imguiStarted_ = false;
    }
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (window_) glfwDestroyWindow(window_);
    window_ = nullptr;
    if (glfwStarted_) glfwTerminate();
    glfwStarted_ = false;
}

// Destroying the window destroys its context and everything in it.
PreviewWindow::~PreviewWindow() {
    if (imguiStarted_) ImGui_ImplGlfw_Shutdown();
    imguiStarted_ = false;
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (window_) glfwDestroyWindow(window_);
    if (glfwStarted_) glfwTerminate();
}

std::unique_ptr<headless::GlContext> PreviewWindow::sessionContext() {
    return std::make_unique<WindowGlContext>(window_);
}

bool PreviewWindow::closeRequested() const {
    return glfwWindowShouldClose(window_);
}

void PreviewWindow::requestClose() {
    glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

void PreviewWindow::pollEvents(double wait) {
    // The wait ends early as soon as an event arrives; the timeout is just its upper limit.
    if (wait > 0.0)
        glfwWaitEventsTimeout(wait);
    else
        glfwPollEvents();
}

double PreviewWindow::now() {
    return glfwGetTime();
}

void PreviewWindow::beginFrame() {
    // Both backends go before ImGui::NewFrame, which reads the display size, time and input that
    // the GLFW backend fills in.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

void PreviewWindow::endFrame() {
    ImGui::Render();
    int width = 0, height = 0;
    // The viewport is in framebuffer pixels, which can differ from the window's size in screen
    // coordinates on a scaled display.
    framebufferSize(width, height);
    gl_.Viewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void PreviewWindow::present() {
    glfwSwapBuffers(window_);
}

void PreviewWindow::framebufferSize(int& width, int& height) const {
    glfwGetFramebufferSize(window_, &width, &height);
}

headless::Image PreviewWindow::screenshot() const {
    headless::Image image;
    int width = 0, height = 0;
    framebufferSize(width, height);
    image.width = std::uint32_t(width);
    image.height = std::uint32_t(height);
    image.rgba.resize(std::size_t(width) * height * 4);
    // A plug-in or the session may have left another framebuffer bound for reading, so the
    // window's own is selected. Once present() has swapped, the back buffer's contents are
    // undefined.
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl_.ReadBuffer(GL_BACK);
    // Rows are packed without padding to match the buffer's size. With an alignment of 8, a row 3
    // pixels wide would take 16 bytes instead of 12.
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // Bytes 3, 7, 11 and so on are the alpha values; they are made opaque, whatever drawing left
    // in them.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

void PreviewWindow::setTitle(const std::string& title) {
    glfwSetWindowTitle(window_, title.c_str());
}

void PreviewWindow::setClipboard(const std::string& text) {
    glfwSetClipboardString(window_, text.c_str());
}

}  // namespace ffglhost::preview
