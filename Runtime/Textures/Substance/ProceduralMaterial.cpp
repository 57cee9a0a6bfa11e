/*
 * Drives a material whose textures are generated from a substance package, turning loads, input
 * changes, animation ticks and global reloads into requests for generation. The work itself is
 * reached through a table of callbacks, gServices, and a request whose callback is absent is
 * skipped. RefreshOutputs rebuilds the per-texture records in m_Data from the texture list, so it
 * has to run after that list changes. Input setters only store values and raise flags; a separate
 * QueueGeneration call asks for new pixels. Finished work comes back through TakeProcessedData,
 * which replaces m_Data but keeps the current input values.
 */
#include "Runtime/Textures/Substance/ProceduralMaterial.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"
#include "Runtime/Textures/Substance/SubstanceProcessingSystem.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Null until a table is installed. Only the pointer is kept, so the table must stay alive while it
// is installed, and users check both the table and the single callback before a call.
const ProceduralMaterialServices* gServices = nullptr;

const ProceduralMaterialServices* Services()
{
    return gServices;
}

// NaN fails the first comparison and gives 0. The upper test uses 2147483648.0f because INT32_MAX
// has no exact float; converting that value or a larger one to int32 would be undefined.
int32_t Truncate(float value)
{
    // Truncation toward zero, saturating where the float is outside int32.
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}
}  // namespace

// Returns the table that was installed before, so a caller can put it back afterwards.
const ProceduralMaterialServices* SetProceduralMaterialServices(const ProceduralMaterialServices* services)
{
    const ProceduralMaterialServices* previous = gServices;
    gServices = services;
    return previous;
}

const ProceduralMaterialServices* GetProceduralMaterialServices()
{
    return gServices;
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode)
    : Material(label, mode),
      m_PendingComputations(0),
      m_Width(9),
      m_Height(9),
      m_GenerateMipmaps(true),
      m_AnimationUpdateRate(kDefaultAnimationUpdateRate),
      m_LastAnimationTime(0.0f),
      m_CleanedUp(false)
{
}

ProceduralMaterial::~ProceduralMaterial()
{
}

void ProceduralMaterial::RegisterClass()
{
    RegisterObjectClass<ProceduralMaterial>(false);
}

// Installs the two hooks through which other code copies and reloads procedural materials without
// naming this class. CleanupClass is the counterpart.
void ProceduralMaterial::InitializeClass()
{
    SetProceduralMaterialCopyFunction(&ProceduralMaterial::CloneForRenderer);
    SetProceduralMaterialReloadFunction(&ReloadAllProceduralMaterials);
    SubstanceProcessingSystem::Create();
}

void ProceduralMaterial::CleanupClass()
{
    SubstanceProcessingSystem::Destroy();
    // A hook is cleared only while it still points here, so a function installed by someone else
    // in the meantime stays in place.
    if (GetProceduralMaterialCopyFunction() == &ProceduralMaterial::CloneForRenderer)
        SetProceduralMaterialCopyFunction(nullptr);
    if (GetProceduralMaterialReloadFunction() == &ReloadAllProceduralMaterials)
        SetProceduralMaterialReloadFunction(nullptr);
}

// The order matters: the instance is registered before AwakeFromLoad, which stores its instance ID
// in m_Data. The texture list of a new material is normally still empty at that point, which makes
// RefreshOutputs set the broken flag; Clone later overwrites the flags.
ProceduralMaterial* ProceduralMaterial::Create(AwakeFromLoadMode mode, MemoryLabel label)
{
    ProceduralMaterial* material = QUARN_NEW_ALIGNED(ProceduralMaterial, label, 16)(label, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(material);
    material->Reset();
    material->AwakeFromLoad(mode);
    return material;
}

// ---------------------------------------------------------------------------
// Life cycle

void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Material::AwakeFromLoad(mode);
    // The ID is stored before anything is queued, since ReleaseProcessingData later passes it to
    // removeHandleUser to name this material as the user of the engine handle.
    m_Data.materialID = GetInstanceID();
    RefreshOutputs();
    // Needs the output records that RefreshOutputs has just filled, because it searches them for
    // the alpha source.
    ResolveAlphaSourceUIDs();
    const int32_t behavior = m_Data.m_LoadingBehavior;
    if ((behavior == kLoadingGenerate || behavior == kLoadingCached) && !IsBroken())
    {
        // Assigned rather than added, so a repeated awake starts again from one pending
        // computation. It is set before the queue call, so the service already sees the count.
        m_PendingComputations = 1;
        QueueSubstance(0);
    }
    if (Services() != nullptr && Services()->registerAnimated != nullptr)
        Services()->registerAnimated(*this);
}

// Runs its body once per object: m_CleanedUp makes later calls return at once, so an explicit
// cleanup followed by WillUnregister does not unregister the animation twice.
void ProceduralMaterial::MainThreadCleanup()
{
    if (m_CleanedUp)
        return;
    m_CleanedUp = true;
    ReleaseProcessingData();
    if ((m_Data.m_Flags & kProceduralAnimated) != 0 && Services() != nullptr &&
        Services()->unregisterAnimated != nullptr)
        Services()->unregisterAnimated(GetInstanceID());
}

void ProceduralMaterial::WillUnregister()
{
    // Done ahead of the base class, while the instance ID used by the callbacks still belongs to a
    // registered object.
    MainThreadCleanup();
    Material::WillUnregister();
}

void ProceduralMaterial::ReleaseProcessingData()
{
    if (m_Data.linkedData != nullptr)
    {
        // The handle is read from the linked data, so its user has to be removed before
        // ReleaseLinks drops those links.
        if (Services() != nullptr && Services()->removeHandleUser != nullptr)
            Services()->removeHandleUser(m_Data.GetEngineHandle(), m_Data.materialID);
        m_Data.ReleaseLinks();
    }
    // With the links gone, no earlier result can be built upon, so the next generation has to
    // treat all inputs as new and produce all outputs.
    MarkAllInputsDirty();
    m_Data.m_Flags |= kProceduralRegenerateAll;
}

void ProceduralMaterial::MarkAllInputsDirty()
{
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= kInputDirty;
}

void ProceduralMaterial::QueueSubstance(int mode)
{
    if (Services() != nullptr && Services()->queueSubstance != nullptr)
        Services()->queueSubstance(*this, mode);
}

// ---------------------------------------------------------------------------
// Outputs

void ProceduralMaterial::RefreshOutputs()
{
    // A material without textures has nothing to generate into, so it is flagged broken and the
    // old records are left as they are. This method sets the broken flag but never clears it.
    if (m_Textures.empty())
    {
        m_Data.m_Flags |= kProceduralBroken;
        return;
    }
    SubstanceArchive* archive = m_SubstancePackage.Dereference();
    if (archive == nullptr)
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        // A missing package is tolerated only for bake-and-discard, which goes on with null
        // package data; the other loading behaviors need the package and stop here as broken.
        if (m_Data.m_LoadingBehavior != kLoadingBakeAndDiscard)
        {
            m_Data.m_Flags |= kProceduralBroken;
            return;
        }
    }
    m_Data.SetPackageData(archive != nullptr ? archive->GetPackageData() : nullptr);

    // Counts image inputs only, as imageInputs has no slots for other types. With inputs float,
    // image, float, image, the two images use slots 0 and 1. Skipping a slot for an absent texture
    // would shift the later ones, so it is stored with ID 0 instead.
    size_t image = 0;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.internalType != kSubstanceInputImage)
            continue;
        int32_t id = 0;
        if (input.value.texture.Dereference() == nullptr)
            input.value.texture = PPtr<Texture2D>();
        else
            id = input.value.texture.GetInstanceID();
        // An existing slot is updated in place, which keeps its other fields; the list grows only
        // when there are more image inputs than slots.
        if (image < m_Data.imageInputs.size())
            m_Data.imageInputs[image].textureID = id;
        else
        {
            m_Data.imageInputs.emplace_back();
            m_Data.imageInputs.back().textureID = id;
        }
        ++image;
    }

    m_Data.outputInfos.resize(m_Textures.size());
    for (size_t k = 0; k < m_Textures.size(); ++k)
    {
        ProceduralTexture* texture = m_Textures[k].Dereference();
        if (texture == nullptr)
        {
            // The dead reference and its record are both reset, and the loop ends: records after
            // the first missing texture are not refreshed.
            m_Textures[k] = PPtr<ProceduralTexture>();
            m_Data.outputInfos[k] = SubstanceOutputInfo();
            m_Data.m_Flags |= kProceduralBroken;
            break;
        }
        SubstanceOutputInfo& info = m_Data.outputInfos[k];
        // The whole record is copied first, because the copy would overwrite the fields set below.
        info = texture->GetOutputInfo();
        // The texture's own ID, whether or not it was awakened before the
        // material (a load awakens them in any order).
        info.textureID = texture->GetInstanceID();
        info.texturePresent = texture->HasPixelData();
        info.usageKind = texture->GetUsageMode();
        texture->SetMaterial(this);
    }
}

void ProceduralMaterial::ResolveAlphaSourceUIDs()
{
    for (SubstanceOutputInfo& info : m_Data.outputInfos)
    {
        // Skips outputs without an alpha source and those already resolved, so a second call
        // leaves earlier results unchanged.
        if (info.alphaSource == 0 || info.AlphaSourceTextureUID() != 0)
            continue;
        for (const SubstanceOutputInfo& other : m_Data.outputInfos)
        {
            if (other.outputType == info.alphaSource)
            {
                // The upper 32 bits receive the UID of the first output whose type matches, and
                // the linked UID is kept through the OR. UIDs 5 and 7 give 5 x 2^32 + 7. The cast
                // comes before the shift, as a 32-bit value cannot be shifted by 32.
                info.alphaSourceUID = (static_cast<uint64_t>(other.TextureUID()) << 32) | info.LinkedAlphaSourceUID();
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Generation requests

void ProceduralMaterial::QueueGeneration()
{
    // Generating into textures shared with another material would change that one too, so the
    // request becomes a full regeneration, which first gives this material its own textures.
    if ((m_Data.m_Flags & kProceduralClonedTexturesShared) != 0)
    {
        QueueFullRegeneration();
        return;
    }
    // In a playing world a bake-and-discard material is not regenerated; its baked pixels stay in
    // use.
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == kLoadingBakeAndDiscard)
        return;
    m_PendingComputations += 1;
    QueueSubstance(0);
}

void ProceduralMaterial::QueueFullRegeneration()
{
    m_Data.m_Flags &= ~kProceduralClonedTexturesShared;
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == kLoadingBakeAndDiscard)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        // Each live texture is replaced by a new one made from it for this material. The old one
        // is not destroyed here, since another material may still refer to it.
        ProceduralTexture* old = entry.Dereference();
        entry = old != nullptr ? PPtr<ProceduralTexture>(ProceduralTexture::CreateForMaterial(*old, this))
                               : PPtr<ProceduralTexture>();
    }
    MarkAllInputsDirty();
    m_Data.m_Flags |= kProceduralRegenerateAll;
    // Must follow the replacement, so that the records carry the IDs of the new textures and not
    // those of the old ones.
    RefreshOutputs();
    // These two behaviors do not generate on load, as AwakeFromLoad shows, so the flag records
    // that generation was asked for explicitly.
    if (m_Data.m_LoadingBehavior == kLoadingNone || m_Data.m_LoadingBehavior == kLoadingNoneCached)
        m_Data.m_Flags |= kProceduralGenerationRequested;
    const bool alreadyQueued = Services() != nullptr && Services()->queueLinking != nullptr &&
                               Services()->queueLinking(*this);
    // The count rises only when the callback returns false or is absent; a true result means the
    // material was already waiting and is already counted.
    if (!alreadyQueued)
        m_PendingComputations += 1;
}

// ---------------------------------------------------------------------------
// Inputs

SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    // Names are searched in full before labels, so an input whose name matches wins even if an
    // earlier input has the same text as its label. The pointer returned goes into m_Inputs and is
    // invalid once that vector is reassigned or resized.
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.name == name)
            return &input;
    }
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.label == name)
            return &input;
    }
    return nullptr;
}

bool ProceduralMaterial::CheckInputsSettable() const
{
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == kLoadingBakeAndDiscard)
    {
        LogFormat(kLogModeWarning, GetInstanceID(),
                  "ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName());
        return false;
    }
    return true;
}

void ProceduralMaterial::CheckNotFrozen(const char* operation) const
{
    if ((m_Data.m_Flags & kProceduralFrozen) != 0)
        RaiseInvalidOperationException(
            "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.",
            GetName(), operation);
}

void ProceduralMaterial::FreezeAndReleaseSourceData()
{
    m_Data.m_Flags |= kProceduralFrozen;
}

// Copies the full scalar array whatever the input's type, so the caller must supply all
// components; UpdateAnimation pads its single number with zeros. An unknown name is ignored
// without a message.
void ProceduralMaterial::SetInputValue(const std::string& name, const float value[4])
{
    if (!CheckInputsSettable())
        return;
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    SubstanceValue newValue;
    std::memcpy(newValue.scalar, value, sizeof(newValue.scalar));
    // When the callback is present it takes over the whole update, and neither the broken test nor
    // ApplyInputValue runs here.
    if (Services() != nullptr && Services()->updateInput != nullptr)
        Services()->updateInput(*this, input, newValue);
    else if (!IsBroken())
        ApplyInputValue(input, newValue);
}

void ProceduralMaterial::SetInputTexture(const std::string& name, Texture2D* texture)
{
    if (!CheckInputsSettable())
        return;
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    // Starts from the current value so that only the texture reference differs.
    SubstanceValue newValue = input->value;
    newValue.texture = PPtr<Texture2D>(texture);
    if (Services() != nullptr && Services()->updateInput != nullptr)
        Services()->updateInput(*this, input, newValue);
    else if (!IsBroken())
        ApplyInputValue(input, newValue);
}

// Brings a value into the input's permitted form, stores it if it differs, and raises the flags
// that the next generation reads. It queues nothing itself.
void ProceduralMaterial::ApplyInputValue(SubstanceInput* input, const SubstanceValue& value)
{
    if (input == nullptr)
        return;
    SubstanceValue next = value;
    const int n = SubstanceInputComponentCount(input->internalType);
    const bool integer = IsSubstanceIntegerInputType(input->internalType);
    // An enum accepts only listed values and falls back to the first item: with 1, 4 and 9 listed,
    // 6 becomes 1. Minimum and maximum are not applied to it.
    if (input->type == kSubstancePropertyEnum && !input->enumValues.empty())
    {
        const int32_t chosen = Truncate(next.scalar[0]);
        bool found = false;
        for (const SubstanceEnumItem& item : input->enumValues)
        {
            if (item.value == chosen)
            {
                found = true;
                break;
            }
        }
        if (!found)
            next.scalar[0] = static_cast<float>(input->enumValues.front().value);
    }
    else if ((input->flags & kInputClamp) != 0)
    {
        for (int i = 0; i < n; ++i)
        {
            if (integer)
            {
                // Converted to an integer before clamping: with a maximum of 8, 8.7 becomes 9 and
                // then 8. The minimum is applied last, so it wins if the two limits cross.
                int32_t v = Truncate(next.scalar[i] + 0.5f);
                v = std::min(v, Truncate(input->maximum));
                v = std::max(v, Truncate(input->minimum));
                next.scalar[i] = static_cast<float>(v);
            }
            else if (next.scalar[i] < input->minimum)
                next.scalar[i] = input->minimum;
            else if (next.scalar[i] > input->maximum)
                next.scalar[i] = input->maximum;
        }
    }
    else if (integer)
    {
        for (int i = 0; i < n; ++i)
            next.scalar[i] = static_cast<float>(Truncate(next.scalar[i] + 0.5f));
    }

    bool changed = false;
    if (input->type == kSubstancePropertyTexture)
    {
        if (input->value.texture != next.texture)
            input->value.texture = next.texture;
        // A texture input counts as changed even if the same texture is set again, so a caller
        // that has edited its pixels can trigger an update this way.
        input->flags |= kInputChanged;
        changed = true;
    }
    else if (n > 0 && std::memcmp(input->value.scalar, next.scalar, sizeof(float) * n) != 0)
    {
        std::memcpy(input->value.scalar, next.scalar, sizeof(float) * n);
        input->flags |= kInputChanged;
        changed = true;
    }

    // With a cached behavior, a changed input means the cached result no longer matches, so
    // everything is regenerated and not just what depends on this input.
    if (changed && (m_Data.m_LoadingBehavior == kLoadingCached || m_Data.m_LoadingBehavior == kLoadingNoneCached))
    {
        m_Data.m_Flags |= kProceduralInputsChangedSinceLoad;
        MarkAllInputsDirty();
        m_Data.m_Flags |= kProceduralRegenerateAll;
    }
    // Data prepared on the assumption of a constant size and seed is no longer valid once one of
    // them is set. The flag is cleared first, so the release happens once, and the package data is
    // then attached again for the next linking.
    if ((m_Data.m_Flags & kProceduralConstantSizeAndSeed) != 0 && input->IsBuiltinSizeOrSeed())
    {
        m_Data.m_Flags &= ~kProceduralConstantSizeAndSeed;
        ReleaseProcessingData();
        SubstanceArchive* archive = m_SubstancePackage.Dereference();
        m_Data.SetPackageData(archive != nullptr ? archive->GetPackageData() : nullptr);
    }
}

void ProceduralMaterial::UpdateAnimation(float seconds)
{
    const int32_t rate = m_AnimationUpdateRate;
    if (rate <= 0)
        return;
    // The rate is in milliseconds: at 40, with the last update at 1.00 s, 1.03 is skipped and 1.05
    // triggers. A time that runs backwards also triggers; otherwise a restarted clock would freeze
    // the animation until it passed the old time.
    if (seconds < m_LastAnimationTime || seconds > m_LastAnimationTime + static_cast<float>(rate) / 1000.0f)
    {
        m_LastAnimationTime = seconds;
        const float value[4] = {seconds, 0.0f, 0.0f, 0.0f};
        SetInputValue("$time", value);
        QueueGeneration();
    }
}

void ProceduralMaterial::TakeProcessedData(const ProceduralMaterialData& processed)
{
    // Values may have been set here after the processed copy was taken, and the assignment would
    // lose them, so they are saved and put back by index. Other input fields, flags included, come
    // from the processed copy.
    const std::vector<SubstanceInput> aside = m_Data.m_Inputs;
    m_Data = processed;
    for (size_t i = 0; i < aside.size() && i < m_Data.m_Inputs.size(); ++i)
        m_Data.m_Inputs[i].value = aside[i].value;
    m_Data.PushOutputsToTextures();
}

// ---------------------------------------------------------------------------
// Copies

ProceduralMaterial* ProceduralMaterial::Clone(const ProceduralMaterial& source)
{
    ProceduralMaterial* m = Create(kAwakeFromLoadClone, kMemBaseObject);
    m->m_SubstancePackage = source.m_SubstancePackage;
    m->m_Data.m_PrototypeName = source.m_Data.m_PrototypeName;
    m->m_Width = source.m_Width;
    m->m_Height = source.m_Height;
    m->m_GenerateMipmaps = source.m_GenerateMipmaps;
    m->m_Textures = source.m_Textures;
    for (size_t i = 0; i < m->m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m->m_Textures[i].Dereference();
        const ProceduralTexture* original = source.m_Textures[i].Dereference();
        if (texture != nullptr && original != nullptr)
            texture->SetName((std::string(original->GetName()) + " (Clone)").c_str());
    }
    m->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    m->m_Data.m_Inputs = source.m_Data.m_Inputs;
    // Replaces whatever flags Create left behind. The result always has 0x88 set and 0x20 clear,
    // and other bits follow the source: 0x21 becomes 0x89.
    m->m_Data.m_Flags = (source.m_Data.m_Flags & ~0xA8u) | 0x88u;
    m->m_Data.SetPackageData(source.m_Data.packageData);
    // Copied ahead of RefreshOutputs, which consults the loading behavior to decide whether a
    // missing package makes the material broken.
    m->m_Data.m_LoadingBehavior = source.m_Data.m_LoadingBehavior;
    m->m_Data.m_Hash = source.m_Data.m_Hash;
    if ((source.m_Data.m_Flags & kProceduralFrozen) == 0)
        m->RefreshOutputs();
    return m;
}

// Gives null for a material of another class, so the caller of the hook has to handle that result.
Material* ProceduralMaterial::CloneForRenderer(Material& source)
{
    ProceduralMaterial* procedural = dynamic_cast<ProceduralMaterial*>(&source);
    if (procedural == nullptr)
        return nullptr;
    return Clone(*procedural);
}

// ---------------------------------------------------------------------------
// Global reload

void ReloadAllProceduralMaterials(bool unload, bool reload)
{
    // The two switches are independent: unload alone frees device textures, reload alone
    // regenerates, and both together do one after the other for each material.
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfClass(kClassIDProceduralMaterial, found, true);
    if (found.empty())
        return;
    // Waits until running generation has ended before textures are unloaded and flags changed, and
    // waits again at the end so that the queued work is done on return.
    const ProceduralMaterialServices* services = GetProceduralMaterialServices();
    if (services != nullptr && services->waitForIdle != nullptr)
        services->waitForIdle();
    for (Object* object : found)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(object);
        bool ok = reload;
        if (unload)
        {
            for (PPtr<ProceduralTexture>& entry : material->GetTextures())
            {
                ProceduralTexture* texture = entry.Dereference();
                if (texture == nullptr)
                    continue;
                // Only textures holding baked or generated data are unloaded. One in any other
                // state stays on the device and also cancels the reload of its material.
                const int32_t state = texture->GetOutputInfo().dataState;
                if (state == kProceduralDataBaked || state == kProceduralDataGenerated)
                {
                    texture->ResetUploadedParameters();
                    texture->UnloadFromDevice();
                }
                else
                    ok = false;
            }
        }
        material->SetFlags(material->GetFlags() | kProceduralReloaded);
        if (ok && reload)
        {
            // Baked pixels are uploaded directly, because QueueGeneration would return without
            // doing anything for this behavior in a playing world.
            if (material->GetLoadingBehavior() == kLoadingBakeAndDiscard)
            {
                for (PPtr<ProceduralTexture>& entry : material->GetTextures())
                {
                    if (ProceduralTexture* texture = entry.Dereference())
                        texture->UploadBakedData();
                }
            }
            else
            {
                // Inputs and outputs are marked before queuing, so the request covers the whole
                // material and not only inputs changed recently.
                for (SubstanceInput& input : material->GetData().m_Inputs)
                    input.flags |= kInputDirty;
                material->SetFlags(material->GetFlags() | kProceduralRegenerateAll);
                material->QueueGeneration();
            }
        }
    }
    if (services != nullptr && services->waitForIdle != nullptr)
        services->waitForIdle();
}
