/*
 * Drives plug-ins through PluginInstance in a live GL context: creating instances, setting
 * parameters and time, drawing frames and releasing. The fixture opens the test plug-in's library
 * once the base fixture has its context; tests then create instances from it, draw into a
 * HostFramebuffer and read the pixels back. TestPluginCounters reads numbers kept inside the
 * plug-in, such as how many instances are alive. An instance and its framebuffer belong to the
 * context that was current when they were made, and have to be released with that context current.
 */
#include "HeadlessTestSupport.h"

#include "headless/core/GlStateSnapshot.h"
#include "headless/core/ParameterTable.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"
#include "headless/core/PluginLog.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

using namespace headless_tests;

namespace {

// Positions in the plug-in's parameter list. Position 2, Count, is not used by these tests.
constexpr FFUInt32 kRed = 0, kMode = 1, kClock = 3, kLabel = 4, kPhase = 5;
// Option values, not positions: setParameter is given the number the plug-in expects, so Copy is
// 20 and not 1.
constexpr float kModeCopy = 20.0f, kModeWholeTexture = 30.0f;

class PluginInstanceTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        library_ = headless::PluginLibrary::open(testPluginPath(), error);
        ASSERT_TRUE(library_) << error;
    }

    void TearDown() override {
        // Instances are locals of the test bodies and are gone before this runs, so none outlives
        // the library closed below.
        GlTest::TearDown();
        library_.reset();
    }

    // Records a failure but still returns the null pointer, since a function with a result cannot
    // use ASSERT_TRUE. Callers therefore assert on the pointer before using it.
    std::unique_ptr<headless::PluginInstance> instantiate(std::uint32_t width, std::uint32_t height) {
        std::string error;
        auto instance = headless::PluginInstance::create(*library_, width, height, error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }

    std::unique_ptr<headless::PluginLibrary> library_;
};

}  // namespace

TEST_F(PluginInstanceTest, ClearsTheHostFramebufferToItsParameterColour) {
    auto instance = instantiate(8, 8);
    ASSERT_TRUE(instance);
    headless::HostFramebuffer framebuffer(8, 8);
    ASSERT_EQ(instance->processFrame(framebuffer), FF_SUCCESS);
    auto pixels = framebuffer.readRGBA8();
    EXPECT_EQ(pixels[0], 64);  // default 0.25
    // Green is 0.5, and 0.5 * 255 = 127.5 is stored as 128; likewise red's 0.25 gives 63.75,
    // stored as 64.
    EXPECT_EQ(pixels[1], 128);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[3], 255);

    ASSERT_TRUE(instance->setParameter(kRed, 1.0f));
    EXPECT_FLOAT_EQ(instance->parameter(kRed), 1.0f);
    ASSERT_EQ(instance->processFrame(framebuffer), FF_SUCCESS);
    framebuffer.readRGBA8(pixels);
    EXPECT_EQ(pixels[0], 255);
    // The far corner is read as well, so a clear that reached only part of the target would be
    // noticed.
    const auto* corner = pixelAt(pixels, 8, 7, 7);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 128);
    instance->release();
    EXPECT_TRUE(instance->released());
}

TEST_F(PluginInstanceTest, FloatFramebufferReadsBackExactValues) {
    auto instance = instantiate(4, 2);
    ASSERT_TRUE(instance);
    // In 8 bits 0.125 would be stored as 32 / 255, about 0.1255; a float target gives back the
    // value itself.
    headless::HostFramebuffer framebuffer(4, 2, headless::HostFramebuffer::Format::RGBA32F);
    ASSERT_TRUE(instance->setParameter(kRed, 0.125f));
    ASSERT_EQ(instance->processFrame(framebuffer), FF_SUCCESS);
    const auto pixels = framebuffer.readFloat();
    ASSERT_EQ(pixels.size(), 4u * 2u * 4u);
    EXPECT_FLOAT_EQ(pixels[0], 0.125f);
    EXPECT_FLOAT_EQ(pixels[1], 0.5f);
    EXPECT_FLOAT_EQ(pixels[2], 0.0f);
    EXPECT_FLOAT_EQ(pixels[3], 1.0f);
}

TEST_F(PluginInstanceTest, CopiesItsInputAndSeesTheFrameRecords) {
    const auto picture = gradientPicture(16, 8);
    auto instance = instantiate(16, 8);
    ASSERT_TRUE(instance);
    headless::InputTexture input(picture, 16, 8);
    headless::HostFramebuffer framebuffer(16, 8);
    ASSERT_TRUE(instance->setParameter(kMode, kModeCopy));
    ASSERT_EQ(instance->processFrame(input, framebuffer), FF_SUCCESS);
    EXPECT_EQ(framebuffer.readRGBA8(), picture);

    // The instance keeps the record of its last frame, so what the plug-in was handed can be
    // compared with the host's own objects after the call.
    const ProcessOpenGLStruct& record = instance->lastFrameRecord().process();
    EXPECT_EQ(record.numInputTextures, 1u);
    EXPECT_EQ(record.HostFBO, framebuffer.fbo());
    ASSERT_NE(record.inputTextures, nullptr);
    EXPECT_EQ(record.inputTextures[0]->Handle, input.handle());
    EXPECT_EQ(record.inputTextures[0]->Width, 16u);
}

TEST_F(PluginInstanceTest, ProcessingPutsBackFramebufferBindingsAndViewport) {
    auto instance = instantiate(8, 8);
    ASSERT_TRUE(instance);
    headless::HostFramebuffer target(8, 8);
    headless::HostFramebuffer other(2, 2);
    // Another framebuffer and a viewport away from the origin differ from the target's state and
    // from GL's defaults, so putting back mere defaults would not pass.
    glBindFramebuffer(GL_FRAMEBUFFER, other.fbo());
    glViewport(1, 1, 2, 2);
    ASSERT_EQ(instance->processFrame(target), FF_SUCCESS);
    GLint draw = 0, read = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GLuint(draw), other.fbo());
    EXPECT_EQ(GLuint(read), other.fbo());
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[2], 2);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(PluginInstanceTest, TimeBeatHostInfoAndTextReachThePlugin) {
    auto instance = instantiate(8, 8);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->setTime(2.5));
    // The plug-in shows the time it was given as the value of this parameter, and the beat's phase
    // as that of kPhase, so reading them back proves that the calls arrived.
    EXPECT_FLOAT_EQ(instance->parameter(kClock), 2.5f);
    EXPECT_TRUE(instance->setBeatInfo(120.0f, 0.75f));
    EXPECT_FLOAT_EQ(instance->parameter(kPhase), 0.75f);

    EXPECT_TRUE(instance->setHostInfo("ffglhost", "1.0"));
    TestPluginCounters counters;
    // "ffglhost" has 8 characters.
    EXPECT_EQ(counters("hostNameLength"), 8);

    EXPECT_EQ(instance->textParameter(kLabel), "hello");
    EXPECT_TRUE(instance->setTextParameter(kLabel, "changed"));
    EXPECT_EQ(instance->textParameter(kLabel), "changed");

    EXPECT_TRUE(instance->setParameter(kRed, 0.5f));
    EXPECT_EQ(instance->parameterDisplayText(kRed), "0.50");
    EXPECT_EQ(instance->parameterDisplayName(kRed), "Red Level");
    EXPECT_EQ(instance->parameterDisplayName(kMode), "Mode");
    // An index beyond the last parameter gives an empty name, not a failure.
    EXPECT_EQ(instance->parameterDisplayName(99), "");

    EXPECT_TRUE(instance->resize(16, 4));
    EXPECT_EQ(instance->width(), 16u);
    EXPECT_TRUE(instance->connect());
    EXPECT_TRUE(instance->disconnect());
}

TEST_F(PluginInstanceTest, ParameterTableTakesDisplayNamesFromAnInstance) {
    auto instance = instantiate(8, 8);
    ASSERT_TRUE(instance);
    headless::ParameterTable table(library_->describeParameters());
    // The library's descriptions hold no display names, so "Red Level" can be resolved below only
    // after the instance has been asked for them.
    table.fillDisplayNames(*instance);
    EXPECT_EQ(table.parameters()[0].displayName, "Red Level");
    headless::ParameterAssignment assignment;
    std::string error;
    ASSERT_TRUE(table.resolve("Red Level=1", assignment, error)) << error;
    EXPECT_TRUE(instance->apply(assignment));
    EXPECT_FLOAT_EQ(instance->parameter(kRed), 1.0f);
}

TEST_F(PluginInstanceTest, RefusalIsAFailureEvenWithGarbageInTheUpperBits) {
    std::string error;
    // The test plug-in turns down a viewport 13 wide. create() must then return null, name the
    // size in its message and leave no instance counted.
    auto instance = headless::PluginInstance::create(*library_, 13, 8, error);
    EXPECT_FALSE(instance);
    EXPECT_NE(error.find("refused to instantiate at 13x8"), std::string::npos) << error;
    TestPluginCounters counters;
    EXPECT_EQ(counters("instances"), 0);
}

TEST_F(PluginInstanceTest, EmptyViewportAndMissingContextAreReported) {
    std::string error;
    // One zero side is enough for a refusal, though the height of 8 is usable.
    EXPECT_FALSE(headless::PluginInstance::create(*library_, 0, 8, error));
    EXPECT_NE(error.find("empty viewport 0x8"), std::string::npos) << error;

    // The size is valid this time, so the refusal comes from the missing context alone.
    context_->releaseCurrent();
    EXPECT_FALSE(headless::PluginInstance::create(*library_, 8, 8, error));
    EXPECT_NE(error.find("no GL context is current"), std::string::npos) << error;
    // Puts the context back as the test found it, for the tear-down that follows.
    ASSERT_TRUE(context_->makeCurrent());
}

TEST_F(PluginInstanceTest, DestructionWithTheContextCurrentDeinstantiates) {
    std::vector<std::string> messages;
    headless::setPluginLogSink([&](const std::string& message) { messages.push_back(message); });
    auto instance = instantiate(8, 4);
    // The sink refers to a local vector, so it must be removed before that vector goes. Removing
    // it right after creation also limits the count below to messages from instantiating.
    headless::setPluginLogSink(nullptr);
    ASSERT_TRUE(instance);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "instantiated 8x4");

    TestPluginCounters counters;
    EXPECT_EQ(counters("instances"), 1);
    // There is no release() before this: the destructor alone has to deinstantiate, which it can
    // do because the context is current.
    instance.reset();
    EXPECT_EQ(counters("instances"), 0);
}

TEST_F(PluginInstanceTest, EffectWithoutInputFailsTheFrame) {
    auto instance = instantiate(8, 8);
    ASSERT_TRUE(instance);
    headless::HostFramebuffer framebuffer(8, 8);
    ASSERT_TRUE(instance->setParameter(kMode, kModeCopy));
    // Copy mode needs a picture, and this overload passes none: the plug-in's failure must come
    // back as the result, and the record must hold a null texture list.
    EXPECT_EQ(instance->processFrame(framebuffer), FF_FAIL);
    EXPECT_EQ(instance->lastFrameRecord().process().inputTextures, nullptr);
}

TEST_F(PluginInstanceTest, TwoContextsEachWithTheirOwnInstance) {
    std::string error;
    auto secondContext = headless::GlContext::createDefault(error);
    ASSERT_TRUE(secondContext) << error;

    auto first = instantiate(4, 4);
    ASSERT_TRUE(first);
    auto firstFramebuffer = std::make_unique<headless::HostFramebuffer>(4, 4);
    ASSERT_TRUE(first->setParameter(kRed, 1.0f));

    // Framebuffer objects are not shared between contexts, so the second instance and its
    // framebuffer are made only after this switch.
    ASSERT_TRUE(secondContext->makeCurrent());
    auto second = instantiate(4, 4);
    ASSERT_TRUE(second);
    auto secondFramebuffer = std::make_unique<headless::HostFramebuffer>(4, 4);
    ASSERT_TRUE(second->setParameter(kRed, 0.0f));

    // Taking turns shows that the two do not disturb each other: red set to 1 must stay 255 in the
    // first and red set to 0 must stay 0 in the second, round after round.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(context_->makeCurrent());
        ASSERT_EQ(first->processFrame(*firstFramebuffer), FF_SUCCESS);
        EXPECT_EQ(firstFramebuffer->readRGBA8()[0], 255);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        ASSERT_TRUE(secondContext->makeCurrent());
        ASSERT_EQ(second->processFrame(*secondFramebuffer), FF_SUCCESS);
        EXPECT_EQ(secondFramebuffer->readRGBA8()[0], 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // Each instance goes with its own context current.
    second->release();
    // Released by hand because the destructor would run at the end of the test, when the other
    // context is current and the same GL name could mean another object.
    secondFramebuffer->release();
    ASSERT_TRUE(context_->makeCurrent());
    first->release();
    firstFramebuffer->release();
    TestPluginCounters counters;
    EXPECT_EQ(counters("instances"), 0);
}

TEST_F(PluginInstanceTest, WholeTextureModeShowsThePadding) {
    const auto picture = gradientPicture(10, 6);
    auto instance = instantiate(16, 16);
    ASSERT_TRUE(instance);
    // A 10x6 picture in a 16x16 texture leaves padding to the right of column 9 and beyond row 5.
    headless::InputTexture input(picture, 10, 6, 16, 16);
    headless::HostFramebuffer framebuffer(16, 16);
    ASSERT_TRUE(instance->setParameter(kMode, kModeWholeTexture));
    ASSERT_EQ(instance->processFrame(input, framebuffer), FF_SUCCESS);
    const auto pixels = framebuffer.readRGBA8();
    // Column 9, row 5 is the picture's last pixel, and column 12, row 12 lies in the padding.
    // Checking both shows that the whole texture is drawn at its own size.
    const auto* inside = pixelAt(pixels, 16, 9, 5);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 255);
    EXPECT_EQ(inside[2], 77);
    const auto* padding = pixelAt(pixels, 16, 12, 12);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(padding[c], headless::InputTexture::kPaddingColour[c]);
}

TEST_F(PluginInstanceTest, StateSnapshotsShowWhatAFrameLeftBehind) {
    const auto picture = gradientPicture(8, 8);
    auto instance = instantiate(8, 8);
    ASSERT_TRUE(instance);
    headless::InputTexture input(picture, 8, 8);
    headless::HostFramebuffer framebuffer(8, 8);
    ASSERT_TRUE(instance->setParameter(kMode, kModeCopy));

    const auto before = headless::GlStateSnapshot::capture();
    ASSERT_EQ(instance->processFrame(input, framebuffer), FF_SUCCESS);
    const auto after = headless::GlStateSnapshot::capture();
    const auto changed = headless::differences(before, after);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(changed.empty()) << changed.front();

    // Three changes made on purpose: blending, the active unit, and a texture bound on unit 3.
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, input.handle());
    const auto leaked = headless::differences(before, headless::GlStateSnapshot::capture());
    // The differences come in the snapshot's order, not in the order of the changes: blending was
    // switched on first but is listed last.
    ASSERT_EQ(leaked.size(), 3u);
    EXPECT_EQ(leaked[0], "GL_ACTIVE_TEXTURE: " + std::to_string(GL_TEXTURE0) + " -> " + std::to_string(GL_TEXTURE3));
    EXPECT_EQ(leaked[1], "GL_TEXTURE_BINDING_2D (unit 3): 0 -> " + std::to_string(input.handle()));
    EXPECT_EQ(leaked[2], "GL_BLEND: 0 -> 1");
    // The texture is unbound while unit 3 is still active, because the call acts on the active
    // unit; switching to unit 0 first would leave it bound on unit 3.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
}

#ifndef _WIN32
// The fixture links the shared libGLEW.so and never calls glewInit: the library initialises
// that GLEW in the context before the first instance, or the plug-in's shader calls would go
// through null pointers.
TEST_F(PluginInstanceTest, ASharedGlewIsInitialisedInTheContextBeforeTheFirstInstance) {
    std::string error;
    auto library = headless::PluginLibrary::open(HEADLESS_SHARED_GLEW_PLUGIN, error);
    ASSERT_TRUE(library) << error;
    // rfind from position 0 finds the text only at the very start, so a version suffix such as
    // libGLEW.so.2 is accepted.
    EXPECT_EQ(std::filesystem::path(library->sharedGlewFile()).filename().string().rfind("libGLEW.so", 0), 0u)
        << library->sharedGlewFile();
    // Opening the library does not initialise GLEW. It is still missing here and present after
    // create(), which shows where the step happens.
    EXPECT_TRUE(library->sharedGlewMissingInCurrentContext());
    auto instance = headless::PluginInstance::create(*library, 16, 16, error);
    ASSERT_TRUE(instance) << error;
    EXPECT_FALSE(library->sharedGlewMissingInCurrentContext());
    instance->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
#endif
