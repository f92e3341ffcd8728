/*
 * The code reads the "Connections" and "Version5" sections through the shared field reader and
 * applies them to objects and settings that exist already. Each connection record names its two
 * ends, which are looked up, redirected where needed and joined unless they are joined already.
 * The version 5 section overwrites time settings, so their earlier state is captured first and put
 * back where both mean the same. Every field or block that opens must be closed again in reverse
 * order, on early returns too.
 */
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"

#include "vyksdk/formats/vyk/common/VykFrameRateText.h"
#include "vyksdk/formats/vyk/v6/VykVersion5SettingsReader.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cstring>

namespace vyk_native_reader6_sections_detail {

// A link into a node from a deformer or weighted map, or from a texture
// while the node's default attribute is a light or camera, goes to the
// node's first attribute.
VykObject* RedirectDestination(VykObject* source, VykObject* destination)
{
    // Destinations that are not nodes pass through unchanged, and so does everything when either
    // end is null, so callers need not test first.
    if (!source || !destination || !destination->IsRuntime(VykNode::ClassId))
        return destination;
    VykNode* node = static_cast<VykNode*>(destination);
    bool redirect = source->IsRuntime(VykDeformer::ClassId) || source->IsRuntime(VykGeometryWeightedMap::ClassId);
    if (!redirect && source->IsRuntime(VykTexture::ClassId)) {
        // The node's default attribute decides whether a texture is redirected, but the link then
        // goes to the attribute at index 0. A node without attributes stays the destination
        // itself.
        const VykNodeAttribute* attribute = node->GetNodeAttribute();
        redirect = attribute && (attribute->IsRuntime(VykLight::ClassId) || attribute->IsRuntime(VykCamera::ClassId));
    }
    VykNodeAttribute* first = redirect ? node->GetNodeAttributeByIndex(0) : nullptr;
    return first ? first : destination;
}

// A null object gives an invalid property, so a failed lookup of the owner shows up in the
// caller's IsValid() test.
VykProperty FindOn(VykObject* object, const VykString& name)
{
    return object ? object->GetRootProperty().FindHierarchical(name.Buffer(), "|", true) : VykProperty();
}

// A scene's time mode, protocol and custom rate as set and in effect.
struct TimeSettings
{
    // Everything is copied by value, so the snapshot keeps its contents when the settings are
    // overwritten later.
    explicit TimeSettings(const VykGlobalSettings& settings)
        : mode(settings.FindProperty("TimeMode").GetInt()),
          protocol(settings.FindProperty("TimeProtocol").GetInt()),
          rate(settings.FindProperty("CustomFrameRate").GetDouble()),
          modeInEffect(settings.GetTimeMode()),
          protocolInEffect(settings.GetTimeProtocol()),
          rateInEffect(VykFrameRateInEffect(settings))
    {
    }

    // The same mode, or a custom mode against the mode of its own rate,
    // which a rate's text cannot tell apart.
    bool SameModeInEffect(const TimeSettings& other) const
    {
        const int custom = static_cast<int>(VykTimeMode::Custom);
        // With equal modes the rate matters only for custom: custom 25 against custom 30 differs,
        // while two equal fixed modes match whatever their rates.
        if (modeInEffect == other.modeInEffect)
            return modeInEffect != custom || rateInEffect == other.rateInEffect;
        // Exactly one side must be custom here. Custom at 25 matches a fixed mode whose rate in
        // effect is 25, but two different fixed modes never match, even at equal rates. Rates are
        // compared exactly, without tolerance.
        return (modeInEffect == custom) != (other.modeInEffect == custom) && rateInEffect == other.rateInEffect;
    }

    int32_t mode;
    int32_t protocol;
    double rate;
    int modeInEffect;
    int protocolInEffect;
    double rateInEffect;
};

} // namespace vyk_native_reader6_sections_detail

// The field reader must be set, as it is used without a test. The objects have to be registered
// for Find before this runs, since an end that is not found drops the connection.
void VykNativeReader6::ReadConnections(VykDocument* document)
{
    using namespace vyk_native_reader6_sections_detail;
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadField("Connections"))
        return;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return;
    }
    // Each call consumes one value, so the order of calls must follow the order in the record. A
    // record that is too short yields empty strings.
    const auto next = [&io]() { return io.GetRemainingValueCount() > 0 ? VykString(io.ReadString()) : VykString(); };
    const int32_t count = io.GetFieldInstanceCount("Connect");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("Connect", i))
            continue;
        // Only the first 31 characters of the kind count.
        const VykString kindValue = next();
        const VykString kindText(kindValue.Buffer(), std::min<size_t>(kindValue.GetLen(), 31));
        VykObject* sourceObject = nullptr;
        VykProperty sourceProperty;
        bool sourceIsProperty = false;
        VykObject* destination = nullptr;
        VykProperty destinationProperty;
        bool valid = true;
        if (kindText == "OO" || kindText == "OD") {
            sourceObject = Find(next().Buffer());
            destination = RedirectDestination(sourceObject, Find(next().Buffer()));
        } else if (kindText == "PO") {
            VykObject* owner = Find(next().Buffer());
            // The owner is fetched in its own statement because C++ does not fix the order in
            // which arguments are evaluated, and two next() calls in one call could swap the
            // values. The name is consumed even if the owner is null, which keeps the destination
            // next in line.
            sourceProperty = FindOn(owner, next());
            sourceIsProperty = true;
            destination = Find(next().Buffer());
        } else if (kindText == "OP") {
            sourceObject = Find(next().Buffer());
            destination = Find(next().Buffer());
            const VykString propertyName = next();
            // For these two names a missing property is no failure: the link then falls back to
            // the root property of the redirected destination. For any other name it makes the
            // record invalid.
            if (destination && (propertyName == "Background Texture" || propertyName == "Foreground Texture")) {
                destination = RedirectDestination(sourceObject, destination);
                destinationProperty = FindOn(destination, propertyName);
            } else {
                destinationProperty = FindOn(destination, propertyName);
                valid = destinationProperty.IsValid();
            }
        } else if (kindText == "PP" || kindText == "EP") {
            if (kindText == "PP") {
                VykObject* owner = Find(next().Buffer());
                sourceProperty = FindOn(owner, next());
                sourceIsProperty = true;
            } else {
                // The first value of an "EP" record is skipped, and the document itself stands in
                // as the source.
                next();
                sourceObject = document;
            }
            destination = Find(next().Buffer());
            destinationProperty = FindOn(destination, next());
            valid = destinationProperty.IsValid();
        } else {
            valid = false;
        }
        if (valid && destination) {
            // The object-to-object kinds and "PO" leave the destination property invalid, so they
            // connect to the destination's root property.
            VykProperty target = destinationProperty.IsValid() ? destinationProperty : destination->GetRootProperty();
            if (sourceIsProperty) {
                // The test for an existing link keeps repeated records from connecting the same
                // pair twice. A source property that was not found connects nothing.
                if (sourceProperty.IsValid() && !target.IsConnectedSrcProperty(sourceProperty))
                    target.ConnectSrcProperty(sourceProperty);
            } else if (sourceObject && !target.IsConnectedSrcObject(sourceObject)) {
                target.ConnectSrcObject(sourceObject);
            }
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
}

VykString VykNativeReader6::DefaultCameraName(const char* text)
{
    // A result that differs from the text means the name was mapped, and it is used as is.
    // Otherwise the part up to the first "::" is cut off: "A::B" gives "B", "A::B::C" gives
    // "B::C", and a text without "::" stays whole.
    const VykString mapped = VykNativeReader7Impl::ProducerCameraNameFromModelName(text);
    if (!(mapped == text))
        return mapped;
    const char* cut = text ? std::strstr(text, "::") : nullptr;
    return VykString(cut ? cut + 2 : (text ? text : ""));
}

// The scene must not be null, though it may lack global settings. The time settings are then still
// read, but nothing is compared and the renderer settings are left out.
void VykNativeReader6::ReadVersion5Sections(VykScene* scene)
{
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadField("Version5"))
        return;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return;
    }
    VykReadAmbientFogShadows(io, scene);
    VykGlobalSettings* global = scene->GetGlobalSettings();
    if (global) {
        // The settings record read before holds the time mode, protocol and
        // custom rate as set; "Settings" holds them in effect (a default as
        // the mode or protocol it stood for, a custom mode by its rate).
        // Where both agree in effect the values as set stay.
        using vyk_native_reader6_sections_detail::TimeSettings;
        // This has to be taken before the read below, which replaces the values it holds.
        const TimeSettings record(*global);
        VykReadTimeSettings(io, scene);
        const TimeSettings read(*global);
        if (record.SameModeInEffect(read)) {
            // The mode and its custom rate are restored together, while the protocol is judged on
            // its own below, so one can keep its earlier value and the other take the new one.
            global->SetTimeMode(record.mode);
            global->SetCustomFrameRate(record.rate);
        }
        if (record.protocolInEffect == read.protocolInEffect)
            global->SetTimeProtocol(record.protocol);
    } else {
        VykReadTimeSettings(io, scene);
    }
    VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
    if (global && io.BeginReadField("RendererSetting")) {
        if (io.BeginReadBlock()) {
            const VykString current = global->GetDefaultCamera();
            // The current name is the fallback when the field is absent, and it goes through the
            // same conversion. Both settings objects receive the result, so they agree on the
            // camera.
            const VykString camera =
                DefaultCameraName(VykString(io.ReadStringField("DefaultCamera", current.Buffer())).Buffer());
            global->SetDefaultCamera(camera.Buffer());
            cameras.SetDefaultCamera(camera.Buffer());
            cameras.SetDefaultViewingMode(io.ReadIntField("DefaultViewingMode", cameras.GetDefaultViewingMode()));
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
}
