// The script component's messages: the built-in messages of the message
// handler delivered to scripts with their argument, the message-interest
// bits, calls of a method with one argument fitted to its parameter, and the
// animation binding of m_Enabled.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/AnimationBindingInterface.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
// The animation module's custom binding type of script components.
constexpr int32_t kMonoBehaviourCustomBinding = 24;
// An array rather than a pointer, because EnabledAttribute takes its length with sizeof: 10 bytes
// less the terminator gives the 9 characters to hash.
const char kEnabledAttributeName[] = "m_Enabled";

// Looks the component up by ID instead of through a pointer, since script code that has just run
// may have destroyed it. A component that lost its managed instance counts as gone too.
bool InstanceStillExists(InstanceID id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->GetCachedScriptingObject() != nullptr;
}

// A float or double stored into an int: truncated toward zero, clamped to
// the int's range, NaN as 0 (no undefined conversion).
int32_t SaturatingToInt32(double value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Both limits are exact as doubles. 3e9 gives INT32_MAX, -3e9 gives INT32_MIN, and -2.7 passes
    // both tests and truncates to -2.
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// What one argument becomes for a parameter of one element type.
struct FittedArgument
{
    // Starts as not fitting and by reference, so the string, class and object cases only have to
    // set fits. The value fields count only for the kind that names them.
    bool fits = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    enum Kind
    {
        kByReference,  // the object itself
        kByValue,      // a pointer to the boxed value
        kInt,
        kFloat,
        kDouble,
    } kind = kByReference;
};

// Decides from the parameter's element type and the argument's class how the argument can be
// passed, converting between int, float and double where needed. The argument must not be null;
// CallMethodWithArgument refuses null before it gets here. A result that does not fit is no error:
// the caller then goes through InvokeMember.
FittedArgument FitArgument(const ManagedType* parameterType, ManagedObject* argument)
{
    FittedArgument fitted;
    const int kind = ManagedTypeGetKind(parameterType);
    ManagedClass* parameterClass = ManagedClassFromType(parameterType);
    ManagedClass* argumentClass = ManagedObjectGetClass(argument);
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a scripting manager the common classes are unknown: primitives then fit only on an
    // exact class match, and strings not at all.
    const CommonManagedClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;

    if (kind >= kManagedTypeBoolean && kind <= kManagedTypeR8)
    {
        // An exact match needs no conversion and covers every primitive in the range, including
        // those the numeric conversions below leave out.
        if (argumentClass == parameterClass)
        {
            fitted.fits = true;
            fitted.kind = FittedArgument::kByValue;
            return fitted;
        }
        if (common == nullptr)
            return fitted;
        const void* value = ManagedObjectUnbox(argument);
        // Only these three source classes are converted. Any other class leaves all three flags
        // false, so no branch below accepts it and the zero values are never used.
        const bool fromFloat = argumentClass == common->single;
        const bool fromDouble = argumentClass == common->doubleClass;
        const bool fromInt = argumentClass == common->int32;
        float f = 0.0f;
        double d = 0.0;
        int32_t i = 0;
        if (fromFloat)
            std::memcpy(&f, value, sizeof(f));
        else if (fromDouble)
            std::memcpy(&d, value, sizeof(d));
        else if (fromInt)
            std::memcpy(&i, value, sizeof(i));
        // Each target accepts the other two source types: an int 3 becomes 3.0 for a double
        // parameter. The same int for a 64-bit integer parameter matches no branch and is returned
        // as not fitting.
        if (kind == kManagedTypeR8 && (fromFloat || fromInt))
        {
            fitted.fits = true;
            fitted.kind = FittedArgument::kDouble;
            fitted.doubleValue = fromFloat ? static_cast<double>(f) : static_cast<double>(i);
        }
        else if (kind == kManagedTypeR4 && (fromDouble || fromInt))
        {
            fitted.fits = true;
            fitted.kind = FittedArgument::kFloat;
            fitted.floatValue = fromDouble ? static_cast<float>(d) : static_cast<float>(i);
        }
        else if (kind == kManagedTypeI4 && (fromFloat || fromDouble))
        {
            fitted.fits = true;
            fitted.kind = FittedArgument::kInt;
            // A float 2.9 arrives as 2. A float is widened to double first, which is exact, so one
            // saturating conversion serves both sources.
            fitted.intValue = SaturatingToInt32(fromFloat ? static_cast<double>(f) : d);
        }
        return fitted;
    }
    switch (kind)
    {
        case kManagedTypeString:
            fitted.fits = common != nullptr && argumentClass == common->string;
            break;
        case kManagedTypeValueType:
            // Value types must match exactly, as there is no conversion for them. The kind is set
            // even on a mismatch, which has no effect because fits is tested first.
            fitted.fits = argumentClass == parameterClass;
            fitted.kind = FittedArgument::kByValue;
            break;
        case kManagedTypeClass:
            // An instance of the parameter's class or of a class derived from it can be passed as
            // it is.
            fitted.fits = parameterClass != nullptr && ManagedClassDerivesFrom(argumentClass, parameterClass);
            break;
        case kManagedTypeObject:
            // An object parameter takes anything, and a boxed number stays boxed because the kind
            // remains by reference.
            fitted.fits = true;
            break;
        default:
            break;
    }
    return fitted;
}

// Lets curves switch script components on and off.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    static MonoBehaviour* AsBehaviour(Object* object)
    {
        // The class ID is compared before the cast, so a null target or an object of another class
        // gives null, which the callers read as disabled or ignore.
        return object != nullptr && object->GetClassID() == CLASS_MonoBehaviour ? static_cast<MonoBehaviour*>(object) : nullptr;
    }
    static uint32_t EnabledAttribute()
    {
        // The terminator is left out of the hash. GenerateBinding stores this value as the
        // binding's attribute.
        return CRC32End(CRC32Update(CRC32Begin(), kEnabledAttributeName, sizeof(kEnabledAttributeName) - 1));
    }

    float GetFloatValue(const AnimationBoundCurve& bound) const override
    {
        MonoBehaviour* behaviour = AsBehaviour(bound.targetObject);
        return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const AnimationBoundCurve& bound, float value) const override
    {
        // Curve values are floats, so a small band around zero counts as off: 0.0005 disables the
        // component, while 0.5 and -1 both enable it.
        if (MonoBehaviour* behaviour = AsBehaviour(bound.targetObject))
            behaviour->SetEnabled(value > 0.001f || value < -0.001f);
    }
    void SetObjectReferenceValue(const AnimationBoundCurve&, InstanceID) const override {}
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const override
    {
        // Only the exact name on a plain value curve is accepted. A refusal returns before
        // inOutBinding is touched.
        if (attributeName == nullptr || std::strcmp(attributeName, kEnabledAttributeName) != 0 ||
            (inOutBinding.flags & AnimationGenericBinding::kObjectReferenceCurve) != 0)
            return false;
        inOutBinding.attribute = EnabledAttribute();
        return true;
    }
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding, AnimationBoundCurve& outBound) const override
    {
        return BindAttributeValue(target, binding, outBound, kMessageParameterBool);
    }
    // The module's defaults: nothing named, nothing listed.
    const char* GetAttributeName(const char*) const override { return ""; }
    void GetAnimatableAttributeNames(dynamic_array<const char*>&) const override {}
};

// One binding serves all script components. InitializeClass creates it and CleanupClass frees it.
MonoBehaviourPropertyBinding* s_Binding = nullptr;

int MessageIndex(const MessageHandler& handler, const char* name)
{
    return handler.GetMessageIndex(name);
}
}  // namespace

// Builds the mask from the methods the script class defines, not from the enabled state. Without
// an instance or a message handler there is no interest at all.
uint32_t MonoBehaviour::GetMessageInterest() const
{
    MessageHandler* handler = GetMessageHandlerPtr();
    if (GetInstance() == nullptr || handler == nullptr)
        return kInterestNone;
    auto defines = [this, handler](const char* name) {
        const int index = MessageIndex(*handler, name);
        // Message entries follow the fixed slots in the method array, so message 0 sits at
        // kScriptMethodSlotCount. An unknown name must be rejected first: an index of -1 would
        // land on the last fixed slot and report some other method.
        return index >= 0 && GetMethod(kScriptMethodSlotCount + index) != nullptr;
    };
    uint32_t mask = kInterestNone;
    if (defines("OnCollisionStay"))
        mask |= kInterestCollisionStay;
    // Enter and exit share one bit, so defining either one asks for both.
    if (defines("OnCollisionEnter") || defines("OnCollisionExit"))
        mask |= kInterestCollisionEnterExit;
    if (defines("OnWillRenderObject"))
        mask |= kInterestWillRenderObject;
    if (defines("OnAnimatorMove"))
        mask |= kInterestAnimatorMove;
    if (defines("OnAnimatorIK"))
        mask |= kInterestAnimatorIK;
    // The three 2D collision messages share a single bit, unlike the 3D ones, where stay has its
    // own.
    if (defines("OnCollisionEnter2D") || defines("OnCollisionExit2D") || defines("OnCollisionStay2D"))
        mask |= kInterestCollision2D;
    if (defines("OnTriggerStay"))
        mask |= kInterestTriggerStay;
    return mask;
}

// Answers only whether the script has an instance and defines the message. The gate and the
// enabled state are not looked at, so HandleNotifyMessage may still drop a message after a true
// answer here.
bool MonoBehaviour::CanHandleNotifyMessage(Object* receiver, int messageIndex, MessageData&)
{
    const MonoBehaviour* behaviour = static_cast<const MonoBehaviour*>(receiver);
    return behaviour->GetInstance() != nullptr && behaviour->GetMethod(kScriptMethodSlotCount + messageIndex) != nullptr;
}

// Turns the message's payload into the one managed argument its type calls for, invokes the
// script's method, and hands a returned enumerator to the coroutine code. The receiver is cast
// unchecked; the handler is registered for CLASS_MonoBehaviour.
void MonoBehaviour::HandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    ManagedObject* instance = behaviour->GetInstance();
    ManagedMethod* method = behaviour->GetMethod(kScriptMethodSlotCount + messageIndex);
    if (behaviour->IsGated() || instance == nullptr || method == nullptr)
        return;
    // Being disabled does not block messages in general; only those whose identifier carries the
    // enabled-only option are dropped.
    if (!behaviour->GetEnabled())
    {
        MessageHandler* handler = GetMessageHandlerPtr();
        if (handler != nullptr &&
            (handler->GetMessageIdentifier(messageIndex).options & MessageIdentifier::kSendToScriptsOnlyWhenEnabled) != 0)
            return;
    }

    // Taken before the call, because the script may destroy the component and the behaviour
    // pointer must not be read afterwards until the ID has been looked up again.
    const InstanceID id = behaviour->GetInstanceID();
    ScriptingInvocation invocation(instance, method);
    invocation.contextInstanceID = id;
    switch (data.type)
    {
        case kMessageParameterNone:
            break;
        case kMessageParameterInt:
            invocation.arguments.AddInt(data.GetInt());
            break;
        case kMessageParameterBool:
            invocation.arguments.AddBoolean(data.GetBool());
            break;
        case kMessageParameterFloat:
            invocation.arguments.AddFloat(data.GetFloat());
            break;
        case kMessageParameterManagedObject:
        {
            // A null object passes as null.
            ManagedObject* object = data.scriptingObject;
            const ManagedType* parameterType = ManagedMethodGetParameterType(method, 0);
            ManagedClass* parameterClass = parameterType != nullptr ? ManagedClassFromType(parameterType) : nullptr;
            // The payload's class is known only at run time, so it is checked against the declared
            // parameter. A mismatch is logged and the method is not called. When no parameter
            // class is found, the check is skipped.
            if (object != nullptr && parameterClass != nullptr && !ManagedClassIsSubclassOf(ManagedObjectGetClass(object), parameterClass))
            {
                const std::string message = std::string(ManagedMethodGetName(method)) + " couldn't be called because the expected parameter " +
                                            ManagedClassGetName(parameterClass) + " doesn't match " +
                                            ManagedClassGetName(ManagedObjectGetClass(object)) + ".";
                DebugLog(message.c_str(), 0, "", 1172, kLogModeError, id);
                return;
            }
            invocation.arguments.AddObject(object);
            break;
        }
        case kMessageParameterCollision:
        case kMessageParameterCollision2D:
        {
            ScriptCollisionRecordFunction record = GetScriptCollisionRecordFunction(data.type);
            // The record function builds the managed collision object from the native data. When
            // none is installed for this type, the method is still called, with null.
            invocation.arguments.AddObject(record != nullptr ? record(data.GetPointer()) : nullptr);
            break;
        }
        default:
            // Every remaining type is taken to carry an engine object, which the script receives
            // as its managed wrapper.
            invocation.arguments.AddObject(GetOrCreateManagedWrapper(data.GetObject()));
            break;
    }
    ManagedObject* exception = nullptr;
    ManagedObject* result = invocation.Invoke(&exception);
    // Message methods may be coroutines.
    if (exception == nullptr && result != nullptr && InstanceStillExists(id))
        behaviour->StartCoroutineFromEnumerator(method, result);
}

// Tries the direct call first: no parameter, or one that FitArgument can fill. What does not fit
// goes to the managed InvokeMember, and a null argument or more than one parameter is refused with
// a logged error. A null result can therefore mean a refusal, an exception or simply a method that
// returned null; the out-slot is non-null only for an exception.
ManagedObject* MonoBehaviour::CallMethodWithArgument(ManagedMethod* method, ManagedObject* argument, ManagedObject** exceptionOut)
{
    ManagedObject* local = nullptr;
    // Callers may pass no slot; the local one stands in, so the code below can write and pass on
    // the slot without testing it.
    ManagedObject** out = exceptionOut != nullptr ? exceptionOut : &local;
    *out = nullptr;
    const int parameters = ManagedMethodParameterCount(method);
    // A static method is invoked without a target even when the component has an instance.
    ScriptingInvocation invocation(ManagedMethodIsInstance(method) ? GetInstance() : nullptr, method);
    invocation.contextInstanceID = GetInstanceID();
    invocation.logException = false;
    // The argument is dropped when the method takes none, so a method without parameters can be
    // called with a value.
    if (parameters == 0)
        return invocation.Invoke(out);

    // With one parameter and a null argument the message says "no parameters but the function
    // requires 1"; with an argument and two parameters it says "1 parameter but the function
    // requires 2". Null is refused even for reference parameters.
    if (argument == nullptr || parameters > 1)
    {
        const std::string className = GetScriptClassName();
        const char* name = ManagedMethodGetName(method);
        std::string message = std::string("Failed to call function ") + name + " of class " + className + "\n";
        if (argument == nullptr)
            message += std::string("Calling function ") + name + " with no parameters but the function requires " +
                       std::to_string(parameters) + ".";
        else
            message += std::string("Calling function ") + name + " with 1 parameter but the function requires " +
                       std::to_string(parameters) + ".";
        DebugLog(message.c_str(), 0, "", argument == nullptr ? 782 : 788, kLogModeError, GetInstanceID());
        return nullptr;
    }

    const FittedArgument fitted = FitArgument(ManagedMethodGetParameterType(method, 0), argument);
    if (!fitted.fits)
    {
        // The managed side performs the call by reflection.
        ManagedMethod* invokeMember = GetCoreManagedClasses().setupCoroutineInvokeMember;
        if (invokeMember == nullptr)
            return nullptr;
        // A separate invocation with no target of its own: the instance, the method's name and the
        // original argument are all passed as arguments. The invocation prepared above is not run
        // on this path.
        ScriptingInvocation byName(invokeMember);
        byName.contextInstanceID = GetInstanceID();
        byName.logException = false;
        byName.arguments.AddObject(GetInstance());
        byName.arguments.AddCString(ManagedMethodGetName(method));
        byName.arguments.AddObject(argument);
        return byName.Invoke(out);
    }
    // A double is passed by address through AddStruct, so this local is declared outside the
    // switch and stays alive until the Invoke at the end.
    double converted = fitted.doubleValue;
    switch (fitted.kind)
    {
        case FittedArgument::kByReference:
            invocation.arguments.AddObject(argument);
            break;
        case FittedArgument::kByValue:
            invocation.arguments.AddStruct(ManagedObjectUnbox(argument));
            break;
        case FittedArgument::kInt:
            invocation.arguments.AddInt(fitted.intValue);
            break;
        case FittedArgument::kFloat:
            invocation.arguments.AddFloat(fitted.floatValue);
            break;
        case FittedArgument::kDouble:
            invocation.arguments.AddStruct(&converted);
            break;
    }
    return invocation.Invoke(out);
}

// The message handler must have been created first, otherwise script components get no built-in
// messages through it. A missing animation module only leaves out the m_Enabled binding, and the
// coroutine scheduler is installed in either case.
void MonoBehaviour::InitializeClass()
{
    if (MessageHandler* handler = GetMessageHandlerPtr())
        handler->AddGenericHandler(CLASS_MonoBehaviour, &MonoBehaviour::HandleNotifyMessage, &MonoBehaviour::CanHandleNotifyMessage);
    if (IAnimationModule* animation = GetAnimationModuleInterface())
    {
        // A repeated call registers the existing binding again instead of allocating a second one.
        if (s_Binding == nullptr)
            s_Binding = QUARN_NEW(MonoBehaviourPropertyBinding, kMemAnimation)();
        animation->RegisterCustomBinding(CLASS_MonoBehaviour, kMonoBehaviourCustomBinding, s_Binding);
    }
    InstallCoroutineScheduler();
}

void MonoBehaviour::CleanupClass()
{
    RemoveCoroutineScheduler();
    if (s_Binding != nullptr)
    {
        // Unregistered before it is deleted, so the animation module is not left with a pointer to
        // freed memory. Clearing s_Binding then lets a later InitializeClass create a new one, as
        // happens when one world follows another in the same process.
        UnregisterCustomAnimationBinding(CLASS_MonoBehaviour, kMonoBehaviourCustomBinding, s_Binding);
        QUARN_DELETE(s_Binding, kMemAnimation);
        s_Binding = nullptr;
    }
}
