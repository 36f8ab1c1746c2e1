#pragma once

// Before anything converts a time: lets the C library read the local time zone
// once, rather than look at its file again at every conversion. A run of
// thousands of segments converts each one's modification time several times.
void settleTimeZone();
