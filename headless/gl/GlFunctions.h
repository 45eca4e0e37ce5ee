// The OpenGL entry points the host itself calls, as a table of function pointers that each
// GlContext fills once, the first time it is asked for them while current, through its own
// lookup (GlContext::findGlFunction: eglGetProcAddress or glXGetProcAddress on Linux). The
// host calls GL only through this table, so no system library has to export these functions
// (Windows' opengl32 exports nothing beyond GL 1.1). Plug-ins load their own GL.
//
// Only the 4.1 core API is used anywhere in the host, so that it behaves like hosts on macOS,
// which stop at 4.1. glcorearb.h is included without GL_GLEXT_PROTOTYPES: it gives the types,
// the constants and the function pointer types, and no function to call directly.
#pragma once

#include "headless/gl/GlFunctionAddress.h"

#include <GL/glcorearb.h>

#include <functional>
#include <string>

#include <string>

// Every function in the table: its pointer type and its name without the "gl" prefix.
#define HEADLESS_GL_FUNCTIONS(X)                                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                      \
    X(PFNGLATTACHSHADERPROC, AttachShader)                        \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                            \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                  \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                          \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                  \
    X(PFNGLBUFFERDATAPROC, BufferData)                            \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)    \
    X(PFNGLCLEARPROC, Clear)                                      \
    X(PFNGLCLEARCOLORPROC, ClearColor)                            \
    X(PFNGLCOLORMASKPROC, ColorMask)                              \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                      \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                      \
    X(PFNGLCREATESHADERPROC, CreateShader)                        \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                      \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)            \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                      \
    X(PFNGLDELETESHADERPROC, DeleteShader)                        \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                    \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)            \
    X(PFNGLDISABLEPROC, Disable)                                  \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                            \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                          \
    X(PFNGLENABLEPROC, Enable)                                    \
    X(PFNGLFINISHPROC, Finish)                                    \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)        \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                            \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                  \
    X(PFNGLGENTEXTURESPROC, GenTextures)                          \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                  \
    X(PFNGLGETBOOLEANVPROC, GetBooleanv)                          \
    X(PFNGLGETERRORPROC, GetError)                                \
    X(PFNGLGETFLOATVPROC, GetFloatv)                              \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)              \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                        \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                          \
    X(PFNGLGETSTRINGPROC, GetString)                              \
    X(PFNGLGETTEXIMAGEPROC, GetTexImage)                          \
    X(PFNGLGETTEXLEVELPARAMETERIVPROC, GetTexLevelParameteriv)    \
    X(PFNGLGETBUFFERPARAMETERIVPROC, GetBufferParameteriv)        \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)            \
    X(PFNGLISBUFFERPROC, IsBuffer)                                \
    X(PFNGLISENABLEDPROC, IsEnabled)                              \
    X(PFNGLISFRAMEBUFFERPROC, IsFramebuffer)                      \
    X(PFNGLISPROGRAMPROC, IsProgram)                              \
    X(PFNGLISQUERYPROC, IsQuery)                                  \
    X(PFNGLISRENDERBUFFERPROC, IsRenderbuffer)                    \
    X(PFNGLISSAMPLERPROC, IsSampler)                              \
    X(PFNGLISSHADERPROC, IsShader)                                \
    X(PFNGLISTEXTUREPROC, IsTexture)                              \
    X(PFNGLISVERTEXARRAYPROC, IsVertexArray)                      \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                          \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                    \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                          \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                            \
    X(PFNGLREADPIXELSPROC, ReadPixels)                            \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                        \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                            \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                      \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                      \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                              \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv)                            \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                              \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                              \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                          \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                            \
    X(PFNGLVIEWPORTPROC, Viewport)

namespace headless {

// Looks a GL function up by its name ("glViewport"); null if there is none.
using GlFunctionFinder = std::function<GlFunctionAddress(const char* name)>;

// Called as gl.GetIntegerv(...): the member names are the GL names without "gl".
struct GlFunctions {
#define HEADLESS_GL_FUNCTION_MEMBER(type, name) type name = nullptr;
    HEADLESS_GL_FUNCTIONS(HEADLESS_GL_FUNCTION_MEMBER)
#undef HEADLESS_GL_FUNCTION_MEMBER

    // Fills every entry through find. False and the name of the first function it does not
    // find, if any is missing.
    bool load(const GlFunctionFinder& find, std::string& missing);
};

}  // namespace headless
