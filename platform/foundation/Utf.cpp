/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and re-encoding it with
 * the append helpers. Malformed input never fails the call: a rejected byte or a lone surrogate
 * yields one replacement character, and decoding resumes right after it.
 */
#include "foundation/Utf.hpp"

#include <cstdint>

namespace foundation {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& aOut, char32_t aCode) {
    if (aCode < 0x80) {
        aOut += static_cast<char>(aCode);
    } else if (aCode < 0x800) {
        aOut += static_cast<char>(0xC0 | (aCode >> 6));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    } else if (aCode < 0x10000) {
        aOut += static_cast<char>(0xE0 | (aCode >> 12));
        aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    } else {
        aOut += static_cast<char>(0xF0 | (aCode >> 18));
        aOut += static_cast<char>(0x80 | ((aCode >> 12) & 0x3F));
        aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    }
}

void appendUtf16(std::u16string& aOut, char32_t aCode) {
    if (aCode < 0x10000) {
        aOut += static_cast<char16_t>(aCode);
        return;
    }
    // Splits the remaining 20 bits over a surrogate pair: U+1F600 leaves 0xF600, which gives
    // 0xD83D and 0xDE00.
    aCode -= 0x10000;
    aOut += static_cast<char16_t>(0xD800 + (aCode >> 10));
    aOut += static_cast<char16_t>(0xDC00 + (aCode & 0x3FF));
}

} // namespace

std::u16string utf8ToUtf16(std::string_view aText) {
    std::u16string out;
    // Enough for the whole result, as no byte yields more than one UTF-16 unit.
    out.reserve(aText.size());
    std::size_t i = 0;
    while (i < aText.size()) {
        auto lead = static_cast<unsigned char>(aText[i]);
        // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot
        // start one, such as a stray continuation byte.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        // Also catches a sequence cut off by the end of the text, so the loop below stays inside
        // the view.
        if (length == 0 || i + static_cast<std::size_t>(length) > aText.size()) {
            appendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead, 0x0F for length 3: E2 82 AC starts with 2
        // and ends as U+20AC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(aText[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // Smallest code point per length, to reject overlong forms: C0 80 decodes to 0, below
        // 0x80.
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < kSmallest[length] || code > 0x10FFFF ||
            (code >= 0xD800 && code < 0xE000)) {
            appendUtf16(out, kReplacement);
            // Skips the lead alone, so that C3 41 gives a replacement character and then "A".
            ++i;
            continue;
        }
        appendUtf16(out, code);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view aText) {
    std::string out;
    out.reserve(aText.size());
    for (std::size_t i = 0; i < aText.size(); ++i) {
        char32_t unit = aText[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < aText.size() && aText[i + 1] >= 0xDC00 &&
            aText[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (aText[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace foundation
