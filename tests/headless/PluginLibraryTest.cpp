/*
 * Opens files through PluginLibrary without a GL context and checks both outcomes. A bad path or
 * file gives a null library and a reason in the error string; the test plug-in gives its identity,
 * capabilities and parameter descriptions. Opening also initialises the plug-in and destroying the
 * library deinitialises it, which counters inside the plug-in confirm. The call observer and the
 * log sink are set through free functions and outlast a single library, so the tests that set them
 * also clear them with nullptr.
 */
#include "HeadlessTestSupport.h"

#include "headless/core/PluginLibrary.h"
#include "headless/core/PluginLog.h"

#include <filesystem>
#include <fstream>

using namespace headless_tests;

TEST(PluginLibrary, MissingFileIsReportedWithItsPath) {
    std::string error;
    auto library = headless::PluginLibrary::open("/no/such/folder/plugin.so", error);
    EXPECT_FALSE(library);
    EXPECT_NE(error.find("/no/such/folder/plugin.so"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(PluginLibrary, AFileThatIsNotASharedLibraryIsRejected) {
    ScratchFolder folder;
    const std::string path = folder.file("NotALibrary.so");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // open() looks at it.
    std::ofstream(path) << "this is text, not an ELF shared object\n";
    std::string error;
    auto library = headless::PluginLibrary::open(path, error);
    EXPECT_FALSE(library);
    EXPECT_NE(error.find("cannot load " + path + " as a shared library"), std::string::npos) << error;
}

#ifdef _WIN32
// The loader's reason is the system's own message in UTF-8, on one line, with the error number
// (ERROR_BAD_EXE_FORMAT for a file that is not a module). Only the number is checked: Wine
// words its messages differently from Windows ("Bad EXE format for %1." where Windows says
// "%1 is not a valid Win32 application.").
TEST(PluginLibrary, TheLoadersReasonIsTheSystemsMessageAndNumber) {
    ScratchFolder folder;
    const std::string path = folder.file("NotALibrary.dll");
    std::ofstream(std::filesystem::u8path(path)) << "this is text, not a PE module\n";
    std::string error;
    EXPECT_FALSE(headless::PluginLibrary::open(path, error));
    EXPECT_NE(error.find("(error 193)"), std::string::npos) << error;
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
    // The reason starts after the first colon and space; a drive letter's colon does not match, as
    // no space follows it. If the number came at once, its leading space would be at reason - 1,
    // so a greater position means that there are words in between.
    const std::size_t reason = error.find(": ") + 2;
    EXPECT_GT(error.find(" (error 193)"), reason) << "a message comes before the number: " << error;
}
#endif

namespace {

// An observed call reduced to what the test compares. The library and the result handed to the
// observer are left out.
struct ObservedCall {
    FFUInt32 functionCode;
    headless::PluginCallStage stage;
    bool operator==(const ObservedCall& other) const {
        return functionCode == other.functionCode && stage == other.stage;
    }
};
// recordCall is a plain function and cannot capture a local vector, so the calls are collected
// here.
std::vector<ObservedCall> observedCalls;

void recordCall(const headless::PluginLibrary&, FFUInt32 functionCode, FFMixed, headless::PluginCallStage stage) {
    observedCalls.push_back({functionCode, stage});
}

}  // namespace

TEST(PluginLibrary, TheCallObserverHearsOfEachCallBeforeAndAfterIt) {
    std::string error;
    auto library = headless::PluginLibrary::open(testPluginPath(), error);
    ASSERT_TRUE(library) << error;
    // The vector outlives the test, so it is emptied in case the test is repeated in the same
    // process.
    observedCalls.clear();
    headless::setPluginCallObserver(&recordCall);
    library->extendedInfo();
    library->parameterCount();
    headless::setPluginCallObserver(nullptr);
    // Made after the observer is removed, so it must leave no trace: two observed calls with two
    // stages each make the four entries expected below.
    library->parameterCount();
    const std::vector<ObservedCall> expected = {{FF_GET_EXTENDED_INFO, headless::PluginCallStage::Entering},
                                                {FF_GET_EXTENDED_INFO, headless::PluginCallStage::Returned},
                                                {FF_GET_NUM_PARAMETERS, headless::PluginCallStage::Entering},
                                                {FF_GET_NUM_PARAMETERS, headless::PluginCallStage::Returned}};
    EXPECT_TRUE(observedCalls == expected) << observedCalls.size() << " calls observed";
}

TEST(PluginLibrary, APluginWithoutGlewHasNoSharedGlewToInitialise) {
    std::string error;
    auto library = headless::PluginLibrary::open(testPluginPath(), error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->sharedGlewFile(), "");
    // With no shared GLEW there is nothing to miss, even though no context is current here.
    EXPECT_FALSE(library->sharedGlewMissingInCurrentContext());
}

TEST(PluginLibrary, AFolderIsRejected) {
    ScratchFolder folder;
    std::string error;
    EXPECT_FALSE(headless::PluginLibrary::open(folder.path().string(), error));
    EXPECT_NE(error.find("directory"), std::string::npos) << error;
}

TEST(PluginLibrary, ASharedLibraryWithoutPlugMainIsNotAPlugin) {
    std::string error;
    // This file does load as a shared library, so the refusal comes from the check for the entry
    // point that follows loading.
    auto library = headless::PluginLibrary::open(noEntryPluginPath(), error);
    EXPECT_FALSE(library);
    EXPECT_NE(error.find("not an FFGL plug-in"), std::string::npos) << error;
    EXPECT_NE(error.find("no plugMain"), std::string::npos) << error;
}

TEST(PluginLibrary, OpensIdentifiesAndInitialises) {
    std::string error;
    auto library = headless::PluginLibrary::open(testPluginPath(), error);
    ASSERT_TRUE(library) << error;
    const auto& identity = library->identity();
    EXPECT_EQ(identity.name, "Headless Test");
    EXPECT_EQ(identity.id, "HTST");
    EXPECT_EQ(identity.type, FF_EFFECT);
    EXPECT_EQ(identity.apiMajor, 2u);
    EXPECT_EQ(identity.apiMinor, 1u);
    // No call was made for this: open() initialises the plug-in before it returns.
    EXPECT_TRUE(library->initialised());
    EXPECT_TRUE(library->hasLogCallback());

    auto extended = library->extendedInfo();
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->versionMajor, 1u);
    EXPECT_EQ(extended->versionMinor, 2u);
    EXPECT_EQ(extended->description, "Test effect for the headless host");

    EXPECT_TRUE(library->supports(FF_CAP_SET_TIME));
    EXPECT_FALSE(library->supports(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION));
    // supports() answers yes or no, while capability() gives the plug-in's number, here at least
    // one input.
    EXPECT_EQ(library->capability(FF_CAP_MINIMUM_INPUT_FRAMES), 1u);
    EXPECT_EQ(headless::pluginTypeName(identity.type), "effect");
}

// Paths are UTF-8 on every system; on Windows they reach the loader as UTF-16. The copy has a
// name of its own, so that no system can hand back the module already loaded under the
// fixture's name.
TEST(PluginLibrary, OpensFromAFolderWithANonAsciiName) {
    ScratchFolder folder;
    const std::filesystem::path unusualFolder = folder.path() / std::filesystem::u8path(u8"Übung ✓");
    std::filesystem::create_directories(unusualFolder);
    // The extension is taken from the test plug-in, so the copy keeps the one used on the platform
    // at hand.
    const std::filesystem::path copy =
        unusualFolder / std::filesystem::u8path(u8"Effekt ö" + std::filesystem::u8path(testPluginPath()).extension().u8string());
    std::filesystem::copy_file(std::filesystem::u8path(testPluginPath()), copy);

    std::string error;
    auto library = headless::PluginLibrary::open(copy.u8string(), error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->identity().name, "Headless Test");
    EXPECT_TRUE(library->initialised());
}

TEST(PluginLibrary, DestroyingDeinitialisesOnce) {
    std::string error;
    auto library = headless::PluginLibrary::open(testPluginPath(), error);
    ASSERT_TRUE(library) << error;
    // Set up while the library is loaded and kept past library.reset(), so that the deinitialise
    // count can still be read once the library is closed.
    TestPluginCounters counters;
    ASSERT_TRUE(counters.loaded());
    EXPECT_EQ(counters("initialise"), 1);
    EXPECT_EQ(counters("deinitialise"), 0);
    library.reset();
    EXPECT_EQ(counters("deinitialise"), 1);
}

TEST(PluginLibrary, DescribesEveryParameter) {
    std::string error;
    auto library = headless::PluginLibrary::open(testPluginPath(), error);
    ASSERT_TRUE(library) << error;
    const auto parameters = library->describeParameters();
    ASSERT_EQ(parameters.size(), 6u);

    const auto& red = parameters[0];
    EXPECT_EQ(red.index, 0u);
    EXPECT_EQ(red.name, "Red");
    EXPECT_EQ(red.type, FF_TYPE_STANDARD);
    EXPECT_FLOAT_EQ(red.defaultValue, 0.25f);
    EXPECT_TRUE(red.hasRange);
    EXPECT_FLOAT_EQ(red.min, 0.0f);
    EXPECT_FLOAT_EQ(red.max, 1.0f);
    EXPECT_EQ(red.group, "Colour");
    EXPECT_TRUE(red.visible);
    // A display name comes from an instance, and none exists here.
    EXPECT_TRUE(red.displayName.empty());

    const auto& mode = parameters[1];
    EXPECT_EQ(mode.type, FF_TYPE_OPTION);
    ASSERT_EQ(mode.options.size(), 3u);
    EXPECT_EQ(mode.options[0].label, "Clear");
    EXPECT_EQ(mode.options[2].label, "Whole Texture");
    EXPECT_FLOAT_EQ(mode.options[1].value, 20.0f);
    // The default is an option's value, not its position: 10 is what Clear stands for.
    EXPECT_FLOAT_EQ(mode.defaultValue, 10.0f);
    // An option is limited by its list of elements and has no range, unlike the standard parameter
    // above.
    EXPECT_FALSE(mode.hasRange);

    const auto& count = parameters[2];
    EXPECT_EQ(count.type, FF_TYPE_INTEGER);
    EXPECT_FLOAT_EQ(count.min, 1.0f);
    EXPECT_FLOAT_EQ(count.max, 10.0f);
    EXPECT_FLOAT_EQ(count.defaultValue, 3.0f);

    EXPECT_FALSE(parameters[3].visible);
    EXPECT_EQ(parameters[4].type, FF_TYPE_TEXT);
    // A text parameter's default is held in defaultText, apart from the numeric defaultValue.
    EXPECT_EQ(parameters[4].defaultText, "hello");
    EXPECT_EQ(headless::parameterTypeName(parameters[4].type), "text");
}

TEST(PluginLibrary, PluginLogMessagesReachTheSink) {
    std::vector<std::string> messages;
    headless::setPluginLogSink([&](const std::string& message) { messages.push_back(message); });
    // Calls the forwarding function directly, so the path to the sink is checked without loading a
    // plug-in.
    headless::forwardPluginLog("hello from a plug-in");
    // The sink refers to the local vector and must not remain set after the test.
    headless::setPluginLogSink(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "hello from a plug-in");
}
