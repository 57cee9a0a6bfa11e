/*
 * Checks how animation curves find the fields they drive, and how bindings for special attribute
 * kinds are registered. The registry tests follow the cache's slots and its list of class and kind
 * pairs through module clean-up, class restarts and replacement. The cache tests build small
 * hierarchies of real components, bind hashed names to them, and then write and read values
 * through the resulting BoundCurve. Expected hashes come from zlib instead of the engine, so a
 * change in the engine's own hashing shows up as a failure.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Bindings/AnimationEventDispatch.h"
#include "Runtime/Animation/Bindings/Testing/BindingsTestSupport.h"
#include "Runtime/Animation/Clips/ClipBindingConstant.h"
#include "Runtime/Lighting/Lights/LightAnimationBinding.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

using namespace bindtest;

namespace
{
// Hashes the characters without the terminating zero, starting from 0. An empty text has length 0,
// so crc32 hands back its start value and the result is 0.
uint32_t ZlibCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// A binding that accepts every attribute and records its values.
class RecordingBinding : public ObjectReferenceAnimationBinding
{
public:
    explicit RecordingBinding(int32_t answer_) : answer(answer_) {}
    void SetObjectReferenceValue(const AnimationBoundCurve&, InstanceID value) const override { last = value; }
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve&) const override { return last; }
    bool GenerateBinding(const char*, AnimationGenericBinding&) const override { return true; }
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding, AnimationBoundCurve& out) const override
    {
        // The fixed answer goes in with the binding, so two instances built with different
        // numbers, such as 100002 and 100001, stay distinguishable.
        return BindAttributeValue(target, binding, out, answer);
    }
    int32_t answer;
    // Mutable because the interface declares the setter const. There is one value per binding
    // object, not per target, so curves bound through the same object share it.
    mutable InstanceID last = 0;
};

}  // namespace

class AnimationBindings_Registry : public BindingsTest
{
};

class AnimationBindings_Cache : public BindingsTest
{
protected:
    // Returns the script already registered for the class, or creates and registers one, so that a
    // second call for the same class finds the first result. Callers have to allow for null, which
    // comes back when creation fails.
    MonoScript* ScriptOf(ManagedClass* klass)
    {
        MonoScript* script = m_Manager->FindScriptByClass(klass);
        if (script == nullptr)
        {
            script = CreateMonoScriptForClass(klass);
            if (script != nullptr)
                m_Manager->RegisterScript(*script);
        }
        return script;
    }
};

namespace
{
// Builds a binding as a clip would store it. The path arrives already hashed while the attribute
// arrives as text and is hashed here, so path 0 can be passed straight in for the root.
GenericBinding Binding(uint32_t path, int32_t classID, const char* attribute, int customKind = 0, bool pptr = false,
                       Object* script = nullptr)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = ZlibCrc(attribute);
    // The class is narrowed to 16 bits and the kind to 8, so test values must fit: class 400 and
    // kind 200 survive unchanged, a kind of 256 would become 0.
    binding.classID = static_cast<uint16_t>(classID);
    binding.customType = static_cast<uint8_t>(customKind);
    binding.isPPtrCurve = pptr ? 1 : 0;
    binding.script = PPtr<Object>(script);
    return binding;
}
}  // namespace

TEST_F(AnimationBindings_Registry, TheModuleIsPublishedAndTheEngineClassesRegisterThroughIt)
{
    // The pointer is taken before the module is cleaned up and is used again afterwards to look at
    // what the clean-up left in the cache.
    BindingCache* cache = GetBindingCache();
    ASSERT_NE(nullptr, cache);
    ASSERT_NE(nullptr, GetIAnimation());
    // The cast goes down to the concrete module and up to the other interface. Two base classes of
    // one object can lie at different addresses, so both sides must have the same pointer type
    // before they are compared.
    EXPECT_EQ(static_cast<IAnimationModule*>(static_cast<MotariAnimation*>(GetIAnimation())),
              GetAnimationModuleInterface());
    EXPECT_EQ(&DispatchAnimationEvent, GetAnimationEventDispatcher());
    // The fixture's class start-ups registered script components, lights
    // and sprite renderers, in that order.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (const BindingCache::Registration& registration : cache->GetRegistrations())
        pairs.push_back({registration.classID, registration.customKind});
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{114, 24}, {108, 25}, {212, 23}}), pairs);
    EXPECT_EQ(GetLightAnimationBinding(), cache->GetCustomBinding(25));
    EXPECT_EQ(nullptr, cache->GetCustomBinding(26));

    CleanupAnimationModule();
    EXPECT_EQ(nullptr, GetIAnimation());
    EXPECT_EQ(nullptr, GetAnimationModuleInterface());
    EXPECT_EQ(nullptr, GetAnimationEventDispatcher());
    // The module took every registration with it: no slot keeps a binding
    // its owner frees without a module to tell.
    EXPECT_TRUE(cache->GetRegistrations().empty());
    EXPECT_EQ(nullptr, cache->GetCustomBinding(25));
    // Without a module the classes register nothing.
    Light::CleanupClass();
    // Start-up runs with no module present, so the light binding stays null and the list of pairs
    // stays empty.
    Light::InitializeClass();
    EXPECT_EQ(nullptr, GetLightAnimationBinding());
    EXPECT_TRUE(cache->GetRegistrations().empty());
}

TEST_F(AnimationBindings_Registry, AClassCleanUpTakesItsBindingBackAndARestartRegistersItOnce)
{
    BindingCache* cache = GetBindingCache();
    // Reads the registrations afresh on each call, so the same helper shows the state before,
    // between and after the restarts.
    auto pairs = [&] {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const BindingCache::Registration& registration : cache->GetRegistrations())
            out.push_back({registration.classID, registration.customKind});
        return out;
    };
    // Written out as literals so that a wrong order or a doubled pair at first start fails at
    // once, before the loop compares each restart against it.
    const std::vector<std::pair<uint32_t, uint32_t>> started{{114, 24}, {108, 25}, {212, 23}};
    ASSERT_EQ(started, pairs());
    // Several rounds are needed because a pair left behind by one clean-up would only show as a
    // duplicate, or as a growing list, in the next start.
    for (int restart = 0; restart < 3; ++restart)
    {
        SCOPED_TRACE(restart);
        // The engine's clean-up: the classes free their bindings while the
        // module stands.
        SpriteRenderer::CleanupClass();
        Light::CleanupClass();
        MonoBehaviour::CleanupClass();
        for (int32_t kind : {23, 24, 25})
            EXPECT_EQ(nullptr, cache->GetCustomBinding(kind)) << "kind " << kind << " points at a freed binding";
        EXPECT_TRUE(pairs().empty());
        // The next start in the same process.
        MonoBehaviour::InitializeClass();
        Light::InitializeClass();
        SpriteRenderer::InitializeClass();
        EXPECT_EQ(started, pairs());
        EXPECT_EQ(GetLightAnimationBinding(), cache->GetCustomBinding(25));
        EXPECT_NE(nullptr, cache->GetCustomBinding(23));
        EXPECT_NE(nullptr, cache->GetCustomBinding(24));
    }
}

TEST_F(AnimationBindings_Registry, ALaterBindingOfAKindReplacesTheSlotAndKindsOutsideTheSlotsAreRefused)
{
    BindingCache* cache = GetBindingCache();
    IAnimation& animation = *GetIAnimation();
    RecordingBinding first(100002), second(100001);
    // The size before registering doubles as the index at which the new pair must appear.
    const size_t before = cache->GetRegistrations().size();
    EXPECT_TRUE(animation.RegisterBinding(25, 26, &first));
    // The second registration goes through the other interface but reaches the same slot, so the
    // later binding wins.
    GetAnimationModuleInterface()->RegisterCustomBinding(25, 26, &second);
    EXPECT_EQ(&second, cache->GetCustomBinding(26));
    // One pair however often it registers.
    ASSERT_EQ(before + 1, cache->GetRegistrations().size());
    EXPECT_EQ(25u, cache->GetRegistrations()[before].classID);
    EXPECT_EQ(26u, cache->GetRegistrations()[before].customKind);
    // Taking back a binding the slot no longer holds leaves the slot alone.
    GetAnimationModuleInterface()->UnregisterCustomBinding(25, 26, &first);
    EXPECT_EQ(&second, cache->GetCustomBinding(26));
    // The pair is gone although the slot still holds the second binding: the list entry is matched
    // by class and kind, the slot by the binding's address.
    EXPECT_EQ(before, cache->GetRegistrations().size());
    // Puts the pair back after the mismatched removal, so the counts below start again from before
    // + 1.
    GetAnimationModuleInterface()->RegisterCustomBinding(25, 26, &second);
    // Covers a negative kind, two that fit in a byte and one far beyond it. A refused kind must
    // also read back as null and must not add a pair.
    for (int32_t kind : {-1, 29, 255, 100000})
    {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(animation.RegisterBinding(25, kind, &first));
        EXPECT_EQ(nullptr, cache->GetCustomBinding(kind));
    }
    EXPECT_EQ(before + 1, cache->GetRegistrations().size());
    // Both bindings live on the stack of this test, so the slot is emptied before they go out of
    // scope.
    GetAnimationModuleInterface()->UnregisterCustomBinding(25, 26, &second);
    EXPECT_EQ(nullptr, cache->GetCustomBinding(26));
    EXPECT_EQ(before, cache->GetRegistrations().size());
}

TEST_F(AnimationBindings_Registry, NamesHashAsZlibsCrc32)
{
    // The samples cover the empty text, a plain field, a channel with a dot, a path with slashes
    // and a script field.
    for (const char* text : {"", "m_IsActive", "m_Color.r", "Body/Arm/Hand", "speed"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(ZlibCrc(text), AnimationNameHash(text));
    }
    EXPECT_EQ(0u, AnimationNameHash("")) << "the path of the animated root";
    EXPECT_EQ(ZlibCrc("m_IsActive"), GetBindingCache()->GetIsActiveHash());
}

TEST_F(AnimationBindings_Cache, CurvesBindToTheValuesOfRealComponents)
{
    BindingCache& cache = *GetBindingCache();
    Transform* root = MakeNode("Root");
    Transform* lampNode = MakeNode("Lamp", root, false);
    Light* light = Make<Light>();
    light->Reset();
    lampNode->GetGameObject().AddComponentInternal(light);
    // The node is switched on only after the light has been attached.
    lampNode->GetGameObject().SetActive(true);
    light->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));

    Transform* spriteNode = MakeNode("Sprite", root, false);
    SpriteRenderer* renderer = Make<SpriteRenderer>();
    spriteNode->GetGameObject().AddComponentInternal(renderer);
    Sprite* sprite = Make<Sprite>();

    Transform* scripted = MakeNode("Scripted", root);
    MonoBehaviour* fields = AddScript(scripted->GetGameObject(), mr::ClassOf<FieldScript>());
    ASSERT_NE(nullptr, fields);
    FieldScript* instance = InstanceOf<FieldScript>(*fields);
    MonoScript* fieldScript = ScriptOf(mr::ClassOf<FieldScript>());
    ASSERT_NE(nullptr, fieldScript);
    GameObject* target = &MakeNode("Target", root)->GetGameObject();
    Transform* child = MakeNode("Child", root);

    const uint32_t lampPath = ZlibCrc("Lamp");
    const uint32_t childPath = ZlibCrc("Child");
    const uint32_t scriptPath = ZlibCrc("Scripted");
    const uint32_t spritePath = ZlibCrc("Sprite");
    // One row of the table: the binding, the node it is bound on, and the expected return value
    // and curve type. A result of -1 means nothing was bound, and then the curve's object must be
    // null too.
    struct Case
    {
        const char* what;
        GenericBinding binding;
        Transform* bound;
        int32_t result;
        uint32_t type;
    };
    // In these rows floats answer 100002 and bools 100001, and a custom kind reports its own
    // number as the curve type. Type 0 alone is no sign of failure, since the animator's own value
    // binds with it. The checks below pick rows by position, so a row inserted before the active
    // state row shifts indexes such as bound[7] and bound[13].
    const Case cases[] = {
        {"light colour through its binding", Binding(lampPath, 108, "m_Color.g", 25), lampNode, 100002, 25},
        {"light's enabled flag from its tree", Binding(lampPath, 108, "m_Enabled"), lampNode, 100001, 6},
        {"sprite renderer's colour channel", Binding(spritePath, 212, "m_Color.b"), spriteNode, 100002, 5},
        {"the colour itself is no value", Binding(spritePath, 212, "m_Color"), spriteNode, -1, 0},
        {"the sprite through kind 23", Binding(spritePath, 212, "m_Sprite", 23, true), spriteNode, 213, 23},
        {"script float", Binding(scriptPath, 114, "speed", 0, false, fieldScript), scripted, 100002, 5},
        {"script bool", Binding(scriptPath, 114, "visible", 0, false, fieldScript), scripted, 100001, 6},
        {"script object field", Binding(scriptPath, 114, "target", 0, true, fieldScript), scripted, 1, 9},
        {"script int is not animatable", Binding(scriptPath, 114, "count", 0, false, fieldScript), scripted, -1, 0},
        {"a float curve on an object field", Binding(scriptPath, 114, "target", 0, false, fieldScript), scripted, -1, 0},
        {"an object curve on a float field", Binding(scriptPath, 114, "speed", 0, true, fieldScript), scripted, -1, 0},
        {"a script binding without a script", Binding(scriptPath, 114, "speed"), scripted, -1, 0},
        {"a script the object lacks", Binding(lampPath, 114, "speed", 0, false, fieldScript), lampNode, -1, 0},
        {"active state below the root", Binding(childPath, 1, "m_IsActive"), child, 100001, 7},
        {"the root's own active state", Binding(0, 1, "m_IsActive"), root, -1, 0},
        {"another game object attribute", Binding(childPath, 1, "m_Layer"), child, -1, 0},
        {"the animator's own values", Binding(0, 95, "Speed"), root, 100002, 0},
        {"a class the object lacks", Binding(lampPath, 212, "m_Color.r"), lampNode, -1, 0},
        {"a kind outside the slots", Binding(lampPath, 108, "m_Color.g", 200), lampNode, -1, 0},
        {"a kind nobody registered", Binding(lampPath, 108, "m_Color.g", 27), lampNode, -1, 0},
        {"a class outside the tables", Binding(lampPath, 400, "m_Enabled"), lampNode, -1, 0},
    };
    std::vector<BoundCurve> bound;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BoundCurve out;
        // Object curves and value curves enter the cache by different calls, and the flag in the
        // binding decides which. This is how the rows with a float curve on an object field, and
        // the reverse, come to be refused.
        const int32_t result = c.binding.isPPtrCurve != 0 ? cache.BindPPtrBinding(c.binding, c.bound, out)
                                                          : cache.BindGenericBinding(c.binding, c.bound, out);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.type, out.type);
        if (c.result == -1)
            EXPECT_EQ(nullptr, out.object);
        // Failed rows are stored as well, which keeps the position in this vector equal to the row
        // number.
        bound.push_back(out);
    }

    // Values through the bound curves.
    EXPECT_FALSE(SetBoundFloat(bound[0], 0.75f)) << "custom kinds report no change";
    EXPECT_EQ(0.75f, light->GetColor().g);
    EXPECT_EQ(0.75f, GetBoundFloat(bound[0]));

    // A bool is decided by its distance from zero with a small tolerance, not by sign or by an
    // exact compare, hence the pair 0.0005 and -0.5.
    EXPECT_TRUE(SetBoundFloat(bound[1], 0.0005f));
    EXPECT_FALSE(light->GetEnabled()) << "0.0005 is off";
    EXPECT_TRUE(SetBoundFloat(bound[1], -0.5f));
    EXPECT_TRUE(light->GetEnabled()) << "-0.5 is on";
    // The flag is already on from the -0.5 above, so 1.0 is no change. Reading gives 1.0, the
    // value of the flag, and not the number last written.
    EXPECT_FALSE(SetBoundFloat(bound[1], 1.0f));
    EXPECT_EQ(1.0f, GetBoundFloat(bound[1]));

    EXPECT_TRUE(SetBoundFloat(bound[2], 0.5f));
    EXPECT_EQ(0.5f, renderer->GetColor().b);

    // An object curve of a custom kind also reports no change, even though the new sprite can be
    // read back.
    EXPECT_FALSE(SetBoundPPtr(bound[4], sprite->GetInstanceID()));
    EXPECT_EQ(sprite->GetInstanceID(), GetBoundPPtr(bound[4]));

    EXPECT_TRUE(SetBoundFloat(bound[5], 3.5f));
    EXPECT_FALSE(SetBoundFloat(bound[5], 3.5f)) << "the same value twice changes nothing";
    EXPECT_EQ(3.5f, instance->speed);
    EXPECT_TRUE(SetBoundFloat(bound[6], 1.0f));
    EXPECT_EQ(1, instance->visible.value);

    // The curve carries an instance ID while the script field holds the managed wrapper. Writing
    // the same ID twice reports a change only once, and the none ID sets the field to null.
    EXPECT_TRUE(SetBoundPPtr(bound[7], target->GetInstanceID()));
    EXPECT_FALSE(SetBoundPPtr(bound[7], target->GetInstanceID()));
    EXPECT_EQ(ManagedWrapperForObject(target), instance->target);
    EXPECT_EQ(target->GetInstanceID(), GetBoundPPtr(bound[7]));
    EXPECT_TRUE(SetBoundPPtr(bound[7], kInstanceIDNone));
    EXPECT_EQ(nullptr, instance->target);

    EXPECT_FALSE(SetBoundFloat(bound[13], 0.0f)) << "activation reports no change";
    EXPECT_FALSE(child->GetGameObject().IsSelfActive());
    EXPECT_EQ(0.0f, GetBoundFloat(bound[13]));
    SetBoundFloat(bound[13], 1.0f);
    EXPECT_TRUE(child->GetGameObject().IsSelfActive());
}

TEST_F(AnimationBindings_Cache, ScriptTablesArePerClassAndASubclassSatisfiesItsBase)
{
    BindingCache& cache = *GetBindingCache();
    Transform* node = MakeNode("Both");
    MonoBehaviour* other = AddScript(node->GetGameObject(), mr::ClassOf<OtherFieldScript>());
    MonoBehaviour* derived = AddScript(node->GetGameObject(), mr::ClassOf<DerivedFieldScript>());
    ASSERT_NE(nullptr, other);
    ASSERT_NE(nullptr, derived);
    MonoScript* baseScript = ScriptOf(mr::ClassOf<FieldScript>());
    MonoScript* otherScript = ScriptOf(mr::ClassOf<OtherFieldScript>());

    BoundCurve speed, weight;
    // The node is handed over directly, so path 1 need not be the hash of its name.
    EXPECT_EQ(100002, cache.BindGenericBinding(Binding(1, 114, "speed", 0, false, baseScript), node, speed));
    EXPECT_EQ(derived, speed.object) << "the subclass instance serves the base's script";
    EXPECT_EQ(100002, cache.BindGenericBinding(Binding(1, 114, "weight", 0, false, otherScript), node, weight));
    EXPECT_EQ(other, weight.object);
    // One table for each of the two scripts asked for.
    EXPECT_EQ(2u, cache.GetScriptTableCount());
    SetBoundFloat(speed, 2.0f);
    SetBoundFloat(weight, 4.0f);
    EXPECT_EQ(2.0f, InstanceOf<DerivedFieldScript>(*derived)->speed);
    EXPECT_EQ(4.0f, InstanceOf<OtherFieldScript>(*other)->weight);

    // A flush drops the script tables; the next binding builds them again.
    cache.FlushScriptTables();
    EXPECT_EQ(0u, cache.GetScriptTableCount());
    BoundCurve again;
    EXPECT_EQ(100002, cache.BindGenericBinding(Binding(1, 114, "speed", 0, false, baseScript), node, again));
    // The rebuilt table must lead to the same field address as before the flush.
    EXPECT_EQ(speed.target, again.target);
    // Only the speed binding was made again, so only its script has a table.
    EXPECT_EQ(1u, cache.GetScriptTableCount());
}

TEST_F(AnimationBindings_Cache, PropertyTablesAreSortedAndKeepOnlyAnimatableFields)
{
    Transform* node = MakeNode("Sprite", nullptr, false);
    SpriteRenderer* renderer = Make<SpriteRenderer>();
    node->GetGameObject().AddComponentInternal(renderer);
    // The table is built directly, outside the cache, so the test owns it and frees it at the end.
    PropertyTable* table = BindingCache::BuildPropertyTable(212, nullptr, nullptr, *renderer);
    ASSERT_NE(nullptr, table);
    ASSERT_GT(table->count, 4u);
    // The strict compare also rules out two entries with the same attribute.
    for (uint32_t i = 1; i < table->count; ++i)
        EXPECT_LT(table->entries[i - 1].attribute, table->entries[i].attribute) << "sorted as unsigned numbers";
    for (const char* channel : {"m_Color.r", "m_Color.g", "m_Color.b", "m_Color.a"})
    {
        SCOPED_TRACE(channel);
        const PropertyEntry* entry = table->Find(ZlibCrc(channel));
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(5u, entry->valueType);
        EXPECT_EQ(-1, entry->referencedClassID);
    }
    // Only the four channels have entries, not the colour that contains them, which is why binding
    // plain m_Color gives -1 in the curve test.
    EXPECT_EQ(nullptr, table->Find(ZlibCrc("m_Color")));
    const PropertyEntry* flip = table->Find(ZlibCrc("m_FlipX"));
    ASSERT_NE(nullptr, flip);
    EXPECT_EQ(6u, flip->valueType) << "a bool";
    // Fields whose value lives elsewhere (no offset) and the lightmap values
    // (marked never to animate) are left out.
    EXPECT_EQ(nullptr, table->Find(ZlibCrc("m_Enabled")));
    EXPECT_EQ(nullptr, table->Find(ZlibCrc("m_LightmapTilingOffset.x")));
    BindingCache::FreePropertyTable(table);
}
