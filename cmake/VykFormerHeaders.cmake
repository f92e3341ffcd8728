# The public headers' paths of release 1.0.0 and where each lives now.
# Each former path is installed as a header that includes the current one,
# so programs written against 1.0.0 keep building.
set(VYK_FORMER_HEADERS
  vyksdk/animation/VykAnimCurve.h vyksdk/scene/animation/VykAnimCurve.h
  vyksdk/animation/VykAnimCurveNode.h vyksdk/scene/animation/VykAnimCurveNode.h
  vyksdk/animation/VykAnimLayer.h vyksdk/scene/animation/VykAnimLayer.h
  vyksdk/animation/VykAnimStack.h vyksdk/scene/animation/VykAnimStack.h
  vyksdk/fileio/VykExporter.h vyksdk/io/VykExporter.h
  vyksdk/fileio/VykFileReader.h vyksdk/io/VykFileReader.h
  vyksdk/fileio/VykFileWriter.h vyksdk/io/VykFileWriter.h
  vyksdk/fileio/VykFormatRegistry.h vyksdk/io/VykFormatRegistry.h
  vyksdk/fileio/VykIOSettings.h vyksdk/io/VykIOSettings.h
  vyksdk/fileio/VykImporter.h vyksdk/io/VykImporter.h
  vyksdk/fileio/VykOptionPaths.h vyksdk/io/VykOptionPaths.h
  vyksdk/fileio/VykProgressTracker.h vyksdk/io/VykProgressTracker.h
  vyksdk/fileio/base/VykEmbeddedFileCallback.h vyksdk/iocore/base/VykEmbeddedFileCallback.h
  vyksdk/fileio/base/VykIssueLog.h vyksdk/iocore/base/VykIssueLog.h
  vyksdk/geometry/VykBlendShape.h vyksdk/scene/geometry/VykBlendShape.h
  vyksdk/geometry/VykCache.h vyksdk/scene/geometry/VykCache.h
  vyksdk/geometry/VykCluster.h vyksdk/scene/geometry/VykCluster.h
  vyksdk/geometry/VykLayer.h vyksdk/scene/geometry/VykLayer.h
  vyksdk/geometry/VykLayerElement.h vyksdk/scene/geometry/VykLayerElement.h
  vyksdk/geometry/VykLine.h vyksdk/scene/geometry/VykLine.h
  vyksdk/geometry/VykMesh.h vyksdk/scene/geometry/VykMesh.h
  vyksdk/geometry/VykNurbsSurface.h vyksdk/scene/geometry/VykNurbsSurface.h
  vyksdk/geometry/VykSkin.h vyksdk/scene/geometry/VykSkin.h
  vyksdk/materials/VykFileTexture.h vyksdk/scene/materials/VykFileTexture.h
  vyksdk/materials/VykSurfaceLambert.h vyksdk/scene/materials/VykSurfaceLambert.h
  vyksdk/materials/VykSurfaceMaterial.h vyksdk/scene/materials/VykSurfaceMaterial.h
  vyksdk/materials/VykSurfacePhong.h vyksdk/scene/materials/VykSurfacePhong.h
  vyksdk/materials/VykTexture.h vyksdk/scene/materials/VykTexture.h
  vyksdk/nodes/VykCamera.h vyksdk/scene/nodes/VykCamera.h
  vyksdk/nodes/VykLight.h vyksdk/scene/nodes/VykLight.h
  vyksdk/nodes/VykNode.h vyksdk/scene/nodes/VykNode.h
  vyksdk/nodes/VykNodeProperties.h vyksdk/scene/nodes/VykNodeProperties.h
  vyksdk/nodes/VykNull.h vyksdk/scene/nodes/VykNull.h
  vyksdk/nodes/VykSkeleton.h vyksdk/scene/nodes/VykSkeleton.h
  vyksdk/nodes/attribute/VykNodeAttribute.h vyksdk/scene/nodes/attribute/VykNodeAttribute.h
  vyksdk/objectmodel/document/VykDocument.h vyksdk/scene/document/VykDocument.h
  vyksdk/objectmodel/document/VykDocumentInfo.h vyksdk/scene/document/VykDocumentInfo.h
  vyksdk/objectmodel/document/VykGlobalSettings.h vyksdk/scene/document/VykGlobalSettings.h
  vyksdk/objectmodel/document/VykPose.h vyksdk/scene/document/VykPose.h
  vyksdk/objectmodel/document/VykScene.h vyksdk/scene/document/VykScene.h
  vyksdk/objectmodel/document/VykStatistics.h vyksdk/scene/document/VykStatistics.h
  vyksdk/objectmodel/document/VykTakeInfo.h vyksdk/scene/document/VykTakeInfo.h
  vyksdk/objectmodel/kernel/VykAxisSystem.h vyksdk/kernel/VykAxisSystem.h
  vyksdk/objectmodel/kernel/VykClassId.h vyksdk/kernel/VykClassId.h
  vyksdk/objectmodel/kernel/VykDataType.h vyksdk/kernel/VykDataType.h
  vyksdk/objectmodel/kernel/VykManager.h vyksdk/kernel/VykManager.h
  vyksdk/objectmodel/kernel/VykObject.h vyksdk/kernel/VykObject.h
  vyksdk/objectmodel/kernel/VykProperty.h vyksdk/kernel/VykProperty.h
  vyksdk/objectmodel/kernel/VykSystemUnit.h vyksdk/kernel/VykSystemUnit.h
)
