/*
 * Evaluates the nine basis functions at a direction and holds the cosine factors by band; the
 * direction must have unit length, as nothing here normalises it.
 */
#include "Kits/GI/EnlightenSH.h"

namespace Enlighten
{
const float kSH9CosineLobe[9] = {3.14159265f, 2.09439510f, 2.09439510f, 2.09439510f, 0.785398163f,
                                 0.785398163f, 0.785398163f, 0.785398163f, 0.785398163f};

void EvaluateSH9(const float d[3], float out[9])
{
    const float x = d[0];
    const float y = d[1];
    const float z = d[2];
    out[0] = 0.282094792f;
    out[1] = 0.488602512f * y;
    out[2] = 0.488602512f * z;
    out[3] = 0.488602512f * x;
    out[4] = 1.09254843f * x * y;
    out[5] = 1.09254843f * y * z;
    // At z = 1 this gives 0.630783, at z = 0 it gives -0.315392.
    out[6] = 0.315391565f * (3.0f * z * z - 1.0f);
    out[7] = 1.09254843f * x * z;
    out[8] = 0.546274215f * (x * x - y * y);
}
}  // namespace Enlighten
