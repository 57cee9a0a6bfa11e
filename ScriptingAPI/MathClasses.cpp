// The registrations of the math classes of "QuarnEngine.dll": the values of
// MathValues.h, Mathf and Random. Operators are listed under their managed
// names (op_Addition, op_Equality, ...).
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/Random.h"

using namespace QuarnEngine;

namespace
{
// Sealed, since value types cannot be derived from in the managed type system.
const uint32_t kValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
// Abstract and sealed together are how the managed type system marks a static class: no instance
// can be made and no class can derive from it.
const uint32_t kStaticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed;
const uint32_t kPublicField = kFieldAttrPublic;
const uint32_t kPublic = kMethodAttrPublic;
const uint32_t kSpecial = kMethodAttrPublic | kMethodAttrSpecialName;
// For the entries scripts should not see, chiefly the internal calls behind the public methods.
const uint32_t kPrivate = kMethodAttrPrivate;
}  // namespace

// Scripts see what is registered here and nothing else of the C++ struct: a member added in
// MathValues.h needs its own line. Entries without an attribute argument take the builder's
// default.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Vector2)
{
    typedef Vector2 V;
    builder.Name("QuarnEngine", "Vector2").Attributes(kValueType);
    builder.Field("x", &V::x, kPublicField).Field("y", &V::y, kPublicField);
    builder.Method("GetComponent", &V::GetComponent, kPublic).Method("SetComponent", &V::SetComponent, kPublic);
    builder.Method("Lerp", &V::Lerp).Method("MultiplyComponents", &V::MultiplyComponents);
    builder.Method("Normalize", &V::Normalize).Method("GetNormalizedCopy", &V::GetNormalizedCopy, kPublic);
    builder.Method("ToString", &V::ToString).Method("GetHashCode", &V::GetHashCode).Method("Equals", &V::Equals);
    builder.Method("Dot", &V::Dot).Method("GetLength", &V::GetLength, kPublic);
    // GetSquaredLength exists as a const member and as a static function, so its bare address
    // would be ambiguous. Each cast picks one, and both are registered under the same managed
    // name.
    builder.Method("GetSquaredLength", static_cast<float (V::*)() const>(&V::GetSquaredLength), kPublic);
    builder.Method("GetSquaredLength", static_cast<float (*)(V)>(&V::GetSquaredLength));
    builder.Method("AngleBetween", &V::AngleBetween).Method("Distance", &V::Distance);
    builder.Method("Zero", &V::Zero, kPublic).Method("One", &V::One, kPublic).Method("Up", &V::Up, kPublic);
    builder.Method("Down", &V::Down, kPublic).Method("Right", &V::Right, kPublic);
    // C++ operators have no managed counterpart by themselves, so each is wrapped in a lambda. The
    // unary plus turns the lambda into a plain function pointer, from which the builder can read
    // the parameter and return types.
    builder.Method("op_Addition", +[](V a, V b) { return a + b; }, kPublic);
    builder.Method("op_Subtraction", +[](V a, V b) { return a - b; }, kPublic);
    // The vector stands on the left in the one product listed for this type; Vector3 also
    // registers the form with the number first.
    builder.Method("op_Multiply", +[](V a, float d) { return a * d; }, kPublic);
    builder.Method("op_Division", +[](V a, float d) { return a / d; }, kPublic);
    // The C++ comparison gives a bool, while managed signatures use Bool, hence the conversion in
    // each comparison wrapper.
    builder.Method("op_Equality", +[](V a, V b) { return Bool::From(a == b); }, kPublic);
    builder.Method("op_Inequality", +[](V a, V b) { return Bool::From(a != b); }, kPublic);
    // Both conversions carry the managed name op_Implicit and are told apart by their signatures,
    // one for each direction between Vector2 and Vector3.
    builder.Method("op_Implicit", &V::FromVector3, kPublic).Method("op_Implicit", &V::ToVector3, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Vector3)
{
    typedef Vector3 V;
    builder.Name("QuarnEngine", "Vector3").Attributes(kValueType);
    // Marked public so that scripts can use the components directly; Rect and Ray register their
    // fields without this mark and offer accessor methods.
    builder.Field("x", &V::x, kPublicField).Field("y", &V::y, kPublicField).Field("z", &V::z, kPublicField);
    builder.Method("Lerp", &V::Lerp).Method("StepTowards", &V::StepTowards);
    builder.Method("GetComponent", &V::GetComponent, kPublic).Method("SetComponent", &V::SetComponent, kPublic);
    builder.Method("MultiplyComponents", &V::MultiplyComponents).Method("Cross", &V::Cross);
    builder.Method("GetHashCode", &V::GetHashCode).Method("Equals", &V::Equals);
    // Two overloads with different effects: the static one takes a vector and returns the result,
    // the member returns nothing and so can only change the vector it is called on. Mixing up the
    // casts would not compile.
    builder.Method("Normalize", static_cast<V (*)(V)>(&V::Normalize));
    builder.Method("Normalize", static_cast<void (V::*)()>(&V::Normalize));
    builder.Method("GetNormalizedCopy", &V::GetNormalizedCopy, kPublic).Method("ToString", &V::ToString);
    builder.Method("Dot", &V::Dot).Method("AngleBetween", &V::AngleBetween).Method("Distance", &V::Distance);
    builder.Method("GetLength", static_cast<float (*)(V)>(&V::GetLength));
    builder.Method("GetLength", static_cast<float (V::*)() const>(&V::GetLength), kPublic);
    builder.Method("GetSquaredLength", static_cast<float (*)(V)>(&V::GetSquaredLength));
    builder.Method("GetSquaredLength", static_cast<float (V::*)() const>(&V::GetSquaredLength), kPublic);
    builder.Method("ComponentMin", &V::ComponentMin).Method("ComponentMax", &V::ComponentMax);
    builder.Method("Zero", &V::Zero, kPublic).Method("One", &V::One, kPublic);
    builder.Method("Forward", &V::Forward, kPublic).Method("Back", &V::Back, kPublic);
    builder.Method("Up", &V::Up, kPublic).Method("Down", &V::Down, kPublic);
    builder.Method("Left", &V::Left, kPublic).Method("Right", &V::Right, kPublic);
    builder.Method("op_Addition", +[](V a, V b) { return a + b; }, kPublic);
    builder.Method("op_Subtraction", +[](V a, V b) { return a - b; }, kPublic);
    builder.Method("op_UnaryNegation", +[](V a) { return -a; }, kPublic);
    // Both orders are registered because managed operators are looked up by parameter types: v * 2
    // finds the first entry and 2 * v the second.
    builder.Method("op_Multiply", +[](V a, float d) { return a * d; }, kPublic);
    builder.Method("op_Multiply", +[](float d, V a) { return d * a; }, kPublic);
    builder.Method("op_Division", +[](V a, float d) { return a / d; }, kPublic);
    builder.Method("op_Equality", +[](V a, V b) { return Bool::From(a == b); }, kPublic);
    builder.Method("op_Inequality", +[](V a, V b) { return Bool::From(a != b); }, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Vector4)
{
    typedef Vector4 V;
    builder.Name("QuarnEngine", "Vector4").Attributes(kValueType);
    builder.Field("x", &V::x, kPublicField).Field("y", &V::y, kPublicField);
    builder.Field("z", &V::z, kPublicField).Field("w", &V::w, kPublicField);
    builder.Method("GetComponent", &V::GetComponent, kPublic).Method("SetComponent", &V::SetComponent, kPublic);
    builder.Method("GetHashCode", &V::GetHashCode).Method("Equals", &V::Equals).Method("ToString", &V::ToString);
    // Dot needs no cast as it has a single C++ form; GetSquaredLength has the static and the
    // member form, as in the other vectors.
    builder.Method("Dot", &V::Dot).Method("GetSquaredLength", static_cast<float (*)(V)>(&V::GetSquaredLength));
    builder.Method("GetSquaredLength", static_cast<float (V::*)() const>(&V::GetSquaredLength), kPublic);
    builder.Method("Zero", &V::Zero, kPublic);
    // This type's operators are subtraction, division and equality. A script that needs another
    // one, such as op_Addition, finds it only once it is registered here.
    builder.Method("op_Subtraction", +[](V a, V b) { return a - b; }, kPublic);
    builder.Method("op_Division", +[](V a, float d) { return a / d; }, kPublic);
    builder.Method("op_Equality", +[](V a, V b) { return Bool::From(a == b); }, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Quaternion)
{
    typedef Quaternion Q;
    builder.Name("QuarnEngine", "Quaternion").Attributes(kValueType);
    builder.Field("x", &Q::x, kPublicField).Field("y", &Q::y, kPublicField);
    builder.Field("z", &Q::z, kPublicField).Field("w", &Q::w, kPublicField);
    builder.Method("Identity", &Q::Identity, kPublic).Method("Dot", &Q::Dot);
    builder.Method("AngleAxis", &Q::AngleAxis).Method("LookRotation", &Q::LookRotation);
    builder.Method("Lerp", &Q::Lerp).Method("Inverse", &Q::Inverse).Method("ToString", &Q::ToString);
    builder.Method("GetEulerAngles", &Q::GetEulerAngles, kPublic).Method("SetEulerAngles", &Q::SetEulerAngles, kPublic);
    // Three angles or one vector: same managed name, and the cast selects the C++ overload for
    // each line.
    builder.Method("Euler", static_cast<Q (*)(float, float, float)>(&Q::Euler));
    builder.Method("Euler", static_cast<Q (*)(Vector3)>(&Q::Euler));
    builder.Method("GetHashCode", &Q::GetHashCode).Method("Equals", &Q::Equals);
    // Two differently named C++ functions share the managed name op_Multiply. They need no cast,
    // and the managed side picks one by the operand types.
    builder.Method("op_Multiply", &Q::Multiply, kPublic).Method("op_Multiply", &Q::RotateVector, kPublic);
    builder.Method("op_Inequality", +[](Q a, Q b) { return Bool::From(a != b); }, kPublic);
    // These two are ordinary private methods, each with an INTERNAL_CALL_ partner further down
    // that is registered through the macro.
    builder.Method("Internal_ToEulerRad", &Q::Internal_ToEulerRad, kPrivate);
    builder.Method("Internal_FromEulerRad", &Q::Internal_FromEulerRad, kPrivate);
    // The macro registers internal calls, the entries that lead into the engine. Each of the six
    // has a method of the same name without the INTERNAL_CALL_ prefix above, so a renamed method
    // should be changed in both places.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_AngleAxis", &Q::INTERNAL_CALL_AngleAxis, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_LookRotation", &Q::INTERNAL_CALL_LookRotation, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Lerp", &Q::INTERNAL_CALL_Lerp, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Inverse", &Q::INTERNAL_CALL_Inverse, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_ToEulerRad", &Q::INTERNAL_CALL_Internal_ToEulerRad, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_FromEulerRad", &Q::INTERNAL_CALL_Internal_FromEulerRad, kPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Matrix4x4)
{
    typedef Matrix4x4 M;
    builder.Name("QuarnEngine", "Matrix4x4").Attributes(kValueType);
    // The first digit runs fastest: m00, m10, m20, m30, then m01 and so on through all sixteen.
    // Marshalled records cross in declaration order, so the sequence should be kept as it is.
    builder.Field("m00", &M::m00, kPublicField).Field("m10", &M::m10, kPublicField);
    builder.Field("m20", &M::m20, kPublicField).Field("m30", &M::m30, kPublicField);
    builder.Field("m01", &M::m01, kPublicField).Field("m11", &M::m11, kPublicField);
    builder.Field("m21", &M::m21, kPublicField).Field("m31", &M::m31, kPublicField);
    builder.Field("m02", &M::m02, kPublicField).Field("m12", &M::m12, kPublicField);
    builder.Field("m22", &M::m22, kPublicField).Field("m32", &M::m32, kPublicField);
    builder.Field("m03", &M::m03, kPublicField).Field("m13", &M::m13, kPublicField);
    builder.Field("m23", &M::m23, kPublicField).Field("m33", &M::m33, kPublicField);
    // The two element getters have different names in C++ and in the managed class, so they are
    // not overloads and need no casts.
    builder.Method("GetElement", &M::GetElement, kPublic).Method("GetElementAt", &M::GetElementAt, kPublic);
    builder.Method("GetColumn", &M::GetColumn).Method("GetHashCode", &M::GetHashCode).Method("Equals", &M::Equals);
    builder.Method("Inverse", &M::Inverse).Method("GetInverse", &M::GetInverse, kPublic);
    builder.Method("TransformPoint", &M::TransformPoint);
    builder.Method("Zero", &M::Zero, kPublic).Method("Identity", &M::Identity, kPublic);
    builder.Method("ToString", &M::ToString);
    builder.Method("op_Equality", +[](M a, M b) { return Bool::From(a == b); }, kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Inverse", &M::INTERNAL_CALL_Inverse, kPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Rect)
{
    typedef Rect R;
    builder.Name("QuarnEngine", "Rect").Attributes(kValueType);
    // A rectangle is held as its minimum corner and its size. There is no field for the maximum
    // edges, so the GetXMax and GetYMax registered below have to work from these four values.
    builder.Field("m_XMin", &R::m_XMin).Field("m_YMin", &R::m_YMin);
    builder.Field("m_Width", &R::m_Width).Field("m_Height", &R::m_Height);
    builder.Method("GetX", &R::GetX, kPublic).Method("SetX", &R::SetX, kPublic);
    builder.Method("GetY", &R::GetY, kPublic).Method("SetY", &R::SetY, kPublic);
    builder.Method("GetWidth", &R::GetWidth, kPublic).Method("SetWidth", &R::SetWidth, kPublic);
    builder.Method("GetHeight", &R::GetHeight, kPublic).Method("SetHeight", &R::SetHeight, kPublic);
    builder.Method("GetPosition", &R::GetPosition, kPublic).Method("GetSize", &R::GetSize, kPublic);
    builder.Method("GetCenter", &R::GetCenter, kPublic);
    builder.Method("GetMin", &R::GetMin, kPublic).Method("GetMax", &R::GetMax, kPublic);
    builder.Method("GetXMin", &R::GetXMin, kPublic).Method("SetXMin", &R::SetXMin, kPublic);
    builder.Method("GetYMin", &R::GetYMin, kPublic).Method("SetYMin", &R::SetYMin, kPublic);
    builder.Method("GetXMax", &R::GetXMax, kPublic).Method("SetXMax", &R::SetXMax, kPublic);
    builder.Method("GetYMax", &R::GetYMax, kPublic).Method("SetYMax", &R::SetYMax, kPublic);
    // The const belongs to the member function's type; a cast without it would match neither
    // overload and fail to compile.
    builder.Method("Contains", static_cast<Bool (R::*)(Vector2) const>(&R::Contains));
    builder.Method("Contains", static_cast<Bool (R::*)(Vector3) const>(&R::Contains));
    // Private, unlike its neighbours: registered for use inside the class and not offered to
    // scripts.
    builder.Method("OrderMinMax", &R::OrderMinMax, kPrivate);
    // The second overload adds a Bool to the rectangle; both keep one managed name and differ by
    // parameter count.
    builder.Method("Overlaps", static_cast<Bool (R::*)(R) const>(&R::Overlaps));
    builder.Method("Overlaps", static_cast<Bool (R::*)(R, Bool) const>(&R::Overlaps));
    builder.Method("ToString", &R::ToString).Method("GetHashCode", &R::GetHashCode).Method("Equals", &R::Equals);
    builder.Method("op_Equality", +[](R a, R b) { return Bool::From(a == b); }, kPublic);
    builder.Method("op_Inequality", +[](R a, R b) { return Bool::From(a != b); }, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Ray)
{
    builder.Name("QuarnEngine", "Ray").Attributes(kValueType);
    // Neither field is marked public and the list below has getters but no setters, so the
    // registered methods let a script read a ray's parts but not replace them one at a time.
    builder.Field("m_Origin", &Ray::m_Origin).Field("m_Direction", &Ray::m_Direction);
    builder.Method("GetOrigin", &Ray::GetOrigin, kPublic).Method("GetDirection", &Ray::GetDirection, kPublic);
    builder.Method("GetPoint", &Ray::GetPoint).Method("ToString", &Ray::ToString);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Hash128)
{
    builder.Name("QuarnEngine", "Hash128").Attributes(kValueType);
    // Four words make up the 128 bits. They are not marked public; scripts work with the hash
    // through its text, its comparisons and its hash code.
    builder.Field("word0", &Hash128::word0).Field("word1", &Hash128::word1);
    builder.Field("word2", &Hash128::word2).Field("word3", &Hash128::word3);
    builder.Method("ToString", &Hash128::ToString).Method("Equals", &Hash128::Equals).Method("GetHashCode", &Hash128::GetHashCode);
    builder.Method("op_Equality", +[](Hash128 a, Hash128 b) { return Bool::From(a == b); }, kPublic);
    QUARN_INTERNAL_CALL_METHOD("Internal_Hash128ToString", &Hash128::Internal_Hash128ToString, kPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Mathf)
{
    typedef Mathf M;
    builder.Name("QuarnEngine", "Mathf").Attributes(kStaticClass);
    // Names the struct that holds the class's static fields; the member pointer on the next line
    // refers to it.
    builder.Statics<quarnapi::MathfStatics>();
    // Init-only is the managed readonly: the value is meant to be assigned by the static
    // constructor registered on the next line and not changed afterwards.
    builder.StaticField("Epsilon", &quarnapi::MathfStatics::Epsilon, kPublicField | kFieldAttrInitOnly);
    builder.StaticConstructor(&quarnapi::InitMathfStatics);
    builder.Method("Sin", &M::Sin).Method("Cos", &M::Cos).Method("Tan", &M::Tan);
    builder.Method("Asin", &M::Asin).Method("Acos", &M::Acos).Method("Atan", &M::Atan).Method("Atan2", &M::Atan2);
    builder.Method("Sqrt", &M::Sqrt).Method("Abs", &M::Abs);
    // Min, Max and Clamp come in a float and an int32_t form. The cast fixes which one is
    // registered, and scripts reach the right one by argument type.
    builder.Method("Min", static_cast<float (*)(float, float)>(&M::Min));
    builder.Method("Max", static_cast<float (*)(float, float)>(&M::Max));
    builder.Method("Min", static_cast<int32_t (*)(int32_t, int32_t)>(&M::Min));
    builder.Method("Max", static_cast<int32_t (*)(int32_t, int32_t)>(&M::Max));
    // A function without a cast has one C++ form. Giving such a function a second overload makes
    // its bare address ambiguous, so the line then needs a cast like those above.
    builder.Method("Pow", &M::Pow).Method("Log", &M::Log).Method("Ceil", &M::Ceil).Method("Floor", &M::Floor);
    builder.Method("Round", &M::Round).Method("CeilToInteger", &M::CeilToInteger).Method("FloorToInteger", &M::FloorToInteger);
    builder.Method("RoundToInteger", &M::RoundToInteger).Method("Sign", &M::Sign);
    builder.Method("Clamp", static_cast<float (*)(float, float, float)>(&M::Clamp));
    builder.Method("Clamp", static_cast<int32_t (*)(int32_t, int32_t, int32_t)>(&M::Clamp));
    builder.Method("ClampUnit", &M::ClampUnit).Method("Lerp", &M::Lerp).Method("LerpDegrees", &M::LerpDegrees);
    builder.Method("StepTowards", &M::StepTowards).Method("SmoothStep", &M::SmoothStep).Method("NearlyEqual", &M::NearlyEqual);
    // The third parameter is a reference, so the call updates a variable of the caller and the
    // managed signature has to pass it by reference. The longer form takes six arguments, the
    // shorter one four.
    builder.Method("DampTowards", static_cast<float (*)(float, float, float&, float, float, float)>(&M::DampTowards));
    builder.Method("DampTowards", static_cast<float (*)(float, float, float&, float)>(&M::DampTowards));
    builder.Method("DampTowardsDegrees", &M::DampTowardsDegrees);
    builder.Method("Wrap", &M::Wrap).Method("DegreesDelta", &M::DegreesDelta).Method("LerpFactor", &M::LerpFactor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Random)
{
    typedef QuarnEngine::Random R;
    // Sealed but not abstract, so unlike Mathf this is not a static class in the managed sense,
    // although the Range overloads are static functions.
    builder.Name("QuarnEngine", "Random").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("SetSeed", &R::SetSeed, kPublic);
    // The two Range overloads are registered by different routes: the integer one is an ordinary
    // method, the float one further down is itself an internal call. Scripts see one name and two
    // signatures.
    builder.Method("Range", static_cast<int32_t (*)(int32_t, int32_t)>(&R::Range));
    builder.Method("InsideUnitCircle", &R::InsideUnitCircle, kPublic);
    QUARN_INTERNAL_CALL_METHOD("Range", static_cast<float (*)(float, float)>(&R::Range), kPublic);
    // The last three internal calls are private; scripts draw and seed through the public entries
    // above.
    QUARN_INTERNAL_CALL_METHOD("GetRandomUnitCircle", &R::GetRandomUnitCircle, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("RandomRangeInt", &R::RandomRangeInt, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("set_seed", &R::set_seed, kPrivate);
}

namespace quarnapi
{
// Puts the ten classes defined above into the assembly. A definition alone is not enough: a type
// left out here still compiles but is not added by this function, so a new math class needs both a
// definition and a line here.
void AddMathClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Vector2>();
    assembly.Add<Vector3>();
    assembly.Add<Vector4>();
    assembly.Add<Quaternion>();
    assembly.Add<Matrix4x4>();
    assembly.Add<Rect>();
    assembly.Add<Ray>();
    assembly.Add<Hash128>();
    assembly.Add<Mathf>();
    assembly.Add<QuarnEngine::Random>();
}
}
