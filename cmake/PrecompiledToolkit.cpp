// Compiled only so that the build makes the precompiled toolkit headers,
// which come first in this file as in every other.
