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
} // namespace

void multiplyAccumulate (float* resultRe, float* resultIm,
                         const float* aRe, const float* aIm,
                         const float* bRe, const float* bIm, int length) noexcept
{
    const int vectorLength = length & ~3;
    int i = 0;

    for (; i < vectorLength; i += 4)
    {
        const __m128 ar = _mm_load_ps (aRe + i), ai = _mm_load_ps (aIm + i);
        const __m128 br = _mm_load_ps (bRe + i), bi = _mm_load_ps (bIm + i);
        const __m128 re = _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi));
        const __m128 im = _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br));
        _mm_store_ps (resultRe + i, _mm_add_ps (_mm_load_ps (resultRe + i), re));
        _mm_store_ps (resultIm + i, _mm_add_ps (_mm_load_ps (resultIm + i), im));
    }

    for (; i < length; ++i)
    {
        resultRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        resultIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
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
    inputBuffer.setSize (blockSize);

    current = 0;
    inputFill = 0;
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

        std::copy (inputBuffer.data, inputBuffer.data + blockSize, fftBuffer.data);
        std::fill (fftBuffer.data + blockSize, fftBuffer.data + segSize, 0.0f);
        auto& newest = *segments.getUnchecked (current);
        fft.forward (fftBuffer.data, newest.re.data, newest.im.data);

        // The older blocks' products cannot change within a block: sum them once, at its start.
        if (inputFill == 0)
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

        conv.re.copyFrom (preMultiplied.re);
        conv.im.copyFrom (preMultiplied.im);
        const auto& first = *segmentsIR.getUnchecked (0);
        multiplyAccumulate (conv.re.data, conv.im.data, first.re.data, first.im.data,
                            newest.re.data, newest.im.data, complexSize);

        fft.inverse (fftBuffer.data, conv.re.data, conv.im.data);
        sumBuffers (output + done, fftBuffer.data + inputFill, overlap.data + inputFill, chunk);

        inputFill += chunk;

        if (inputFill == blockSize)
        {
            std::fill (inputBuffer.data, inputBuffer.data + blockSize, 0.0f);
            inputFill = 0;
            std::copy (fftBuffer.data + blockSize, fftBuffer.data + segSize, overlap.data);
            current = (current == 0 ? segCount : current) - 1;
        }

        done += chunk;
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
    conv.clear();
    overlap.clear();
    inputBuffer.clear();
}

} // namespace BrovantineVornic
