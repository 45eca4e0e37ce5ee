/*
 * Has the system allocate and word the message, then converts it to UTF-8, trims its end and adds
 * the number.
 */
#include "headless/os/Win32ErrorText.h"

#include "headless/os/WideText.h"

#include <windows.h>

namespace headless {

std::string win32ErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = length ? utf8FromWide(buffer, length) : std::string();
    if (buffer) LocalFree(buffer);
    // System messages usually end in a line break. If nothing remains after trimming, the number
    // stands alone.
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    const std::string number = "error " + std::to_string(code);
    return message.empty() ? number : message + " (" + number + ")";
}

}  // namespace headless
