/*
 * Checks script field transfer from field selection to stored bytes. Managed test classes are
 * described to the runtime, instances are filled by hand, and the streams, trees, command lists or
 * log messages that result are compared with expectations. One pair of helpers writes an object to
 * a byte vector and reads it back; a second pair does the same with a stored type tree beside the
 * bytes. Many expected streams are put together value by value instead of coming from the writer,
 * so an error that writer and reader share still shows. Field order in the test classes is part of
 * the expectations.
 */
#include "Runtime/Mono/ScriptFieldSerialization.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/Testing/ScriptTestSupport.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/SerializedCopy.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

// --- Test classes of "MonoTestScripts.dll" ---

namespace fieldtest
{
typedef QuarnEngine::MonoBehaviour FieldScriptBase;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using System::Collections::Generic::List;

// A one-byte enum, which the selection test expects to be stored. WideMood is its counterpart: the
// 64-bit underlying type is refused with a log message and the field is left out.
enum class ByteMood : uint8_t
{
    Calm = 1,
};
enum class WideMood : int64_t
{
    Far = 1,
};
typedef mr::DelegateOf<void> FieldNotify;

// [Serializable] struct and classes.
struct FieldPoint
{
    int32_t x;
    // Two bytes in the stream, followed by the align to 4, so one point takes 8 bytes: 4 for x, 2
    // for y and 2 of padding. The struct has no ManagedObject base and therefore lies inline in
    // its owner and in array elements.
    int16_t y;
};
// The member constructed is described without the public flag, so it stays out of the stream and
// gets its 7 from Construct alone. Tests use it to recognise an object that the transfer made and
// constructed, as NewFieldObject makes no constructor call of its own. What is stored are a and b,
// 8 bytes.
struct FieldItem : ManagedObject
{
    int32_t a;
    float b;
    int32_t constructed;
    static void Construct(ManagedObject* self) { static_cast<FieldItem*>(self)->constructed = 7; }
};
// Refers to its own class through next. That field is left out when the class is flattened into a
// parent's list, as the class would otherwise keep unfolding into itself until the depth limit;
// value is what remains.
struct FieldNode : ManagedObject
{
    FieldNode* next;
    int32_t value;
};
// Puts an object reference one level down, next to a plain number. A remap list keeps the
// reference and drops the number, which shows that the filtering reaches into nested ranges.
struct FieldHolder : ManagedObject
{
    QuarnEngine::Object* target;
    int32_t plain;
};

// Every primitive kind and a string, public, in declaration order.
struct PrimitiveFieldScript : FieldScriptBase
{
    Bool flag;
    char16_t letter;
    int8_t s8;
    uint8_t u8;
    int16_t s16;
    uint16_t u16;
    int32_t s32;
    uint32_t u32;
    int64_t s64;
    uint64_t u64;
    float f;
    double d;
    // Two tests depend on this field being last. The string test compares the tail of the stream
    // with it, and the round-trip test compares raw memory from flag up to this offset, because
    // the string pointer differs between two objects even when the text is equal.
    ManagedString* text;
};

// The selection rules.
struct SelectionFieldScript : FieldScriptBase
{
    int32_t shown;
    int32_t hidden;
    int32_t marked;
    int32_t readOnly;
    int32_t notSerialized;
    int32_t dotted;
    FieldNotify* notify;
    ByteMood mood;
    WideMood wide;
    SelectionFieldScript* self;
    FieldNode* node;
};
// The field secret has no public flag. It is stored because the class description carries the
// SerializePrivateVariables attribute. As the base of DerivedFieldScript the class also shows the
// order of inherited fields.
struct PrivateFieldScript : FieldScriptBase
{
    int32_t secret;
};
struct DerivedFieldScript : PrivateFieldScript
{
    int32_t own;
};

struct ValueFieldScript : FieldScriptBase
{
    // From here to color lie 43 floats in a row (3 + 2 + 4 + 4 + 4 + 16 + 6 + 4), which tests fill
    // through a pointer to the first one. A member of another type inside this run would break
    // those loops and the fixed stream offsets, such as byte 68 for the matrix. With 4 bytes each
    // for color32 and mask the stream is 180 bytes long.
    QuarnEngine::Vector3 v3;
    QuarnEngine::Vector2 v2;
    QuarnEngine::Vector4 v4;
    QuarnEngine::Rect rect;
    QuarnEngine::Quaternion rotation;
    QuarnEngine::Matrix4x4 matrix;
    QuarnEngine::Bounds bounds;
    QuarnEngine::Color color;
    QuarnEngine::Color32 color32;
    QuarnEngine::LayerMask mask;
};

// The field order fixes where the counts lie in the stream. With flags and bytes empty, the count
// of ints is at byte 8, which the refused-count test overwrites. The member floats is the one list
// among arrays, so a single script covers both forms.
struct ArrayFieldScript : FieldScriptBase
{
    ManagedArrayOf<Bool>* flags;
    ManagedArrayOf<uint8_t>* bytes;
    ManagedArrayOf<int32_t>* ints;
    List<float>* floats;
    ManagedArrayOf<ManagedString*>* texts;
    ManagedArrayOf<QuarnEngine::Vector3>* vectors;
};

// Holds a struct and a class, each as a single field and as array elements. The stream begins with
// 8 bytes of point and 8 of item; if items is empty its count is at byte 16 and the count of
// points at byte 20.
struct NestedFieldScript : FieldScriptBase
{
    FieldPoint point;
    FieldItem* item;
    ManagedArrayOf<FieldItem*>* items;
    ManagedArrayOf<FieldPoint>* points;
};

// A reference takes 12 bytes in the stream, so number lies at bytes 0 to 3, target at 4 to 15, and
// primitive begins at 16, the offset that the class-mismatch check patches. The field target is
// typed as the general Object class and primitive as one script class, so the same stored ID can
// fit one and not the other.
struct ReferenceFieldScript : FieldScriptBase
{
    int32_t number;
    QuarnEngine::Object* target;
    PrimitiveFieldScript* primitive;
    ManagedArrayOf<QuarnEngine::Object*>* targets;
    FieldHolder* holder;
};

// The two counters are described without the public flag. A read therefore does not overwrite
// them, and they tell how often the callbacks ran on this very object. The only stored field is
// value.
struct CallbackFieldScript : FieldScriptBase
{
    int32_t before;
    int32_t after;
    int32_t value;
};

// A chain of nested classes, each holding the next.
#define FIELD_TEST_LINK(N, NEXT) \
    struct FieldLink##N : ManagedObject \
    { \
        NEXT* next; \
        QuarnEngine::Vector3 where; \
    };
struct FieldLink9 : ManagedObject
{
    int32_t end;
};
// The links are defined from the last to the first because a link's next names the following type,
// which has to be declared by then.
FIELD_TEST_LINK(8, FieldLink9)
FIELD_TEST_LINK(7, FieldLink8)
FIELD_TEST_LINK(6, FieldLink7)
FIELD_TEST_LINK(5, FieldLink6)
FIELD_TEST_LINK(4, FieldLink5)
FIELD_TEST_LINK(3, FieldLink4)
FIELD_TEST_LINK(2, FieldLink3)
FIELD_TEST_LINK(1, FieldLink2)
#undef FIELD_TEST_LINK
struct ChainFieldScript : FieldScriptBase
{
    // This field is depth 0 of the chain, link 1's next is depth 1, and link 8's next is depth 8.
    // That equals kScriptFieldDepthLimit, so FieldLink9 is not reached and its field end does not
    // turn up in a list.
    FieldLink1* first;
};

// Bool, SInt32, String, Vector3[].
struct ExampleFieldScript : FieldScriptBase
{
    Bool on;
    int32_t seven;
    ManagedString* name;
    ManagedArrayOf<QuarnEngine::Vector3>* points;
};

// Classes that wrap native records.
struct WrapperFieldScript : FieldScriptBase
{
    QuarnEngine::AnimationCurve* curve;
    QuarnEngine::Gradient* gradient;
    ManagedArrayOf<QuarnEngine::AnimationCurve*>* curves;
};

// The current layout of a class whose stored data is older (see
// SfOldLayout below).
// A field renamed twice: the data may hold it under either former name.
struct FormerNameScript : FieldScriptBase
{
    int32_t power;
    int32_t speed;
};

// Its fields meet the data of SfOldLayout in different ways: another type (count, ratio, small,
// flag, label, single), another name (score), other elements (numbers, points), a single value
// that became an array (emptied), or nothing stored (note, added, item, point, kept, items). A
// field that is renamed or retyped here needs the old layout and the conversion test changed along
// with it.
struct ChangedFieldScript : FieldScriptBase
{
    float count;
    int32_t ratio;
    int32_t small;
    Bool flag;
    Bool byteFlag;
    ManagedString* label;
    ManagedString* note;
    ManagedArrayOf<int32_t>* numbers;
    ManagedArrayOf<QuarnEngine::Vector3>* points;
    double single;
    int32_t score;
    int32_t added;
    QuarnEngine::LayerMask mask;
    FieldItem* item;
    FieldPoint point;
    ManagedArrayOf<float>* kept;
    ManagedArrayOf<int32_t>* emptied;
    ManagedArrayOf<FieldItem*>* items;
};

// The GUI module's style class, and fields of it and of offsets.
struct FieldStyle : ManagedObject
{
    void* m_Ptr;
    // Bookkeeping outside the stored style: told counts the calls of InternalOnAfterDeserialize on
    // this object, and order holds the position of the latest call among those on all style
    // objects.
    int32_t told;
    int32_t order;
    void InternalOnAfterDeserialize();
};
struct StyleFieldScript : FieldScriptBase
{
    FieldStyle* style;
    QuarnEngine::RectOffset* offset;
    ManagedArrayOf<FieldStyle*>* styles;
    int32_t after;
};

// Benchmark shape: arrays of floats.
struct FloatArrayFieldScript : FieldScriptBase
{
    ManagedArrayOf<float>* a;
    ManagedArrayOf<float>* b;
};
}  // namespace fieldtest

QUARN_DECLARE_MANAGED_TYPE(fieldtest::ByteMood);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::WideMood);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldNotify);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldPoint);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldItem);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldNode);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldHolder);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::PrimitiveFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::SelectionFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::PrivateFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::DerivedFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::ValueFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::ArrayFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::NestedFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::ReferenceFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::CallbackFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink1);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink2);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink3);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink4);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink5);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink6);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink7);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink8);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldLink9);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::ChainFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FloatArrayFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::ExampleFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::WrapperFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::ChangedFieldScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FormerNameScript);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::FieldStyle);
QUARN_DECLARE_MANAGED_TYPE(fieldtest::StyleFieldScript);

using namespace fieldtest;

namespace
{
// The serializable attribute is what lets a class be flattened into a script's field list as a
// nested class.
const uint32_t kSerializableClass = kTypeAttrPublic | kTypeAttrSerializable;

void FieldCallbackBefore(ManagedObject* self)
{
    ++static_cast<CallbackFieldScript*>(self)->before;
}
void FieldCallbackAfter(ManagedObject* self)
{
    ++static_cast<CallbackFieldScript*>(self)->after;
}
// Before-serialize is the first entry and after-deserialize the second. Both functions have the
// same signature, so exchanging them would still compile, and the counters would then record the
// wrong side.
const QuarnEngine::ISerializationCallbackReceiverVTable kFieldCallbacks = {&FieldCallbackBefore, &FieldCallbackAfter};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(fieldtest::ByteMood)
{
    builder.Name("", "ByteMood").Attributes(kSerializableClass);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::WideMood)
{
    builder.Name("", "WideMood").Attributes(kSerializableClass);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::FieldNotify)
{
    mr::DescribeDelegate(builder, "", "FieldNotify");
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::FieldPoint)
{
    builder.Name("", "FieldPoint").Attributes(kSerializableClass);
    builder.Field("x", &FieldPoint::x, kFieldAttrPublic).Field("y", &FieldPoint::y, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::FieldItem)
{
    // Naming Construct here is what lets the runtime run it on items that a transfer creates;
    // without it the tests would find 0 in constructed and not 7.
    builder.Name("", "FieldItem").Attributes(kSerializableClass).Constructor(&FieldItem::Construct);
    builder.Field("a", &FieldItem::a, kFieldAttrPublic).Field("b", &FieldItem::b, kFieldAttrPublic);
    // Described without an access flag, so the field counts as private and is not selected for
    // storage.
    builder.Field("constructed", &FieldItem::constructed);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::FieldNode)
{
    builder.Name("", "FieldNode").Attributes(kSerializableClass);
    builder.Field("next", &FieldNode::next, kFieldAttrPublic).Field("value", &FieldNode::value, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::FieldHolder)
{
    builder.Name("", "FieldHolder").Attributes(kSerializableClass);
    builder.Field("target", &FieldHolder::target, kFieldAttrPublic).Field("plain", &FieldHolder::plain, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::PrimitiveFieldScript)
{
    builder.Name("", "PrimitiveFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("flag", &PrimitiveFieldScript::flag, kFieldAttrPublic);
    builder.Field("letter", &PrimitiveFieldScript::letter, kFieldAttrPublic);
    builder.Field("s8", &PrimitiveFieldScript::s8, kFieldAttrPublic);
    builder.Field("u8", &PrimitiveFieldScript::u8, kFieldAttrPublic);
    builder.Field("s16", &PrimitiveFieldScript::s16, kFieldAttrPublic);
    builder.Field("u16", &PrimitiveFieldScript::u16, kFieldAttrPublic);
    builder.Field("s32", &PrimitiveFieldScript::s32, kFieldAttrPublic);
    builder.Field("u32", &PrimitiveFieldScript::u32, kFieldAttrPublic);
    builder.Field("s64", &PrimitiveFieldScript::s64, kFieldAttrPublic);
    builder.Field("u64", &PrimitiveFieldScript::u64, kFieldAttrPublic);
    builder.Field("f", &PrimitiveFieldScript::f, kFieldAttrPublic);
    builder.Field("d", &PrimitiveFieldScript::d, kFieldAttrPublic);
    builder.Field("text", &PrimitiveFieldScript::text, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::SelectionFieldScript)
{
    builder.Name("", "SelectionFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("shown", &SelectionFieldScript::shown, kFieldAttrPublic);
    builder.Field("hidden", &SelectionFieldScript::hidden);
    // Not public either, but the SerializeField attribute brings it into the list. The field
    // hidden, one line up, differs just in lacking that attribute.
    builder.Field("marked", &SelectionFieldScript::marked).Attribute<QuarnEngine::SerializeField>();
    builder.Field("readOnly", &SelectionFieldScript::readOnly, kFieldAttrPublic | kFieldAttrInitOnly);
    builder.Field("notSerialized", &SelectionFieldScript::notSerialized, kFieldAttrPublic | kFieldAttrNotSerialized);
    // Public and without a refusing attribute: it is the dot in the name that keeps this field
    // out.
    builder.Field("<dotted>k.BackingField", &SelectionFieldScript::dotted, kFieldAttrPublic);
    builder.Field("notify", &SelectionFieldScript::notify, kFieldAttrPublic);
    builder.Field("mood", &SelectionFieldScript::mood, kFieldAttrPublic);
    builder.Field("wide", &SelectionFieldScript::wide, kFieldAttrPublic);
    builder.Field("self", &SelectionFieldScript::self, kFieldAttrPublic);
    builder.Field("node", &SelectionFieldScript::node, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::PrivateFieldScript)
{
    builder.Name("", "PrivateFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::SerializePrivateVariables>();
    builder.Field("secret", &PrivateFieldScript::secret);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::DerivedFieldScript)
{
    builder.Name("", "DerivedFieldScript").Base<PrivateFieldScript>().Attributes(kTypeAttrPublic);
    builder.Field("own", &DerivedFieldScript::own, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::ValueFieldScript)
{
    builder.Name("", "ValueFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("v3", &ValueFieldScript::v3, kFieldAttrPublic).Field("v2", &ValueFieldScript::v2, kFieldAttrPublic);
    builder.Field("v4", &ValueFieldScript::v4, kFieldAttrPublic).Field("rect", &ValueFieldScript::rect, kFieldAttrPublic);
    builder.Field("rotation", &ValueFieldScript::rotation, kFieldAttrPublic);
    builder.Field("matrix", &ValueFieldScript::matrix, kFieldAttrPublic);
    builder.Field("bounds", &ValueFieldScript::bounds, kFieldAttrPublic);
    builder.Field("color", &ValueFieldScript::color, kFieldAttrPublic);
    builder.Field("color32", &ValueFieldScript::color32, kFieldAttrPublic);
    builder.Field("mask", &ValueFieldScript::mask, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::ArrayFieldScript)
{
    builder.Name("", "ArrayFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("flags", &ArrayFieldScript::flags, kFieldAttrPublic).Field("bytes", &ArrayFieldScript::bytes, kFieldAttrPublic);
    builder.Field("ints", &ArrayFieldScript::ints, kFieldAttrPublic).Field("floats", &ArrayFieldScript::floats, kFieldAttrPublic);
    builder.Field("texts", &ArrayFieldScript::texts, kFieldAttrPublic);
    builder.Field("vectors", &ArrayFieldScript::vectors, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::NestedFieldScript)
{
    builder.Name("", "NestedFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("point", &NestedFieldScript::point, kFieldAttrPublic).Field("item", &NestedFieldScript::item, kFieldAttrPublic);
    builder.Field("items", &NestedFieldScript::items, kFieldAttrPublic);
    builder.Field("points", &NestedFieldScript::points, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::ReferenceFieldScript)
{
    builder.Name("", "ReferenceFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("number", &ReferenceFieldScript::number, kFieldAttrPublic);
    builder.Field("target", &ReferenceFieldScript::target, kFieldAttrPublic);
    builder.Field("primitive", &ReferenceFieldScript::primitive, kFieldAttrPublic);
    builder.Field("targets", &ReferenceFieldScript::targets, kFieldAttrPublic);
    builder.Field("holder", &ReferenceFieldScript::holder, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::CallbackFieldScript)
{
    builder.Name("", "CallbackFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("before", &CallbackFieldScript::before).Field("after", &CallbackFieldScript::after);
    builder.Field("value", &CallbackFieldScript::value, kFieldAttrPublic);
    // Implementing the interface is what adds callback commands to the class's lists. The vtable
    // is passed by address and has static storage, so it outlives the description.
    builder.Implements<QuarnEngine::ISerializationCallbackReceiver>(&kFieldCallbacks);
}
// One definition serves links 1 to 8, whose members are named alike. The namespace Chains shows in
// the depth message as 'Chains::FieldLink8.next', while the script class, which has no namespace,
// appears as plain 'ChainFieldScript.first'.
#define FIELD_TEST_LINK_TYPE(N) \
    QUARN_DEFINE_MANAGED_TYPE(fieldtest::FieldLink##N) \
    { \
        builder.Name("Chains", "FieldLink" #N).Attributes(kSerializableClass); \
        builder.Field("next", &FieldLink##N::next, kFieldAttrPublic).Field("where", &FieldLink##N::where, kFieldAttrPublic); \
    }
FIELD_TEST_LINK_TYPE(1)
FIELD_TEST_LINK_TYPE(2)
FIELD_TEST_LINK_TYPE(3)
FIELD_TEST_LINK_TYPE(4)
FIELD_TEST_LINK_TYPE(5)
FIELD_TEST_LINK_TYPE(6)
FIELD_TEST_LINK_TYPE(7)
FIELD_TEST_LINK_TYPE(8)
#undef FIELD_TEST_LINK_TYPE
QUARN_DEFINE_MANAGED_TYPE(fieldtest::FieldLink9)
{
    builder.Name("Chains", "FieldLink9").Attributes(kSerializableClass);
    builder.Field("end", &FieldLink9::end, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::ChainFieldScript)
{
    builder.Name("", "ChainFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("first", &ChainFieldScript::first, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::FloatArrayFieldScript)
{
    builder.Name("", "FloatArrayFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("a", &FloatArrayFieldScript::a, kFieldAttrPublic).Field("b", &FloatArrayFieldScript::b, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(fieldtest::ExampleFieldScript)
{
    builder.Name("", "ExampleFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("on", &ExampleFieldScript::on, kFieldAttrPublic).Field("seven", &ExampleFieldScript::seven, kFieldAttrPublic);
    builder.Field("name", &ExampleFieldScript::name, kFieldAttrPublic);
    builder.Field("points", &ExampleFieldScript::points, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(fieldtest::WrapperFieldScript)
{
    builder.Name("", "WrapperFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("curve", &WrapperFieldScript::curve, kFieldAttrPublic);
    builder.Field("gradient", &WrapperFieldScript::gradient, kFieldAttrPublic);
    builder.Field("curves", &WrapperFieldScript::curves, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(fieldtest::FormerNameScript)
{
    typedef QuarnEngine::Serialization::FormerlySerializedAsAttribute Former;
    builder.Name("", "FormerNameScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Two attributes on one field, so data holding either strength or might is read into power,
    // and the present name works as well. One field can carry up to kScriptFieldMaxFormerNames,
    // which is 4.
    builder.Field("power", &FormerNameScript::power, kFieldAttrPublic).Attribute<Former>("strength").Attribute<Former>("might");
    builder.Field("speed", &FormerNameScript::speed, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::ChangedFieldScript)
{
    builder.Name("", "ChangedFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("count", &ChangedFieldScript::count, kFieldAttrPublic);
    builder.Field("ratio", &ChangedFieldScript::ratio, kFieldAttrPublic);
    builder.Field("small", &ChangedFieldScript::small, kFieldAttrPublic);
    builder.Field("flag", &ChangedFieldScript::flag, kFieldAttrPublic);
    builder.Field("byteFlag", &ChangedFieldScript::byteFlag, kFieldAttrPublic);
    builder.Field("label", &ChangedFieldScript::label, kFieldAttrPublic);
    builder.Field("note", &ChangedFieldScript::note, kFieldAttrPublic);
    builder.Field("numbers", &ChangedFieldScript::numbers, kFieldAttrPublic);
    builder.Field("points", &ChangedFieldScript::points, kFieldAttrPublic);
    builder.Field("single", &ChangedFieldScript::single, kFieldAttrPublic);
    builder.Field("score", &ChangedFieldScript::score, kFieldAttrPublic);
    builder.Field("added", &ChangedFieldScript::added, kFieldAttrPublic);
    builder.Field("mask", &ChangedFieldScript::mask, kFieldAttrPublic);
    builder.Field("item", &ChangedFieldScript::item, kFieldAttrPublic);
    builder.Field("point", &ChangedFieldScript::point, kFieldAttrPublic);
    builder.Field("kept", &ChangedFieldScript::kept, kFieldAttrPublic);
    builder.Field("emptied", &ChangedFieldScript::emptied, kFieldAttrPublic);
    builder.Field("items", &ChangedFieldScript::items, kFieldAttrPublic);
}

namespace
{
// One counter for all style objects, so the numbers show the order of calls across objects. Other
// tests leave it advanced; a test that checks exact positions has to set it to 0 before its read.
int32_t s_FieldStyleOrder = 0;
}  // namespace

void fieldtest::FieldStyle::InternalOnAfterDeserialize()
{
    ++told;
    order = ++s_FieldStyleOrder;
}

QUARN_DEFINE_MANAGED_TYPE(fieldtest::FieldStyle)
{
    // The managed name is GUIStyle, whatever the C++ type is called, and this is the name that
    // appears in type trees. The class is not marked serializable, so it does not qualify as a
    // nested class and depends on the GUI host naming it.
    builder.Name("QuarnEngine", "GUIStyle").Attributes(kTypeAttrPublic);
    builder.Field("m_Ptr", &FieldStyle::m_Ptr).Field("told", &FieldStyle::told).Field("order", &FieldStyle::order);
    builder.Method("InternalOnAfterDeserialize", &FieldStyle::InternalOnAfterDeserialize);
}
QUARN_DEFINE_MANAGED_TYPE(fieldtest::StyleFieldScript)
{
    builder.Name("", "StyleFieldScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("style", &StyleFieldScript::style, kFieldAttrPublic);
    builder.Field("offset", &StyleFieldScript::offset, kFieldAttrPublic);
    builder.Field("styles", &StyleFieldScript::styles, kFieldAttrPublic);
    builder.Field("after", &StyleFieldScript::after, kFieldAttrPublic);
}

namespace scripttest
{
// Puts the classes above into the test assembly. The types of fields are added along with the
// scripts that hold them, down to the closed generic List<float> that ArrayFieldScript uses for
// floats.
void RegisterScriptFieldTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ChangedFieldScript>();
    assembly.Add<FormerNameScript>();
    assembly.Add<FieldStyle>();
    assembly.Add<StyleFieldScript>();
    assembly.Add<ByteMood>();
    assembly.Add<WideMood>();
    assembly.Add<FieldNotify>();
    assembly.Add<FieldPoint>();
    assembly.Add<FieldItem>();
    assembly.Add<FieldNode>();
    assembly.Add<FieldHolder>();
    assembly.Add<PrimitiveFieldScript>();
    assembly.Add<SelectionFieldScript>();
    assembly.Add<PrivateFieldScript>();
    assembly.Add<DerivedFieldScript>();
    assembly.Add<ValueFieldScript>();
    assembly.Add<ArrayFieldScript>();
    assembly.Add<NestedFieldScript>();
    assembly.Add<ReferenceFieldScript>();
    assembly.Add<CallbackFieldScript>();
    assembly.Add<FieldLink1>();
    assembly.Add<FieldLink2>();
    assembly.Add<FieldLink3>();
    assembly.Add<FieldLink4>();
    assembly.Add<FieldLink5>();
    assembly.Add<FieldLink6>();
    assembly.Add<FieldLink7>();
    assembly.Add<FieldLink8>();
    assembly.Add<FieldLink9>();
    assembly.Add<ChainFieldScript>();
    assembly.Add<FloatArrayFieldScript>();
    assembly.Add<ExampleFieldScript>();
    assembly.Add<WrapperFieldScript>();
    assembly.Add<List<float>>();
}
}  // namespace scripttest

// --- Helpers ---

namespace
{
typedef std::vector<uint8_t> FieldBytes;

// Makes an instance and calls no constructor on it. A test that needs the constructor's work calls
// ManagedObjectConstructLogged afterwards, as is done for the list in the tolerant round trip.
template<class T>
T* NewFieldObject()
{
    T* object = static_cast<T*>(ManagedObjectNew(mr::ClassOf<T>()));
    return object;
}

// Without a cache the command list is built for this one write. CompleteWriting has to precede the
// copy of the bytes, since the writer is cached. The object may change during the call: a null
// nested-class field, or a null element in an array of such a class, is replaced by a new
// instance.
template<class T>
FieldBytes WriteFields(T* object, MonoScriptCache* cache = nullptr, TransferOptions options = kNoTransferOptions)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().Init(&sink);
    TransferScriptFields(transfer, object, mr::ClassOf<T>(), cache);
    transfer.GetCachedWriter().CompleteWriting();
    return FieldBytes(bytes.begin(), bytes.end());
}

// The position after the read is reported beside the failure flag. Comparing it with the input
// size shows that padding and the skipped parts of a value were consumed too, which the field
// values alone would not reveal.
struct FieldReadResult
{
    uint64_t end;
    bool failed;
};

// The transfer type decides the byte order: BinaryReadTransfer for native data,
// SwappedBinaryReadTransfer for the other order. Failure and position are taken before End is
// called on the reader.
template<class Transfer, class T>
FieldReadResult ReadFields(const FieldBytes& bytes, T* object, MonoScriptCache* cache = nullptr)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    Transfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    TransferScriptFields(transfer, object, mr::ClassOf<T>(), cache);
    const bool failed = transfer.GetCachedReader().HasFailed();
    const uint64_t end = transfer.GetCachedReader().GetPosition();
    transfer.GetCachedReader().End();
    return FieldReadResult{end, failed};
}

// Appends the value as it lies in memory, in the machine's own byte order. Literal expectations
// such as {1, 0, 0, 0} for a true flag fit a little-endian machine.
template<class T>
void PutBytes(FieldBytes& bytes, T value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

// Appends the bytes of the value back to front, so on a little-endian machine 0x1234 becomes 0x12,
// 0x34. For a one-byte value the result is the same as that of PutBytes.
template<class T>
void PutSwapped(FieldBytes& bytes, T value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    for (size_t i = sizeof(T); i > 0; --i)
        bytes.push_back(p[i - 1]);
}

// Fills with zeros up to a multiple of 4, counted from the start of the vector. It agrees with the
// stream's align because the vector holds the stream from its first byte. A size of 67 grows to
// 68; a size of 64 stays.
void PutPad(FieldBytes& bytes)
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

template<class E>
ManagedArrayOf<E>* NewFieldArray(int32_t length)
{
    return static_cast<ManagedArrayOf<E>*>(ManagedArrayNew(mr::ClassOf<E>(), length));
}

// Takes the element class directly, for arrays whose elements are object pointers. The caller
// casts the result to the field's array type, and elements that it does not set stay null.
ManagedArray* NewFieldArrayOf(ManagedClass* element, int32_t length)
{
    return ManagedArrayNew(element, length);
}

struct ListedField
{
    std::string name;
    uint32_t metaFlags;
    int32_t nestedCount;
};

// Builds a list, copies the parts that tests compare and frees the list again; the names go into
// std::string before that. A callback command is shown as <callback>. A key without operations
// gives an empty vector, which looks the same as a class with no fields for that key.
std::vector<ListedField> ListFields(ManagedClass* klass, ScriptFieldTransferKey key)
{
    std::vector<ListedField> out;
    ScriptFieldCommandList* list = BuildScriptFieldCommandList(klass, key);
    if (list == nullptr)
        return out;
    for (const ScriptFieldCommand& command : list->commands)
        out.push_back(ListedField{command.args.callback != nullptr ? std::string("<callback>") : command.args.name,
                                  command.args.metaFlags, command.args.nestedCount});
    FreeScriptFieldCommandList(list);
    return out;
}

std::string FieldNames(const std::vector<ListedField>& fields)
{
    std::string names;
    for (const ListedField& field : fields)
        names += (names.empty() ? "" : " ") + field.name;
    return names;
}

// Counts messages, not occurrences: a text that stands twice in one message adds 1.
size_t SfCount(const LogCapture& log, const char* text)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Returns the first message that contains the text, or an empty string, in which later searches
// then find nothing.
std::string SfText(const LogCapture& log, const char* text)
{
    for (const std::string& message : log.Messages())
        if (message.find(text) != std::string::npos)
            return message;
    return std::string();
}

// Takes its set-up from the script component fixture, which also supplies MakeDetached for tests
// that need a component behind an instance.
class Mono_ScriptFieldSerialization : public scripttest::ScriptComponentTest
{
};
}  // namespace

// --- Field model ---

TEST_F(Mono_ScriptFieldSerialization, SelectionFollowsAccessAttributesAndKinds)
{
    LogCapture log;
    const std::vector<ListedField> fields = ListFields(mr::ClassOf<SelectionFieldScript>(), kScriptFieldKeyBinaryWrite);
    // hidden (private), readOnly, notSerialized, the dotted name, the
    // delegate and the 64-bit enum are left out; a script's field of its own
    // class is an object reference; a serializable class's field of its own
    // class is skipped inside FieldNode (node holds only value).
    EXPECT_EQ("shown marked mood self node value", FieldNames(fields));
    ASSERT_EQ(6u, fields.size());
    // Index 4 is node. Its range is one command long, the value that follows it at index 5, and
    // this count is how a run knows where the nested class ends.
    EXPECT_EQ(1, fields[4].nestedCount);
    EXPECT_EQ(1u, SfCount(log, "Unsupported enum type"));

    EXPECT_EQ("secret", FieldNames(ListFields(mr::ClassOf<PrivateFieldScript>(), kScriptFieldKeyBinaryWrite)));
    // Base class fields first.
    EXPECT_EQ("secret own", FieldNames(ListFields(mr::ClassOf<DerivedFieldScript>(), kScriptFieldKeyBinaryRead)));
}

TEST_F(Mono_ScriptFieldSerialization, MetaFlagsMarkBoolsAndChars)
{
    const std::vector<ListedField> fields = ListFields(mr::ClassOf<PrimitiveFieldScript>(), kScriptFieldKeyBinaryWrite);
    ASSERT_EQ(13u, fields.size());
    // 0x900 is the base flag 0x800 together with the bool flag 0x100, and 0x2000800 is the base
    // flag together with the char flag 0x2000000. The eleven fields after them have the base flag
    // alone.
    EXPECT_EQ(0x900u, fields[0].metaFlags);
    EXPECT_EQ(0x2000800u, fields[1].metaFlags);
    for (size_t i = 2; i < fields.size(); ++i)
        EXPECT_EQ(0x800u, fields[i].metaFlags) << fields[i].name;
}

TEST_F(Mono_ScriptFieldSerialization, DepthLimitSkipsTheDeepClassFieldAndWarnsOncePerCache)
{
    LogCapture log;
    MonoScriptCache* cache = MonoScriptCache::Build(mr::ClassOf<ChainFieldScript>(), kInstanceIDNone);
    ASSERT_NE(nullptr, cache);
    // The first request builds the five cached lists together. One warning in the log therefore
    // stands for five walks down the same chain. The message speaks of limit 7 because that is the
    // last depth still kept, while the field it names is at depth 8.
    const ScriptFieldCommandList* list = GetScriptFieldCommandList(cache, kScriptFieldKeyBinaryWrite);
    ASSERT_NE(nullptr, list);
    // first, links 1..7's next (each nested range in place), then link 8's
    // where: the class field at depth 8 (link 8's next) is gone, its
    // value-type sibling stays; the wheres of links 7..1 close the ranges.
    std::string names;
    // The list is flat and its names carry no marks, so the order has to show the nesting. A
    // link's range is its next, then the whole range of the deeper link, then its own where. That
    // gives 1 + 7 + 8 = 16 commands.
    for (const ScriptFieldCommand& command : list->commands)
        names += std::string(command.args.name) + " ";
    EXPECT_EQ(std::string("first ") + "next next next next next next next " + "where where where where where where where where ",
              names);
    ASSERT_EQ(1u, SfCount(log, "Serialization depth limit 7 exceeded at 'Chains::FieldLink8.next'"));
    const std::string text = SfText(log, "Serialization depth limit");
    EXPECT_NE(std::string::npos, text.find("Serialization hierarchy:\n8: Chains::FieldLink8.next\n7: Chains::FieldLink7.next\n"));
    EXPECT_NE(std::string::npos, text.find("1: Chains::FieldLink1.next\n0: ChainFieldScript.first\n"));
    // The reference-remap list and a second lookup log nothing more.
    GetScriptFieldCommandList(cache, kScriptFieldKeyReferenceRemap);
    EXPECT_EQ(1u, SfCount(log, "Serialization depth limit"));
    FreeScriptCache(cache);
}

TEST_F(Mono_ScriptFieldSerialization, UnsupportedEnumIsReportedForEveryListBuilt)
{
    LogCapture log;
    MonoScriptCache* cache = MonoScriptCache::Build(mr::ClassOf<SelectionFieldScript>(), kInstanceIDNone);
    // A single request, yet the class is examined once for each list of the cache. Unlike the
    // depth warning, the enum message is not held back after its first appearance.
    GetScriptFieldCommandList(cache, kScriptFieldKeyBinaryRead);
    // Once for each of the five cached lists.
    const size_t perCache = SfCount(log, "Unsupported enum type 'System.Int64' used for field 'wide' in class 'SelectionFieldScript'");
    EXPECT_EQ(5u, perCache);
    // This second request finds the installed cache and builds nothing, so the number of messages
    // stays the same.
    GetScriptFieldCommandList(cache, kScriptFieldKeyBinaryWrite);
    EXPECT_EQ(perCache, SfCount(log, "Unsupported enum type"));
    FreeScriptCache(cache);
}

TEST_F(Mono_ScriptFieldSerialization, CacheIsInstalledOnceAcrossThreads)
{
    MonoScriptCache* cache = MonoScriptCache::Build(mr::ClassOf<PrimitiveFieldScript>(), kInstanceIDNone);
    const ScriptFieldCommandList* seen[4] = {};
    std::vector<std::thread> threads;
    // Four threads ask for the same key on a record that has no cache yet. More than one of them
    // may build the lists, but the compare-and-swap installs one set, and a thread that loses has
    // to return the winner's list. Equal pointers in the four slots show that it does.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { seen[i] = GetScriptFieldCommandList(cache, kScriptFieldKeyBinaryWrite); });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(seen[0], seen[i]);
    // The two null results a caller has to reckon with: a key that is not kept in the cache, as
    // the swapped read builds its list for the transfer, and a missing cache record.
    EXPECT_EQ(nullptr, GetScriptFieldCommandList(cache, kScriptFieldKeySwappedBinaryRead));
    EXPECT_EQ(nullptr, GetScriptFieldCommandList(nullptr, kScriptFieldKeyBinaryWrite));
    FreeScriptCache(cache);
}

TEST_F(Mono_ScriptFieldSerialization, RemapListHoldsOnlyReferencesAndCallbacks)
{
    // A class of numbers and a string gives a remap nothing to visit, so its list is empty.
    EXPECT_EQ("", FieldNames(ListFields(mr::ClassOf<PrimitiveFieldScript>(), kScriptFieldKeyReferenceRemap)));
    // The last target is the one inside holder. The nested command stays because something in its
    // range is a reference; number and holder's plain are dropped.
    EXPECT_EQ("target primitive targets holder target",
              FieldNames(ListFields(mr::ClassOf<ReferenceFieldScript>(), kScriptFieldKeyReferenceRemap)));
    // A remap has both callbacks in its list, since it looks at the values and may replace them.
    // Whether the second one really runs depends on write-back, which is known only when the list
    // runs.
    EXPECT_EQ("<callback> <callback>", FieldNames(ListFields(mr::ClassOf<CallbackFieldScript>(), kScriptFieldKeyReferenceRemap)));
    // Writing lists the before-callback only, reading the after-callback.
    EXPECT_EQ("<callback> value", FieldNames(ListFields(mr::ClassOf<CallbackFieldScript>(), kScriptFieldKeyBinaryWrite)));
    EXPECT_EQ("value <callback>", FieldNames(ListFields(mr::ClassOf<CallbackFieldScript>(), kScriptFieldKeyBinaryRead)));
}

// --- Binary write ---

TEST_F(Mono_ScriptFieldSerialization, PrimitivesWriteInTheStoredLayout)
{
    // The six small values take 4 bytes each with their padding, so s32 lies at byte 24, u32 at
    // 28, s64 at 32, u64 at 40, f at 48 and d at 52. The double at 52 shows that wide values are
    // not aligned to their own size. The string adds its count at 60, three bytes and one of
    // padding, which ends the stream at 68.
    PrimitiveFieldScript* script = NewFieldObject<PrimitiveFieldScript>();
    script->flag = Bool::From(true);
    script->letter = u'A';
    script->s8 = -2;
    script->u8 = 200;
    script->s16 = -3;
    script->u16 = 0xBEEF;
    script->s32 = -4;
    script->u32 = 0xDEADBEEF;
    script->s64 = -5;
    script->u64 = 0x0102030405060708ull;
    script->f = 1.5f;
    script->d = 2.25;
    script->text = ManagedStringFromUtf8("h\xC3\xA9");

    FieldBytes expected;
    PutBytes<uint8_t>(expected, 1), PutPad(expected);
    PutBytes<uint16_t>(expected, u'A'), PutPad(expected);
    PutBytes<int8_t>(expected, -2), PutPad(expected);
    PutBytes<uint8_t>(expected, 200), PutPad(expected);
    PutBytes<int16_t>(expected, -3), PutPad(expected);
    PutBytes<uint16_t>(expected, 0xBEEF), PutPad(expected);
    PutBytes<int32_t>(expected, -4);
    PutBytes<uint32_t>(expected, 0xDEADBEEF);
    PutBytes<int64_t>(expected, -5);
    PutBytes<uint64_t>(expected, 0x0102030405060708ull);
    PutBytes<float>(expected, 1.5f);
    PutBytes<double>(expected, 2.25);
    // UTF-8 byte count, not characters.
    PutBytes<int32_t>(expected, 3);
    expected.push_back('h'), expected.push_back(0xC3), expected.push_back(0xA9), PutPad(expected);
    EXPECT_EQ(expected, WriteFields(script));
    EXPECT_EQ(FieldBytes({1, 0, 0, 0}), FieldBytes(expected.begin(), expected.begin() + 4));
}

TEST_F(Mono_ScriptFieldSerialization, StringsAreCutAtAZeroAndNullWritesEmpty)
{
    struct Case
    {
        ManagedString* value;
        FieldBytes tail;
    };
    // Given as three UTF-16 units with an explicit length, because a zero-terminated form would
    // end before the b.
    const char16_t withZero[] = {u'a', 0, u'b'};
    const Case cases[] = {
        {nullptr, {0, 0, 0, 0}},
        {ManagedStringFromUtf8(""), {0, 0, 0, 0}},
        {mr::StringFromUtf16(withZero, 3), {1, 0, 0, 0, 'a', 0, 0, 0}},
        {ManagedStringFromUtf8("x"), {1, 0, 0, 0, 'x', 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        PrimitiveFieldScript* script = NewFieldObject<PrimitiveFieldScript>();
        script->text = c.value;
        const FieldBytes bytes = WriteFields(script);
        ASSERT_GE(bytes.size(), c.tail.size());
        // As text is the last field, the end of the stream is its count, its bytes and its
        // padding: 4 bytes for an empty string, 8 for a single character.
        EXPECT_EQ(c.tail, FieldBytes(bytes.end() - static_cast<long>(c.tail.size()), bytes.end()));
        // Writing leaves the field alone. A null string is stored as an empty one but is not
        // replaced in the object, unlike a null field of a nested class.
        EXPECT_EQ(c.value, script->text);
    }
}

TEST_F(Mono_ScriptFieldSerialization, ValueTypesWriteTheirComponentsAndMatricesRowByRow)
{
    ValueFieldScript* script = NewFieldObject<ValueFieldScript>();
    script->v3 = {1, 2, 3};
    script->v2 = {4, 5};
    float* matrix = &script->matrix.m00;
    // Memory slot k holds the value k, so a number found in the stream tells directly which slot
    // it was taken from.
    for (int k = 0; k < 16; ++k)
        matrix[k] = static_cast<float>(k);  // column-major storage
    script->color32 = {0x10, 0x20, 0x30, 0x40};
    script->mask.m_Mask = 0x12345678;
    const FieldBytes bytes = WriteFields(script);
    ASSERT_EQ(static_cast<size_t>(12 + 8 + 16 + 16 + 16 + 64 + 24 + 16 + 4 + 4), bytes.size());
    float first[5];
    memcpy(first, bytes.data(), sizeof(first));
    EXPECT_EQ(1.0f, first[0]);
    EXPECT_EQ(5.0f, first[4]);
    float rows[16];
    // The matrix starts after v3, v2, v4, rect and rotation: 3 + 2 + 4 + 4 + 4 = 17 floats, 68
    // bytes.
    memcpy(rows, bytes.data() + 68, sizeof(rows));
    // Row 0 column 1 is stored at column-major index 4.
    EXPECT_EQ(4.0f, rows[1]);
    // The mirror case: row 1, column 0 comes fifth in the stream and second in memory, so its
    // value is 1. A plain block copy of the matrix would give 1 for rows[1] and 4 for rows[4].
    EXPECT_EQ(1.0f, rows[4]);
    // The last two fields take 4 bytes each. The colour goes out in the order r, g, b, a, the mask
    // as an int with its low byte first.
    const size_t color32At = bytes.size() - 8;
    EXPECT_EQ(FieldBytes({0x10, 0x20, 0x30, 0x40, 0x78, 0x56, 0x34, 0x12}), FieldBytes(bytes.begin() + static_cast<long>(color32At), bytes.end()));
}

TEST_F(Mono_ScriptFieldSerialization, ArraysWriteCountsPackedElementsAndOneAlign)
{
    ArrayFieldScript* script = NewFieldObject<ArrayFieldScript>();
    // New elements are zero, so setting the first and the last gives 1, 0, 1. The field takes 8
    // bytes: a count, three packed bytes and one of padding. An align after each element would
    // make it 16.
    script->flags = NewFieldArray<Bool>(3);
    script->flags->Data()[0] = Bool::From(true);
    script->flags->Data()[2] = Bool::From(true);
    // bytes stays null; a list of capacity 8 holding 3 floats.
    script->floats = static_cast<List<float>*>(ManagedObjectNew(mr::ClassOf<List<float>>()));
    script->floats->items = NewFieldArray<float>(8);
    script->floats->items->Data()[0] = 1.0f;
    script->floats->items->Data()[2] = 3.0f;
    // The count comes from the list's size and not from the length of its item array: 8 slots, 3
    // elements in use, 12 bytes of floats. The middle element was not set and is stored as 0.
    script->floats->size = 3;
    const FieldBytes bytes = WriteFields(script);

    FieldBytes expected;
    PutBytes<int32_t>(expected, 3), expected.push_back(1), expected.push_back(0), expected.push_back(1), PutPad(expected);
    PutBytes<int32_t>(expected, 0);  // null bytes
    PutBytes<int32_t>(expected, 0);  // null ints
    PutBytes<int32_t>(expected, 3), PutBytes(expected, 1.0f), PutBytes(expected, 0.0f), PutBytes(expected, 3.0f);
    PutBytes<int32_t>(expected, 0);  // null texts
    PutBytes<int32_t>(expected, 0);  // null vectors
    EXPECT_EQ(expected, bytes);
    // A null array is stored like an empty one, but the write does not put an empty array into the
    // field.
    EXPECT_EQ(nullptr, script->bytes);
    EXPECT_EQ(nullptr, script->ints);
}

TEST_F(Mono_ScriptFieldSerialization, NullNestedClassFieldGetsAKeptConstructedObject)
{
    NestedFieldScript* script = NewFieldObject<NestedFieldScript>();
    script->point = {5, 6};
    // The array has two null slots, and item is null as well. The nested commands need an object
    // to run on, so the write creates one in each of these places. The stream then holds zeros for
    // a and b, 8 bytes per object, while the 7 from the constructor stays in memory.
    script->items = static_cast<ManagedArrayOf<FieldItem*>*>(NewFieldArrayOf(mr::ClassOf<FieldItem>(), 2));
    const FieldBytes bytes = WriteFields(script);
    ASSERT_NE(nullptr, script->item);
    EXPECT_EQ(7, script->item->constructed);
    // Null elements of a nested-class array are created and stored too.
    ASSERT_NE(nullptr, script->items->Data()[0]);
    ASSERT_NE(nullptr, script->items->Data()[1]);
    FieldBytes expected;
    PutBytes<int32_t>(expected, 5), PutBytes<int16_t>(expected, 6), PutPad(expected);  // point
    PutBytes<int32_t>(expected, 0), PutBytes<float>(expected, 0.0f);                   // item
    PutBytes<int32_t>(expected, 2);
    for (int i = 0; i < 2; ++i)
        PutBytes<int32_t>(expected, 0), PutBytes<float>(expected, 0.0f);
    PutBytes<int32_t>(expected, 0);  // null points
    EXPECT_EQ(expected, bytes);
}

// --- Binary read ---

TEST_F(Mono_ScriptFieldSerialization, EveryKindRoundTrips)
{
    PrimitiveFieldScript* source = NewFieldObject<PrimitiveFieldScript>();
    // A raw value other than 0 and 1, to show that the byte is carried over as it is and not
    // reduced to a truth value.
    source->flag = Bool{2};
    source->letter = u'\u00e9';
    source->s8 = -100;
    source->u8 = 250;
    source->s16 = -30000;
    source->u16 = 60000;
    source->s32 = -2000000000;
    source->u32 = 4000000000u;
    source->s64 = -(int64_t(1) << 60);
    source->u64 = ~uint64_t(0);
    source->f = -0.125f;
    source->d = 1e300;
    source->text = ManagedStringFromUtf8("round \xE2\x82\xAC");
    const FieldBytes bytes = WriteFields(source);
    PrimitiveFieldScript* target = NewFieldObject<PrimitiveFieldScript>();
    const FieldReadResult result = ReadFields<BinaryReadTransfer>(bytes, target);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(2, target->flag.value);  // a stored 2 stays 2
    // Compares raw memory from flag up to the string pointer, the gaps between fields included.
    // This works because both objects come from the same allocation call and the gaps are not
    // written afterwards.
    EXPECT_EQ(0, memcmp(&source->flag, &target->flag, offsetof(PrimitiveFieldScript, text) - offsetof(PrimitiveFieldScript, flag)));
    EXPECT_EQ("round \xE2\x82\xAC", ManagedStringToUtf8(target->text));

    ValueFieldScript* values = NewFieldObject<ValueFieldScript>();
    float* all = &values->v3.x;
    // The distance from v3 to color32 divided by 4 is 43, the number of floats from v3 to the end
    // of color. Adding 0.5 gives values that a passage through an integer would cut.
    const size_t floatCount = (offsetof(ValueFieldScript, color32) - offsetof(ValueFieldScript, v3)) / 4;
    for (size_t k = 0; k < floatCount; ++k)
        all[k] = static_cast<float>(k) + 0.5f;
    values->color32 = {1, 2, 3, 4};
    values->mask.m_Mask = -1;
    ValueFieldScript* valuesBack = NewFieldObject<ValueFieldScript>();
    ReadFields<BinaryReadTransfer>(WriteFields(values), valuesBack);
    EXPECT_EQ(0, memcmp(&values->v3, &valuesBack->v3, sizeof(ValueFieldScript) - offsetof(ValueFieldScript, v3)));
}

TEST_F(Mono_ScriptFieldSerialization, ReadConsumesAlignmentAndCutsTextAtZero)
{
    PrimitiveFieldScript* script = NewFieldObject<PrimitiveFieldScript>();
    FieldBytes bytes;
    PutBytes<uint8_t>(bytes, 1), PutPad(bytes);          // flag
    PutBytes<uint16_t>(bytes, 'z'), PutPad(bytes);       // letter
    // Each round puts down one byte and three of padding. For s16 the read takes the two bytes 9
    // and 0, which is 9, and its align steps over the other two. If an align were missed, 77 would
    // not arrive in s32.
    for (int i = 0; i < 4; ++i)
        PutBytes<uint8_t>(bytes, 9), PutPad(bytes);      // s8, u8, s16 (2 bytes + pad), u16
    PutBytes<int32_t>(bytes, 77);                        // s32 after 2 + 2 bytes
    PutBytes<uint32_t>(bytes, 0), PutBytes<int64_t>(bytes, 0), PutBytes<uint64_t>(bytes, 0);
    PutBytes<float>(bytes, 0), PutBytes<double>(bytes, 0);
    // The count says 3 and the second byte is zero. The string becomes "a", but the read still
    // steps over the three bytes and the padding, which the check of the end position confirms.
    PutBytes<int32_t>(bytes, 3), bytes.push_back('a'), bytes.push_back(0), bytes.push_back('b'), PutPad(bytes);
    const FieldReadResult result = ReadFields<BinaryReadTransfer>(bytes, script);
    EXPECT_EQ(77, script->s32);
    EXPECT_EQ(9, script->s16);
    EXPECT_EQ("a", ManagedStringToUtf8(script->text));
    EXPECT_EQ(bytes.size(), result.end);
}

TEST_F(Mono_ScriptFieldSerialization, MatrixStoredRowByRowReadsIntoColumns)
{
    ValueFieldScript* script = NewFieldObject<ValueFieldScript>();
    FieldBytes bytes;
    for (int i = 0; i < 17; ++i)
        PutBytes<float>(bytes, 0.0f);  // v3, v2, v4, rect, rotation minus one word each... filled below
    bytes.clear();
    // The 17 floats of the five fields ahead of the matrix.
    for (int i = 0; i < 3 + 2 + 4 + 4 + 4; ++i)
        PutBytes<float>(bytes, 0.0f);
    // Stored row by row, so 1 to 4 are the first row and 5 starts the second: m01 becomes 2 and
    // m10 becomes 5. The data ends with the matrix; the fields behind it are not checked.
    for (int i = 1; i <= 16; ++i)
        PutBytes<float>(bytes, static_cast<float>(i));
    ReadFields<BinaryReadTransfer>(bytes, script);
    EXPECT_EQ(1.0f, script->matrix.m00);
    EXPECT_EQ(2.0f, script->matrix.m01);
    EXPECT_EQ(5.0f, script->matrix.m10);
}

TEST_F(Mono_ScriptFieldSerialization, ArraysKeepTheirObjectWhenCountsMatch)
{
    ArrayFieldScript* source = NewFieldObject<ArrayFieldScript>();
    source->bytes = NewFieldArray<uint8_t>(3);
    source->bytes->Data()[0] = 1, source->bytes->Data()[1] = 2, source->bytes->Data()[2] = 3;
    source->ints = NewFieldArray<int32_t>(3);
    source->ints->Data()[2] = 42;
    source->texts = static_cast<ManagedArrayOf<ManagedString*>*>(NewFieldArrayOf(mr::ClassOf<ManagedString>(), 2));
    source->texts->Data()[0] = ManagedStringFromUtf8("ab");
    source->vectors = NewFieldArray<QuarnEngine::Vector3>(1);
    source->vectors->Data()[0] = {1, 2, 3};
    const FieldBytes bytes = WriteFields(source);

    ArrayFieldScript* target = NewFieldObject<ArrayFieldScript>();
    // The same length as the stored array, so this object stays in the field and just its elements
    // change. The other array is 5 long against a stored 3; as a managed array cannot change its
    // length, a new one takes its place.
    ManagedArrayOf<int32_t>* sameCount = NewFieldArray<int32_t>(3);
    ManagedArrayOf<uint8_t>* otherCount = NewFieldArray<uint8_t>(5);
    target->ints = sameCount;
    target->bytes = otherCount;
    const FieldReadResult result = ReadFields<BinaryReadTransfer>(bytes, target);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(sameCount, target->ints);
    EXPECT_EQ(42, target->ints->Data()[2]);
    ASSERT_NE(otherCount, target->bytes);
    ASSERT_EQ(3, target->bytes->length);
    EXPECT_EQ(3, target->bytes->Data()[2]);
    // Null arrays and lists come back empty, not null.
    ASSERT_NE(nullptr, target->flags);
    EXPECT_EQ(0, target->flags->length);
    ASSERT_NE(nullptr, target->floats);
    EXPECT_EQ(0, target->floats->size);
    ASSERT_EQ(2, target->texts->length);
    EXPECT_EQ("ab", ManagedStringToUtf8(target->texts->Data()[0]));
    EXPECT_EQ("", ManagedStringToUtf8(target->texts->Data()[1]));
    EXPECT_EQ(3.0f, target->vectors->Data()[0].z);
}

TEST_F(Mono_ScriptFieldSerialization, ListsKeepTheirItemsWhenCountsMatch)
{
    ArrayFieldScript* source = NewFieldObject<ArrayFieldScript>();
    source->floats = static_cast<List<float>*>(ManagedObjectNew(mr::ClassOf<List<float>>()));
    source->floats->items = NewFieldArray<float>(8);
    source->floats->size = 5;
    source->floats->items->Data()[4] = 9.0f;
    const FieldBytes bytes = WriteFields(source);

    ArrayFieldScript* same = NewFieldObject<ArrayFieldScript>();
    same->floats = static_cast<List<float>*>(ManagedObjectNew(mr::ClassOf<List<float>>()));
    ManagedArrayOf<float>* items = NewFieldArray<float>(8);
    same->floats->items = items;
    // The size 5 equals the stored count, although the item array has 8 slots. The comparison goes
    // by size, so the list keeps its larger array.
    same->floats->size = 5;
    ReadFields<BinaryReadTransfer>(bytes, same);
    EXPECT_EQ(items, same->floats->items);
    EXPECT_EQ(9.0f, same->floats->items->Data()[4]);

    ArrayFieldScript* other = NewFieldObject<ArrayFieldScript>();
    other->floats = static_cast<List<float>*>(ManagedObjectNew(mr::ClassOf<List<float>>()));
    other->floats->items = NewFieldArray<float>(8);
    // Size 4 against a stored 5: the list gets a new item array of exactly 5 elements, even though
    // the old one had room for 8.
    other->floats->size = 4;
    ReadFields<BinaryReadTransfer>(bytes, other);
    EXPECT_EQ(5, other->floats->items->length);
    EXPECT_EQ(5, other->floats->size);
}

TEST_F(Mono_ScriptFieldSerialization, BadCountsFailTheReadAndLeaveTheFieldAlone)
{
    LogCapture log;
    // A negative count, one whose size in bytes exceeds 32 bits, and a moderate one that outruns
    // the data: 1000 points need 8000 bytes, and 4 are left in the stream. The read has to refuse
    // the count before it replaces the field, so the old array is still there afterwards.
    const int32_t counts[] = {-1, 0x7fffffff, 1000};
    for (int32_t count : counts)
    {
        FieldBytes bytes;
        PutBytes<int32_t>(bytes, count);
        PutBytes<int32_t>(bytes, 5);
        NestedFieldScript* script = NewFieldObject<NestedFieldScript>();
        ManagedArrayOf<FieldPoint>* points = NewFieldArray<FieldPoint>(1);
        script->points = points;
        // Skip point, item and items: only the count of points is bad.
        FieldBytes all;
        // These values take 20 bytes: 8 for point, 8 for item and 4 for the empty items. The bad
        // count then lies at byte 20.
        PutBytes<int32_t>(all, 0), PutBytes<int32_t>(all, 0);
        PutBytes<int32_t>(all, 0), PutBytes<float>(all, 0);
        PutBytes<int32_t>(all, 0);
        all.insert(all.end(), bytes.begin(), bytes.end());
        const FieldReadResult result = ReadFields<BinaryReadTransfer>(all, script);
        EXPECT_TRUE(result.failed) << count;
        EXPECT_EQ(points, script->points) << count;
    }
}

TEST_F(Mono_ScriptFieldSerialization, TruncatedStreamLeavesZeros)
{
    PrimitiveFieldScript* source = NewFieldObject<PrimitiveFieldScript>();
    source->s32 = 5;
    source->d = 3.0;
    FieldBytes bytes = WriteFields(source);
    LogCapture log;
    // The six padded small values take 24 bytes and s32 the next 4, so s32 still arrives with its
    // value 5 and the fields after it find no data.
    bytes.resize(28);  // ends inside the 64-bit fields
    PrimitiveFieldScript* target = NewFieldObject<PrimitiveFieldScript>();
    // Starts at a value other than zero, so the 0.0 after the read shows that the field was
    // overwritten and not skipped. The string field behaves differently: with no data left it
    // stays null and does not become empty.
    target->d = 8.0;
    const FieldReadResult result = ReadFields<BinaryReadTransfer>(bytes, target);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(5, target->s32);
    EXPECT_EQ(0.0, target->d);
    EXPECT_EQ(nullptr, target->text);
}

TEST_F(Mono_ScriptFieldSerialization, NestedClassesReadInPlaceOrIntoNewInstances)
{
    NestedFieldScript* source = NewFieldObject<NestedFieldScript>();
    source->point = {3, 4};
    source->item = NewFieldObject<FieldItem>();
    source->item->a = 11;
    source->items = static_cast<ManagedArrayOf<FieldItem*>*>(NewFieldArrayOf(mr::ClassOf<FieldItem>(), 1));
    source->items->Data()[0] = NewFieldObject<FieldItem>();
    source->items->Data()[0]->b = 2.5f;
    const FieldBytes bytes = WriteFields(source);

    NestedFieldScript* target = NewFieldObject<NestedFieldScript>();
    // This item is filled in place and remains the same object. The field items is null in the
    // target, so its array and element come from the read, and the element has been through its
    // constructor.
    FieldItem* kept = NewFieldObject<FieldItem>();
    target->item = kept;
    ReadFields<BinaryReadTransfer>(bytes, target);
    EXPECT_EQ(3, target->point.x);
    EXPECT_EQ(4, target->point.y);
    EXPECT_EQ(kept, target->item);
    EXPECT_EQ(11, kept->a);
    ASSERT_EQ(1, target->items->length);
    EXPECT_EQ(7, target->items->Data()[0]->constructed);
    EXPECT_EQ(2.5f, target->items->Data()[0]->b);
}

// --- Byte-swapped read ---

TEST_F(Mono_ScriptFieldSerialization, SwappedReadReversesNumbersButNotBytes)
{
    FieldBytes bytes;
    // Single bytes have no order and are put down directly. Values of two bytes and more are
    // reversed, the count of the string among them, while its characters stay as they are.
    PutBytes<uint8_t>(bytes, 2), PutPad(bytes);
    PutSwapped<uint16_t>(bytes, 0x1234), PutPad(bytes);
    PutBytes<int8_t>(bytes, -1), PutPad(bytes);
    PutBytes<uint8_t>(bytes, 7), PutPad(bytes);
    PutSwapped<int16_t>(bytes, -2), PutPad(bytes);
    PutSwapped<uint16_t>(bytes, 0xBEEF), PutPad(bytes);
    PutSwapped<int32_t>(bytes, -3);
    PutSwapped<uint32_t>(bytes, 0xCAFEBABE);
    PutSwapped<int64_t>(bytes, -4);
    PutSwapped<uint64_t>(bytes, 0x0102030405060708ull);
    PutSwapped<float>(bytes, 1.25f);
    PutSwapped<double>(bytes, -6.5);
    PutSwapped<int32_t>(bytes, 2), bytes.push_back('o'), bytes.push_back('k'), PutPad(bytes);
    PrimitiveFieldScript* script = NewFieldObject<PrimitiveFieldScript>();
    const FieldReadResult result = ReadFields<SwappedBinaryReadTransfer>(bytes, script);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(2, script->flag.value);
    EXPECT_EQ(0x1234, script->letter);
    EXPECT_EQ(-1, script->s8);
    EXPECT_EQ(7, script->u8);
    EXPECT_EQ(-2, script->s16);
    EXPECT_EQ(0xBEEF, script->u16);
    EXPECT_EQ(-3, script->s32);
    EXPECT_EQ(0xCAFEBABEu, script->u32);
    EXPECT_EQ(-4, script->s64);
    EXPECT_EQ(0x0102030405060708ull, script->u64);
    EXPECT_EQ(1.25f, script->f);
    EXPECT_EQ(-6.5, script->d);
    EXPECT_EQ("ok", ManagedStringToUtf8(script->text));

    // Color32 keeps its byte order; the mask and vectors are reversed.
    ValueFieldScript* values = NewFieldObject<ValueFieldScript>();
    FieldBytes valueBytes;
    // 43 floats numbered from 0: v3 takes 0 to 2, and the matrix starts at 17. The second float of
    // its first row is therefore 18, which belongs in m01.
    for (int i = 0; i < 3 + 2 + 4 + 4 + 4 + 16 + 6 + 4; ++i)
        PutSwapped<float>(valueBytes, static_cast<float>(i));
    valueBytes.insert(valueBytes.end(), {0x10, 0x20, 0x30, 0x40});
    PutSwapped<int32_t>(valueBytes, 0x00ff00ff);
    ReadFields<SwappedBinaryReadTransfer>(valueBytes, values);
    EXPECT_EQ(2.0f, values->v3.z);
    EXPECT_EQ(0x10, values->color32.r);
    EXPECT_EQ(0x40, values->color32.a);
    EXPECT_EQ(0x00ff00ff, values->mask.m_Mask);
    EXPECT_EQ(18.0f, values->matrix.m01);  // second float of the rows
}

TEST_F(Mono_ScriptFieldSerialization, SwappedArraysReadElementByElement)
{
    FieldBytes bytes;
    PutSwapped<int32_t>(bytes, 2), bytes.push_back(1), bytes.push_back(0), PutPad(bytes);  // flags
    PutSwapped<int32_t>(bytes, 0);                                                          // bytes
    PutSwapped<int32_t>(bytes, 2), PutSwapped<int32_t>(bytes, 0x01020304), PutSwapped<int32_t>(bytes, -1);
    PutSwapped<int32_t>(bytes, 1), PutSwapped<float>(bytes, 0.5f);                          // floats
    PutSwapped<int32_t>(bytes, 1), PutSwapped<int32_t>(bytes, 1), bytes.push_back('q'), PutPad(bytes);
    // A vector is reversed float by float and not as a block of 12 bytes, which would turn x, y, z
    // into z, y, x.
    PutSwapped<int32_t>(bytes, 1), PutSwapped<float>(bytes, 1), PutSwapped<float>(bytes, 2), PutSwapped<float>(bytes, 3);
    ArrayFieldScript* script = NewFieldObject<ArrayFieldScript>();
    const FieldReadResult result = ReadFields<SwappedBinaryReadTransfer>(bytes, script);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(2, script->flags->length);
    EXPECT_EQ(0x01020304, script->ints->Data()[0]);
    EXPECT_EQ(-1, script->ints->Data()[1]);
    EXPECT_EQ(0.5f, script->floats->items->Data()[0]);
    EXPECT_EQ("q", ManagedStringToUtf8(script->texts->Data()[0]));
    EXPECT_EQ(3.0f, script->vectors->Data()[0].z);
}

// --- Callbacks ---

TEST_F(Mono_ScriptFieldSerialization, CallbacksRunByTransfer)
{
    CallbackFieldScript* script = NewFieldObject<CallbackFieldScript>();
    // The write runs the before-callback and the read the after-callback. Both work on the same
    // object here, so after one of each both counters stand at 1.
    const FieldBytes bytes = WriteFields(script);
    EXPECT_EQ(1, script->before);
    EXPECT_EQ(0, script->after);
    ReadFields<BinaryReadTransfer>(bytes, script);
    EXPECT_EQ(1, script->before);
    EXPECT_EQ(1, script->after);
}

TEST_F(Mono_ScriptFieldSerialization, WritesTheThirtyTwoByteExample)
{
    ExampleFieldScript* script = NewFieldObject<ExampleFieldScript>();
    script->on = Bool::From(true);
    script->seven = 7;
    script->name = ManagedStringFromUtf8("hi");
    script->points = NewFieldArray<QuarnEngine::Vector3>(1);
    script->points->Data()[0] = {1.0f, 2.0f, 3.0f};
    // The 32 bytes are 4 for the flag with its padding, 4 for the int, 4 + 2 + 2 for the name with
    // its padding, 4 for the array count and 12 for one vector.
    FieldBytes expected = {1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 1, 0, 0, 0};
    PutBytes(expected, 1.0f), PutBytes(expected, 2.0f), PutBytes(expected, 3.0f);
    ASSERT_EQ(32u, expected.size());
    EXPECT_EQ(expected, WriteFields(script));
}

// --- Object references and remapping ---

namespace
{
// Notes the IDs and flags a remap passes, in the order of the calls, and answers from the mapping.
// An ID without an entry is answered with itself, so writing back leaves such a reference as it
// was.
class SfRecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back(oldInstanceID);
        flags.push_back(metaFlags);
        auto found = mapping.find(oldInstanceID);
        return found != mapping.end() ? found->second : oldInstanceID;
    }

    std::map<InstanceID, InstanceID> mapping;
    std::vector<InstanceID> seen;
    std::vector<TransferMetaFlags> flags;
};
}  // namespace

namespace
{
// Data as an older layout of a class stored it: a tree and its bytes.
struct SfStored
{
    // The bytes can be read only with the tree that was built from the same layout. A test that
    // patches the bytes keeps their length, so the tree still fits.
    TypeTree tree;
    FieldBytes bytes;
};

// The stored form of a script object as the current class writes it.
template<class T>
void SfStoreScript(T* object, SfStored& out)
{
    // The same SfStored is used for several scripts in a row, so the nodes of the one before have
    // to go first.
    out.tree.Reset();
    TypeTreeBuildTransfer build(out.tree);
    int32_t root = 0;
    // The script fields need a parent node. The root opened here is the one that SfReadTolerant
    // enters again under the name Base.
    build.BeginTransfer("Base", "MonoBehaviour", &root, 0);
    TransferScriptFields(build, object, mr::ClassOf<T>(), nullptr);
    build.EndTransfer();
    out.bytes = WriteFields(object);
}

// The stored form of a native struct standing for an old layout.
template<class T>
void SfStoreNative(T& value, SfStored& out)
{
    // Tree and bytes come from the same Transfer method of the struct, which keeps the two in
    // agreement.
    serializetest::BuildTypeTree(value, out.tree);
    out.bytes = serializetest::WriteBytes(value);
}

// Returns whether the reader got through without failing, which says nothing about whether fields
// were found: a field that the data lacks is no failure. The fields are looked up below the root,
// so the root has to be entered first, whatever its type. With the swap option the stored bytes
// are taken in the other order.
template<class T>
bool SfReadTolerant(const SfStored& stored, T* object, TransferOptions options = kNoTransferOptions)
{
    MemoryCacheReader source(stored.bytes.data(), stored.bytes.size());
    TypeTreeReadTransfer transfer(stored.tree.Root(), 0, static_cast<int32_t>(stored.bytes.size()), options);
    transfer.GetCachedReader().Init(&source, 0, stored.bytes.size());
    ConversionFunction* converter = nullptr;
    if (transfer.BeginTransfer("Base", "MonoBehaviour", &converter, kTypeTreeAcceptAnyType) > 0)
    {
        TransferScriptFields(transfer, object, mr::ClassOf<T>(), nullptr);
        transfer.EndTransfer();
    }
    const bool failed = transfer.GetCachedReader().HasFailed();
    transfer.GetCachedReader().End();
    return !failed;
}

}  // namespace

TEST_F(Mono_ScriptFieldSerialization, ReferencesWriteInstanceIDsAndReadOnlyMatchingClasses)
{
    // The referenced instances belong to components, because the stream stores instance IDs. The
    // script that holds the references is used here without a component of its own.
    MonoBehaviour* primitive = MakeDetached(mr::ClassOf<PrimitiveFieldScript>(), "primitive");
    MonoBehaviour* callback = MakeDetached(mr::ClassOf<CallbackFieldScript>(), "callback");
    ASSERT_NE(nullptr, primitive->GetInstance());
    ReferenceFieldScript* script = NewFieldObject<ReferenceFieldScript>();
    script->target = static_cast<QuarnEngine::Object*>(callback->GetInstance());
    script->primitive = static_cast<PrimitiveFieldScript*>(primitive->GetInstance());
    script->targets = static_cast<ManagedArrayOf<QuarnEngine::Object*>*>(NewFieldArrayOf(mr::ClassOf<QuarnEngine::Object>(), 2));
    // Element 0 is left null and is written as ID 0, 12 zero bytes like a null single reference.
    script->targets->Data()[1] = static_cast<QuarnEngine::Object*>(primitive->GetInstance());
    const FieldBytes bytes = WriteFields(script);
    FieldBytes expected;
    PutBytes<int32_t>(expected, 0);  // number
    PutBytes<int32_t>(expected, callback->GetInstanceID()), PutBytes<int64_t>(expected, 0);
    PutBytes<int32_t>(expected, primitive->GetInstanceID()), PutBytes<int64_t>(expected, 0);
    PutBytes<int32_t>(expected, 2);
    PutBytes<int32_t>(expected, 0), PutBytes<int64_t>(expected, 0);
    PutBytes<int32_t>(expected, primitive->GetInstanceID()), PutBytes<int64_t>(expected, 0);
    // The holder was null and is created by the write: a null reference of 12 bytes and the int
    // plain with 4.
    PutBytes<int32_t>(expected, 0), PutBytes<int64_t>(expected, 0), PutBytes<int32_t>(expected, 0);  // holder
    EXPECT_EQ(expected, bytes);

    ReferenceFieldScript* back = NewFieldObject<ReferenceFieldScript>();
    ReadFields<BinaryReadTransfer>(bytes, back);
    EXPECT_EQ(script->target, back->target);
    EXPECT_EQ(script->primitive, back->primitive);
    EXPECT_EQ(script->targets->Data()[1], back->targets->Data()[1]);

    // A stored reference to an object of another class than the field's
    // reads as null.
    FieldBytes wrong = bytes;
    const int32_t callbackID = callback->GetInstanceID();
    // Byte 16 is the ID of primitive, after 4 bytes of number and 12 of target. It now names the
    // component with the CallbackFieldScript instance, which does not fit a PrimitiveFieldScript
    // field.
    memcpy(wrong.data() + 16, &callbackID, 4);
    ReferenceFieldScript* mismatched = NewFieldObject<ReferenceFieldScript>();
    ReadFields<BinaryReadTransfer>(wrong, mismatched);
    EXPECT_EQ(nullptr, mismatched->primitive);
    EXPECT_NE(nullptr, mismatched->target);

    // The read guided by a stored tree resolves the same references, and
    // checks their class in the same way.
    SfStored stored;
    SfStoreScript(script, stored);
    ReferenceFieldScript* tolerant = NewFieldObject<ReferenceFieldScript>();
    tolerant->target = script->target;
    ASSERT_TRUE(SfReadTolerant(stored, tolerant));
    EXPECT_EQ(script->target, tolerant->target);
    EXPECT_EQ(script->primitive, tolerant->primitive);
    ASSERT_NE(nullptr, tolerant->targets);
    EXPECT_EQ(nullptr, tolerant->targets->Data()[0]);
    EXPECT_EQ(script->targets->Data()[1], tolerant->targets->Data()[1]);
    // The tree stays and only the bytes are exchanged. The stored layout is the same for both
    // reads, so the patched ID at byte 16 again belongs to primitive. The field held a matching
    // object from the read before, and the mismatch clears it.
    stored.bytes = wrong;
    ASSERT_TRUE(SfReadTolerant(stored, tolerant));
    EXPECT_EQ(nullptr, tolerant->primitive);
}

TEST_F(Mono_ScriptFieldSerialization, RemapPassesEveryReferenceAndWritesBackOnlyWhenAsked)
{
    MonoBehaviour* first = MakeDetached(mr::ClassOf<CallbackFieldScript>(), "first");
    MonoBehaviour* second = MakeDetached(mr::ClassOf<CallbackFieldScript>(), "second");
    ReferenceFieldScript* script = NewFieldObject<ReferenceFieldScript>();
    script->target = static_cast<QuarnEngine::Object*>(first->GetInstance());

    SfRecordingFunctor functor;
    functor.mapping[first->GetInstanceID()] = second->GetInstanceID();
    // The last argument asks for write-back. With false the functor still gets to see the
    // references, but its answers do not reach the script.
    ReferenceRemapTransfer look(&functor, kNoTransferOptions, false);
    TransferScriptFields(look, script, mr::ClassOf<ReferenceFieldScript>(), nullptr);
    // target, primitive (null), holder's target (null; holder created).
    ASSERT_EQ(3u, functor.seen.size());
    EXPECT_EQ(first->GetInstanceID(), functor.seen[0]);
    EXPECT_EQ(0, functor.seen[1]);
    for (TransferMetaFlags flags : functor.flags)
        EXPECT_NE(0u, flags & kScriptFieldMetaFlag);
    EXPECT_EQ(first->GetInstance(), script->target);
    EXPECT_EQ(nullptr, script->targets);  // stays null without write-back
    EXPECT_NE(nullptr, script->holder);   // a nested class gets an instance

    // The same functor goes through the script a second time with write-back on. Both components
    // hold the same script class and target is typed as Object, so the replacement fits the field.
    ReferenceRemapTransfer apply(&functor, kNoTransferOptions, true);
    TransferScriptFields(apply, script, mr::ClassOf<ReferenceFieldScript>(), nullptr);
    EXPECT_EQ(second->GetInstance(), script->target);
    ASSERT_NE(nullptr, script->targets);  // null becomes empty with write-back
    EXPECT_EQ(0, script->targets->length);
}

TEST_F(Mono_ScriptFieldSerialization, RemapRunsTheAfterCallbackOnlyWithWriteBack)
{
    CallbackFieldScript* script = NewFieldObject<CallbackFieldScript>();
    SfRecordingFunctor functor;
    ReferenceRemapTransfer look(&functor, kNoTransferOptions, false);
    // The before-callback runs in both kinds of remap, the after-callback only if values may have
    // been replaced. The counters therefore go from 1 and 0 to 2 and 1.
    TransferScriptFields(look, script, mr::ClassOf<CallbackFieldScript>(), nullptr);
    EXPECT_EQ(1, script->before);
    EXPECT_EQ(0, script->after);
    ReferenceRemapTransfer apply(&functor, kNoTransferOptions, true);
    TransferScriptFields(apply, script, mr::ClassOf<CallbackFieldScript>(), nullptr);
    EXPECT_EQ(2, script->before);
    EXPECT_EQ(1, script->after);
}

// --- Through the script component ---

TEST_F(Mono_ScriptFieldSerialization, CopyingAComponentCopiesItsScriptFields)
{
    MonoBehaviour* source = MakeDetached(mr::ClassOf<PrimitiveFieldScript>(), "source");
    MonoBehaviour* target = MakeDetached(mr::ClassOf<PrimitiveFieldScript>(), "target");
    PrimitiveFieldScript* from = static_cast<PrimitiveFieldScript*>(source->GetInstance());
    from->s32 = 99;
    from->text = ManagedStringFromUtf8("copied");
    // Goes through the component's own transfer, so this covers the way from a component to the
    // fields of its script instance, which the tests above call directly.
    CopySerialized(*source, *target);
    PrimitiveFieldScript* to = static_cast<PrimitiveFieldScript*>(target->GetInstance());
    ASSERT_NE(nullptr, to);
    EXPECT_EQ(99, to->s32);
    EXPECT_EQ("copied", ManagedStringToUtf8(to->text));
}

TEST_F(Mono_ScriptFieldSerialization, AComponentReadThroughItsStoredTreeReadsItsScriptFields)
{
    MonoBehaviour* source = MakeDetached(mr::ClassOf<PrimitiveFieldScript>(), "source");
    MonoBehaviour* target = MakeDetached(mr::ClassOf<PrimitiveFieldScript>(), "target");
    PrimitiveFieldScript* from = static_cast<PrimitiveFieldScript*>(source->GetInstance());
    from->s16 = -5;
    from->text = ManagedStringFromUtf8("by name");
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, kNoTransferOptions);
    // The bytes and the tree describe the whole component, in which the script fields are one
    // part. The read has to find them by name among the component's own data, and the reader must
    // not fail over the rest.
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*source);
    MemoryCacheReader reader(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
    transfer.GetCachedReader().Init(&reader, 0, bytes.size());
    target->Transfer_TypeTreeRead(transfer);
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    transfer.GetCachedReader().End();
    PrimitiveFieldScript* to = static_cast<PrimitiveFieldScript*>(target->GetInstance());
    ASSERT_NE(nullptr, to);
    EXPECT_EQ(-5, to->s16);
    EXPECT_EQ("by name", ManagedStringToUtf8(to->text));
}

// --- Type trees ---

namespace
{
// One line per node below the root: indent by level, name, type, byte size,
// meta flags in hex, version when not 1.
std::string SfDumpTree(ManagedClass* klass, ManagedObject* instance)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree);
    int32_t root = 0;
    transfer.BeginTransfer("Base", "MonoBehaviour", &root, 0);
    TransferScriptFields(transfer, instance, klass, nullptr);
    transfer.EndTransfer();
    std::string out;
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    // Node 0 is the root opened above, so the lines start with the first script field.
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        char line[256];
        // A script field has level 1 and no indent, and each further level adds two blanks. The
        // buffer takes 255 characters; snprintf cuts a longer line without harm to the rest.
        snprintf(line, sizeof(line), "%s%s %s %d %x%s\n", std::string(static_cast<size_t>(nodes[i].m_Level - 1) * 2, ' ').c_str(),
                 it.Name(), it.Type(), nodes[i].m_ByteSize, nodes[i].m_MetaFlag,
                 nodes[i].m_Version != 1 ? (" v" + std::to_string(nodes[i].m_Version)).c_str() : "");
        out += line;
    }
    return out;
}
}  // namespace

TEST_F(Mono_ScriptFieldSerialization, TypeTreeNodesOfSingleFields)
{
    // In the expected text the one- and two-byte fields carry 0x4000 on top of their command's
    // flags, so the bool's 0x900 shows as 4900 and the char's 0x2000800 as 2004800. The wider
    // numbers show their flags unchanged, and the string shows 0x8000 and 0x800. A size of -1 goes
    // with data whose length varies.
    const std::string primitive = SfDumpTree(mr::ClassOf<PrimitiveFieldScript>(), NewFieldObject<PrimitiveFieldScript>());
    EXPECT_EQ(0u, primitive.find("flag UInt8 1 4900\n"
                                 "letter UInt16 2 2004800\n"
                                 "s8 SInt8 1 4800\n"
                                 "u8 UInt8 1 4800\n"
                                 "s16 SInt16 2 4800\n"
                                 "u16 UInt16 2 4800\n"
                                 "s32 int 4 800\n"
                                 "u32 unsigned int 4 800\n"
                                 "s64 SInt64 8 800\n"
                                 "u64 UInt64 8 800\n"
                                 "f float 4 800\n"
                                 "d double 8 800\n"
                                 "text string -1 8800\n"
                                 "  Array Array -1 "))
        << primitive;
    const std::string values = SfDumpTree(mr::ClassOf<ValueFieldScript>(), NewFieldObject<ValueFieldScript>());
    EXPECT_NE(std::string::npos, values.find("v3 Vector3f 12 200800\n  x float 4 200800\n")) << values;
    EXPECT_NE(std::string::npos, values.find("rect Rectf 16 800 v2\n")) << values;
    EXPECT_NE(std::string::npos, values.find("matrix Matrix4x4f 64 800\n  e00 float 4 800\n  e01 float")) << values;
    EXPECT_NE(std::string::npos, values.find("bounds AABB 24 800\n  m_Center Vector3f 12 800\n")) << values;
    EXPECT_NE(std::string::npos, values.find("color ColorRGBA 16 800\n  r float")) << values;
    EXPECT_NE(std::string::npos, values.find("color32 ColorRGBA 4 800 v2\n  rgba unsigned int 4 801\n")) << values;
    EXPECT_NE(std::string::npos, values.find("mask BitField 4 800 v2\n  m_Bits unsigned int 4 400801\n")) << values;
    // The type name is made from the class of the field, with a dollar sign in front for a script
    // class. The 12 bytes are a 4-byte file ID and an 8-byte path ID.
    const std::string references = SfDumpTree(mr::ClassOf<ReferenceFieldScript>(), NewFieldObject<ReferenceFieldScript>());
    EXPECT_NE(std::string::npos, references.find("primitive PPtr<$PrimitiveFieldScript> 12 800\n  m_FileID int 4")) << references;
}

TEST_F(Mono_ScriptFieldSerialization, TypeTreeNodesOfArraysAndNestedClasses)
{
    const std::string arrays = SfDumpTree(mr::ClassOf<ArrayFieldScript>(), NewFieldObject<ArrayFieldScript>());
    // Byte arrays align twice (Array and field), int arrays never; nodes
    // below a field inherit its flags.
    EXPECT_NE(std::string::npos, arrays.find("bytes vector -1 c800\n  Array Array -1 4800\n    size int 4 800\n    data UInt8 1 800\n"))
        << arrays;
    EXPECT_NE(std::string::npos, arrays.find("ints vector -1 800\n  Array Array -1 800\n")) << arrays;
    EXPECT_NE(std::string::npos, arrays.find("vectors vector -1 800\n  Array Array -1 800\n    size int 4 800\n    data Vector3f 12 200800\n"))
        << arrays;
    const std::string nested = SfDumpTree(mr::ClassOf<NestedFieldScript>(), NewFieldObject<NestedFieldScript>());
    // FieldItem has a fixed size of 4 + 4 bytes, as its constructed member is not stored. In an
    // array of nested classes the field's node takes the element class's name where other arrays
    // say vector, and the element itself is called Generic Mono.
    EXPECT_NE(std::string::npos, nested.find("item FieldItem 8 800\n  a int 4 800\n  b float 4 800\n")) << nested;
    EXPECT_NE(std::string::npos,
              nested.find("items FieldItem -1 800\n  Array Array -1 800\n    size int 4 800\n    data Generic Mono 8 800\n      a int 4 800\n"))
        << nested;
}

// --- Curves and gradients ---

namespace
{
// A managed wrapper over a native record the test owns.
template<class Managed, class Record>
Managed* SfWrap(Record* record)
{
    // The wrapper merely points at the record. Since the wrapper's finalizer would release what
    // m_Ptr holds, a test that lends it a local record has to set m_Ptr back to null before it
    // ends.
    Managed* object = static_cast<Managed*>(ManagedObjectNew(mr::ClassOf<Managed>()));
    object->m_Ptr = record;
    return object;
}
}  // namespace

TEST_F(Mono_ScriptFieldSerialization, NullCurvesAndGradientsWriteDefaultsAndStayNull)
{
    WrapperFieldScript* script = NewFieldObject<WrapperFieldScript>();
    const FieldBytes bytes = WriteFields(script);
    FieldBytes expected;
    // A null curve is written as the default curve: a count of 0 keys, then the three ints 2, 2
    // and 4 that follow the keys.
    PutBytes<int32_t>(expected, 0), PutBytes<int32_t>(expected, 2), PutBytes<int32_t>(expected, 2), PutBytes<int32_t>(expected, 4);
    Gradient gradient;
    for (const ColorRGBA32& key : gradient.key)
        PutBytes(expected, key);
    for (uint16_t time : gradient.ctime)
        PutBytes(expected, time);
    for (uint16_t time : gradient.atime)
        PutBytes(expected, time);
    // The two key counts close the gradient as single bytes next to each other, with one align
    // after both.
    expected.push_back(2), expected.push_back(2), PutPad(expected);
    PutBytes<int32_t>(expected, 0);  // null curve array
    EXPECT_EQ(expected, bytes);
    EXPECT_EQ(nullptr, script->curve);
    EXPECT_EQ(nullptr, script->gradient);
}

TEST_F(Mono_ScriptFieldSerialization, CurvesAndGradientsRoundTripThroughTheirRecords)
{
    AnimationCurve sourceCurve;
    sourceCurve.AddKey(Keyframe(0.0f, 1.0f));
    sourceCurve.AddKey(Keyframe(2.0f, 3.0f));
    Gradient sourceGradient;
    sourceGradient.m_NumColorKeys = 3;
    // The third colour key time is outside the two keys that a default gradient has, so finding
    // the 100 after the read shows that both the count and the time came from the stream.
    sourceGradient.ctime[2] = 100;
    WrapperFieldScript* source = NewFieldObject<WrapperFieldScript>();
    source->curve = SfWrap<QuarnEngine::AnimationCurve>(&sourceCurve);
    source->gradient = SfWrap<QuarnEngine::Gradient>(&sourceGradient);
    source->curves = static_cast<ManagedArrayOf<QuarnEngine::AnimationCurve*>*>(
        NewFieldArrayOf(mr::ClassOf<QuarnEngine::AnimationCurve>(), 1));
    // The element is the same wrapper as the single field, so one record is written in two places
    // and is detached once at the end.
    source->curves->Data()[0] = source->curve;
    const FieldBytes bytes = WriteFields(source);

    AnimationCurve targetCurve;
    Gradient targetGradient;
    AnimationCurve elementCurve;
    WrapperFieldScript* target = NewFieldObject<WrapperFieldScript>();
    target->curve = SfWrap<QuarnEngine::AnimationCurve>(&targetCurve);
    target->gradient = SfWrap<QuarnEngine::Gradient>(&targetGradient);
    // The target array has the stored length and an element with a record. The read keeps both and
    // fills elementCurve, so the test can look at a record of its own.
    target->curves = static_cast<ManagedArrayOf<QuarnEngine::AnimationCurve*>*>(
        NewFieldArrayOf(mr::ClassOf<QuarnEngine::AnimationCurve>(), 1));
    target->curves->Data()[0] = SfWrap<QuarnEngine::AnimationCurve>(&elementCurve);
    const FieldReadResult result = ReadFields<BinaryReadTransfer>(bytes, target);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    ASSERT_EQ(2, targetCurve.GetKeyCount());
    EXPECT_EQ(3.0f, targetCurve.GetKey(1).value);
    EXPECT_EQ(2, elementCurve.GetKeyCount());
    EXPECT_EQ(3, targetGradient.m_NumColorKeys);
    EXPECT_EQ(100, targetGradient.ctime[2]);

    // A gradient stored with one colour key reads back with two.
    sourceGradient.m_NumColorKeys = 1;
    ReadFields<BinaryReadTransfer>(WriteFields(source), target);
    EXPECT_EQ(2, targetGradient.m_NumColorKeys);

    // The records belong to the test, not to the wrappers' finalizers.
    for (QuarnEngine::AnimationCurve* curve : {source->curve, target->curve, target->curves->Data()[0]})
        curve->m_Ptr = nullptr;
    source->gradient->m_Ptr = nullptr;
    target->gradient->m_Ptr = nullptr;
}

// --- Tolerant read (stored type trees) ---

namespace
{
struct SfStoredVector2
{
    float x, y;
    // This name goes into the stored tree as the type of the elements, and the script's Vector3
    // field has to cope with it.
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        // No z is stored, so a Vector3 filled from this data has to get its z from somewhere else;
        // the conversion test expects 0 and not what the element held before.
        transfer.Transfer(y, "y");
    }
};

// A mask of the first version (no SetVersion).
struct SfStoredMask
{
    uint32_t bits;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bits, "m_Bits");
    }
};

// An old layout of ChangedFieldScript, its fields in another order.
struct SfOldLayout
{
    // No script field has this name. It comes first, so a read by position would give its value to
    // the wrong field.
    int32_t gone = 1;
    float single = 1.5f;
    dynamic_array<SfStoredVector2> points{kMemTempAlloc};
    int32_t label = 7;
    GUIStyleFlag byteFlag{2};
    // The low byte of 256 is zero. A cut to one byte gives 0, while a test for non-zero would give
    // 1, so this value tells the two apart.
    int32_t flag = 256;
    int16_t small = -3;
    // A float for a field that is now an int, a pair for which the test expects no conversion.
    float ratio = 2.5f;
    int32_t count = 5;
    // Reaches the field score through the name conversion that the test registers, not through an
    // attribute on the field.
    int32_t sfOldScore = 11;
    SfStoredMask mask{0x20};
    float emptied = 1.0f;
    // Last, so that the SInt16 elements end the data.
    dynamic_array<int16_t> numbers = dynamic_array<int16_t>(kMemTempAlloc);

    static const char* GetTypeString() { return "MonoBehaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The struct moves its values in an order unlike that of the script's fields. Aligns after
        // the one- and two-byte values are written out here, as the script writer would add them,
        // and they become part of the stored tree.
        transfer.Transfer(gone, "gone");
        transfer.Transfer(single, "single");
        transfer.Transfer(points, "points");
        transfer.Transfer(label, "label");
        transfer.Transfer(byteFlag, "byteFlag");
        transfer.Align();
        transfer.Transfer(flag, "flag");
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(count, "count");
        transfer.Transfer(sfOldScore, "sfOldScore");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(emptied, "emptied");
        transfer.Transfer(numbers, "numbers");
        transfer.Align();
    }
};

// Installs the built-in converters for the test when nothing else did.
class SfConverters
{
public:
    // The converter table is shared by the whole process. The object installs the built-in ones if
    // the table is empty and clears them again only in that case, so converters set up by others
    // survive the test. It has to live until the last tolerant read is done.
    SfConverters() : m_Installed(GetTypeTreeConverterCount() == 0)
    {
        if (m_Installed)
            RegisterBuiltinTypeTreeConverters();
    }
    ~SfConverters()
    {
        if (m_Installed)
            ClearTypeTreeConverters();
    }

private:
    bool m_Installed;
};
}  // namespace

namespace
{
// FormerNameScript's data under one of the field's former names.
struct SfFormerLayout
{
    // Not stored as data: it is the name under which power is written. It has to be set before
    // tree and bytes are made, as both take the name from Transfer.
    const char* powerName = "might";
    int32_t power = 9;
    int32_t speed = 4;

    static const char* GetTypeString() { return "MonoBehaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order is the reverse of the script's, so a right result cannot come from position.
        // Only power changes its name between cases; speed is the control that has to arrive in
        // each of them.
        transfer.Transfer(speed, "speed");
        transfer.Transfer(power, powerName);
    }
};
}  // namespace

TEST_F(Mono_ScriptFieldSerialization, TolerantReadFindsFieldsUnderTheirFormerNameAttributes)
{
    // The two registered former names, and the present name, which has to go on working beside
    // them.
    for (const char* name : {"might", "strength", "power"})
    {
        SfFormerLayout old;
        old.powerName = name;
        SfStored stored;
        SfStoreNative(old, stored);
        FormerNameScript* script = NewFieldObject<FormerNameScript>();
        ASSERT_TRUE(SfReadTolerant(stored, script)) << name;
        EXPECT_EQ(9, script->power) << name;
        EXPECT_EQ(4, script->speed) << name;
    }
    // A name the field never had is not taken.
    SfFormerLayout other;
    other.powerName = "force";
    SfStored stored;
    SfStoreNative(other, stored);
    FormerNameScript* script = NewFieldObject<FormerNameScript>();
    ASSERT_TRUE(SfReadTolerant(stored, script));
    EXPECT_EQ(0, script->power);
    EXPECT_EQ(4, script->speed);
}

TEST_F(Mono_ScriptFieldSerialization, TolerantReadFindsFieldsByNameAndConvertsRetypedOnes)
{
    SfConverters converters;
    // Tells the lookup that a stored sfOldScore below a MonoBehaviour node may fill a field called
    // score. It is the second way to rename a field, next to the attribute on the field itself.
    RegisterAllowedNameConversion("MonoBehaviour", "sfOldScore", "score");
    SfOldLayout old;
    old.points.push_back(SfStoredVector2{1.0f, 2.0f});
    old.points.push_back(SfStoredVector2{3.0f, 4.0f});
    for (int16_t value : {int16_t(1), int16_t(-2), int16_t(300)})
        old.numbers.push_back(value);
    SfStored stored;
    SfStoreNative(old, stored);

    ChangedFieldScript* script = NewFieldObject<ChangedFieldScript>();
    // Start values for fields that the data cannot fill. The 9 stays because a float has no
    // conversion into an int, the 42 and the point because nothing is stored under their names.
    // With zeros here a wrongly cleared field would go unnoticed.
    script->ratio = 9;
    script->added = 42;
    script->point = FieldPoint{4, 5};
    // Has the stored length of 2, so the array is kept. Its 9.0 values are there to show that the
    // old z does not survive the read.
    script->points = NewFieldArray<QuarnEngine::Vector3>(2);
    ManagedArrayOf<QuarnEngine::Vector3>* points = script->points;
    points->Data()[0] = QuarnEngine::Vector3{9.0f, 9.0f, 9.0f};
    // Three elements to begin with, so the empty array expected afterwards cannot be a leftover.
    script->emptied = NewFieldArray<int32_t>(3);
    ASSERT_TRUE(SfReadTolerant(stored, script));

    EXPECT_EQ(5.0f, script->count);      // "int" into a float
    EXPECT_EQ(9, script->ratio);         // "float" into an int: no conversion
    EXPECT_EQ(-3, script->small);        // "SInt16" sign-extended
    EXPECT_EQ(0, script->flag.value);    // "int" 256 cut to a byte
    EXPECT_EQ(2, script->byteFlag.value);  // "bool" byte kept as it is
    ASSERT_NE(nullptr, script->label);   // a former number: the empty string
    EXPECT_EQ("", ManagedStringToUtf8(script->label));
    EXPECT_EQ(nullptr, script->note);    // absent: stays null
    EXPECT_EQ(1.5, script->single);
    EXPECT_EQ(11, script->score);        // stored under its former name
    EXPECT_EQ(42, script->added);
    EXPECT_EQ(static_cast<int32_t>(0xFFFF0020u), script->mask.m_Mask);  // version 1, bit 5: bits 16-31
    ASSERT_NE(nullptr, script->item);    // absent class field: a constructed instance
    EXPECT_EQ(7, script->item->constructed);
    EXPECT_EQ(4, script->point.x);       // absent struct: untouched
    EXPECT_EQ(nullptr, script->kept);
    EXPECT_EQ(nullptr, script->items);
    // A former single value: an empty array.
    ASSERT_NE(nullptr, script->emptied);
    EXPECT_EQ(0, ManagedArrayLength(script->emptied));
    // SInt16 elements converted one by one.
    ASSERT_NE(nullptr, script->numbers);
    ASSERT_EQ(3, ManagedArrayLength(script->numbers));
    EXPECT_EQ(-2, script->numbers->Data()[1]);
    EXPECT_EQ(300, script->numbers->Data()[2]);
    // Vector2f elements into Vector3: the same array, z from the default.
    EXPECT_EQ(points, script->points);
    EXPECT_EQ(3.0f, points->Data()[1].x);
    EXPECT_EQ(4.0f, points->Data()[1].y);
    EXPECT_EQ(0.0f, points->Data()[0].z);

    // A mask of the current version keeps its bits.
    SfStored current;
    // The counterpart to the old mask: stored by the current class, the node has version 2, and
    // 0x20 comes back as 0x20 without the upper 16 bits being set.
    ChangedFieldScript* masked = NewFieldObject<ChangedFieldScript>();
    masked->mask.m_Mask = 0x20;
    SfStoreScript(masked, current);
    ChangedFieldScript* back = NewFieldObject<ChangedFieldScript>();
    ASSERT_TRUE(SfReadTolerant(current, back));
    EXPECT_EQ(0x20, back->mask.m_Mask);
}

TEST_F(Mono_ScriptFieldSerialization, TolerantReadOfTheCurrentLayoutRestoresEveryKind)
{
    SfConverters converters;
    PrimitiveFieldScript* primitive = NewFieldObject<PrimitiveFieldScript>();
    primitive->flag = Bool{1};
    primitive->letter = u'q';
    primitive->s8 = -100, primitive->u8 = 250, primitive->s16 = -30000, primitive->u16 = 60000;
    primitive->s32 = -2000000000, primitive->u32 = 4000000000u;
    primitive->s64 = -(int64_t(1) << 60), primitive->u64 = ~uint64_t(0);
    primitive->f = -0.125f, primitive->d = 1e300;
    primitive->text = ManagedStringFromUtf8("tolerant \xE2\x82\xAC");
    SfStored stored;
    SfStoreScript(primitive, stored);
    PrimitiveFieldScript* primitiveBack = NewFieldObject<PrimitiveFieldScript>();
    ASSERT_TRUE(SfReadTolerant(stored, primitiveBack));
    // Writing both objects and comparing the streams checks the stored fields in one step. Strings
    // are compared by content this way, where comparing pointers would fail.
    EXPECT_EQ(WriteFields(primitive), WriteFields(primitiveBack));

    ValueFieldScript* values = NewFieldObject<ValueFieldScript>();
    float* all = &values->v3.x;
    for (size_t k = 0; k < (offsetof(ValueFieldScript, color32) - offsetof(ValueFieldScript, v3)) / 4; ++k)
        all[k] = static_cast<float>(k) + 0.5f;
    values->color32 = {1, 2, 3, 4};
    values->mask.m_Mask = 0x12345;
    SfStoreScript(values, stored);
    ValueFieldScript* valuesBack = NewFieldObject<ValueFieldScript>();
    ASSERT_TRUE(SfReadTolerant(stored, valuesBack));
    EXPECT_EQ(0, memcmp(&values->v3, &valuesBack->v3, sizeof(ValueFieldScript) - offsetof(ValueFieldScript, v3)));

    ArrayFieldScript* arrays = NewFieldObject<ArrayFieldScript>();
    arrays->flags = NewFieldArray<Bool>(3);
    arrays->flags->Data()[1] = Bool{1};
    arrays->bytes = NewFieldArray<uint8_t>(5);
    arrays->bytes->Data()[4] = 200;
    arrays->ints = NewFieldArray<int32_t>(2);
    arrays->ints->Data()[0] = -7;
    arrays->floats = static_cast<List<float>*>(ManagedObjectNew(mr::ClassOf<List<float>>()));
    // The list has to be constructed before Add can be used on it. The other list tests set items
    // and size by hand and go without.
    ManagedObjectConstructLogged(arrays->floats);
    arrays->floats->Add(2.5f);
    arrays->texts = static_cast<ManagedArrayOf<ManagedString*>*>(NewFieldArrayOf(mr::ClassOf<ManagedString>(), 2));
    arrays->texts->Data()[0] = ManagedStringFromUtf8("one");
    arrays->vectors = NewFieldArray<QuarnEngine::Vector3>(1);
    arrays->vectors->Data()[0] = QuarnEngine::Vector3{1.0f, 2.0f, 3.0f};
    SfStoreScript(arrays, stored);
    ArrayFieldScript* arraysBack = NewFieldObject<ArrayFieldScript>();
    ASSERT_TRUE(SfReadTolerant(stored, arraysBack));
    // Arrays that were null in the source come back empty. Both are written as a count of 0, so
    // the streams are still equal.
    EXPECT_EQ(WriteFields(arrays), WriteFields(arraysBack));
    ASSERT_NE(nullptr, arraysBack->texts);
    EXPECT_EQ("", ManagedStringToUtf8(arraysBack->texts->Data()[1]));  // a null element: empty, never null

    // Equal counts keep the array objects; another count gives a new array.
    ManagedArrayOf<int32_t>* ints = arraysBack->ints;
    ManagedArrayOf<Bool>* flags = NewFieldArray<Bool>(1);
    // Length 1 against a stored 3, so this array is replaced. The ints from the first read already
    // have the stored length 2 and keep their object.
    arraysBack->flags = flags;
    ASSERT_TRUE(SfReadTolerant(stored, arraysBack));
    EXPECT_EQ(ints, arraysBack->ints);
    EXPECT_NE(flags, arraysBack->flags);
    EXPECT_EQ(3, ManagedArrayLength(arraysBack->flags));

    NestedFieldScript* nested = NewFieldObject<NestedFieldScript>();
    nested->point = FieldPoint{3, -4};
    nested->item = NewFieldObject<FieldItem>();
    nested->item->a = 11;
    nested->items = static_cast<ManagedArrayOf<FieldItem*>*>(NewFieldArrayOf(mr::ClassOf<FieldItem>(), 2));
    // Element 0 is left null. Storing the script creates it, so both elements are in the data, and
    // comparing the two writes covers the created one as well.
    nested->items->Data()[1] = NewFieldObject<FieldItem>();
    nested->items->Data()[1]->b = 0.25f;
    nested->points = NewFieldArray<FieldPoint>(1);
    nested->points->Data()[0] = FieldPoint{8, 9};
    SfStoreScript(nested, stored);
    NestedFieldScript* nestedBack = NewFieldObject<NestedFieldScript>();
    ASSERT_TRUE(SfReadTolerant(stored, nestedBack));
    EXPECT_EQ(WriteFields(nested), WriteFields(nestedBack));
    ASSERT_NE(nullptr, nestedBack->items);
    EXPECT_EQ(7, nestedBack->items->Data()[0]->constructed);  // made for the element, constructed
}

namespace
{
struct SwappedLayout
{
    int64_t s64 = 0;
    // No field of PrimitiveFieldScript is called rgba, so the read passes over it. It gives the
    // tree the 4 bytes that follow s64 in the data.
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "MonoBehaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(s64, "s64");
        transfer.Transfer(rgba, "rgba");
    }
};
struct ColorLayout
{
    // A struct of its own, as the stored colour is a node with one member and not a bare number.
    struct Color
    {
        uint32_t rgba = 0;
        static const char* GetTypeString() { return "ColorRGBA"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(rgba, "rgba");
        }
    } color32;
    static const char* GetTypeString() { return "MonoBehaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color32, "color32");
    }
};
}  // namespace

TEST_F(Mono_ScriptFieldSerialization, CurveFieldsAreStoredByTheCurveRoutine)
{
    // The node of a curve field is the engine curve's own: version 2, its
    // fields hidden, quaternion-free float keys.
    const std::string tree = SfDumpTree(mr::ClassOf<WrapperFieldScript>(), NewFieldObject<WrapperFieldScript>());
    EXPECT_NE(std::string::npos, tree.find("curve AnimationCurve -1 800 v2\n"
                                           "  m_Curve vector -1 801\n"
                                           "    Array Array -1 801\n"
                                           "      size int 4 801\n"
                                           "      data Keyframe 16 801\n"))
        << tree;
    EXPECT_NE(std::string::npos, tree.find("  m_RotationOrder int 4 801\n")) << tree;

    // A field and an array element read back through the stored tree with
    // their keys, modes and rotation order.
    AnimationCurve sourceCurve;
    sourceCurve.AddKey(Keyframe(0.0f, 1.0f));
    sourceCurve.AddKey(Keyframe(2.0f, 3.0f));
    // Mode and rotation order are set away from the defaults, so the checks after the read can
    // tell a stored value from what a new curve has.
    sourceCurve.SetPostInfinity(kWrapRepeat);
    sourceCurve.SetRotationOrder(1);
    WrapperFieldScript* source = NewFieldObject<WrapperFieldScript>();
    source->curve = SfWrap<QuarnEngine::AnimationCurve>(&sourceCurve);
    source->curves = static_cast<ManagedArrayOf<QuarnEngine::AnimationCurve*>*>(
        NewFieldArrayOf(mr::ClassOf<QuarnEngine::AnimationCurve>(), 1));
    source->curves->Data()[0] = source->curve;
    SfStored stored;
    SfStoreScript(source, stored);

    AnimationCurve targetCurve;
    WrapperFieldScript* target = NewFieldObject<WrapperFieldScript>();
    // The single field gets a record owned by the test, while curves is left null. The read has to
    // make the array, its element and the element's record, which is why the element is looked at
    // through its m_Ptr further down.
    target->curve = SfWrap<QuarnEngine::AnimationCurve>(&targetCurve);
    ASSERT_TRUE(SfReadTolerant(stored, target));
    ASSERT_EQ(2, targetCurve.GetKeyCount());
    EXPECT_EQ(3.0f, targetCurve.GetKey(1).value);
    EXPECT_EQ(kWrapRepeat, targetCurve.GetPostInfinity());
    EXPECT_EQ(1, targetCurve.GetRotationOrder());
    ASSERT_NE(nullptr, target->curves);
    ASSERT_EQ(1, ManagedArrayLength(target->curves));
    const AnimationCurve* element = static_cast<const AnimationCurve*>(target->curves->Data()[0]->m_Ptr);
    ASSERT_NE(nullptr, element);
    ASSERT_EQ(2, element->GetKeyCount());
    EXPECT_EQ(1, element->GetRotationOrder());

    // The records made here belong to the test; the element's was made by
    // the read and goes with its wrapper.
    for (QuarnEngine::AnimationCurve* curve : {source->curve, target->curve})
        curve->m_Ptr = nullptr;
}

TEST_F(Mono_ScriptFieldSerialization, TolerantReadOfTheOtherByteOrder)
{
    // SInt64 reversed as a whole; Color32 bytes kept in stream order.
    SwappedLayout layout;
    SfStored stored;
    // The layout's values do not matter; it is there for the tree. The bytes are put together by
    // hand, because they have to be in the other byte order.
    serializetest::BuildTypeTree(layout, stored.tree);
    PutSwapped<int64_t>(stored.bytes, 0x0102030405060708);
    stored.bytes.insert(stored.bytes.end(), {0x10, 0x20, 0x30, 0x40});
    PrimitiveFieldScript* primitive = NewFieldObject<PrimitiveFieldScript>();
    ASSERT_TRUE(SfReadTolerant(stored, primitive, kSwapEndianess));
    EXPECT_EQ(0x0102030405060708, primitive->s64);

    // The colour's node is "ColorRGBA" with the member "rgba".
    ColorLayout colorLayout;
    serializetest::BuildTypeTree(colorLayout, stored.tree);
    // The stream has the same four bytes as before. Read as one reversed number they would end up
    // as 0x40 in r, so r equal to 0x10 shows that the colour is taken byte by byte.
    stored.bytes = {0x10, 0x20, 0x30, 0x40};
    ValueFieldScript* values = NewFieldObject<ValueFieldScript>();
    ASSERT_TRUE(SfReadTolerant(stored, values, kSwapEndianess));
    EXPECT_EQ(0x10, values->color32.r);
    EXPECT_EQ(0x40, values->color32.a);
}

TEST_F(Mono_ScriptFieldSerialization, TolerantReadRefusesACountBeyondTheData)
{
    SfConverters converters;
    ArrayFieldScript* arrays = NewFieldObject<ArrayFieldScript>();
    arrays->ints = NewFieldArray<int32_t>(2);
    SfStored stored;
    SfStoreScript(arrays, stored);
    // The "ints" count is the third count of the stream (after "flags" and
    // "bytes", each an empty array).
    const size_t countAt = 8;
    // 0x10000000 ints would be 2^30 bytes, far beyond the data. The count itself is positive and
    // fits an int, so it can be refused only by comparing it with what is stored.
    int32_t claimed = 0x10000000;
    memcpy(&stored.bytes[countAt], &claimed, 4);
    ArrayFieldScript* target = NewFieldObject<ArrayFieldScript>();
    ManagedArrayOf<int32_t>* before = NewFieldArray<int32_t>(1);
    target->ints = before;
    LogCapture log;
    EXPECT_FALSE(SfReadTolerant(stored, target));
    // The refused field keeps its former array: neither an empty nor a partly filled one takes its
    // place.
    EXPECT_EQ(before, target->ints);
}

// --- Offsets and styles ---

namespace
{
// The GUI module as far as script fields see it: it names the style class.
class SfStyleHost : public ScriptGUIHost
{
public:
    // Installs itself as the GUI host and remembers the one before, which the destructor puts
    // back. Style fields are therefore stored just while this object lives, and hosts have to be
    // nested in scope order. GetGUIStyleClass is the answer the field code needs; the pass and
    // registration methods do nothing.
    SfStyleHost() : m_Previous(SetScriptGUIHost(this)) {}
    ~SfStyleHost() override { SetScriptGUIHost(m_Previous); }
    int32_t GetGUITargetMask(ManagedClass*) override { return 1; }
    void RegisterGUINode(BehaviourListNode&) override {}
    void RunGUIPass(MonoBehaviour&, MonoBehaviourGUIState*&, ManagedMethod*, InstanceID, void*) override {}
    void DestroyGUIState(MonoBehaviourGUIState*) override {}
    ManagedClass* GetGUIStyleClass() override { return mr::ClassOf<FieldStyle>(); }

private:
    ScriptGUIHost* m_Previous;
};

// The style points at a record it does not own, so the record has to outlive the use of the style.
FieldStyle* SfStyleOver(GUIStyle* record)
{
    FieldStyle* style = NewFieldObject<FieldStyle>();
    style->m_Ptr = record;
    return style;
}

// A style record whose every serialized member differs from the default.
void SfFillStyle(GUIStyle& style, int32_t seed)
{
    style.m_Name = "btn";
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        // The seed makes the references recognisable in a stream or a remap: backgrounds are seed
        // + 0 to seed + 7 in state order, and the font is seed + 100.
        style.m_States[i].m_Background = seed + i;
        style.m_States[i].m_TextColor = ColorRGBAf(0.5f, 0.25f, 0.125f, static_cast<float>(i));
    }
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        style.m_Offsets[i] = RectOffset{i, i + 1, i + 2, i + 3};
    style.m_Font = seed + 100;
    style.m_FontSize = 14, style.m_FontStyle = 2, style.m_Alignment = 4;
    style.m_WordWrap = 1, style.m_RichText = 0;
    style.m_TextClipping = 1, style.m_ImagePosition = 3;
    style.m_ContentOffset.x = 1.5f, style.m_ContentOffset.y = -2.0f;
    style.m_FixedWidth = 10.0f, style.m_FixedHeight = 20.0f;
    style.m_StretchWidth = 0, style.m_StretchHeight = 1;
}

// The bytes of a record written on its own. Tests insert them into an expected script stream,
// which works because a style starts there at a multiple of 4, so its inner padding is the same.
FieldBytes SfStyleBytes(GUIStyle& style)
{
    std::vector<uint8_t> bytes = serializetest::WriteBytes(style);
    return FieldBytes(bytes.begin(), bytes.end());
}
}  // namespace

TEST_F(Mono_ScriptFieldSerialization, StylesAndOffsetsMoveThroughTheirRecords)
{
    SfStyleHost host;
    GUIStyle sourceStyle;
    SfFillStyle(sourceStyle, 50);
    GUIStyle firstElement;
    // One changed member, enough to tell this element from the default style written for the null
    // element after it.
    firstElement.m_FontSize = 8;
    RectOffset sourceOffset{1, -2, 3, -4};
    StyleFieldScript* source = NewFieldObject<StyleFieldScript>();
    source->style = SfStyleOver(&sourceStyle);
    source->offset = static_cast<QuarnEngine::RectOffset*>(ManagedObjectNew(mr::ClassOf<QuarnEngine::RectOffset>()));
    source->offset->m_Ptr = &sourceOffset;
    source->styles = static_cast<ManagedArrayOf<FieldStyle*>*>(NewFieldArrayOf(mr::ClassOf<FieldStyle>(), 2));
    source->styles->Data()[0] = SfStyleOver(&firstElement);
    source->after = 9;

    // The style's own layout, the four offsets, the array with a null
    // element written as a default style, then the next field.
    const FieldBytes bytes = WriteFields(source);
    GUIStyle defaults;
    FieldBytes expected = SfStyleBytes(sourceStyle);
    PutBytes<int32_t>(expected, 1), PutBytes<int32_t>(expected, -2), PutBytes<int32_t>(expected, 3), PutBytes<int32_t>(expected, -4);
    PutBytes<int32_t>(expected, 2);
    const FieldBytes element = SfStyleBytes(firstElement);
    expected.insert(expected.end(), element.begin(), element.end());
    const FieldBytes empty = SfStyleBytes(defaults);
    expected.insert(expected.end(), empty.begin(), empty.end());
    PutBytes<int32_t>(expected, 9);
    EXPECT_EQ(expected, bytes);
    EXPECT_EQ(nullptr, source->styles->Data()[1]);
    // Name "btn" and its pad, then m_Normal's background, m_Hover's.
    EXPECT_EQ(0, memcmp(&bytes[8 + 28], "\x33\0\0\0", 4));

    GUIStyle targetStyle;
    RectOffset targetOffset;
    StyleFieldScript* target = NewFieldObject<StyleFieldScript>();
    target->style = SfStyleOver(&targetStyle);
    target->offset = static_cast<QuarnEngine::RectOffset*>(ManagedObjectNew(mr::ClassOf<QuarnEngine::RectOffset>()));
    target->offset->m_Ptr = &targetOffset;
    // Starts the count again, so the single style gets 1 and the two array elements get 2 and 3 in
    // the order of the array.
    s_FieldStyleOrder = 0;
    const FieldReadResult result = ReadFields<BinaryReadTransfer>(bytes, target);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(SfStyleBytes(sourceStyle), SfStyleBytes(targetStyle));
    EXPECT_EQ(-4, targetOffset.m_Bottom);
    EXPECT_EQ(1, target->style->told);
    // New array elements are constructed objects without records: their
    // bytes are consumed, and each is told once the array is filled.
    ASSERT_NE(nullptr, target->styles);
    ASSERT_EQ(2, ManagedArrayLength(target->styles));
    EXPECT_EQ(2, target->styles->Data()[0]->order);
    EXPECT_EQ(3, target->styles->Data()[1]->order);
    EXPECT_EQ(9, target->after);
    // Objects without records write a new style's values.
    FieldBytes rewritten = SfStyleBytes(sourceStyle);
    PutBytes<int32_t>(rewritten, 1), PutBytes<int32_t>(rewritten, -2), PutBytes<int32_t>(rewritten, 3), PutBytes<int32_t>(rewritten, -4);
    PutBytes<int32_t>(rewritten, 2);
    rewritten.insert(rewritten.end(), empty.begin(), empty.end());
    rewritten.insert(rewritten.end(), empty.begin(), empty.end());
    PutBytes<int32_t>(rewritten, 9);
    EXPECT_EQ(rewritten, WriteFields(target));

    // The swapped read takes the same layout in the other byte order.
    FieldBytes swapped;
    // The style is read here directly, not through a script. Its 352 bytes are 8 for the name, 8 *
    // 28 for the states, 64 for the offsets, 12 for the font, 12 for three ints, 4 for two flags,
    // 8 for two ints, 16 for four floats and 4 for the last two flags.
    PutSwapped<int32_t>(swapped, 1), swapped.push_back('x'), PutPad(swapped);
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        PutSwapped<int32_t>(swapped, 70 + i), PutSwapped<int64_t>(swapped, 0);
        for (int c = 0; c < 4; ++c)
            PutSwapped<float>(swapped, 1.0f);
    }
    // The ints 0 to 15 run through four offsets of four sides each, so the last side of the last
    // offset holds 15.
    for (int i = 0; i < 16; ++i)
        PutSwapped<int32_t>(swapped, i);
    PutSwapped<int32_t>(swapped, 99), PutSwapped<int64_t>(swapped, 0);
    PutSwapped<int32_t>(swapped, 12), PutSwapped<int32_t>(swapped, 1), PutSwapped<int32_t>(swapped, 2);
    // Two flags share one align: they lie next to each other as single bytes and are padded
    // together.
    swapped.push_back(1), swapped.push_back(1), PutPad(swapped);
    PutSwapped<int32_t>(swapped, 0), PutSwapped<int32_t>(swapped, 0);
    PutSwapped<float>(swapped, 0.5f), PutSwapped<float>(swapped, 0.25f);
    PutSwapped<float>(swapped, 0.0f), PutSwapped<float>(swapped, 0.0f);
    swapped.push_back(1), swapped.push_back(0), PutPad(swapped);
    GUIStyle swappedStyle;
    MemoryCacheReader swappedSource(swapped.data(), swapped.size());
    SwappedBinaryReadTransfer swappedRead;
    swappedRead.GetCachedReader().Init(&swappedSource, 0, swapped.size());
    swappedStyle.Transfer(swappedRead);
    EXPECT_FALSE(swappedRead.GetCachedReader().HasFailed());
    EXPECT_EQ(swapped.size(), swappedRead.GetCachedReader().GetPosition());
    swappedRead.GetCachedReader().End();
    EXPECT_EQ("x", std::string(swappedStyle.m_Name.c_str()));
    EXPECT_EQ(77, swappedStyle.m_States[7].m_Background);
    EXPECT_EQ(15, swappedStyle.m_Offsets[3].m_Bottom);
    EXPECT_EQ(99, swappedStyle.m_Font);
    EXPECT_EQ(12, swappedStyle.m_FontSize);
    EXPECT_EQ(0.25f, swappedStyle.m_ContentOffset.y);
}

TEST_F(Mono_ScriptFieldSerialization, StylesAreStoredOnlyWhileTheGUIModuleNamesTheirClass)
{
    // Listed before the host exists, so this shows the class without its style fields. They vanish
    // from the list without a failure, and the fields around them move up.
    EXPECT_EQ("offset after", FieldNames(ListFields(mr::ClassOf<StyleFieldScript>(), kScriptFieldKeyBinaryWrite)));
    SfStyleHost host;
    EXPECT_EQ("style offset styles after", FieldNames(ListFields(mr::ClassOf<StyleFieldScript>(), kScriptFieldKeyBinaryWrite)));
    // Styles hold references: the remap list has them, not the offset.
    EXPECT_EQ("style styles", FieldNames(ListFields(mr::ClassOf<StyleFieldScript>(), kScriptFieldKeyReferenceRemap)));

    const std::string tree = SfDumpTree(mr::ClassOf<StyleFieldScript>(), NewFieldObject<StyleFieldScript>());
    EXPECT_EQ(0u, tree.find("style GUIStyle -1 8800\n"
                            "  m_Name string -1 c800\n"
                            "    Array Array -1 4801\n"))
        << tree;
    EXPECT_NE(std::string::npos, tree.find("  m_Hover GUIStyleState 28 800\n"
                                           "    m_Background PPtr<Texture2D> 12 800\n"
                                           "      m_FileID int 4 801\n"
                                           "      m_PathID SInt64 8 801\n"
                                           "    m_TextColor ColorRGBA 16 800\n"))
        << tree;
    EXPECT_NE(std::string::npos, tree.find("  m_Overflow RectOffset 16 800\n    m_Left int 4 800\n")) << tree;
    EXPECT_NE(std::string::npos, tree.find("  m_Font PPtr<Font> 12 800\n")) << tree;
    EXPECT_NE(std::string::npos, tree.find("  m_RichText bool 1 4800\n")) << tree;
    EXPECT_NE(std::string::npos, tree.find("  m_ContentOffset Vector2f 8 200800\n")) << tree;
    EXPECT_NE(std::string::npos, tree.find("  m_StretchHeight bool 1 4800\n")) << tree;
    EXPECT_NE(std::string::npos, tree.find("offset RectOffset 16 800\n  m_Left int 4 800\n  m_Right int 4 800\n")) << tree;
    EXPECT_NE(std::string::npos, tree.find("styles vector -1 8800\n  Array Array -1 8800\n    size int 4 800\n    data GUIStyle -1 8800\n"))
        << tree;
}

TEST_F(Mono_ScriptFieldSerialization, StylesRemapTheirNineReferences)
{
    SfStyleHost host;
    GUIStyle record;
    SfFillStyle(record, 10);
    StyleFieldScript* script = NewFieldObject<StyleFieldScript>();
    script->style = SfStyleOver(&record);
    script->styles = static_cast<ManagedArrayOf<FieldStyle*>*>(NewFieldArrayOf(mr::ClassOf<FieldStyle>(), 1));
    SfRecordingFunctor functor;
    // Maps the last background (10 + 7) and the font (10 + 100). The other IDs have no entry and
    // have to keep their values when the answers are written back.
    functor.mapping[17] = 117;
    functor.mapping[110] = 210;
    ReferenceRemapTransfer look(&functor, kNoTransferOptions, false);
    TransferScriptFields(look, script, mr::ClassOf<StyleFieldScript>(), nullptr);
    // The eight backgrounds in state order, then the font; then the null
    // element's, which gets a constructed style.
    std::vector<InstanceID> expected = {10, 11, 12, 13, 14, 15, 16, 17, 110};
    // Nine IDs of the first style, then nine zeros for the new style in the array, 18 calls in
    // all.
    expected.resize(18, 0);
    EXPECT_EQ(expected, functor.seen);
    ASSERT_NE(nullptr, script->styles->Data()[0]);
    EXPECT_EQ(1, script->styles->Data()[0]->told);
    // Takes the array away again so that the second remap meets a null field. The first one ran
    // without write-back and had an array to work on, into which it put a new style.
    script->styles = nullptr;
    for (TransferMetaFlags flags : functor.flags)
        EXPECT_NE(0u, flags & kScriptFieldMetaFlag);
    EXPECT_EQ(17, record.m_States[7].m_Background);
    // The style is told after a remap that changed nothing. This differs from the script's own
    // after-callback, which waits for write-back.
    EXPECT_EQ(1, script->style->told);

    ReferenceRemapTransfer apply(&functor, kNoTransferOptions, true);
    TransferScriptFields(apply, script, mr::ClassOf<StyleFieldScript>(), nullptr);
    EXPECT_EQ(117, record.m_States[7].m_Background);
    EXPECT_EQ(210, record.m_Font);
    EXPECT_EQ(10, record.m_States[0].m_Background);
    ASSERT_NE(nullptr, script->styles);  // null becomes empty with write-back
    EXPECT_EQ(0, ManagedArrayLength(script->styles));
}

namespace
{
struct SfStoredStyle
{
    // The same 256 as in SfOldLayout but with another outcome: the style's flag is a real bool
    // member and becomes 1, whereas a script's Bool field takes the low byte and becomes 0.
    int32_t wordWrap = 256;
    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(wordWrap, "m_WordWrap");
    }
};

struct SfStoredStyleScript
{
    SfStoredStyle style;
    // Four different values, so a read that went by would be visible. The script's offset field is
    // null at first, and its new object has no record to receive them.
    RectOffset offset{5, 6, 7, 8};
    static const char* GetTypeString() { return "MonoBehaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(style, "style");
        transfer.Transfer(offset, "offset");
    }
};
}  // namespace

TEST_F(Mono_ScriptFieldSerialization, TolerantReadOfStylesConvertsTheirFlags)
{
    SfConverters converters;
    SfStyleHost host;
    SfStoredStyleScript old;
    SfStored stored;
    SfStoreNative(old, stored);
    GUIStyle record;
    // With seed 1 the record starts with font 101, word wrap 1 and rich text 0. The font and the
    // rich text flag change in the read although the data has neither, which shows that the record
    // is replaced by a fresh style and not patched member by member.
    SfFillStyle(record, 1);
    StyleFieldScript* script = NewFieldObject<StyleFieldScript>();
    script->style = SfStyleOver(&record);
    ASSERT_TRUE(SfReadTolerant(stored, script));
    // "int" 256 into the "bool" member: 1. The members the data lacks take
    // a new style's values, as the record is replaced as a whole.
    EXPECT_EQ(1, record.m_WordWrap);
    EXPECT_EQ(1, record.m_RichText);
    EXPECT_EQ(0, record.m_Font);
    EXPECT_EQ(1, script->style->told);
    // A null offset field gets a new object; without a record it takes
    // nothing. An absent style array stays null.
    EXPECT_NE(nullptr, script->offset);
    EXPECT_EQ(nullptr, script->styles);
}
