// Cameras and lights: the "camera" element by projection and aperture mode,
// the "light" element by light type, the scene's ambient colour as the light
// "SceneAmbient", and the turn that puts the looking direction of cameras
// and lights where COLLADA expects it, written into the document only.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykColor.h"

#include <cmath>

namespace vyk_collada_writer_cameras_detail {

using W = VykColladaElementWriter;

// Inches to centimetres, floored at five decimals.
double ApertureCentimetres(double inches)
{
    return std::floor(inches * static_cast<double>(2.54f) * 100000.0) / 100000.0;
}

std::string ColorText(const VykDouble3& color)
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (i)
            text += ' ';
        W::AppendDouble(text, color[i]);
    }
    return text;
}

xmlNodePtr AddSidChild(xmlNodePtr parent, const char* name, const char* sid, double value)
{
    xmlNodePtr child = W::AddChild(parent, name, W::FormatDouble(value));
    if (sid)
        W::SetAttribute(child, "sid", sid);
    return child;
}

} // namespace vyk_collada_writer_cameras_detail

xmlNodePtr VykColladaWriter::ExportCamera(VykNode* node)
{
    using namespace vyk_collada_writer_cameras_detail;
    VykCamera* camera = node->GetCamera();
    if (!camera) {
        PostError(std::string("Could not get camera for node ") + node->GetName());
        return nullptr;
    }
    xmlNodePtr element = W::NewElement("camera");
    const std::string name = *camera->GetName() ? camera->GetName() : std::string(node->GetName()) + "-camera";
    const std::string id = UniqueId(name);
    W::SetAttribute(element, "id", id);
    W::SetAttribute(element, "name", LegalId(name));
    xmlNodePtr optics = W::AddChild(element, "optics");
    xmlNodePtr common = W::AddChild(optics, "technique_common");
    const bool orthographic = camera->CameraProjectionType.GetInt() == 1;
    xmlNodePtr projection = W::AddChild(common, orthographic ? "orthographic" : "perspective");
    const double filmWidth = camera->FilmWidth.GetDouble();
    const double filmHeight = camera->FilmHeight.GetDouble();
    bool withAspect = true;
    if (!orthographic) {
        switch (camera->ApertureMode.GetInt()) {
        case 0:
            AddSidChild(projection, "xfov", "xfov", camera->FieldOfViewX.GetDouble());
            AddSidChild(projection, "yfov", "yfov", camera->FieldOfViewY.GetDouble());
            // Both fields of view state the aspect already: the schema allows
            // no third value beside them.
            withAspect = false;
            break;
        case 1:
            AddSidChild(projection, "xfov", "xfov", camera->FieldOfView.GetDouble());
            break;
        case 2:
            AddSidChild(projection, "yfov", "yfov", camera->FieldOfView.GetDouble());
            break;
        case 3:
            AddSidChild(projection, "xfov", "xfov", camera->ComputeFieldOfView(camera->FocalLength.GetDouble()));
            break;
        default:
            // A perspective needs a field of view: the general one stands in.
            PostWarning("unknown camera aperture mode for camera: " + id);
            AddSidChild(projection, "xfov", "xfov", camera->FieldOfView.GetDouble());
            break;
        }
    } else {
        AddSidChild(projection, "xmag", "xmag", camera->OrthoZoom.GetDouble());
    }
    // The aspect of the rendered image, which a reader takes back as the
    // render size; the film is written in the FCOLLADA apertures below.
    if (withAspect) {
        const double width = camera->AspectWidth.GetDouble();
        const double height = camera->AspectHeight.GetDouble();
        const double aspect = width > 0.0 && height > 0.0 && std::isfinite(width / height) ? width / height
                              : filmHeight != 0.0                                          ? filmWidth / filmHeight
                                                                                           : 1.0;
        AddSidChild(projection, "aspect_ratio", nullptr, aspect);
    }
    AddSidChild(projection, "znear", "znear", camera->NearPlane.GetDouble());
    AddSidChild(projection, "zfar", "zfar", camera->FarPlane.GetDouble());
    xmlNodePtr technique = W::AddTechnique(optics, "FCOLLADA");
    AddSidChild(technique, "vertical_aperture", nullptr, ApertureCentimetres(filmHeight));
    AddSidChild(technique, "horizontal_aperture", nullptr, ApertureCentimetres(filmWidth));
    AddSidChild(technique, "lens_squeeze", nullptr, camera->FilmSqueezeRatio.GetDouble());
    return element;
}

xmlNodePtr VykColladaWriter::ExportLight(VykNode* node)
{
    using namespace vyk_collada_writer_cameras_detail;
    VykLight* light = node ? node->GetLight() : nullptr;
    if (node && !light) {
        PostError(std::string("Could not get light for node ") + node->GetName());
        return nullptr;
    }
    static const char* const kTypes[] = {"point", "directional", "spot"};
    const int type = light ? light->LightType.GetInt() : 0;
    if (light && (type < 0 || type > 2)) {
        PostError("Unknown light type: " + std::to_string(type));
        return nullptr;
    }
    std::string name = "SceneAmbient";
    if (light)
        name = *light->GetName() ? light->GetName() : std::string(node->GetName()) + "-light";
    const std::string id = UniqueId(name);
    xmlNodePtr element = W::NewElement("light");
    W::SetAttribute(element, "id", id);
    W::SetAttribute(element, "name", LegalId(name));
    xmlNodePtr common = W::AddChild(element, "technique_common");
    if (!light) {
        const VykColor ambient = mScene->GetGlobalSettings()->GetAmbientColor();
        W::AddChild(W::AddChild(common, "ambient"), "color",
                    ColorText(VykDouble3(ambient.GetRed(), ambient.GetGreen(), ambient.GetBlue())));
        return element;
    }
    xmlNodePtr shape = W::AddChild(common, kTypes[type]);
    const VykProperty color = light->FindProperty("Color");
    W::SetAttribute(W::AddChild(shape, "color", ColorText(color.IsValid() ? color.GetDouble3() : VykDouble3(1, 1, 1))),
                    "sid", "color");
    if (type == 2)
        AddSidChild(shape, "falloff_angle", "angle", light->OuterAngle.GetDouble());
    AddSidChild(W::AddTechnique(element, "ORUN"), "intensity", "intensity", light->Intensity.GetDouble() / 100.0);
    return element;
}

bool VykColladaWriter::WritesSceneAmbient() const
{
    VykGlobalSettings* settings = mScene->GetGlobalSettings();
    if (!settings)
        return false;
    const VykColor ambient = settings->GetAmbientColor();
    return ambient.GetRed() != 0.0 || ambient.GetGreen() != 0.0 || ambient.GetBlue() != 0.0;
}

void VykColladaWriter::ExportSceneAmbient(xmlNodePtr visualScene)
{
    using W = VykColladaElementWriter;
    if (!WritesSceneAmbient())
        return;
    xmlNodePtr light = ExportLight(nullptr);
    xmlAddChild(Library("library_lights", mLibraryLights), light);
    xmlNodePtr instance = W::NewElement("instance_light");
    W::SetAttribute(instance, "url", "#" + std::string(VykColladaDom::GetAttribute(light, "id").Buffer()));
    // The ambient light is instanced in the first top node that holds no
    // camera or light, where a node's light instances end (before its node
    // instances, child nodes and extra): a node of its own would come back as
    // one more empty node each round trip, and beside a camera or light an
    // instance after theirs moves them onto a child node of their own when
    // read. Only a scene without such a node gets a node for it.
    xmlNodePtr node = VykColladaDom::FindChild(visualScene, "node");
    const auto holdsCameraOrLight = [](xmlNodePtr candidate) {
        return VykColladaDom::FindChild(candidate, "instance_camera") ||
               VykColladaDom::FindChild(candidate, "instance_light");
    };
    while (node && holdsCameraOrLight(node))
        node = VykColladaDom::FindChild(visualScene, "node", node);
    if (!node)
        node = W::AddChild(visualScene, "node");
    W::InsertBefore(node, instance, {"instance_node", "node", "extra"});
}

VykVector4 VykColladaWriter::AttributeTurn(const VykNode* node)
{
    const VykNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    const int type = attribute ? attribute->GetAttributeType() : 0;
    if (type == static_cast<int>(VykAttributeType::Light)) {
        const int lightType = static_cast<const VykLight*>(attribute)->LightType.GetInt();
        if (lightType == 1 || lightType == 2)
            return VykVector4(90.0, 0.0, 0.0, 0.0);
    } else if (type == static_cast<int>(VykAttributeType::Camera)) {
        return VykVector4(0.0, 90.0, 0.0, 0.0);
    }
    return VykVector4();
}

VykAffineMatrix VykColladaWriter::TurnedMatrix(const VykAffineMatrix& local, const VykVector4& turn)
{
    // A post-rotation enters the node's rotation inverted.
    VykAffineMatrix post;
    post.SetRotationEulerXYZ(turn);
    VykAffineMatrix rotation;
    rotation.SetQ(local.GetQ());
    return VykAffineMatrix(local.GetT(), rotation * post.Inverse(), local.GetS());
}

void VykColladaWriter::AddTurnElement(VykColladaWriterOutput& out, const VykVector4& turn)
{
    static const char* const kAxes[] = {"1 0 0 ", "0 1 0 ", "0 0 1 "};
    // The inverse of the rotation X, then Y, then Z: their negations, X outermost.
    for (int axis = 0; axis < 3; ++axis) {
        if (turn[axis] == 0.0)
            continue;
        std::string text = kAxes[axis];
        W::AppendDouble(text, -turn[axis]);
        out.Open("rotate");
        out.Text(text, true);
        out.Close();
    }
}
