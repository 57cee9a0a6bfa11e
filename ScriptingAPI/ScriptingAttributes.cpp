/*
 * Builds the native side of a set of managed attribute classes, answers questions about the
 * attributes a script class carries, and registers it all with the managed runtime. Constructors
 * only store their arguments; the data is read back later by reflection or by the helpers. The
 * three helpers share one walk: from the given class along its base types, stopping before
 * MonoBehaviour or at the end of the chain, looking at one class's own attributes at a time. The
 * type definitions at the end describe each class to the runtime, and AddAttributeClasses puts
 * them into an assembly and gives StateMachineBehaviour its table of empty handlers.
 */
#include "ScriptingAPI/ScriptingAttributes.h"

#include <vector>

#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "ScriptingAPI/EngineObject.h"

using namespace QuarnEngine;
namespace Director = QuarnEngine::Experimental::Director;

namespace
{
const uint32_t kPublicSealed = kTypeAttrPublic | kTypeAttrSealed;
const uint32_t kConstructor = kMethodAttrPublic | kMethodAttrSpecialName;

// Adapts the member function to the plain function pointer a table slot holds. The cast of self is
// unchecked, so the table may be installed only on ParameterDefaultAttribute; other is passed on
// untyped because Equals checks its class itself.
Bool ParameterDefaultEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    return static_cast<ParameterDefaultAttribute*>(self)->Equals(other);
}
int32_t ParameterDefaultHashEntry(ManagedObject* self)
{
    return static_cast<ParameterDefaultAttribute*>(self)->GetHashCode();
}
// Filled by position: equality first, then the hash. This is what a virtual call reaches, while
// the Equals and GetHashCode entries of the type definition serve lookup by name.
const mr::ObjectVTable kParameterDefaultTable = {&ParameterDefaultEqualsEntry, &ParameterDefaultHashEntry, nullptr};

// The empty base handlers.
void StateHandler(ManagedObject*, Animator*, AnimatorStateInfo, int32_t) {}
void StateMachineHandler(ManagedObject*, Animator*, int32_t) {}
void StateHandlerWithController(ManagedObject*, Animator*, AnimatorStateInfo, int32_t, Director::AnimatorControllerPlayable) {}
void StateMachineHandlerWithController(ManagedObject*, Animator*, int32_t, Director::AnimatorControllerPlayable) {}

// The cast is unchecked, so self must be an object of a class derived from ScriptableObject.
void ScriptableObjectBaseConstruct(ManagedObject* self)
{
    // The script-object constructor (ManagedBehaviour.h), which every
    // script object's constructor runs first.
    ScriptableObject::Internal_CreateScriptableObject(static_cast<ScriptableObject*>(self));
}
}  // namespace

namespace QuarnEngine
{
// Filled by position, so the order must follow StateMachineBehaviourVTable: the inherited object
// slots, five state handlers, two state-machine handlers, then the same five and two with a
// controller. One empty function per signature covers the fourteen slots. The compiler catches an
// entry of the wrong signature but not two swapped slots of the same signature.
const StateMachineBehaviourVTable kStateMachineBehaviourTable = {
    {},
    &StateHandler,
    &StateHandler,
    &StateHandler,
    &StateHandler,
    &StateHandler,
    &StateMachineHandler,
    &StateMachineHandler,
    &StateHandlerWithController,
    &StateHandlerWithController,
    &StateHandlerWithController,
    &StateHandlerWithController,
    &StateHandlerWithController,
    &StateMachineHandlerWithController,
    &StateMachineHandlerWithController,
};

// The base constructor runs first, as in a managed constructor chain; its body is empty, so the
// order has no visible effect as long as it stays so.
void InspectorHeaderAttribute::Construct(ManagedString* text)
{
    InspectorPropertyAttribute::Construct();
    header = text;
}

void InspectorSpaceAttribute::Construct()
{
    InspectorPropertyAttribute::Construct();
    height = 8.0f;
}

void InspectorSpaceAttribute::Construct(float value)
{
    InspectorPropertyAttribute::Construct();
    height = value;
}

void InspectorRangeAttribute::Construct(float minimum, float maximum)
{
    InspectorPropertyAttribute::Construct();
    min = minimum;
    max = maximum;
}

void InspectorTextAreaAttribute::Construct(int32_t minimum, int32_t maximum)
{
    InspectorPropertyAttribute::Construct();
    minLines = minimum;
    maxLines = maximum;
}

void InspectorTooltipAttribute::Construct(ManagedString* text)
{
    InspectorPropertyAttribute::Construct();
    tooltip = text;
}

void HelpLinkAttribute::Construct(ManagedString* link)
{
    m_Link = link;
}

void ParameterDefaultAttribute::Construct(ManagedString* value)
{
    m_Value = value;
}

// As returns null for a null other as well as for one of another class, so one test covers both.
// The null test on the own value then has to come before ObjectEquals, which is thus never asked
// about a null left side: null against null gives true, null against "5" gives false, and "5"
// against null is left to the value's own comparison.
Bool ParameterDefaultAttribute::Equals(ManagedObject* other)
{
    ParameterDefaultAttribute* that = mr::As<ParameterDefaultAttribute>(other);
    if (that == nullptr)
        return Bool::From(false);
    if (m_Value == nullptr)
        return Bool::From(that->m_Value == nullptr);
    return Bool::From(mr::ObjectEquals(m_Value, that->m_Value));
}

int32_t ParameterDefaultAttribute::GetHashCode()
{
    return m_Value == nullptr ? mr::ObjectIdentityHash(this) : mr::ObjectGetHashCode(m_Value);
}

// Writes only m_Type0. The null that readers expect in m_Type1 and m_Type2 comes from the object's
// fields being zero before the constructor runs.
void ComponentRequirementAttribute::Construct(System::Type* first)
{
    m_Type0 = first;
}

void ComponentRequirementAttribute::Construct(System::Type* first, System::Type* second)
{
    m_Type0 = first;
    m_Type1 = second;
}
}  // namespace QuarnEngine

namespace quarnapi
{
// Walks from klass towards MonoBehaviour and gathers the types in the order met, so those of a
// derived class come before those of its bases and a type required twice appears twice. A null
// klass, or MonoBehaviour itself, never enters the loop and gives null.
ManagedArrayOf<System::Type*>* AttributeHelperGetRequiredComponents(System::Type* klass)
{
    std::vector<System::Type*> required;
    // Records that an attribute was seen, which an empty list cannot tell: an attribute whose
    // types are all null adds nothing to the list, yet the result is then an empty array and not
    // null.
    bool listMade = false;
    System::Type* requirementType = TypeOf<ComponentRequirementAttribute>();
    ManagedClass* scriptBase = mr::ClassOf<MonoBehaviour>();
    System::Type* type = klass;
    // The null test ends the walk for a class that does not derive from MonoBehaviour, and it must
    // come first because TypeGetClass is called on the same value.
    while (type != nullptr && baselib::TypeGetClass(type) != scriptBase)
    {
        // The false asks for the attributes of this class alone. The loop visits the bases itself,
        // so inherited attributes would otherwise be counted again at every level.
        ManagedArray* attributes = baselib::TypeGetCustomAttributes(type, requirementType, false);
        // Checked once for the whole array, because the elements are cast below without a check of
        // their own.
        if (attributes != nullptr && mr::ObjectGetClass(attributes)->elementClass != mr::ClassOf<ComponentRequirementAttribute>())
            mr::RaiseNamedFormat("System", "InvalidCastException", "The attributes of the class are not ComponentRequirementAttribute values.");
        // Fetched before the attributes are read, since it serves both the shortcut test below and
        // the step to the next class.
        System::Type* baseType = baselib::TypeGetBaseType(type);
        const int32_t count = attributes != nullptr ? mr::ArrayLength(attributes) : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const ComponentRequirementAttribute* attribute =
                static_cast<const ComponentRequirementAttribute*>(mr::ArrayGetReference(attributes, i));
            // Shortcut for a lone attribute on the class directly below MonoBehaviour when nothing
            // was gathered before it. klass need not be that class: with B deriving from A and A
            // from MonoBehaviour, one attribute on A and none on B, the walk passes B and takes
            // the shortcut at A. One on B as well sets listMade and leads to the compact list
            // instead.
            if (!listMade && count == 1 && baseType != nullptr && baselib::TypeGetClass(baseType) == scriptBase)
            {
                // Always three long with nulls kept in place: an attribute made with one type
                // gives that type, null, null. Callers therefore have to skip nulls and cannot
                // take the length as the number of requirements.
                ManagedArrayOf<System::Type*>* three =
                    static_cast<ManagedArrayOf<System::Type*>*>(mr::ArrayNew(mr::ClassOf<System::Type>(), 3));
                three->Set(0, attribute->m_Type0);
                three->Set(1, attribute->m_Type1);
                three->Set(2, attribute->m_Type2);
                return three;
            }
            listMade = true;
            // Nulls are dropped here, unlike in the shortcut. Two attributes on one class, the
            // first with one type and the second with two, give a list of three entries.
            for (System::Type* requiredType : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
            {
                if (requiredType != nullptr)
                    required.push_back(requiredType);
            }
        }
        type = baseType;
    }
    // Tells a chain without the attribute, which gives null, from one whose attributes named no
    // type, which gives an array of length zero.
    if (!listMade)
        return nullptr;
    ManagedArrayOf<System::Type*>* result =
        static_cast<ManagedArrayOf<System::Type*>*>(mr::ArrayNew(mr::ClassOf<System::Type>(), static_cast<int32_t>(required.size())));
    for (size_t i = 0; i < required.size(); ++i)
        result->Set(static_cast<int32_t>(i), required[i]);
    return result;
}

namespace
{
// True when the class itself (bases not counted) carries an attribute of the kind.
bool CarriesOwnAttribute(System::Type* type, System::Type* attributeType)
{
    ManagedArray* attributes = baselib::TypeGetCustomAttributes(type, attributeType, false);
    return attributes != nullptr && mr::ArrayLength(attributes) > 0;
}
}  // namespace

// Base links lead only upwards, so the chain is first collected and then searched from its far
// end. With C deriving from B, B from A and A from MonoBehaviour, and the marker on C and B, the
// chain is C, B, A; the search tries A, then B, and returns B. A null klass leaves the chain empty
// and gives null.
System::Type* AttributeHelperGetParentTypeDisallowingMultipleInclusion(System::Type* klass)
{
    std::vector<System::Type*> chain;
    ManagedClass* scriptBase = mr::ClassOf<MonoBehaviour>();
    for (System::Type* type = klass; type != nullptr && baselib::TypeGetClass(type) != scriptBase; type = baselib::TypeGetBaseType(type))
        chain.push_back(type);
    System::Type* marker = TypeOf<SingleInstanceOnlyAttribute>();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (CarriesOwnAttribute(*it, marker))
            return *it;
    }
    return nullptr;
}

// Needs no collected chain, since only the presence of the marker matters and not which class has
// it; the walk stops at the first marked class. Asking for own attributes at each level still lets
// a derived class count as marked through its base. A null klass gives false.
Bool AttributeHelperCheckIsEditorScript(System::Type* klass)
{
    ManagedClass* scriptBase = mr::ClassOf<MonoBehaviour>();
    System::Type* marker = TypeOf<EditModeExecutionAttribute>();
    for (System::Type* type = klass; type != nullptr && baselib::TypeGetClass(type) != scriptBase; type = baselib::TypeGetBaseType(type))
    {
        if (CarriesOwnAttribute(type, marker))
            return Bool::From(true);
    }
    return Bool::From(false);
}

void AddAttributeClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<InspectorPropertyAttribute>();
    assembly.Add<InspectorHeaderAttribute>();
    assembly.Add<InspectorSpaceAttribute>();
    assembly.Add<InspectorRangeAttribute>();
    assembly.Add<InspectorTextAreaAttribute>();
    assembly.Add<InspectorTooltipAttribute>();
    assembly.Add<HelpLinkAttribute>();
    assembly.Add<UndocumentedAttribute>();
    assembly.Add<ThreadSafeMarkerAttribute>();
    assembly.Add<ParameterDefaultAttribute>();
    assembly.Add<ComponentRequirementAttribute>();
    assembly.Add<SingleInstanceOnlyAttribute>();
    assembly.Add<EditModeExecutionAttribute>();
    assembly.Add<AnimatorStateInfo>();

    {
        // Extend, unlike Add, works on a class that is already registered, so the core classes
        // must have been added before this runs.
        auto builder = assembly.Extend<Serialization::FormerlySerializedAsAttribute>();
        // The lambda captures nothing, and the unary plus turns it into the plain function pointer
        // that is registered.
        builder.InstanceMethod(".ctor",
                               +[](Serialization::FormerlySerializedAsAttribute* self, ManagedString* oldName) { self->m_oldName = oldName; },
                               kConstructor);
        builder.InstanceMethod("get_oldName", +[](Serialization::FormerlySerializedAsAttribute* self) { return self->m_oldName; },
                               kMethodAttrPublic | kMethodAttrSpecialName);
    }
    {
        typedef StateMachineBehaviourVTable V;
        auto builder = assembly.Extend<StateMachineBehaviour>();
        // The table supplies the function bodies; the Virtual calls below tie managed method names
        // to its slots through member pointers, so their order need not match the table's.
        builder.VTable(&kStateMachineBehaviourTable);
        builder.Constructor(&ScriptableObjectBaseConstruct);
        builder.Virtual("OnStateEnter", &V::OnStateEnter).Virtual("OnStateUpdate", &V::OnStateUpdate);
        builder.Virtual("OnStateExit", &V::OnStateExit).Virtual("OnStateMove", &V::OnStateMove);
        builder.Virtual("OnStateIK", &V::OnStateIK);
        builder.Virtual("OnStateMachineEnter", &V::OnStateMachineEnter).Virtual("OnStateMachineExit", &V::OnStateMachineExit);
        // The same names are registered a second time for the slots that take a controller. They
        // are overloads, told apart by their parameters, so a lookup by name alone finds two
        // candidates.
        builder.Virtual("OnStateEnter", &V::OnStateEnterWithController).Virtual("OnStateUpdate", &V::OnStateUpdateWithController);
        builder.Virtual("OnStateExit", &V::OnStateExitWithController).Virtual("OnStateMove", &V::OnStateMoveWithController);
        builder.Virtual("OnStateIK", &V::OnStateIKWithController);
        builder.Virtual("OnStateMachineEnter", &V::OnStateMachineEnterWithController);
        builder.Virtual("OnStateMachineExit", &V::OnStateMachineExitWithController);
    }
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InspectorPropertyAttribute)
{
    // Abstract, with a constructor of family access: managed code can use it only as a base class.
    builder.Name("QuarnEngine", "InspectorPropertyAttribute").Base<System::Attribute>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.Method(".ctor", &InspectorPropertyAttribute::Construct, kMethodAttrFamily | kMethodAttrSpecialName);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InspectorHeaderAttribute)
{
    builder.Name("QuarnEngine", "InspectorHeaderAttribute").Base<InspectorPropertyAttribute>().Attributes(kPublicSealed);
    // Init-only makes the field read-only to managed code after construction; the native Construct
    // writes it directly. The other inspector attributes follow the same pattern.
    builder.Field("header", &InspectorHeaderAttribute::header, kFieldAttrPublic | kFieldAttrInitOnly);
    builder.Method(".ctor", &InspectorHeaderAttribute::Construct, kConstructor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InspectorSpaceAttribute)
{
    typedef InspectorSpaceAttribute A;
    builder.Name("QuarnEngine", "InspectorSpaceAttribute").Base<InspectorPropertyAttribute>().Attributes(kPublicSealed);
    builder.Field("height", &A::height, kFieldAttrPublic | kFieldAttrInitOnly);
    // The parameterless constructor is registered in two forms: here as a function taking an
    // untyped self, and below as a .ctor method beside the one that takes a height. Both end in
    // the same Construct, so the default of 8 is set in one place.
    builder.Constructor([](ManagedObject* self) { static_cast<A*>(self)->Construct(); });
    // Construct is overloaded, so the cast is needed to pick which member function is meant.
    builder.Method(".ctor", static_cast<void (A::*)()>(&A::Construct), kConstructor);
    builder.Method(".ctor", static_cast<void (A::*)(float)>(&A::Construct), kConstructor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InspectorRangeAttribute)
{
    builder.Name("QuarnEngine", "InspectorRangeAttribute").Base<InspectorPropertyAttribute>().Attributes(kPublicSealed);
    builder.Field("min", &InspectorRangeAttribute::min, kFieldAttrPublic | kFieldAttrInitOnly);
    builder.Field("max", &InspectorRangeAttribute::max, kFieldAttrPublic | kFieldAttrInitOnly);
    builder.Method(".ctor", &InspectorRangeAttribute::Construct, kConstructor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InspectorTextAreaAttribute)
{
    builder.Name("QuarnEngine", "InspectorTextAreaAttribute").Base<InspectorPropertyAttribute>().Attributes(kPublicSealed);
    builder.Field("minLines", &InspectorTextAreaAttribute::minLines, kFieldAttrPublic | kFieldAttrInitOnly);
    builder.Field("maxLines", &InspectorTextAreaAttribute::maxLines, kFieldAttrPublic | kFieldAttrInitOnly);
    builder.Method(".ctor", &InspectorTextAreaAttribute::Construct, kConstructor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InspectorTooltipAttribute)
{
    builder.Name("QuarnEngine", "InspectorTooltipAttribute").Base<InspectorPropertyAttribute>().Attributes(kPublicSealed);
    builder.Field("tooltip", &InspectorTooltipAttribute::tooltip, kFieldAttrPublic | kFieldAttrInitOnly);
    builder.Method(".ctor", &InspectorTooltipAttribute::Construct, kConstructor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::HelpLinkAttribute)
{
    builder.Name("QuarnEngine", "HelpLinkAttribute").Base<System::Attribute>().Attributes(kPublicSealed);
    builder.Field("m_Link", &HelpLinkAttribute::m_Link);
    builder.Method(".ctor", &HelpLinkAttribute::Construct, kConstructor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UndocumentedAttribute)
{
    builder.Name("QuarnEngine", "UndocumentedAttribute").Base<System::Attribute>().Attributes(kPublicSealed);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ThreadSafeMarkerAttribute)
{
    builder.Name("QuarnEngine", "ThreadSafeMarkerAttribute").Base<System::Attribute>().Attributes(kPublicSealed);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ParameterDefaultAttribute)
{
    typedef ParameterDefaultAttribute A;
    builder.Name("QuarnEngine", "ParameterDefaultAttribute").Base<System::Attribute>().Attributes(kPublicSealed);
    // Puts the two entry functions in place of the inherited equality and hash, so comparing
    // through the object table gives the same answer as calling the methods registered by name
    // below.
    builder.VTable(&kParameterDefaultTable);
    builder.Field("m_Value", &A::m_Value);
    builder.Method(".ctor", &A::Construct, kConstructor);
    builder.Method("get_Value", &A::get_Value, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("Equals", &A::Equals).Method("GetHashCode", &A::GetHashCode);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ComponentRequirementAttribute)
{
    typedef ComponentRequirementAttribute A;
    builder.Name("QuarnEngine", "ComponentRequirementAttribute").Base<System::Attribute>().Attributes(kPublicSealed);
    // Public fields and no getters: the types are read straight from the fields, as the
    // required-component query does.
    builder.Field("m_Type0", &A::m_Type0, kFieldAttrPublic).Field("m_Type1", &A::m_Type1, kFieldAttrPublic);
    builder.Field("m_Type2", &A::m_Type2, kFieldAttrPublic);
    builder.Method(".ctor", static_cast<void (A::*)(System::Type*)>(&A::Construct), kConstructor);
    builder.Method(".ctor", static_cast<void (A::*)(System::Type*, System::Type*)>(&A::Construct), kConstructor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SingleInstanceOnlyAttribute)
{
    // Has no fields; its presence on a class is the whole message, which is what
    // CarriesOwnAttribute tests.
    builder.Name("QuarnEngine", "SingleInstanceOnlyAttribute").Base<System::Attribute>().Attributes(kPublicSealed);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EditModeExecutionAttribute)
{
    builder.Name("QuarnEngine", "EditModeExecutionAttribute").Base<System::Attribute>().Attributes(kPublicSealed);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnimatorStateInfo)
{
    typedef AnimatorStateInfo S;
    // No base is named because this is a plain struct without an object header, handed to the
    // handlers by value.
    builder.Name("QuarnEngine", "AnimatorStateInfo").Attributes(kPublicSealed | kTypeAttrSerializable);
    builder.Field("m_Name", &S::m_Name).Field("m_Path", &S::m_Path).Field("m_FullPath", &S::m_FullPath);
    builder.Field("m_NormalizedTime", &S::m_NormalizedTime).Field("m_Length", &S::m_Length).Field("m_Speed", &S::m_Speed);
    builder.Field("m_SpeedMultiplier", &S::m_SpeedMultiplier).Field("m_Tag", &S::m_Tag).Field("m_Loop", &S::m_Loop);
}
