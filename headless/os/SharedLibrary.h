// A shared library loaded into this process and the functions it exports. The system's own
// loader does the work (dlopen on Linux, in SharedLibraryPosix.cpp); nothing of it shows
// here, so that another system can bring its own implementation.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace headless {

// The address of an exported function, to be cast to the function's real type.
using SharedLibraryFunction = void (*)();

// A GLEW that a library takes from the process instead of carrying its own: on Linux,
// plug-ins built the usual way link Debian's shared libGLEW.so and leave glewInit() to the
// host. Reached through the library's own handle, so the host needs no GLEW of its own.
struct SharedGlewEntryPoints {
    std::string file;                          // the GLEW library file, e.g. libGLEW.so.2.2
    unsigned int (*initialise)() = nullptr;    // glewInit
    unsigned char* experimental = nullptr;     // glewExperimental
    // A few of GLEW's function pointer variables (__glewCreateShader...), all set once
    // glewInit has loaded the entry points.
    std::vector<void* const*> loadedFunctions;
};

class SharedLibrary {
public:
    // Loads the file at path, binding all its symbols now and keeping them to itself. Null and
    // the loader's own explanation on failure.
    static std::unique_ptr<SharedLibrary> load(const std::string& path, std::string& reason);

    // Unloads the file (once nothing else in the process holds it).
    virtual ~SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The exported function of that name, or null.
    virtual SharedLibraryFunction function(const char* name) const = 0;

    // The shared GLEW this library uses, or nothing when it has its own (static) GLEW or none.
    // Always nothing on Windows, where GLEW is linked into each plug-in and initialised by it.
    virtual std::optional<SharedGlewEntryPoints> sharedGlew() const = 0;

protected:
    SharedLibrary() = default;
};

}  // namespace headless
