// <camera> and <light> elements as camera and light attributes, their
// animatable parameters, the scene's ambient colour and the camera look-at.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykColor.h"

#include <cmath>
#include <cstring>

namespace vyk_collada_cameras_detail {

// Builds camera and light objects in the scene from their elements and attaches curves to the
// parameters that can be animated. Static values are read from technique_common first, then from
// the profile techniques, which can replace or add to them. Animation paths are formed from the
// element's id, a slash and the parameter's sid, and handed to ImportPropertyAnimation. An ambient
// light makes no object; its colour goes into the scene's global settings instead.
// ApplyCameraLookAt works on a camera that already exists and overwrites the aim that ImportCamera
// gave it.
constexpr double kCentimetresPerInch = 2.54;

double Number(xmlNodePtr element)
{
    VykColladaTextCursor text(element);
    double value = 0.0;
    VykColladaText::ParseDouble(text.GetText(), value);
    return value;
}

// libxml2 stores names as unsigned characters; the cast lets strcmp and VykString take them. The
// pointer belongs to the element and must not outlive it.
const char* NameOf(xmlNodePtr element)
{
    return reinterpret_cast<const char*>(element->name);
}

VykString Quoted(const VykString& text)
{
    return VykString("\"") + text + "\"";
}

} // namespace vyk_collada_cameras_detail

// The order of the steps matters: the projection may derive an aperture width from the aspect
// ratio, and the technique parameters read last replace it with an explicit one. Returns null,
// after an error, when optics or technique_common is absent.
VykObject* VykColladaReader::ImportCamera(xmlNodePtr element)
{
    using namespace vyk_collada_cameras_detail;
    const VykString id = VykColladaDom::GetAttribute(element, "id");
    VykCamera* camera = VykCamera::Create(static_cast<VykObject*>(mScene), "");
    VykColladaDom::SetObjectNameAndId(camera, VykColladaDom::GetAttribute(element, "name").Buffer(), id.Buffer());
    xmlNodePtr optics = VykColladaDom::FindChild(element, "optics");
    if (!optics) {
        ReportError(VykString("No <optics> element found for camera element with ID ") + Quoted(id) + ".");
        return nullptr;
    }
    xmlNodePtr common = VykColladaDom::FindChild(optics, "technique_common");
    if (!common) {
        ReportError(VykString("No <technique_common> element found for camera element with ID ") + Quoted(id) + ".");
        return nullptr;
    }
    const VykString prefix = id + "/";
    for (xmlNodePtr projection = common->children; projection; projection = projection->next) {
        if (projection->type != XML_ELEMENT_NODE)
            continue;
        if (VykColladaDom::IsNamed(projection, "orthographic")) {
            camera->CameraProjectionType.SetInt(1);
        } else {
            // An unknown projection is only warned about; its parameters are still read as those
            // of a perspective camera.
            if (!VykColladaDom::IsNamed(projection, "perspective"))
                ReportWarning(VykString("Unknown camera type: ") + NameOf(projection) +
                              ". Camera type will be set to Perspective.");
            camera->CameraProjectionType.SetInt(0);
        }
        // Minus one marks an angle that was not given, so that the choice after the loop can tell
        // it from a given angle of 0. The extents h and v start at zero because the box sides are
        // summed into them.
        double xfov = -1.0, yfov = -1.0, h = 0.0, v = 0.0;
        for (xmlNodePtr parameter = projection->children; parameter; parameter = parameter->next) {
            if (parameter->type != XML_ELEMENT_NODE)
                continue;
            const char* name = NameOf(parameter);
            const double value = Number(parameter);
            // For a camera with id "cam" and a parameter with sid "fov" the path is "cam/fov".
            const VykString path = prefix + VykColladaDom::GetAttribute(parameter, "sid");
            if (std::strcmp(name, "xfov") == 0 || std::strcmp(name, "yfov") == 0) {
                (name[0] == 'x' ? xfov : yfov) = value;
                // Either angle keys the one FieldOfView property. The result is ignored because a
                // parameter without a channel also returns false.
                ImportPropertyAnimation(camera->FieldOfView, path, nullptr);
            } else if (std::strcmp(name, "znear") == 0) {
                camera->SetNearPlane(value);
            } else if (std::strcmp(name, "zfar") == 0) {
                camera->SetFarPlane(value);
            } else if (std::strcmp(name, "xmag") == 0 || std::strcmp(name, "ymag") == 0) {
                // Both magnifications write the same property, so the one that stands later in the
                // document wins.
                camera->OrthoZoom.Set(value, false);
            } else if (std::strcmp(name, "aspect_ratio") == 0) {
                // The ratio is a divisor below, so zero must not pass; NaN compares false with
                // everything and needs the isfinite test.
                if (!std::isfinite(value) || value <= 0.0) {
                    ReportWarning(VykString("The aspect ratio of camera ") + Quoted(id) +
                                  " is not a positive finite number; it is ignored.");
                    continue;
                }
                const double width = camera->AspectWidth.GetDouble();
                // The width is kept and the height derived from it: a width of 1920 and a ratio of
                // 1.6 give a height of 1200.
                camera->SetAspect(0, width, width / value);
                // Here the film height is kept instead: 0.5 with a ratio of 1.6 gives an aperture
                // width of 0.8.
                camera->SetApertureWidth(camera->FilmHeight.GetDouble() * value);
            } else if (std::strcmp(name, "BOTTOM") == 0) {
                // The four sides may come in any order: v ends as BOTTOM minus TOP and h as RIGHT
                // minus LEFT, so LEFT -2 and RIGHT 2 give h = 4.
                v += value;
            } else if (std::strcmp(name, "TOP") == 0) {
                v -= value;
            } else if (std::strcmp(name, "LEFT") == 0) {
                h -= value;
            } else if (std::strcmp(name, "RIGHT") == 0) {
                h += value;
            } else {
                ReportWarning(VykString("Unrecognized camera parameter: ") + name);
            }
        }
        // Done after the loop, when all the sides are summed. It needs both extents to be non-zero
        // and then replaces the aspect set from aspect_ratio.
        if (h != 0.0 && v != 0.0)
            camera->SetAspect(0, h, v);
        // The aperture mode follows the angles given: 1 for xfov alone, 2 for yfov alone, 0 for
        // both, which then go to separate properties. With neither, mode and angles stay as they
        // were.
        if (xfov >= 0.0 && yfov < 0.0) {
            camera->FieldOfView.Set(xfov, false);
            camera->SetApertureMode(1);
        } else if (yfov >= 0.0 && xfov < 0.0) {
            camera->FieldOfView.Set(yfov, false);
            camera->SetApertureMode(2);
        } else if (xfov >= 0.0 && yfov >= 0.0) {
            camera->SetApertureMode(0);
            camera->FieldOfViewX.Set(xfov, false);
            camera->FieldOfViewY.Set(yfov, false);
        }
    }
    // A starting aim one unit down the negative Z axis and a fixed focus distance;
    // ApplyCameraLookAt replaces both when the node has a lookat.
    camera->InterestPosition.Set(VykDouble3(0.0, 0.0, -1.0), false);
    camera->FocusDistance.Set(5.0, false);
    // Techniques of every profile are read, in document order, so a later one overrides an earlier
    // one.
    for (xmlNodePtr technique = VykColladaDom::FindChild(optics, "technique"); technique;
         technique = VykColladaDom::FindChild(optics, "technique", technique)) {
        // The FCOLLADA profile writes its apertures in centimetres; film sizes are inches.
        const double scale =
            VykColladaDom::AttributeEquals(technique, "profile", "FCOLLADA") ? 1.0 / kCentimetresPerInch : 1.0;
        for (xmlNodePtr parameter = technique->children; parameter; parameter = parameter->next) {
            if (parameter->type != XML_ELEMENT_NODE)
                continue;
            const char* name = NameOf(parameter);
            // An FCOLLADA aperture of 2.54 becomes 1.0, while other profiles' apertures pass
            // unchanged. The lens squeeze is a ratio and takes no scale.
            if (std::strcmp(name, "vertical_aperture") == 0)
                camera->SetApertureHeight(Number(parameter) * scale);
            else if (std::strcmp(name, "horizontal_aperture") == 0)
                camera->SetApertureWidth(Number(parameter) * scale);
            else if (std::strcmp(name, "lens_squeeze") == 0)
                camera->SetSqueezeRatio(Number(parameter));
            else
                ReportWarning(VykString("Unrecognized camera technique parameter: ") + name);
        }
    }
    return camera;
}

// Null does not always mean failure: an ambient light also returns null, after its colour has been
// added to the scene. A missing technique_common or an unknown light type returns null with a
// message.
VykObject* VykColladaReader::ImportLight(xmlNodePtr element)
{
    using namespace vyk_collada_cameras_detail;
    static const char* const kChannels[3] = {"X", "Y", "Z"};
    static const char* const kColorMembers[3] = {".R", ".G", ".B"};
    const VykString id = VykColladaDom::GetAttribute(element, "id");
    const VykString name = VykColladaDom::GetAttribute(element, "name");
    xmlNodePtr common = VykColladaDom::FindChild(element, "technique_common");
    if (!common) {
        ReportError(VykString("No <technique_common> element found for light element ") + Quoted(id) + ".");
        return nullptr;
    }
    const VykString prefix = id + "/";
    VykLight* light = nullptr;
    for (xmlNodePtr type = common->children; type; type = type->next) {
        if (type->type != XML_ELEMENT_NODE)
            continue;
        // Reset for each type element, so the ORUN parameters and the returned object concern the
        // last one.
        light = nullptr;
        // Unknown names return below, so after the chain -1 can only mean an ambient light, which
        // gets no object.
        int lightType = -1;
        if (VykColladaDom::IsNamed(type, "directional"))
            lightType = 1;
        else if (VykColladaDom::IsNamed(type, "point"))
            lightType = 0;
        else if (VykColladaDom::IsNamed(type, "spot"))
            lightType = 2;
        else if (!VykColladaDom::IsNamed(type, "ambient")) {
            ReportWarning(VykString("Unknown light type: ") + NameOf(type));
            return nullptr;
        }
        if (lightType >= 0) {
            light = VykLight::Create(static_cast<VykObject*>(mScene), "");
            VykColladaDom::SetObjectNameAndId(light, name.Buffer(), id.Buffer());
            light->LightType.SetInt(lightType);
        }
        for (xmlNodePtr parameter = type->children; parameter; parameter = parameter->next) {
            if (parameter->type != XML_ELEMENT_NODE)
                continue;
            const VykString path = prefix + VykColladaDom::GetAttribute(parameter, "sid");
            if (VykColladaDom::IsNamed(parameter, "color")) {
                VykColladaTextCursor text(parameter);
                double rgb[3] = {0.0, 0.0, 0.0};
                VykColladaText::ParseDouble3(text.GetText(), rgb);
                if (light) {
                    VykProperty color = light->FindProperty("Color");
                    color.Set(VykDouble3(rgb[0], rgb[1], rgb[2]), false);
                    // The colour may be animated as a whole or by component, so both forms are
                    // tried: "lamp/color" first, then "lamp/color.R" for the X curve, and likewise
                    // G for Y and B for Z.
                    ImportPropertyAnimation(color, path, nullptr);
                    for (int c = 0; c < 3; ++c)
                        ImportPropertyAnimation(color, path + kColorMembers[c], kChannels[c]);
                } else {
                    // Ambient lights add up: 0.2 already in the scene and 0.3 here give 0.5, with
                    // no upper limit applied. The fourth component is kept.
                    VykGlobalSettings* settings = mScene->GetGlobalSettings();
                    const VykColor ambient = settings->GetAmbientColor();
                    settings->SetAmbientColor(
                        VykColor(ambient[0] + rgb[0], ambient[1] + rgb[1], ambient[2] + rgb[2], ambient[3]));
                }
            } else if (VykColladaDom::IsNamed(parameter, "falloff_angle")) {
                if (light) {
                    light->OuterAngle.Set(Number(parameter), false);
                    ImportPropertyAnimation(light->OuterAngle, path, nullptr);
                }
            } else {
                ReportWarning(VykString("Unsupported light attribute <") + NameOf(parameter) + "> on light " +
                              Quoted(id));
            }
        }
    }
    // Read after the type elements, because the intensity needs the light object they create.
    if (xmlNodePtr technique = VykColladaDom::FindTechnique(element, "ORUN")) {
        for (xmlNodePtr parameter = technique->children; parameter; parameter = parameter->next) {
            if (parameter->type != XML_ELEMENT_NODE)
                continue;
            if (!VykColladaDom::IsNamed(parameter, "intensity")) {
                ReportWarning(VykString("Unsupported light parameter (ORUN technique): <") + NameOf(parameter) +
                              "> on light element " + Quoted(id));
                continue;
            }
            // An ambient light has no object to hold an intensity, so the value is dropped without
            // a warning.
            if (!light)
                continue;
            // Intensities are percentages: the keys scale like the value.
            light->Intensity.Set(Number(parameter) * 100.0, false);
            // The last argument applies the same factor to the keys, so a key of 0.5 becomes 50
            // like the static value.
            ImportPropertyAnimation(light->Intensity, prefix + VykColladaDom::GetAttribute(parameter, "sid"), nullptr,
                                    100.0);
        }
    }
    return light;
}

// Only the first lookat child counts; without one the camera keeps what it had. Positions are
// stored just as ReadLookAt delivers them, with no unit factor applied here.
void VykColladaReader::ApplyCameraLookAt(xmlNodePtr nodeElement, VykCamera* camera)
{
    using namespace vyk_collada_cameras_detail;
    // The node's transform holds the look-at (it places the node); the
    // camera keeps where it looks from and to.
    xmlNodePtr lookAt = VykColladaDom::FindChild(nodeElement, "lookat");
    if (!lookAt)
        return;
    VykVector4 eye, interest, up;
    ReadLookAt(lookAt, eye, interest, up);
    const double length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    // Scales the up vector to unit length: (0, 2, 0) has length 2 and scale 0.5, giving (0, 1, 0).
    // A zero-length vector gets scale 0 and stays zero, which avoids a division by zero.
    const double scale = length > 0.0 && std::isfinite(length) ? 1.0 / length : 0.0;
    const VykVector4 upUnit(up[0] * scale, up[1] * scale, up[2] * scale, 0.0);
    camera->Position.Set(VykDouble3(eye[0], eye[1], eye[2]), false);
    camera->InterestPosition.Set(VykDouble3(interest[0], interest[1], interest[2]), false);
    camera->UpVector.Set(VykDouble3(upUnit[0], upUnit[1], upUnit[2]), false);
    camera->FocusSource.SetInt(0);
    const double dx = interest[0] - eye[0], dy = interest[1] - eye[1], dz = interest[2] - eye[2];
    // The focus lies on the point looked at: an eye at the origin and an interest at (0, 3, 4)
    // give a distance of 5.
    camera->FocusDistance.Set(std::sqrt(dx * dx + dy * dy + dz * dz), false);
}
