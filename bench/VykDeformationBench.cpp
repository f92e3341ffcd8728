// Skinning of 100,000 points by 4 clusters (linear and dual quaternion) and 4
// blend-shape channels on the same points, each beside a plain loop doing the
// same arithmetic; and BuildEdges on grids of 100,000 and 1,000,000 quads.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykDualQuaternion.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vyk_deformation_bench {

// Times skin and blend-shape deformation through the evaluator against hand-written loops over the
// same data, and separately times edge building on quad grids. Deform, PlainSkin and PlainShapes
// each build their own Workload before the timed loop, so scene setup is not measured. Each of
// their iterations first copies the undeformed points out of the Workload, because the deformation
// then overwrites that copy. BuildEdges uses no Workload and makes its own manager and mesh.
constexpr int kPoints = 100000;
// The weight formula in Workload takes its remainder by 4, so a different cluster count would
// change the sum of weights per point. The blend-shape loops use their own literal 4.
constexpr int kClusters = 4;

// A scene with one mesh node and one deformer on it. A skinningType above 0 attaches a skin of
// that type and leaves blend null; 0 attaches a blend shape and leaves skin null. It must not be
// copied, since both copies would destroy the same manager.
struct Workload {
    explicit Workload(int skinningType)
    {
        manager = VykManager::Create();
        scene = VykScene::Create(manager, "scene");
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
        layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        scene->SetCurrentAnimationStack(stack);
        node = VykNode::Create(static_cast<VykObject*>(scene), "node");
        mesh = VykMesh::Create(static_cast<VykObject*>(scene), "mesh");
        mesh->InitControlPoints(kPoints);
        // Lays the points out as a 100 x 100 x 10 lattice: i = 12345 gives x = 45, y = 123 % 100 =
        // 23 and z = 1.
        for (int i = 0; i < kPoints; ++i)
            mesh->GetControlPoints()[i] = VykVector4(i % 100, (i / 100) % 100, i / 10000, 1.0);
        node->AddNodeAttribute(mesh);
        if (skinningType > 0) {
            skin = VykSkin::Create(manager, "skin");
            skin->SetSkinningType(skinningType);
            mesh->AddDeformer(skin);
            for (int c = 0; c < kClusters; ++c) {
                VykNode* bone = VykNode::Create(static_cast<VykObject*>(scene), "bone");
                bone->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(c, 2.0 * c, 0.5));
                bone->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(10.0 * c, 5.0, -20.0 * c));
                VykCluster* cluster = VykCluster::Create(manager, "cluster");
                cluster->SetLink(bone);
                cluster->SetLinkMode(0);
                // Every cluster lists all points in order. For one point the four clusters take
                // the remainders 0 to 3 in some order, so its weights are 0.1, 0.2, 0.3 and 0.4
                // and add up to 1.0 apart from rounding.
                for (int i = 0; i < kPoints; ++i)
                    cluster->AddControlPointIndex(i, 0.1 + 0.1 * ((i + c) % 4));
                skin->AddCluster(cluster);
            }
        } else {
            blend = VykBlendShape::Create(manager, "blend");
            mesh->AddDeformer(blend);
            for (int c = 0; c < 4; ++c) {
                VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(manager, "channel");
                blend->AddBlendShapeChannel(channel);
                VykShape* shape = VykShape::Create(manager, "shape");
                shape->InitControlPoints(kPoints);
                for (int i = 0; i < kPoints; ++i)
                    shape->GetControlPoints()[i] = VykVector4(i % 7, c, i % 3, 1.0);
                channel->AddTargetShape(shape, 100.0);
                VykAnimCurve* curve =
                    channel->DeformPercent.GetCurve(layer, channel->DeformPercent.GetName(), nullptr, true);
                // The only key lies at time 0, the time Deform evaluates at. Channels 0 to 3 get
                // 20, 30, 40 and 50 percent; PlainShapes repeats these numbers in its factors, so
                // the two must change together.
                curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), 20.0f + 10.0f * c);
            }
        }
        // Taken once the mesh is filled; the benchmarks read their starting points from this copy.
        points.assign(mesh->GetControlPoints(), mesh->GetControlPoints() + kPoints);
    }
    ~Workload() { manager->Destroy(); }

    VykManager* manager = nullptr;
    VykScene* scene = nullptr;
    VykAnimLayer* layer = nullptr;
    VykNode* node = nullptr;
    VykMesh* mesh = nullptr;
    VykSkin* skin = nullptr;
    VykBlendShape* blend = nullptr;
    std::vector<VykVector4> points;
};

// The skinningType picks both the scene that is built and the evaluator call that is timed.
// Prepare runs once, outside the timing.
void Deform(benchmark::State& state, int skinningType)
{
    Workload work(skinningType);
    VykDeformedGeometryEvaluator evaluator;
    evaluator.Prepare(work.node, work.mesh);
    std::vector<VykVector4> points;
    for (auto _ : state) {
        // The copy is part of the measured time, as it is in the plain loops, so the comparison
        // stays even. After the first iteration the vector already has its full size and is not
        // allocated again.
        points = work.points;
        if (skinningType > 0)
            evaluator.DeformBySkins(points.data(), VykTime(0));
        else
            evaluator.DeformByShapes(points.data(), VykTime(0));
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The same arithmetic without the evaluator: per-cluster matrices computed
// once, weighted sums per point, then the division by the weight.
void PlainSkin(benchmark::State& state, bool dual)
{
    Workload work(dual ? 2 : 1);
    VykDeformedGeometryEvaluator evaluator;
    evaluator.Prepare(work.node, work.mesh);
    std::vector<VykAffineMatrix> matrices;
    std::vector<const VykCluster*> clusters;
    for (int c = 0; c < kClusters; ++c) {
        clusters.push_back(work.skin->GetCluster(c));
        // Entry c belongs to clusters[c]; the accumulation below relies on the two lists sharing
        // that order.
        matrices.push_back(evaluator.ClusterVertexTransform(VykTime(0), VykAffineMatrix(), clusters.back(), nullptr));
    }
    std::vector<VykVector4> points;
    // The accumulators are allocated once here and reset in each iteration, so the timing covers
    // clearing them but not allocating them.
    std::vector<VykAffineMatrix> sums(kPoints);
    std::vector<VykDualQuaternion> duals(kPoints);
    std::vector<double> weights(kPoints);
    for (auto _ : state) {
        points = work.points;
        for (int i = 0; i < kPoints; ++i) {
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    sums[size_t(i)][r][k] = 0.0;
            duals[size_t(i)] = VykDualQuaternion(0, 0, 0, 0, 0, 0, 0, 0);
            weights[size_t(i)] = 0.0;
        }
        for (int c = 0; c < kClusters; ++c) {
            const int* indices = clusters[size_t(c)]->GetControlPointIndices();
            const double* w = clusters[size_t(c)]->GetControlPointWeights();
            const VykAffineMatrix& m = matrices[size_t(c)];
            // Built from the rotation and translation alone, so scaling in the matrix would not
            // carry over; the bones are given only those two.
            const VykDualQuaternion d(m.GetQ(), m.GetT());
            // Runs to kPoints without asking the cluster for its count, which holds because
            // Workload adds exactly that many entries to each cluster.
            for (int j = 0; j < kPoints; ++j) {
                const int i = indices[j];
                if (dual) {
                    duals[size_t(i)] += d * w[j];
                } else {
                    for (int r = 0; r < 4; ++r)
                        for (int k = 0; k < 4; ++k)
                            sums[size_t(i)][r][k] += m[r][k] * w[j];
                }
                weights[size_t(i)] += w[j];
            }
        }
        for (int i = 0; i < kPoints; ++i) {
            VykVector4 p;
            if (dual) {
                // Normalizing takes the place of the division by the summed weight in the linear
                // branch.
                duals[size_t(i)].Normalize();
                p = duals[size_t(i)].TransformPoint(points[size_t(i)]);
            } else {
                p = sums[size_t(i)].MultT(points[size_t(i)]);
                for (int e = 0; e < 4; ++e)
                    p[e] /= weights[size_t(i)];
            }
            points[size_t(i)] = p;
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void PlainShapes(benchmark::State& state)
{
    Workload work(0);
    std::vector<const VykVector4*> targets;
    std::vector<double> factors;
    for (int c = 0; c < 4; ++c) {
        targets.push_back(work.blend->GetBlendShapeChannel(c)->GetTargetShape(0)->GetControlPoints());
        factors.push_back((20.0 + 10.0 * c) * 0.01);
    }
    std::vector<VykVector4> points;
    std::vector<VykVector4> out;
    for (auto _ : state) {
        points = work.points;
        out = points;
        // Each channel adds its offset from the undeformed points, not from the partly blended
        // result, so the order of channels does not matter. For l = 10 the point's x is 10 and the
        // targets' x is 3; the factors 0.2 to 0.5 add up to 1.4, giving 10 - 7 * 1.4 = 0.2.
        for (int c = 0; c < 4; ++c)
            for (int l = 0; l < kPoints; ++l)
                for (int e = 0; e < 4; ++e)
                    out[size_t(l)][e] += (targets[size_t(c)][l][e] - points[size_t(l)][e]) * factors[size_t(c)];
        points = out;
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The argument is the number of quads along one side, so the grid has side * side quads and (side
// + 1) * (side + 1) points. Filling the mesh is not timed.
void BuildEdges(benchmark::State& state)
{
    const int side = int(state.range(0));
    VykManager* manager = VykManager::Create();
    VykMesh* mesh = VykMesh::Create(manager, "grid");
    mesh->InitControlPoints((side + 1) * (side + 1));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            mesh->BeginPolygon();
            // The quad's first corner; the list below goes round its outline. With side = 316, x =
            // 2 and y = 1 it is 319, and the corners are 319, 320, 637 and 636. Neighbouring quads
            // repeat two of these indices and so share an edge.
            const int a = y * (side + 1) + x;
            for (int v : {a, a + 1, a + side + 2, a + side + 1})
                mesh->AddPolygon(v);
        }
    }
    for (auto _ : state) {
        mesh->BuildEdges();
        benchmark::DoNotOptimize(mesh->GetEdges());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
    manager->Destroy();
}

// The last argument is the skinning type for Deform and the dual flag for PlainSkin, so each
// evaluator run is followed by its plain counterpart.
BENCHMARK_CAPTURE(Deform, Linear, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainSkin, Linear, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Deform, DualQuaternion, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainSkin, DualQuaternion, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Deform, Shapes, 0)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainShapes)->Unit(benchmark::kMillisecond);
// A side of 316 gives 99,856 quads, the nearest square to 100,000; 1000 gives exactly 1,000,000.
BENCHMARK(BuildEdges)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace vyk_deformation_bench
