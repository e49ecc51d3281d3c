// Compiled only so that the build makes the precompiled toolkit header,
// which comes first in this file as in every file that reuses it.
