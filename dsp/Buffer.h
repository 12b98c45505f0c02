#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

namespace BrovantineVornic
{

/** A resizable array of samples aligned to 16 bytes, so that the vector kernels' loads from index
    0 on never straddle a 16-byte boundary.

    The buffer owns its storage. setSize() and clear() allocate or free and belong off the audio
    thread; copyFrom() and swap() never allocate. The fields are public for reading; change them
    only through the member functions (except `enabled`, which is the owner's own flag).
*/
template <typename SampleType>
class Buffer
{
public:
    Buffer() = default;
    virtual ~Buffer() { release(); }

    Buffer (const Buffer&) = delete;
    Buffer& operator= (const Buffer&) = delete;

    /** Makes the buffer hold numSamples zeroed samples. Reallocates only when the size changes,
        so calling it with the current size just zeroes the samples. */
    void setSize (int numSamples)
    {
        numSamples = std::max (numSamples, 0);

        if (numSamples != size)
        {
            release();

            if (numSamples > 0)
                data = static_cast<SampleType*> (::operator new[](sizeof (SampleType) * (size_t) numSamples,
                                                                  std::align_val_t { alignment }));
            size = numSamples;
        }

        std::fill (data, data + size, SampleType {});
    }

    /** Frees the storage; `enabled` is left as it is. */
    void clear() { release(); }

    /** Copies this buffer's size in samples from other (callers use buffers of equal size); never
        reads past the end of a shorter other. */
    void copyFrom (const Buffer& other) noexcept
    {
        if (&other != this)
            std::copy (other.data, other.data + std::min (size, other.size), data);
    }

    /** Exchanges the storage with other; each buffer keeps its own `enabled` flag. */
    void swap (Buffer& other) noexcept
    {
        std::swap (data, other.data);
        std::swap (size, other.size);
    }

    static constexpr std::size_t alignment = 16;

    SampleType* data = nullptr;
    int size = 0;
    bool enabled = false; // the owner's flag: none of the buffer's operations change it

private:
    void release() noexcept
    {
        if (data != nullptr)
            ::operator delete[](data, std::align_val_t { alignment });

        data = nullptr;
        size = 0;
    }
};

/** One spectrum of `size` bins, held as separate real and imaginary arrays. */
class SplitComplexBuffer
{
public:
    SplitComplexBuffer() = default;

    /** Allocating: sizes (or re-zeroes) both halves to numBins. */
    void setSize (int numBins)
    {
        re.setSize (numBins);
        im.setSize (numBins);
        size = re.size;
    }

    /** Frees both halves. */
    void clear()
    {
        re.clear();
        im.clear();
        size = 0;
    }

    int size = 0;
    Buffer<float> re;
    Buffer<float> im;
};

} // namespace BrovantineVornic
