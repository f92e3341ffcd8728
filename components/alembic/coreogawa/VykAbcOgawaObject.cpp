/*
 * Reads an object's child headers from the last child of its group, then checks that the group's
 * layout agrees with them. Later code can therefore open the properties and child objects by
 * position without testing their kind again. Failures leave the result empty and name the object
 * in the status.
 */
#include "components/alembic/coreogawa/VykAbcOgawaObject.h"

#include "components/alembic/coreogawa/VykAbcOgawaBlocks.h"
#include "components/alembic/coreogawa/VykAbcOgawaRoot.h"
#include "components/alembic/ogawa/VykOgawaArchive.h"
#include "vyksdk/foundation/VykStatus.h"

bool VykAbcOgawaReadChildHeaders(const VykOgawaArchive& archive, const VykOgawaGroup& object,
                                 const std::string& fullName, const VykAbcOgawaMetadataTable& indexedMetadata,
                                 std::vector<VykAbcObjectHeader>& out, VykStatus* status)
{
    out.clear();
    if (status)
        status->Clear();
    const size_t count = object.ChildCount();
    auto fail = [&](const char* message) {
        out.clear();
        if (status)
            status->SetCodeMessage(VykStatus::InvalidFile, "%s (object \"%s\")", message, fullName.c_str());
        return false;
    };
    // The count is tested first so that count - 1 cannot wrap. Two children are the least: the
    // properties and the header block of an object without child objects.
    if (count < 2 || !object.IsChildData(count - 1))
        return fail("An object has no header block");
    VykOgawaData data;
    std::string block;
    // Whatever status OpenData sets is replaced by the message that fail writes.
    if (!archive.OpenData(object, count - 1, data, status) || !VykAbcOgawaReadBlock(data, block))
        return fail("Cannot read an object's header block");
    if (!VykAbcOgawaParseObjectHeaders(block, indexedMetadata, fullName, out))
        return fail("An object's header block is damaged");
    // A group of 5 children must come with 3 headers, as the properties and the header block have
    // none.
    if (out.size() != count - 2)
        return fail("An object's child headers and child groups disagree");
    for (size_t i = 0; i < out.size(); ++i)
        if (!object.IsChildGroup(VykAbcOgawaChildObjectPosition(i)))
            return fail("An object's child is not a group");
    if (!object.IsChildGroup(kVykAbcOgawaObjectProperties))
        return fail("An object's properties are not a group");
    return true;
}
