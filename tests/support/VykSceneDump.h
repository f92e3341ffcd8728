// The whole of an imported scene as lines of text, for tests that pin what an
// import leaves: every object of the scene in order with its class and name,
// each property whose value, flags or connections differ from its class's
// (value, flags and the source connections in order, named by object index and
// property), mesh points, polygons and layer elements, curve keys and the
// takes. Long arrays are summarised by a count and a hash of their values
// printed to 7 significant digits; file names lose the given folder prefix.
// With DumpOptions::byName every line names its object by class and name
// instead of its index, so that two scenes holding the same objects in another
// order compare line by line; DumpOptions::limits adds each user property's
// limits and enum names.
#pragma once

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykConvertValue.h"
#include "vyksdk/kernel/VykDataType.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vyk_scene_dump {

// FNV-1a over the printed values, so that the summary does not hang on the
// last bits of a double.
class ValueHash
{
public:
    void Add(double value)
    {
        // Printed as "%.7g" prints in the C locale, whatever the process locale.
        char text[32];
        char* end = std::to_chars(text, text + sizeof text - 1, value == 0.0 ? 0.0 : value,
                                  std::chars_format::general, 7)
                        .ptr;
        *end++ = ';';
        for (const char* c = text; c != end; ++c)
            mHash = (mHash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
        ++mCount;
    }
    std::string Text() const
    {
        char text[40];
        std::snprintf(text, sizeof text, "%d:%016llx", mCount, static_cast<unsigned long long>(mHash));
        return text;
    }

private:
    uint64_t mHash = 1469598103934665603ull;
    int mCount = 0;
};

struct DumpOptions
{
    bool byName = false;
    bool limits = false;
};

class SceneDump
{
public:
    SceneDump(VykScene* scene, std::string folder, DumpOptions options = DumpOptions())
        : mFolder(std::move(folder)), mOptions(options)
    {
        mOut.imbue(std::locale::classic());
        mObjects.push_back(scene);
        const VykProperty root = scene->GetRootProperty();
        for (int i = 0; i < root.GetSrcObjectCount(); ++i)
            mObjects.push_back(root.GetSrcObject(i));
        for (size_t i = 0; i < mObjects.size(); ++i)
            mIndex.emplace(mObjects[i], static_cast<int>(i));
        for (size_t i = 0; i < mObjects.size(); ++i)
            Object(static_cast<int>(i));
        for (int t = 0; t < scene->GetTakeInfoCount(); ++t) {
            const VykTakeInfo* take = scene->GetTakeInfo(t);
            mOut << "take '" << take->name.Buffer() << "' " << take->localTimeSpan.GetStart().Get() << ' '
                 << take->localTimeSpan.GetStop().Get() << ' ' << take->referenceTimeSpan.GetStart().Get() << ' '
                 << take->referenceTimeSpan.GetStop().Get() << '\n';
        }
    }
    std::string Text() const { return mOut.str(); }

private:
    std::string ObjectName(VykObject* object) const
    {
        if (mOptions.byName && object)
            return std::string(object->GetClassId().GetName()) + " '" + object->GetName() + "'";
        const auto found = mIndex.find(object);
        if (found != mIndex.end())
            return "#" + std::to_string(found->second);
        return object ? std::string("(") + object->GetClassId().GetName() + " '" + object->GetName() + "')"
                      : std::string("(null)");
    }
    std::string PropertyName(const VykProperty& property) const
    {
        VykObject* owner = property.GetOwner();
        if (owner && property == owner->GetRootProperty())
            return ObjectName(owner);
        return ObjectName(owner) + "." + property.GetHierarchicalName().Buffer();
    }
    std::string WithoutFolder(std::string text) const
    {
        // The search goes on after each replacement, which may itself hold
        // the folder's text ("/").
        static constexpr std::string_view kMark = "<data>/";
        if (!mFolder.empty())
            for (size_t at = text.find(mFolder); at != std::string::npos; at = text.find(mFolder, at + kMark.size()))
                text.replace(at, mFolder.size(), kMark);
        return text;
    }
    std::string Value(const VykProperty& property) const
    {
        const int type = property.GetPropertyType();
        if (type == eVykReference || type == eVykUndefined)
            return "-";
        if (type == eVykEnum || type == eVykEnumM)
            return std::to_string(property.GetInt());
        VykString text;
        // Read as its own type, then printed through the one conversion.
        if (type == eVykString) {
            text = property.GetString();
        } else if (type < 0 || type > eVykTime) {
            return "?";
        } else {
            double numbers[16] = {};
            if (property.Get(numbers, static_cast<VykType>(type)))
                VykConvertValue(&text, eVykString, numbers, type);
        }
        return WithoutFolder(text.Buffer());
    }

    // The flags; by name without the mark of a property a reader created,
    // which tells how an object came to be, not what it holds.
    uint32_t Flags(const VykProperty& p) const
    {
        return mOptions.byName ? p.GetFlags() & ~static_cast<uint32_t>(eVykPropertyFromFile) : p.GetFlags();
    }

    // " limits min max" and " enum a~b" of a user property, in limits mode.
    std::string Limits(const VykProperty& p) const
    {
        if (!mOptions.limits || !p.GetFlag(eVykPropertyUserDefined))
            return std::string();
        std::ostringstream text;
        text.imbue(std::locale::classic());
        if (p.SupportsLimits() && (p.HasMinLimit() || p.HasMaxLimit())) {
            text << " limits";
            text << ' ' << (p.HasMinLimit() ? std::to_string(p.GetMinLimit()) : std::string("-"));
            text << ' ' << (p.HasMaxLimit() ? std::to_string(p.GetMaxLimit()) : std::string("-"));
        }
        if (p.GetEnumCount() > 0) {
            text << " enum ";
            for (int i = 0; i < p.GetEnumCount(); ++i)
                text << (i ? "~" : "") << p.GetEnumValue(i);
        }
        return text.str();
    }

    void Properties(VykObject* object)
    {
        const VykProperty root = object->GetRootProperty();
        const VykProperty classRoot = object->GetClassRootProperty();
        for (VykProperty p = root; p.IsValid(); p = root.GetNextDescendent(p)) {
            std::string sources;
            for (int s = 0; s < p.GetSrcCount(); ++s)
                sources += " <" + PropertyName(p.GetSrc(s));
            const bool isRoot = p == root;
            const VykProperty model =
                isRoot || !classRoot.IsValid() ? VykProperty() : classRoot.FindHierarchical(p.GetHierarchicalName().Buffer());
            const std::string value = isRoot ? std::string() : Value(p);
            const bool sameAsClass = model.IsValid() && Flags(model) == Flags(p) && Value(model) == value;
            if (sources.empty() && (isRoot || sameAsClass))
                continue;
            // By name, a scene's members are compared one by one, not as a list.
            if (mOptions.byName && isRoot && object == mObjects.front())
                continue;
            mOut << mPrefix << "  " << (isRoot ? std::string("*") : std::string(p.GetHierarchicalName().Buffer()))
                 << " [" << p.GetPropertyDataType().GetName() << ' ' << Flags(p) << "] " << value << sources
                 << Limits(p) << '\n';
        }
    }

    void Element(const char* kind, int channel, VykLayerElement* element)
    {
        if (!element)
            return;
        mOut << mPrefix << "   " << kind << channel << " '" << element->GetName() << "' " << element->GetMappingMode() << '/'
             << element->GetReferenceMode();
        auto* arrays = dynamic_cast<VykLayerElementArraysBase*>(element);
        if (arrays) {
            ValueHash indexes;
            VykLayerElementArrayTemplate<int>& index = arrays->GetIndexArray();
            for (int i = 0; i < index.GetCount(); ++i)
                indexes.Add(index.GetAt(i));
            mOut << " index " << indexes.Text();
        }
        if (auto* normals = dynamic_cast<VykLayerElementNormal*>(element)) {
            ValueHash hash;
            for (int i = 0; i < normals->GetDirectArray().GetCount(); ++i)
                for (int k = 0; k < 4; ++k)
                    hash.Add(normals->GetDirectArray().GetAt(i)[k]);
            mOut << " direct " << hash.Text();
        } else if (auto* uvs = dynamic_cast<VykLayerElementUV*>(element)) {
            ValueHash hash;
            for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i)
                for (int k = 0; k < 2; ++k)
                    hash.Add(uvs->GetDirectArray().GetAt(i)[k]);
            mOut << " direct " << hash.Text();
        } else if (auto* textures = dynamic_cast<VykLayerElementTexture*>(element)) {
            mOut << " blend " << textures->GetBlendMode() << " direct";
            for (int i = 0; i < textures->GetDirectArray().GetCount(); ++i)
                mOut << ' ' << ObjectName(textures->GetDirectArray().GetAt(i));
        } else if (auto* materials = dynamic_cast<VykLayerElementMaterial*>(element)) {
            mOut << " direct " << materials->GetDirectArray().GetCount();
        }
        mOut << '\n';
    }

    void Mesh(VykMesh* mesh)
    {
        ValueHash points, polygons;
        const VykVector4* cp = mesh->GetControlPoints();
        // By name the w of mesh points, which no file keeps, is left out.
        const int components = mOptions.byName ? 3 : 4;
        for (int i = 0; cp && i < mesh->GetControlPointsCount(); ++i)
            for (int k = 0; k < components; ++k)
                points.Add(cp[i][k]);
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            polygons.Add(-1.0 - mesh->GetPolygonSize(p));
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                polygons.Add(mesh->GetPolygonVertex(p, k));
        }
        mOut << mPrefix << "  points " << points.Text() << " polygons " << polygons.Text() << '\n';
        for (int l = 0; l < mesh->GetLayerCount(); ++l) {
            VykLayer* layer = mesh->GetLayer(l);
            mOut << mPrefix << "  layer " << l << '\n';
            for (int type = 1; type < VykLayer::kFirstTextureChannel; ++type)
                Element("e", type, layer->GetLayerElementOfType(type));
            for (int c = VykLayer::kFirstTextureChannel; c <= VykLayer::kLastTextureChannel; ++c) {
                Element("uv", c, layer->GetLayerElementOfType(c, true));
                Element("tx", c, layer->GetLayerElementOfType(c, false));
            }
        }
    }

    // In byName mode: the points of other geometries (surfaces, patches,
    // shapes) and the points and weights of clusters.
    void Deformation(VykObject* object)
    {
        if (auto* geometry = dynamic_cast<VykGeometryBase*>(object)) {
            ValueHash points;
            const VykVector4* cp = geometry->GetControlPoints();
            // Surfaces and patches weigh their points by w; shapes do not.
            const int components = dynamic_cast<VykShape*>(object) ? 3 : 4;
            for (int i = 0; cp && i < geometry->GetControlPointsCount(); ++i)
                for (int k = 0; k < components; ++k)
                    points.Add(cp[i][k]);
            mOut << mPrefix << "  points " << points.Text() << '\n';
        }
        if (auto* cluster = dynamic_cast<VykCluster*>(object)) {
            ValueHash weights;
            const int* indices = cluster->GetControlPointIndices();
            const double* values = cluster->GetControlPointWeights();
            for (int i = 0; indices && values && i < cluster->GetControlPointIndicesCount(); ++i) {
                weights.Add(indices[i]);
                weights.Add(values[i]);
            }
            mOut << mPrefix << "  weights " << weights.Text() << " link " << ObjectName(cluster->GetLink()) << '\n';
        }
    }

    void Curve(VykAnimCurve* curve)
    {
        // By name each key is spelled out: time, value, interpolation, tangent mode.
        if (mOptions.byName) {
            mOut << mPrefix << "  keys";
            for (int k = 0; k < curve->GetKeyCount(); ++k)
                mOut << ' ' << curve->GetKeyTime(k).Get() << ':' << curve->GetKeyValue(k) << ':'
                     << curve->GetKeyInterpolation(k) << ':' << curve->GetKeyTangentMode(k);
            mOut << '\n';
            return;
        }
        ValueHash keys;
        for (int k = 0; k < curve->GetKeyCount(); ++k) {
            keys.Add(static_cast<double>(curve->GetKeyTime(k).Get()));
            keys.Add(curve->GetKeyValue(k));
            keys.Add(curve->GetKeyInterpolation(k));
            keys.Add(curve->GetKeyTangentMode(k));
        }
        mOut << mPrefix << "  keys " << keys.Text() << '\n';
    }

    void Object(int index)
    {
        VykObject* object = mObjects[static_cast<size_t>(index)];
        if (mOptions.byName)
            mPrefix = ObjectName(object);
        else
            mOut << '#' << index << ' ';
        mOut << object->GetClassId().GetName() << " '" << object->GetName() << "' flags " << object->GetObjectFlags()
             << '\n';
        Properties(object);
        if (mOptions.byName && object == mObjects.front()) {
            const auto* scene = static_cast<VykScene*>(object);
            mOut << mPrefix << "  camera switcher "
                 << ObjectName(static_cast<VykObject*>(scene->GetGlobalCameraSettings().GetCameraSwitcher()))
                 << '\n';
        }
        if (auto* switcher = dynamic_cast<VykCameraSwitcher*>(object); switcher && mOptions.byName) {
            mOut << mPrefix << "  cameras";
            for (int i = 0; i < switcher->GetCameraNameCount(); ++i)
                mOut << " '" << switcher->GetCameraName(i) << '\'';
            mOut << '\n';
        }
        if (object->GetClassId().Is(VykMesh::ClassId))
            Mesh(static_cast<VykMesh*>(object));
        else if (mOptions.byName)
            Deformation(object);
        if (auto* curve = dynamic_cast<VykAnimCurve*>(object))
            Curve(curve);
        if (object->GetClassId().Is(VykFileTexture::ClassId)) {
            auto* texture = static_cast<VykFileTexture*>(object);
            mOut << mPrefix << "  file '" << WithoutFolder(texture->GetFileName()) << '\'';
            // A writer makes the relative name from the file's folder: by name it is left out.
            if (!mOptions.byName)
                mOut << " relative '" << WithoutFolder(texture->GetRelativeFileName()) << '\'';
            mOut << '\n';
        }
    }

    std::string mFolder;
    DumpOptions mOptions;
    // What begins each line of an object in byName mode: its name.
    std::string mPrefix;
    std::vector<VykObject*> mObjects;
    std::unordered_map<VykObject*, int> mIndex;
    std::ostringstream mOut;
};

inline std::string DumpScene(VykScene* scene, const std::string& folder, DumpOptions options = DumpOptions())
{
    return SceneDump(scene, folder, options).Text();
}

} // namespace vyk_scene_dump
