// Marshalling of records with sequential layout: the native form of value
// fields (declaration order, natural alignment, booleans as 32-bit integers,
// nested records, UTF-8 strings), the handle classes that copy their one
// pointer, and the records whose reference fields refuse, each with its
// message. The refusing records are laid out as the engine's own are.
#include "Kits/ManagedRuntime/ManagedMarshal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCollision.h"
#include "ScriptingAPI/ManagedGraphics.h"
#include "ScriptingAPI/ManagedNetwork.h"
#include "ScriptingAPI/ManagedPhysics.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace MarshalTests
{
using QuarnEngine::Color32;
using QuarnEngine::Rect;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

// Value records that marshal.
struct ContactPoint
{
    // Nine 4-byte words: two vectors of three floats, two integers and a float, 36 bytes without
    // padding. The nested-record test compares whole records with memcmp, which works only while
    // the struct has no padding bytes.
    Vector3 point;
    Vector3 normal;
    int32_t thisCollider;
    int32_t otherCollider;
    float separation;
};
struct AnimatorStateInfo
{
    // Nine 4-byte fields, 36 bytes, so the managed record and its native form have the same bytes,
    // and the test can hand one record to the marshaller as the native side. A field of another
    // size would break that shortcut.
    int32_t shortNameHash;
    int32_t nameHash;
    int32_t fullPathHash;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    int32_t tagHash;
    int32_t loop;
};
struct Flagged
{
    // The mix of fields is what the first test needs: two booleans that widen to four bytes, a
    // nested vector between them, a double that asks for 8-byte alignment and a last single byte
    // that leaves padding after it.
    Bool enabled;
    Vector2 at;
    Bool visible;
    double weight;
    int8_t level;
};
struct Named
{
    // The string becomes a pointer in the native form, so the record takes 8 bytes for it, 4 for
    // the count and 4 of padding, 16 in all on a 64-bit build.
    ManagedString* name;
    int32_t count;
};

// Records whose reference fields refuse.
struct ContactPoint2D
{
    // Both vectors could cross; the refusal comes from m_Collider, the first reference field. The
    // message names that field and not otherCollider, so swapping the two would change the
    // expected text.
    Vector2 point;
    Vector2 normal;
    QuarnEngine::Component* m_Collider;
    QuarnEngine::Component* otherCollider;
};
struct InternalDrawTextureArguments
{
    // A value record whose first field could marshal. texture stands before mat, which is why the
    // refusal names texture.
    Rect screenRect;
    QuarnEngine::Texture* texture;
    Rect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    Color32 color;
    QuarnEngine::Object* mat;
};
struct Collision : ManagedObject
{
    // Derives from ManagedObject, so its fields follow the object header and the test needs a heap
    // object for it, where the value records above are plain bytes.
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    QuarnEngine::Component* m_Rigidbody;
    QuarnEngine::Component* m_Collider;
    ManagedArrayOf<ContactPoint>* m_Contacts;
};
struct Collision2D : ManagedObject
{
    // Here the references come first and the value fields last. The order decides the message:
    // m_Rigidbody is reached before m_Collider and the array.
    QuarnEngine::Component* m_Rigidbody;
    QuarnEngine::Component* m_Collider;
    ManagedArrayOf<ContactPoint2D>* m_Contacts;
    Vector2 m_RelativeVelocity;
    Bool m_Enabled;
};
struct ControllerColliderHit : ManagedObject
{
    QuarnEngine::Component* m_Controller;
    QuarnEngine::Component* m_Collider;
    Vector3 point;
    Vector3 normal;
    Vector3 moveDirection;
    float moveLength;
    int32_t push;
};
struct AnimationEvent : ManagedObject
{
    // Strings do marshal, as Named shows, so m_FunctionName and m_StringParameter are passed over
    // and m_ObjectReferenceParameter is the first field that refuses. Among the records of these
    // tests this one shows that not every pointer field is refused.
    float m_Time;
    ManagedString* m_FunctionName;
    ManagedString* m_StringParameter;
    QuarnEngine::Object* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source;
    ManagedObject* m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
};
// A reference class without sequential layout.
struct Loose : ManagedObject
{
    // A single integer would be easy to marshal; only the class's missing layout attribute keeps
    // it from having a native form.
    int32_t value;
};
}

// Declared at global scope under qualified names, ahead of the definitions below and of the first
// ClassOf call that asks for one of these types.
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::ContactPoint);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::AnimatorStateInfo);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::Flagged);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::Named);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::ContactPoint2D);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::InternalDrawTextureArguments);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::Collision);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::Collision2D);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::ControllerColliderHit);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::AnimationEvent);
QUARN_DECLARE_MANAGED_TYPE(MarshalTests::Loose);

using namespace MarshalTests;

namespace
{
// Reference classes need the layout attribute to be marshalled. The value records are registered
// with kTypeAttrPublic alone and still count as sequential: the refusal test expects
// ClassHasSequentialLayout to be true for ContactPoint2D too.
const uint32_t kSequentialClass = kTypeAttrPublic | kTypeAttrSequentialLayout;
}

QUARN_DEFINE_MANAGED_TYPE(MarshalTests::ContactPoint)
{
    typedef ContactPoint T;
    builder.Name("MarshalTests", "ContactPoint").Attributes(kTypeAttrPublic);
    // The text is the managed field name and may differ from the C++ member, as with thisCollider
    // here. The marshaller's messages quote the managed name.
    builder.Field("point", &T::point).Field("normal", &T::normal).Field("m_ThisColliderInstanceID", &T::thisCollider);
    builder.Field("m_OtherColliderInstanceID", &T::otherCollider).Field("separation", &T::separation);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::AnimatorStateInfo)
{
    typedef AnimatorStateInfo T;
    builder.Name("MarshalTests", "AnimatorStateInfo").Attributes(kTypeAttrPublic);
    // Three of these managed names are far from their members: shortNameHash is registered as
    // m_Name, nameHash as m_Path and fullPathHash as m_FullPath.
    builder.Field("m_Name", &T::shortNameHash).Field("m_Path", &T::nameHash).Field("m_FullPath", &T::fullPathHash);
    builder.Field("m_NormalizedTime", &T::normalizedTime).Field("m_Length", &T::length).Field("m_Speed", &T::speed);
    builder.Field("m_SpeedMultiplier", &T::speedMultiplier).Field("m_Tag", &T::tagHash).Field("m_Loop", &T::loop);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::Flagged)
{
    typedef Flagged T;
    builder.Name("MarshalTests", "Flagged").Attributes(kTypeAttrPublic);
    builder.Field("enabled", &T::enabled).Field("at", &T::at).Field("visible", &T::visible).Field("weight", &T::weight);
    builder.Field("level", &T::level);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::Named)
{
    builder.Name("MarshalTests", "Named").Attributes(kTypeAttrPublic);
    builder.Field("name", &Named::name).Field("count", &Named::count);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::ContactPoint2D)
{
    typedef ContactPoint2D T;
    builder.Name("MarshalTests", "ContactPoint2D").Attributes(kTypeAttrPublic);
    builder.Field("point", &T::point).Field("normal", &T::normal).Field("m_Collider", &T::m_Collider);
    builder.Field("otherCollider", &T::otherCollider);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::InternalDrawTextureArguments)
{
    typedef InternalDrawTextureArguments T;
    builder.Name("MarshalTests", "InternalDrawTextureArguments").Attributes(kTypeAttrPublic);
    // The fields are registered in the struct's order, with texture ahead of mat, in line with the
    // message the refusal test expects.
    builder.Field("screenRect", &T::screenRect).Field("texture", &T::texture).Field("sourceRect", &T::sourceRect);
    builder.Field("leftBorder", &T::leftBorder).Field("rightBorder", &T::rightBorder).Field("topBorder", &T::topBorder);
    builder.Field("bottomBorder", &T::bottomBorder).Field("color", &T::color).Field("mat", &T::mat);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::Collision)
{
    typedef Collision T;
    // Without kSequentialClass this class would be in the same position as Loose: no native size,
    // and an ArgumentException in place of the refusal that names a field.
    builder.Name("MarshalTests", "Collision").Attributes(kSequentialClass);
    builder.Field("m_Impulse", &T::m_Impulse).Field("m_RelativeVelocity", &T::m_RelativeVelocity).Field("m_Rigidbody", &T::m_Rigidbody);
    builder.Field("m_Collider", &T::m_Collider).Field("m_Contacts", &T::m_Contacts);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::Collision2D)
{
    typedef Collision2D T;
    builder.Name("MarshalTests", "Collision2D").Attributes(kSequentialClass);
    builder.Field("m_Rigidbody", &T::m_Rigidbody).Field("m_Collider", &T::m_Collider).Field("m_Contacts", &T::m_Contacts);
    builder.Field("m_RelativeVelocity", &T::m_RelativeVelocity).Field("m_Enabled", &T::m_Enabled);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::ControllerColliderHit)
{
    typedef ControllerColliderHit T;
    builder.Name("MarshalTests", "ControllerColliderHit").Attributes(kSequentialClass);
    // m_Controller has to keep this exact name, since the expected message quotes it; the members
    // point, normal and the rest gain an "m_" prefix only in their managed names.
    builder.Field("m_Controller", &T::m_Controller).Field("m_Collider", &T::m_Collider).Field("m_Point", &T::point);
    builder.Field("m_Normal", &T::normal).Field("m_MoveDirection", &T::moveDirection).Field("m_MoveLength", &T::moveLength);
    builder.Field("m_Push", &T::push);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::AnimationEvent)
{
    typedef AnimationEvent T;
    builder.Name("MarshalTests", "AnimationEvent").Attributes(kSequentialClass);
    builder.Field("m_Time", &T::m_Time).Field("m_FunctionName", &T::m_FunctionName).Field("m_StringParameter", &T::m_StringParameter);
    builder.Field("m_ObjectReferenceParameter", &T::m_ObjectReferenceParameter).Field("m_FloatParameter", &T::m_FloatParameter);
    builder.Field("m_IntParameter", &T::m_IntParameter).Field("m_MessageOptions", &T::m_MessageOptions).Field("m_Source", &T::m_Source);
    builder.Field("m_StateSender", &T::m_StateSender).Field("m_AnimatorStateInfo", &T::m_AnimatorStateInfo);
}
QUARN_DEFINE_MANAGED_TYPE(MarshalTests::Loose)
{
    // Registered without the sequential attribute on purpose of the last marshalling test; adding
    // it would give the class a native form and make that test fail.
    builder.Name("MarshalTests", "Loose").Attributes(kTypeAttrPublic).Field("value", &Loose::value);
}

namespace
{
// Sets up the managed classes for all tests of the fixture and returns whether that worked. The
// work runs once per process; later calls return the stored result, a failure included, so one
// failed load fails every test here.
bool EnsureMarshalTestAssembly()
{
    static const bool loaded = [] {
        // The engine assembly has to come first, because the records use its types as fields, such
        // as Vector3, Component and Color32.
        if (LoadQuarnEngineForTests() == nullptr)
            return false;
        // Registration only supplies the builder; the classes are loaded by ImageLoad below, which
        // is given the name without ".dll". A record missing from this list is not part of the
        // assembly.
        mr::RegisterAssembly("MarshalTests.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<ContactPoint>();
            assembly.Add<AnimatorStateInfo>();
            assembly.Add<Flagged>();
            assembly.Add<Named>();
            assembly.Add<ContactPoint2D>();
            assembly.Add<InternalDrawTextureArguments>();
            assembly.Add<Collision>();
            assembly.Add<Collision2D>();
            assembly.Add<ControllerColliderHit>();
            assembly.Add<AnimationEvent>();
            assembly.Add<Loose>();
        });
        return mr::ImageLoad("MarshalTests") != nullptr;
    }();
    return loaded;
}

class ScriptingAPI_Marshalling : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to ask for
    // classes that were not loaded.
    void SetUp() override { ASSERT_TRUE(EnsureMarshalTestAssembly()); }
};

// Copies the bytes out with memcpy, which avoids reading through a pointer of the wrong type or
// alignment. T must be trivially copyable, and offset + sizeof(T) must lie within the buffer, as
// nothing checks it.
template<class T>
T ReadNativeAt(const std::vector<unsigned char>& native, size_t offset)
{
    T value;
    std::memcpy(&value, native.data() + offset, sizeof(T));
    return value;
}
}  // namespace

TEST_F(ScriptingAPI_Marshalling, ValueFieldsCrossInDeclarationOrderWithBooleansAs32Bits)
{
    ManagedClass* klass = mr::ClassOf<Flagged>();
    // enabled 0..3 (4 bytes), at 4..11, visible 12..15, weight 16..23, level 24, padded to 32.
    ASSERT_EQ(32u, mr::MarshalNativeSize(klass));
    // The double sets the alignment. level ends at byte 24, so seven bytes of padding bring the
    // size from 25 to 32, the next multiple of 8.
    EXPECT_EQ(8u, mr::MarshalNativeAlignment(klass));
    Flagged value{};
    // Written as a raw byte so that the record holds a true value other than 1. The native form
    // must still read exactly 1 below.
    std::memset(&value.enabled, 2, 1);  // a stored 2 is true
    value.at = Vector2(1.5f, -2.0f);
    value.visible = Bool::From(false);
    value.weight = 0.125;
    value.level = -3;
    // The 0xAB fill exposes bytes that were not written. If visible were stored as a single byte,
    // the 32-bit read at offset 12 would give 0xABABAB00 on a little-endian machine and not 0.
    std::vector<unsigned char> native(32, 0xAB);
    mr::MarshalToNative(klass, &value, native.data());
    EXPECT_EQ(1, ReadNativeAt<int32_t>(native, 0));
    EXPECT_EQ(1.5f, ReadNativeAt<float>(native, 4));
    EXPECT_EQ(-2.0f, ReadNativeAt<float>(native, 8));
    EXPECT_EQ(0, ReadNativeAt<int32_t>(native, 12));
    EXPECT_EQ(0.125, ReadNativeAt<double>(native, 16));
    EXPECT_EQ(-3, ReadNativeAt<int8_t>(native, 24));

    // Back: a non-zero 32-bit boolean is true.
    const int32_t seven = 7;
    // Replaces the 0 that visible was marshalled to, so the true value read back can only come
    // from the native bytes and not from the original record.
    std::memcpy(native.data() + 12, &seven, 4);
    Flagged back{};
    mr::MarshalFromNative(klass, native.data(), &back);
    EXPECT_TRUE(back.enabled.IsTrue());
    EXPECT_TRUE(back.visible.IsTrue());
    EXPECT_EQ(1.5f, back.at.x);
    EXPECT_EQ(0.125, back.weight);
    EXPECT_EQ(-3, back.level);
    mr::MarshalCleanup(klass, native.data());
}

TEST_F(ScriptingAPI_Marshalling, NestedRecordsAndWordsCopyThroughTheirOwnForms)
{
    ContactPoint contact{Vector3(1, 2, 3), Vector3(0, 1, 0), -12, 40, 0.25f};
    // Fatal, because the marshaller writes into a ContactPoint next; a larger native form would
    // run past its end.
    ASSERT_EQ(sizeof(ContactPoint), mr::MarshalNativeSize(mr::ClassOf<ContactPoint>()));
    ContactPoint native{};
    mr::MarshalToNative(mr::ClassOf<ContactPoint>(), &contact, &native);
    EXPECT_EQ(0, std::memcmp(&contact, &native, sizeof(ContactPoint)));

    EXPECT_EQ(12u, mr::MarshalNativeSize(mr::ClassOf<Vector3>()));
    AnimatorStateInfo info{1, 2, 3, 0.5f, 2.0f, 1.0f, 1.0f, 9, 1};
    AnimatorStateInfo infoBack{};
    ASSERT_EQ(36u, mr::MarshalNativeSize(mr::ClassOf<AnimatorStateInfo>()));
    // info stands in as the native record here, which is possible because its nine words have the
    // native form already. The size check above guards that.
    mr::MarshalFromNative(mr::ClassOf<AnimatorStateInfo>(), &info, &infoBack);
    EXPECT_EQ(0, std::memcmp(&info, &infoBack, sizeof(info)));

    // The handle classes copy their one pointer.
    int record = 0;
    for (ManagedClass* klass : {mr::ClassOf<QuarnEngine::AnimationCurve>(), mr::ClassOf<QuarnEngine::Gradient>(),
                                mr::ClassOf<QuarnEngine::AsyncOperation>()})
    {
        ASSERT_EQ(sizeof(void*), mr::MarshalNativeSize(klass)) << klass->name;
        ManagedObject* object = mr::ObjectNew(klass);
        // The pointer is the first field behind the object header. It is set back to null at the
        // end of each pass, so the heap object does not keep the address of a local variable.
        void** pointer = reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize);
        *pointer = &record;
        void* native = nullptr;
        mr::MarshalToNative(klass, object, &native);
        EXPECT_EQ(&record, native) << klass->name;
        // A second address, different from record, so the check after the way back cannot pass on
        // the value the object held before.
        native = &info;
        mr::MarshalFromNative(klass, &native, object);
        EXPECT_EQ(static_cast<void*>(&info), *pointer) << klass->name;
        *pointer = nullptr;
    }
}

TEST_F(ScriptingAPI_Marshalling, JointValuesCopyTheirTwoWordsBothWays)
{
    for (ManagedClass* klass : {mr::ClassOf<QuarnEngine::JointAngleLimits2D>(), mr::ClassOf<QuarnEngine::JointMotor2D>()})
    {
        ASSERT_EQ(8u, mr::MarshalNativeSize(klass)) << klass->name;
        // Plain float pairs serve as the managed values: for a value type the marshaller takes the
        // address of the bytes, with no object header.
        const float managed[2] = {-30.0f, 75.5f};
        float native[2] = {0.0f, 0.0f};
        mr::MarshalToNative(klass, managed, native);
        EXPECT_EQ(0, std::memcmp(managed, native, sizeof(native))) << klass->name;
        // Only the first word changes. The way back must then give 12 and the untouched 75.5,
        // which shows that both words are read from the native side.
        native[0] = 12.0f;
        float back[2] = {0.0f, 0.0f};
        mr::MarshalFromNative(klass, native, back);
        EXPECT_EQ(12.0f, back[0]) << klass->name;
        EXPECT_EQ(75.5f, back[1]) << klass->name;
        mr::MarshalCleanup(klass, native);
        EXPECT_EQ(12.0f, native[0]) << "nothing to free";
    }
}

TEST_F(ScriptingAPI_Marshalling, StringsCrossAsUtf8CopiesThatTheCleanUpFrees)
{
    ManagedClass* klass = mr::ClassOf<Named>();
    ASSERT_EQ(16u, mr::MarshalNativeSize(klass));
    // The literal is split before "e" because a hex escape takes in every hex digit that follows,
    // and "e" is one. The text is seven bytes long in UTF-8 for five characters, so a copy by
    // character count would be cut short.
    Named value{mr::StringFromUtf8("Gr\xc3\xbc\xc3\x9f" "e"), 3};
    // Mirrors the native form by hand: a char pointer at offset 0 and the count at offset 8.
    struct
    {
        const char* name;
        int32_t count;
    } native{};
    mr::MarshalToNative(klass, &value, &native);
    ASSERT_NE(nullptr, native.name);
    EXPECT_STREQ("Gr\xc3\xbc\xc3\x9f" "e", native.name);
    EXPECT_EQ(3, native.count);
    Named back{};
    // Has to run before the clean-up, which frees the native text this call reads.
    mr::MarshalFromNative(klass, &native, &back);
    EXPECT_EQ("Gr\xc3\xbc\xc3\x9f" "e", mr::StringToUtf8(back.name));
    // The clean-up frees the copy and also clears the pointer in the record, so no dangling
    // address is left behind.
    mr::MarshalCleanup(klass, &native);
    EXPECT_EQ(nullptr, native.name);

    // A null string crosses as a null pointer, not as an empty text. back.name still holds the
    // earlier string, so the last check shows that the way back overwrites it with null.
    Named empty{nullptr, 0};
    mr::MarshalToNative(klass, &empty, &native);
    EXPECT_EQ(nullptr, native.name);
    mr::MarshalFromNative(klass, &native, &back);
    EXPECT_EQ(nullptr, back.name);
}

TEST_F(ScriptingAPI_Marshalling, RecordsWithReferenceFieldsRefuseWithTheirMessages)
{
    const struct
    {
        ManagedClass* klass;
        // Quotes the first refusing field and the class name without its namespace, so a test
        // record and the engine class of the same name expect the same text.
        const char* message;
    } cases[] = {
        {mr::ClassOf<Collision>(), "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."},
        {mr::ClassOf<Collision2D>(), "Cannot marshal field 'm_Rigidbody' of type 'Collision2D': Reference type field marshaling is not supported."},
        {mr::ClassOf<ContactPoint2D>(), "Cannot marshal field 'm_Collider' of type 'ContactPoint2D': Reference type field marshaling is not supported."},
        {mr::ClassOf<QuarnEngine::ContactPoint2D>(),
         "Cannot marshal field 'm_Collider' of type 'ContactPoint2D': Reference type field marshaling is not supported."},
        {mr::ClassOf<QuarnEngine::Collision2D>(),
         "Cannot marshal field 'm_Rigidbody' of type 'Collision2D': Reference type field marshaling is not supported."},
        {mr::ClassOf<QuarnEngine::RaycastHit2D>(),
         "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not supported."},
        {mr::ClassOf<QuarnEngine::RaycastHit>(),
         "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported."},
        {mr::ClassOf<ControllerColliderHit>(),
         "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not supported."},
        {mr::ClassOf<AnimationEvent>(),
         "Cannot marshal field 'm_ObjectReferenceParameter' of type 'AnimationEvent': Reference type field marshaling is not supported."},
        {mr::ClassOf<InternalDrawTextureArguments>(),
         "Cannot marshal field 'texture' of type 'InternalDrawTextureArguments': Reference type field marshaling is not supported."},
        {mr::ClassOf<QuarnEngine::Collision>(),
         "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."},
        {mr::ClassOf<QuarnEngine::ControllerColliderHit>(),
         "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not supported."},
        {mr::ClassOf<QuarnEngine::InternalDrawTextureArguments>(),
         "Cannot marshal field 'texture' of type 'InternalDrawTextureArguments': Reference type field marshaling is not supported."},
        {mr::ClassOf<QuarnEngine::HostData>(),
         "Cannot marshal field 'm_IP' of type 'HostData': Reference type field marshaling is not supported."},
    };
    for (const auto& c : cases)
    {
        // Stops the whole test, not just this case, as everything below uses the class.
        ASSERT_NE(nullptr, c.klass);
        EXPECT_TRUE(mr::ClassHasSequentialLayout(c.klass)) << c.klass->name;
        // Managed side: an object, or a value's bytes.
        ManagedObject* object = mr::ClassIsValueType(c.klass) ? nullptr : mr::ObjectNew(c.klass);
        // Zeroed bytes stand in for a value record; their content does not matter, since the
        // refusal depends on the field types alone.
        std::vector<unsigned char> value(256, 0);
        const void* managed = object != nullptr ? static_cast<const void*>(object) : value.data();
        std::vector<unsigned char> native(512, 0xAB);
        const std::vector<unsigned char> untouched = native;

        // The helper hands back the managed exception that the call raised, so that its class,
        // namespace and message can be checked one by one.
        ManagedObject* toNative = ManagedExceptionRaisedBy([&] { mr::MarshalToNative(c.klass, managed, native.data()); });
        EXPECT_EQ("MarshalDirectiveException", ManagedClassNameOf(toNative)) << c.klass->name;
        // The null test keeps a missing exception from crashing here; it then shows up as a failed
        // comparison.
        EXPECT_STREQ("System.Runtime.InteropServices", toNative != nullptr ? toNative->klass->nameSpace : "");
        EXPECT_EQ(c.message, ManagedExceptionMessageOf(toNative));
        ManagedObject* fromNative =
            ManagedExceptionRaisedBy([&] { mr::MarshalFromNative(c.klass, native.data(), const_cast<void*>(managed)); });
        EXPECT_EQ("MarshalDirectiveException", ManagedClassNameOf(fromNative)) << c.klass->name;
        EXPECT_EQ(c.message, ManagedExceptionMessageOf(fromNative));
        // Checked after both directions: the refusal must come before the first write, even where
        // leading fields could cross. The clean-up then runs over these 0xAB bytes, so it must not
        // take those at AnimationEvent's string fields for pointers to free.
        EXPECT_EQ(untouched, native) << c.klass->name << ": nothing is written";
        // Clean-up has nothing to free.
        mr::MarshalCleanup(c.klass, native.data());
    }
}

TEST_F(ScriptingAPI_Marshalling, AClassWithoutSequentialLayoutHasNoNativeForm)
{
    ManagedClass* loose = mr::ClassOf<Loose>();
    EXPECT_FALSE(mr::ClassHasSequentialLayout(loose));
    // Size 0 is the answer for a class without a native form; it raises nothing, unlike the
    // marshalling call below.
    EXPECT_EQ(0u, mr::MarshalNativeSize(loose));
    ManagedObject* object = mr::ObjectNew(loose);
    int32_t native = 0;
    // Another exception than in the refusal test: there a field is at fault and
    // MarshalDirectiveException names it, here the class as a whole is no valid argument.
    EXPECT_EQ("ArgumentException", ManagedClassNameOf(ManagedExceptionRaisedBy([&] { mr::MarshalToNative(loose, object, &native); })));
    EXPECT_FALSE(mr::ClassHasSequentialLayout(mr::ClassOf<QuarnEngine::Camera>()));
}

// A master server's host record: its flags are numbers read as booleans
// (non-zero is true, true stores 1); the other fields are kept as given.
TEST_F(ScriptingAPI_Marshalling, HostDataKeepsItsFields)
{
    QuarnEngine::HostData* host = static_cast<QuarnEngine::HostData*>(mr::ObjectNew(mr::ClassOf<QuarnEngine::HostData>()));
    ASSERT_NE(nullptr, host);
    host->Construct();
    EXPECT_FALSE(host->get_useNat().IsTrue());
    // Set directly on the field, past the setter, to put in a number that the setter would have
    // turned into 1.
    host->m_Nat = 5;
    EXPECT_TRUE(host->get_useNat().IsTrue());
    host->set_useNat(Bool{9});
    EXPECT_EQ(1, host->m_Nat);
    host->set_passwordProtected(Bool::From(true));
    EXPECT_EQ(1, host->m_PasswordProtected);
    host->set_passwordProtected(Bool::From(false));
    EXPECT_EQ(0, host->m_PasswordProtected);
    host->set_gameName(mr::StringFromUtf8("Cave"));
    host->set_port(25000);
    host->set_connectedPlayers(3);
    host->set_playerLimit(9);
    EXPECT_EQ("Cave", mr::StringToUtf8(host->get_gameName()));
    EXPECT_EQ(25000, host->get_port());
    EXPECT_EQ(3, host->get_connectedPlayers());
    EXPECT_EQ(9, host->get_playerLimit());
    // Neither field was set in this test, so both getters still give null after Construct.
    EXPECT_EQ(nullptr, host->get_ip());
    EXPECT_EQ(nullptr, host->get_comment());
}
