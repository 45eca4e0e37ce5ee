// The plug-in's parameters as controls, built from its own parameter table: sliders for
// ranges in their own units (whole numbers for integers), combo boxes for options, check
// boxes for booleans, buttons for events, text fields for text and for file paths, buffers
// listed but not editable; colour components as one colour control per colour group (see
// ColourGroups.h: ImGui's colour edit and picker, in HSV for hue, saturation and brightness),
// and sliders named by their meaning for a component on its own and for x and y positions.
// Grouped under the plug-in's groups in the order they first appear, labelled with display
// names, each with a reset to its default while it differs from it. Hidden parameters are
// left out.
#pragma once

#include "headless/commands/preview/logic/ColourGroups.h"
#include "headless/commands/preview/logic/ParameterHistory.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ffglhost::preview {

struct PanelChange {
    std::uint32_t index = 0;
    ParameterValue value;
    bool event = false;  // an event's press: on for one frame
};

class ParameterPanel {
public:
    ParameterPanel() = default;
    ParameterPanel(std::vector<headless::ParameterDescription> parameters, std::map<std::uint32_t, ParameterValue> values);

    // Draws the controls into the current ImGui window and adds what the user changed.
    void draw(std::vector<PanelChange>& changes);
    // What a change elsewhere (a script, reset all) set, so that the controls show it.
    void show(std::uint32_t index, const ParameterValue& value);
    const ParameterValue* value(std::uint32_t index) const;

    // The colour control a parameter is a component of; null if it has none.
    const ColourGroup* colourGroupOf(std::uint32_t index) const;
    // What a colour control does with the colour its picker gives (RGBA or HSBA, each 0..1,
    // alpha read only when the group has one): shows it, and adds a change for each component.
    void pickColour(const ColourGroup& group, const PickerColour& colour, std::vector<PanelChange>& changes);

    // "slider Brightness [0, 1] = 0.5", one per control drawn last time, in order.
    const std::vector<std::string>& drawnControls() const { return drawn_; }

private:
    // A control being drawn: its parameter, label, ImGui id and value (changed where edited).
    struct Control {
        const headless::ParameterDescription& parameter;
        const std::string& label;
        std::string id;
        ParameterValue& value;
        float low() const { return parameter.hasRange ? parameter.min : 0.0f; }
        float high() const { return parameter.hasRange ? parameter.max : 1.0f; }
    };

    void drawControl(const headless::ParameterDescription& parameter, std::vector<PanelChange>& changes);
    // A colour group's words, made once: its row's name, its tooltip (each component's name
    // and meaning) and its components' labels.
    struct ColourGroupText {
        std::string label;
        std::string tooltip;
        std::vector<std::string> componentLabels;
    };

    void drawColourGroup(const ColourGroup& group, const ColourGroupText& text, std::vector<PanelChange>& changes);
    // Each answers whether the user changed the value this frame (the button: pressed it).
    bool drawCheckbox(const Control& control);
    bool drawEventButton(const Control& control);
    bool drawCombo(const Control& control);
    bool drawTextField(const Control& control);
    void drawBuffer(const Control& control);
    bool drawIntegerSlider(const Control& control);
    bool drawSlider(const Control& control);
    bool drawReset(const Control& control);

    std::vector<headless::ParameterDescription> parameters_;
    std::vector<std::string> groups_;  // in order of first appearance; "" first if any
    std::vector<ColourGroup> colourGroups_;
    std::vector<ColourGroupText> colourGroupTexts_;  // one for each of colourGroups_
    std::map<std::uint32_t, std::size_t> colourGroupOfComponent_;  // parameter index -> colourGroups_ position
    std::map<std::uint32_t, ParameterValue> values_;
    std::map<std::uint32_t, std::string> textBeingEdited_;
    std::vector<std::string> drawn_;
};

std::string parameterLabel(const headless::ParameterDescription& parameter);

}  // namespace ffglhost::preview
