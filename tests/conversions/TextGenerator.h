#pragma once

// Deterministic random field texts for the model comparison: mostly built
// the way a number is (white space, prefix, sign, prefix again, zeros,
// digits, a tail), then spoilt with blanks, tabs and foreign characters;
// the rest free soups of characters that matter and characters that only
// look as if they did.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/MaskRules.h"

namespace gen
{

using model::Text;

// Characters that look like white space, digits, signs or 'X' but are none
// to the readers, and characters from everywhere else.
const std::vector<char32_t> kLookalikes = {
    0x00A0, 0x0085, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002, 0x2003, 0x2007, 0x2009,
    0x200A, 0x200B, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF, 0x001C, 0x001F,
    0x0008, 0x000E, 0xFF10, 0xFF11, 0xFF19, 0xFF21, 0xFF26, 0xFF41, 0xFF46, 0xFF38,
    0xFF58, 0xFF0B, 0xFF0D, 0x2212, 0x207A, 0x208B, 0x0660, 0x0661, 0x06F1, 0x0966,
    0x096F, 0x0E51, 0x1040, 0x00B9, 0x00B2, 0x2070, 0x2081, 0x2460, 0x216B, 0x0445,
    0x0425, 0x00D7, 0x2715, 0x212A, 0x0131, 0x0130, 0x017F, 0x00DF, 0xFB00, 0x00C0,
    0x0000, 0xD800, 0xDFFF, 0xFFFD, 0xFFFF, 0x1D7CE, 0x1D7CF, 0x1D7D7, 0x1F100,
    0x1F101, 0x1F600, 0x10000, 0xE0030, 0xE0031, 0x10FFFF,
};

const std::vector<char32_t> kSkipped = {U'\n', U'\v', U'\f', U'\r'};

const std::vector<Text> kBoundaries = {
    U"FFFFFFFFFFFFFFFF", U"ffffffffffffffff", U"FFFFFFFFFFFFFFFE", U"10000000000000000",
    U"FFFFFFFFFFFFFFFF0", U"1FFFFFFFFFFFFFFFF", U"8000000000000000", U"7FFFFFFFFFFFFFFF",
    U"0000000000000001", U"1000000000000000", U"F000000000000000", U"FFFFFFFF",
    U"100000000", U"18446744073709551615",
};

class TextGenerator
{
public:
    explicit TextGenerator(uint64_t seed) : m_rng(seed) {}

    Text Next()
    {
        Text t = Chance(2, 3) ? Shaped() : Soup();
        if (Chance(1, 2))
            Spoil(t);
        return t;
    }

    uint64_t Value()
    {
        // Dense, sparse and plain random bit patterns alike.
        switch (Below(4))
        {
        case 0: return m_rng() & m_rng() & m_rng();
        case 1: return m_rng() | m_rng() | m_rng();
        case 2: return m_rng() >> Below(64);
        default: return m_rng();
        }
    }

    std::size_t Below(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng);
    }

    bool Chance(std::size_t k, std::size_t n) { return Below(n) < k; }

    char32_t Pick(const std::vector<char32_t>& from) { return from[Below(from.size())]; }

    char32_t AnyCodePoint()
    {
        switch (Below(4))
        {
        case 0: return static_cast<char32_t>(Below(0x80));
        case 1: return static_cast<char32_t>(Below(0x10000));
        default: return static_cast<char32_t>(Below(0x110000));
        }
    }

private:
    char32_t HexChar()
    {
        static const char32_t chars[] = U"0123456789abcdefABCDEF";
        return chars[Below(22)];
    }

    void White(Text& t)
    {
        const std::size_t n = Chance(1, 3) ? 0 : Below(4);
        for (std::size_t i = 0; i < n; ++i)
        {
            switch (Below(6))
            {
            case 0: t += U' '; break;
            case 1: t += U'\t'; break;
            case 2: t += Pick(kLookalikes); break;
            default: t += Pick(kSkipped); break;
            }
        }
    }

    void Prefix(Text& t)
    {
        static const Text prefixes[] = {U"0x", U"0X", U"0x0x", U"0X0x", U"x", U"0", U"00x"};
        if (Chance(1, 3))
            t += prefixes[Below(7)];
    }

    Text Shaped()
    {
        Text t;
        White(t);
        Prefix(t);
        White(t);
        if (Chance(1, 2))
        {
            static const Text signs[] = {U"+", U"-", U"-", U"--", U"+-", U"-+"};
            t += signs[Below(6)];
        }
        if (Chance(1, 6))
            White(t);
        Prefix(t);
        if (Chance(1, 4))
        {
            // Mostly short runs; now and then one long enough to matter.
            const std::size_t zeros = Chance(1, 20) ? 500 + Below(20000) : Below(40);
            t.append(zeros, U'0');
        }
        switch (Below(4))
        {
        case 0: t += kBoundaries[Below(kBoundaries.size())]; break;
        case 1:
            for (std::size_t i = 0, n = 13 + Below(6); i < n; ++i)
                t += HexChar();
            break;
        case 2:
            for (std::size_t i = 0, n = Below(70); i < n; ++i)
                t += Chance(1, 2) ? U'1' : U'0';
            break;
        default:
            for (std::size_t i = 0, n = Below(12); i < n; ++i)
                t += HexChar();
            break;
        }
        if (Chance(1, 2))
            t += Soup();
        return t;
    }

    Text Soup()
    {
        Text t;
        for (std::size_t i = 0, n = Below(30); i < n; ++i)
        {
            switch (Below(10))
            {
            case 0: t += U' '; break;
            case 1: t += U'\t'; break;
            case 2: t += Pick(kSkipped); break;
            case 3: t += Pick(kLookalikes); break;
            case 4: t += AnyCodePoint(); break;
            case 5: t += Chance(1, 2) ? U'+' : U'-'; break;
            case 6: t += Chance(1, 2) ? U'x' : U'X'; break;
            case 7: t += U'1'; break;
            default: t += HexChar(); break;
            }
        }
        return t;
    }

    void Spoil(Text& t)
    {
        for (std::size_t i = 0, n = 1 + Below(3); i < n; ++i)
        {
            const std::size_t at = Below(t.size() + 1);
            char32_t c;
            switch (Below(4))
            {
            case 0: c = U' '; break;
            case 1: c = U'\t'; break;
            case 2: c = Pick(kSkipped); break;
            default: c = Pick(kLookalikes); break;
            }
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), c);
        }
    }

    std::mt19937_64 m_rng;
};

} // namespace gen
