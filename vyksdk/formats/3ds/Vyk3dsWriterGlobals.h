// The global matrices a 3DS export samples, evaluated ahead of the writing a
// time at a time. The evaluator keeps the results of one time: asked for one
// node at every frame and then for the next, it evaluates each node's
// ancestors again at every frame; asked for every node at one frame and
// then at the next, it evaluates each node once per frame. The matrices are
// the evaluator's own, so the file holds the same values either way.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class VykNode;
struct Vyk3dsExportContext;

class Vyk3dsSampledGlobals
{
public:
    // The most matrices kept: a scene animated over more is evaluated as it
    // is written.
    static constexpr size_t kMostKept = size_t(1) << 18;

    // Evaluates the global matrices of every node below root (root
    // included) at the times its placement is sampled, with those of its
    // parent and reference node at the same times.
    void Gather(const Vyk3dsExportContext& context, VykNode* root);
    void Clear();

    // The node's global matrix at the time, null when it was not gathered.
    const VykAffineMatrix* Find(const VykNode* node, const VykTime& time) const;
    // The inverse of a reference node's global matrix at the time, null when
    // it was not gathered.
    const VykAffineMatrix* FindInverse(const VykNode* reference, const VykTime& time) const;

private:
    using Matrices = std::vector<std::pair<int64_t, VykAffineMatrix>>;
    static const VykAffineMatrix* FindIn(const std::unordered_map<const VykNode*, Matrices>& map,
                                         const VykNode* node, const VykTime& time);

    std::unordered_map<const VykNode*, Matrices> mGlobals;
    // Every file-space matrix below a reference node takes its inverse.
    std::unordered_map<const VykNode*, Matrices> mInverses;
};
