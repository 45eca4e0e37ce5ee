// Where shader objects get their linked GL programs. The SDK compiles nothing itself: the
// module registers one linker when its library is loaded (as it registers its plug-in
// information), and every ffglex::ShaderProgram in the module links through it. This is how
// the module decides how programs are compiled, reported and shared between instances.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ffglex {

// The texts of one program. An empty geometry or fragment text leaves that stage out.
struct ProgramTexts {
    const std::string& vertex;
    const std::string& geometry;
    const std::string& fragment;
    const std::vector<std::string>& feedbackOutputs;  // interleaved transform-feedback outputs
};

class ProgramLinker {
public:
    using Ticket = std::uint64_t;  // one use of a linked program; 0 means none

    struct Linked {
        Ticket ticket = 0;
        GLuint program = 0;
    };

    // A program linked from `texts` in the current GL context, or {0, 0} when the texts do not
    // compile or link (the linker reports why).
    virtual Linked Link(const ProgramTexts& texts) = 0;
    // Gives up one use; the program is deleted when this was its last use.
    virtual void Release(Ticket ticket) = 0;
    // Gives up one use without touching GL (for destructors, which may run without a context).
    virtual void Abandon(Ticket ticket) = 0;

    // Starting a link without waiting for it: where the driver compiles on threads of its own
    // (GL_KHR_parallel_shader_compile), Start() hands back the program's name at once and Poll()
    // says when it is done. Polling a finished link is cheap; a failed one is reported once,
    // answers Failed and gives up the ticket's use. A linker that cannot start without
    // waiting links in Start().
    enum class Progress { Compiling, Linked, Failed };
    virtual Linked Start(const ProgramTexts& texts) { return Link(texts); }
    virtual Progress Poll(Ticket ticket) { return ticket != 0 ? Progress::Linked : Progress::Failed; }

    // The module's linker, or null when none was registered.
    static ProgramLinker* Registered();

    // Defined once at namespace scope by the module: registers its linker for the life of the
    // process.
    class Registration {
    public:
        explicit Registration(ProgramLinker& linker);
    };

protected:
    // Linkers live for the whole process; nobody deletes one through this interface, and
    // shader objects destroyed during static destruction may still reach it.
    ~ProgramLinker() = default;
};

}  // namespace ffglex
