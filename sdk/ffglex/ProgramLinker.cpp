/*
 * Holds the module's single linker pointer; a later Registration replaces an earlier one.
 */
#include "ffglex/ProgramLinker.h"

namespace ffglex {
namespace {
ProgramLinker* registeredLinker = nullptr;
}  // namespace

ProgramLinker* ProgramLinker::Registered() { return registeredLinker; }

ProgramLinker::Registration::Registration(ProgramLinker& linker) { registeredLinker = &linker; }

}  // namespace ffglex
