/*
 * Reads a fixed series of GL state into named entries and reports which entries changed between
 * two such readings. capture() drives a Recorder that brings integers, enable flags and boolean
 * masks into one form, a name with a list of whole numbers. differences() pairs entries by
 * position, so the order of the calls in capture() is part of the contract between the two.
 * Snapshots line up only when they cover the same number of texture units.
 */
#include "headless/core/GlStateSnapshot.h"

#include "headless/gl/CurrentGl.h"

#include <utility>

namespace headless {
namespace {

class Recorder {
public:
    Recorder(const GlFunctions& gl, GlStateSnapshot& snapshot) : gl(gl), snapshot_(snapshot) {}

    // GL writes as many values as the query has, whatever count says, so the query must have at
    // most four; count picks how many are kept.
    void integer(const char* name, GLenum query, int count = 1) {
        GLint values[4] = {};
        gl.GetIntegerv(query, values);
        add(name, values, count);
    }

    void enabled(const char* name, GLenum capability) {
        const GLint value = gl.IsEnabled(capability) ? 1 : 0;
        add(name, &value, 1);
    }

    // GLboolean is one byte wide, so these values need an array of their own before they are
    // widened to the GLint form add() takes.
    void booleans(const char* name, GLenum query, int count) {
        GLboolean values[4] = {};
        gl.GetBooleanv(query, values);
        GLint asIntegers[4] = {};
        for (int i = 0; i < count; ++i) asIntegers[i] = values[i];
        add(name, asIntegers, count);
    }

    void add(const std::string& name, const GLint* values, int count) {
        GlStateSnapshot::Entry entry;
        entry.name = name;
        entry.values.assign(values, values + count);
        snapshot_.entries.push_back(std::move(entry));
    }

    const GlFunctions& gl;

private:
    GlStateSnapshot& snapshot_;
};

// Texture targets other than 2D whose binding each unit also keeps.
const std::pair<std::string, GLenum> kOtherTextureTargets[] = {
    {"GL_TEXTURE_BINDING_1D", GL_TEXTURE_BINDING_1D},
    {"GL_TEXTURE_BINDING_3D", GL_TEXTURE_BINDING_3D},
    {"GL_TEXTURE_BINDING_RECTANGLE", GL_TEXTURE_BINDING_RECTANGLE},
    {"GL_TEXTURE_BINDING_CUBE_MAP", GL_TEXTURE_BINDING_CUBE_MAP},
    {"GL_TEXTURE_BINDING_2D_ARRAY", GL_TEXTURE_BINDING_2D_ARRAY},
    {"GL_TEXTURE_BINDING_BUFFER", GL_TEXTURE_BINDING_BUFFER},
};

}  // namespace

GlStateSnapshot GlStateSnapshot::capture(int textureUnits) {
    const GlFunctions& gl = currentGl("GL state snapshot");
    GlStateSnapshot snapshot;
    Recorder record(gl, snapshot);
    record.integer("GL_CURRENT_PROGRAM", GL_CURRENT_PROGRAM);
    record.integer("GL_VERTEX_ARRAY_BINDING", GL_VERTEX_ARRAY_BINDING);
    record.integer("GL_ARRAY_BUFFER_BINDING", GL_ARRAY_BUFFER_BINDING);
    record.integer("GL_UNIFORM_BUFFER_BINDING", GL_UNIFORM_BUFFER_BINDING);
    record.integer("GL_PIXEL_PACK_BUFFER_BINDING", GL_PIXEL_PACK_BUFFER_BINDING);
    record.integer("GL_PIXEL_UNPACK_BUFFER_BINDING", GL_PIXEL_UNPACK_BUFFER_BINDING);
    record.integer("GL_RENDERBUFFER_BINDING", GL_RENDERBUFFER_BINDING);
    record.integer("GL_ACTIVE_TEXTURE", GL_ACTIVE_TEXTURE);

    // The loop below changes the active unit, so the caller's is read first and put back
    // afterwards; otherwise the snapshot would alter the state it measures.
    GLint activeTexture = GL_TEXTURE0;
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    GLint maxUnits = 0;
    gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    // Selecting a unit past the context's limit is a GL error, hence the smaller number: 100 units
    // asked of a context with 32 reads 32.
    const int units = textureUnits < maxUnits ? textureUnits : maxUnits;
    for (int unit = 0; unit < units; ++unit) {
        // Texture and sampler binding queries answer for the active unit, so each unit has to be
        // selected before it is read.
        gl.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const std::string suffix = " (unit " + std::to_string(unit) + ")";
        GLint value = 0;
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &value);
        record.add("GL_TEXTURE_BINDING_2D" + suffix, &value, 1);
        gl.GetIntegerv(GL_SAMPLER_BINDING, &value);
        record.add("GL_SAMPLER_BINDING" + suffix, &value, 1);
        for (const auto& [name, query] : kOtherTextureTargets) {
            gl.GetIntegerv(query, &value);
            record.add(name + suffix, &value, 1);
        }
    }
    gl.ActiveTexture(GLenum(activeTexture));

    record.enabled("GL_BLEND", GL_BLEND);
    record.enabled("GL_DEPTH_TEST", GL_DEPTH_TEST);
    record.enabled("GL_STENCIL_TEST", GL_STENCIL_TEST);
    record.enabled("GL_SCISSOR_TEST", GL_SCISSOR_TEST);
    record.enabled("GL_CULL_FACE", GL_CULL_FACE);
    record.enabled("GL_FRAMEBUFFER_SRGB", GL_FRAMEBUFFER_SRGB);
    record.integer("GL_BLEND_SRC_RGB", GL_BLEND_SRC_RGB);
    record.integer("GL_BLEND_DST_RGB", GL_BLEND_DST_RGB);
    record.integer("GL_BLEND_SRC_ALPHA", GL_BLEND_SRC_ALPHA);
    record.integer("GL_BLEND_DST_ALPHA", GL_BLEND_DST_ALPHA);
    record.integer("GL_BLEND_EQUATION_RGB", GL_BLEND_EQUATION_RGB);
    record.integer("GL_BLEND_EQUATION_ALPHA", GL_BLEND_EQUATION_ALPHA);
    record.booleans("GL_COLOR_WRITEMASK", GL_COLOR_WRITEMASK, 4);
    record.booleans("GL_DEPTH_WRITEMASK", GL_DEPTH_WRITEMASK, 1);
    record.integer("GL_UNPACK_ALIGNMENT", GL_UNPACK_ALIGNMENT);
    record.integer("GL_PACK_ALIGNMENT", GL_PACK_ALIGNMENT);
    record.integer("GL_UNPACK_ROW_LENGTH", GL_UNPACK_ROW_LENGTH);
    record.integer("GL_DRAW_FRAMEBUFFER_BINDING", GL_DRAW_FRAMEBUFFER_BINDING);
    record.integer("GL_READ_FRAMEBUFFER_BINDING", GL_READ_FRAMEBUFFER_BINDING);
    record.integer("GL_VIEWPORT", GL_VIEWPORT, 4);
    record.integer("GL_SCISSOR_BOX", GL_SCISSOR_BOX, 4);
    // This binding belongs to the bound vertex array, so a plug-in that leaves another vertex
    // array bound may show up here as well as under GL_VERTEX_ARRAY_BINDING.
    record.integer("GL_ELEMENT_ARRAY_BUFFER_BINDING", GL_ELEMENT_ARRAY_BUFFER_BINDING);
    record.integer("GL_COPY_READ_BUFFER_BINDING", GL_COPY_READ_BUFFER_BINDING);
    record.integer("GL_COPY_WRITE_BUFFER_BINDING", GL_COPY_WRITE_BUFFER_BINDING);
    record.integer("GL_TRANSFORM_FEEDBACK_BUFFER_BINDING", GL_TRANSFORM_FEEDBACK_BUFFER_BINDING);
    return snapshot;
}

std::vector<std::string> differences(const GlStateSnapshot& before, const GlStateSnapshot& after) {
    // Joins values with commas, so a viewport reads as 0,0,640,480.
    auto text = [](const std::vector<long long>& values) {
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i) joined += (i ? "," : "") + std::to_string(values[i]);
        return joined;
    };
    std::vector<std::string> lines;
    const std::size_t count = before.entries.size() < after.entries.size() ? before.entries.size() : after.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto& was = before.entries[i];
        const auto& now = after.entries[i];
        // Once names disagree, later positions cannot be trusted to match, so comparing stops.
        // Four units against eight first part at entry 40, since 8 entries precede the loop and
        // each unit adds 8: GL_BLEND there faces GL_TEXTURE_BINDING_2D (unit 4).
        if (was.name != now.name) {
            lines.push_back("snapshots differ in shape at " + was.name + " / " + now.name);
            break;
        }
        if (was.values != now.values) lines.push_back(was.name + ": " + text(was.values) + " -> " + text(now.values));
    }
    // Catches a snapshot that is a plain prefix of the other, which the paired loop cannot see;
    // after a shape mismatch this line can appear too.
    if (before.entries.size() != after.entries.size()) lines.push_back("snapshots hold different numbers of entries");
    return lines;
}

}  // namespace headless
