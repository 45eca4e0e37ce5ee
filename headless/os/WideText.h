// Text between our UTF-8 strings and the UTF-16 that Windows' "W" functions take and give.
// Windows only. Everything the host keeps (paths, messages) is UTF-8; only the calls into
// the system see UTF-16.
#pragma once

#include <string>

namespace headless {

// UTF-8 -> UTF-16. Invalid sequences become U+FFFD.
std::wstring wideFromUtf8(const std::string& text);

// UTF-16 -> UTF-8. Unpaired surrogates become U+FFFD.
std::string utf8FromWide(const std::wstring& text);
std::string utf8FromWide(const wchar_t* text, std::size_t length);

}  // namespace headless
