// The host-side description of a plug-in's parameters and inputs: what the host reads through
// the parameter query functions (names, types, defaults, ranges, option elements, visibility,
// usage, group, display names). The values themselves live in the plug-in object.
#pragma once

#include <string>
#include <vector>

#include "ffgl/FFGL.h"

struct ParamElementDescription {
    std::string label;
    float value = 0.0f;  // what function 36 reports; an instance may replace it (function 37)
};

struct ParamDescription {
    std::string name;
    FFUInt32 type = FF_TYPE_STANDARD;
    float defaultValue = 0.0f;
    float minimum = 0.0f;  // reported by function 41 for range parameters only
    float maximum = 1.0f;
    std::vector<ParamElementDescription> elements;  // one empty element for non-option parameters
    bool visible = true;
    FFUInt32 usage = FF_USAGE_STANDARD;
    std::string group;
    std::string displayName;
};

class CFFGLPluginManager {
public:
    virtual ~CFFGLPluginManager() = default;

    unsigned GetNumParams() const { return static_cast<unsigned>(paramDescriptions.size()); }
    // Null for an index past the end of the list.
    const ParamDescription* GetParamDescription(unsigned index) const;
    ParamDescription* GetParamDescription(unsigned index);

    int GetMinInputs() const { return minInputs; }
    int GetMaxInputs() const { return maxInputs; }
    bool GetTimeSupported() const { return true; }
    bool GetTopLeftTextureOrientationSupported() const { return topLeftTextureOrientation; }

protected:
    void SetMinInputs(int count) { minInputs = count; }
    void SetMaxInputs(int count) { maxInputs = count; }

    // Appends a description; answers its host index.
    unsigned AddParamDescription(ParamDescription description);
    // Changes the name the host shows, without raising a change event.
    bool SetParamDisplayName(unsigned index, const std::string& displayName);

private:
    std::vector<ParamDescription> paramDescriptions;
    int minInputs = 0;
    int maxInputs = 0;
    bool topLeftTextureOrientation = false;
};
