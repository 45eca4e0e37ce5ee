/*
 * Keeps the list of GL programs that users share, keyed by context and text, with a user count for
 * each. A caller tries AcquireExisting first and, on a miss, links the program and calls Add or
 * AddStarted; the id it gets serves until Release. One mutex guards the list. No GL object is
 * deleted here: names are handed back for the caller to delete.
 */
#include "host/ProgramRegistry.h"

#include <utility>

namespace host {

ProgramRegistry& ProgramRegistry::Instance() {
    // Never destroyed: instances may release programs from static destructors of a host.
    static ProgramRegistry* registry = new ProgramRegistry();
    return *registry;
}

// glIsProgram asks the current context, so `context` must be the current one.
ProgramRegistry::Acquired ProgramRegistry::AcquireExisting(platform::GlContextId context, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex);
    for (Entry& entry : entries) {
        // A program whose context has gone away is no longer valid; skip it and leave the
        // entry to its remaining users.
        if (entry.context == context && entry.key == key && glIsProgram(entry.program)) {
            ++entry.users;
            return {entry.id, entry.program, entry.started};
        }
    }
    return {};
}

// Does not look for an equal key, so two threads that link the same text get two entries. Ids
// count up from 1 and are not reused, so a stale id matches nothing.
ProgramRegistry::EntryId ProgramRegistry::Add(platform::GlContextId context, std::string key, GLuint program) {
    std::lock_guard<std::mutex> lock(mutex);
    const EntryId id = nextId++;
    entries.push_back(Entry{id, context, std::move(key), program, 1, {}, false});
    return id;
}

ProgramRegistry::EntryId ProgramRegistry::AddStarted(platform::GlContextId context, std::string key, GLuint program,
                                                     std::vector<GLuint> shaders) {
    std::lock_guard<std::mutex> lock(mutex);
    const EntryId id = nextId++;
    entries.push_back(Entry{id, context, std::move(key), program, 1, std::move(shaders), true});
    return id;
}

GLuint ProgramRegistry::ProgramOf(EntryId id) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const Entry& entry : entries)
        if (entry.id == id) return entry.program;
    return 0;
}

bool ProgramRegistry::IsStarted(EntryId id) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const Entry& entry : entries)
        if (entry.id == id) return entry.started;
    return false;
}

// The flag is cleared under the lock, so of several callers just one gets the shaders and finishes
// the link; the entry and its users stay.
bool ProgramRegistry::TakeStarted(EntryId id, std::vector<GLuint>& shaders) {
    std::lock_guard<std::mutex> lock(mutex);
    for (Entry& entry : entries) {
        if (entry.id != id || !entry.started) continue;
        shaders = std::move(entry.startedShaders);
        entry.startedShaders.clear();
        entry.started = false;
        return true;
    }
    return false;
}

// Other holders keep their id, but their later Release finds no entry and answers 0, so the
// program is not deleted twice.
GLuint ProgramRegistry::Discard(EntryId id, platform::GlContextId* contextOut) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id != id) continue;
        const GLuint program = it->program;
        if (contextOut) *contextOut = it->context;
        entries.erase(it);
        return program;
    }
    return 0;
}

GLuint ProgramRegistry::Release(EntryId id, platform::GlContextId* contextOut, std::vector<GLuint>* shadersOut) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id != id) continue;
        // With two users, the first Release lowers the count to 1 and answers 0, leaving the out
        // parameters untouched; the second removes the entry and answers the program.
        if (it->users > 1) {
            --it->users;
            return 0;
        }
        const GLuint program = it->program;
        if (contextOut) *contextOut = it->context;
        if (shadersOut) *shadersOut = std::move(it->startedShaders);
        entries.erase(it);
        return program;
    }
    return 0;
}

std::size_t ProgramRegistry::EntryCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return entries.size();
}

unsigned ProgramRegistry::UserCount(EntryId id) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const Entry& entry : entries)
        if (entry.id == id) return entry.users;
    return 0;
}

}  // namespace host
