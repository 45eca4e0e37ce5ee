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
    };

    // A live program linked from `key` in `context`, with one more user; {0, 0} when none.
    Acquired AcquireExisting(platform::GlContextId context, const std::string& key);
    // Records a freshly linked program with one user.
    EntryId Add(platform::GlContextId context, std::string key, GLuint program);
    // Drops one user. When it was the last, the entry is removed and its program answered so
    // that the caller can delete it (outside the lock); otherwise 0.
    GLuint Release(EntryId entry, platform::GlContextId* contextOut);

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
    };

    std::mutex mutex;
    std::vector<Entry> entries;
    EntryId nextId = 1;
};

}  // namespace host
