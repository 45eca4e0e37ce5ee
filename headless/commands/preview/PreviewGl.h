// The GL entry points the preview window calls itself (its view and its frame timer), on top
// of the host's table: looked up once through the window's context. 4.1 core only.
#pragma once

#include <GL/glcorearb.h>

#include <string>

// One row for each function: its pointer type, then its name without the "gl" prefix. The list is
// expanded once to declare the members of PreviewGl and once in load() to look them up, so a new
// function needs just a row here. Spell the name exactly as GL does, since load() builds the
// string from it: BindTexture becomes "glBindTexture". The type must match too: the lookup's
// result is cast to it, so the compiler cannot notice a wrong one. Each row but the last needs its
// backslash, or the macro ends there.
#define PREVIEW_GL_FUNCTIONS(X)                                 \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                    \
    X(PFNGLATTACHSHADERPROC, AttachShader)                      \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                        \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                        \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                \
    X(PFNGLCLEARPROC, Clear)                                    \
    X(PFNGLCLEARCOLORPROC, ClearColor)                          \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                    \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                    \
    X(PFNGLCREATESHADERPROC, CreateShader)                      \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                    \
    X(PFNGLDELETEQUERIESPROC, DeleteQueries)                    \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                  \
    X(PFNGLDELETESHADERPROC, DeleteShader)                      \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)          \
    X(PFNGLDISABLEPROC, Disable)                                \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                          \
    X(PFNGLENABLEPROC, Enable)                                  \
    X(PFNGLGENQUERIESPROC, GenQueries)                          \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                        \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)            \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                      \
    X(PFNGLGETQUERYOBJECTIVPROC, GetQueryObjectiv)              \
    X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v)        \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)              \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                        \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)          \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                        \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                        \
    X(PFNGLQUERYCOUNTERPROC, QueryCounter)                      \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                          \
    X(PFNGLREADPIXELSPROC, ReadPixels)                          \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)            \
    X(PFNGLSCISSORPROC, Scissor)                                \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                      \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                            \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                            \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                            \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                            \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                          \
    X(PFNGLVIEWPORTPROC, Viewport)

namespace ffglhost::preview {

// Functions are called through the members, as in gl.UseProgram(program), and act on whichever
// context is current. Use the table only after load() has returned true: a first load that fails
// leaves the missing function and those listed after it null.
struct PreviewGl {
// Turns the row for Clear into `PFNGLCLEARPROC Clear = nullptr;`.
#define PREVIEW_GL_FUNCTION_MEMBER(type, name) type name = nullptr;
    PREVIEW_GL_FUNCTIONS(PREVIEW_GL_FUNCTION_MEMBER)
#undef PREVIEW_GL_FUNCTION_MEMBER

    using Lookup = void (*(*)(const char*))();
    // False and the first missing name if the context lacks one.
    bool load(Lookup lookup, std::string& missing);
};

}  // namespace ffglhost::preview
