#include "RenderCommand.h"

#include "OutputPath.h"
#include "SizeArgument.h"
#include "headless/GlFunctions.h"
#include "headless/HostClock.h"
#include "headless/HostFramebuffer.h"
#include "headless/ImageIO.h"
#include "headless/InputTexture.h"
#include "headless/ParameterTable.h"
#include "headless/PluginInstance.h"
#include "headless/PluginLibrary.h"

#include <exception>
#include <iostream>
#include <memory>

namespace ffglhost {
namespace {

constexpr const char* kHostName = "ffglhost";
constexpr const char* kHostVersion = "1.0";

int fail(const std::string& message) {
    std::cerr << "ffglhost: " << message << '\n';
    return 1;
}

std::size_t inputsNeeded(FFUInt32 pluginType) {
    switch (pluginType) {
        case FF_SOURCE: return 0;
        case FF_MIXER: return 2;
        default: return 1;
    }
}

std::uint32_t paddedSide(std::uint32_t side, InputPadding padding) {
    switch (padding) {
        case InputPadding::MultipleOf16: return headless::roundUpToMultiple(side, 16);
        case InputPadding::PowerOfTwo: return headless::roundUpToPowerOfTwo(side);
        default: return side;
    }
}

bool checkOptions(const RenderOptions& options, PixelSize& requestedSize, std::string& error) {
    if (options.frames == 0) {
        error = "--frames must be at least 1";
        return false;
    }
    if (!(options.framesPerSecond > 0.0)) {
        error = "--fps must be above 0";
        return false;
    }
    if (!(options.beatsPerMinute > 0.0)) {
        error = "--bpm must be above 0";
        return false;
    }
    if (!options.size.empty() && !parseSize(options.size, requestedSize, error)) return false;
    return validateOutputPattern(options.outputPattern, error);
}

}  // namespace

int runRender(const RenderOptions& options) {
    std::string error;
    PixelSize outputSize;
    if (!checkOptions(options, outputSize, error)) return fail(error);

    // Inputs first: a missing picture is the commonest mistake and needs no plug-in.
    std::vector<headless::Image> pictures(options.inputPaths.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!headless::loadImage(options.inputPaths[i], pictures[i], error)) return fail(error);
        headless::premultiplyAlpha(pictures[i].rgba);
    }

    auto library = headless::PluginLibrary::open(options.pluginPath, error);
    if (!library) return fail(error);
    const auto& identity = library->identity();
    const std::size_t needed = inputsNeeded(identity.type);
    if (pictures.size() < needed)
        return fail("plug-in " + identity.name + " is " + (identity.type == FF_MIXER ? "a mixer" : "an effect") +
                    " and needs " + std::to_string(needed) + " input(s); " + std::to_string(pictures.size()) +
                    " given with --input");
    if (pictures.size() > needed && !options.quiet)
        std::cerr << "ffglhost: plug-in " << identity.name << " takes " << needed << " input(s); the other "
                  << pictures.size() - needed << " are ignored\n";
    pictures.resize(needed);

    if (outputSize.width == 0) {
        if (pictures.empty()) return fail("plug-in " + identity.name + " is a source: give the output size with --size");
        outputSize = {pictures[0].width, pictures[0].height};
    }

    auto context = headless::GlContext::create(options.backend, error);
    if (!context) return fail(error);
    if (!context->makeCurrent()) return fail(context->lastError());

    // From here on GL objects exist; they are declared after the context so that they go
    // first, while it is still current.
    auto instance = headless::PluginInstance::create(*library, outputSize.width, outputSize.height, error);
    if (!instance) return fail(error);
    instance->setHostInfo(kHostName, kHostVersion);

    headless::ParameterTable parameters(library->describeParameters());
    parameters.fillDisplayNames(*instance);
    std::vector<headless::ParameterAssignment> assignments(options.parameterSettings.size());
    for (std::size_t i = 0; i < assignments.size(); ++i)
        if (!parameters.resolve(options.parameterSettings[i], assignments[i], error)) return fail(error);
    for (const auto& assignment : assignments)
        if (!instance->apply(assignment))
            return fail("plug-in " + identity.name + " refused the value for parameter \"" + assignment.parameterName +
                        "\"");

    std::vector<std::unique_ptr<headless::InputTexture>> textures;
    std::vector<const headless::InputTexture*> inputs;
    std::unique_ptr<headless::HostFramebuffer> framebuffer;
    try {
        for (const auto& picture : pictures) {
            textures.push_back(std::make_unique<headless::InputTexture>(
                picture.rgba, picture.width, picture.height, paddedSide(picture.width, options.padding),
                paddedSide(picture.height, options.padding)));
            inputs.push_back(textures.back().get());
        }
        framebuffer = std::make_unique<headless::HostFramebuffer>(outputSize.width, outputSize.height);
    } catch (const std::exception& problem) {
        return fail(problem.what());
    }

    const headless::HostClockSettings clock{options.framesPerSecond, options.beatsPerMinute, 4.0};
    headless::Image frame;
    frame.width = outputSize.width;
    frame.height = outputSize.height;
    for (std::uint32_t index = 0; index < options.frames; ++index) {
        const headless::HostTime time = headless::hostTimeAtFrame(clock, index);
        instance->setTime(time.seconds);
        instance->setBeatInfo(time.beatsPerMinute, time.barPhase);
        framebuffer->clear(0.0f, 0.0f, 0.0f, 0.0f);
        if (instance->processFrame(inputs, *framebuffer) != FF_SUCCESS)
            return fail("plug-in " + identity.name + " failed to process frame " + std::to_string(index));
        if (const GLenum glError = glGetError(); glError != GL_NO_ERROR && !options.quiet)
            std::cerr << "ffglhost: frame " << index << ": GL error 0x" << std::hex << glError << std::dec
                      << " after the plug-in's processing\n";
        framebuffer->readRGBA8(frame.rgba);
        headless::unpremultiplyAlpha(frame.rgba);
        const std::string path = outputPathForFrame(options.outputPattern, index, options.frames);
        if (!headless::savePng(path, frame, error)) return fail(error);
        if (!options.quiet) std::cout << path << '\n';
    }

    instance->release();
    return 0;
}

}  // namespace ffglhost
