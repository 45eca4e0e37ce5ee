/*
 * Copies main's arguments first and takes pointers only afterwards, because growth of the vector
 * could move the strings.
 */
#include "headless/os/ProgramArguments.h"

namespace ffglhost {

ProgramArguments::ProgramArguments(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) arguments_.push_back(argv[i] ? argv[i] : "");
    for (auto& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

ProgramArguments::~ProgramArguments() = default;

}  // namespace ffglhost
