/*
 * Defines the hostile calls as a table of id, label, section and the function that makes the call.
 * makeHostileCall() looks an id up and runs its function on a HostileCallSubject, which holds an
 * instance and a frame that several calls share. Calls that use the shared instance must leave it
 * usable for the next, which is why odd parameter values are followed by the defaults. Mostly the
 * answers are not judged: coming back from the plug-in is already the pass, since a crash ends the
 * process before an outcome exists. The table's order is the order in which the parent asks for
 * the calls.
 */
#include "headless/commands/check/HostileCalls.h"

#include "headless/commands/check/CheckFrames.h"
#include "headless/core/MixedValue.h"
#include "headless/core/ParameterDescription.h"

#include <cmath>
#include <functional>
#include <limits>

namespace ffglhost {
namespace {

// The size of the instance the calls share, and of its frames.
constexpr ProbeFrameSize kSubjectSize = {64, 64, 0, 0};

// One row per function to be given a null record; a row is enough to add a call, since
// definitions() builds the id and label from it. needsInstance decides whether the shared
// instance's id goes along or a null one.
struct RecordFunction {
    FFUInt32 code;
    const char* name;
    bool needsInstance;
    bool answersAddress;  // answers an address (null on failure) rather than a code
};

// Every function whose input is the address of a record (or of a value, for function 20).
const RecordFunction kRecordFunctions[] = {
    {FF_INSTANTIATE_GL, "instantiate", false, true},
    {FF_GET_PARAMETER_ELEMENT_NAME, "get element name", false, true},
    {FF_GET_PARAMETER_ELEMENT_VALUE, "get element value", false, false},
    {FF_GET_RANGE, "get range", false, false},
    {FF_GET_PARAMETER_GROUP, "get group", false, false},
    {FF_PROCESS_OPENGL, "process frame", true, false},
    {FF_SET_PARAMETER, "set parameter", true, false},
    {FF_SET_TIME, "set time", true, false},
    {FF_RESIZE, "resize", true, false},
    {FF_SET_BEAT_INFO, "set beat info", true, false},
    {FF_SET_HOST_INFO, "set host info", true, false},
    {FF_GET_PARAMETER_DISPLAY_NAME, "get display name", true, false},
};

std::string answerText(const RecordFunction& function, FFMixed answer) {
    // An address has to be tested before the answer is read as a number, since both a null pointer
    // and FF_FAIL mean failure here.
    if (function.answersAddress && headless::isFailedAddress(answer))
        return answer.PointerValue == nullptr ? "a null address" : "FF_FAIL";
    const FFUInt32 value = headless::uintOf(answer);
    if (value == FF_FAIL) return "FF_FAIL";
    // The number covers just 32 bits of the answer, so on a 64-bit build an address whose low half
    // is zero would look like FF_SUCCESS. The pointer test tells them apart.
    if (value == FF_SUCCESS && answer.PointerValue == nullptr) return "FF_SUCCESS";
    return "a value other than FF_FAIL";
}

HostileOutcome nullRecord(const RecordFunction& function, HostileCallSubject& subject) {
    FFInstanceID id = nullptr;
    if (function.needsInstance) {
        std::string error;
        headless::PluginInstance* instance = subject.instance(error);
        // A warning rather than a failure, because the call under test was not made and nothing
        // was learnt about it.
        if (!instance) return {Verdict::Warn, "not made: " + error};
        id = instance->id();
    }
    const FFMixed answer = subject.library().call(function.code, headless::mixedFromPointer(nullptr), id);
    // A plug-in that accepts the null viewport has made a real instance outside the subject's
    // care. It is de-instantiated here, as nothing else holds its address.
    if (function.code == FF_INSTANTIATE_GL && !headless::isFailedAddress(answer)) {
        subject.library().call(FF_DEINSTANTIATE_GL, headless::mixedFromUInt(0), answer.PointerValue);
        return {Verdict::Warn, "made an instance without a viewport"};
    }
    return {Verdict::Pass, "answered " + answerText(function, answer)};
}

std::string indexList(FFUInt32 count) {
    return std::to_string(count) + " and " + std::to_string(std::numeric_limits<std::int32_t>::max());
}

HostileOutcome outOfRangeDescriptions(HostileCallSubject& subject) {
    headless::PluginLibrary& library = subject.library();
    const FFUInt32 count = library.parameterCount();
    // Indices start at zero, so count is the first one past the end. The other is 2147483647, the
    // largest that stays positive when read as a signed 32-bit number: with 5 parameters, indices
    // 5 and 2147483647 are tried.
    for (const FFUInt32 index : {count, FFUInt32(std::numeric_limits<std::int32_t>::max())}) {
        for (const FFUInt32 code : {FF_GET_PARAMETER_NAME, FF_GET_PARAMETER_DEFAULT, FF_GET_PARAMETER_TYPE,
                                    FF_GET_NUM_PARAMETER_ELEMENTS, FF_GET_PARAMETER_USAGE,
                                    FF_GET_PARAMETER_VISIBILITY})
            library.call(code, headless::mixedFromUInt(index));
        // These functions take a record rather than a bare index, so the library's own wrappers
        // build it. Element 0 is asked for, leaving the parameter index as the one that is out of
        // range.
        library.parameterElementLabel(index, 0);
        library.parameterElementValue(index, 0);
        library.parameterRange(index);
        library.parameterGroup(index);
    }
    return {Verdict::Pass, "functions 5, 6, 15, 31, 32, 35, 36, 41, 45, 50 at indices " + indexList(count)};
}

HostileOutcome outOfRangeInstance(HostileCallSubject& subject) {
    std::string error;
    headless::PluginInstance* instance = subject.instance(error);
    if (!instance) return {Verdict::Warn, "not made: " + error};
    const FFUInt32 count = subject.library().parameterCount();
    for (const FFUInt32 index : {count, FFUInt32(std::numeric_limits<std::int32_t>::max())}) {
        // Reads follow the write at the same index, so a plug-in that stores past its end is also
        // asked to read from there. Their results are dropped.
        instance->setParameter(index, 0.5f);
        instance->parameter(index);
        instance->parameterDisplayText(index);
        instance->parameterDisplayName(index);
    }
    return {Verdict::Pass, "functions 7, 8, 9, 51 at indices " + indexList(count)};
}

// Sets every number parameter to value, runs a frame, and puts the defaults back.
HostileOutcome oddValues(HostileCallSubject& subject, float value) {
    std::string error;
    headless::PluginInstance* instance = subject.instance(error);
    if (!instance) return {Verdict::Warn, "not made: " + error};
    const std::vector<headless::ParameterDescription> parameters = subject.library().describeParameters();
    int set = 0;
    for (const auto& parameter : parameters) {
        // Only text parameters are left out. Options, booleans and events get the odd value too.
        if (headless::takesText(parameter.type)) continue;
        instance->setParameter(parameter.index, value);
        ++set;
    }
    // Drained after the values are set, so the errors in the result belong to the frame.
    takeGlErrors();
    const ProbeFrameResult result = subject.frame().run(*instance, 0.0);
    // The instance is shared, so a NaN left in a parameter would carry over into the next call.
    // This comes before the result is judged, so it happens whatever the frame did.
    for (const auto& parameter : parameters)
        if (!headless::takesText(parameter.type)) instance->setParameter(parameter.index, parameter.defaultValue);

    std::vector<std::string> problems;
    if (result.answer != FF_SUCCESS) problems.push_back("the frame answered FF_FAIL");
    for (const auto& glError : result.glErrors) problems.push_back(glError);
    if (result.nonFinitePixels)
        problems.push_back(std::to_string(result.nonFinitePixels) + " of " + std::to_string(result.pixels) +
                           " pixels not finite");
    const std::string what = std::to_string(set) + " parameters set, then a frame";
    if (problems.empty()) return {Verdict::Pass, what};
    // Bad output from values no host should send is a warning; surviving them is what matters.
    return {Verdict::Warn, what + ": " + findingsText(problems)};
}

// One instance resized from size to size with a frame at each, while instances at those sizes
// are made beside it, some dropped at once and the others kept alive together to the end.
// (Frames only on the resized one: a first frame of each new instance would cost the shader
// compilation of a software driver, for little more to see.)
HostileOutcome resizeStorm(HostileCallSubject& subject) {
    const ProbeFrameSize sizes[] = {{1, 1, 0, 0}, {333, 77, 0, 0}, {7, 300, 0, 0}, {64, 64, 0, 0}, {2, 2, 0, 0}};
    std::vector<std::string> problems;
    std::vector<std::unique_ptr<headless::PluginInstance>> alive;
    takeGlErrors();
    std::string error;
    // Created at the first size in the list, so the first resize asks for the size the instance
    // already has.
    auto resized = headless::PluginInstance::create(subject.library(), sizes[0].width, sizes[0].height, error);
    if (!resized) return {Verdict::Warn, "not made: " + error};
    for (std::size_t step = 0; step < std::size(sizes); ++step) {
        const ProbeFrameSize& size = sizes[step];
        auto beside = headless::PluginInstance::create(subject.library(), size.width, size.height, error);
        if (!beside) problems.push_back("refused " + sizeLabel(size));
        // Odd steps drop their neighbour at once, here those at 333x77 and 64x64. Those at 1x1,
        // 7x300 and 2x2 stay, so three are alive by the end if none was refused.
        if (beside && step % 2 == 1) beside->release();
        // A refused neighbour is null, and a released one must not be kept, or it would be
        // released again below and counted as alive.
        if (beside && !beside->released()) alive.push_back(std::move(beside));

        if (!resized->resize(size.width, size.height)) problems.push_back("resize to " + sizeLabel(size) + " refused");
        ProbeFrame frame(size, probeInputCount(subject.library()));
        if (frame.run(*resized, 0.0).answer != FF_SUCCESS) problems.push_back("FF_FAIL after resizing to " + sizeLabel(size));
        frame.release();
    }
    // Releasing leaves the entries in the vector, so alive.size() below still gives the number
    // that lived together.
    for (auto& instance : alive) instance->release();
    resized->release();
    // Read after the releases, so errors raised while de-instantiating are counted as well.
    for (const auto& glError : takeGlErrors()) problems.push_back(glError);
    const std::string what = std::to_string(std::size(sizes)) + " sizes, " + std::to_string(alive.size()) +
                             " instances alive at once beside the resized one";
    if (problems.empty()) return {Verdict::Pass, what};
    return {Verdict::Warn, what + ": " + findingsText(problems)};
}

HostileOutcome withoutFrames(HostileCallSubject& subject) {
    std::string error;
    // Makes its own instance instead of using the shared one, which other calls draw frames with
    // and expect to find alive.
    auto instance = headless::PluginInstance::create(subject.library(), kSubjectSize.width, kSubjectSize.height, error);
    if (!instance) return {Verdict::Warn, "not made: " + error};
    instance->release();
    return {Verdict::Pass, "instantiated at 64x64 and de-instantiated"};
}

struct CallDefinition {
    HostileCall call;
    std::function<HostileOutcome(HostileCallSubject&)> make;
};

// Built at the first use and unchanged afterwards, so the references handed out stay valid for the
// rest of the process.
const std::vector<CallDefinition>& definitions() {
    static const std::vector<CallDefinition> all = [] {
        std::vector<CallDefinition> calls;
        calls.push_back({{"no-frames", "de-instantiate without a frame", kContractSection}, withoutFrames});
        for (const RecordFunction& function : kRecordFunctions) {
            // The numeric code makes the id unique per row: get range, function 41, becomes
            // "null-record-41". The lambda copies the row, so it does not depend on the loop
            // variable.
            calls.push_back({{"null-record-" + std::to_string(function.code),
                              "null record, " + std::string(function.name) + " (" + std::to_string(function.code) + ")",
                              kRobustnessSection},
                             [function](HostileCallSubject& subject) { return nullRecord(function, subject); }});
        }
        calls.push_back({{"index-past-end-descriptions", "parameter index past the end, descriptions", kRobustnessSection},
                         outOfRangeDescriptions});
        calls.push_back({{"index-past-end-instance", "parameter index past the end, instance", kRobustnessSection}, outOfRangeInstance});
        calls.push_back({{"nan-parameters", "NaN parameter values", kRobustnessSection}, [](HostileCallSubject& subject) {
                             return oddValues(subject, std::numeric_limits<float>::quiet_NaN());
                         }});
        calls.push_back({{"infinite-parameters", "+infinity parameter values", kRobustnessSection}, [](HostileCallSubject& subject) {
                             return oddValues(subject, std::numeric_limits<float>::infinity());
                         }});
        calls.push_back({{"negative-infinite-parameters", "-infinity parameter values", kRobustnessSection},
                         [](HostileCallSubject& subject) {
                             return oddValues(subject, -std::numeric_limits<float>::infinity());
                         }});
        calls.push_back({{"resize-storm", "instances and resizes at changing sizes", kRobustnessSection}, resizeStorm});
        return calls;
    }();
    return all;
}

}  // namespace

const std::vector<HostileCall>& hostileCalls() {
    // A copy of the calls without their functions, in the same order, so callers can list them
    // without being able to run them.
    static const std::vector<HostileCall> calls = [] {
        std::vector<HostileCall> list;
        for (const auto& definition : definitions()) list.push_back(definition.call);
        return list;
    }();
    return calls;
}

// Gives null for an unknown id. The pointer leads into the static list and stays valid, so callers
// may keep it.
const HostileCall* findHostileCall(const std::string& id) {
    for (const auto& call : hostileCalls())
        if (call.id == id) return &call;
    return nullptr;
}

// Belongs at the very end: the pointers stay set, so instance() and frame() would afterwards hand
// back released objects. Either may be missing if no call asked for it.
void HostileCallSubject::release() {
    if (frame_) frame_->release();
    if (instance_) instance_->release();
}

headless::PluginInstance* HostileCallSubject::instance(std::string& error) {
    // Made at the first request, so a run of calls that need no instance creates none. After a
    // failure the pointer stays null, and the next call that asks tries again and gets its own
    // error text.
    if (!instance_) instance_ = headless::PluginInstance::create(library_, kSubjectSize.width, kSubjectSize.height, error);
    return instance_.get();
}

ProbeFrame& HostileCallSubject::frame() {
    // The frame has the same size as the shared instance and is kept between calls, so the input
    // setup is paid for once.
    if (!frame_) frame_ = std::make_unique<ProbeFrame>(kSubjectSize, probeInputCount(library_));
    return *frame_;
}

HostileOutcome makeHostileCall(const std::string& id, HostileCallSubject& subject) {
    for (const auto& definition : definitions())
        if (definition.call.id == id) return definition.make(subject);
    // Reached when the id matches no definition; it comes back as an ordinary failed outcome, so
    // the caller needs no separate error path.
    return {Verdict::Fail, "no such call"};
}

}  // namespace ffglhost
