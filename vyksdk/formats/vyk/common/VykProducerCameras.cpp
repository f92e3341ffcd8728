/*
 * Pairs seven fixed record names with the cameras the settings return. The names are string
 * literals and outlive the list, while the camera pointers are passed on just as the getters give
 * them.
 */
#include "vyksdk/formats/vyk/common/VykProducerCameras.h"

#include "vyksdk/scene/document/VykGlobalCameraSettings.h"

VykProducerCameraList VykProducerCameras(const VykGlobalCameraSettings& cameras)
{
    return {{{"Producer Perspective", cameras.GetCameraProducerPerspective()},
             {"Producer Top", cameras.GetCameraProducerTop()},
             {"Producer Front", cameras.GetCameraProducerFront()},
             {"Producer Right", cameras.GetCameraProducerRight()},
             {"Producer Left", cameras.GetCameraProducerLeft()},
             {"Producer Back", cameras.GetCameraProducerBack()},
             {"Producer Bottom", cameras.GetCameraProducerBottom()}}};
}
