#pragma once
// Affine and projective transformations of points and of bitmaps.
#include "core/bitmap32.h"
#include "core/geometry.h"

#include <string>

namespace kv {

// A 2-D affine map x' = A x + B y + C, y' = D x + E y + F. Steps are appended in call order: each
// new step is applied after the steps already in the matrix.
class TAffineTransformation {
  public:
    TAffineTransformation() { Clear(); }

    // The real rectangle of the source bitmap the transformation reads from.
    TFloatRect SrcRect;

    void Clear(); // identity
    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    void Skew(double fx, double fy);
    // Rotation by alpha degrees (x' = x cos + y sin, y' = -x sin + y cos) about (cx, cy).
    void Rotate(double cx, double cy, double alpha);

    // Forward mapping of one point.
    void Transform(double x, double y, double& outX, double& outY) const;
    // Bounding box of SrcRect's four transformed corners.
    TFloatRect GetTransformedBounds() const;

    // Matrix coefficients (x' = A x + B y + C, y' = D x + E y + F).
    double A = 1, B = 0, C = 0, D = 0, E = 1, F = 0;

  private:
    void Append(double a, double b, double c, double d, double e, double f);
};

// Draws src through t into dst (by src's StretchFilter, DrawMode and MasterAlpha).
void Transform(TBitmap32& dst, const TBitmap32& src, TAffineTransformation& t);
// The message for four corners that admit no projective mapping.
inline const std::string kDegenerateQuadText =
    "Преобразование невозможно: углы четырёхугольника лежат на одной прямой или слишком близко друг к "
    "другу. Переместите углы и попробуйте ещё раз.";

// The plane projective mapping (homography) that sends SrcRect's corners (left, top),
// (right, top), (right, bottom), (left, bottom) to (X0, Y0) ... (X3, Y3), solved in closed form.
// Only a convex quad warps as expected; a concave or self-crossing one folds the picture.
class TProjectiveTransformation {
  public:
    TFloatRect SrcRect;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;

    // Sets the four destination corners in the order top-left, top-right, bottom-right, bottom-left.
    void SetCorners(const double (&x)[4], const double (&y)[4]);
    // Solves the mapping; false when there is none (three corners on one line, a quad collapsed
    // to a line or a point, an empty source rectangle, values that are not finite).
    bool Prepare();
    // Forward mapping of one point (after a successful Prepare).
    void Transform(double x, double y, double& outX, double& outY) const;
    // Inverse mapping; false for a point on or beyond the mapping's horizon.
    bool Inverse(double x, double y, double& outX, double& outY) const;
    // Bounding box of the four destination corners.
    TFloatRect GetTransformedBounds() const;

    // Forward matrix (row-major, 3 x 3) and its inverse, valid after Prepare.
    double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double Mi[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  private:
    double fSide = 1; // the sign the inverse's denominator has inside the mapped rectangle
};

// Draws src through t into dst exactly as the affine Transform does (pixel centres, filters, draw
// modes and edges). Throws kv::Error(kDegenerateQuadText) when t has no mapping; nothing is drawn.
void Transform(TBitmap32& dst, const TBitmap32& src, TProjectiveTransformation& t);

// Alpha 0 on the pixels of rect's four edges (rows Top and Bottom - 1, columns Left and Right - 1)
// that lie inside the bitmap; colours kept.
void SetBorderTransparent(TBitmap32& bitmap, const TRect& rect);

} // namespace kv
