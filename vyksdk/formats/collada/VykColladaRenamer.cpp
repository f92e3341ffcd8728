#include "vyksdk/formats/collada/VykColladaRenamer.h"

#include "vyksdk/io/VykNameEscaping.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <cstdio>
#include <cstring>

namespace vyk_collada_renamer_detail {

// Runs rename on a record of every source object of the scene's root
// property that wanted says may change.
template <typename Wanted, typename Rename>
void RenameSceneObjects(VykScene* scene, Wanted wanted, Rename rename)
{
    if (!scene)
        return;
    const VykProperty root = scene->GetRootProperty();
    const int count = root.GetSrcObjectCount();
    for (int i = 0; i < count; ++i) {
        VykObject* object = root.GetSrcObject(i);
        if (!object || !wanted(object))
            continue;
        VykNameRecord record(object->GetName());
        rename(record);
        VykApplyNameRecord(object, record);
    }
}

// Whether decoding may change the object's name or namespace: it has a
// namespace (which decoding empties), or its name holds what one of the
// decoding steps undoes: an escape ("VYK..."), a clash suffix or letter-case
// record ("_ncl..."), or a ')' that may close a "(digits)" suffix.
bool MayDecode(VykObject* object)
{
    const char* name = object->GetName();
    const char* nameSpace = object->GetNamespace();
    if (nameSpace && *nameSpace)
        return true;
    if (!name)
        return false;
    // One pass: names are short, and each search would start anew.
    for (const char* p = name; *p; ++p) {
        if (*p == ')' || (p[0] == 'V' && p[1] == 'Y' && p[2] == 'K') ||
            (p[0] == '_' && p[1] == 'n' && p[2] == 'c' && p[3] == 'l'))
            return true;
    }
    return false;
}

} // namespace vyk_collada_renamer_detail

bool VykColladaRenamer::DecodeScene(VykScene* scene)
{
    vyk_collada_renamer_detail::RenameSceneObjects(scene, vyk_collada_renamer_detail::MayDecode,
                                                  [this](VykNameRecord& record) { DecodeName(record); });
    return true;
}

bool VykColladaRenamer::EncodeScene(VykScene* scene)
{
    vyk_collada_renamer_detail::RenameSceneObjects(
        scene, [](VykObject*) { return true; }, [this](VykNameRecord& record) { EncodeName(record, false); });
    return true;
}

bool VykColladaRenamer::DecodeName(VykNameRecord& record)
{
    VykString name(record.GetCurrentName());
    VykUnescapeName(name);
    record.SetCurrentName(name);
    const bool stripped = VykStripClashSuffix(name);
    const bool restored = VykRestoreLetterCase(name);
    if (stripped || restored)
        record.SetCurrentName(name);
    return stripped || restored;
}

bool VykColladaRenamer::EncodeName(VykNameRecord& record, bool nameOnlyKey)
{
    VykString name(record.GetCurrentName());
    VykEscapeNameNarrow(name, true, VykString("-_."));
    // A leading '-' or '.' cannot start an XML name either.
    if (!name.IsEmpty() && (name.Buffer()[0] == '-' || name.Buffer()[0] == '.')) {
        char escaped[16];
        std::snprintf(escaped, sizeof(escaped), "VYKASC%.3u", static_cast<unsigned>(name.Buffer()[0]));
        VykString rest(name.Buffer() + 1);
        name = VykString(escaped);
        name += rest;
    }
    record.SetCurrentName(name);
    // The scene passes build records without a spare text, so the key is the name.
    bool changed = false;
    const int entry = mTable.FindExact(name.Buffer());
    if (entry >= 0) {
        VykString suffixed = nameOnlyKey ? VykString(mTable.GetName(entry)) : name;
        VykAppendClashSuffix(suffixed, mTable.IncrementCount(entry));
        record.SetCurrentName(suffixed);
        changed = true;
    }
    mTable.Add(record.GetCurrentName());
    return changed;
}
