#pragma once

// Transcendental functions that give the same bits on every x86-64 processor.
// The C library picks its sine, arc tangent, logarithm and power routines by
// the processor's features (fused multiply-add variants and plain ones), and
// their last bits differ now and then; results the engine stores, compares or
// hands to scripts must not. These are computed with plain IEEE operations
// only (the argument reduction on integers, the series in 80-bit extended
// precision, never a transcendental instruction of the processor), so each
// result is the same everywhere and within about one unit in the last place
// of the correctly rounded double. Special values follow the C library's
// rules (NaN in, NaN out; signed zeros kept; domain errors give NaN).
//
// Float results are these doubles rounded to float. Any thread may call them.

double PortableSin(double x);
double PortableCos(double x);
double PortableTan(double x);
// Sine and cosine of one argument, reduced once.
void PortableSinCos(double x, double& sine, double& cosine);

double PortableAsin(double x);
double PortableAcos(double x);
double PortableAtan(double x);
// Angle of the point (x, y), in (-pi, pi].
double PortableAtan2(double y, double x);

// Natural logarithm.
double PortableLog(double x);
double PortableExp(double x);
double PortablePow(double base, double exponent);

inline float PortableSinf(float x) { return static_cast<float>(PortableSin(x)); }
inline float PortableCosf(float x) { return static_cast<float>(PortableCos(x)); }
inline float PortableAtan2f(float y, float x) { return static_cast<float>(PortableAtan2(y, x)); }
