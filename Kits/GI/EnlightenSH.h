#pragma once

// Real spherical harmonics up to band 2 (nine coefficients), the basis of the
// kit's environment, sky transfer and probe output. Coefficient order: band
// 0; band 1 as y, z, x; band 2 as xy, yz, 3z^2 - 1, xz, x^2 - y^2.

namespace Enlighten
{
// The basis at a unit direction.
void EvaluateSH9(const float direction[3], float out[9]);
// The clamped-cosine convolution factors per coefficient (pi, 2 pi / 3,
// pi / 4 by band): irradiance at normal n from radiance L is
// sum_k factor_k * L_k * Y_k(n).
extern const float kSH9CosineLobe[9];
}  // namespace Enlighten
