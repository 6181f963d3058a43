#pragma once

#include <QtGlobal>

// The fast blur behind GaussianBlur24. It gives the very bytes of the plain
// two-pass blur: every product of a single-precision weight and a byte, and
// every partial sum of a trimmed kernel, is exact in a double, so the order of
// the additions cannot change a result.
void BlurBgr888Fast(uchar* bits, int width, int height, qsizetype bytesPerLine, double radius);
