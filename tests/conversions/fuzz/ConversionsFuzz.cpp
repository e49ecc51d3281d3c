// Arbitrary bytes as a field text, read by both readers and held against
// the independent model; what the writers make of the values must read back.
//
// Bytes to text: when the bytes are UTF-8 as the toolkit decodes it
// (wxString::FromUTF8 over the whole input, NUL bytes included), that text;
// so NUL, no-break spaces, full-width digits and characters beyond the
// Basic Multilingual Plane are all reachable by plain UTF-8. The toolkit's
// decoder also lets encoded surrogates and sequences up to U+13FFFF through,
// which only widens what is tried. Otherwise, so that mutated bytes still
// make texts of every kind, each group of four bytes is one code point
// (little-endian, taken modulo 0x110000, a surrogate replaced by U+FFFD)
// and the one to three bytes left over are one code point each.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/MaskRules.h"
#include "support/WxText.h"
#include "ui/VantrelFrame.h"

namespace
{

[[noreturn]] void Fail(const char* what, const model::Text& text, uint64_t program,
                       uint64_t model)
{
    std::fprintf(stderr, "%s of %s: program 0x%016llX, model 0x%016llX\n", what,
                 wxtext::Describe(text).c_str(), static_cast<unsigned long long>(program),
                 static_cast<unsigned long long>(model));
    std::abort();
}

void AbortOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                   const wxString& msg)
{
    std::fprintf(stderr, "wx assertion %s:%d in %s: %s %s\n", file.utf8_str().data(), line,
                 func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
    std::abort();
}

wxString Decode(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return wxString();
    const wxString utf8 = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    if (!utf8.empty())
        return utf8;
    model::Text text;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4)
    {
        uint32_t v = static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
                     static_cast<uint32_t>(data[i + 2]) << 16 |
                     static_cast<uint32_t>(data[i + 3]) << 24;
        v %= 0x110000;
        if (v >= 0xD800 && v <= 0xDFFF)
            v = 0xFFFD;
        text.push_back(static_cast<char32_t>(v));
    }
    for (; i < size; ++i)
        text.push_back(static_cast<char32_t>(data[i]));
    return wxtext::ToWx(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxSetAssertHandler(AbortOnAssert);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const wxString wx = Decode(data, size);
    const model::Text text = wxtext::FromWx(wx);

    if (wxtext::FromWx(VantrelFrame::StripSpaces(wx)) != model::Strip(text))
        Fail("stripping", text, 0, 0);

    const uint64_t hex = VantrelFrame::HexStringToU64(wx);
    const uint64_t hexModel = model::ReadHex(text);
    if (hex != hexModel)
        Fail("hex reading", text, hex, hexModel);

    const uint64_t bin = VantrelFrame::BinStringToU64(wx);
    const uint64_t binModel = model::ReadBin(text);
    if (bin != binModel)
        Fail("binary reading", text, bin, binModel);

    if (wxtext::FromWx(wx) != text)
        Fail("argument changed", text, 0, 0);

    // Writing after reading gives the normal form, which reads back.
    const wxString hexText = VantrelFrame::U64ToHexString(hex);
    if (wxtext::FromWx(hexText) != model::WriteHex(hexModel))
        Fail("hex writing", text, hex, hexModel);
    if (VantrelFrame::HexStringToU64(hexText) != hex)
        Fail("hex round trip", text, VantrelFrame::HexStringToU64(hexText), hex);

    const wxString binText = VantrelFrame::U64ToBinString(bin);
    if (wxtext::FromWx(binText) != model::NormalBin(text))
        Fail("binary writing", text, bin, binModel);
    if (VantrelFrame::BinStringToU64(binText) != bin)
        Fail("binary round trip", text, VantrelFrame::BinStringToU64(binText), bin);

    // The raw bytes as a value too, so the writers see every bit pattern.
    uint64_t raw = 0;
    std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    if (VantrelFrame::HexStringToU64(VantrelFrame::U64ToHexString(raw)) != raw)
        Fail("hex round trip of raw value", text, 0, raw);
    if (VantrelFrame::BinStringToU64(VantrelFrame::U64ToBinString(raw)) != raw)
        Fail("binary round trip of raw value", text, 0, raw);
    return 0;
}
