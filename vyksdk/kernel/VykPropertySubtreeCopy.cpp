#include "vyksdk/kernel/VykPropertySubtreeCopy.h"

#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykPropertyHandle.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykPropertyValue.h"

int VykAddChildProperties(const VykPropertyHandle& parent, const VykDataType& dataType, const char* label,
                          uint32_t flagsOn, const VykChildRow* rows, int count, int valueType,
                          VykPropertyHandle* out)
{
    VykPropertyPage* page = parent.GetPage();
    if (!parent.IsValid() || !rows || !out || !page->FindEntry(parent.GetId()))
        return 0;
    const VykPropertyHandle& type = dataType.GetHandle();
    VykPropertyPage* typePage = type.IsValid() ? type.GetPage() : nullptr;
    // Members of the data type become children of each child; most types have none.
    const bool instantiate = typePage && typePage->GetFirstChild(0) != -1;
    // Held across the loop, whose lookups would otherwise let it go.
    struct HeldLabel
    {
        VykPooledName name;
        ~HeldLabel() { VykNamePool::Release(name); }
    } const held{label ? VykNamePool::Hold(VykNamePool::InternOrNull(label)) : VykPooledName()};
    const VykPooledName pooledLabel = held.name;
    VykPropertyPage* above = page->GetInstancedFrom();
    int heldType = -1;
    for (int i = 0; i < count; ++i) {
        VykPropertyInfo* definition = rows[i].definition;
        if (!definition) {
            definition = VykPropertyInfo::Create(VykNamePool::Intern(rows[i].name), 0, typePage);
            if (label)
                definition->SetLabel(pooledLabel);
        }
        // Every child has the one data type, so the one held value type.
        if (i == 0)
            heldType = definition->GetType();
        // A value of the held type is copied in at once; any other is converted.
        VykPropertyValue* value = VykPropertyValue::Create(valueType == heldType ? rows[i].value : nullptr, heldType);
        if (valueType != heldType && rows[i].value)
            value->Set(rows[i].value, valueType);
        const int id = page->AddProperty(parent.GetId(), definition, value, nullptr, instantiate, flagsOn);
        if (id < 0) {
            if (definition != rows[i].definition)
                definition->Release();
            value->Release();
            return i;
        }
        out[i] = VykPropertyHandle(page, id);
        if (flagsOn == 0)
            continue;
        // The flags are set on the new record. A fresh id of the family: no
        // page above holds it, so nothing is given back to inheritance (the
        // general path takes any other case).
        if (above && above->FindEntry(id))
            out[i].ModifyFlag(flagsOn, true);
        else if (!above)
            VykPropertyInfo::NoteUnsettlingChange();
    }
    return count;
}
