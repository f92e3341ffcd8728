// After a read: objects of nested documents lose their document's name as a
// prefix; and three small helpers of the reader.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykDocument.h"

#include <cstring>
#include <set>
#include <vector>

// Walks a document and the documents nested in it with an explicit stack, and cuts each nested
// document's name from the front of its objects' names. The helpers after it work on their own
// arguments alone: two compare names, and one tests a file's password.
void VykNativeReader7Impl::RemoveDocumentNamePrefixes(VykDocument* document)
{
    if (!document)
        return;
    // Children before their parent, each document once even when the file
    // connects documents in a cycle.
    std::vector<std::pair<VykDocument*, bool>> pending{{document, false}};
    std::set<VykDocument*> seen{document};
    while (!pending.empty()) {
        // The pair is copied, because the pushes below may move the vector's elements; for the
        // same reason the flag is set before them.
        auto [current, expanded] = pending.back();
        if (!expanded) {
            pending.back().second = true;
            const VykProperty root = current->GetRootProperty();
            // Running backwards leaves the first child on top of the stack, so children are
            // handled in their own order.
            for (int i = root.GetSrcObjectCount() - 1; i >= 0; --i) {
                VykObject* object = root.GetSrcObject(i);
                if (object && object->GetClassId().Is(VykDocument::ClassId) &&
                    seen.insert(static_cast<VykDocument*>(object)).second)
                    pending.emplace_back(static_cast<VykDocument*>(object), false);
            }
            continue;
        }
        pending.pop_back();
        // A document that lies in no other document keeps its objects' names.
        if (!current->GetDocument())
            continue;
        // The prefix is built from the document's present name, so its parent must not have
        // shortened it yet. An object "A::B::C" in document "A::B" becomes "C"; had the document
        // already become "B", nothing would match.
        VykString prefix = current->GetNameWithoutNamespace();
        prefix += "::";
        const VykProperty root = current->GetRootProperty();
        for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
            VykObject* object = root.GetSrcObject(i);
            if (!object)
                continue;
            const VykString name = object->GetNameWithoutNamespace();
            // Only a match at the very start counts, and it is cut once.
            if (name.Find(prefix.Buffer(), 0) == 0) {
                const VykString rest(name.Buffer() + prefix.GetLen());
                object->SetInitialName(rest.Buffer());
                object->SetName(rest.Buffer());
            }
        }
    }
}

VykString VykNativeReader7Impl::ProducerCameraNameFromModelName(const char* name)
{
    static constexpr const char* kCameras[] = {"Producer Perspective", "Producer Top",   "Producer Bottom",
                                               "Producer Front",       "Producer Back",  "Producer Right",
                                               "Producer Left",        "Camera Switcher"};
    if (!name)
        return VykString();
    // "Model::Producer Top" gives "Producer Top", while "Model::Cube" is returned whole, prefix
    // included.
    if (std::strncmp(name, "Model::", 7) == 0) {
        for (const char* camera : kCameras) {
            if (std::strcmp(name + 7, camera) == 0)
                return VykString(camera);
        }
    }
    return VykString(name);
}

int VykNativeReader7Impl::FindNameIndex(const char* name, const VykArray<VykString*>& names)
{
    if (!name)
        return -1;
    for (int i = 0; i < names.GetCount(); ++i) {
        // Null entries are passed over but still count in the index; the first match wins.
        if (names[i] && std::strcmp(names[i]->Buffer(), name) == 0)
            return i;
    }
    return -1;
}

bool VykNativeReader7Impl::CheckFilePassword(VykFieldIO* io, const char* password)
{
    // False only for a protected file whose check fails. A null password is tried as an empty one.
    return !(io && io->IsPasswordProtected() && !io->CheckPassword(password ? password : ""));
}
