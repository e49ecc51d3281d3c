#pragma once

// The independent model of the window (tests/model/MaskRules.h), fed with
// the toolkit's strings the fields hold.

#include "model/MaskRules.h"

#include <wx/string.h>

namespace quality
{

using model::Field;
using model::FieldName;
using model::HexForm;
using model::BinForm;

inline model::Text CodePoints(const wxString& text)
{
    model::Text out;
    out.reserve(text.length());
    for (wxUniChar c : text)
        out.push_back(static_cast<char32_t>(c.GetValue()));
    return out;
}

inline uint64_t ReadHex(const wxString& text) { return model::ReadHex(CodePoints(text)); }
inline uint64_t ReadBin(const wxString& text) { return model::ReadBin(CodePoints(text)); }

} // namespace quality
