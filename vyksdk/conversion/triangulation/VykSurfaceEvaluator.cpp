/*
 * Evaluates tensor-product surfaces on a regular grid of u and v samples, writing a point, two
 * derivatives and a normal for each sample, and on request records which control points feed which
 * sample with what weight. Setters only store values, reset cached point counts and raise dirty
 * flags; Evaluate then settles the counts, rebuilds samples and tables if needed, refreshes the
 * collapsed-border flags and sums 16 control values per sample. The base evaluator uses one
 * polynomial matrix per direction and shares one segment's tables among all segments. The NURBS
 * evaluator derives its basis from knots, keeps a table entry per grid sample and divides by a
 * weight sum. Control points, knots, weights and output buffers belong to the caller, while
 * samples, tables and derivatives belong to the evaluator.
 */
#include "vyksdk/conversion/triangulation/VykSurfaceEvaluator.h"

#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr double kSixth = 1.0 / 6.0;
constexpr double kTwoThirds = 2.0 / 3.0;

// Describes one direction of a patch: how many control points shape a segment, how far the next
// segment moves along them, and the polynomial of each control point.
struct PatchBasis {
    int32_t order;
    // With step 3 and order 4, neighbouring segments share one control point: the first uses 0 to
    // 3, the second 3 to 6.
    uint32_t basisStep;
    // Row j belongs to control point j and holds the factors of t cubed, t squared, t and 1. The
    // row -1, 3, -3, 1 is (1 - t) cubed. Types of order below 4 leave their last rows zero, so the
    // fixed loops over four control points still give the right sum.
    double matrix[16];
};

// The bases of the five patch types, indexed by type.
constexpr PatchBasis kPatchBases[5] = {
    {4, 3, {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0}},
    {3, 2, {0, 1, -2, 1, 0, -2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {4, 1, {-0.5, 1, -0.5, 0, 1.5, -2.5, 0, 1, -1.5, 2, 0.5, 0, 0.5, -0.5, 0, 0}},
    {4, 1, {-kSixth, 0.5, -0.5, kSixth, 0.5, -1, 0, kTwoThirds, -0.5, 0.5, 0.5, kSixth, kSixth, 0, 0, 0}},
    {2, 1, {0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Knot intervals no longer than this count as empty. It also stretches the sample divisor in
// BuildSamples, which keeps the closing sample just inside the last span.
constexpr double kKnotEpsilon = 1e-8;
// Limit for the summed absolute differences along a control line, tested for each axis on its own.
constexpr double kCollapseEpsilon = 1e-8;

// Builds the object in a block from VykMalloc, so it has to be released through Destroy rather
// than delete. If the constructor throws, no object exists to destroy, and only the block is given
// back.
template <typename T>
T* NewEvaluator()
{
    void* block = VykMalloc(sizeof(T));
    try {
        return new (block) T();
    } catch (...) {
        VykFree(block);
        throw;
    }
}

// The output must not overlap an input, because out[0] is written before a[0] and b[0] are read
// for the other components.
void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

VykSurfaceEvaluator* VykSurfaceEvaluator::CreateEmpty()
{
    return NewEvaluator<VykSurfaceEvaluator>();
}

// A type outside 0 to 4 is ignored by the basis setters, so that direction keeps its constructed
// state.
VykSurfaceEvaluator* VykSurfaceEvaluator::CreatePatchEvaluator(int32_t uType, int32_t vType)
{
    VykSurfaceEvaluator* e = CreateEmpty();
    e->SetUBasis(uType);
    e->SetVBasis(vType);
    return e;
}

// Sets only the orders. Knots, weights, the homogeneous buffer, control points and output buffers
// must follow before Evaluate can write a surface.
VykSurfaceEvaluator* VykSurfaceEvaluator::CreateNurbsEvaluator(int32_t uOrder, int32_t vOrder)
{
    VykSurfaceEvaluator* e = NewEvaluator<VykNurbsSurfaceEvaluator>();
    e->SetUOrder(uOrder);
    e->SetVOrder(vOrder);
    return e;
}

// Mirrors NewEvaluator: the destructor runs by hand and the block then goes back to VykFree. Null
// is accepted.
void VykSurfaceEvaluator::Destroy(VykSurfaceEvaluator* evaluator)
{
    if (!evaluator)
        return;
    evaluator->~VykSurfaceEvaluator();
    VykFree(evaluator);
}

VykSurfaceEvaluator::VykSurfaceEvaluator() = default;

// Frees only what the evaluator allocated for itself. The point, normal, control point and knot
// arrays are borrowed and stay with the caller.
VykSurfaceEvaluator::~VykSurfaceEvaluator()
{
    for (Direction& d : mDir) {
        VykFree(d.derivatives);
        VykFree(d.basisSamples);
        VykFree(d.derivativeSamples);
        VykFree(d.sampleFirst);
        VykFree(d.sampleLocal);
        VykFree(d.spanStart);
    }
    VykFree(mValueTable);
    VykFree(mUDerivativeTable);
    VykFree(mVDerivativeTable);
}

// Old contents are dropped, not copied, so callers must refill the whole block. A count of zero
// still requests one element.
double* VykSurfaceEvaluator::Reallocate(double* block, uint64_t count)
{
    VykFree(block);
    return static_cast<double*>(VykMalloc(static_cast<size_t>(VykMultiplyChecked(count ? count : 1, sizeof(double)))));
}

int32_t* VykSurfaceEvaluator::ReallocateInts(int32_t* block, uint64_t count)
{
    VykFree(block);
    return static_cast<int32_t*>(VykMalloc(static_cast<size_t>(VykMultiplyChecked(count ? count : 1, sizeof(int32_t)))));
}

// Setters.

// Closed flags and orders change only the point count; a basis step changes
// the tables too.
void VykSurfaceEvaluator::SetShapeOf(int32_t dir, int32_t Direction::*field, int32_t value, bool tables)
{
    mDir[dir].*field = value;
    // Zero marks the count as not computed; PointCount works it out again on the next query.
    mDir[dir].pointCount = 0;
    if (tables)
        mTablesDirty = 1;
}

void VykSurfaceEvaluator::SetUClosed(int32_t closed) { SetShapeOf(0, &Direction::closed, closed, false); }
void VykSurfaceEvaluator::SetVClosed(int32_t closed) { SetShapeOf(1, &Direction::closed, closed, false); }

void VykSurfaceEvaluator::SetStepOf(int32_t dir, uint32_t step)
{
    // A step of 0 is raised to 1, since the step later serves as a divisor and as a factor of the
    // point count.
    mDir[dir].step = step < 1 ? 1 : step;
    mTablesDirty = 1;
    mDir[dir].pointCount = 0;
}

uint32_t VykSurfaceEvaluator::SetUStep(uint32_t step)
{
    SetStepOf(0, step);
    return mDir[0].step;
}

uint32_t VykSurfaceEvaluator::SetVStep(uint32_t step)
{
    SetStepOf(1, step);
    return mDir[1].step;
}

// The pointer is only stored. Evaluate writes one element per grid sample, so the buffer needs
// room for the u count times the v count, row by row with u running fastest.
void VykSurfaceEvaluator::SetPointBuffer(VykVector4* points) { mPoints = points; }
void VykSurfaceEvaluator::SetNormalBuffer(VykVector4* normals) { mNormals = normals; }

// The array is borrowed and read again at each evaluation; point (u, v) lies at v * uCount + u.
// Call this again after moving points in place, because it is what makes the collapsed borders be
// tested anew.
int32_t VykSurfaceEvaluator::SetControlPoints(const VykVector4* points, uint32_t uCount, uint32_t vCount)
{
    mControlPoints = points;
    mDir[0].count = uCount;
    mDir[1].count = vCount;
    mDir[0].pointCount = 0;
    mDir[1].pointCount = 0;
    mBordersDirty = 1;
    return 0;
}

// Patch surfaces need no extra data; the NURBS evaluator takes its weights and knots through this
// call.
void VykSurfaceEvaluator::SetData(int32_t, const void*) {}

void VykSurfaceEvaluator::SetBasisMatrixOf(int32_t dir, const double matrix[16])
{
    Direction& d = mDir[dir];
    for (int j = 0; j < 4; ++j) {
        for (int c = 0; c < 4; ++c)
            d.basis[j][c] = matrix[4 * j + c];
        // The derivative of a t^3 + b t^2 + c t + d is 3a t^2 + 2b t + c, so the row -1, 3, -3, 1
        // becomes -3, 6, -3.
        d.basisDerivative[j][0] = 3 * d.basis[j][0];
        d.basisDerivative[j][1] = 2 * d.basis[j][1];
        d.basisDerivative[j][2] = d.basis[j][2];
    }
    d.hasBasis = true;
    mTablesDirty = 1;
}

void VykSurfaceEvaluator::SetUBasisMatrix(const double matrix[16]) { SetBasisMatrixOf(0, matrix); }
void VykSurfaceEvaluator::SetVBasisMatrix(const double matrix[16]) { SetBasisMatrixOf(1, matrix); }

void VykSurfaceEvaluator::SetUOrder(int32_t order) { SetShapeOf(0, &Direction::order, order, false); }
void VykSurfaceEvaluator::SetVOrder(int32_t order) { SetShapeOf(1, &Direction::order, order, false); }
void VykSurfaceEvaluator::SetUBasisStep(int32_t basisStep) { SetShapeOf(0, &Direction::basisStep, basisStep, true); }
void VykSurfaceEvaluator::SetVBasisStep(int32_t basisStep) { SetShapeOf(1, &Direction::basisStep, basisStep, true); }

// Selecting a type also sets the order, the basis step and a sampling step of 4, so a caller's own
// SetUStep or SetVStep must come afterwards. An unknown type changes nothing.
void VykSurfaceEvaluator::SetBasisOf(int32_t dir, int32_t type)
{
    if (type < 0 || type > 4)
        return;
    const PatchBasis& b = kPatchBases[type];
    SetBasisMatrixOf(dir, b.matrix);
    if (dir == 0) {
        SetUOrder(b.order);
        SetUBasisStep(static_cast<int32_t>(b.basisStep));
        SetUStep(4);
    } else {
        SetVOrder(b.order);
        SetVBasisStep(static_cast<int32_t>(b.basisStep));
        SetVStep(4);
    }
}

void VykSurfaceEvaluator::SetUBasis(int32_t type) { SetBasisOf(0, type); }
void VykSurfaceEvaluator::SetVBasis(int32_t type) { SetBasisOf(1, type); }

// The curve runs from the second to the third control point of each segment: the four factors are
// 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1. Tension 1 gives s = 0.5 and the same matrix as
// patch type 2. Unlike SetBasisOf, this keeps the sampling step.
void VykSurfaceEvaluator::SetCardinalBasisOf(int32_t dir, double tension)
{
    const double s = tension * 0.5;
    const double matrix[16] = {-s, tension, -s, 0, 2 - s, s - 3, 0, 1, s - 2, 3 - tension, s, 0, s, -s, 0, 0};
    SetBasisMatrixOf(dir, matrix);
    Direction& d = mDir[dir];
    d.tension = tension;
    d.order = 4;
    d.basisStep = 1;
    d.pointCount = 0;
}

void VykSurfaceEvaluator::SetUCardinalBasis(double tension) { SetCardinalBasisOf(0, tension); }
void VykSurfaceEvaluator::SetVCardinalBasis(double tension) { SetCardinalBasisOf(1, tension); }

// Point counts.

uint64_t VykSurfaceEvaluator::PatchCount(int32_t dir) const
{
    const Direction& d = mDir[dir];
    if (!d.hasBasis || d.order < 1 || d.order > 4 || d.basisStep < 1 || d.count < static_cast<uint32_t>(d.order))
        return 0;
    // Only the value 1 means closed; any other value is handled as open.
    const bool closed = d.closed == 1;
    // A closed direction has one segment per basis step of control points; with
    // step 1 that is the count, as for every closed cardinal or B-spline basis.
    const uint64_t segments = closed ? d.count / d.basisStep : (d.count - d.order) / d.basisStep + 1;
    return segments * d.basisStep * d.step + (closed ? 0 : 1);
}

// Returns the cached count or computes it through the given member, which lets the NURBS evaluator
// supply its own rule. A result of 0 means nothing can be evaluated and is not cached.
uint32_t VykSurfaceEvaluator::PointCount(int32_t dir, uint64_t (VykSurfaceEvaluator::*count)(int32_t) const)
{
    if (mDir[dir].pointCount)
        return mDir[dir].pointCount;
    const uint64_t own = (this->*count)(dir);
    const uint64_t other = mDir[1 - dir].pointCount ? mDir[1 - dir].pointCount : (this->*count)(1 - dir);
    // Sample indices are stored as int32, so the whole grid has to fit as well as the single
    // direction. An unknown other direction passes, which lets one direction be queried before the
    // other is set up.
    if (own == 0 || own > INT32_MAX || (other != 0 && own * other > INT32_MAX))
        return 0;
    mDir[dir].pointCount = static_cast<uint32_t>(own);
    return mDir[dir].pointCount;
}

uint32_t VykSurfaceEvaluator::GetUPointCount() { return PointCount(0, &VykSurfaceEvaluator::PatchCount); }
uint32_t VykSurfaceEvaluator::GetVPointCount() { return PointCount(1, &VykSurfaceEvaluator::PatchCount); }

// Collapsed borders.

bool VykSurfaceEvaluator::IsCollapsed(int32_t dir, bool end)
{
    // The flags are refreshed on demand, so a query works before the first Evaluate.
    if (mBordersDirty)
        UpdateCollapsedBorders();
    return end ? mDir[dir].endCollapsed : mDir[dir].startCollapsed;
}

bool VykSurfaceEvaluator::IsUStartCollapsed() { return IsCollapsed(0, false); }
bool VykSurfaceEvaluator::IsUEndCollapsed() { return IsCollapsed(0, true); }
bool VykSurfaceEvaluator::IsVStartCollapsed() { return IsCollapsed(1, false); }
bool VykSurfaceEvaluator::IsVEndCollapsed() { return IsCollapsed(1, true); }

// Marks a border as collapsed when its control points practically coincide in x, y and z; the
// fourth component is ignored. A line of a single point has no differences and therefore counts as
// collapsed.
void VykSurfaceEvaluator::UpdateCollapsedBorders()
{
    const uint32_t nu = mDir[0].count;
    const uint32_t nv = mDir[1].count;
    // Line `line` across direction dir: a column (dir 0) or a row (dir 1).
    auto collapsed = [&](int32_t dir, int64_t line) {
        const uint32_t along = dir == 0 ? nv : nu;
        // The line number is signed because n - 2 is -1 when a direction has one control point;
        // such a line counts as not collapsed.
        if (!mControlPoints || line < 0 || line >= (dir == 0 ? nu : nv) || along == 0)
            return false;
        double sum[3] = {0, 0, 0};
        for (uint32_t k = 1; k < along; ++k) {
            const VykVector4& a = dir == 0 ? mControlPoints[(k - 1) * uint64_t(nu) + line] : mControlPoints[line * nu + k - 1];
            const VykVector4& b = dir == 0 ? mControlPoints[k * uint64_t(nu) + line] : mControlPoints[line * nu + k];
            for (int c = 0; c < 3; ++c)
                sum[c] += std::fabs(b[c] - a[c]);
        }
        return sum[0] < kCollapseEpsilon && sum[1] < kCollapseEpsilon && sum[2] < kCollapseEpsilon;
    };
    for (int32_t dir = 0; dir < 2; ++dir) {
        const int64_t n = mDir[dir].count;
        // Either the border line itself or the line next to it is enough to set the flag.
        mDir[dir].startCollapsed = collapsed(dir, 0) || collapsed(dir, 1);
        mDir[dir].endCollapsed = collapsed(dir, n - 2) || collapsed(dir, n - 1);
    }
    mBordersDirty = 0;
}

// Where a border shrinks to a point, the derivative along it vanishes and the sample's own cross
// product is useless. One normal is built instead, from the derivative across the border and the
// other derivative one sample further in, and written to the whole border. The flags, counts and
// derivative buffers must be current.
void VykSurfaceEvaluator::FixCollapsedBorderNormals()
{
    const uint32_t nu = mDir[0].pointCount;
    const uint32_t nv = mDir[1].pointCount;
    const VykVector4* du = mDir[0].derivatives;
    const VykVector4* dv = mDir[1].derivatives;
    // The v derivative comes from sample (vi, vj) and the u derivative from (ui, uj). The factor
    // order matches WriteSample, which keeps the replaced normals on the same side as their
    // neighbours.
    auto normal = [&](uint32_t vi, uint32_t vj, uint32_t ui, uint32_t uj) {
        return dv[uint64_t(vj) * nu + vi].CrossProduct(du[uint64_t(uj) * nu + ui]);
    };
    auto setX = [&](uint64_t s, const VykVector4& n) {
        for (int c = 0; c < 3; ++c)
            mNormals[s][c] = n[c];
    };
    // At least two samples are needed, since the v derivative is read from column 1. The u
    // derivative at the border itself is still usable.
    if (nu >= 2 && mDir[0].startCollapsed) {
        const VykVector4 n = normal(1, 0, 0, 0);
        for (uint32_t j = 0; j < nv; ++j)
            setX(uint64_t(j) * nu, n);
    }
    if (nu >= 2 && mDir[0].endCollapsed) {
        const uint32_t last = nu - 1;
        const VykVector4 n = normal(last - 1, 0, last, 0);
        for (uint32_t j = 0; j < nv; ++j)
            setX(uint64_t(j) * nu + last, n);
    }
    // Here the u derivative vanishes, so it is taken from row 1. The v borders come after the u
    // borders, so a corner shared by two collapsed borders ends up with the v border's normal.
    if (nv >= 2 && mDir[1].startCollapsed) {
        const VykVector4 n = normal(0, 0, 0, 1);
        for (uint32_t i = 0; i < nu; ++i)
            setX(i, n);
    }
    if (nv >= 2 && mDir[1].endCollapsed) {
        const uint32_t last = nv - 1;
        const VykVector4 n = normal(0, last, 0, last - 1);
        for (uint32_t i = 0; i < nu; ++i)
            setX(uint64_t(last) * nu + i, n);
    }
}

// Evaluation.

void VykSurfaceEvaluator::Evaluate(VykWeightedMapping* mapping)
{
    const uint32_t nu = GetUPointCount();
    const uint32_t nv = GetVPointCount();
    if (nu == 0 || nv == 0 || !mPoints || !mNormals || !mControlPoints)
        return;
    // New counts resize the derivative buffers, so they rebuild like a setter.
    if (mTablesDirty || mBuiltCount[0] != nu || mBuiltCount[1] != nv) {
        // The order matters: the tables multiply the basis samples of both directions, and the
        // weight table sums entries of the three finished tables.
        BuildUBasisSamples();
        BuildVBasisSamples();
        BuildValueTable();
        BuildUDerivativeTable();
        BuildVDerivativeTable();
        BuildWeightTable();
        // Both directions get a buffer for the full grid, because each sample has its own u and v
        // derivative.
        for (Direction& d : mDir) {
            VykFree(d.derivatives);
            // Cleared first so that the member does not keep the freed pointer should the size
            // check or the allocation leave by an exception.
            d.derivatives = nullptr;
            d.derivatives = static_cast<VykVector4*>(
                VykMalloc(static_cast<size_t>(VykMultiplyChecked(uint64_t(nu) * nv, sizeof(VykVector4)))));
        }
        // Cleared only after every build step has finished, so an interrupted rebuild is started
        // again by the next call.
        mTablesDirty = 0;
        mBuiltCount[0] = nu;
        mBuiltCount[1] = nv;
    }
    if (mBordersDirty)
        UpdateCollapsedBorders();
    EvaluateSurface();
    if (mapping)
        BuildMapping(mapping);
}

namespace {

// The n + 1 samples of one segment, t from 0 to 1 in steps of 1/n.
void SampleBasis(const double basis[4][4], const double derivative[4][3], uint32_t n, double* values, double* derivatives)
{
    const double dt = 1.0 / n;
    double t = 0.0;
    // The parameter is accumulated, so the last sample equals 1 only up to rounding.
    for (uint32_t s = 0; s <= n; ++s, t += dt) {
        const double t2 = t * t;
        const double t3 = t2 * t;
        for (int j = 0; j < 4; ++j) {
            // Four values are stored per sample, one for each control point of the segment.
            values[4 * s + j] = basis[j][0] * t3 + basis[j][1] * t2 + basis[j][2] * t + basis[j][3];
            derivatives[4 * s + j] = derivative[j][0] * t2 + derivative[j][1] * t + derivative[j][2];
        }
    }
}

} // namespace

// A patch direction's cache covers one segment; every produced sample refers to
// its segment's first control index and to its place in the segment.
void VykSurfaceEvaluator::BuildPatchSamples(int32_t dir)
{
    Direction& d = mDir[dir];
    const uint32_t n = d.basisStep * d.step; // below the point count, which fits an int32
    d.sampleSize = static_cast<int32_t>(4 * (uint64_t(n) + 1));
    d.basisSamples = Reallocate(d.basisSamples, d.sampleSize);
    d.derivativeSamples = Reallocate(d.derivativeSamples, d.sampleSize);
    SampleBasis(d.basis, d.basisDerivative, n, d.basisSamples, d.derivativeSamples);
    const uint32_t points = d.pointCount;
    const uint32_t segments = d.closed == 1 ? d.count / d.basisStep : (d.count - d.order) / d.basisStep + 1;
    d.sampleFirst = ReallocateInts(d.sampleFirst, points);
    d.sampleLocal = ReallocateInts(d.sampleLocal, points);
    for (uint32_t i = 0; i < points; ++i) {
        // With 12 samples per segment and 25 points, sample 12 is place 0 of segment 1. Sample 24
        // would start segment 2, which does not exist, so it becomes place 12 of segment 1. That
        // is why the cache holds n + 1 samples.
        uint32_t segment = i / n;
        uint32_t local = i % n;
        if (segment >= segments) { // the closing sample of an open direction
            segment = segments - 1;
            local = n;
        }
        d.sampleFirst[i] = static_cast<int32_t>(uint64_t(segment) * d.basisStep % d.count);
        d.sampleLocal[i] = static_cast<int32_t>(local);
    }
}

void VykSurfaceEvaluator::BuildUBasisSamples() { BuildPatchSamples(0); }
void VykSurfaceEvaluator::BuildVBasisSamples() { BuildPatchSamples(1); }

// Patch tables cover one segment in each direction: entry iv (nu + 1) + iu.
void VykSurfaceEvaluator::BuildPatchTable(double*& table, int32_t kind)
{
    const Direction& u = mDir[0];
    const Direction& v = mDir[1];
    const uint64_t nu = uint64_t(u.basisStep) * u.step;
    const uint64_t nv = uint64_t(v.basisStep) * v.step;
    mTableSize = static_cast<int32_t>(16 * (nu + 1) * (nv + 1));
    table = Reallocate(table, VykMultiplyChecked(16 * (nu + 1), nv + 1));
    // Derivatives are scaled to half a sample spacing, for example 0.5 / 12 with 12 samples per
    // segment. The factor is positive, so it changes the length of the normals but not their
    // direction.
    const double uScale = kind == 1 ? 0.5 / static_cast<double>(nu) : 1.0;
    const double vScale = kind == 2 ? 0.5 / static_cast<double>(nv) : 1.0;
    const double* bu = kind == 1 ? u.derivativeSamples : u.basisSamples;
    const double* bv = kind == 2 ? v.derivativeSamples : v.basisSamples;
    for (uint64_t iv = 0; iv <= nv; ++iv) {
        for (uint64_t iu = 0; iu <= nu; ++iu) {
            double* entry = table + 16 * (iv * (nu + 1) + iu);
            for (int k = 0; k < 4; ++k) {
                // Rows k follow v and columns l follow u, the same order in which ControlIndices
                // lists the 16 control points. Changing one requires changing the other.
                for (int l = 0; l < 4; ++l)
                    entry[4 * k + l] = uScale * vScale * bv[4 * iv + k] * bu[4 * iu + l];
            }
        }
    }
}

void VykSurfaceEvaluator::BuildValueTable() { BuildPatchTable(mValueTable, 0); }
void VykSurfaceEvaluator::BuildUDerivativeTable() { BuildPatchTable(mUDerivativeTable, 1); }
void VykSurfaceEvaluator::BuildVDerivativeTable() { BuildPatchTable(mVDerivativeTable, 2); }
void VykSurfaceEvaluator::BuildWeightTable() {}

// Lets a closed direction run on from its last control point to its first. The index must not be
// negative, since the remainder would be negative too.
int32_t VykSurfaceEvaluator::Wrap(int32_t dir, int64_t index) const
{
    return static_cast<int32_t>(index % mDir[dir].count);
}

// Lists the 4 by 4 block of control points for a sample. Four are taken even when the order is
// lower: an open linear direction with 5 points ends with columns 3, 4, 0, 1, where the last two
// only meet zero basis values.
void VykSurfaceEvaluator::ControlIndices(uint32_t i, uint32_t j, int32_t indices[16]) const
{
    const int64_t firstColumn = mDir[0].sampleFirst[i];
    const int64_t firstRow = mDir[1].sampleFirst[j];
    for (int k = 0; k < 4; ++k) {
        const int64_t row = Wrap(1, firstRow + k);
        for (int l = 0; l < 4; ++l)
            indices[4 * k + l] = static_cast<int32_t>(row * mDir[0].count + Wrap(0, firstColumn + l));
    }
}

// NURBS tables are addressed by the grid sample s. Patch tables are addressed by the sample's
// place within its segment, so samples of different segments share entries.
const double* VykSurfaceEvaluator::TableEntry(const double* table, uint32_t i, uint32_t j, uint64_t s) const
{
    if (mPerSampleTables)
        return table + 16 * s;
    const uint64_t nu = uint64_t(mDir[0].basisStep) * mDir[0].step;
    return table + 16 * (uint64_t(mDir[1].sampleLocal[j]) * (nu + 1) + uint64_t(mDir[0].sampleLocal[i]));
}

// Sums of the three tables' entries times x, y, z of the 16 control values.
void VykSurfaceEvaluator::SumTables(uint32_t i, uint32_t j, uint64_t s, const int32_t indices[16], const double* data,
                                    int32_t stride, double sums[3][3]) const
{
    const double* tables[3] = {TableEntry(mValueTable, i, j, s), TableEntry(mUDerivativeTable, i, j, s),
                               TableEntry(mVDerivativeTable, i, j, s)};
    for (int t = 0; t < 3; ++t) {
        sums[t][0] = sums[t][1] = sums[t][2] = 0.0;
        for (int e = 0; e < 16; ++e) {
            // The stride is the number of doubles per control value: 4 for the control point array
            // and 3 for the homogeneous buffer.
            const double* c = data + int64_t(indices[e]) * stride;
            const double f = tables[t][e];
            sums[t][0] += f * c[0];
            sums[t][1] += f * c[1];
            sums[t][2] += f * c[2];
        }
    }
}

// Writes x, y and z only and leaves the fourth component of each output untouched. The normal is
// dv x du and is not normalised: with u along x and v along y it points to negative z.
void VykSurfaceEvaluator::WriteSample(uint64_t s, const double p[3], const double du[3], const double dv[3])
{
    double n[3];
    Cross(dv, du, n);
    for (int c = 0; c < 3; ++c) {
        mPoints[s][c] = p[c];
        mDir[0].derivatives[s][c] = du[c];
        mDir[1].derivatives[s][c] = dv[c];
        mNormals[s][c] = n[c];
    }
}

void VykSurfaceEvaluator::EvaluateSurface()
{
    const uint32_t nu = mDir[0].pointCount;
    const uint32_t nv = mDir[1].pointCount;
    int32_t indices[16];
    double sums[3][3];
    for (uint32_t j = 0; j < nv; ++j) {
        for (uint32_t i = 0; i < nu; ++i) {
            const uint64_t s = uint64_t(j) * nu + i;
            ControlIndices(i, j, indices);
            // The control points are read as one flat run of doubles, which relies on VykVector4
            // being four doubles without padding.
            SumTables(i, j, s, indices, mControlPoints[0].mData, 4, sums);
            WriteSample(s, sums[0], sums[1], sums[2]);
        }
    }
    // Has to wait for the complete grid, because it reads derivatives of samples next to the
    // borders.
    FixCollapsedBorderNormals();
}

void VykSurfaceEvaluator::GatherWeights(const double* base, const double* const pointers[16], int32_t componentCount,
                                        const double* tableEntry, const double* extraFactors, double outWeights[16],
                                        int32_t outIndices[16])
{
    for (int j = 0; j < 16; ++j) {
        // Turns the pointer distance back into a control point index: 28 doubles from the base at
        // 4 components each is index 7.
        outIndices[j] = static_cast<int32_t>((pointers[j] - base) / componentCount);
        outWeights[j] = extraFactors ? tableEntry[j] * extraFactors[j] : tableEntry[j];
    }
}

void VykSurfaceEvaluator::AddToMapping(VykWeightedMapping* mapping, const double weights[16], const int32_t indices[16],
                                       int32_t sampleIndex)
{
    // With few control points the wrapped block can name one index several times, as 0, 1, 2, 0
    // does for 3 points; each occurrence is passed on separately.
    for (int j = 0; j < 16; ++j) {
        if (weights[j] != 0.0) // a NaN is not 0
            mapping->Add(indices[j], sampleIndex, weights[j]);
    }
}

// Walks the grid in the same order as the evaluation, so the sample index given to the mapping is
// also the position in the point buffer. The weights come from the value table, multiplied by the
// control weights where these are given.
void VykSurfaceEvaluator::MapSamples(VykWeightedMapping* mapping, const double* base, int32_t components,
                                     const double* controlWeights)
{
    const uint32_t nu = mDir[0].pointCount;
    const uint32_t nv = mDir[1].pointCount;
    int32_t indices[16];
    const double* pointers[16];
    double extra[16];
    double weights[16];
    for (uint32_t j = 0; j < nv; ++j) {
        for (uint32_t i = 0; i < nu; ++i) {
            const uint64_t s = uint64_t(j) * nu + i;
            ControlIndices(i, j, indices);
            for (int e = 0; e < 16; ++e) {
                pointers[e] = base + int64_t(indices[e]) * components;
                if (controlWeights)
                    extra[e] = controlWeights[indices[e]];
            }
            // The index array is overwritten here, which works because the pointers and extra
            // factors were already derived from it.
            GatherWeights(base, pointers, components, TableEntry(mValueTable, i, j, s), controlWeights ? extra : nullptr,
                          weights, indices);
            AddToMapping(mapping, weights, indices, static_cast<int32_t>(s));
        }
    }
}

void VykSurfaceEvaluator::BuildMapping(VykWeightedMapping* mapping)
{
    MapSamples(mapping, mControlPoints[0].mData, 4, nullptr);
}

// NURBS evaluator.

VykNurbsSurfaceEvaluator::VykNurbsSurfaceEvaluator()
{
    // Knot spans may differ in length and in their neighbouring knots, so basis values cannot be
    // shared between segments as they are for patches.
    mPerSampleTables = true;
}

// Knots, weights and the homogeneous buffer are borrowed; the base destructor frees the remaining
// caches.
VykNurbsSurfaceEvaluator::~VykNurbsSurfaceEvaluator()
{
    VykFree(mWeightTable);
}

// Stores borrowed pointers: kind 0 is one weight per control point, 1 and 2 are the u and v knots,
// and 5 is the homogeneous buffer. The arrays must outlive their use by Evaluate.
void VykNurbsSurfaceEvaluator::SetData(int32_t kind, const void* data)
{
    switch (kind) {
    case 0:
        mWeights = static_cast<const double*>(data);
        break;
    case 1:
    case 2:
        mDir[kind - 1].knots = static_cast<const double*>(data);
        // New knots change the basis values even when the number of points stays the same.
        mTablesDirty = 1;
        break;
    case 3:
        mSpare3 = data;
        break;
    case 4:
        mSpare4 = data;
        break;
    case 5:
        // The const is removed because EvaluateSurface writes the weighted control points here;
        // the buffer must hold three doubles per control point.
        mHomogeneous = static_cast<double*>(const_cast<void*>(data));
        break;
    default:
        break;
    }
    mDir[0].pointCount = 0;
    mDir[1].pointCount = 0;
}

// A count of 0 makes KnotCountOf derive the number from the control point count and the order.
void VykNurbsSurfaceEvaluator::SetKnotCounts(uint32_t uKnotCount, uint32_t vKnotCount)
{
    mDir[0].knotCount = uKnotCount;
    mDir[1].knotCount = vKnotCount;
    mDir[0].pointCount = 0;
    mDir[1].pointCount = 0;
    mTablesDirty = 1;
}

// Counts the non-empty spans of the usable knot range, leaving out order - 1 intervals at each
// end. For order 4 and knots 0 0 0 0 1 2 2 2 2 it tests the intervals 0 to 1 and 1 to 2 and
// returns 2.
int32_t VykNurbsSurfaceEvaluator::CountKnotSpans(const double* knots, uint32_t knotCount, int32_t order)
{
    if (!knots || order < 1)
        return 0;
    int32_t spans = 0;
    for (int64_t i = order - 1; i < int64_t(knotCount) - order; ++i) {
        if (knots[i + 1] - knots[i] > kKnotEpsilon)
            ++spans;
    }
    return spans;
}

uint32_t VykNurbsSurfaceEvaluator::KnotCountOf(int32_t dir) const
{
    const Direction& d = mDir[dir];
    if (d.knotCount)
        return d.knotCount;
    // An open direction has count + order knots. A closed one has order - 1 more, giving one span
    // per control point if none is empty: 5 points of order 4 imply 12 knots and 5 spans. A sum
    // too large for 32 bits gives 0 and thus no spans.
    const uint64_t implied = uint64_t(d.count) + (d.closed == 1 ? 2 * uint64_t(d.order) - 1 : uint64_t(d.order));
    return implied > UINT32_MAX ? 0 : static_cast<uint32_t>(implied);
}

// Each non-empty span gives step samples, and an open direction adds the end point: 2 spans with
// step 4 make 9. Missing knots, an order outside 1 to 4 or too few control points give 0.
uint64_t VykNurbsSurfaceEvaluator::NurbsCount(int32_t dir) const
{
    const Direction& d = mDir[dir];
    if (!d.knots || d.order < 1 || d.order > 4 || d.count < static_cast<uint32_t>(d.order))
        return 0;
    const int32_t spans = CountKnotSpans(d.knots, KnotCountOf(dir), d.order);
    if (spans == 0)
        return 0;
    return uint64_t(spans) * d.step + (d.closed == 1 ? 0 : 1);
}

uint32_t VykNurbsSurfaceEvaluator::GetUPointCount()
{
    // The cast to a base member pointer is valid because PointCount calls it on this same NURBS
    // object.
    return PointCount(0, static_cast<uint64_t (VykSurfaceEvaluator::*)(int32_t) const>(&VykNurbsSurfaceEvaluator::NurbsCount));
}

uint32_t VykNurbsSurfaceEvaluator::GetVPointCount()
{
    return PointCount(1, static_cast<uint64_t (VykSurfaceEvaluator::*)(int32_t) const>(&VykNurbsSurfaceEvaluator::NurbsCount));
}

// Cox-de Boor recursion in which p is the order, not the degree, so p = 1 is the piecewise
// constant case. It reads knots i to i + p. Terms over an empty knot interval are dropped, which
// avoids dividing by zero at repeated knots.
double VykNurbsSurfaceEvaluator::BasisValue(const double* knots, double x, int32_t i, int32_t p) const
{
    // The interval is half open, so neighbouring spans do not both claim a shared knot. The very
    // last knot therefore belongs to no span, which BuildSamples allows for.
    if (p < 2)
        return knots[i] <= x && x < knots[i + 1] ? 1.0 : 0.0;
    double value = 0.0;
    const double left = knots[i + p - 1] - knots[i];
    if (left > kKnotEpsilon)
        value += (x - knots[i]) / left * BasisValue(knots, x, i, p - 1);
    const double right = knots[i + p] - knots[i + 1];
    if (right > kKnotEpsilon)
        value += (knots[i + p] - x) / right * BasisValue(knots, x, i + 1, p - 1);
    return value;
}

// Applies the product rule to the recursion of BasisValue and drops the same empty intervals, so
// the two must be changed together.
double VykNurbsSurfaceEvaluator::BasisDerivative(const double* knots, double x, int32_t i, int32_t p) const
{
    if (p < 2)
        return 0.0;
    double value = 0.0;
    const double left = knots[i + p - 1] - knots[i];
    if (left > kKnotEpsilon)
        value += (BasisValue(knots, x, i, p - 1) + (x - knots[i]) * BasisDerivative(knots, x, i, p - 1)) / left;
    const double right = knots[i + p] - knots[i + 1];
    if (right > kKnotEpsilon)
        value += ((knots[i + p] - x) * BasisDerivative(knots, x, i + 1, p - 1) - BasisValue(knots, x, i + 1, p - 1)) / right;
    return value;
}

// One cache entry per produced sample: the spans in knot order, step samples
// each, one more at the end of an open direction.
void VykNurbsSurfaceEvaluator::BuildSamples(int32_t dir)
{
    Direction& d = mDir[dir];
    const uint32_t knotCount = KnotCountOf(dir);
    const int32_t order = d.order;
    d.spanCount = CountKnotSpans(d.knots, knotCount, order);
    const uint32_t points = d.pointCount;
    d.sampleSize = static_cast<int32_t>(4 * uint64_t(points));
    d.basisSamples = Reallocate(d.basisSamples, d.sampleSize);
    d.derivativeSamples = Reallocate(d.derivativeSamples, d.sampleSize);
    // Clearing gives zero to the control points beyond the order, which the sampling loop skips.
    std::memset(d.basisSamples, 0, sizeof(double) * d.sampleSize);
    std::memset(d.derivativeSamples, 0, sizeof(double) * d.sampleSize);
    d.spanStart = ReallocateInts(d.spanStart, d.spanCount);
    d.sampleFirst = ReallocateInts(d.sampleFirst, points);
    d.sampleLocal = ReallocateInts(d.sampleLocal, points);
    // The span i = k + order - 1 reads knots up to k + 2 order - 1.
    const int64_t lastK = int64_t(knotCount) - 2 * int64_t(order);
    const double* knots = d.knots;
    int64_t k = 0;
    int64_t previous = 0;
    uint32_t sample = 0;
    for (int32_t span = 0; span < d.spanCount; ++span, ++k) {
        // Passes over repeated knots with the same threshold as CountKnotSpans, so both agree on
        // the spans. For order 4 and knots 0 0 0 0 1 1 2 2 2 2 it stops at k = 0 and k = 2.
        while (k <= lastK && !(knots[k + order] - knots[k + order - 1] > kKnotEpsilon))
            ++k;
        if (k > lastK)
            break;
        const double a = knots[k + order - 1];
        // The slightly larger divisor keeps the closing sample below the end knot, where the
        // half-open basis would be zero. For a span from 0 to 1 with step 4 it lands near
        // 0.9999999975.
        const double step = (knots[k + order] - a) / (d.step + kKnotEpsilon);
        // Holds the distance from the previous span's k, not k itself: spans at 0 and 2 are stored
        // as 0 and 2, a further one at 3 as 1.
        d.spanStart[span] = static_cast<int32_t>(k - previous);
        previous = k;
        const bool last = span == d.spanCount - 1;
        // Only the last span of an open direction gets the extra sample; elsewhere the end of a
        // span is the start of the next.
        const uint32_t samples = d.step + (last && d.closed != 1 ? 1 : 0);
        double x = a;
        for (uint32_t q = 0; q < samples && sample < points; ++q, ++sample, x += step) {
            for (int32_t j = 0; j < 4; ++j) {
                if (j >= order)
                    continue;
                d.basisSamples[4 * sample + j] = BasisValue(knots, x, static_cast<int32_t>(k + j), order);
                d.derivativeSamples[4 * sample + j] = BasisDerivative(knots, x, static_cast<int32_t>(k + j), order);
            }
            // At most order basis functions are non-zero in this span, and the first of them
            // belongs to control point k.
            d.sampleFirst[sample] = static_cast<int32_t>(k % d.count);
            d.sampleLocal[sample] = static_cast<int32_t>(sample);
        }
    }
    // Gives samples the loop did not reach a valid first index; their basis values remain zero.
    for (; sample < points; ++sample) {
        d.sampleFirst[sample] = 0;
        d.sampleLocal[sample] = static_cast<int32_t>(sample);
    }
}

void VykNurbsSurfaceEvaluator::BuildUBasisSamples() { BuildSamples(0); }
void VykNurbsSurfaceEvaluator::BuildVBasisSamples() { BuildSamples(1); }

// One entry per sample of the grid: Bv_k Bu_l with value (0) or derivative (1)
// samples in each direction.
void VykNurbsSurfaceEvaluator::BuildTable(double*& table, int32_t uKind, int32_t vKind)
{
    const uint32_t nu = mDir[0].pointCount;
    const uint32_t nv = mDir[1].pointCount;
    mSampleCount = static_cast<int32_t>(uint64_t(nu) * nv);
    mTableSize = static_cast<int32_t>(16 * uint64_t(mSampleCount) > INT32_MAX ? INT32_MAX : 16 * uint64_t(mSampleCount));
    table = Reallocate(table, VykMultiplyChecked(16, uint64_t(nu) * nv));
    const double* bu = uKind ? mDir[0].derivativeSamples : mDir[0].basisSamples;
    const double* bv = vKind ? mDir[1].derivativeSamples : mDir[1].basisSamples;
    for (uint64_t j = 0; j < nv; ++j) {
        for (uint64_t i = 0; i < nu; ++i) {
            double* entry = table + 16 * (j * nu + i);
            for (int k = 0; k < 4; ++k) {
                for (int l = 0; l < 4; ++l)
                    entry[4 * k + l] = bv[4 * j + k] * bu[4 * i + l];
            }
        }
    }
}

void VykNurbsSurfaceEvaluator::BuildValueTable() { BuildTable(mValueTable, 0, 0); }
void VykNurbsSurfaceEvaluator::BuildUDerivativeTable() { BuildTable(mUDerivativeTable, 1, 0); }
void VykNurbsSurfaceEvaluator::BuildVDerivativeTable() { BuildTable(mVDerivativeTable, 0, 1); }

// Stores three sums per sample: the basis values times the weights, then the u and v derivatives
// of that sum. They are the denominators and correction terms EvaluateSurface needs. Without
// weights each control point counts as 1.
void VykNurbsSurfaceEvaluator::BuildWeightTable()
{
    const uint32_t nu = mDir[0].pointCount;
    const uint32_t nv = mDir[1].pointCount;
    mWeightTable = Reallocate(mWeightTable, VykMultiplyChecked(3, uint64_t(nu) * nv));
    int32_t indices[16];
    for (uint32_t j = 0; j < nv; ++j) {
        for (uint32_t i = 0; i < nu; ++i) {
            const uint64_t s = uint64_t(j) * nu + i;
            ControlIndices(i, j, indices);
            double w[3] = {0, 0, 0};
            const double* tables[3] = {mValueTable + 16 * s, mUDerivativeTable + 16 * s, mVDerivativeTable + 16 * s};
            for (int e = 0; e < 16; ++e) {
                const double weight = mWeights ? mWeights[indices[e]] : 1.0;
                for (int t = 0; t < 3; ++t)
                    w[t] += tables[t][e] * weight;
            }
            for (int t = 0; t < 3; ++t)
                mWeightTable[3 * s + t] = w[t];
        }
    }
}

void VykNurbsSurfaceEvaluator::EvaluateSurface()
{
    // Without weights or the homogeneous buffer nothing is written, not even points.
    if (!mWeights || !mHomogeneous)
        return;
    const uint64_t controlCount = uint64_t(mDir[0].count) * mDir[1].count;
    // The weighted points are formed again on each call, so control points moved in place are
    // picked up.
    for (uint64_t c = 0; c < controlCount; ++c) {
        for (int k = 0; k < 3; ++k)
            mHomogeneous[3 * c + k] = mWeights[c] * mControlPoints[c][k];
    }
    const uint32_t nu = mDir[0].pointCount;
    const uint32_t nv = mDir[1].pointCount;
    int32_t indices[16];
    double sums[3][3];
    for (uint32_t j = 0; j < nv; ++j) {
        for (uint32_t i = 0; i < nu; ++i) {
            const uint64_t s = uint64_t(j) * nu + i;
            ControlIndices(i, j, indices);
            SumTables(i, j, s, indices, mHomogeneous, 3, sums);
            const double* w = mWeightTable + 3 * s;
            double p[3], du[3], dv[3];
            for (int c = 0; c < 3; ++c) {
                // The tables give the weighted sum, and dividing by the weight sum gives the
                // point. Coordinates 0 and 4 with weights 1 and 3 at basis values 0.5 and 0.5 sum
                // to 6 over 2, which is 3.
                p[c] = sums[0][c] / w[0];
                // Quotient rule, using the finished point. Continuing that example with basis
                // derivatives -1 and 1, the sums are 12 and 2, giving (12 - 3 * 2) / 2 = 3.
                du[c] = (sums[1][c] - p[c] * w[1]) / w[0];
                dv[c] = (sums[2][c] - p[c] * w[2]) / w[0];
            }
            WriteSample(s, p, du, dv);
        }
    }
    FixCollapsedBorderNormals();
}

void VykNurbsSurfaceEvaluator::BuildMapping(VykWeightedMapping* mapping)
{
    if (!mWeights || !mHomogeneous)
        return;
    // The homogeneous buffer only serves as the base for pointer arithmetic, with 3 components per
    // point; its values are not read here.
    MapSamples(mapping, mHomogeneous, 3, mWeights);
}
