#pragma once
// A small anti-aliased painter for drawn artwork (the children's and light frames, the masks):
// shapes given by signed distances in pixels (negative inside), painted over their bounding boxes.
#include "artgen/image.h"

#include <functional>

namespace kv::artgen {

using Sdf = std::function<float(float x, float y)>;

// Paints colour c with opacity `alpha` where sdf < 0, blended over about one pixel at the edge;
// only pixels inside the box (x0, y0)-(x1, y1) are visited.
void Paint(FImage& img, float x0, float y0, float x1, float y1, const Sdf& sdf, RGB c, float alpha = 1);
// The same with the colour chosen per pixel.
void PaintBy(FImage& img, float x0, float y0, float x1, float y1, const Sdf& sdf,
             const std::function<RGB(float x, float y)>& colour, float alpha = 1);

// Distances in pixels.
float SdCircle(float x, float y, float cx, float cy, float r);
float SdEllipse(float x, float y, float cx, float cy, float rx, float ry);
float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r);
float SdSegment(float x, float y, float ax, float ay, float bx, float by); // to the segment itself
float SdStar(float x, float y, float cx, float cy, int n, float r1, float r2, float turn = 0);
// A heart of height about 2·s centred on (cx, cy), point downwards.
float SdHeart(float x, float y, float cx, float cy, float s);

// Painting helpers on top of Paint.
void Disc(FImage& img, float cx, float cy, float r, RGB c, float alpha = 1);
void Line(FImage& img, float ax, float ay, float bx, float by, float width, RGB c, float alpha = 1);
void Star(FImage& img, float cx, float cy, float r, RGB c, int points = 5, float turn = 0);
void Heart(FImage& img, float cx, float cy, float s, RGB c);
// The outline of a rounded rectangle: a line of `width` along it.
void BoxLine(FImage& img, float cx, float cy, float hw, float hh, float r, float width, RGB c,
             float alpha = 1);

// Opaque pixels, rounded, no dither: flat areas stay exactly one colour.
TBitmap32 ToBitmapExact(const FImage& img);
// The window of a finished frame picture: the rounded rectangle filled with `window` exactly (hard
// edge); any other pixel of that colour is nudged by one level so the window's colour is unique.
void CutWindow(TBitmap32& bmp, float cx, float cy, float hw, float hh, float r, TColor32 window);

} // namespace kv::artgen
