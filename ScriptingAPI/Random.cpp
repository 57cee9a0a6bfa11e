#include "ScriptingAPI/Random.h"

#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
namespace
{
typedef void SetSeedCall(int32_t seed);
typedef float RangeCall(float min, float max);
typedef int32_t RangeIntCall(int32_t min, int32_t max);
typedef void UnitCircleCall(Vector2* value);
}  // namespace

void Random::SetSeed(int32_t seed)
{
    set_seed(seed);
}

float Random::Range(float min, float max)
{
    return quarnapi::InternalCall<"QuarnEngine.Random::Range(System.Single,System.Single)", RangeCall>()(min, max);
}

int32_t Random::Range(int32_t min, int32_t max)
{
    return RandomRangeInt(min, max);
}

void Random::GetRandomUnitCircle(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.Random::GetRandomUnitCircle(QuarnEngine.Vector2&)", UnitCircleCall>()(&value);
}

Vector2 Random::InsideUnitCircle()
{
    Vector2 value(0.0f, 0.0f);
    GetRandomUnitCircle(value);
    return value;
}

void Random::set_seed(int32_t seed)
{
    quarnapi::InternalCall<"QuarnEngine.Random::set_seed(System.Int32)", SetSeedCall>()(seed);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return quarnapi::InternalCall<"QuarnEngine.Random::RandomRangeInt(System.Int32,System.Int32)", RangeIntCall>()(min, max);
}
}  // namespace QuarnEngine
