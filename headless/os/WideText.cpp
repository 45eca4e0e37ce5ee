/*
 * Both directions call the system converter twice: first without an output buffer to learn the
 * length, then to fill a string of that size.
 */
#include "headless/os/WideText.h"

#include <windows.h>

#include <climits>

namespace headless {

std::wstring wideFromUtf8(const std::string& text) {
    // The system takes lengths as int, so longer text gives an empty result, as empty text and a
    // failed conversion do.
    if (text.empty() || text.size() > std::size_t(INT_MAX)) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string utf8FromWide(const wchar_t* text, std::size_t length) {
    if (!text || length == 0 || length > std::size_t(INT_MAX)) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string narrow(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::string utf8FromWide(const std::wstring& text) {
    return utf8FromWide(text.data(), text.size());
}

}  // namespace headless
