#pragma once

#include <QImage>

// Our rasteriser for a rounded rectangle drawn the way a GDI RoundRect call
// draws it with a solid pen centred on the outline. Corner ellipses are
// `rounding` wide and high. penWidth 0 means a one-pixel pen with the inside
// filled; otherwise only the ring of the pen's width is drawn. Drawn pixels
// get the colour; the image is Format_BGR888, or Format_Grayscale8 which
// takes the colour's red value.
void DrawRoundRect(QImage& image, int left, int top, int right, int bottom, int rounding, int penWidth, QRgb colour);

// Signed distance from (x, y), x, y >= 0, to the ellipse with semi-axes
// a, b > 0 (negative inside).
double EllipseDistance(double a, double b, double x, double y);
