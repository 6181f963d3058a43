#pragma once

#include <QtGlobal>

// The fast blur behind GaussianBlur24. It gives the very bytes of the plain
// two-pass blur: every product of a single-precision weight and a byte, and
// every partial sum of a trimmed kernel, is exact in a double, so the order of
// the additions cannot change a result.
// The same blur of a one-byte-per-pixel plane, as one channel of a grey image.
void BlurGrey8(uchar* bits, int width, int height, qsizetype bytesPerLine, double radius);
void BlurBgr888Fast(uchar* bits, int width, int height, qsizetype bytesPerLine, double radius);

// Row helpers shared with the merge and the frame mask.
void GreyToBgr888(const uchar* grey, uchar* bgr, int width);
// Copies the first byte of each pixel; true when all three bytes agree.
bool ExtractGrey(const uchar* bgr, uchar* grey, int width);
// c * (a / 255) rounded to nearest. No exact half occurs, so this integer
// form gives the same byte as the floating-point product.
uchar Premultiply(int c, int a);
// Premultiplied B, G, R, A pixels: alpha from the mask's red byte.
void MergeRow(const uchar* mask, const uchar* colour, quint32* out, int width);
void MergeRowScalar(const uchar* mask, const uchar* colour, quint32* out, int width);
