/*
 * Packs float and text items into a managed object array and passes it to the composite formatter.
 */
#include "ScriptingAPI/ValueText.h"

#include "Kits/BaseLib/StringFormat.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace quarnapi
{
ManagedString* FormatValueText(const char* format, const ValueTextItem* items, int count)
{
    ManagedArrayOf<ManagedObject*>* arguments =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), count));
    for (int i = 0; i < count; ++i)
    {
        // Format item {i} reads this slot: an item {1.5f, null} becomes a boxed float, a set text
        // goes in as it is.
        arguments->Data()[i] =
            items[i].text != nullptr ? static_cast<ManagedObject*>(items[i].text) : mr::ValueBox(mr::ClassOf<float>(), &items[i].number);
    }
    return baselib::StringFormat(mr::StringFromUtf8(format), arguments);
}
}
