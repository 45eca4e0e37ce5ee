#include "headless/commands/preview/ParameterPanel.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

namespace ffglhost::preview {
namespace {

bool isColourComponent(FFUInt32 type) {
    switch (type) {
        case FF_TYPE_RED:
        case FF_TYPE_GREEN:
        case FF_TYPE_BLUE:
        case FF_TYPE_HUE:
        case FF_TYPE_SATURATION:
        case FF_TYPE_BRIGHTNESS:
        case FF_TYPE_ALPHA: return true;
        default: return false;
    }
}

}  // namespace

std::string parameterLabel(const headless::ParameterDescription& parameter) {
    return parameter.displayName.empty() ? parameter.name : parameter.displayName;
}

ParameterPanel::ParameterPanel(std::vector<headless::ParameterDescription> parameters,
                               std::map<std::uint32_t, ParameterValue> values)
    : parameters_(std::move(parameters)), values_(std::move(values)) {
    for (const auto& parameter : parameters_) {
        if (!parameter.visible) continue;
        if (std::find(groups_.begin(), groups_.end(), parameter.group) == groups_.end())
            groups_.push_back(parameter.group);
    }
    std::stable_partition(groups_.begin(), groups_.end(), [](const std::string& group) { return group.empty(); });
}

void ParameterPanel::show(std::uint32_t index, const ParameterValue& value) {
    values_[index] = value;
    textBeingEdited_.erase(index);
}

const ParameterValue* ParameterPanel::value(std::uint32_t index) const {
    const auto found = values_.find(index);
    return found == values_.end() ? nullptr : &found->second;
}

void ParameterPanel::draw(std::vector<PanelChange>& changes) {
    drawn_.clear();
    for (const auto& group : groups_) {
        const std::string header = group.empty() ? "Parameters" : group;
        if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (const auto& parameter : parameters_)
                if (parameter.visible && parameter.group == group) drawn_.push_back("folded " + parameterLabel(parameter));
            continue;
        }
        if (!ImGui::BeginTable(("##" + header).c_str(), 3, ImGuiTableFlags_SizingStretchProp)) continue;
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 118.0f);
        ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("reset", ImGuiTableColumnFlags_WidthFixed, 18.0f);
        for (const auto& parameter : parameters_)
            if (parameter.visible && parameter.group == group) drawControl(parameter, changes);
        ImGui::EndTable();
    }
}

// One row: the name, the control of the parameter's kind, and the reset while the value
// differs from the default.
void ParameterPanel::drawControl(const headless::ParameterDescription& parameter, std::vector<PanelChange>& changes) {
    const std::string label = parameterLabel(parameter);
    const Control control{parameter, label, "##p" + std::to_string(parameter.index), values_[parameter.index]};
    bool pressed = false;
    bool edited = false;  // by the user, this frame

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

    if (pressed) changes.push_back({parameter.index, {1.0f, ""}, true});
    if (edited) changes.push_back({parameter.index, control.value, false});
}

bool ParameterPanel::drawCheckbox(const Control& control) {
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
    int chosen = -1;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].value == control.value.number) chosen = int(i);
    const char* preview = chosen >= 0 ? options[std::size_t(chosen)].label.c_str() : "";
    bool edited = false;
    if (ImGui::BeginCombo(control.id.c_str(), preview)) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            const bool selected = int(i) == chosen;
            if (ImGui::Selectable(options[i].label.c_str(), selected)) {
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
    auto editing = textBeingEdited_.find(index);
    if (editing == textBeingEdited_.end()) editing = textBeingEdited_.emplace(index, control.value.text).first;
    ImGui::InputText(control.id.c_str(), &editing->second);
    // Sent when the field is left or Enter is pressed, not at every letter.
    bool edited = false;
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        control.value.text = editing->second;
        edited = true;
    }
    if (!ImGui::IsItemActive()) editing->second = control.value.text;
    drawn_.push_back(std::string(control.parameter.type == FF_TYPE_FILE ? "file " : "text ") + control.label + " = \"" +
                     control.value.text + "\"");
    return edited;
}

void ParameterPanel::drawBuffer(const Control& control) {
    ImGui::TextDisabled("(buffer)");
    drawn_.push_back("buffer " + control.label);
}

bool ParameterPanel::drawIntegerSlider(const Control& control) {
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
    float number = control.value.number;
    const bool edited = ImGui::SliderFloat(control.id.c_str(), &number, control.low(), control.high(), "%.3f");
    if (edited) control.value.number = number;
    drawn_.push_back(std::string(isColourComponent(parameter.type) ? "colour slider " : "slider ") + control.label +
                     " [" + formatSettingValue(parameter, {control.low(), ""}) + ", " +
                     formatSettingValue(parameter, {control.high(), ""}) + "] = " +
                     formatSettingValue(parameter, control.value));
    return edited;
}

bool ParameterPanel::drawReset(const Control& control) {
    const headless::ParameterDescription& parameter = control.parameter;
    const ParameterValue standard = defaultValueOf(parameter);
    if (parameter.type == FF_TYPE_EVENT || parameter.type == FF_TYPE_BUFFER || control.value == standard) return false;
    bool edited = false;
    if (ImGui::SmallButton("x")) {
        control.value = standard;
        textBeingEdited_.erase(parameter.index);
        edited = true;
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Reset to the default, %s", formatSettingValue(parameter, standard).c_str());
    return edited;
}

}  // namespace ffglhost::preview
