/*
 * Draws parameters as an ImGui panel and reports what the user changed. The constructor works out
 * the groups once; draw() then walks them every frame, and drawControl() picks a widget by
 * parameter type. An edit goes two ways: into values_, which the next frame shows, and into the
 * caller's change list. show() puts in a value from outside without reporting a change. Text
 * differs in that typing stays in a draft until the field is left. drawn_ holds a written account
 * of the latest frame.
 */
#include "ParameterPanel.h"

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
    // Groups keep the order in which visible parameters first name them; a group whose parameters
    // are all hidden gets no heading.
    for (const auto& parameter : parameters_) {
        if (!parameter.visible) continue;
        if (std::find(groups_.begin(), groups_.end(), parameter.group) == groups_.end())
            groups_.push_back(parameter.group);
    }
    // Moves the unnamed group to the front and keeps the others in order: "Colour", "", "Size"
    // becomes "", "Colour", "Size".
    std::stable_partition(groups_.begin(), groups_.end(), [](const std::string& group) { return group.empty(); });
}

// Any text draft is dropped too, so the next draw starts a new one from this value.
void ParameterPanel::show(std::uint32_t index, const ParameterValue& value) {
    values_[index] = value;
    textBeingEdited_.erase(index);
}

const ParameterValue* ParameterPanel::value(std::uint32_t index) const {
    const auto found = values_.find(index);
    return found == values_.end() ? nullptr : &found->second;
}

// Appends to changes without clearing it, whereas drawn_ starts afresh.
void ParameterPanel::draw(std::vector<PanelChange>& changes) {
    drawn_.clear();
    for (const auto& group : groups_) {
        const std::string header = group.empty() ? "Parameters" : group;
        if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (const auto& parameter : parameters_)
                if (parameter.visible && parameter.group == group) drawn_.push_back("folded " + parameterLabel(parameter));
            continue;
        }
        // EndTable may be called only when BeginTable returned true, hence the skip.
        if (!ImGui::BeginTable(("##" + header).c_str(), 3, ImGuiTableFlags_SizingStretchProp)) continue;
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 118.0f);
        ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("reset", ImGuiTableColumnFlags_WidthFixed, 18.0f);
        for (const auto& parameter : parameters_)
            if (parameter.visible && parameter.group == group) drawControl(parameter, changes);
        ImGui::EndTable();
    }
}

// Works on the stored value by reference, so an edit or a reset is already in values_ when the
// change is appended at the end. A button press is reported but not stored.
void ParameterPanel::drawControl(const headless::ParameterDescription& parameter, std::vector<PanelChange>& changes) {
    const std::string label = parameterLabel(parameter);
    // ImGui does not display what follows "##" but counts it in the widget's identity: the button
    // of parameter 3 is "Trigger##p3" and reads "Trigger".
    const std::string id = "##p" + std::to_string(parameter.index);
    ParameterValue& value = values_[parameter.index];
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

    const float low = parameter.hasRange ? parameter.min : 0.0f;
    const float high = parameter.hasRange ? parameter.max : 1.0f;
    switch (parameter.type) {
        case FF_TYPE_BOOLEAN: {
            bool on = value.number > 0.5f;
            if (ImGui::Checkbox(id.c_str(), &on)) {
                value.number = on ? 1.0f : 0.0f;
                edited = true;
            }
            drawn_.push_back("checkbox " + label + " = " + (on ? "on" : "off"));
            break;
        }
        case FF_TYPE_EVENT:
            pressed = ImGui::Button(("Trigger" + id).c_str(), ImVec2(-1.0f, 0.0f));
            drawn_.push_back("button " + label);
            break;
        case FF_TYPE_OPTION: {
            // The comparison is exact. If two options share the value, the later one is taken; if
            // none matches, the preview is blank and no entry is selected.
            int chosen = -1;
            for (std::size_t i = 0; i < parameter.options.size(); ++i)
                if (parameter.options[i].value == value.number) chosen = int(i);
            const char* preview = chosen >= 0 ? parameter.options[std::size_t(chosen)].label.c_str() : "";
            if (ImGui::BeginCombo(id.c_str(), preview)) {
                for (std::size_t i = 0; i < parameter.options.size(); ++i) {
                    const bool selected = int(i) == chosen;
                    if (ImGui::Selectable(parameter.options[i].label.c_str(), selected)) {
                        value.number = parameter.options[i].value;
                        edited = true;
                    }
                    if (selected) ImGui::SetItemDefaultFocus();
                }
                ImGui::EndCombo();
            }
            drawn_.push_back("combo " + label + " = " + std::string(preview) + " (" +
                             std::to_string(parameter.options.size()) + " options)");
            break;
        }
        case FF_TYPE_TEXT: {
            // The draft starts as the stored text and takes the typing, so value.text stays
            // unchanged meanwhile.
            auto editing = textBeingEdited_.find(parameter.index);
            if (editing == textBeingEdited_.end()) editing = textBeingEdited_.emplace(parameter.index, value.text).first;
            ImGui::InputText(id.c_str(), &editing->second);
            // Sent when the field is left or Enter is pressed, not at every letter.
            if (ImGui::IsItemDeactivatedAfterEdit()) {
                value.text = editing->second;
                edited = true;
            }
            // Must follow the check above: in the frame the field is left it is already inactive,
            // and copying first would overwrite the typed text with the old value.
            if (!ImGui::IsItemActive()) editing->second = value.text;
            drawn_.push_back("text " + label + " = \"" + value.text + "\"");
            break;
        }
        case FF_TYPE_BUFFER:
            ImGui::TextDisabled("(buffer)");
            drawn_.push_back("buffer " + label);
            break;
        case FF_TYPE_INTEGER: {
            // Rounded for the slider only: a stored 2.6 shows as 3 and stays 2.6 until the slider
            // is moved.
            int whole = int(std::lround(value.number));
            if (ImGui::SliderInt(id.c_str(), &whole, int(std::lround(low)), int(std::lround(high)))) {
                value.number = float(whole);
                edited = true;
            }
            drawn_.push_back("slider " + label + " [" + std::to_string(std::lround(low)) + ", " +
                             std::to_string(std::lround(high)) + "] = " + std::to_string(whole));
            break;
        }
        default: {
            float number = value.number;
            if (ImGui::SliderFloat(id.c_str(), &number, low, high, "%.3f")) {
                value.number = number;
                edited = true;
            }
            drawn_.push_back(std::string(isColourComponent(parameter.type) ? "colour slider " : "slider ") + label +
                             " [" + formatSettingValue(parameter, {low, ""}) + ", " +
                             formatSettingValue(parameter, {high, ""}) + "] = " + formatSettingValue(parameter, value));
            break;
        }
    }

    ImGui::TableSetColumnIndex(2);
    const ParameterValue standard = defaultValueOf(parameter);
    // Tested after the control, so the reset button appears in the same frame as an edit that
    // leaves the default.
    if (parameter.type != FF_TYPE_EVENT && parameter.type != FF_TYPE_BUFFER && value != standard) {
        if (ImGui::SmallButton("x")) {
            value = standard;
            textBeingEdited_.erase(parameter.index);
            edited = true;
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Reset to the default, %s", formatSettingValue(parameter, standard).c_str());
    }
    ImGui::PopID();

    // A press is sent as 1 with the flag true. Events have no way to set edited, and an edit and a
    // reset in one frame share one entry, so a parameter adds at most one change per call.
    if (pressed) changes.push_back({parameter.index, {1.0f, ""}, true});
    if (edited) changes.push_back({parameter.index, value, false});
}

}  // namespace ffglhost::preview
