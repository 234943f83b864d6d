/*
 * Decodes sound files by letting libsndfile call back into a VirtualFile. The create functions
 * wrap their source in a MemoryFile or ProcsFile and give it to a SndfileDecoder, whose open must
 * succeed before anything is read or sought. From then on the library's calls arrive at the vio
 * functions, which keep m_position in step and pass the work to the file.
 */
#include <sndfile.h>

#include <algorithm>
#include <vector>

#include "platform/audio/KAudioDecoder.h"

// libsndfile reads through a virtual file: either bytes in memory (read in
// place, never copied) or the caller's file procedures. Both keep their own
// position, since the procedures seek only to absolute offsets.

namespace {

// The vio functions alone move m_position. seekTo says whether an absolute offset can be reached,
// and readSome may return fewer bytes than asked.
class VirtualFile {
public:
    virtual ~VirtualFile() = default;
    virtual sf_count_t length() = 0;
    virtual bool seekTo(sf_count_t offset) = 0;
    virtual sf_count_t readSome(void* buffer, sf_count_t count) = 0;
    sf_count_t m_position = 0;
};

// The bytes are not owned, so they must outlive the decoder that reads them.
class MemoryFile : public VirtualFile {
public:
    MemoryFile(const void* data, std::uint64_t size) : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}
    sf_count_t length() override { return static_cast<sf_count_t>(m_size); }
    bool seekTo(sf_count_t offset) override { return offset >= 0 && static_cast<std::uint64_t>(offset) <= m_size; }
    sf_count_t readSome(void* buffer, sf_count_t count) override
    {
        const std::uint64_t at = static_cast<std::uint64_t>(m_position);
        // Testing for the end first keeps the unsigned subtraction from wrapping. At byte 90 of
        // 100, a request for 64 gives 10.
        const std::uint64_t n = at >= m_size ? 0 : std::min<std::uint64_t>(count, m_size - at);
        std::copy_n(m_data + at, n, static_cast<unsigned char*>(buffer));
        return static_cast<sf_count_t>(n);
    }

private:
    const unsigned char* m_data;
    std::uint64_t m_size;
};

class ProcsFile : public VirtualFile {
public:
    ProcsFile(const KAudioFileProcs& procs, void* user) : m_procs(procs), m_user(user)
    {
        // Asked once and kept, so later seeks from the end do not call the procedure again.
        m_length = static_cast<sf_count_t>(procs.length(user));
    }
    ~ProcsFile() override
    {
        if (m_owns)
            m_procs.close(m_user);
    }
    sf_count_t length() override { return m_length; }
    bool seekTo(sf_count_t offset) override { return offset >= 0 && m_procs.seek(offset, m_user); }
    sf_count_t readSome(void* buffer, sf_count_t count) override
    {
        sf_count_t total = 0;
        auto* out = static_cast<unsigned char*>(buffer);
        while (total < count) {
            // The read procedure takes a 32-bit count, so a large request is split: 3 GiB goes out
            // as three reads of 1 GiB.
            const auto chunk = static_cast<std::uint32_t>(std::min<sf_count_t>(count - total, 1 << 30));
            const std::uint32_t got = m_procs.read(out + total, chunk, m_user);
            // Zero ends the read. A count above the request cannot be true and would push the next
            // write past the buffer, so it ends the read as well.
            if (got == 0 || got > chunk)
                break;
            total += got;
        }
        return total;
    }
    // Stays false until the decoder has opened, so after a failure the caller still holds an open
    // `user`.
    bool m_owns = false;

private:
    KAudioFileProcs m_procs;
    void* m_user;
    sf_count_t m_length = 0;
};

sf_count_t vioLength(void* user)
{
    return static_cast<VirtualFile*>(user)->length();
}

// Turns each kind of seek into an absolute offset: from position 100, SEEK_CUR with -40 gives 60;
// in a file of 1000 bytes, SEEK_END with -128 gives 872. A refused seek returns -1 and leaves
// m_position alone.
sf_count_t vioSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<VirtualFile*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target = f->m_position + offset;
    else if (whence == SEEK_END)
        target = f->length() + offset;
    if (target < 0 || !f->seekTo(target))
        return -1;
    f->m_position = target;
    return target;
}

sf_count_t vioRead(void* buffer, sf_count_t count, void* user)
{
    auto* f = static_cast<VirtualFile*>(user);
    if (count <= 0)
        return 0;
    const sf_count_t n = f->readSome(buffer, count);
    // Advances by what was really read, so a short read keeps vioTell right.
    f->m_position += n;
    return n;
}

sf_count_t vioWrite(const void*, sf_count_t, void*)
{
    // The file is opened for reading only, so nothing is ever written.
    return 0;
}

sf_count_t vioTell(void* user)
{
    return static_cast<VirtualFile*>(user)->m_position;
}

class SndfileDecoder : public KAudioDecoder {
public:
    explicit SndfileDecoder(std::unique_ptr<VirtualFile> file) : m_file(std::move(file)) {}
    ~SndfileDecoder() override
    {
        // Runs before m_file is destroyed, while the library's pointer to it is still valid.
        if (m_sndfile)
            sf_close(m_sndfile);
    }

    bool open()
    {
        SF_VIRTUAL_IO io = {vioLength, vioSeek, vioRead, vioWrite, vioTell};
        // libsndfile wants the format field zeroed before it opens a file for reading.
        m_info = SF_INFO{};
        // The pointer passed is a VirtualFile*, the very type the vio functions cast back to from
        // void*.
        m_sndfile = sf_open_virtual(&io, SFM_READ, &m_info, m_file.get());
        if (!m_sndfile)
            return false;
        // Rates outside what a channel can play, and files without frames,
        // are refused here so the mixer never divides by them.
        if (m_info.channels < 1 || m_info.channels > 64 || m_info.samplerate < 100 || m_info.samplerate > 384000)
            return false;
        return true;
    }

    // Reports two for wider files, to match the frames that read writes.
    int channels() const override { return std::min(m_info.channels, 2); }
    int rate() const override { return m_info.samplerate; }
    std::int64_t lengthFrames() const override
    {
        // A length that is negative or 2^40 frames and above counts as unknown.
        return m_info.frames >= 0 && m_info.frames < (std::int64_t(1) << 40) ? m_info.frames : -1;
    }

    std::int64_t read(float* out, std::int64_t frames) override
    {
        if (m_info.channels <= 2) {
            const sf_count_t n = sf_readf_float(m_sndfile, out, frames);
            return n > 0 ? n : 0;
        }
        // More than two channels: keep the first two.
        m_wide.resize(static_cast<std::size_t>(frames) * m_info.channels);
        const sf_count_t n = sf_readf_float(m_sndfile, m_wide.data(), frames);
        // In a file of six channels, frame 10 takes samples 60 and 61. A failed read gives no
        // frames to copy.
        for (sf_count_t i = 0; i < n; ++i) {
            out[2 * i] = m_wide[i * m_info.channels];
            out[2 * i + 1] = m_wide[i * m_info.channels + 1];
        }
        return n > 0 ? n : 0;
    }

    bool seek(std::int64_t frame) override { return sf_seek(m_sndfile, frame, SEEK_SET) >= 0; }

    VirtualFile* file() { return m_file.get(); }

private:
    std::unique_ptr<VirtualFile> m_file;
    SNDFILE* m_sndfile = nullptr;
    SF_INFO m_info{};
    std::vector<float> m_wide;
};

}  // namespace

std::unique_ptr<KAudioDecoder> createSndfileDecoderFromMemory(const void* data, std::uint64_t size)
{
    if (!data || size == 0)
        return nullptr;
    auto decoder = std::make_unique<SndfileDecoder>(std::make_unique<MemoryFile>(data, size));
    if (!decoder->open())
        return nullptr;
    return decoder;
}

std::unique_ptr<KAudioDecoder> createSndfileDecoderFromProcs(const KAudioFileProcs& procs, void* user)
{
    if (!procs.close || !procs.length || !procs.read || !procs.seek)
        return nullptr;
    auto file = std::make_unique<ProcsFile>(procs, user);
    // Ownership of the file moves into the decoder on the next line, so this pointer is kept to
    // set m_owns once open has succeeded.
    ProcsFile* raw = file.get();
    auto decoder = std::make_unique<SndfileDecoder>(std::move(file));
    if (!decoder->open())
        return nullptr;
    raw->m_owns = true;
    return decoder;
}
