/*
 * Keeps parallel arrays in which one index ties a name's hash to its functions and value type,
 * with m_Count marking the filled part. GenerateBinding turns a name into a hash, BindValue turns
 * the hash into an index, and the float accessors call the function at that index. Entries are
 * never removed or moved, so an index stays valid for the binding's life.
 */
#include "Runtime/Core/Transform/GenericPropertyBinding.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CRC32.h"

GenericPropertyBinding::GenericPropertyBinding() : m_Hashes{}, m_Getters{}, m_Setters{}, m_ValueTypes{}, m_Count(0)
{
}

uint32_t GenericPropertyBinding::HashPropertyName(const char* name)
{
    return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}

bool GenericPropertyBinding::AddProperty(const char* name, int32_t valueType, Getter getter, Setter setter)
{
    if (m_Count >= kMaxProperties)
    {
        LogFormat(kLogModeError, kInstanceIDNone,
                  "GenericPropertyBinding: the property \"%s\" is not added, the binding holds %d properties.", name,
                  static_cast<int>(kMaxProperties));
        return false;
    }
    // Only the hash is kept, so the name may be a temporary. The functions are called later
    // without a null check, so both must be given.
    m_Hashes[m_Count] = HashPropertyName(name);
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_ValueTypes[m_Count] = valueType;
    ++m_Count;
    return true;
}

int GenericPropertyBinding::FindProperty(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Hashes[i] == hash)
            return static_cast<int>(i);
    }
    return -1;
}

float GenericPropertyBinding::GetFloatValue(const AnimationBoundCurve& bound) const
{
    // A bound curve only ever holds an index BindValue gave it; anything
    // else reads 0.
    if (bound.propertyIndex < 0 || static_cast<uint32_t>(bound.propertyIndex) >= m_Count)
        return 0.0f;
    return m_Getters[bound.propertyIndex](bound.targetObject, bound);
}

void GenericPropertyBinding::SetFloatValue(const AnimationBoundCurve& bound, float value) const
{
    if (bound.propertyIndex < 0 || static_cast<uint32_t>(bound.propertyIndex) >= m_Count)
        return;
    m_Setters[bound.propertyIndex](bound.targetObject, bound, value);
}

bool GenericPropertyBinding::GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const
{
    // The null test has to come before the hashing, which runs strlen on the name.
    if ((inOutBinding.flags & AnimationGenericBinding::kObjectReferenceCurve) != 0 || attributeName == nullptr)
        return false;
    const uint32_t hash = HashPropertyName(attributeName);
    if (FindProperty(hash) < 0)
        return false;
    inOutBinding.attribute = hash;
    return true;
}

int32_t GenericPropertyBinding::BindValue(Object* target, const AnimationGenericBinding& binding,
                                          AnimationBoundCurve& outBound) const
{
    const int index = FindProperty(binding.attribute);
    // The flag is tested again because a caller can fill in the attribute without going through
    // GenerateBinding.
    if (index < 0 || (binding.flags & AnimationGenericBinding::kObjectReferenceCurve) != 0)
        return -1;
    return BindAttributeValue(target, binding, outBound, m_ValueTypes[index], index);
}
