// Shared pieces of the headless host tests: a fixture that gives each GL test its own
// current EGL context (skipping, with the reason, where none can be made), scratch folders
// and small pictures.
#pragma once

// The tests call GL directly, through the system's libOpenGL (the host itself goes through
// its own table of functions).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "headless/GlContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace headless_tests {

inline const char* testPluginPath() { return HEADLESS_TEST_PLUGIN; }
inline const char* noEntryPluginPath() { return HEADLESS_NO_ENTRY_PLUGIN; }
inline const char* ffglhostPath() { return HEADLESS_FFGLHOST; }

// Each GL test runs with a fresh context current and ends by checking that GL recorded no
// error. Objects made in the test body are gone (released) before TearDown.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context_ = headless::GlContext::createEgl(error);
        if (!context_) GTEST_SKIP() << "no OpenGL 4.1 context available: " << error;
        ASSERT_TRUE(context_->makeCurrent()) << context_->lastError();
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
        path_ = std::filesystem::temp_directory_path() / ("headless_tests_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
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

}  // namespace headless_tests

#include <dlfcn.h>

namespace headless_tests {

// A second reference to the loaded test plug-in, for reading its counters. It keeps the
// module loaded (and its counters alive) after a PluginLibrary unloads it.
class TestPluginCounters {
public:
    TestPluginCounters() {
        handle_ = dlopen(testPluginPath(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (handle_)
            counter_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "headlessTestPluginCounter"));
    }
    ~TestPluginCounters() {
        if (handle_) dlclose(handle_);
    }
    TestPluginCounters(const TestPluginCounters&) = delete;
    TestPluginCounters& operator=(const TestPluginCounters&) = delete;

    bool loaded() const { return counter_ != nullptr; }
    int operator()(const char* what) const { return counter_ ? counter_(what) : -1; }

private:
    void* handle_ = nullptr;
    int (*counter_)(const char*) = nullptr;
};

}  // namespace headless_tests
