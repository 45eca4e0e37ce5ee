// FFGL 2 binary interface: function codes, answers and the plain records that cross the
// boundary between a host and a plug-in's plugMain. Everything here is layout: hosts and
// plug-ins compiled separately must agree on every size and offset, so each record is
// checked below for 64-bit builds.
#pragma once

#include <cstddef>
#include <cstdint>

using FFUInt32 = std::uint32_t;
using FFInt32 = std::int32_t;
using FFUInt64 = std::uint64_t;
using FFInstanceID = void*;

// The 64-bit mixed value: a number or an address, depending on the function code.
union FFMixed {
    FFUInt32 UIntValue;
    void* PointerValue;
};

// ---------------------------------------------------------------- answers
constexpr FFUInt32 FF_SUCCESS = 0;
constexpr FFUInt32 FF_FAIL = 0xFFFFFFFFu;
constexpr FFUInt32 FF_TRUE = 1;
constexpr FFUInt32 FF_FALSE = 0;
constexpr FFUInt32 FF_SUPPORTED = 1;
constexpr FFUInt32 FF_UNSUPPORTED = 0;

constexpr FFUInt32 FF_EFFECT = 0;
constexpr FFUInt32 FF_SOURCE = 1;
constexpr FFUInt32 FF_MIXER = 2;

constexpr FFUInt32 FF_INPUT_NOTINUSE = 0;
constexpr FFUInt32 FF_INPUT_INUSE = 1;

// ---------------------------------------------------------------- function codes
constexpr FFUInt32 FF_GET_INFO = 0;
constexpr FFUInt32 FF_INITIALISE = 1;  // FFGL 1
constexpr FFUInt32 FF_DEINITIALISE = 2;
constexpr FFUInt32 FF_PROCESS_FRAME = 3;  // FFGL 1
constexpr FFUInt32 FF_GET_NUM_PARAMETERS = 4;
constexpr FFUInt32 FF_GET_PARAMETER_NAME = 5;
constexpr FFUInt32 FF_GET_PARAMETER_DEFAULT = 6;
constexpr FFUInt32 FF_GET_PARAMETER_DISPLAY = 7;
constexpr FFUInt32 FF_SET_PARAMETER = 8;
constexpr FFUInt32 FF_GET_PARAMETER = 9;
constexpr FFUInt32 FF_GET_PLUGIN_CAPS = 10;
constexpr FFUInt32 FF_INSTANTIATE = 11;  // FFGL 1
constexpr FFUInt32 FF_DEINSTANTIATE = 12;  // FFGL 1
constexpr FFUInt32 FF_GET_EXTENDED_INFO = 13;
constexpr FFUInt32 FF_PROCESS_FRAME_COPY = 14;  // FFGL 1
constexpr FFUInt32 FF_GET_PARAMETER_TYPE = 15;
constexpr FFUInt32 FF_GET_INPUT_STATUS = 16;
constexpr FFUInt32 FF_PROCESS_OPENGL = 17;
constexpr FFUInt32 FF_INSTANTIATE_GL = 18;
constexpr FFUInt32 FF_DEINSTANTIATE_GL = 19;
constexpr FFUInt32 FF_SET_TIME = 20;
constexpr FFUInt32 FF_CONNECT = 21;
constexpr FFUInt32 FF_DISCONNECT = 22;
constexpr FFUInt32 FF_RESIZE = 23;
constexpr FFUInt32 FF_GET_NUM_PARAMETER_ELEMENTS = 31;
constexpr FFUInt32 FF_GET_PARAMETER_USAGE = 32;
constexpr FFUInt32 FF_GET_PLUGIN_SHORT_NAME = 33;
constexpr FFUInt32 FF_INITIALISE_V2 = 34;
constexpr FFUInt32 FF_GET_PARAMETER_ELEMENT_NAME = 35;
constexpr FFUInt32 FF_GET_PARAMETER_ELEMENT_VALUE = 36;
constexpr FFUInt32 FF_SET_PARAMETER_ELEMENT_VALUE = 37;
constexpr FFUInt32 FF_SET_BEAT_INFO = 38;
constexpr FFUInt32 FF_SET_HOST_INFO = 39;
constexpr FFUInt32 FF_SET_SAMPLE_RATE = 40;
constexpr FFUInt32 FF_GET_RANGE = 41;
constexpr FFUInt32 FF_GET_THUMBNAIL = 42;
constexpr FFUInt32 FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43;
constexpr FFUInt32 FF_GET_FILE_PARAMETER_EXTENSION = 44;
constexpr FFUInt32 FF_GET_PARAMETER_VISIBILITY = 45;
constexpr FFUInt32 FF_GET_PARAMETER_EVENTS = 46;
constexpr FFUInt32 FF_GET_NUM_ELEMENT_SEPARATORS = 47;
constexpr FFUInt32 FF_GET_SEPARATOR_ELEMENT_INDEX = 48;
constexpr FFUInt32 FF_ENABLE_PLUGIN_CAP = 49;
constexpr FFUInt32 FF_GET_PARAMETER_GROUP = 50;
constexpr FFUInt32 FF_GET_PARAMETER_DISPLAY_NAME = 51;

// ---------------------------------------------------------------- capabilities (function 10)
constexpr FFUInt32 FF_CAP_SET_TIME = 5;
constexpr FFUInt32 FF_CAP_MINIMUM_INPUT_FRAMES = 10;
constexpr FFUInt32 FF_CAP_MAXIMUM_INPUT_FRAMES = 11;
constexpr FFUInt32 FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16;

// ---------------------------------------------------------------- parameter types and usages
// The numbers every FFGL host and plug-in read. Colour components come as consecutive
// parameters (RED, GREEN, BLUE and optionally ALPHA, or HUE, SATURATION, BRIGHTNESS and
// optionally ALPHA), each 0..1; XPOS and YPOS are 0..1 across and up the frame; FILE and TEXT
// carry text (a path for FILE).
constexpr FFUInt32 FF_TYPE_BOOLEAN = 0;
constexpr FFUInt32 FF_TYPE_EVENT = 1;
constexpr FFUInt32 FF_TYPE_RED = 2;
constexpr FFUInt32 FF_TYPE_GREEN = 3;
constexpr FFUInt32 FF_TYPE_BLUE = 4;
constexpr FFUInt32 FF_TYPE_XPOS = 5;
constexpr FFUInt32 FF_TYPE_YPOS = 6;
constexpr FFUInt32 FF_TYPE_STANDARD = 10;
constexpr FFUInt32 FF_TYPE_OPTION = 11;
constexpr FFUInt32 FF_TYPE_BUFFER = 12;
constexpr FFUInt32 FF_TYPE_INTEGER = 13;
constexpr FFUInt32 FF_TYPE_FILE = 14;
constexpr FFUInt32 FF_TYPE_TEXT = 100;
constexpr FFUInt32 FF_TYPE_HUE = 200;
constexpr FFUInt32 FF_TYPE_SATURATION = 201;
constexpr FFUInt32 FF_TYPE_BRIGHTNESS = 202;
constexpr FFUInt32 FF_TYPE_ALPHA = 203;

constexpr FFUInt32 FF_USAGE_STANDARD = 0;
constexpr FFUInt32 FF_USAGE_FFT = 1;

// ---------------------------------------------------------------- records

// Function 0. The ID and the name are fixed-size character fields, not C strings.
struct PluginInfoStruct {
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4];
    char PluginName[16];
    FFUInt32 PluginType;
};

// Function 13.
struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

// Functions 18 and 23.
struct FFGLViewportStruct {
    FFUInt32 x;
    FFUInt32 y;
    FFUInt32 width;
    FFUInt32 height;
};

// One input of function 17: the picture's size, the texture's allocated (hardware) size and
// its GL name. Hosts round texture sizes up, so the picture may use only part of it.
struct FFGLTextureStruct {
    FFUInt32 Width;
    FFUInt32 Height;
    FFUInt32 HardwareWidth;
    FFUInt32 HardwareHeight;
    FFUInt32 Handle;
};

// Function 17.
struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    FFUInt32 HostFBO;
};

// Function 8.
struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
};

// Functions 35 and 36.
struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};
using GetParameterElementValueStruct = GetParameterElementNameStruct;

// Function 37.
struct SetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
    float NewParameterValue;
};

// Function 38.
struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};

// Function 39.
struct SetHostinfoStruct {
    const char* name;
    const char* version;
};

// Function 41.
struct RangeStruct {
    float min;
    float max;
};
struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};

// Function 42.
struct GetThumbnailStruct {
    FFUInt32 width;
    FFUInt32 height;
    void* rgbaPixelBuffer;
};

// Function 46.
struct ParamEventStruct {
    FFUInt32 ParameterNumber;
    FFUInt64 eventFlags;
};
struct GetParamEventsStruct {
    FFUInt32 numEvents;  // in: capacity of events; out: number written (or pending, for null events)
    ParamEventStruct* events;
};

// Functions 50 (group) and 51 (display name): copy a text into the host's buffer.
struct GetStringStruct {
    FFUInt32 parameterNumber;
    char* stringBuffer;
    FFUInt32 stringBufferSize;
};
using GetParameterGroupStruct = GetStringStruct;
using GetParameterDisplayNameStruct = GetStringStruct;

// ---------------------------------------------------------------- entry points
using FF_Main_FuncPtr = FFMixed (*)(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
using FFGLLogCallback = void (*)(const char* message);
using FF_SetLogCallback_FuncPtr = void (*)(FFGLLogCallback callback);

// ---------------------------------------------------------------- layout checks (64-bit)
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(FFMixed) == 8, "FFMixed is 64 bits");
static_assert(sizeof(PluginInfoStruct) == 32, "PluginInfoStruct size");
static_assert(offsetof(PluginInfoStruct, PluginUniqueID) == 8, "PluginInfoStruct id offset");
static_assert(offsetof(PluginInfoStruct, PluginName) == 12, "PluginInfoStruct name offset");
static_assert(offsetof(PluginInfoStruct, PluginType) == 28, "PluginInfoStruct type offset");
static_assert(sizeof(PluginExtendedInfoStruct) == 40, "PluginExtendedInfoStruct size");
static_assert(offsetof(PluginExtendedInfoStruct, Description) == 8, "extended description offset");
static_assert(offsetof(PluginExtendedInfoStruct, About) == 16, "extended about offset");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataSize) == 24, "extended size offset");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32, "extended block offset");
static_assert(sizeof(FFGLViewportStruct) == 16, "FFGLViewportStruct size");
static_assert(sizeof(FFGLTextureStruct) == 20, "FFGLTextureStruct size");
static_assert(offsetof(FFGLTextureStruct, Handle) == 16, "FFGLTextureStruct handle offset");
static_assert(sizeof(ProcessOpenGLStruct) == 24, "ProcessOpenGLStruct size");
static_assert(offsetof(ProcessOpenGLStruct, inputTextures) == 8, "ProcessOpenGLStruct textures offset");
static_assert(offsetof(ProcessOpenGLStruct, HostFBO) == 16, "ProcessOpenGLStruct fbo offset");
static_assert(sizeof(SetParameterStruct) == 16, "SetParameterStruct size");
static_assert(offsetof(SetParameterStruct, NewParameterValue) == 8, "SetParameterStruct value offset");
static_assert(sizeof(GetParameterElementNameStruct) == 8, "GetParameterElementNameStruct size");
static_assert(sizeof(SetParameterElementValueStruct) == 12, "SetParameterElementValueStruct size");
static_assert(offsetof(SetParameterElementValueStruct, NewParameterValue) == 8, "element value offset");
static_assert(sizeof(SetBeatinfoStruct) == 8, "SetBeatinfoStruct size");
static_assert(sizeof(SetHostinfoStruct) == 16, "SetHostinfoStruct size");
static_assert(offsetof(SetHostinfoStruct, version) == 8, "SetHostinfoStruct version offset");
static_assert(sizeof(GetRangeStruct) == 12, "GetRangeStruct size");
static_assert(offsetof(GetRangeStruct, range) == 4, "GetRangeStruct range offset");
static_assert(sizeof(GetThumbnailStruct) == 16, "GetThumbnailStruct size");
static_assert(offsetof(GetThumbnailStruct, rgbaPixelBuffer) == 8, "GetThumbnailStruct pixels offset");
static_assert(sizeof(ParamEventStruct) == 16, "ParamEventStruct size");
static_assert(sizeof(GetParamEventsStruct) == 16, "GetParamEventsStruct size");
static_assert(offsetof(GetParamEventsStruct, events) == 8, "GetParamEventsStruct events offset");
static_assert(sizeof(GetStringStruct) == 24, "GetStringStruct size");
static_assert(offsetof(GetStringStruct, stringBuffer) == 8, "GetStringStruct buffer offset");
static_assert(offsetof(GetStringStruct, stringBufferSize) == 16, "GetStringStruct size offset");
#endif
