/*
 * Builds the shell geometry by splitting an octahedron twice, fills key records with defaults and
 * decides whether a record can be keyed with. gen_axtable also binds malloc and free to the
 * default pair, so until it has run, key_allocate answers null unless another pair was installed.
 * initialize_data goes through init_KEYp, which hands the record to the two shared keyer objects
 * for their part. Geometry and allocator pair are plain globals without a lock: set them up before
 * other threads read them.
 */
#include "keyer/KeyCoef.h"

#include "keyer/ShellKey.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <utility>

key_callbacks key_def_cb { nullptr, nullptr };
key_callbacks* gKeyCB = &key_def_cb;

float axtable[66][3];
int32_t surax[128][3];

void* key_allocate(size_t count, size_t itemSize)
{
    if (gKeyCB == nullptr || gKeyCB->allocate == nullptr)
        return nullptr;
    // Dividing the maximum avoids forming a product that could wrap; the zero test keeps the
    // division defined.
    if (itemSize != 0 && count > std::numeric_limits<size_t>::max() / itemSize)
        return nullptr;
    return gKeyCB->allocate(count * itemSize);
}

// The block goes to whichever pair gKeyCB points at now, so release it while the pair that
// allocated it is still installed.
void key_release(void* block)
{
    if (block != nullptr && gKeyCB != nullptr && gKeyCB->release != nullptr)
        gKeyCB->release(block);
}

namespace {

// An edge has a direction: child0 is the half at first, child1 the half at second, and the face
// splitting relies on it. mid and the children are indices filled in when the edge is split.
struct AxEdge {
    int32_t first;
    int32_t second;
    int32_t mid;
    int32_t child0;
    int32_t child1;
};

struct AxFace {
    int32_t e0;
    int32_t e1;
    int32_t e2;
    int32_t code;
};

// Sizes after the second subdivision; the working lists live on the stack,
// so building the geometry cannot fail.
constexpr int kMaxEdges = 192;
// Each pass halves every edge and adds three per face: 12 edges become 24 + 24 = 48, then 96 + 96
// = 192. Faces grow fourfold, 8 to 32 to 128.
constexpr int kMaxFaces = 128;

} // namespace

void gen_axtable()
{
    // Both halves are bound together, so a pair already put here survives and malloc is not mixed
    // with another release.
    if (key_def_cb.allocate == nullptr) {
        key_def_cb.allocate = std::malloc;
        key_def_cb.release = std::free;
    }

    float vert[66][3] {};
    const float start[6][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } };
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c)
            vert[i][c] = start[i][c];

    AxEdge edgeA[kMaxEdges] {};
    AxEdge edgeB[kMaxEdges] {};
    AxFace faceA[kMaxFaces] {};
    AxFace faceB[kMaxFaces] {};
    AxEdge* edges = edgeA;
    AxEdge* newEdges = edgeB;
    AxFace* faces = faceA;
    AxFace* newFaces = faceB;

    const int32_t startEdges[12][2] = { { 1, 0 }, { 1, 5 }, { 1, 3 }, { 1, 2 }, { 0, 5 }, { 5, 3 }, { 3, 2 }, { 2, 0 },
        { 0, 4 }, { 5, 4 }, { 3, 4 }, { 2, 4 } };
    int edgeCount = 12;
    for (int k = 0; k < edgeCount; ++k)
        edges[k] = AxEdge { startEdges[k][0], startEdges[k][1], 0, 0, 0 };

    // Code bits 0, 1 and 2 stand for positive R, G and B. Edges 3, 7, 0 join +G, +B and +R, code
    // 7; edges 10, 5, 9 join the three negative axes, code 0.
    const AxFace startFaces[8] = { { 0, 4, 1, 3 }, { 1, 5, 2, 2 }, { 2, 6, 3, 6 }, { 3, 7, 0, 7 }, { 9, 4, 8, 1 },
        { 10, 5, 9, 0 }, { 11, 6, 10, 4 }, { 8, 7, 11, 5 } };
    int faceCount = 8;
    for (int f = 0; f < faceCount; ++f)
        faces[f] = startFaces[f];

    int next = 6;
    for (int shift : { 3, 5 }) {
        // One midpoint per edge, not per face, lets neighbouring faces share vertices: 6 + 12 = 18
        // after the first pass, 18 + 48 = 66 after the second.
        for (int k = 0; k < edgeCount; ++k) {
            const int v = next + k;
            const float* a = vert[edges[k].first];
            const float* b = vert[edges[k].second];
            for (int c = 0; c < 3; ++c)
                vert[v][c] = b[c] + (a[c] - b[c]) * 0.5f;
            edges[k].mid = v;
        }
        next += edgeCount;

        for (int k = 0; k < edgeCount; ++k) {
            newEdges[2 * k] = AxEdge { edges[k].first, edges[k].mid, 0, 0, 0 };
            newEdges[2 * k + 1] = AxEdge { edges[k].mid, edges[k].second, 0, 0, 0 };
            edges[k].child0 = 2 * k;
            edges[k].child1 = 2 * k + 1;
        }

        int n = 2 * edgeCount;
        int newFaceCount = 0;
        for (int f = 0; f < faceCount; ++f) {
            const AxFace face = faces[f];
            const AxEdge& e0 = edges[face.e0];
            const AxEdge& e1 = edges[face.e1];
            const AxEdge& e2 = edges[face.e2];
            const int32_t m0 = e0.mid;
            const int32_t m1 = e1.mid;
            const int32_t m2 = e2.mid;
            const int32_t code = face.code;
            // In every face e0 and e2 meet either at their second ends (this branch) or at their
            // first ends. Child 0 lies at that shared corner, 1 at the far end of e0, 2 at the far
            // end of e2 and 3 in the middle. The new edges are directed so that each child again
            // has one of the two forms; the middle one takes the opposite form to its parent.
            if (e0.first != e2.first) {
                newEdges[n] = AxEdge { m1, m2, 0, 0, 0 };
                newEdges[n + 1] = AxEdge { m2, m0, 0, 0, 0 };
                newEdges[n + 2] = AxEdge { m1, m0, 0, 0, 0 };
                newFaces[newFaceCount++] = AxFace { n, n + 1, n + 2, code + (3 << shift) };
                newFaces[newFaceCount++] = AxFace { e0.child1, n + 1, e2.child1, code };
                newFaces[newFaceCount++] = AxFace { e0.child0, e1.child1, n + 2, code + (1 << shift) };
                newFaces[newFaceCount++] = AxFace { n, e1.child0, e2.child0, code + (2 << shift) };
            } else {
                newEdges[n] = AxEdge { m2, m1, 0, 0, 0 };
                newEdges[n + 1] = AxEdge { m0, m2, 0, 0, 0 };
                newEdges[n + 2] = AxEdge { m0, m1, 0, 0, 0 };
                newFaces[newFaceCount++] = AxFace { n, n + 1, n + 2, code + (3 << shift) };
                newFaces[newFaceCount++] = AxFace { e0.child0, n + 1, e2.child0, code };
                newFaces[newFaceCount++] = AxFace { e0.child1, e1.child0, n + 2, code + (1 << shift) };
                newFaces[newFaceCount++] = AxFace { n, e1.child1, e2.child1, code + (2 << shift) };
            }
            n += 3;
        }
        edgeCount = n;
        faceCount = newFaceCount;
        std::swap(edges, newEdges);
        std::swap(faces, newFaces);
    }

    // These three ends are distinct corners in both face forms: edges (1,0), (0,5), (1,5) give 1,
    // 0, 5 and edges (5,4), (0,5), (0,4) give 5, 0, 4.
    for (int f = 0; f < faceCount; ++f) {
        const AxFace& face = faces[f];
        surax[face.code][0] = edges[face.e0].first;
        surax[face.code][1] = edges[face.e1].first;
        surax[face.code][2] = edges[face.e2].second;
    }

    // Normalised only now, so the second pass halves flat edges: (1, 0, 0) and (0.5, 0.5, 0) give
    // (0.75, 0.25, 0). Normalising between the passes would turn the directions. The length cannot
    // be 0, as the absolute coordinates of each point add up to 1.
    for (int i = 0; i < 66; ++i) {
        const float x = vert[i][0];
        const float y = vert[i][1];
        const float z = vert[i][2];
        const float len = std::sqrt(x * x + y * y + z * z);
        axtable[i][0] = x / len;
        axtable[i][1] = y / len;
        axtable[i][2] = z / len;
    }
}

namespace {

// The floats of the record from byte `from` up to byte `to`, all finite.
bool finiteFloats(const fixcoef* record, size_t from, size_t to)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
    for (size_t at = from; at + sizeof(float) <= to; at += sizeof(float)) {
        float value;
        // The record is packed to 2 bytes, so a float in it may be unaligned; copying the bytes
        // avoids a misaligned read.
        std::memcpy(&value, bytes + at, sizeof value);
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

bool keycoef_usable(const fixcoef* record)
{
    if (record == nullptr)
        return false;
    // The ranges must stop short of the integer fields: a window value of -1, the default, has the
    // bits of a NaN and would fail the record.
    const bool finite = finiteFloats(record, offsetof(fixcoef, center_r), offsetof(fixcoef, flag))
        && finiteFloats(record, offsetof(fixcoef, l_in), offsetof(fixcoef, a_in))
        && finiteFloats(record, offsetof(fixcoef, huefg), offsetof(fixcoef, g1xs))
        && finiteFloats(record, offsetof(fixcoef, rt_base), offsetof(fixcoef, grain_level))
        && finiteFloats(record, offsetof(fixcoef, grain_tolerance), offsetof(fixcoef, mask_shapes));
    if (!finite)
        return false;
    // Must follow the finite test, since a NaN compares unequal to everything and would pass here.
    if ((record->flag & kKeyFlagRT) && (record->rt_key == record->rt_base || record->rt_col == record->rt_base))
        return false;
    return true;
}

void init_KEYp(fixcoef* record)
{
    record->center_r = 0;
    record->center_g = 0;
    record->center_b = 0;
    record->flag = 0;
    record->FGdefocuslevel = 0;
    record->BGdefocuslevel = 5;
    record->trans.r = 0;
    record->trans.g = 0;
    record->trans.b = 0;
    for (int i = 0; i < 66; ++i) {
        record->l_in[i] = 0;
        record->l_mid[i] = 0;
        record->l_out[i] = 0;
    }
    // The shell radii are cleared first, so what the keyer objects write to them stays; the fields
    // set below keep these values whatever the objects wrote.
    shared_keyRtPlus()->initialize(record);
    shared_keyRt()->initialize(record);
    record->mask_shapes = 0;
    record->mask_shapes2 = 0;
    record->pass_keyer = 0;
    record->grain_level = 0;
    record->grain_tolerance = 0;
    record->simrender_a = 12;
    record->simrender_b = 2550;
}

void initialize_data(fixcoef* record)
{
    init_KEYp(record);
    // The g1 and f1 windows shrink to the single point -1, while g2 runs from -1 to 999999.
    record->g1xs = record->g1ys = record->g1xe = record->g1ye = -1;
    record->g2xs = record->g2ys = -1;
    record->g2xe = record->g2ye = 999999;
    record->f1xs = record->f1ys = record->f1xe = record->f1ye = -1;

    record->huefg = 0;
    record->lumfg = 1;
    record->satfg = 1;
    record->redpedfg = record->grnpedfg = record->blupedfg = 0;
    record->redvalfg = record->grnvalfg = record->bluvalfg = 1;
    record->redgamfg = record->grngamfg = record->blugamfg = 1;
    record->huebg = 0;
    record->lumbg = 1;
    record->satbg = 1;
    record->redpedbg = record->grnpedbg = record->blupedbg = 0;
    record->redvalbg = record->grnvalbg = record->bluvalbg = 1;
    record->redgambg = record->grngambg = record->blugambg = 1;
}
