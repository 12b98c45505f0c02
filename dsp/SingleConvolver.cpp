#include "dsp/SingleConvolver.h"

#include <algorithm>
#include <xmmintrin.h>

namespace BrovantineVornic
{
namespace
{
struct SpectrumProduct
{
    const float *aRe, *aIm, *bRe, *bIm;
};

constexpr int productsPerPass = 4;

/** result += the sum of productsPerPass partitions' products, in one pass over the bins. Every bin
    goes through the same additions in the same order as one multiplyAccumulate per product; the
    sum just stays in registers in between, which saves the result's loads and stores. (More
    products per pass run out of registers for the pointers.) */
void multiplyAccumulateGroup (float* resultRe, float* resultIm, const SpectrumProduct* products, int length) noexcept
{
    const int vectorLength = length & ~3;
    int i = 0;

    for (; i < vectorLength; i += 4)
    {
        __m128 sumRe = _mm_load_ps (resultRe + i), sumIm = _mm_load_ps (resultIm + i);

        for (int p = 0; p < productsPerPass; ++p)
        {
            const auto& product = products[p];
            const __m128 ar = _mm_load_ps (product.aRe + i), ai = _mm_load_ps (product.aIm + i);
            const __m128 br = _mm_load_ps (product.bRe + i), bi = _mm_load_ps (product.bIm + i);
            sumRe = _mm_add_ps (sumRe, _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi)));
            sumIm = _mm_add_ps (sumIm, _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br)));
        }

        _mm_store_ps (resultRe + i, sumRe);
        _mm_store_ps (resultIm + i, sumIm);
    }

    for (; i < length; ++i)
    {
        for (int p = 0; p < productsPerPass; ++p)
        {
            const auto& product = products[p];
            resultRe[i] += product.aRe[i] * product.bRe[i] - product.aIm[i] * product.bIm[i];
            resultIm[i] += product.aRe[i] * product.bIm[i] + product.aIm[i] * product.bRe[i];
        }
    }
}

/** One input spectrum x and the two impulse partitions it meets in two sums. */
struct SharedProduct
{
    const float *xRe, *xIm, *firstRe, *firstIm, *secondRe, *secondIm;
};

/** first += sum of firstPart x x, second += sum of secondPart x x over the products, in one pass:
    each x is read once for both. Every bin of each sum goes through the same additions in the same
    order as one multiplyAccumulate per product. */
template <int numProducts>
void multiplyAccumulateShared (float* firstRe, float* firstIm, float* secondRe, float* secondIm,
                               const SharedProduct* products, int length) noexcept
{
    const int vectorLength = length & ~3;
    int i = 0;

    for (; i < vectorLength; i += 4)
    {
        __m128 sum1Re = _mm_load_ps (firstRe + i), sum1Im = _mm_load_ps (firstIm + i);
        __m128 sum2Re = _mm_load_ps (secondRe + i), sum2Im = _mm_load_ps (secondIm + i);

        for (int p = 0; p < numProducts; ++p)
        {
            const auto& product = products[p];
            const __m128 xr = _mm_load_ps (product.xRe + i), xi = _mm_load_ps (product.xIm + i);
            const __m128 ar = _mm_load_ps (product.firstRe + i), ai = _mm_load_ps (product.firstIm + i);
            sum1Re = _mm_add_ps (sum1Re, _mm_sub_ps (_mm_mul_ps (ar, xr), _mm_mul_ps (ai, xi)));
            sum1Im = _mm_add_ps (sum1Im, _mm_add_ps (_mm_mul_ps (ar, xi), _mm_mul_ps (ai, xr)));
            const __m128 br = _mm_load_ps (product.secondRe + i), bi = _mm_load_ps (product.secondIm + i);
            sum2Re = _mm_add_ps (sum2Re, _mm_sub_ps (_mm_mul_ps (br, xr), _mm_mul_ps (bi, xi)));
            sum2Im = _mm_add_ps (sum2Im, _mm_add_ps (_mm_mul_ps (br, xi), _mm_mul_ps (bi, xr)));
        }

        _mm_store_ps (firstRe + i, sum1Re);
        _mm_store_ps (firstIm + i, sum1Im);
        _mm_store_ps (secondRe + i, sum2Re);
        _mm_store_ps (secondIm + i, sum2Im);
    }

    for (; i < length; ++i)
    {
        for (int p = 0; p < numProducts; ++p)
        {
            const auto& product = products[p];
            const float xr = product.xRe[i], xi = product.xIm[i];
            firstRe[i] += product.firstRe[i] * xr - product.firstIm[i] * xi;
            firstIm[i] += product.firstRe[i] * xi + product.firstIm[i] * xr;
            secondRe[i] += product.secondRe[i] * xr - product.secondIm[i] * xi;
            secondIm[i] += product.secondRe[i] * xi + product.secondIm[i] * xr;
        }
    }
}

/** result = sum + a x b, with aligned 4-wide vectors and a scalar remainder; result may be sum
    (that is multiplyAccumulate), else it is the copy of sum and a multiplyAccumulate in one pass. */
void addProduct (float* resultRe, float* resultIm, const float* sumRe, const float* sumIm,
                 const float* aRe, const float* aIm, const float* bRe, const float* bIm, int length) noexcept
{
    const int vectorLength = length & ~3;
    int i = 0;

    for (; i < vectorLength; i += 4)
    {
        const __m128 ar = _mm_load_ps (aRe + i), ai = _mm_load_ps (aIm + i);
        const __m128 br = _mm_load_ps (bRe + i), bi = _mm_load_ps (bIm + i);
        const __m128 re = _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi));
        const __m128 im = _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br));
        _mm_store_ps (resultRe + i, _mm_add_ps (_mm_load_ps (sumRe + i), re));
        _mm_store_ps (resultIm + i, _mm_add_ps (_mm_load_ps (sumIm + i), im));
    }

    for (; i < length; ++i)
    {
        resultRe[i] = sumRe[i] + (aRe[i] * bRe[i] - aIm[i] * bIm[i]);
        resultIm[i] = sumIm[i] + (aRe[i] * bIm[i] + aIm[i] * bRe[i]);
    }
}
} // namespace

void multiplyAccumulate (float* resultRe, float* resultIm,
                         const float* aRe, const float* aIm,
                         const float* bRe, const float* bIm, int length) noexcept
{
    addProduct (resultRe, resultIm, resultRe, resultIm, aRe, aIm, bRe, bIm, length);
}

void sumBuffers (float* result, const float* a, const float* b, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        result[i] = a[i] + b[i];
}

bool SingleConvolver::setup (int newBlockSize, const float* ir, int irLength)
{
    blockSize = newBlockSize;
    segSize = 2 * newBlockSize;
    segCount = irLength > 0 ? (irLength + newBlockSize - 1) / newBlockSize : 0;
    complexSize = newBlockSize + 1;

    fft.prepare ((unsigned) segSize);
    fftBuffer.setSize (segSize);

    for (int i = 0; i < segCount; ++i)
        segments.add (new SplitComplexBuffer())->setSize (complexSize);

    for (int i = 0; i < segCount; ++i)
    {
        const int offset = i * blockSize;
        const int partLength = std::min (irLength - offset, blockSize);
        std::copy (ir + offset, ir + offset + partLength, fftBuffer.data);
        std::fill (fftBuffer.data + partLength, fftBuffer.data + segSize, 0.0f);

        auto* spectrum = segmentsIR.add (new SplitComplexBuffer());
        spectrum->setSize (complexSize);
        fft.forward (fftBuffer.data, spectrum->re.data, spectrum->im.data);
    }

    preMultiplied.setSize (complexSize);
    conv.setSize (complexSize);
    overlap.setSize (blockSize);
    inputBuffer.setSize (segSize);   // the block, then the transform's zero padding, never written

    current = 0;
    inputFill = 0;
    preMultipliedAhead = false;
    ready = true;
    return true;
}

void SingleConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (! ready || segCount == 0)
        return;

    for (int done = 0; done < numSamples;)
    {
        const int chunk = std::min (numSamples - done, blockSize - inputFill);
        std::copy (input + done, input + done + chunk, inputBuffer.data + inputFill);

        auto& newest = *segments.getUnchecked (current);
        fft.forward (inputBuffer.data, newest.re.data, newest.im.data);

        convolveNewest (newest, output + done, chunk);
        done += chunk;
    }
}

void SingleConvolver::processSharingInput (const SingleConvolver& twin, const float* input, float* output, int numSamples) noexcept
{
    if (! ready || segCount == 0 || numSamples <= 0)
        return;

    jassert (twin.ready && twin.segCount > 0 && twin.blockSize == blockSize && numSamples <= blockSize - inputFill
             && (twin.inputFill == 0 ? blockSize : twin.inputFill) == inputFill + numSamples);

    std::copy (input, input + numSamples, inputBuffer.data + inputFill);

    // A twin that has just completed its block has already stepped its ring past it.
    const int twinSlot = twin.inputFill == 0 ? (twin.current + 1 == twin.segCount ? 0 : twin.current + 1) : twin.current;
    const auto& spectrum = *twin.segments.getUnchecked (twinSlot);
    auto& newest = *segments.getUnchecked (current);
    std::copy (spectrum.re.data, spectrum.re.data + complexSize, newest.re.data);
    std::copy (spectrum.im.data, spectrum.im.data + complexSize, newest.im.data);

    convolveNewest (newest, output, numSamples);
}

void SingleConvolver::processBlockFrom (SingleConvolver& source, float* output) noexcept
{
    if (! ready || segCount == 0 || ! source.ready || source.segCount == 0)
        return;

    jassert (inputFill == 0 && source.inputFill == 0 && source.blockSize == blockSize && segCount <= source.segCount);

    // Ring position m: the block m blocks older than the one just completed (m = 0).
    const int ringSize = source.segCount;
    const auto older = [&source, ringSize] (int m) -> const SplitComplexBuffer&
    {
        const int slot = source.current + 1 + m;
        return *source.segments.getUnchecked (slot < ringSize ? slot : slot - ringSize);
    };

    // source's next block pairs its partition m + 1 with position m (m < ringSize - 1); this block
    // pairs partition m with position m (0 < m < segCount). Each sum still runs in rising m.
    float* const nextRe = source.preMultiplied.re.data;
    float* const nextIm = source.preMultiplied.im.data;
    float* const ownRe = preMultiplied.re.data;
    float* const ownIm = preMultiplied.im.data;
    std::fill (nextRe, nextRe + complexSize, 0.0f);
    std::fill (nextIm, nextIm + complexSize, 0.0f);
    std::fill (ownRe, ownRe + complexSize, 0.0f);
    std::fill (ownIm, ownIm + complexSize, 0.0f);

    const auto accumulateNext = [&] (int m)
    {
        const auto& part = *source.segmentsIR.getUnchecked (m + 1);
        multiplyAccumulate (nextRe, nextIm, part.re.data, part.im.data, older (m).re.data, older (m).im.data, complexSize);
    };
    const auto accumulateOwn = [&] (int m)
    {
        const auto& part = *segmentsIR.getUnchecked (m);
        multiplyAccumulate (ownRe, ownIm, part.re.data, part.im.data, older (m).re.data, older (m).im.data, complexSize);
    };
    const auto sharedAt = [&] (int m) -> SharedProduct
    {
        const auto& spectrum = older (m);
        const auto& first = *source.segmentsIR.getUnchecked (m + 1);
        const auto& second = *segmentsIR.getUnchecked (m);
        return { spectrum.re.data, spectrum.im.data, first.re.data, first.im.data, second.re.data, second.im.data };
    };

    if (ringSize > 1)
        accumulateNext (0);

    const int lastShared = std::min (ringSize - 2, segCount - 1);
    int m = 1;

    for (; m + 1 <= lastShared; m += 2)
    {
        const SharedProduct pair[2] = { sharedAt (m), sharedAt (m + 1) };
        multiplyAccumulateShared<2> (nextRe, nextIm, ownRe, ownIm, pair, complexSize);
    }

    for (; m <= lastShared; ++m)
    {
        const SharedProduct single[1] = { sharedAt (m) };
        multiplyAccumulateShared<1> (nextRe, nextIm, ownRe, ownIm, single, complexSize);
    }

    for (int rest = m; rest <= ringSize - 2; ++rest)
        accumulateNext (rest);

    for (int rest = m; rest <= segCount - 1; ++rest)
        accumulateOwn (rest);

    source.preMultipliedAhead = true;
    preMultipliedAhead = true;
    convolveNewest (older (0), output, blockSize);
}

void SingleConvolver::convolveNewest (const SplitComplexBuffer& newest, float* output, int chunk) noexcept
{
    // The older blocks' products cannot change within a block: sum them once, at its start (unless
    // processBlockFrom() has formed the sum already).
    if (inputFill == 0 && preMultipliedAhead)
    {
        preMultipliedAhead = false;
    }
    else if (inputFill == 0)
    {
        std::fill (preMultiplied.re.data, preMultiplied.re.data + complexSize, 0.0f);
        std::fill (preMultiplied.im.data, preMultiplied.im.data + complexSize, 0.0f);

        SpectrumProduct products[productsPerPass];
        int numProducts = 0;

        for (int i = 1, slot = current + 1; i < segCount; ++i, ++slot)
        {
            const auto& older = *segments.getUnchecked (slot < segCount ? slot : slot - segCount);
            const auto& part = *segmentsIR.getUnchecked (i);
            products[numProducts++] = { part.re.data, part.im.data, older.re.data, older.im.data };

            if (numProducts == productsPerPass)
            {
                multiplyAccumulateGroup (preMultiplied.re.data, preMultiplied.im.data, products, complexSize);
                numProducts = 0;
            }
        }

        for (int p = 0; p < numProducts; ++p)
            multiplyAccumulate (preMultiplied.re.data, preMultiplied.im.data, products[p].aRe, products[p].aIm,
                                products[p].bRe, products[p].bIm, complexSize);
    }

    const auto& first = *segmentsIR.getUnchecked (0);
    addProduct (conv.re.data, conv.im.data, preMultiplied.re.data, preMultiplied.im.data,
                first.re.data, first.im.data, newest.re.data, newest.im.data, complexSize);

    fft.inverse (fftBuffer.data, conv.re.data, conv.im.data);
    sumBuffers (output, fftBuffer.data + inputFill, overlap.data + inputFill, chunk);

    inputFill += chunk;

    if (inputFill == blockSize)
    {
        std::fill (inputBuffer.data, inputBuffer.data + blockSize, 0.0f);
        inputFill = 0;
        std::copy (fftBuffer.data + blockSize, fftBuffer.data + segSize, overlap.data);
        current = (current == 0 ? segCount : current) - 1;
    }
}

void SingleConvolver::reset()
{
    ready = false;
    blockSize = segSize = segCount = complexSize = current = inputFill = 0;
    segments.clear();
    segmentsIR.clear();
    fft.prepare (0);
    fftBuffer.clear();
    preMultiplied.clear();
    preMultipliedAhead = false;
    conv.clear();
    overlap.clear();
    inputBuffer.clear();
}

void SingleConvolver::clearHistory() noexcept
{
    const auto zero = [] (Buffer<float>& buffer) { std::fill (buffer.data, buffer.data + buffer.size, 0.0f); };

    for (auto* spectrum : segments)
    {
        zero (spectrum->re);
        zero (spectrum->im);
    }

    // With every older spectrum silent, a sum formed ahead for the next block is zero as well.
    zero (preMultiplied.re);
    zero (preMultiplied.im);
    zero (overlap);
    zero (inputBuffer);
}

} // namespace BrovantineVornic
