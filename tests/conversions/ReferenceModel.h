#pragma once

// The conversion tests and the fuzzer hold the program's readers and writers
// against the one independent model of the field rules.

#include "model/MaskRules.h"

namespace reference
{

using model::HexDigitValue;
using model::kAllOnes;
using model::NormalBin;
using model::ReadBin;
using model::ReadHex;
using model::Strip;
using model::Text;
using model::WriteBin;
using model::WriteHex;

} // namespace reference
