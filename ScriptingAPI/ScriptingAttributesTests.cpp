// The scripting attributes, made as the runtime makes them for a class's
// metadata, the attribute helper's required-component query, the state-
// machine behaviour's handlers, the text asset's text form and the custom
// yield instruction's stepping.
#include "ScriptingAPI/ScriptingAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace qe = QuarnEngine;

namespace attributetest
{
// Script classes carrying attributes.
struct Marked : QuarnEngine::MonoBehaviour {};
// Inherits from Marked, so a walk up the chain meets two classes that each carry a component
// requirement.
struct MarkedMore : Marked {};
struct Plain : QuarnEngine::MonoBehaviour {};
// Single-instance marks on a base and its subclass, and on a subclass only.
struct SingleBase : QuarnEngine::MonoBehaviour {};
// Both this class and its base carry the mark, which lets a test tell which of two marked classes
// is chosen.
struct SingleDerived : SingleBase {};
struct SingleBelow : Plain {};
// An edit-mode mark inherited by a subclass.
struct EditorBase : QuarnEngine::MonoBehaviour {};
struct EditorDerived : EditorBase {};
// One requirement naming only its first type, on a class two levels down.
struct RequiresAnimator : QuarnEngine::MonoBehaviour {};
struct RequiresAnimatorBelow : Plain {};

// A state-machine script that overrides one handler.
struct EnterOnly : QuarnEngine::StateMachineBehaviour {};
// The list is a function-local static that outlives a single test, so a test that reads it has to
// clear it first.
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}
// Records only the path and the layer, for example "OnStateEnter 42 1". The animator argument is
// never touched, so the test can pass null for it.
void EnterOnlyOnStateEnter(ManagedObject*, qe::Animator*, qe::AnimatorStateInfo info, int32_t layer)
{
    Heard().push_back("OnStateEnter " + std::to_string(info.m_FullPath) + " " + std::to_string(layer));
}
// Fills one slot and leaves the rest of the table null. The state-machine test still calls the
// other handlers and expects them to finish without an exception and without adding to Heard.
const qe::StateMachineBehaviourVTable kEnterOnlyTable = [] {
    qe::StateMachineBehaviourVTable table = {};
    table.OnStateEnter = &EnterOnlyOnStateEnter;
    return table;
}();

// A yield instruction that waits a number of steps.
struct Countdown : QuarnEngine::CustomWaitInstruction
{
    // Steps still to wait. Each query lowers it, including the query that answers false, so it
    // ends below zero.
    int32_t left;
};
// The post-decrement compares the old value and then stores the lower one. Starting from 2 the
// answers are true, true, false, and the field ends at -1. Reading the property therefore changes
// the object, so an extra read would cost a step.
Bool CountdownKeepWaiting(ManagedObject* self)
{
    return Bool::From(static_cast<Countdown*>(self)->left-- > 0);
}
// The empty braces value-initialise the part of the table that comes before the getter's slot.
const qe::CustomWaitInstructionVTable kCountdownTable = {{}, &CountdownKeepWaiting};
}  // namespace attributetest

// Each script class appears three times: declared here, defined with its metadata below, and added
// to the assembly in LoadAttributeTestAssembly. A new class follows the same three steps.
QUARN_DECLARE_MANAGED_TYPE(attributetest::Marked);
QUARN_DECLARE_MANAGED_TYPE(attributetest::MarkedMore);
QUARN_DECLARE_MANAGED_TYPE(attributetest::Plain);
QUARN_DECLARE_MANAGED_TYPE(attributetest::SingleBase);
QUARN_DECLARE_MANAGED_TYPE(attributetest::SingleDerived);
QUARN_DECLARE_MANAGED_TYPE(attributetest::SingleBelow);
QUARN_DECLARE_MANAGED_TYPE(attributetest::EditorBase);
QUARN_DECLARE_MANAGED_TYPE(attributetest::EditorDerived);
QUARN_DECLARE_MANAGED_TYPE(attributetest::RequiresAnimator);
QUARN_DECLARE_MANAGED_TYPE(attributetest::RequiresAnimatorBelow);
QUARN_DECLARE_MANAGED_TYPE(attributetest::EnterOnly);
QUARN_DECLARE_MANAGED_TYPE(attributetest::Countdown);

// Carries seven attributes. Five of them (space, range, text area, tooltip and header) are counted
// by the inspector query in the first test, so adding another inspector attribute here changes
// that count.
QUARN_DEFINE_MANAGED_TYPE(attributetest::Marked)
{
    builder.Name("AttributeTests", "Marked").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Only the first of the three type slots is given. The tests check that the other two stay
    // null and are left out of a gathered list.
    builder.ClassAttribute<qe::ComponentRequirementAttribute>(mr::TypeOf<qe::Transform>());
    // Given no argument on purpose of the default: the test expects a height of 8.
    builder.ClassAttribute<qe::InspectorSpaceAttribute>();
    builder.ClassAttribute<qe::InspectorRangeAttribute>(0.5f, 2.0f);
    builder.ClassAttribute<qe::InspectorTextAreaAttribute>(int32_t(3), int32_t(9));
    builder.ClassAttribute<qe::InspectorTooltipAttribute>("tip");
    builder.ClassAttribute<qe::InspectorHeaderAttribute>("Head");
    builder.ClassAttribute<qe::Serialization::FormerlySerializedAsAttribute>("oldName");
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::MarkedMore)
{
    builder.Name("AttributeTests", "MarkedMore").Base<attributetest::Marked>().Attributes(kTypeAttrPublic);
    // Two types in one attribute. Their order matters, because the query test expects Camera at
    // index 0 and Animator at index 1.
    builder.ClassAttribute<qe::ComponentRequirementAttribute>(mr::TypeOf<qe::Camera>(), mr::TypeOf<qe::Animator>());
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::Plain)
{
    builder.Name("AttributeTests", "Plain").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::SingleBase)
{
    builder.Name("AttributeTests", "SingleBase").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<qe::SingleInstanceOnlyAttribute>();
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::SingleDerived)
{
    builder.Name("AttributeTests", "SingleDerived").Base<attributetest::SingleBase>().Attributes(kTypeAttrPublic);
    // Repeats the base's mark. Without it the search would have only one candidate and the
    // nearest-to-base rule would go untested.
    builder.ClassAttribute<qe::SingleInstanceOnlyAttribute>();
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::SingleBelow)
{
    builder.Name("AttributeTests", "SingleBelow").Base<attributetest::Plain>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<qe::SingleInstanceOnlyAttribute>();
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::EditorBase)
{
    builder.Name("AttributeTests", "EditorBase").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<qe::EditModeExecutionAttribute>();
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::EditorDerived)
{
    // Has no mark of its own, so the editor check can only succeed here by reaching EditorBase.
    builder.Name("AttributeTests", "EditorDerived").Base<attributetest::EditorBase>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::RequiresAnimator)
{
    builder.Name("AttributeTests", "RequiresAnimator").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<qe::ComponentRequirementAttribute>(mr::TypeOf<qe::Animator>());
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::RequiresAnimatorBelow)
{
    builder.Name("AttributeTests", "RequiresAnimatorBelow").Base<attributetest::Plain>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<qe::ComponentRequirementAttribute>(mr::TypeOf<qe::Animator>());
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::EnterOnly)
{
    builder.Name("AttributeTests", "EnterOnly").Base<QuarnEngine::StateMachineBehaviour>().Attributes(kTypeAttrPublic);
    builder.VTable(&attributetest::kEnterOnlyTable);
    // Names the one handler this class overrides and ties the name to its slot in the table set
    // above.
    builder.Virtual("OnStateEnter", &qe::StateMachineBehaviourVTable::OnStateEnter);
}
QUARN_DEFINE_MANAGED_TYPE(attributetest::Countdown)
{
    builder.Name("AttributeTests", "Countdown").Base<QuarnEngine::CustomWaitInstruction>().Attributes(kTypeAttrPublic);
    builder.VTable(&attributetest::kCountdownTable);
    // The special-name flag is the metadata convention for property accessors, here the getter of
    // KeepWaiting.
    builder.Virtual("get_KeepWaiting", &qe::CustomWaitInstructionVTable::get_KeepWaiting, kMethodAttrPublic | kMethodAttrSpecialName);
}

namespace
{
// Loads the engine and the test assembly once per process. The outcome is kept in a static, so a
// failed first load is also remembered and later calls return false without trying again.
bool LoadAttributeTestAssembly()
{
    static const bool loaded = [] {
        // The engine goes first, because the script classes derive from its types and use its
        // attributes.
        if (LoadQuarnEngineForTests() == nullptr)
            return false;
        // Registration supplies the class list under the file name, and the ImageLoad call below
        // then asks for the same assembly without the extension. The list names each test base
        // ahead of the classes derived from it.
        mr::RegisterAssembly("AttributeTests.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<attributetest::Marked>();
            assembly.Add<attributetest::MarkedMore>();
            assembly.Add<attributetest::Plain>();
            assembly.Add<attributetest::SingleBase>();
            assembly.Add<attributetest::SingleDerived>();
            assembly.Add<attributetest::SingleBelow>();
            assembly.Add<attributetest::EditorBase>();
            assembly.Add<attributetest::EditorDerived>();
            assembly.Add<attributetest::RequiresAnimator>();
            assembly.Add<attributetest::RequiresAnimatorBelow>();
            assembly.Add<attributetest::EnterOnly>();
            assembly.Add<attributetest::Countdown>();
        });
        return mr::ImageLoad("AttributeTests") != nullptr;
    }();
    return loaded;
}

// Fetches the attribute of type A from a class when there is exactly one. None or several give
// null without a recorded failure, so callers check the result themselves; only a null array is
// reported here.
template<class A>
A* OnlyAttribute(ManagedClass* klass)
{
    ManagedArray* found = mr::ClassGetCustomAttributes(klass, mr::ClassOf<A>(), false);
    EXPECT_NE(nullptr, found);
    if (found == nullptr || mr::ArrayLength(found) != 1)
        return nullptr;
    return static_cast<A*>(mr::ArrayGetReference(found, 0));
}

// Null becomes visible text, so a string that was never set shows up as a plain mismatch.
std::string Utf8(ManagedString* text)
{
    return text != nullptr ? mr::StringToUtf8(text) : "(null)";
}

// Every call makes a new box, so two boxes of 7 are different objects and can be equal only by
// value.
ManagedObject* Boxed(int32_t value)
{
    return mr::ValueBox(mr::ClassOf<int32_t>(), &value);
}

class ManagedAPI_ScriptingAttributes : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // against classes that were not loaded.
    void SetUp() override { ASSERT_TRUE(LoadAttributeTestAssembly()); }
};
}  // namespace

TEST_F(ManagedAPI_ScriptingAttributes, AttributesHoldTheirConstructorArguments)
{
    ManagedClass* marked = mr::ClassOf<attributetest::Marked>();
    qe::InspectorSpaceAttribute* space = OnlyAttribute<qe::InspectorSpaceAttribute>(marked);
    ASSERT_NE(nullptr, space);
    // The numbers compared in this test, 8, 0.5 and 2, are exact in binary floating point, so
    // plain equality is enough.
    EXPECT_EQ(8.0f, space->height);
    qe::InspectorRangeAttribute* range = OnlyAttribute<qe::InspectorRangeAttribute>(marked);
    ASSERT_NE(nullptr, range);
    EXPECT_EQ(0.5f, range->min);
    EXPECT_EQ(2.0f, range->max);
    qe::InspectorTextAreaAttribute* area = OnlyAttribute<qe::InspectorTextAreaAttribute>(marked);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(3, area->minLines);
    EXPECT_EQ(9, area->maxLines);
    EXPECT_EQ("tip", Utf8(OnlyAttribute<qe::InspectorTooltipAttribute>(marked)->tooltip));
    EXPECT_EQ("Head", Utf8(OnlyAttribute<qe::InspectorHeaderAttribute>(marked)->header));
    EXPECT_EQ("oldName", Utf8(OnlyAttribute<qe::Serialization::FormerlySerializedAsAttribute>(marked)->m_oldName));
    // Every inspector attribute is an inspector property attribute.
    ManagedArray* inspector = mr::ClassGetCustomAttributes(marked, mr::ClassOf<qe::InspectorPropertyAttribute>(), false);
    ASSERT_NE(nullptr, inspector);
    // Asking for the base attribute class also returns derived attributes: space, range, text
    // area, tooltip and header make 5. The component requirement and the old-name attribute do not
    // count.
    EXPECT_EQ(5, mr::ArrayLength(inspector));

    // Makes the attribute directly instead of reading it from a class, which shows that the
    // default height comes from the constructor and not from the class metadata.
    qe::InspectorSpaceAttribute* made = static_cast<qe::InspectorSpaceAttribute*>(mr::ObjectNewConstructed(mr::ClassOf<qe::InspectorSpaceAttribute>()));
    EXPECT_EQ(8.0f, made->height);
}

TEST_F(ManagedAPI_ScriptingAttributes, TheEngineFindsItsAttributeClassesByName)
{
    // Pairs of namespace and class name. Some names end in Attribute and some do not, and the
    // lookup needs the exact spelling, so renaming one of these classes breaks this test.
    const char* const names[][2] = {{"QuarnEngine", "HideInInspector"},
                                    {"QuarnEngine.Serialization", "FormerlySerializedAsAttribute"},
                                    {"QuarnEngine", "SerializeField"},
                                    {"QuarnEngine", "SerializePrivateVariables"},
                                    {"QuarnEngine", "SharedBetweenAnimatorsAttribute"},
                                    {"QuarnEngine", "ComponentRequirementAttribute"},
                                    {"QuarnEngine", "ParameterDefaultAttribute"},
                                    {"QuarnEngine", "ThreadSafeMarkerAttribute"}};
    for (const auto& name : names)
    {
        ManagedClass* klass = mr::ClassFromName(name[0], name[1]);
        ASSERT_NE(nullptr, klass) << name[1];
        EXPECT_TRUE(mr::ClassIsSubclassOf(klass, mr::ClassOf<System::Attribute>())) << name[1];
    }
}

TEST_F(ManagedAPI_ScriptingAttributes, ParameterDefaultsCompareByValueWithNullsEqual)
{
    // Sets the field directly, so the comparison cases do not depend on Construct, which is
    // checked separately at the end.
    auto make = [](ManagedObject* value) {
        qe::ParameterDefaultAttribute* attribute = mr::New<qe::ParameterDefaultAttribute>();
        attribute->m_Value = value;
        return attribute;
    };
    qe::ParameterDefaultAttribute* none = make(nullptr);
    qe::ParameterDefaultAttribute* alsoNone = make(nullptr);
    qe::ParameterDefaultAttribute* seven = make(Boxed(7));
    qe::ParameterDefaultAttribute* otherSeven = make(Boxed(7));
    qe::ParameterDefaultAttribute* text = make(mr::StringFromUtf8("7"));
    struct Case
    {
        qe::ParameterDefaultAttribute* a;
        ManagedObject* b;
        bool equal;
    };
    // Equality needs an attribute on both sides and equal values inside. Two null values match,
    // but an attribute holding null does not equal a null reference or a boxed 0. The attribute
    // holding "7" does not equal the bare string "7" either, nor the attribute holding the number
    // 7.
    const Case cases[] = {
        {none, alsoNone, true},   {none, seven, false},     {seven, none, false},
        {seven, otherSeven, true}, {seven, text, false},    {none, nullptr, false},
        {none, Boxed(0), false},  {text, mr::StringFromUtf8("7"), false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].equal, cases[i].a->Equals(cases[i].b).IsTrue()) << i;
    // Asks again through the runtime's general equality call, which must reach the attribute's own
    // Equals for two separate objects to match.
    EXPECT_TRUE(mr::ObjectEquals(seven, otherSeven));
    // Equal attributes have to give equal hashes. The two boxes are separate objects, so the hash
    // must come from the value.
    EXPECT_EQ(seven->GetHashCode(), otherSeven->GetHashCode());
    // With no value to hash, the attribute's own identity hash is expected.
    EXPECT_EQ(mr::ObjectIdentityHash(none), none->GetHashCode());

    qe::ParameterDefaultAttribute* constructed = mr::New<qe::ParameterDefaultAttribute>();
    constructed->Construct(mr::StringFromUtf8("3.5"));
    EXPECT_EQ("3.5", Utf8(static_cast<ManagedString*>(constructed->get_Value())));
}

TEST_F(ManagedAPI_ScriptingAttributes, RequiredComponentsWalkTheClassAndItsBases)
{
    ManagedArrayOf<System::Type*>* required = quarnapi::AttributeHelperGetRequiredComponents(quarnapi::TypeOf<attributetest::MarkedMore>());
    ASSERT_NE(nullptr, required);
    // MarkedMore gives Camera and Animator, then Marked gives Transform, so derived classes come
    // before bases. The two attributes have six slots between them, and the three empty ones are
    // skipped.
    ASSERT_EQ(3, required->length);
    EXPECT_EQ(quarnapi::TypeOf<qe::Camera>(), required->Get(0));
    EXPECT_EQ(quarnapi::TypeOf<qe::Animator>(), required->Get(1));
    EXPECT_EQ(quarnapi::TypeOf<qe::Transform>(), required->Get(2));
    // No requirement anywhere in the chain gives null, not an empty array.
    EXPECT_EQ(nullptr, quarnapi::AttributeHelperGetRequiredComponents(quarnapi::TypeOf<attributetest::Plain>()));

    qe::ComponentRequirementAttribute* one = OnlyAttribute<qe::ComponentRequirementAttribute>(mr::ClassOf<attributetest::Marked>());
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(nullptr, one->m_Type1);
    EXPECT_EQ(nullptr, one->m_Type2);
}

TEST_F(ManagedAPI_ScriptingAttributes, ADirectScriptClassWithOneRequirementGivesAllThreeSlots)
{
    struct Case
    {
        System::Type* type;
        int32_t length;
    };
    // The first two classes derive straight from MonoBehaviour and have one requirement each, so
    // the result is that attribute's three slots, empty ones included. RequiresAnimatorBelow has
    // Plain in between and gets a packed list of length 1. Code that uses the result must
    // therefore expect null entries.
    const Case cases[] = {
        {quarnapi::TypeOf<attributetest::RequiresAnimator>(), 3},
        {quarnapi::TypeOf<attributetest::Marked>(), 3},
        {quarnapi::TypeOf<attributetest::RequiresAnimatorBelow>(), 1},
    };
    for (const Case& c : cases)
    {
        ManagedArrayOf<System::Type*>* required = quarnapi::AttributeHelperGetRequiredComponents(c.type);
        ASSERT_NE(nullptr, required);
        ASSERT_EQ(c.length, required->length);
        // Starts at 1 because slot 0 holds the required type. For the packed list of length 1 the
        // loop does not run.
        for (int32_t i = 1; i < c.length; ++i)
            EXPECT_EQ(nullptr, required->Get(i));
    }
    EXPECT_EQ(quarnapi::TypeOf<qe::Animator>(),
              quarnapi::AttributeHelperGetRequiredComponents(quarnapi::TypeOf<attributetest::RequiresAnimatorBelow>())->Get(0));
    EXPECT_EQ(nullptr, quarnapi::AttributeHelperGetRequiredComponents(nullptr));
}

TEST_F(ManagedAPI_ScriptingAttributes, TheSingleInstanceClassIsTheMarkedOneNearestTheScriptBase)
{
    struct Case
    {
        System::Type* type;
        System::Type* expected;
    };
    // SingleDerived and SingleBase are both marked, and the base wins for either. SingleBelow
    // answers with itself because Plain has no mark. An unmarked chain, MonoBehaviour itself and a
    // null type all give null.
    const Case cases[] = {
        {quarnapi::TypeOf<attributetest::SingleDerived>(), quarnapi::TypeOf<attributetest::SingleBase>()},
        {quarnapi::TypeOf<attributetest::SingleBase>(), quarnapi::TypeOf<attributetest::SingleBase>()},
        {quarnapi::TypeOf<attributetest::SingleBelow>(), quarnapi::TypeOf<attributetest::SingleBelow>()},
        {quarnapi::TypeOf<attributetest::Plain>(), nullptr},
        {quarnapi::TypeOf<qe::MonoBehaviour>(), nullptr},
        {nullptr, nullptr},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].expected, quarnapi::AttributeHelperGetParentTypeDisallowingMultipleInclusion(cases[i].type)) << i;
}

TEST_F(ManagedAPI_ScriptingAttributes, AnEditModeMarkOnAnyClassOfTheChainMakesAnEditorScript)
{
    EXPECT_TRUE(quarnapi::AttributeHelperCheckIsEditorScript(quarnapi::TypeOf<attributetest::EditorDerived>()).IsTrue());
    EXPECT_TRUE(quarnapi::AttributeHelperCheckIsEditorScript(quarnapi::TypeOf<attributetest::EditorBase>()).IsTrue());
    EXPECT_FALSE(quarnapi::AttributeHelperCheckIsEditorScript(quarnapi::TypeOf<attributetest::Plain>()).IsTrue());
    // This class does carry an attribute, but of another kind, so the check must look for the
    // edit-mode mark in particular.
    EXPECT_FALSE(quarnapi::AttributeHelperCheckIsEditorScript(quarnapi::TypeOf<attributetest::SingleBase>()).IsTrue());
}

TEST_F(ManagedAPI_ScriptingAttributes, AStateMachineScriptHearsOnlyTheHandlerItOverrides)
{
    attributetest::Heard().clear();
    ManagedObject* behaviour = mr::New<attributetest::EnterOnly>();
    ManagedClass* klass = behaviour->klass;
    qe::AnimatorStateInfo info = {};
    // The 42 here and the layer of 1 are arbitrary markers that must come back in the recorded
    // text, proving that the arguments arrive intact.
    info.m_FullPath = 42;
    int32_t layer = 1;
    qe::Animator* animator = nullptr;
    // The animator's way: each handler looked up by name on the script
    // class and called on the object.
    for (const char* name : {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK"})
    {
        ManagedMethod* method = mr::ClassFindMethod(klass, name, 3);
        ASSERT_NE(nullptr, method) << name;
        // The animator is a reference and goes in as the pointer itself, while the state info and
        // the layer are values and go in by address.
        void* arguments[] = {animator, &info, &layer};
        ManagedObject* exception = nullptr;
        // The method found by name is resolved against the object before the call, so an override
        // is the one that runs. A managed exception comes back through the last argument.
        mr::RuntimeInvoke(mr::ObjectGetVirtualMethod(behaviour, method), behaviour, arguments, 3, &exception);
        EXPECT_EQ(nullptr, exception) << name;
    }
    for (const char* name : {"OnStateMachineEnter", "OnStateMachineExit"})
    {
        // The two machine-level handlers are looked up with two parameters, as they take no state
        // info.
        ManagedMethod* method = mr::ClassFindMethod(klass, name, 2);
        ASSERT_NE(nullptr, method) << name;
        void* arguments[] = {animator, &layer};
        ManagedObject* exception = nullptr;
        mr::RuntimeInvoke(mr::ObjectGetVirtualMethod(behaviour, method), behaviour, arguments, 2, &exception);
        EXPECT_EQ(nullptr, exception) << name;
    }
    int forms = 0;
    for (int i = 0; i < mr::ClassGetMethodCount(mr::ClassOf<qe::StateMachineBehaviour>()); ++i)
    {
        const std::string name = mr::ClassGetMethodAt(mr::ClassOf<qe::StateMachineBehaviour>(), i)->name;
        // A match at position 0 means the name starts with the prefix, which also takes in the
        // OnStateMachine names.
        if (name.rfind("OnState", 0) == 0)
            ++forms;
    }
    // Counted on the engine's base class, not on the script. Fourteen is twice the seven handler
    // names called above.
    EXPECT_EQ(14, forms);
    // Comparing the whole list shows that the override ran exactly once and that the other six
    // calls recorded nothing.
    EXPECT_EQ(std::vector<std::string>{"OnStateEnter 42 1"}, attributetest::Heard());
}

TEST_F(ManagedAPI_ScriptingAttributes, ACustomWaitInstructionStepsWhileItKeepsWaiting)
{
    attributetest::Countdown* countdown = mr::New<attributetest::Countdown>();
    // Two steps to wait: the calls below take the counter from 2 to 1, 1 to 0 and 0 to -1, and
    // only the third reports the end.
    countdown->left = 2;
    EXPECT_TRUE(mr::IteratorMoveNext(countdown).IsTrue());
    // The instruction yields no object of its own while it waits.
    EXPECT_EQ(nullptr, mr::IteratorCurrent(countdown));
    EXPECT_TRUE(mr::IteratorMoveNext(countdown).IsTrue());
    EXPECT_FALSE(mr::IteratorMoveNext(countdown).IsTrue());
}
