/*
 * Turns a plug-in's parameter table into rows of ImGui controls and reports what the user edits as
 * a list of changes. The constructor settles once what does not vary: the order of the groups, the
 * colour groups and their words. After that draw walks the table each frame, and the row functions
 * write new values straight into values_ while the caller receives the same values to pass on.
 * Values set elsewhere come in through show, which also drops half-typed text. Each row leaves a
 * line in drawn_, so that list describes the last frame drawn.
 */
#include "headless/commands/preview/ParameterPanel.h"

#include "headless/core/ParameterDescription.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

namespace ffglhost::preview {
namespace {

// Types whose slider says what the number means ("hue 0.250", "x position 0.500").
bool sliderNamesItsMeaning(FFUInt32 type) {
    return isColourComponent(type) || type == FF_TYPE_XPOS || type == FF_TYPE_YPOS;
}

// A blank description is passed because the colour row prints fractions of a range, not values in
// one parameter's own units.
std::string shortNumber(float value) {
    return formatSettingValue(headless::ParameterDescription{}, {value, ""});
}

}  // namespace

std::string parameterLabel(const headless::ParameterDescription& parameter) {
    return parameter.displayName.empty() ? parameter.name : parameter.displayName;
}

ParameterPanel::ParameterPanel(std::vector<headless::ParameterDescription> parameters,
                               std::map<std::uint32_t, ParameterValue> values)
    : parameters_(std::move(parameters)), values_(std::move(values)) {
    // Only visible parameters bring in a group, so a group whose parameters are all hidden gets no
    // header.
    for (const auto& parameter : parameters_) {
        if (!parameter.visible) continue;
        if (std::find(groups_.begin(), groups_.end(), parameter.group) == groups_.end())
            groups_.push_back(parameter.group);
    }
    // Ungrouped parameters go to the top and the others keep their order: "B", "", "A" becomes "",
    // "B", "A". A plain partition could swap B and A.
    std::stable_partition(groups_.begin(), groups_.end(), [](const std::string& group) { return group.empty(); });
    // A colour group is a run of neighbours in parameters_: its first is a position in that
    // vector, not a parameter index. The two numberings can differ, hence the map filled below
    // from index to group.
    colourGroups_ = findColourGroups(parameters_);
    for (std::size_t group = 0; group < colourGroups_.size(); ++group) {
        ColourGroupText& text = colourGroupTexts_.emplace_back();
        for (std::size_t i = 0; i < colourGroups_[group].count; ++i) {
            const headless::ParameterDescription& parameter = parameters_[colourGroups_[group].first + i];
            colourGroupOfComponent_[parameter.index] = group;
            text.componentLabels.push_back(parameterLabel(parameter));
            text.tooltip += (i ? "\n" : "") + parameter.name + " (" + headless::parameterTypeName(parameter.type) + ")";
        }
        text.label = colourGroupLabel(text.componentLabels);
    }
}

// The pointer must lead into colourGroups_ itself and not to a copy, since draw works out the
// group's position from it.
const ColourGroup* ParameterPanel::colourGroupOf(std::uint32_t index) const {
    const auto found = colourGroupOfComponent_.find(index);
    return found == colourGroupOfComponent_.end() ? nullptr : &colourGroups_[found->second];
}

// Every component that componentValuesOf returns is stored and reported, also those the user did
// not move, so the receiver gets the colour as a whole.
void ParameterPanel::pickColour(const ColourGroup& group, const PickerColour& colour,
                                std::vector<PanelChange>& changes) {
    for (const auto& component : componentValuesOf(group, parameters_, colour)) {
        values_[component.index] = component.value;
        changes.push_back({component.index, component.value, false});
    }
}

// Dropping the edit buffer makes drawTextField fill a new one from this value at the next draw.
void ParameterPanel::show(std::uint32_t index, const ParameterValue& value) {
    values_[index] = value;
    textBeingEdited_.erase(index);
}

// Null when nothing is stored for the index. Otherwise the pointer leads to the live entry, so
// later edits show through it.
const ParameterValue* ParameterPanel::value(std::uint32_t index) const {
    const auto found = values_.find(index);
    return found == values_.end() ? nullptr : &found->second;
}

void ParameterPanel::draw(std::vector<PanelChange>& changes) {
    drawn_.clear();
    for (const auto& group : groups_) {
        const std::string header = group.empty() ? "Parameters" : group;
        // A folded group draws no controls, but its parameters are still listed, one line each,
        // colour components included.
        if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (const auto& parameter : parameters_)
                if (parameter.visible && parameter.group == group) drawn_.push_back("folded " + parameterLabel(parameter));
            continue;
        }
        // EndTable may be called only when BeginTable answered true, so a table that ImGui skips
        // must leave the loop turn here.
        if (!ImGui::BeginTable(("##" + header).c_str(), 3, ImGuiTableFlags_SizingStretchProp)) continue;
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 118.0f);
        ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
        // The reset column keeps its width while no reset is shown, so the controls do not change
        // size when one appears.
        ImGui::TableSetupColumn("reset", ImGuiTableColumnFlags_WidthFixed, 18.0f);
        for (const auto& parameter : parameters_) {
            if (!parameter.visible || parameter.group != group) continue;
            // A colour group is one row, drawn where its first component is.
            if (const ColourGroup* colour = colourGroupOf(parameter.index)) {
                // The group's other components end here without a row. The pointer less the start
                // of the vector is the group's position, which is also that of its words in
                // colourGroupTexts_.
                if (parameters_[colour->first].index == parameter.index)
                    drawColourGroup(*colour, colourGroupTexts_[std::size_t(colour - colourGroups_.data())], changes);
            } else {
                drawControl(parameter, changes);
            }
        }
        ImGui::EndTable();
    }
}

// One row: the name, the control of the parameter's kind, and the reset while the value
// differs from the default.
void ParameterPanel::drawControl(const headless::ParameterDescription& parameter, std::vector<PanelChange>& changes) {
    const std::string label = parameterLabel(parameter);
    // The value is a reference into values_, with an entry made if there was none, so what a draw
    // function writes is stored at once. The "##" keeps the id out of sight, as the label has a
    // column of its own.
    const Control control{parameter, label, "##p" + std::to_string(parameter.index), values_[parameter.index]};
    bool pressed = false;
    bool edited = false;  // by the user, this frame

    // Every row's reset button is called "x"; the pushed index is what keeps their ids apart.
    ImGui::PushID(int(parameter.index));
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
    if (ImGui::IsItemHovered() && label != parameter.name) ImGui::SetTooltip("%s", parameter.name.c_str());
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-1.0f);
    switch (parameter.type) {
        case FF_TYPE_BOOLEAN: edited = drawCheckbox(control); break;
        case FF_TYPE_EVENT: pressed = drawEventButton(control); break;
        case FF_TYPE_OPTION: edited = drawCombo(control); break;
        case FF_TYPE_TEXT:
        case FF_TYPE_FILE: edited = drawTextField(control); break;
        case FF_TYPE_BUFFER: drawBuffer(control); break;
        case FF_TYPE_INTEGER: edited = drawIntegerSlider(control); break;
        default: edited = drawSlider(control); break;
    }
    ImGui::TableSetColumnIndex(2);
    edited |= drawReset(control);
    ImGui::PopID();

    // A press is reported as 1 with the event mark and is not written to values_, so the event
    // does not stay on in the panel.
    if (pressed) changes.push_back({parameter.index, {1.0f, ""}, true});
    // Read after the reset has had its turn, so an edit and a reset in one frame give a single
    // change holding the final value.
    if (edited) changes.push_back({parameter.index, control.value, false});
}

// One row for the group: its name, ImGui's colour edit (its square opens the picker) and a
// reset while any component differs from its default. The edit works on fractions of each
// component's range; for hue, saturation and brightness it takes and gives HSV, so what goes
// back to the plug-in is hue, saturation and brightness, not red, green and blue.
void ParameterPanel::drawColourGroup(const ColourGroup& group, const ColourGroupText& text,
                                     std::vector<PanelChange>& changes) {
    // Compared before the colour edit runs, so after a first edit the reset button appears one
    // frame later.
    bool atDefaults = true;
    for (std::size_t i = 0; i < group.count; ++i) {
        const headless::ParameterDescription& parameter = parameters_[group.first + i];
        atDefaults = atDefaults && values_[parameter.index] == defaultValueOf(parameter);
    }
    // A working copy for ImGui to write into; values_ changes only through pickColour or the
    // reset.
    PickerColour colour = pickerColourOf(group, parameters_, values_);

    ImGui::PushID(int(parameters_[group.first].index));
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.label.c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.tooltip.c_str());
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-1.0f);
    ImGuiColorEditFlags flags = ImGuiColorEditFlags_Float;
    // Both flags are needed: one makes ImGui read and return the three numbers as HSV, the other
    // makes it show them so. Without the first, hue would be taken for red.
    if (group.model == ColourModel::Hsb) flags |= ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV;
    const ImGuiColorEditFlags alphaFlags = ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf;
    // ColorEdit3 touches only the first three numbers, so a group without alpha leaves the fourth
    // as it was.
    const bool edited = group.hasAlpha() ? ImGui::ColorEdit4("##colour", colour.data(), flags | alphaFlags)
                                         : ImGui::ColorEdit3("##colour", colour.data(), flags);
    if (edited) pickColour(group, colour, changes);
    ImGui::TableSetColumnIndex(2);
    if (!atDefaults) {
        if (ImGui::SmallButton("x")) {
            // All components go back together and each is reported, even one already at its
            // default.
            for (std::size_t i = 0; i < group.count; ++i) {
                const headless::ParameterDescription& parameter = parameters_[group.first + i];
                values_[parameter.index] = defaultValueOf(parameter);
                changes.push_back({parameter.index, values_[parameter.index], false});
            }
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reset to the default colour");
    }
    ImGui::PopID();

    // Worked out again because the edit or the reset may have changed the values since the row
    // began.
    const PickerColour shown = pickerColourOf(group, parameters_, values_);
    std::string numbers, names;
    for (std::size_t i = 0; i < group.count; ++i) {
        numbers += (i ? ", " : "") + shortNumber(shown[i]);
        names += (i ? ", " : "") + text.componentLabels[i];
    }
    drawn_.push_back("colour " + colourGroupKind(group) + " " + text.label + " = " + numbers + " (" + names + ")");
}

bool ParameterPanel::drawCheckbox(const Control& control) {
    // Anything above 0.5 counts as on, and 0.5 itself as off. A value such as 0.7 stays 0.7 until
    // the box is clicked; only then does it become exactly 0 or 1.
    bool on = control.value.number > 0.5f;
    const bool edited = ImGui::Checkbox(control.id.c_str(), &on);
    if (edited) control.value.number = on ? 1.0f : 0.0f;
    drawn_.push_back("checkbox " + control.label + " = " + (on ? "on" : "off"));
    return edited;
}

bool ParameterPanel::drawEventButton(const Control& control) {
    const bool pressed = ImGui::Button(("Trigger" + control.id).c_str(), ImVec2(-1.0f, 0.0f));
    drawn_.push_back("button " + control.label);
    return pressed;
}

bool ParameterPanel::drawCombo(const Control& control) {
    const auto& options = control.parameter.options;
    // Stays -1 when no option has exactly this value: with options 0, 1 and 2, a value of 1.5
    // shows an empty box and selects nothing. If two options share a value, the later one is
    // shown.
    int chosen = -1;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].value == control.value.number) chosen = int(i);
    const char* preview = chosen >= 0 ? options[std::size_t(chosen)].label.c_str() : "";
    bool edited = false;
    if (ImGui::BeginCombo(control.id.c_str(), preview)) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            const bool selected = int(i) == chosen;
            if (ImGui::Selectable(options[i].label.c_str(), selected)) {
                // Clicking the option already chosen counts as an edit too and is reported.
                control.value.number = options[i].value;
                edited = true;
            }
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    drawn_.push_back("combo " + control.label + " = " + std::string(preview) + " (" + std::to_string(options.size()) +
                     " options)");
    return edited;
}

bool ParameterPanel::drawTextField(const Control& control) {
    const std::uint32_t index = control.parameter.index;
    // What is being typed lives in its own buffer, apart from the value, so a half-written path
    // does not reach the plug-in.
    auto editing = textBeingEdited_.find(index);
    if (editing == textBeingEdited_.end()) editing = textBeingEdited_.emplace(index, control.value.text).first;
    if (control.parameter.type == FF_TYPE_FILE)
        ImGui::InputTextWithHint(control.id.c_str(), "path of a file", &editing->second);
    else
        ImGui::InputText(control.id.c_str(), &editing->second);
    // Sent when the field is left or Enter is pressed, not at every letter.
    bool edited = false;
    // ImGui's question is about the last item drawn, so no other widget may come between the field
    // and this test.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        control.value.text = editing->second;
        edited = true;
    }
    // While nobody types, the buffer follows the value. This has to come after the value is taken
    // over above, or the typed text would be replaced before it was read.
    if (!ImGui::IsItemActive()) editing->second = control.value.text;
    drawn_.push_back(std::string(control.parameter.type == FF_TYPE_FILE ? "file " : "text ") + control.label + " = \"" +
                     control.value.text + "\"");
    return edited;
}

void ParameterPanel::drawBuffer(const Control& control) {
    // Buffers take their values element by element (an FFT's bins, say), never from a control.
    ImGui::TextDisabled("buffer, not editable");
    drawn_.push_back("buffer " + control.label + " (not editable)");
}

bool ParameterPanel::drawIntegerSlider(const Control& control) {
    // Both bounds and the value are rounded to whole numbers for ImGui, halves away from zero: 2.5
    // shows as 3. The stored value keeps its fraction until the slider is moved.
    const long low = std::lround(control.low()), high = std::lround(control.high());
    int whole = int(std::lround(control.value.number));
    const bool edited = ImGui::SliderInt(control.id.c_str(), &whole, int(low), int(high));
    if (edited) control.value.number = float(whole);
    drawn_.push_back("slider " + control.label + " [" + std::to_string(low) + ", " + std::to_string(high) + "] = " +
                     std::to_string(whole));
    return edited;
}

bool ParameterPanel::drawSlider(const Control& control) {
    const headless::ParameterDescription& parameter = control.parameter;
    const std::string meaning =
        sliderNamesItsMeaning(parameter.type) ? headless::parameterTypeName(parameter.type) : "";
    // The meaning becomes part of ImGui's format text, so the slider itself reads "hue 0.250" for
    // a hue of 0.25.
    const std::string format = meaning.empty() ? "%.3f" : meaning + " %.3f";
    float number = control.value.number;
    const bool edited = ImGui::SliderFloat(control.id.c_str(), &number, control.low(), control.high(), format.c_str());
    if (edited) control.value.number = number;
    drawn_.push_back((meaning.empty() ? "slider " : meaning + " slider ") + control.label +
                     " [" + formatSettingValue(parameter, {control.low(), ""}) + ", " +
                     formatSettingValue(parameter, {control.high(), ""}) + "] = " +
                     formatSettingValue(parameter, control.value));
    return edited;
}

bool ParameterPanel::drawReset(const Control& control) {
    const headless::ParameterDescription& parameter = control.parameter;
    const ParameterValue standard = defaultValueOf(parameter);
    // Events and buffers are left out because they hold no single lasting value to go back to. The
    // comparison sees this frame's edit, so the button goes as soon as the default is reached by
    // hand.
    if (parameter.type == FF_TYPE_EVENT || parameter.type == FF_TYPE_BUFFER || control.value == standard) return false;
    bool edited = false;
    if (ImGui::SmallButton("x")) {
        control.value = standard;
        // Without this a text field could go on showing the typed text instead of the default.
        textBeingEdited_.erase(parameter.index);
        edited = true;
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Reset to the default, %s", formatSettingValue(parameter, standard).c_str());
    return edited;
}

}  // namespace ffglhost::preview
