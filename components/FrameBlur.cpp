#include "FrameBlur.h"

#include "FrameImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VEXA_X86 1
#endif

namespace {

// A kernel with what the fast passes need: the weights from the centre
// outwards as doubles, and the result of a window of one repeated value.
struct BlurPlan {
    double radius = 0;
    int K = 0;
    double w[100] = {};
    uchar uniform[256] = {};
};

std::shared_ptr<const BlurPlan> makePlan(double radius)
{
    auto plan = std::make_shared<BlurPlan>();
    TBlurKernel kernel;
    BuildBlurKernel(kernel, radius, 255, 1);
    plan->radius = radius;
    plan->K = kernel.K;
    for (int j = 0; j <= kernel.K; ++j)
        plan->w[j] = double(kernel.weight(j));
    for (int v = 0; v < 256; ++v) {
        double sum = 0;
        for (int j = -kernel.K; j <= kernel.K; ++j)
            sum += v * double(kernel.weight(j));
        plan->uniform[v] = uchar(ClampRound(0, 255, sum));
    }
    return plan;
}

// Building a kernel costs 201 exponentials and its table 256 windows; a
// focus change reuses the same few radii.
std::shared_ptr<const BlurPlan> planFor(double radius)
{
    static std::mutex mutex;
    static std::shared_ptr<const BlurPlan> recent[4];
    static int next = 0;
    std::lock_guard lock(mutex);
    for (const auto& plan : recent) {
        if (plan && std::memcmp(&plan->radius, &radius, sizeof radius) == 0)
            return plan;
    }
    auto plan = makePlan(radius);
    recent[next] = plan;
    next = (next + 1) % 4;
    return plan;
}

// out[q] = trunc(w0 c[q] + sum over j of wj (c[q - j s] + c[q + j s])), at most 255.
// The pair sums are whole numbers up to 510, so their products stay exact.
using ConvolveFn = void (*)(const double* c, qsizetype s, int count, const double* w, int K, uchar* out);

inline uchar truncateSum(double sum)
{
    return sum >= 255 ? 255 : uchar(int(sum));
}

void convolveScalar(const double* c, qsizetype s, int count, const double* w, int K, uchar* out)
{
    for (int q = 0; q < count; ++q) {
        double sum = w[0] * c[q];
        for (int j = 1; j <= K; ++j)
            sum += w[j] * (c[q - j * s] + c[q + j * s]);
        out[q] = truncateSum(sum);
    }
}

#ifdef VEXA_X86
__attribute__((target("avx2,fma"))) void convolveAvx2(const double* c, qsizetype s, int count, const double* w, int K, uchar* out)
{
    int q = 0;
    const __m256i limit = _mm256_set1_epi32(255);
    for (; q + 8 <= count; q += 8) {
        const double* p = c + q;
        __m256d w0 = _mm256_set1_pd(w[0]);
        __m256d a0 = _mm256_mul_pd(w0, _mm256_loadu_pd(p));
        __m256d a1 = _mm256_mul_pd(w0, _mm256_loadu_pd(p + 4));
        for (int j = 1; j <= K; ++j) {
            const __m256d wj = _mm256_set1_pd(w[j]);
            const double* lo = p - j * s;
            const double* hi = p + j * s;
            a0 = _mm256_fmadd_pd(wj, _mm256_add_pd(_mm256_loadu_pd(lo), _mm256_loadu_pd(hi)), a0);
            a1 = _mm256_fmadd_pd(wj, _mm256_add_pd(_mm256_loadu_pd(lo + 4), _mm256_loadu_pd(hi + 4)), a1);
        }
        const __m128i i0 = _mm256_cvttpd_epi32(a0);
        const __m128i i1 = _mm256_cvttpd_epi32(a1);
        __m256i v = _mm256_min_epi32(_mm256_set_m128i(i1, i0), limit);
        const __m128i packed16 = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        const __m128i packed8 = _mm_packus_epi16(packed16, packed16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + q), packed8);
    }
    if (q < count)
        convolveScalar(c + q, s, count - q, w, K, out + q);
}

// GCC 12's headers build some vectors from an undefined value on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw,avx512vl"))) void convolveAvx512(const double* c, qsizetype s, int count, const double* w, int K, uchar* out)
{
    int q = 0;
    const __m512i limit = _mm512_set1_epi32(255);
    for (; q + 16 <= count; q += 16) {
        const double* p = c + q;
        __m512d w0 = _mm512_set1_pd(w[0]);
        __m512d a0 = _mm512_mul_pd(w0, _mm512_loadu_pd(p));
        __m512d a1 = _mm512_mul_pd(w0, _mm512_loadu_pd(p + 8));
        for (int j = 1; j <= K; ++j) {
            const __m512d wj = _mm512_set1_pd(w[j]);
            const double* lo = p - j * s;
            const double* hi = p + j * s;
            a0 = _mm512_fmadd_pd(wj, _mm512_add_pd(_mm512_loadu_pd(lo), _mm512_loadu_pd(hi)), a0);
            a1 = _mm512_fmadd_pd(wj, _mm512_add_pd(_mm512_loadu_pd(lo + 8), _mm512_loadu_pd(hi + 8)), a1);
        }
        const __m256i i0 = _mm512_cvttpd_epi32(a0);
        const __m256i i1 = _mm512_cvttpd_epi32(a1);
        const __m512i v = _mm512_min_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(i0), i1, 1), limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + q), _mm512_cvtepi32_epi8(v));
    }
    if (q < count)
        convolveAvx2(c + q, s, count - q, w, K, out + q);
}
#pragma GCC diagnostic pop
#endif

ConvolveFn pickConvolve()
{
#ifdef VEXA_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return convolveAvx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return convolveAvx2;
#endif
    return convolveScalar;
}

const ConvolveFn convolve = pickConvolve();

// Blurs `rows` lines of `pixels` pixels of C bytes each, along the line.
// Identical lines give identical lines; a window of one repeated pixel takes
// its result from the table.
void blurLines(const uchar* src, qsizetype srcStride, uchar* dst, qsizetype dstStride, int rows, int pixels, int C, const BlurPlan& plan)
{
    const int K = plan.K;
    const int n = pixels;
    std::vector<int> nextChange(n + 1);
    std::vector<double> padded;
    for (int r = 0; r < rows; ++r) {
        const uchar* in = src + r * srcStride;
        uchar* out = dst + r * dstStride;
        if (r > 0 && std::memcmp(in, in - srcStride, size_t(n) * C) == 0) {
            std::memcpy(out, out - dstStride, size_t(n) * C);
            continue;
        }
        // nextChange[i]: the first pixel after i that differs from its left neighbour.
        nextChange[n] = n;
        nextChange[n - 1] = n;
        if (C == 1) {
            for (int i = n - 2; i >= 0; --i)
                nextChange[i] = in[i + 1] != in[i] ? i + 1 : nextChange[i + 1];
        } else {
            for (int i = n - 2; i >= 0; --i)
                nextChange[i] = std::memcmp(in + (i + 1) * C, in + i * C, C) != 0 ? i + 1 : nextChange[i + 1];
        }
        int i = 0;
        while (i < n) {
            const int lo = std::max(0, i - K);
            const int hi = std::min(n - 1, i + K);
            if (nextChange[lo] > hi) {
                for (int c = 0; c < C; ++c)
                    out[i * C + c] = plan.uniform[in[lo * C + c]];
                ++i;
                continue;
            }
            // A run of windows that need the full sum.
            int end = i + 1;
            while (end < n && nextChange[std::max(0, end - K)] <= std::min(n - 1, end + K))
                ++end;
            const int first = i - K;
            const int count = end - i + 2 * K;
            padded.resize(size_t(count) * C);
            for (int k = 0; k < count; ++k) {
                const uchar* px = in + std::clamp(first + k, 0, n - 1) * C;
                for (int c = 0; c < C; ++c)
                    padded[size_t(k) * C + c] = px[c];
            }
            convolve(padded.data() + K * C, C, (end - i) * C, plan.w, K, out + i * C);
            i = end;
        }
    }
}

// Vertical pass: output rows side by side, in strips of columns so that the
// widened values of a strip stay in cache.
void blurColumns(const uchar* src, qsizetype srcStride, uchar* dst, qsizetype dstStride, int rows, int values, const BlurPlan& plan)
{
    const int K = plan.K;
    constexpr int Strip = 128;
    std::vector<int> nextChange(rows + 1);
    nextChange[rows] = rows;
    nextChange[rows - 1] = rows;
    for (int y = rows - 2; y >= 0; --y)
        nextChange[y] = std::memcmp(src + (y + 1) * srcStride, src + y * srcStride, values) != 0 ? y + 1 : nextChange[y + 1];
    std::vector<bool> uniform(rows);
    bool anyFull = false;
    for (int y = 0; y < rows; ++y) {
        const int lo = std::max(0, y - K);
        const int hi = std::min(rows - 1, y + K);
        uniform[y] = nextChange[lo] > hi;
        if (uniform[y]) {
            const uchar* in = src + lo * srcStride;
            uchar* out = dst + y * dstStride;
            for (int x = 0; x < values; ++x)
                out[x] = plan.uniform[in[x]];
        } else {
            anyFull = true;
        }
    }
    if (!anyFull)
        return;
    std::vector<double> padded(size_t(rows + 2 * K) * Strip);
    for (int x0 = 0; x0 < values; x0 += Strip) {
        const int width = std::min(Strip, values - x0);
        for (int k = 0; k < rows + 2 * K; ++k) {
            const uchar* in = src + std::clamp(k - K, 0, rows - 1) * srcStride + x0;
            double* row = padded.data() + size_t(k) * Strip;
            for (int x = 0; x < width; ++x)
                row[x] = in[x];
        }
        for (int y = 0; y < rows; ++y) {
            if (!uniform[y])
                convolve(padded.data() + size_t(y + K) * Strip, Strip, width, plan.w, K, dst + y * dstStride + x0);
        }
    }
}

} // namespace

void BlurBgr888Fast(uchar* bits, int width, int height, qsizetype bytesPerLine, double radius)
{
    if (width <= 0 || height <= 0)
        return;
    const auto plan = planFor(radius);
    // A grey image sees the same arithmetic in all three channels: do one
    // and copy it.
    std::vector<uchar> plane(size_t(width) * height);
    bool grey = true;
    for (int y = 0; y < height && grey; ++y) {
        const uchar* p = bits + y * bytesPerLine;
        uchar* q = plane.data() + size_t(y) * width;
        uchar differ = 0;
        for (int x = 0; x < width; ++x) {
            q[x] = p[3 * x];
            differ |= uchar(p[3 * x] ^ p[3 * x + 1]) | uchar(p[3 * x] ^ p[3 * x + 2]);
        }
        grey = differ == 0;
    }
    if (grey) {
        std::vector<uchar> pass(size_t(width) * height);
        blurLines(plane.data(), width, pass.data(), width, height, width, 1, *plan);
        // Identical columns blur to identical columns: a frame's long sides
        // are one column repeated.
        std::vector<uchar> same(size_t(width), 1);
        same[0] = 0;
        for (int y = 0; y < height; ++y) {
            const uchar* row = pass.data() + size_t(y) * width;
            for (int x = 1; x < width; ++x)
                same[x] &= uchar(row[x] == row[x - 1]);
        }
        std::vector<int> source; // the pass column of each compact column
        for (int x = 0; x < width; ++x)
            if (!same[x])
                source.push_back(x);
        const int unique = int(source.size());
        if (unique * 4 < width * 3) {
            std::vector<uchar> compact(size_t(unique) * height);
            for (int y = 0; y < height; ++y) {
                const uchar* row = pass.data() + size_t(y) * width;
                uchar* c = compact.data() + size_t(y) * unique;
                for (int u = 0; u < unique; ++u)
                    c[u] = row[source[u]];
            }
            std::vector<uchar> blurred(compact.size());
            blurColumns(compact.data(), unique, blurred.data(), unique, height, unique, *plan);
            for (int y = 0; y < height; ++y) {
                uchar* p = bits + y * bytesPerLine;
                const uchar* c = blurred.data() + size_t(y) * unique;
                int u = -1;
                for (int x = 0; x < width; ++x) {
                    u += !same[x];
                    p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = c[u];
                }
            }
            return;
        }
        blurColumns(pass.data(), width, plane.data(), width, height, width, *plan);
        for (int y = 0; y < height; ++y) {
            uchar* p = bits + y * bytesPerLine;
            const uchar* q = plane.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = q[x];
        }
        return;
    }
    const qsizetype lineBytes = qsizetype(width) * 3;
    std::vector<uchar> pass(size_t(lineBytes) * height);
    blurLines(bits, bytesPerLine, pass.data(), lineBytes, height, width, 3, *plan);
    blurColumns(pass.data(), lineBytes, bits, bytesPerLine, height, int(lineBytes), *plan);
}
