#pragma once
// Conversions between UTF-8 and UTF-16. Malformed input becomes U+FFFD, so that a name read from
// a chart never stops a compilation.

#include <string>
#include <string_view>

namespace foundation {

std::u16string utf8ToUtf16(std::string_view aText);
std::string utf16ToUtf8(std::u16string_view aText);

} // namespace foundation
