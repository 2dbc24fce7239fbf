// The library's tolerances, named by what they measure. Lengths are in the units of the part they
// are measured in; directions are compared by the components of unit vectors; values are the
// numbers of catalogs, expressions and dialogs.
#pragma once

namespace ortz::tol {

// ---- Lengths ----
// A length, distance or extent that is none: a degenerate edge or vector, a frame without size.
constexpr double kNoLength = 1e-9;
// Two points that are one point: curve ends that touch, a point on a face, a seat found again.
constexpr double kSamePoint = 1e-6;
// A position or offset the user works with: below it an offset is zero, within it unchanged.
constexpr double kPosition = 1e-5;
// A distance the host's measurement gives back (a clearance, a minimum distance) that is contact.
constexpr double kContact = 1e-4;
// A size as the user reads it (a screw length, a seat height): within it nothing changed.
constexpr double kReadSize = 1e-3;
// Box extents that overlap by less than this only touch.
constexpr double kBoxTouch = 1e-10;
// Sizes (diameters, depths) of holes compared; positions by the square of kSamePosition2's root.
constexpr double kHoleSize = 1e-10;
constexpr double kSamePosition2 = 1e-20;

// ---- Volumes and placements ----
// A body's volume that changed by less than this fraction did not change (a cut that took nothing).
constexpr double kVolumeRelative = 1e-6;
// Two volumes measured of one body in two ways (two units, before and after a copy) are the same.
constexpr double kSameVolume = 1e-7;
// Components of two rotations compared as the same placement.
constexpr double kSameRotation = 1e-9;
// Offsets of two placements compared, relative to max(1, |offset|).
constexpr double kSameOffset = 1e-6;

// ---- Directions ----
// A component of a unit vector taken as 0 or as 1: a direction along an axis.
constexpr double kAxisComponent = 1e-5;
// Two orientations (matrices of unit vectors) compared component by component as the same.
constexpr double kOrientation = 1e-5;
// Two normals or axes compared as parallel; a normal made a unit vector.
constexpr double kParallel = 1e-4;
// A vector shorter than this has no direction (it is not made a unit vector).
constexpr double kNoDirection = 1e-12;
// A vector made a unit vector by the concept design's coordinate systems.
constexpr double kFrameAxis = 1e-10;

// ---- Parameters ----
// A face's or curve's parameter taken as within its range's end.
constexpr double kParameter = 1e-5;

// ---- Values ----
// A clearance, a stock size's fraction or a fit below this is none.
constexpr double kNoClearance = 1e-4;
// Catalog values, range ends and steps compared absolutely; a fraction taken as whole.
constexpr double kValue = 1e-10;
// Values compared relative to their size (times max(1, |value|)): expression values, scales.
constexpr double kRelative = 1e-9;
// A step count or a ratio taken as whole; a marker value (such as -1 for "not read yet") recognised.
constexpr double kWholeRatio = 1e-6;
// A dialog value at its scale's end.
constexpr double kRangeEnd = 1e-4;
// A number printed as 0.
constexpr double kPrintedZero = 1e-12;
// A divisor or a vector that is not exactly zero (a guard, not a tolerance).
constexpr double kNonZero = 1e-300;

} // namespace ortz::tol
