/*
 * Keeps in static storage what a crash or interrupt handler needs: the prepared line, the
 * unfinished files, the running children and the pending output. The program edits the files and
 * children under ChangingLists, while an abrupt end claims them before reading. One atomic state
 * decides between the two, and an end that arrives during a change leaves its reason for that
 * change to act on.
 */
#include "headless/os/CrashHandler.h"

#include <atomic>

namespace ffglhost {
namespace {

PreparedCrashLine line;
std::set<std::string> pendingFiles;
std::string pendingOutput;
std::atomic<std::intptr_t> children[kRememberedChildSlots];

// Who has the lists: nobody, the program changing them, or an abrupt end emptying them.
enum ListsState : int { Free = 0, Changing = 1, Ending = 2 };
std::atomic<int> listsState{Free};
std::atomic<int> deferredReason{0};
std::atomic<void (*)(int)> deferredEnd{nullptr};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::intptr_t>::is_always_lock_free,
              "signal handlers read these");

// Holds the lists while the program changes them. An abrupt end that has them already owns
// the process: the program waits for it to end the process.
class ChangingLists {
public:
    ChangingLists() {
        int expected = Free;
        while (!listsState.compare_exchange_strong(expected, Changing)) expected = Free;
    }
    ~ChangingLists() {
        // Freed before the reason is read: a signal from here on claims the lists itself, and an
        // earlier one has left its reason. The other order could lose a signal landing between the
        // two steps.
        listsState.store(Free);
        const int reason = deferredReason.exchange(0);
        if (reason != 0)
            if (void (*end)(int) = deferredEnd.load()) end(reason);
    }
    ChangingLists(const ChangingLists&) = delete;
    ChangingLists& operator=(const ChangingLists&) = delete;
};

}  // namespace

PreparedCrashLine& crashLineToPrepare() {
    return line;
}

const PreparedCrashLine& preparedCrashLine() {
    return line;
}

void rememberPendingFile(const std::string& path) {
    ChangingLists changing;
    pendingFiles.insert(path);
}

void forgetPendingFile(const std::string& path) {
    ChangingLists changing;
    pendingFiles.erase(path);
}

const std::set<std::string>& pendingFilesToDelete() {
    return pendingFiles;
}

void rememberRunningChild(std::intptr_t token) {
    ChangingLists changing;
    // A failed exchange overwrites `free` with the slot's token, hence the reset each turn. With
    // slots {41, 0}, token 57 fails on the first and takes the second. When all are taken, the
    // token is not remembered.
    for (auto& slot : children) {
        std::intptr_t free = 0;
        if (slot.compare_exchange_strong(free, token)) return;
    }
}

void forgetRunningChild(std::intptr_t token) {
    ChangingLists changing;
    for (auto& slot : children) {
        std::intptr_t same = token;
        if (slot.compare_exchange_strong(same, 0)) return;
    }
}

std::intptr_t rememberedChild(int slot) {
    return slot >= 0 && slot < kRememberedChildSlots ? children[slot].load() : 0;
}

bool claimListsForAbruptEnd(int reason) {
    int expected = Free;
    if (listsState.compare_exchange_strong(expected, Ending)) return true;
    // The failed exchange put the actual state in `expected`. A reason of 0, which the crash
    // handlers pass, defers nothing.
    if (expected == Changing) deferredReason.store(reason);
    return false;
}

void setDeferredAbruptEnd(void (*end)(int reason)) {
    deferredEnd.store(end);
}

void setOutputOnCrash(const std::string& text) {
    pendingOutput = text;
}

const std::string& outputOnCrash() {
    return pendingOutput;
}

}  // namespace ffglhost
