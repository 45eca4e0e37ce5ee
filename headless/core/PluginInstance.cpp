/*
 * Drives one plug-in instance from creation to release: create() checks the conditions and has the
 * plug-in instantiate itself, the setters and processFrame() send it requests, and release() ends
 * it. A request travels as a function code and one FFMixed through PluginLibrary::call together
 * with id_, and the answer is read as a status, a float or text. Structured arguments are passed
 * by address. id_ doubles as the state flag: once it is null, the destructor and release() do
 * nothing.
 */
#include "headless/core/PluginInstance.h"

#include "headless/core/MixedValue.h"
#include "headless/core/ParameterAssignment.h"
#include "headless/core/PluginLibrary.h"
#include "headless/gl/CurrentGl.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"

#include <cstring>

namespace headless {

// The checks run before the plug-in is asked for an instance, so a failure in them leaves none to
// clean up. Context preparation has to precede function 18, since a plug-in may already use its GL
// entry points while instantiating.
std::unique_ptr<PluginInstance> PluginInstance::create(PluginLibrary& library, std::uint32_t width,
                                                       std::uint32_t height, std::string& error) {
    const std::string who = "plug-in " + library.identity().name + " (" + library.path() + ")";
    if (width == 0 || height == 0) {
        error = "cannot instantiate " + who + " with an empty viewport " + std::to_string(width) + "x" +
                std::to_string(height);
        return nullptr;
    }
    if (!currentGlContextToken()) {
        error = "cannot instantiate " + who + ": no GL context is current";
        return nullptr;
    }
    if (!library.prepareCurrentContext(error)) {
        error = "cannot instantiate " + who + ": " + error;
        return nullptr;
    }
    FFGLViewportStruct viewport{0, 0, width, height};
    const FFMixed answer = library.call(FF_INSTANTIATE_GL, mixedFromPointer(&viewport), nullptr);
    if (isFailedAddress(answer)) {
        error = who + " refused to instantiate at " + std::to_string(width) + "x" + std::to_string(height) +
                " (function 18 answered FF_FAIL)";
        return nullptr;
    }
    return std::unique_ptr<PluginInstance>(new PluginInstance(library, answer.PointerValue, viewport));
}

// owner_ is default-constructed here, while the context create() checked is still current; the
// destructor later asks it whether that context is current again.
PluginInstance::PluginInstance(PluginLibrary& library, FFInstanceID id, const FFGLViewportStruct& viewport)
    : library_(library), id_(id), viewport_(viewport) {}

// The released() test comes first so that an instance already released is neither called nor
// reported, whichever context is current.
PluginInstance::~PluginInstance() {
    if (released()) return;
    if (owner_.isCurrent()) {
        release();
    } else {
        reportAbandonedGlObjects("PluginInstance");
    }
}

// Clearing id_ after the call is what makes a second release() return early; the call itself still
// needs the old id.
void PluginInstance::release() {
    if (released()) return;
    library_.call(FF_DEINSTANTIATE_GL, mixedFromUInt(0), id_);
    id_ = nullptr;
}

FFUInt32 PluginInstance::callForAnswer(FFUInt32 functionCode, FFMixed input) const {
    return uintOf(library_.call(functionCode, input, id_));
}

bool PluginInstance::setTime(double seconds) {
    return callForAnswer(FF_SET_TIME, mixedFromPointer(&seconds)) == FF_SUCCESS;
}

bool PluginInstance::setBeatInfo(float beatsPerMinute, float barPhase) {
    SetBeatinfoStruct beat{beatsPerMinute, barPhase};
    return callForAnswer(FF_SET_BEAT_INFO, mixedFromPointer(&beat)) == FF_SUCCESS;
}

bool PluginInstance::setHostInfo(const std::string& name, const std::string& version) {
    // The plug-in may keep the pointers, so the strings live as long as the instance.
    hostName_ = name;
    hostVersion_ = version;
    // Both pointers are taken after the assignments, because assigning to a string can move its
    // buffer.
    SetHostinfoStruct info{hostName_.c_str(), hostVersion_.c_str()};
    return callForAnswer(FF_SET_HOST_INFO, mixedFromPointer(&info)) == FF_SUCCESS;
}

bool PluginInstance::setSampleRate(std::uint32_t samplesPerSecond) {
    return callForAnswer(FF_SET_SAMPLE_RATE, mixedFromUInt(samplesPerSecond)) == FF_SUCCESS;
}

bool PluginInstance::setParameter(FFUInt32 index, float value) {
    SetParameterStruct request;
    request.ParameterNumber = index;
    request.NewParameterValue = mixedFromFloat(value);
    return callForAnswer(FF_SET_PARAMETER, mixedFromPointer(&request)) == FF_SUCCESS;
}

// The plug-in gets a pointer into the caller's string, with no copy kept here as in setHostInfo();
// it is valid only as long as that string is.
bool PluginInstance::setTextParameter(FFUInt32 index, const std::string& text) {
    SetParameterStruct request;
    request.ParameterNumber = index;
    request.NewParameterValue = mixedFromPointer(text.c_str());
    return callForAnswer(FF_SET_PARAMETER, mixedFromPointer(&request)) == FF_SUCCESS;
}

bool PluginInstance::apply(const ParameterAssignment& assignment) {
    return assignment.isText ? setTextParameter(assignment.index, assignment.text)
                             : setParameter(assignment.index, assignment.value);
}

// viewport_ changes only after the plug-in accepts, so width() and height() keep giving the last
// accepted size: if a 640x480 instance refuses 1920x1080, they still say 640x480.
bool PluginInstance::resize(std::uint32_t width, std::uint32_t height) {
    FFGLViewportStruct viewport{0, 0, width, height};
    if (callForAnswer(FF_RESIZE, mixedFromPointer(&viewport)) != FF_SUCCESS) return false;
    viewport_ = viewport;
    return true;
}

bool PluginInstance::connect() {
    return callForAnswer(FF_CONNECT, mixedFromUInt(0)) == FF_SUCCESS;
}

bool PluginInstance::disconnect() {
    return callForAnswer(FF_DISCONNECT, mixedFromUInt(0)) == FF_SUCCESS;
}

float PluginInstance::parameter(FFUInt32 index) const {
    return floatOf(library_.call(FF_GET_PARAMETER, mixedFromUInt(index), id_));
}

std::string PluginInstance::textParameter(FFUInt32 index) const {
    return textOf(library_.call(FF_GET_PARAMETER, mixedFromUInt(index), id_));
}

std::string PluginInstance::parameterDisplayText(FFUInt32 index) const {
    return textOf(library_.call(FF_GET_PARAMETER_DISPLAY, mixedFromUInt(index), id_));
}

std::string PluginInstance::parameterDisplayName(FFUInt32 index) const {
    char buffer[256] = {};
    GetParameterDisplayNameStruct request{index, buffer, sizeof buffer};
    // Any answer but FF_FAIL is accepted. The zeroed buffer gives an empty name if the plug-in
    // wrote nothing, and strnlen stops at 256 bytes if it wrote no terminating NUL.
    if (callForAnswer(FF_GET_PARAMETER_DISPLAY_NAME, mixedFromPointer(&request)) == FF_FAIL) return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

FFUInt32 PluginInstance::processFrame(const FFGLTextureStruct* inputs, std::size_t inputCount,
                                      HostFramebuffer& target) {
    ProcessOpenGLStruct& record = frameRecord_.build(inputs, inputCount, target.fbo());
    // The host's bindings are saved and put back through the current context's functions;
    // without a context of ours current there are none to keep, and the plug-in is called as is.
    const GlFunctions* gl = findCurrentGl();
    GLint savedDraw = 0, savedRead = 0;
    GLint savedViewport[4] = {};
    if (gl) {
        gl->GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedDraw);
        gl->GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead);
        gl->GetIntegerv(GL_VIEWPORT, savedViewport);
        // GL_FRAMEBUFFER sets the draw and the read binding at once, which is why the two are
        // saved separately and go back separately: draw 5 with read 0 returns as exactly that
        // pair.
        gl->BindFramebuffer(GL_FRAMEBUFFER, target.fbo());
        gl->Viewport(0, 0, GLsizei(target.width()), GLsizei(target.height()));
    }
    const FFUInt32 answer = callForAnswer(FF_PROCESS_OPENGL, mixedFromPointer(&record));
    if (gl) {
        gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(savedDraw));
        gl->BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(savedRead));
        gl->Viewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    }
    return answer;
}

FFUInt32 PluginInstance::processFrame(const std::vector<const InputTexture*>& inputs, HostFramebuffer& target) {
    // The vector is a member, so its storage can be reused from frame to frame. The input pointers
    // must not be null, as each is dereferenced.
    inputRecords_.clear();
    for (const InputTexture* input : inputs) inputRecords_.push_back(input->record());
    return processFrame(inputRecords_.data(), inputRecords_.size(), target);
}

FFUInt32 PluginInstance::processFrame(const InputTexture& input, HostFramebuffer& target) {
    const FFGLTextureStruct record = input.record();
    return processFrame(&record, 1, target);
}

FFUInt32 PluginInstance::processFrame(HostFramebuffer& target) {
    return processFrame(nullptr, 0, target);
}

}  // namespace headless
