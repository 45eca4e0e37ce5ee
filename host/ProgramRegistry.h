// Linked GL programs shared per GL context. Every shader object that compiles the same texts
// in the same context uses one program; the entry counts its users and the last one out
// deletes the program.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/GlContextIdentity.h"

namespace host {

class ProgramRegistry {
public:
    using EntryId = std::uint64_t;  // 0 means "no entry"

    static ProgramRegistry& Instance();

    struct Acquired {
        EntryId entry = 0;
        GLuint program = 0;
        bool started = false;  // its link was started and nobody has finished it yet
    };

    // A live program linked from `key` in `context`, with one more user; {0, 0} when none.
    Acquired AcquireExisting(platform::GlContextId context, const std::string& key);
    // Records a freshly linked program with one user.
    EntryId Add(platform::GlContextId context, std::string key, GLuint program);
    // Records a program whose link was started and not yet checked, with its shaders (kept for
    // their logs until it is finished), with one user.
    EntryId AddStarted(platform::GlContextId context, std::string key, GLuint program, std::vector<GLuint> shaders);
    // The entry's program, or 0 when there is no such entry.
    GLuint ProgramOf(EntryId entry);
    // Whether the entry's link was started and is still unchecked.
    bool IsStarted(EntryId entry);
    // Hands the caller the shaders of a started entry, which it must now finish: answers false
    // (and nothing) when the entry is not a started one.
    bool TakeStarted(EntryId entry, std::vector<GLuint>& shaders);
    // Drops an entry whose link failed, whatever its users; answers its program (to delete) and
    // context.
    GLuint Discard(EntryId entry, platform::GlContextId* contextOut);
    // Drops one user. When it was the last, the entry is removed and its program answered so
    // that the caller can delete it (outside the lock), with the shaders of a link never
    // finished in `shadersOut` where given; otherwise 0.
    GLuint Release(EntryId entry, platform::GlContextId* contextOut, std::vector<GLuint>* shadersOut = nullptr);

    // For tests and diagnostics.
    std::size_t EntryCount();
    unsigned UserCount(EntryId entry);

private:
    struct Entry {
        EntryId id;
        platform::GlContextId context;
        std::string key;
        GLuint program;
        unsigned users;
        std::vector<GLuint> startedShaders;
        bool started = false;
    };

    std::mutex mutex;
    std::vector<Entry> entries;
    EntryId nextId = 1;
};

}  // namespace host
