// Index
// [SECTION] Entries and contexts
// [SECTION] The warm-up draw's targets and textures
// [SECTION] Groups
// [SECTION] Advancing
#include "network/runtime/ProgramWarmup.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include "ffglex/ScopedBindings.h"
#include "ffglex/ScreenQuad.h"
#include "ffglex/ShaderProgram.h"

namespace network {

// ---------------------------------------------------------------------------------------------
// [SECTION] Entries and contexts
// ---------------------------------------------------------------------------------------------

enum class WarmupState { Queued, Compiling, Ready, Failed };

// One program in one context, shared by every group that asked for it.
struct WarmupEntry {
    WarmupProgram description;
    // The request's own copy, since the entry can outlive the group that asked: Step compiles from
    // its texts and FirstDraw reads its samplers and blocks in a later frame.
    std::string key;
    ffglex::ShaderProgram program;
    // Step moves this from Queued to Compiling and on to Ready or Failed. Both end states are
    // final for the entry: a program that failed is not tried again until its last user has
    // dropped it and a new request makes a fresh entry.
    WarmupState state = WarmupState::Queued;
    // One count per group holding a pointer to this entry, however often that group's list names
    // the program. Drop destroys the entry at zero.
    int users = 0;
    // Request only ever lowers this: asked for by a group of 40 and then by one of 3, the entry
    // goes from 40 to 3, and stays at 3 after the small group leaves.
    int priority = INT_MAX;  // programs of the smallest group that wants it: fewer go first
    long order = 0;          // asked for before others of its priority
};

namespace {

// A power of two has a single bit set, so clearing the lowest set bit leaves nothing: 8 & 7 is 0,
// while 6 & 5 is 4. Zero and negative sizes count as not a power of two.
bool PowerOfTwo(int size) { return size > 0 && (size & (size - 1)) == 0; }
// The side of a warm-up texture standing for a side of `size`: of the same kind.
int SideLike(int size) { return PowerOfTwo(size) ? 1 : 3; }

// Two requests share an entry when their keys match. Formats and filters are part of the key
// because one text may need a separate warm-up for each of them. Sides go in as SideLike gives
// them, so 1920x1080 and 1280x720 both read "3 3" and share an entry, while 512x512 reads "1 1"
// and gets its own.
std::string KeyOf(const WarmupProgram& program) {
    // The \x01 separators keep neighbouring fields apart; without them, different splits of the
    // same characters would give equal keys.
    std::string key = program.vertex + '\x01' + program.fragment + '\x01' + std::to_string(program.targetFormat) +
                      '\x01' + std::to_string(program.targets);
    for (const WarmupSampler& sampler : program.samplers)
        key += '\x01' + sampler.name + ' ' + std::to_string(sampler.unit) + ' ' + std::to_string(sampler.format) + ' ' +
               std::to_string(sampler.filter) + ' ' + std::to_string(SideLike(sampler.width)) + ' ' +
               std::to_string(SideLike(sampler.height));
    return key;
}

// What the warm-up draws with in one context: made when a draw needs them, deleted once
// nothing is left to warm up.
struct DrawResources {
    struct Target {
        GLenum format = 0;
        int count = 0;
        GLuint framebuffer = 0;
        // One texture per colour attachment, kept here so that Release can delete them along with
        // the framebuffer.
        std::vector<GLuint> textures;
    };
    struct Texture {
        GLenum format = 0;
        GLenum filter = 0;
        // The sides after SideLike, so each is 1 or 3; TextureFor compares against these and not
        // against the pass's real size.
        int width = 0, height = 0;
        GLuint texture = 0;
    };
    ffglex::ScreenQuad quad;
    std::vector<Target> targets;
    std::vector<Texture> textures;
    GLuint blockBuffer = 0;
    int blockBytes = 0;

    // Needs the owning context to be current. Lists are emptied and the buffer name zeroed, so the
    // next draw makes everything anew and a repeated call, as AdvanceWarmup makes on idle frames,
    // does not delete a name twice.
    void Release() {
        quad.Release();
        for (Target& target : targets) {
            glDeleteFramebuffers(1, &target.framebuffer);
            glDeleteTextures(static_cast<GLsizei>(target.textures.size()), target.textures.data());
        }
        targets.clear();
        for (Texture& texture : textures) glDeleteTextures(1, &texture.texture);
        textures.clear();
        if (blockBuffer != 0) glDeleteBuffers(1, &blockBuffer);
        blockBuffer = 0;
        blockBytes = 0;
    }
};

struct WarmupContext {
    platform::GlContextId context = nullptr;
    // Held by pointer because groups keep raw WarmupEntry pointers, which have to stay valid while
    // this vector grows or loses other entries.
    std::vector<std::unique_ptr<WarmupEntry>> entries;
    DrawResources resources;
    long nextOrder = 0;

    bool Pending() const {
        return std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
            return entry->state == WarmupState::Queued || entry->state == WarmupState::Compiling;
        });
    }
};

// No lock: every instance is called on the host's render thread.
std::vector<std::unique_ptr<WarmupContext>>& Contexts() {
    // Allocated and not deleted, so the list still exists when a group with static lifetime is
    // destroyed at exit and its destructor calls Find.
    static auto* contexts = new std::vector<std::unique_ptr<WarmupContext>>();
    return *contexts;
}

WarmupContext* Find(platform::GlContextId context) {
    for (const auto& held : Contexts())
        if (held->context == context) return held.get();
    return nullptr;
}

WarmupContext& FindOrAdd(platform::GlContextId context) {
    if (WarmupContext* found = Find(context)) return *found;
    Contexts().push_back(std::make_unique<WarmupContext>());
    Contexts().back()->context = context;
    return *Contexts().back();
}

// Drops one user of `entry`; the last one releases its program (with GL only when `withGl`)
// and removes it, and the context's own objects go with its last entry.
void Drop(WarmupContext& held, WarmupEntry* entry, bool withGl) {
    // Other groups still point at the entry, so neither it nor its program may be touched.
    if (--entry->users > 0) return;
    if (withGl) entry->program.Release();
    auto& entries = held.entries;
    // This destroys the entry; the caller's pointer to it dangles from here on.
    entries.erase(std::find_if(entries.begin(), entries.end(), [entry](const auto& e) { return e.get() == entry; }));
    if (!entries.empty()) return;
    if (withGl) held.resources.Release();
    auto& contexts = Contexts();
    // This destroys `held` itself. Callers looping over a group's entries stay valid because those
    // entries are distinct and all live in this context: the list can only run empty on the loop's
    // last one.
    contexts.erase(std::find_if(contexts.begin(), contexts.end(), [&](const auto& c) { return c.get() == &held; }));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The warm-up draw's targets and textures
// ---------------------------------------------------------------------------------------------

GLuint MakeTexture(GLenum format, GLenum filter, int width = 1, int height = 1) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    // Four floats for each texel: a 3x1 texture takes 12.
    const std::vector<float> zeros(static_cast<std::size_t>(width) * height * 4, 0.0f);
    ffglex::ScopedTextureBinding binding(GL_TEXTURE0, GL_TEXTURE_2D, texture);
    GLint alignment = 4, unpackBuffer = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With a buffer bound here, glTexImage2D would take the zeros pointer as an offset into that
    // buffer instead of an address. The caller's buffer and alignment are put back after the
    // upload.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA, GL_FLOAT, zeros.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    // The same value serves both filters, so it has to be GL_NEAREST or GL_LINEAR: magnification
    // takes no mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return texture;
}

GLuint TextureFor(DrawResources& resources, const WarmupSampler& sampler) {
    // FirstDraw binds the returned 0, which clears the unit for the draw, so that the program does
    // not read a texture the caller left there.
    if (sampler.format == 0) return 0;
    const int width = SideLike(sampler.width), height = SideLike(sampler.height);
    for (const auto& held : resources.textures)
        if (held.format == sampler.format && held.filter == sampler.filter && held.width == width &&
            held.height == height)
            return held.texture;
    const GLuint texture = MakeTexture(sampler.format, sampler.filter, width, height);
    // Only a texture that was made is remembered, so a refused one is tried again at the next
    // request for it.
    if (texture != 0) resources.textures.push_back({sampler.format, sampler.filter, width, height, texture});
    return texture;
}

// A 1x1 framebuffer with `count` colour attachments of `format`; 0 when GL refuses.
GLuint TargetFor(DrawResources& resources, GLenum format, int count) {
    // Programs whose passes agree in format and attachment count share one target; what an earlier
    // warm-up draw left in it does not matter, as nothing here reads it back.
    for (const auto& held : resources.targets)
        if (held.format == format && held.count == count) return held.framebuffer;
    DrawResources::Target target{format, count, 0, {}};
    glGenFramebuffers(1, &target.framebuffer);
    if (target.framebuffer == 0) return 0;
    ffglex::ScopedFBOBinding binding(target.framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
    std::vector<GLenum> buffers;
    for (int i = 0; i < count; ++i) {
        target.textures.push_back(MakeTexture(format, GL_NEAREST));
        buffers.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, buffers.back(), GL_TEXTURE_2D, target.textures.back(), 0);
    }
    // A new framebuffer object writes only its first colour attachment. With a count of 2, output
    // 1 would be dropped without this call. The setting belongs to the framebuffer, so making it
    // once is enough.
    glDrawBuffers(count, buffers.data());
    resources.targets.push_back(target);
    return target.framebuffer;
}

// A buffer of at least `bytes` zeros for uniform blocks.
GLuint BlockBuffer(DrawResources& resources, int bytes) {
    // The buffer grows but does not shrink: after requests for 1024 and then 4096 bytes, another
    // for 1024 gets the 4096 byte buffer back. Callers bind just the range they need.
    if (resources.blockBuffer != 0 && resources.blockBytes >= bytes) return resources.blockBuffer;
    if (resources.blockBuffer == 0) glGenBuffers(1, &resources.blockBuffer);
    const std::vector<char> zeros(static_cast<std::size_t>(bytes), 0);
    ffglex::ScopedBufferBinding binding(GL_UNIFORM_BUFFER, resources.blockBuffer);
    // Growing refills the same buffer name, so blocks bound to it earlier in the same draw stay
    // bound and still read zeros.
    glBufferData(GL_UNIFORM_BUFFER, bytes, zeros.data(), GL_STATIC_DRAW);
    resources.blockBytes = bytes;
    return resources.blockBuffer;
}

// The uniform buffer bindings of the blocks a warm-up draw backs, and the generic one, put back
// as they were.
class BlockBindingsGuard {
public:
    // Has to be constructed before the draw binds any block, as it records what is bound at that
    // moment.
    explicit BlockBindingsGuard(const std::vector<WarmupBlock>& blocks) {
        glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &generic);
        for (const WarmupBlock& block : blocks) {
            Saved saved{static_cast<GLuint>(block.binding), 0, 0, 0};
            glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, saved.binding, &saved.buffer);
            glGetInteger64i_v(GL_UNIFORM_BUFFER_START, saved.binding, &saved.start);
            glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, saved.binding, &saved.size);
            bindings.push_back(saved);
        }
    }
    ~BlockBindingsGuard() {
        for (const Saved& saved : bindings) {
            // GL reports size 0 for a buffer bound whole with glBindBufferBase, and
            // glBindBufferRange refuses a size of 0. Those bindings, and empty ones, go back
            // through glBindBufferBase; a range such as 512 bytes from 256 goes back with its own
            // start and size.
            if (saved.buffer != 0 && saved.size > 0)
                glBindBufferRange(GL_UNIFORM_BUFFER, saved.binding, static_cast<GLuint>(saved.buffer),
                                  static_cast<GLintptr>(saved.start), static_cast<GLsizeiptr>(saved.size));
            else
                glBindBufferBase(GL_UNIFORM_BUFFER, saved.binding, static_cast<GLuint>(saved.buffer));
        }
        // Comes last because each indexed bind above also replaces the generic binding.
        glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(generic));
    }
    BlockBindingsGuard(const BlockBindingsGuard&) = delete;
    BlockBindingsGuard& operator=(const BlockBindingsGuard&) = delete;

private:
    struct Saved {
        GLuint binding;
        GLint buffer;
        GLint64 start, size;
    };
    GLint generic = 0;
    std::vector<Saved> bindings;
};

// The program's first draw: its samplers and blocks pointed where its pass has them, textures
// and a target of its pass's formats. False when GL refuses the target.
bool FirstDraw(DrawResources& resources, WarmupEntry& entry) {
    const WarmupProgram& description = entry.description;
    // The quad is set up at the first draw and reused until the resources are released.
    if (!resources.quad.IsReady() && !resources.quad.Initialise()) return false;
    const GLuint framebuffer = TargetFor(resources, description.targetFormat, description.targets);
    if (framebuffer == 0) return false;
    ffglex::ShaderProgram& program = entry.program;
    // From here on, scoped guards hold the caller's framebuffer, viewport, program, texture and
    // block bindings and restore them on return. New bindings belong below, each behind a guard of
    // its own.
    ffglex::ScopedFBOBinding framebufferGuard(framebuffer, ffglex::ScopedFBOBinding::Target::Draw);
    ffglex::ScopedViewport viewportGuard(0, 0, 1, 1);
    // Bound ahead of the Set calls as well as the draw, the same order AssignSamplerUnits keeps.
    ffglex::ScopedShaderBinding programGuard(program.GetGLID());
    ffglex::ScopedActiveTexture activeGuard(GL_TEXTURE0);
    BlockBindingsGuard blockGuard(description.blocks);
    // Keeps every unit's guard alive until after the draw. A guard local to the loop body would
    // unbind its texture before quad.Draw().
    std::vector<std::unique_ptr<ffglex::ScopedTextureBinding>> unitGuards;
    for (const WarmupSampler& sampler : description.samplers) {
        program.Set(sampler.name, sampler.unit);
        unitGuards.push_back(std::make_unique<ffglex::ScopedTextureBinding>(
            GL_TEXTURE0 + static_cast<GLenum>(sampler.unit), GL_TEXTURE_2D,
            TextureFor(resources, sampler)));
    }
    for (const WarmupBlock& block : description.blocks) {
        const GLuint index = glGetUniformBlockIndex(program.GetGLID(), block.name.c_str());
        // A block the linked program does not have, for instance because the linker removed it as
        // unused, has no index to bind, so it is skipped and the draw goes ahead.
        if (index == GL_INVALID_INDEX) continue;
        glUniformBlockBinding(program.GetGLID(), index, static_cast<GLuint>(block.binding));
        // block.bytes must be above 0, as GL refuses an empty range.
        glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(block.binding), BlockBuffer(resources, block.bytes), 0,
                          block.bytes);
    }
    resources.quad.Draw();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Groups
// ---------------------------------------------------------------------------------------------

WarmupGroup::~WarmupGroup() {
    // Drops with withGl false, so only the bookkeeping is undone. After a Release() the list is
    // empty and nothing is left to do.
    WarmupContext* held = Find(context);
    if (!held) return;
    for (WarmupEntry* entry : entries) Drop(*held, entry, false);
}

void WarmupGroup::Request(const std::vector<WarmupProgram>& programs) {
    // Holds the old entries until the new ones are counted. A program in both lists goes from 1
    // user to 2 and back to 1; releasing first would take it to 0 and throw away its finished
    // warm-up.
    WarmupGroup before;
    before.context = context;
    before.entries = std::move(entries);
    entries.clear();
    context = platform::currentGlContext();
    WarmupContext& held = FindOrAdd(context);
    // The length of the list as given, so a program named twice counts twice here.
    const int priority = static_cast<int>(programs.size());
    for (const WarmupProgram& program : programs) {
        const std::string key = KeyOf(program);
        auto found = std::find_if(held.entries.begin(), held.entries.end(),
                                  [&](const auto& entry) { return entry->key == key; });
        WarmupEntry* entry = nullptr;
        if (found != held.entries.end()) {
            entry = found->get();
        } else {
            held.entries.push_back(std::make_unique<WarmupEntry>());
            entry = held.entries.back().get();
            entry->description = program;
            entry->key = key;
            entry->order = held.nextOrder++;
        }
        // A program listed twice is counted once. Drop runs once per pointer in this list, so the
        // user count and the list have to agree.
        if (std::find(entries.begin(), entries.end(), entry) != entries.end()) continue;
        ++entry->users;
        entry->priority = std::min(entry->priority, priority);
        entries.push_back(entry);
    }
    // The old entries may belong to another context than the current one; Release then drops them
    // without GL calls.
    before.Release();
}

void WarmupGroup::Release() {
    WarmupContext* held = Find(context);
    // GL names mean something only in their own context: deleting them while another is current
    // could delete that context's objects of the same number.
    const bool current = context == platform::currentGlContext();
    if (held)
        for (WarmupEntry* entry : entries) Drop(*held, entry, current);
    entries.clear();
    context = nullptr;
}

bool WarmupGroup::Ready() const {
    // An empty group has 0 remaining, so it needs the separate test.
    return !entries.empty() && Remaining() == 0;
}

bool WarmupGroup::Failed() const {
    // A first draw that FirstDraw could not make counts as well, not just a compile or link error.
    // Such a group does not become Ready, since Remaining counts its failed entries.
    return std::any_of(entries.begin(), entries.end(),
                       [](const WarmupEntry* entry) { return entry->state == WarmupState::Failed; });
}

int WarmupGroup::Remaining() const {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const WarmupEntry* entry) {
        return entry->state != WarmupState::Ready;
    }));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Advancing
// ---------------------------------------------------------------------------------------------

namespace {

// One program's next step: start its link, see whether the driver is done, draw it once.
void Step(DrawResources& resources, WarmupEntry& entry, WarmupSlice& slice) {
    if (entry.state == WarmupState::Queued) {
        const bool started = entry.program.StartCompile(entry.description.vertex, "", entry.description.fragment);
        entry.state = started ? WarmupState::Compiling : WarmupState::Failed;
        slice.started += started ? 1 : 0;
    }
    // There is no return after a successful start, so a link that is already done goes on to its
    // first draw in the same step. One still running stays Compiling and is polled by the next
    // step.
    if (entry.state != WarmupState::Compiling) return;
    const ffglex::ProgramLinker::Progress progress = entry.program.Progress();
    if (progress == ffglex::ProgramLinker::Progress::Failed) entry.state = WarmupState::Failed;
    // Leaves both for a link still running and for one just marked Failed above.
    if (progress != ffglex::ProgramLinker::Progress::Linked) return;
    entry.state = FirstDraw(resources, entry) ? WarmupState::Ready : WarmupState::Failed;
    slice.drawn += entry.state == WarmupState::Ready ? 1 : 0;
}

}  // namespace

WarmupSlice AdvanceWarmup(double sliceMs) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto elapsedMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    WarmupSlice slice;
    WarmupContext* held = Find(platform::currentGlContext());
    if (!held) return slice;
    std::vector<WarmupEntry*> order;
    for (const auto& entry : held->entries)
        if (entry->state == WarmupState::Queued || entry->state == WarmupState::Compiling) order.push_back(entry.get());
    // Smaller groups first, then first come first served: priority 3 with order 9 goes ahead of
    // priority 40 with order 0.
    std::stable_sort(order.begin(), order.end(), [](const WarmupEntry* a, const WarmupEntry* b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
    for (WarmupEntry* entry : order) {
        const double begun = elapsedMs();
        // Tested before a step and not during one. With a slice of 4 ms and steps beginning at 0
        // and 3 ms, the second taking 5 ms, the loop stops at 8 ms and reports 5 as the longest
        // step.
        if (sliceMs > 0.0 && begun >= sliceMs) break;
        slice.stepStartsMs.push_back(begun);
        Step(held->resources, *entry, slice);
        slice.longestStepMs = std::max(slice.longestStepMs, elapsedMs() - begun);
    }
    // No slice: where the driver links on its own threads, the links started above are waited
    // for, so that every program is ready in this frame however fast the machine is.
    for (bool compiling = sliceMs <= 0.0; compiling;) {
        compiling = false;
        for (WarmupEntry* entry : order) {
            if (entry->state != WarmupState::Compiling) continue;
            Step(held->resources, *entry, slice);
            compiling = compiling || entry->state == WarmupState::Compiling;
        }
        // Gives the processor to other threads, the driver's link threads among them, between
        // polls.
        if (compiling) std::this_thread::yield();
    }
    // Targets, textures and the zero buffer serve warm-up draws only. The programs stay with their
    // entries, and a later request has the resources made again.
    if (!held->Pending()) held->resources.Release();
    slice.ms = elapsedMs();
    return slice;
}

int PendingWarmups() {
    const WarmupContext* held = Find(platform::currentGlContext());
    if (!held) return 0;
    // Failed entries are not counted here, unlike in WarmupGroup::Remaining, so this reaches 0
    // even when a program could not be made ready.
    return static_cast<int>(std::count_if(held->entries.begin(), held->entries.end(), [](const auto& entry) {
        return entry->state == WarmupState::Queued || entry->state == WarmupState::Compiling;
    }));
}

}  // namespace network
