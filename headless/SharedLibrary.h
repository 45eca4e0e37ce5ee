// A shared library loaded into this process and the functions it exports. The system's own
// loader does the work (dlopen on Linux, in SharedLibraryPosix.cpp); nothing of it shows
// here, so that another system can bring its own implementation.
#pragma once

#include <memory>
#include <string>

namespace headless {

// The address of an exported function, to be cast to the function's real type.
using SharedLibraryFunction = void (*)();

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

protected:
    SharedLibrary() = default;
};

}  // namespace headless
