#include "TestPlatform.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vyrtest {

bool SetEnvironmentValue(const char* name, const char* value) {
    // The C runtime keeps its own copy of the environment, which getenv reads: _putenv_s
    // updates both it and the process's. An empty value removes the variable.
    return _putenv_s(name, value ? value : "") == 0;
}

bool EnvironmentKeepsEmptyValues() { return false; }

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

namespace {

// A little-endian value of type T at `offset` in `bytes`; false when it lies outside.
template <typename T>
bool readAt(const std::vector<char>& bytes, std::size_t offset, T& value) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

}  // namespace

// Read from the file itself rather than from a loaded copy, so that nothing of the module
// runs: the PE headers, the section that holds the export directory, and its name table.
std::set<std::string> ExportedFunctionNames(const std::string& path) {
    std::set<std::string> names;
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS64 nt;
    if (!readAt(bytes, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return names;
    if (!readAt(bytes, static_cast<std::size_t>(dos.e_lfanew), nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return names;
    const IMAGE_DATA_DIRECTORY directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) return names;

    // Relative virtual address -> offset in the file, through the section that holds it.
    const std::size_t sections = static_cast<std::size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                 nt.FileHeader.SizeOfOptionalHeader;
    auto fileOffset = [&](DWORD rva, std::size_t& offset) {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section;
            if (!readAt(bytes, sections + i * sizeof(IMAGE_SECTION_HEADER), section)) return false;
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
                offset = rva - section.VirtualAddress + section.PointerToRawData;
                return true;
            }
        }
        return false;
    };

    std::size_t exportsAt = 0, namesAt = 0;
    IMAGE_EXPORT_DIRECTORY exports;
    if (!fileOffset(directory.VirtualAddress, exportsAt) || !readAt(bytes, exportsAt, exports)) return names;
    if (exports.NumberOfNames == 0) return names;
    if (!fileOffset(exports.AddressOfNames, namesAt)) return names;
    for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        std::size_t nameAt = 0;
        if (!readAt(bytes, namesAt + i * sizeof(DWORD), nameRva) || !fileOffset(nameRva, nameAt)) return {};
        std::string name;
        while (nameAt < bytes.size() && bytes[nameAt] != '\0') name += bytes[nameAt++];
        names.insert(name);
    }
    return names;
}

// The system keeps opengl32 and its driver loaded for as long as the process has a context.
void PinGlDriverLibraries() {}

}  // namespace vyrtest
