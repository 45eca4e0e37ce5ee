// Colour components that the panel shows as one colour control. FFGL plug-ins declare a colour
// as consecutive parameters: RED, GREEN, BLUE and optionally an ALPHA right after them, or
// HUE, SATURATION, BRIGHTNESS and optionally an ALPHA. A run counts when its components are
// all visible and in the same group of the plug-in's (they are drawn as one row); a component
// outside such a run stands alone and gets a slider of its own.
//
// The picker works in fractions 0..1; a component's value is that fraction of its range
// (0..1 when the plug-in gives none), so a picked colour reaches the plug-in in its own units.
#pragma once

#include "headless/commands/preview/logic/ParameterHistory.h"
#include "headless/core/ParameterDescription.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ffglhost::preview {

enum class ColourModel { Rgb, Hsb };

struct ColourGroup {
    ColourModel model = ColourModel::Rgb;
    std::size_t first = 0;  // position in the parameter list of the red (or hue) component
    std::size_t count = 3;  // 3, or 4 with an alpha
    bool hasAlpha() const { return count == 4; }
    bool operator==(const ColourGroup& other) const {
        return model == other.model && first == other.first && count == other.count;
    }
};

// The colour groups of a parameter list, in its order; none overlap.
std::vector<ColourGroup> findColourGroups(const std::vector<headless::ParameterDescription>& parameters);

// "RGB", "RGBA", "HSB" or "HSBA".
std::string colourGroupKind(const ColourGroup& group);

// The name of the group's row: the words its components' labels all start with ("Tint" for
// "Tint Red", "Tint Green", "Tint Blue"), or "Colour" when they share none.
std::string colourGroupLabel(const std::vector<std::string>& componentLabels);

// One colour as the picker holds it: RGBA or HSBA, each 0..1.
using PickerColour = std::array<float, 4>;

// The colour the group's values make, as the picker shows it: each component as a fraction of
// its range, held to 0..1; alpha 1 for a group without one. Values not in `values` are at
// their defaults.
PickerColour pickerColourOf(const ColourGroup& group, const std::vector<headless::ParameterDescription>& parameters,
                            const std::map<std::uint32_t, ParameterValue>& values);

// A component's parameter index and its value for a colour from the picker.
struct ComponentValue {
    std::uint32_t index = 0;
    ParameterValue value;
};

// Each component's value (in its own range) for a colour from the picker (held to 0..1
// first), in the group's order; alpha only when the group has one.
std::vector<ComponentValue> componentValuesOf(const ColourGroup& group,
                                              const std::vector<headless::ParameterDescription>& parameters,
                                              const PickerColour& colour);

// "0.2, 0.4, 0.6" or with a fourth number for alpha: three or four numbers 0..1 separated
// by commas. False and what is wrong otherwise; `count` says how many were given.
bool parseColour(const std::string& text, PickerColour& colour, std::size_t& count, std::string& error);

// Whether the type is a colour component (red, green, blue, hue, saturation, brightness, alpha).
bool isColourComponent(FFUInt32 type);

}  // namespace ffglhost::preview
