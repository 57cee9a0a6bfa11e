#include "ScriptingAPI/ManagedCollision.h"

#include <gtest/gtest.h>

#include <map>

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMarshal.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace qe = QuarnEngine;

namespace
{
// The transforms and game objects the stand-ins of Component's natives
// answer, one of each per component.
std::map<qe::Component*, qe::Transform*> s_Transforms;
std::map<qe::Component*, qe::GameObject*> s_GameObjects;

// Indexing a map with an unknown component adds a null entry and answers null, so a component has
// to come from LiveComponent to have a transform or game object here.
qe::Transform* StandInGetTransform(qe::Component* self) { return s_Transforms[self]; }
qe::GameObject* StandInGetGameObject(qe::Component* self) { return s_GameObjects[self]; }

// A live component (its native pointer set) with its own transform and game
// object.
template<class T>
T* LiveComponent()
{
    T* component = mr::New<T>();
    component->m_CachedPtr = component;
    s_Transforms[component] = mr::New<qe::Transform>();
    s_GameObjects[component] = mr::New<qe::GameObject>();
    return component;
}

class ManagedAPI_Collision : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // create objects of classes that failed to load.
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        mr::RegisterInternalCall("QuarnEngine.Component::get_transform", reinterpret_cast<const void*>(&StandInGetTransform));
        mr::RegisterInternalCall("QuarnEngine.Component::get_gameObject", reinterpret_cast<const void*>(&StandInGetGameObject));
    }

    // Sets the body, the collider and a relative velocity of three different values, so that
    // swapped or zeroed components would be noticed. Impulse and contacts stay as mr::New left
    // them.
    static qe::Collision* MakeCollision(qe::Rigidbody* body, qe::Collider* collider)
    {
        qe::Collision* collision = mr::New<qe::Collision>();
        collision->m_RelativeVelocity = qe::Vector3(1.0f, -2.0f, 3.0f);
        collision->m_Rigidbody = body;
        collision->m_Collider = collider;
        return collision;
    }
};

// Reads the notice from the getter's metadata, looking it up with zero parameters. The bracketed
// answers tell a missing method from one without exactly one obsolete attribute, and match no
// expected text, so either case fails the comparison readably.
std::string ObsoleteTextOf(const char* getter)
{
    const ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<qe::Collision>(), getter, 0);
    if (method == nullptr)
        return "(no method)";
    ManagedArray* attributes = mr::MethodGetCustomAttributes(method, mr::ClassOf<System::ObsoleteAttribute>());
    if (attributes == nullptr || mr::ArrayLength(attributes) != 1)
        return "(none)";
    auto* obsolete = static_cast<ManagedArrayOf<System::ObsoleteAttribute*>*>(attributes)->Get(0);
    return mr::StringToUtf8(obsolete->message);
}
}  // namespace

TEST_F(ManagedAPI_Collision, TransformAndGameObjectComeFromALiveBodyElseFromTheCollider)
{
    qe::BoxCollider* collider = LiveComponent<qe::BoxCollider>();
    qe::Rigidbody* body = LiveComponent<qe::Rigidbody>();

    // A static collider: no body.
    qe::Collision* onStatic = MakeCollision(nullptr, collider);
    EXPECT_EQ(s_Transforms[collider], onStatic->get_transform());
    EXPECT_EQ(s_GameObjects[collider], onStatic->get_gameObject());
    EXPECT_EQ(static_cast<qe::Component*>(collider), onStatic->get_other());

    // Both are alive now, so the body has to win although the collider could answer too.
    qe::Collision* withBody = MakeCollision(body, collider);
    EXPECT_EQ(s_Transforms[body], withBody->get_transform());
    EXPECT_EQ(s_GameObjects[body], withBody->get_gameObject());
    EXPECT_EQ(static_cast<qe::Component*>(body), withBody->get_other());

    // The body destroyed after the record was made counts as none.
    body->m_CachedPtr = nullptr;
    // The record still holds a non-null body pointer, so a plain pointer comparison would pick the
    // dead body; only the engine's null rule leads to the collider.
    EXPECT_EQ(s_Transforms[collider], withBody->get_transform());
    EXPECT_EQ(s_GameObjects[collider], withBody->get_gameObject());

    // Neither: a plain null collider raises.
    qe::Collision* empty = MakeCollision(nullptr, nullptr);
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(ManagedExceptionRaisedBy([empty] { empty->get_transform(); })));
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(ManagedExceptionRaisedBy([empty] { empty->get_gameObject(); })));
}

TEST_F(ManagedAPI_Collision, LegacyMembersAreRelativeVelocityAndZeroAndSayWhatToUse)
{
    qe::Collision* collision = MakeCollision(nullptr, LiveComponent<qe::Collider>());
    const qe::Vector3 impact = collision->get_legacyImpactForce();
    EXPECT_EQ(1.0f, impact.x);
    EXPECT_EQ(-2.0f, impact.y);
    EXPECT_EQ(3.0f, impact.z);
    const qe::Vector3 friction = collision->get_legacyFrictionForce();
    EXPECT_EQ(0.0f, friction.x);
    EXPECT_EQ(0.0f, friction.y);
    EXPECT_EQ(0.0f, friction.z);
    // The notices are compared in full, so a change of wording in the class description has to be
    // repeated here.
    EXPECT_EQ("Use Collision.relativeVelocity instead.", ObsoleteTextOf("get_legacyImpactForce"));
    EXPECT_EQ("Will always return zero.", ObsoleteTextOf("get_legacyFrictionForce"));
    EXPECT_EQ("Please use Collision.rigidbody, Collision.transform or Collision.collider instead", ObsoleteTextOf("get_other"));
}

TEST_F(ManagedAPI_Collision, ControllerHitPushStoresOneOrZeroAndReadsAnyNonZeroWordAsTrue)
{
    qe::ControllerColliderHit* hit = mr::New<qe::ControllerColliderHit>();
    hit->set_push(Bool::From(true));
    EXPECT_EQ(1, hit->m_Push);
    EXPECT_TRUE(hit->get_push().IsTrue());
    // Written straight to the field, past the setter, to show that the getter accepts words other
    // than 1.
    hit->m_Push = 7;
    EXPECT_TRUE(hit->get_push().IsTrue());
    // A Bool holding 2 is true but not the usual 1; storing 1 proves that the setter converts the
    // value and does not copy its byte.
    hit->set_push(Bool{2});
    EXPECT_EQ(1, hit->m_Push);
    hit->set_push(Bool::From(false));
    EXPECT_EQ(0, hit->m_Push);
    EXPECT_FALSE(hit->get_push().IsTrue());

    // The collider's game object and transform; a missing collider raises.
    qe::Collider* collider = LiveComponent<qe::Collider>();
    hit->m_Collider = collider;
    EXPECT_EQ(s_GameObjects[collider], hit->get_gameObject());
    EXPECT_EQ(s_Transforms[collider], hit->get_transform());
    hit->m_Collider = nullptr;
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(ManagedExceptionRaisedBy([hit] { hit->get_transform(); })));
}

TEST_F(ManagedAPI_Collision, RecordsKeepTheFieldOrderTheEngineWrites)
{
    struct Case
    {
        ManagedClass* klass;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {mr::ClassOf<qe::Collision>(), {"m_Impulse", "m_RelativeVelocity", "m_Rigidbody", "m_Collider", "m_Contacts"}},
        {mr::ClassOf<qe::ContactPoint>(),
         {"m_Point", "m_Normal", "m_ThisColliderInstanceID", "m_OtherColliderInstanceID", "m_Separation"}},
        {mr::ClassOf<qe::ControllerColliderHit>(),
         {"m_Controller", "m_Collider", "m_Point", "m_Normal", "m_MoveDirection", "m_MoveLength", "m_Push"}},
    };
    for (const Case& c : cases)
    {
        // A null class would be dereferenced below, so this ends the whole test, remaining cases
        // included.
        ASSERT_NE(nullptr, c.klass);
        std::vector<std::string> fields;
        uint32_t previousOffset = 0;
        for (int i = 0; i < mr::ClassGetFieldCount(c.klass); ++i)
        {
            const ManagedField* field = mr::ClassGetFieldAt(c.klass, i);
            // Static fields have no place in the record's instance layout, so they take no part in
            // the order.
            if ((field->attributes & kFieldAttrStatic) != 0)
                continue;
            fields.push_back(field->name);
            // The added 1 turns the strict comparison into "not before the previous field", which
            // lets the first field sit at offset 0. After offset 24, a field at 12 fails because
            // 24 is not below 13.
            EXPECT_LT(previousOffset, field->offset + 1) << field->name;
            previousOffset = field->offset;
        }
        EXPECT_EQ(c.fields, fields) << c.klass->name;
    }
    // The contact point crosses as its 36 bytes.
    EXPECT_EQ(sizeof(qe::ContactPoint), mr::MarshalNativeSize(mr::ClassOf<qe::ContactPoint>()));
    // Two vectors of three floats take 24 bytes and the two IDs and the separation another 12,
    // which gives 36 without padding.
    EXPECT_EQ(36u, sizeof(qe::ContactPoint));
}
