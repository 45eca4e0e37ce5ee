// Shared pieces of the headless host tests: a fixture that gives each GL test its own
// current context of the system's default backend (EGL on Linux, WGL on Windows), scratch
// folders and small pictures.
#pragma once

// The tests call GL directly (the host itself goes through its own table of functions): on
// Linux through the system's libOpenGL; on Windows, whose opengl32 exports GL 1.1 only,
// through GLEW, loaded once a context is current (loadTestGl).
#ifdef _WIN32
#include <GL/glew.h>
// glew.h declares the GL 1.1 functions without their pointer types, and glcorearb.h skips its
// GL 1.1 part once GLEW has claimed GL_VERSION_1_1: the types the host's table (GlFunctions.h)
// names from there.
typedef void(GLAPIENTRY* PFNGLBINDTEXTUREPROC)(GLenum target, GLuint texture);
typedef void(GLAPIENTRY* PFNGLDELETETEXTURESPROC)(GLsizei n, const GLuint* textures);
typedef void(GLAPIENTRY* PFNGLDRAWARRAYSPROC)(GLenum mode, GLint first, GLsizei count);
typedef void(GLAPIENTRY* PFNGLGENTEXTURESPROC)(GLsizei n, GLuint* textures);
typedef GLboolean(GLAPIENTRY* PFNGLISTEXTUREPROC)(GLuint texture);
typedef void(GLAPIENTRY* PFNGLTEXSUBIMAGE2DPROC)(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                 GLsizei width, GLsizei height, GLenum format, GLenum type,
                                                 const void* pixels);
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

#include "headless/gl/GlContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

// Where no context can be made, a GL test is skipped with the reason on Linux (a machine
// without Mesa's EGL). On Windows it fails instead: WGL is always there (under Wine too, on an
// X display), so no context means a broken backend, and a run whose GL tests were skipped
// would prove nothing.
#ifdef _WIN32
#define HEADLESS_NO_GL_CONTEXT(reason) GTEST_FAIL() << "no OpenGL 4.1 context: " << (reason)
#else
#define HEADLESS_NO_GL_CONTEXT(reason) GTEST_SKIP() << "no OpenGL 4.1 context available: " << (reason)
#endif

namespace headless_tests {

#ifdef _WIN32
// On Windows the fixture modules lie beside the test program: the build's own paths are Unix
// paths, which mean nothing to Windows (Wine would reach them only through its Z: drive).
inline std::string besideThisProgram(const char* fileName) {
    std::wstring program(32768, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), DWORD(program.size())));
    return (std::filesystem::path(program).parent_path() / fileName).u8string();
}
inline const char* testPluginPath() {
    static const std::string path = besideThisProgram(HEADLESS_TEST_PLUGIN);
    return path.c_str();
}
inline const char* noEntryPluginPath() {
    static const std::string path = besideThisProgram(HEADLESS_NO_ENTRY_PLUGIN);
    return path.c_str();
}
#ifdef HEADLESS_CRASHING_PLUGIN
inline const char* crashingPluginPath() {
    static const std::string path = besideThisProgram(HEADLESS_CRASHING_PLUGIN);
    return path.c_str();
}
#endif
#else
inline const char* testPluginPath() { return HEADLESS_TEST_PLUGIN; }
inline const char* noEntryPluginPath() { return HEADLESS_NO_ENTRY_PLUGIN; }
#ifdef HEADLESS_CRASHING_PLUGIN
inline const char* crashingPluginPath() { return HEADLESS_CRASHING_PLUGIN; }
#endif
#endif
#ifdef CHECK_FAULT_NONE_PLUGIN
#ifdef _WIN32
inline std::string checkFixturePath(const char* fileName) { return besideThisProgram(fileName); }
#else
inline std::string checkFixturePath(const char* path) { return path; }
#endif
#endif
#ifdef HEADLESS_FFGLHOST
#ifdef _WIN32
inline const char* ffglhostPath() {
    static const std::string path = besideThisProgram(HEADLESS_FFGLHOST);
    return path.c_str();
}
#else
inline const char* ffglhostPath() { return HEADLESS_FFGLHOST; }
#endif
#endif

inline std::string processIdText() {
#ifdef _WIN32
    return std::to_string(GetCurrentProcessId());
#else
    return std::to_string(::getpid());
#endif
}

// Makes the GL functions the tests call reachable; a context must be current. On Windows GLEW
// looks them up once per process: every context here comes from the same driver, so the
// addresses serve them all.
inline bool loadTestGl(std::string& error) {
#ifdef _WIN32
    static GLenum result = [] {
        glewExperimental = GL_TRUE;  // a core context: look every function up, listed or not
        return glewInit();
    }();
    if (result != GLEW_OK) {
        error = std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(result));
        return false;
    }
#else
    (void)error;
#endif
    return true;
}

// Each GL test runs with a fresh context current and ends by checking that GL recorded no
// error. Objects made in the test body are gone (released) before TearDown.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context_ = headless::GlContext::createDefault(error);
        if (!context_) HEADLESS_NO_GL_CONTEXT(error);
        ASSERT_TRUE(context_->makeCurrent()) << context_->lastError();
        ASSERT_TRUE(loadTestGl(error)) << error;
    }

    void TearDown() override {
        if (!context_) return;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        context_->releaseCurrent();
        context_.reset();
    }

    std::unique_ptr<headless::GlContext> context_;
};

// A folder under the system temp folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? test->name() : "run";
        for (char& c : name)
            if (c == '/') c = '_';  // parameterised tests are named "Test/Case"
        path_ = std::filesystem::temp_directory_path() / ("headless_tests_" + name + "_" + processIdText());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // UTF-8, as the host takes paths on every system.
    std::string file(const std::string& name) const { return (path_ / std::filesystem::u8path(name)).u8string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A picture whose every pixel differs: red from x, green from y, blue fixed, opaque.
// Rows bottom-up like everything the host keeps in memory.
inline std::vector<std::uint8_t> gradientPicture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &pixels[(std::size_t(y) * width + x) * 4];
            pixel[0] = std::uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            pixel[1] = std::uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            pixel[2] = 77;
            pixel[3] = 255;
        }
    return pixels;
}

inline const std::uint8_t* pixelAt(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t x,
                                   std::uint32_t y) {
    return &pixels[(std::size_t(y) * width + x) * 4];
}

// A second reference to the loaded test plug-in, for reading its counters. It keeps the
// module loaded (and its counters alive) after a PluginLibrary unloads it.
class TestPluginCounters {
public:
#ifdef _WIN32
    TestPluginCounters() {
        HMODULE module = nullptr;
        const std::wstring path = std::filesystem::u8path(testPluginPath()).wstring();
        if (GetModuleHandleExW(0, path.c_str(), &module)) {
            handle_ = module;
            counter_ = reinterpret_cast<int (*)(const char*)>(
                reinterpret_cast<void (*)()>(GetProcAddress(module, "headlessTestPluginCounter")));
        }
    }
    ~TestPluginCounters() {
        if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    }
#else
    TestPluginCounters() {
        handle_ = dlopen(testPluginPath(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (handle_)
            counter_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "headlessTestPluginCounter"));
    }
    ~TestPluginCounters() {
        if (handle_) dlclose(handle_);
    }
#endif
    TestPluginCounters(const TestPluginCounters&) = delete;
    TestPluginCounters& operator=(const TestPluginCounters&) = delete;

    bool loaded() const { return counter_ != nullptr; }
    int operator()(const char* what) const { return counter_ ? counter_(what) : -1; }

private:
    void* handle_ = nullptr;
    int (*counter_)(const char*) = nullptr;
};

}  // namespace headless_tests
