/*
 * Builds the effect library's GLSL text once and hands out references to it. The ordered list of
 * named groups is the single source: the joined text is made by walking that list, so a group
 * added or moved there changes the text as well. Both live in function-local statics, built on the
 * first call and kept until the program ends, so callers may hold the references and need no
 * set-up call.
 */
#include "framework/shaders/EffectLibrary.h"

#include "framework/shaders/EffectLibraryGroups.h"

namespace vyrfx {

const std::vector<ShaderTextGroup>& EffectLibraryGroups() {
    // The order is part of the contract, because GLSL needs a function declared before it is
    // called: relief lighting calls field, physics calls ASPECT, and studio 3D calls srcPM, luma
    // and over.
    static const std::vector<ShaderTextGroup> groups = {
        {"common banner", kLibraryCommonBanner},
        {"declarations", kLibraryDeclarations},
        {"field access", kLibraryFieldAccess},
        {"spaces", kLibrarySpaces},
        {"noise", kLibraryNoise},
        {"colour", kLibraryColour},
        {"input and mask", kLibraryInputMask},
        {"relief lighting", kLibraryReliefLighting},
        {"compositing", kLibraryCompositing},
        {"common end banner", kLibraryCommonEndBanner},
        {"physics", kLibraryPhysics},
        {"studio 3D", kLibraryStudio3D},
        {"hudOver", kLibraryHudOver},
    };
    return groups;
}

const std::string& EffectLibraryText() {
    static const std::string text = [] {
        std::string joined;
        // Nothing is put between groups, so each text must bring its own line breaks; a missing
        // one could pull the next group's first line into a comment.
        for (const ShaderTextGroup& group : EffectLibraryGroups()) joined += group.text;
        return joined;
    }();
    return text;
}

}  // namespace vyrfx
