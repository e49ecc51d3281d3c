#pragma once

#include "support/XConnection.h"

#include <string>
#include <vector>

struct FocusFlipped
{
    std::string name;
    std::string path;
};

// The CPU time each program takes for a run of focus changes under openbox,
// before and after a live change of the desktop's font (xsettingsd), over
// the given rounds; prints the medians. Returns how many rounds failed.
// The middle value, or the mean of the two middle ones; 0 for none.
double Median(std::vector<double> values);

int MeasureFocusFlips(xtest::XConnection& x, const std::vector<FocusFlipped>& programs,
                      int flips, int rounds);
