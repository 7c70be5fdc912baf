#pragma once
// The integer word lengths of the production hardware, which decide how wide a value one
// hardware word holds.

#include <algorithm>

class HWIntegerWordLengths {
public:
    HWIntegerWordLengths(int aChar, int aShort, int aInt, int aLong, int aLongLong)
        : fChar(aChar), fShort(aShort), fInt(aInt), fLong(aLong), fLongLong(aLongLong) {}

    int intBits() const { return fInt; }
    /// The widest integer the hardware has.
    int widestBits() const { return std::max({fChar, fShort, fInt, fLong, fLongLong}); }
    /// Whether a value of that many bits takes more than one hardware word.
    bool needsMultipleWords(int aBits) const { return aBits > widestBits(); }

private:
    int fChar;
    int fShort;
    int fInt;
    int fLong;
    int fLongLong;
};
