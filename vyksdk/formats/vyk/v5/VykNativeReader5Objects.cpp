// The VYK 5 reader's objects and links: the definitions and "Objects" of the
// new layout with their dispatch, "Connections", constraints; the hierarchy
// from "Children" names, targets, camera backgrounds and the merging of
// duplicate textures and materials.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykConstraintRotation.h"
#include "vyksdk/scene/nodes/VykConstraintScale.h"
#include "vyksdk/scene/nodes/VykConstraintSingleChainIK.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vyk_native_reader5_objects_detail {

// Moves every connection that names the duplicate onto the object kept,
// then destroys the duplicate.
void ReplaceAndDestroy(VykObject* duplicate, VykObject* kept)
{
    const VykProperty root = duplicate->GetRootProperty();
    // Disconnecting shortens the duplicate's list of destinations, so the walk runs from the last
    // index down. Going upward, removing entry 0 would move entry 1 into its place and the next
    // step would pass over it.
    for (int i = root.GetDstCount() - 1; i >= 0; --i) {
        VykProperty destination = root.GetDst(i);
        if (!destination.IsValid())
            continue;
        // A destination may already hold both objects. The test keeps it from being linked to the
        // kept one twice.
        if (!destination.IsConnectedSrcObject(kept))
            destination.ConnectSrcObject(kept);
        destination.DisconnectSrcObject(duplicate);
    }
    // By now the duplicate feeds no valid destination. What was connected into the duplicate
    // itself is not carried over to the kept object.
    duplicate->Destroy();
}

} // namespace vyk_native_reader5_objects_detail

// Fills the list with each type name once, in the order of first appearance. ReadObjects walks
// this list, so it decides both which types are read and in what order. The names A, B, A give A,
// B; a repeated entry would make ReadObjects create all objects of A twice.
void VykNativeReader5::ReadDefinitions(std::vector<VykString>& typeNames)
{
    VykFieldIO& io = *mFieldIO;
    typeNames.clear();
    // The layout is tested first, so the old layout returns with an empty list and with no field
    // left open.
    if (io.IsOldLayout() || !io.BeginReadField("Definitions"))
        return;
    if (io.BeginReadBlock()) {
        const int32_t count = io.GetFieldInstanceCount("ObjectType");
        // A set of the names seen: a file may repeat a type any number of times.
        std::unordered_set<std::string> seen;
        for (int32_t i = 0; i < count; ++i) {
            if (!io.BeginReadFieldInstance("ObjectType", i))
                continue;
            // A definition without a value counts as the empty name, which also enters the list at
            // most once.
            const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            io.EndReadField();
            // The buffer is checked because a std::string cannot be built from a null pointer.
            if (seen.insert(name.Buffer() ? name.Buffer() : "").second)
                typeNames.push_back(name);
        }
        io.EndReadBlock();
    }
    io.EndReadField();
}

// Reads type by type, not in file order: all records of the first listed type are made before the
// first record of the second. Only a cancelled import returns false; a document without "Objects"
// is a success. ReadConnections relies on the mObjects entries made here.
bool VykNativeReader5::ReadObjects(VykScene* scene, const std::vector<VykString>& typeNames)
{
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadField("Objects"))
        return true;
    bool cancelled = false;
    if (io.BeginReadBlock()) {
        for (const VykString& type : typeNames) {
            const int32_t count = io.GetFieldInstanceCount(type.Buffer());
            // Once cancelled is set, this condition also stops the loops of the remaining types
            // before their first record, while the blocks and fields already open are still closed
            // on the way out.
            for (int32_t i = 0; i < count && !cancelled; ++i) {
                if (!io.BeginReadFieldInstance(type.Buffer(), i))
                    continue;
                const VykString fullName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                // A false result from the progress call means the user wants to stop. The body of
                // the current record is then left unread, but its field is still ended below.
                cancelled = !AdvanceProgress(fullName.Buffer());
                const VykString subtype = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                if (!cancelled && io.BeginReadBlock()) {
                    // The short name is what follows the first "::". "Model::Cube" gives "Cube",
                    // "Model::a::b" gives "a::b", and a name without the separator is used whole.
                    // The full name is passed on as well, since connections refer to objects by
                    // it.
                    const char* cut = std::strstr(fullName.Buffer(), "::");
                    // The status is saved for each record and put back only if the reader left the
                    // code at 0. An error raised by the record itself therefore stands. The text
                    // goes back through "%s" so that a percent sign in it is not taken as a
                    // format.
                    const int code = mStatus ? mStatus->GetCode() : 0;
                    const VykString message = mStatus ? mStatus->GetErrorString() : "";
                    ReadObject(scene, type.Buffer(), subtype.Buffer(), cut ? cut + 2 : fullName.Buffer(),
                               fullName.Buffer());
                    // A record reader cannot wipe an earlier error.
                    if (code != 0 && mStatus && mStatus->GetCode() == 0)
                        mStatus->SetCodeMessage(code, "%s", message.Buffer());
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
        }
        io.EndReadBlock();
    }
    io.EndReadField();
    return !cancelled;
}

// Picks the reader for one record by its type word and, for some types, its subtype. An object can
// be found by ReadConnections only if it is entered in mObjects under fullName, so each branch
// that makes a connectable object must do that. A type that matches no branch creates nothing
// here.
void VykNativeReader5::ReadObject(VykScene* scene, const char* type, const char* subtype, const char* name,
                                  const char* fullName)
{
    VykFieldIO& io = *mFieldIO;
    const VykString kind(type);
    const VykString sub(subtype);
    // The document info belongs to the scene and gets no mObjects entry, so no connection can name
    // it.
    if (kind == "SceneInfo") {
        VykDocumentInfo* info = mImpl->sceneInfoRecords.ReadSceneInfoBody(subtype);
        scene->SetDocumentInfo(info);
        return;
    }
    if (kind == "Model") {
        VykNode* node = VykNode::Create(scene, name);
        if (!node)
            return;
        ReadModel(node);
        // Models go into two maps. LinkObjects uses this one to resolve child names, keyed by the
        // name the node carries after ReadModel; connections use the other, keyed by the full name
        // from the file.
        mModels.emplace(node->GetName(), node);
        mObjects.emplace(fullName, reinterpret_cast<VykObject*>(node));
        return;
    }
    if (kind == "GenericNode") {
        io.ReadIntField("Version", 100);
        if (VykGenericNode* generic = VykGenericNode::Create(scene, name))
            mObjects.emplace(fullName, generic);
        return;
    }
    // Character records get their turn before the constraint test. A true result means the record
    // has been dealt with and must not be read again below.
    if (ReadCharacterObject(scene, kind, sub, name, fullName))
        return;
    if (kind == "Constraint") {
        static const char* const kSubtypes[] = {"Position From Positions", "Rotation From Rotations",
                                                "Scale From Scales",      "Parent-Child",
                                                "Single Chain IK",        "Aim"};
        // The position in kSubtypes selects the class, so the table and the switch must stay in
        // the same order. "Parent-Child" is entry 3 and reaches case 3; "Aim" is entry 5 and takes
        // the default. An unlisted subtype ends the loop without creating a constraint.
        for (int i = 0; i < 6; ++i) {
            if (sub != kSubtypes[i])
                continue;
            VykConstraint* constraint = nullptr;
            switch (i) {
            case 0: constraint = VykConstraintPosition::Create(mManager, name); break;
            case 1: constraint = VykConstraintRotation::Create(mManager, name); break;
            case 2: constraint = VykConstraintScale::Create(mManager, name); break;
            case 3: constraint = VykConstraintParent::Create(mManager, name); break;
            case 4: constraint = VykConstraintSingleChainIK::Create(mManager, name); break;
            default: constraint = VykConstraintAim::Create(mManager, name); break;
            }
            if (!constraint)
                return;
            // A refused constraint is destroyed before it is linked to the scene or entered in
            // mObjects, so neither keeps a pointer to it.
            if (!ReadConstraint(constraint)) {
                constraint->Destroy();
                return;
            }
            // Constraints are created on the manager, not on the scene as models and materials
            // are, so the link to the scene has to be made by hand.
            scene->GetRootProperty().ConnectSrcObject(constraint);
            mObjects.emplace(fullName, constraint);
            return;
        }
    }
    if (kind == "Texture" || kind == "Material" || kind == "Video") {
        // Stays null when creation fails or when the texture or material reader returns false. The
        // object then gets no name entry, and connections that name it are skipped. A video is
        // entered whatever its reader did.
        VykObject* object = nullptr;
        if (kind == "Texture") {
            VykFileTexture* texture = VykFileTexture::Create(scene, name);
            if (texture && ReadTexture(texture))
                object = texture;
        } else if (kind == "Material") {
            VykSurfacePhong* material = VykSurfacePhong::Create(scene, name);
            if (material && ReadMaterial(material))
                object = material;
        } else if (VykVideo* video = VykVideo::Create(scene, name)) {
            ReadVideo(video);
            object = video;
        }
        if (object)
            mObjects.emplace(fullName, object);
        return;
    }
    if (kind == "Deformer" && ReadDeformerObject(scene, subtype, name, fullName))
        return;
    // Control-set plugs are read with their records; until then they are
    // skipped.
}

// Returns false only when the import option for constraints is off, which tells ReadObject to
// destroy the object. Missing fields are not a failure.
bool VykNativeReader5::ReadConstraint(VykConstraint* constraint)
{
    VykFieldIO& io = *mFieldIO;
    if (!mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Constraint", true))
        return false;
    // The general properties come first, so an "Offset" field handled below overrides what they
    // set.
    ReadProperties(constraint);
    // Only a parent constraint of version 101 carries its offsets in a separate field. A missing
    // version reads as 0 and leaves the properties as they are.
    if (constraint->GetConstraintType() != static_cast<int32_t>(VykConstraintType::Parent) ||
        io.ReadIntField("Version", 0) != 101)
        return true;
    const VykProperty root = constraint->GetRootProperty();
    // The offset properties carry a prefix in their names that is not known here, so they are
    // found by looking for the ending among all descendents.
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        const VykString name = p.GetNameString();
        const char* found = std::strstr(name.Buffer(), ".Offset R");
        if (!found)
            continue;
        // The field lists rotation before translation: 10, 20, 30, 1, 2, 3 sets the rotation to
        // (10, 20, 30) and the translation to (1, 2, 3). Values that are absent stay 0, and with
        // no field at all both offsets are set to zero.
        double values[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        if (io.BeginReadField("Offset")) {
            for (double& value : values) {
                if (io.GetRemainingValueCount() > 0)
                    value = io.ReadDouble();
            }
            io.EndReadField();
        }
        VykProperty rotation = p;
        rotation.Set(VykDouble3(values[0], values[1], values[2]), false);
        // Keeps the text before the match and builds the partner's name from it: "Box.Offset R"
        // gives "Box" and then "Box.Offset T".
        VykString translationName(name.Buffer(), static_cast<int>(found - name.Buffer()));
        translationName += ".Offset T";
        VykProperty translation = constraint->FindProperty(translationName.Buffer());
        if (translation.IsValid())
            translation.Set(VykDouble3(values[3], values[4], values[5]), false);
        // The field holds one set of offsets, so only the first matching property and its partner
        // receive it.
        break;
    }
    return true;
}

// Turns each "Connect" field into a link between objects already entered in mObjects, so it has to
// run after ReadObjects. A link with an unknown name, too few values or an unknown kind is skipped
// and the rest are still read.
void VykNativeReader5::ReadConnections()
{
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadField("Connections"))
        return;
    if (io.BeginReadBlock()) {
        // Looks names up in full, prefix included, exactly as ReadObject stored them.
        const auto find = [this](const VykString& name) -> VykObject* {
            const auto found = mObjects.find(name.Buffer());
            return found == mObjects.end() ? nullptr : found->second;
        };
        const int32_t count = io.GetFieldInstanceCount("Connect");
        for (int32_t i = 0; i < count; ++i) {
            if (!io.BeginReadFieldInstance("Connect", i))
                continue;
            VykString values[4];
            // Counts the values really present, so that a short field is refused by the tests on
            // read below. The field is ended before the values are used, which lets the later
            // continue statements leave without closing anything.
            int read = 0;
            for (; read < 4 && io.GetRemainingValueCount() > 0; ++read)
                values[read] = io.ReadString();
            io.EndReadField();
            // Kinds of any length are compared whole.
            const VykString& kind = values[0];
            VykObject* source = nullptr;
            VykObject* destination = nullptr;
            VykProperty sourceProperty;
            VykProperty destinationProperty;
            // The layout depends on the kind. OO holds source and destination; PO holds source,
            // source property and destination; OP holds source, destination and destination
            // property. That is why the destination is value 3 for PO but value 2 for the others.
            if (kind == "OO" && read >= 3) {
                source = find(values[1]);
                destination = find(values[2]);
            } else if (kind == "PO" && read >= 4) {
                source = find(values[1]);
                destination = find(values[3]);
                sourceProperty = source ? source->FindProperty(values[2].Buffer()) : VykProperty();
                // A property that cannot be found drops the link. Going on would turn it into a
                // plain object link, which the file did not ask for.
                if (!sourceProperty.IsValid())
                    continue;
            } else if (kind == "OP" && read >= 4) {
                source = find(values[1]);
                destination = find(values[2]);
                destinationProperty = destination ? destination->FindProperty(values[3].Buffer()) : VykProperty();
                if (!destinationProperty.IsValid())
                    continue;
            }
            // A kind that matched no branch arrives here with both pointers null and is dropped
            // too.
            if (!source || !destination)
                continue;
            // An invalid destinationProperty means the link goes to the object as a whole, which
            // is expressed through its root property.
            VykProperty target = destinationProperty.IsValid() ? destinationProperty : destination->GetRootProperty();
            // A deformer named on a model deforms the model's geometry.
            if (!destinationProperty.IsValid() && source->GetClassId().Is(VykDeformer::ClassId) &&
                destination->GetClassId().Is(VykNode::ClassId)) {
                // A model without geometry has nothing to deform, so the link is dropped instead
                // of being made to the node.
                VykGeometry* geometry = static_cast<VykNode*>(destination)->GetGeometry();
                if (!geometry)
                    continue;
                target = geometry->GetRootProperty();
            }
            if (sourceProperty.IsValid()) {
                // Testing first means that a link listed twice in the file is made once.
                if (!target.IsConnectedSrc(sourceProperty))
                    target.ConnectSrc(sourceProperty);
            } else if (!target.IsConnectedSrcObject(source)) {
                target.ConnectSrcObject(source);
            }
        }
        io.EndReadBlock();
    }
    io.EndReadField();
}

// Builds the hierarchy in a fixed order: named children, then parentless models below the root,
// then targets and the camera switcher. It returns false with an InvalidFile status when the
// hierarchy cannot be built; a null root is accepted as nothing to do.
bool VykNativeReader5::LinkObjects(VykNode* root)
{
    if (!root)
        return true;
    for (const auto& [name, node] : mModels) {
        for (int i = 0; i < node->GetChildNameCount(); ++i) {
            // A child name that belongs to no model read is passed over and does not fail the
            // import.
            const auto found = mModels.find(node->GetChildName(i));
            if (found == mModels.end())
                continue;
            VykNode* child = found->second;
            // A node never becomes its own ancestor: a list that would close
            // a cycle is a damaged file.
            if (child == node || !node->AddChild(child)) {
                if (mStatus)
                    mStatus->SetCodeMessage(VykStatus::InvalidFile, "Malformed scene graph");
                return false;
            }
        }
    }
    // The models left without a parent go below the root in the order the
    // file gives them (the order they were made in), not by name.
    std::unordered_set<VykNode*> models;
    // Limits the next step to nodes this reader made, so that other nodes without a parent in the
    // scene, the root among them, are not moved.
    for (const auto& entry : mModels)
        models.insert(entry.second);
    VykScene* scene = mImpl->scene;
    for (int i = 0; scene && i < scene->GetNodeCount(); ++i) {
        VykNode* node = scene->GetNode(i);
        if (node && models.count(node) && !node->GetParent())
            root->AddChild(node);
    }
    // Reached with no children when, for instance, the file held no models. Such a file is
    // reported as invalid, not imported as an empty scene.
    if (root->GetChildCount() == 0) {
        if (mStatus)
            mStatus->SetCodeMessage(VykStatus::InvalidFile, "Malformed scene graph");
        return false;
    }
    // Targets are searched for below the root, so this must wait until every parentless model has
    // been attached.
    LinkTargets(root);
    AdoptCameraSwitcher(models);
    return true;
}

void VykNativeReader5::AdoptCameraSwitcher(const std::unordered_set<VykNode*>& models)
{
    // The old layout holds the switcher's model and camera list in the
    // top-level "Switcher", passed before the models were read, and the
    // switcher's node among the models when it stands below the root: the
    // first switcher model becomes the scene's switcher, else one made from
    // the record (outside the hierarchy, as it was written); it then takes
    // the camera list.
    VykScene* scene = mImpl->scene;
    if (!scene)
        return;
    VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
    // A switcher the scene already has is kept, since the loop condition fails at once. Otherwise
    // the loop ends with the first one found.
    for (int i = 0; !cameras.GetCameraSwitcher() && i < scene->GetNodeCount(); ++i) {
        VykNode* node = scene->GetNode(i);
        if (VykCameraSwitcher* switcher = node && models.count(node) ? node->GetCameraSwitcher() : nullptr)
            cameras.SetCameraSwitcher(switcher);
    }
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadField("Switcher"))
        return;
    if (io.BeginReadBlock()) {
        // The type word is looked at without moving past it: the model
        // reader reads it again.
        VykString type;
        // The type is read only while no switcher is known. If one was found among the models,
        // type stays empty and no second node is made.
        if (!cameras.GetCameraSwitcher() && io.BeginReadFieldInstance("Type", 0)) {
            type = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            io.EndReadField();
            io.RewindFields();
        }
        if (type == "CameraSwitcher") {
            // The parentless models have already been attached, so this node stays outside the
            // hierarchy.
            VykNode* node = VykNode::Create(scene, "Camera Switcher");
            if (node) {
                ReadModel(node);
                if (VykCameraSwitcher* switcher = node->GetCameraSwitcher())
                    cameras.SetCameraSwitcher(switcher);
                else
                    node->Destroy();
            }
        }
        // ReadModel may have moved through the fields of this block, so reading starts again from
        // the top before the camera list is looked for.
        io.RewindFields();
        if (VykCameraSwitcher* switcher = cameras.GetCameraSwitcher())
            mImpl->switcherRecords.ReadSwitcher(switcher);
        io.EndReadBlock();
    }
    io.EndReadField();
}

// Resolves the target names collected while the models were read. A name not found below the root
// leaves that node's target unset.
void VykNativeReader5::LinkTargets(VykNode* root)
{
    // Sorting makes the links follow name order, and the stable sort keeps entries of the same
    // name in the order they were read.
    std::stable_sort(mLookAtTargets.begin(), mLookAtTargets.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(mUpVectorTargets.begin(), mUpVectorTargets.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, node] : mLookAtTargets) {
        if (VykNode* target = root->FindChild(name.c_str(), true))
            node->SetTarget(target);
    }
    for (const auto& [name, node] : mUpVectorTargets) {
        if (VykNode* target = root->FindChild(name.c_str(), true))
            node->SetTargetUp(target);
    }
}

// Gives each recorded camera the first file texture, in scene order, whose name matches. Other
// kinds of texture are skipped even if the name fits.
void VykNativeReader5::ConnectCameraBackgrounds(VykScene* scene)
{
    std::stable_sort(mCameraBackgrounds.begin(), mCameraBackgrounds.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, camera] : mCameraBackgrounds) {
        for (int i = 0; i < scene->GetTextureCount(); ++i) {
            VykTexture* texture = scene->GetTexture(i);
            if (!texture || !texture->GetClassId().Is(VykFileTexture::ClassId) || name != texture->GetName())
                continue;
            VykProperty background = camera->FindProperty("Background Texture");
            // Both cases end the search for this camera: without the property no texture could be
            // attached, and with the right texture in first place nothing needs changing.
            if (!background.IsValid() || background.GetSrcObject(0) == texture)
                break;
            // Clears the old sources first, so that the matching texture becomes the only one.
            background.DisconnectAllSrcObject();
            background.ConnectSrcObject(texture);
            break;
        }
    }
}

void VykNativeReader5::MergeDuplicateTextures(VykScene* scene)
{
    // Equal file textures share their file name, so only textures of one
    // name are compared. Each texture, in scene order, keeps the later equal
    // ones it meets, last first; the pairs are found before anything changes.
    const int count = scene->GetTextureCount();
    // Indexed like the scene's texture list; entries that are not file textures stay null and take
    // no part.
    std::vector<VykFileTexture*> textures(static_cast<size_t>(count), nullptr);
    // The keys view the file names instead of copying them, so the map must not be searched once
    // textures are being destroyed.
    std::unordered_map<std::string_view, std::vector<int>> byFileName;
    for (int i = 0; i < count; ++i) {
        VykTexture* texture = scene->GetTexture(i);
        if (!texture || !texture->GetClassId().Is(VykFileTexture::ClassId))
            continue;
        textures[i] = static_cast<VykFileTexture*>(texture);
        byFileName[textures[i]->GetFileName()].push_back(i);
    }
    std::vector<std::pair<VykTexture*, VykTexture*>> merges; // duplicate, texture kept
    std::unordered_map<VykObject*, VykObject*> keptFor;
    std::vector<char> merged(static_cast<size_t>(count), 0);
    for (int j = 0; j < count; ++j) {
        if (!textures[j] || merged[j])
            continue;
        const std::vector<int>& group = byFileName[textures[j]->GetFileName()];
        // Indices in a group ascend, so going backwards can stop at the first one not above j. If
        // 0, 2 and 5 are equal, j = 0 records the pairs (5, 0) and (2, 0), and 2 and 5 are then
        // skipped as merged. A texture kept is thus never itself a duplicate.
        for (auto k = group.rbegin(); k != group.rend() && *k > j; ++k) {
            if (merged[*k] || !(*textures[*k] == *textures[j]))
                continue;
            merged[*k] = 1;
            merges.emplace_back(textures[*k], textures[j]);
            keptFor.emplace(textures[*k], textures[j]);
        }
    }
    if (merges.empty())
        return;
    // Every texture element of every channel that names a duplicate names
    // the texture kept, before the duplicates go.
    for (int g = 0; g < scene->GetGeometryCount(); ++g) {
        VykGeometry* geometry = scene->GetGeometry(g);
        for (int l = 0; geometry && l < geometry->GetLayerCount(); ++l) {
            VykLayer* layer = geometry->GetLayer(l);
            for (int channel = 14; layer && channel <= 30; ++channel) {
                VykLayerElementTexture* element = layer->GetTextures(channel);
                if (!element)
                    continue;
                // These arrays hold texture pointers directly. ReplaceAndDestroy moves only
                // connections, so an entry not changed here would point at a destroyed texture.
                auto& direct = element->GetDirectArray();
                for (int e = 0; e < direct.GetCount(); ++e) {
                    const auto found = keptFor.find(direct.GetAt(e));
                    if (found != keptFor.end())
                        direct.SetAt(e, static_cast<VykTexture*>(found->second));
                }
            }
        }
    }
    // After this the file's names for the duplicates lead to the textures kept, and mObjects holds
    // no pointer to anything about to be destroyed.
    RedirectMergedNames(keptFor);
    // The manager drops the duplicates in one pass instead of one search each.
    mManager->BeginDeferredRemovals();
    for (const auto& [other, kept] : merges)
        vyk_native_reader5_objects_detail::ReplaceAndDestroy(other, kept);
    mManager->EndDeferredRemovals();
}

// Merges materials with equal property values; their names are not compared here. Unlike the
// textures, each duplicate is replaced as soon as it is found.
void VykNativeReader5::MergeDuplicateMaterials(VykScene* scene)
{
    // Each material kept is final: later materials merge into earlier ones.
    std::unordered_map<VykObject*, VykObject*> keptFor;
    mManager->BeginDeferredRemovals();
    for (int j = 0; j < scene->GetMaterialCount(); ++j) {
        VykSurfaceMaterial* kept = scene->GetMaterial(j);
        // The count is asked for again on each pass because materials may have gone, and k runs
        // downward so that removing one does not shift those still to be compared.
        for (int k = scene->GetMaterialCount() - 1; kept && k > j; --k) {
            VykSurfaceMaterial* other = scene->GetMaterial(k);
            if (!other || !other->HasSamePropertyValues(kept))
                continue;
            keptFor.emplace(other, kept);
            vyk_native_reader5_objects_detail::ReplaceAndDestroy(other, kept);
        }
    }
    mManager->EndDeferredRemovals();
    // The duplicates are already destroyed, but their addresses serve only as lookup keys and are
    // not followed.
    RedirectMergedNames(keptFor);
}

void VykNativeReader5::RedirectMergedNames(const std::unordered_map<VykObject*, VykObject*>& keptFor)
{
    // A duplicate may have been renamed on a clash, so its entry is found by
    // value, not by the name it carries now.
    for (auto& [name, object] : mObjects) {
        // One lookup is enough because a kept object is never a duplicate of another. Several
        // names may end up on the same object.
        const auto found = keptFor.find(object);
        if (found != keptFor.end())
            object = found->second;
    }
}
