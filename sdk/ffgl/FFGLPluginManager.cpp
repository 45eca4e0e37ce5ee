/*
 * Parameters sit in one vector and a parameter's host index is its position there, so the order of
 * AddParamDescription calls fixes the numbering. Lookups hand out pointers into that vector;
 * adding another parameter can reallocate it and leave earlier pointers dangling.
 */
#include "ffgl/FFGLPluginManager.h"

#include <utility>

const ParamDescription* CFFGLPluginManager::GetParamDescription(unsigned index) const {
    return index < paramDescriptions.size() ? &paramDescriptions[index] : nullptr;
}

ParamDescription* CFFGLPluginManager::GetParamDescription(unsigned index) {
    return index < paramDescriptions.size() ? &paramDescriptions[index] : nullptr;
}

unsigned CFFGLPluginManager::AddParamDescription(ParamDescription description) {
    // Guarantees at least one element, so element 0 exists for every parameter added.
    if (description.elements.empty()) description.elements.push_back({});
    paramDescriptions.push_back(std::move(description));
    return static_cast<unsigned>(paramDescriptions.size() - 1);
}

bool CFFGLPluginManager::SetParamDisplayName(unsigned index, const std::string& displayName) {
    ParamDescription* description = GetParamDescription(index);
    if (!description) return false;
    description->displayName = displayName;
    return true;
}
