#include "framework/ShaderAssembly.h"

#include <array>
#include <utility>

#include "framework/shaders/EffectLibrary.h"
#include "framework/shaders/SafeMath.h"
#include "framework/shaders/WrapperMain.h"

namespace vyrfx {
namespace {

// Built-ins whose plain GLSL versions are undefined for some inputs, with their guarded
// replacements. The order matters: "log2" goes before "log", and once it reads "fxLog2" the
// "log" pass cannot match inside it (capital L).
constexpr std::array<std::pair<const char*, const char*>, 7> kGuardedCalls = {{
    {"smoothstep", "fxSmoothstep"},
    {"normalize", "fxNormalize"},
    {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},
    {"atan", "fxAtan"},
    {"log2", "fxLog2"},
    {"log", "fxLog"},
}};

// isalnum in the "C" locale, independent of the process locale.
bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A name at `pos` is a call of the built-in when it does not continue an identifier or a member
// access and is followed by "(" after nothing but spaces and tabs.
bool IsBuiltinCallAt(const std::string& text, std::size_t pos, std::size_t nameLength) {
    if (pos > 0) {
        const char before = text[pos - 1];
        if (IsAsciiAlnum(before) || before == '_' || before == '.') return false;
    }
    std::size_t after = pos + nameLength;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
    return after < text.size() && text[after] == '(';
}

void RedirectCalls(std::string& text, const std::string& name, const std::string& replacement) {
    std::size_t pos = text.find(name);
    while (pos != std::string::npos) {
        if (IsBuiltinCallAt(text, pos, name.size())) {
            text.replace(pos, name.size(), replacement);
            pos = text.find(name, pos + replacement.size());
        } else {
            pos = text.find(name, pos + 1);
        }
    }
}

void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t pos = text.find(from);
    if (pos != std::string::npos) text.replace(pos, from.size(), to);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

const char* DefineValue(bool on) { return on ? "1" : "0"; }

}  // namespace

bool WantsGenericInertia(const std::string& effectSource) {
    return effectSource.find("bodyVel") == std::string::npos && effectSource.find("inertia") == std::string::npos;
}

std::string RewriteSafeMath(const std::string& text) {
    std::string result = text;
    for (const auto& [name, replacement] : kGuardedCalls) RedirectCalls(result, name, replacement);
    return result;
}

std::string BuildFeatureBlock(const ShaderFeatures& features) {
    std::string block;
    block += std::string("#define FX_GENERIC_INERTIA ") + DefineValue(features.genericInertia) + "\n";
    block += std::string("#define FX_MAKE_3D ") + DefineValue(features.make3D) + "\n";
    block += std::string("#define FX_MOTION_REVEAL ") + DefineValue(features.motionReveal) + "\n";
    // The brand kit is never bound in this plug-in.
    block += "#define FX_BRAND 0\n";
    block +=
        "vec2 fxUV;\n"
        "vec2 fxUV0;\n"
        "uniform sampler2D revealField;\n"
        "uniform sampler2D inertiaField;\n"
        "uniform float fxInertiaPre;\n";
    return block;
}

std::string RewriteEffectPart(const std::string& effectSource) {
    std::string part = effectSource;
    ReplaceFirst(part, "void main()", "void fxMainVyr()");
    ReplaceAll(part, "i_uv", "fxUV");
    return part;
}

std::string AssembleMainFragmentCode(const std::string& effectSource, const ShaderFeatures& features) {
    const std::string body = EffectLibraryText() + RewriteEffectPart(effectSource) + kWrapperMain;
    return BuildFeatureBlock(features) + kSafeMathBlock + RewriteSafeMath(body);
}

}  // namespace vyrfx
