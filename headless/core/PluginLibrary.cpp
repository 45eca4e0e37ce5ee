/*
 * Loads a plug-in file, brings it to the initialised state and answers questions about it. open()
 * goes step by step from the file check through loading, finding plugMain and reading the identity
 * to initialising, and the first failure ends it with a message. Every plugMain call passes
 * through call(), which tells the process-wide observer before and after. The wrappers encode the
 * input and decode the answer, and describeParameters() combines them. Shared GLEW state is kept
 * per context in sharedGlewContexts_.
 */
#include "headless/core/PluginLibrary.h"

#include "headless/core/MixedValue.h"
#include "headless/core/PluginLog.h"
#include "headless/os/SharedLibrary.h"

#include <cstring>
#include <filesystem>

namespace headless {
namespace {

PluginCallObserver callObserver = nullptr;

// glewInit's answers that matter here (GL/glew.h).
constexpr unsigned int kGlewOk = 0;
constexpr unsigned int kGlewNoGlxDisplay = 4;

// The fixed-size character fields of function 0 are not C strings: stop at the first NUL
// and drop trailing blanks.
std::string fixedField(const char* field, std::size_t size) {
    // strnlen covers a field filled to its last byte with no NUL. "Blur" followed by twelve blanks
    // in a 16-byte field gives "Blur"; blanks at the front stay.
    std::string text(field, strnlen(field, size));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// The path is UTF-8 on every system (u8path: on Windows a plain string would be taken in
// the ANSI code page).
bool fileExists(const std::string& path, std::string& problem) {
    std::error_code failure;
    // The error_code overload reports trouble in failure instead of throwing, so open() can pass
    // the system's text on.
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), failure);
    if (failure) {
        problem = failure.message();
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        problem = "it is a directory";
        return false;
    }
    return true;
}

}  // namespace

void setPluginCallObserver(PluginCallObserver observer) {
    callObserver = observer;
}

std::string pluginTypeName(FFUInt32 type) {
    switch (type) {
        case FF_EFFECT: return "effect";
        case FF_SOURCE: return "source";
        case FF_MIXER: return "mixer";
        default: return "type " + std::to_string(type);
    }
}

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
    std::string problem;
    if (!fileExists(path, problem)) {
        error = "plug-in file " + path + " cannot be used: " + problem;
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<SharedLibrary> module = SharedLibrary::load(path, reason);
    if (!module) {
        error = "cannot load " + path + " as a shared library: " + reason;
        return nullptr;
    }
    auto plugMain = reinterpret_cast<FF_Main_FuncPtr>(module->function("plugMain"));
    if (!plugMain) {
        error = "not an FFGL plug-in: " + path + " exports no plugMain";
        return nullptr;
    }
    auto setLogCallback = reinterpret_cast<FF_SetLogCallback_FuncPtr>(module->function("SetLogCallback"));

    // Must come before module is moved into the library on the next line, which leaves this
    // pointer null.
    std::optional<SharedGlewEntryPoints> sharedGlew = module->sharedGlew();
    std::unique_ptr<PluginLibrary> library(new PluginLibrary(path, std::move(module), plugMain, setLogCallback));
    library->sharedGlew_ = std::move(sharedGlew);
    // Installed before the first plugMain call, so messages the plug-in logs while answering
    // functions 0 and 34 are forwarded too.
    if (setLogCallback) setLogCallback(&forwardPluginLog);
    // From here a null return destroys library, whose destructor takes the log callback away again
    // and unloads the file. Identity comes first so that an FFGL 1 plug-in is turned away before
    // function 34.
    if (!library->readIdentity(error)) return nullptr;
    if (!library->initialise()) {
        error = "plug-in " + library->identity_.name + " (" + path + ") failed to initialise (function 34 answered FF_FAIL)";
        return nullptr;
    }
    return library;
}

PluginLibrary::PluginLibrary(std::string path, std::unique_ptr<SharedLibrary> module, FF_Main_FuncPtr plugMain,
                             FF_SetLogCallback_FuncPtr setLogCallback)
    : path_(std::move(path)), module_(std::move(module)), plugMain_(plugMain), setLogCallback_(setLogCallback) {}

// The order matters: function 2 still needs the plug-in's code, and so does clearing the callback.
// plugMain_ and setLogCallback_ point into the module and are unusable once it is reset.
PluginLibrary::~PluginLibrary() {
    deinitialise();
    // The plug-in must not call back into us once it is gone.
    if (setLogCallback_) setLogCallback_(nullptr);
    module_.reset();
}

bool PluginLibrary::readIdentity(std::string& error) {
    const FFMixed answer = call(FF_GET_INFO, mixedFromUInt(0));
    if (isFailedAddress(answer)) {
        error = "not a usable FFGL plug-in: " + path_ + " answered no info record (function 0)";
        return false;
    }
    const auto* info = static_cast<const PluginInfoStruct*>(answer.PointerValue);
    identity_.name = fixedField(info->PluginName, sizeof info->PluginName);
    identity_.id = fixedField(info->PluginUniqueID, sizeof info->PluginUniqueID);
    identity_.type = info->PluginType;
    identity_.apiMajor = info->APIMajorVersion;
    identity_.apiMinor = info->APIMinorVersion;
    if (identity_.apiMajor < 2) {
        error = path_ + " is an FFGL " + std::to_string(identity_.apiMajor) + "." + std::to_string(identity_.apiMinor) +
                " plug-in; this host runs FFGL 2 plug-ins only";
        return false;
    }
    return true;
}

FFMixed PluginLibrary::call(FFUInt32 functionCode, FFMixed input, FFInstanceID instance) const {
    // One copy serves both stages, so the observer that was told Entering is also told Returned,
    // even if setPluginCallObserver() is called in between.
    const PluginCallObserver observer = callObserver;
    if (observer) observer(*this, functionCode, input, PluginCallStage::Entering);
    const FFMixed answer = plugMain_(functionCode, input, instance);
    if (observer) observer(*this, functionCode, input, PluginCallStage::Returned);
    return answer;
}

const std::string& PluginLibrary::sharedGlewFile() const {
    static const std::string none;
    return sharedGlew_ ? sharedGlew_->file : none;
}

// With a shared GLEW this is also true when no context is current, since prepareCurrentContext()
// returns before recording an empty token.
bool PluginLibrary::sharedGlewMissingInCurrentContext() const {
    return sharedGlew_ && sharedGlewContexts_.count(currentGlContextToken()) == 0;
}

bool PluginLibrary::prepareCurrentContext(std::string& error) {
    if (!sharedGlew_ || !initialiseSharedGlew_) return true;
    const GlContextToken context = currentGlContextToken();
    if (!context || sharedGlewContexts_.count(context)) return true;
    *sharedGlew_->experimental = 1;  // the core profile's entry points too, not only listed extensions
    const unsigned int status = sharedGlew_->initialise();
    // An empty list counts as not loaded, so it cannot excuse a missing GLX display. The pointers
    // are read after glewInit has run: status 0 passes whatever they hold, status 4 only if each
    // one is non-null, and other statuses fail.
    bool loaded = !sharedGlew_->loadedFunctions.empty();
    for (void* const* function : sharedGlew_->loadedFunctions) loaded = loaded && *function != nullptr;
    if (!(status == kGlewOk || (status == kGlewNoGlxDisplay && loaded))) {
        error = "cannot initialise the shared GLEW (" + sharedGlew_->file + ") that plug-in " + identity_.name +
                " uses: glewInit answered " + std::to_string(status) +
                (loaded ? std::string() : ", and its GL entry points are missing");
        return false;
    }
    // Recorded only on success, so a context that failed is tried again next time.
    sharedGlewContexts_.insert(context);
    return true;
}

// A refusal leaves initialised_ false, so a later call asks the plug-in again, while after a
// success further calls return at once.
bool PluginLibrary::initialise() {
    if (initialised_) return true;
    // Function 34 takes no argument the host needs to fill in.
    initialised_ = uintOf(call(FF_INITIALISE_V2, mixedFromUInt(0))) == FF_SUCCESS;
    return initialised_;
}

// Clearing the flag keeps the destructor from sending function 2 a second time after an explicit
// call. The plug-in's answer is ignored.
void PluginLibrary::deinitialise() {
    if (!initialised_) return;
    call(FF_DEINITIALISE, mixedFromUInt(0));
    initialised_ = false;
}

std::optional<PluginExtendedInfo> PluginLibrary::extendedInfo() const {
    const FFMixed answer = call(FF_GET_EXTENDED_INFO, mixedFromUInt(0));
    if (isFailedAddress(answer)) return std::nullopt;
    const auto* info = static_cast<const PluginExtendedInfoStruct*>(answer.PointerValue);
    PluginExtendedInfo result;
    result.versionMajor = info->PluginMajorVersion;
    result.versionMinor = info->PluginMinorVersion;
    // Either text pointer may be null, and building a std::string from null is undefined; the
    // field then stays empty.
    if (info->Description) result.description = info->Description;
    if (info->About) result.about = info->About;
    return result;
}

FFUInt32 PluginLibrary::capability(FFUInt32 capabilityCode) const {
    return uintOf(call(FF_GET_PLUGIN_CAPS, mixedFromUInt(capabilityCode)));
}

bool PluginLibrary::supports(FFUInt32 capabilityCode) const {
    return capability(capabilityCode) == FF_SUPPORTED;
}

FFUInt32 PluginLibrary::parameterCount() const {
    const FFUInt32 count = uintOf(call(FF_GET_NUM_PARAMETERS, mixedFromUInt(0)));
    // FF_FAIL is the largest 32-bit value; taken as a count it would drive the reserve and the
    // loop in describeParameters().
    return count == FF_FAIL ? 0 : count;
}

std::string PluginLibrary::parameterName(FFUInt32 index) const {
    return textOf(call(FF_GET_PARAMETER_NAME, mixedFromUInt(index)));
}

float PluginLibrary::parameterDefault(FFUInt32 index) const {
    return floatOf(call(FF_GET_PARAMETER_DEFAULT, mixedFromUInt(index)));
}

// Sends the same function as parameterDefault() but reads the answer as text, not as a float. The
// caller has to choose by the parameter's type, as describeParameters() does with takesText().
std::string PluginLibrary::parameterDefaultText(FFUInt32 index) const {
    return textOf(call(FF_GET_PARAMETER_DEFAULT, mixedFromUInt(index)));
}

FFUInt32 PluginLibrary::parameterType(FFUInt32 index) const {
    return uintOf(call(FF_GET_PARAMETER_TYPE, mixedFromUInt(index)));
}

FFUInt32 PluginLibrary::parameterElementCount(FFUInt32 index) const {
    const FFUInt32 count = uintOf(call(FF_GET_NUM_PARAMETER_ELEMENTS, mixedFromUInt(index)));
    return count == FF_FAIL ? 0 : count;
}

std::string PluginLibrary::parameterElementLabel(FFUInt32 index, FFUInt32 element) const {
    GetParameterElementNameStruct request{index, element};
    return textOf(call(FF_GET_PARAMETER_ELEMENT_NAME, mixedFromPointer(&request)));
}

std::optional<float> PluginLibrary::parameterElementValue(FFUInt32 index, FFUInt32 element) const {
    GetParameterElementValueStruct request{index, element};
    const FFMixed answer = call(FF_GET_PARAMETER_ELEMENT_VALUE, mixedFromPointer(&request));
    // FF_FAIL's bits, all ones, read as a float are a NaN, so no ordinary element value is
    // mistaken for a failure.
    if (uintOf(answer) == FF_FAIL) return std::nullopt;
    return floatOf(answer);
}

std::optional<RangeStruct> PluginLibrary::parameterRange(FFUInt32 index) const {
    GetRangeStruct request{};
    request.parameterNumber = index;
    // Only FF_SUCCESS counts; otherwise the zeroed request would pass for a real range of 0 to 0.
    if (uintOf(call(FF_GET_RANGE, mixedFromPointer(&request))) != FF_SUCCESS) return std::nullopt;
    return request.range;
}

bool PluginLibrary::parameterVisible(FFUInt32 index) const {
    // Plug-ins that do not answer keep every parameter visible.
    return uintOf(call(FF_GET_PARAMETER_VISIBILITY, mixedFromUInt(index))) != FF_FALSE;
}

FFUInt32 PluginLibrary::parameterUsage(FFUInt32 index) const {
    const FFUInt32 usage = uintOf(call(FF_GET_PARAMETER_USAGE, mixedFromUInt(index)));
    return usage == FF_FAIL ? FF_USAGE_STANDARD : usage;
}

std::string PluginLibrary::parameterGroup(FFUInt32 index) const {
    char buffer[256] = {};
    GetParameterGroupStruct request{index, buffer, sizeof buffer};
    if (uintOf(call(FF_GET_PARAMETER_GROUP, mixedFromPointer(&request))) == FF_FAIL) return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// The type is read before the default because it decides whether the default is text or a number,
// and later whether elements are asked for. A parameter whose range goes unanswered is still
// listed, without hasRange being set here.
std::vector<ParameterDescription> PluginLibrary::describeParameters() const {
    std::vector<ParameterDescription> parameters;
    const FFUInt32 count = parameterCount();
    parameters.reserve(count);
    for (FFUInt32 index = 0; index < count; ++index) {
        ParameterDescription parameter;
        parameter.index = index;
        parameter.name = parameterName(index);
        parameter.type = parameterType(index);
        parameter.usage = parameterUsage(index);
        if (headless::takesText(parameter.type)) {
            parameter.defaultText = parameterDefaultText(index);
        } else {
            parameter.defaultValue = parameterDefault(index);
        }
        if (auto range = parameterRange(index)) {
            parameter.hasRange = true;
            parameter.min = range->min;
            parameter.max = range->max;
        }
        parameter.visible = parameterVisible(index);
        parameter.group = parameterGroup(index);
        if (parameter.type == FF_TYPE_OPTION) {
            const FFUInt32 elementCount = parameterElementCount(index);
            for (FFUInt32 element = 0; element < elementCount; ++element) {
                ParameterOption option;
                option.label = parameterElementLabel(index, element);
                // Without an element value the element's position is what gets sent.
                option.value = parameterElementValue(index, element).value_or(static_cast<float>(element));
                // Pushed in element order, so an option's position in the list is its element
                // index, which may differ from its value: with element values 10 and 20, element 1
                // has the value 20.
                parameter.options.push_back(std::move(option));
            }
        }
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

}  // namespace headless
