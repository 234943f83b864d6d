// AES-128-ECB and MD5 throughput of our code against OpenSSL's libcrypto on the
// same 1 MiB input. Each "Ratio" benchmark runs both alternately in one run;
// its counter "ours/openssl" is the time ratio. OpenSSL uses the processor's
// AES instructions where present; run with
// OPENSSL_ia32cap="~0x200000200000000" to compare with its portable code.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/crypto/KMD5.h"
#include "engine/crypto/KRijndael.h"

namespace {

// A whole number of 16-byte AES blocks (1,048,576 / 16 = 65,536), which ECB without padding
// requires.
constexpr size_t kBytes = 1 << 20;
const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Built once, on the first call, then shared by every benchmark. The bytes wrap modulo 256: index
// 2 gives 2 * 131 + 7 = 269, stored as 13.
const std::vector<uint8_t>& Input()
{
    static const std::vector<uint8_t> input = [] {
        std::vector<uint8_t> v(kBytes);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint8_t(i * 131 + 7);
        return v;
    }();
    return input;
}

struct OursAes {
    KRijndael cipher;
    std::vector<uint8_t> out = std::vector<uint8_t>(kBytes);
    // The key is set up here, outside Run, so repeated runs measure encryption alone.
    OursAes() { cipher.makeKey(kKey, nullptr, 16, 16); }
    void Run() { cipher.encrypt(Input().data(), out.data(), kBytes, KRijndael::ECB); }
};

struct OpenSslAes {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> out = std::vector<uint8_t>(kBytes);
    OpenSslAes()
    {
        EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
        // Without padding the ciphertext is exactly as long as the input, so it fits `out` and no
        // final call is needed.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
    }
    ~OpenSslAes() { EVP_CIPHER_CTX_free(ctx); }
    void Run()
    {
        int n = 0;
        // ECB carries nothing from one block to the next, so one context can serve every run
        // without a new init.
        EVP_EncryptUpdate(ctx, out.data(), &n, Input().data(), int(kBytes));
    }
};

struct OursMd5 {
    uint8_t digest[16];
    void Run()
    {
        // A new object per run, so each digest covers the input once.
        KMD5 md5;
        md5.update(Input().data(), kBytes);
        md5.final(digest);
    }
};

struct OpenSslMd5 {
    uint8_t digest[EVP_MAX_MD_SIZE];
    void Run()
    {
        unsigned int n = 0;
        EVP_Digest(Input().data(), kBytes, digest, &n, EVP_md5(), nullptr);
    }
};

template <class Impl>
void BM_Throughput(benchmark::State& state)
{
    Impl impl;
    for (auto _ : state) {
        impl.Run();
        benchmark::ClobberMemory();
    }
    // Widened before multiplying: 2,048 iterations of 1 MiB already exceed a 32-bit int.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

template <class Ours, class Reference>
void BM_Ratio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ours ours;
    Reference reference;
    Clock::duration oursTime{}, referenceTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours.Run();
        // Ends our interval and starts the reference's, so both sides run back to back in each
        // iteration.
        const auto t1 = Clock::now();
        reference.Run();
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        oursTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    // A ratio of summed times: 3 ms against 2 ms gives 1.5, so above 1 ours is slower. A zero
    // reference time reports 0 instead of dividing.
    state.counters["ours/openssl"] =
        referenceTime.count() > 0 ? double(oursTime.count()) / double(referenceTime.count()) : 0.0;
}

BENCHMARK_TEMPLATE(BM_Throughput, OursAes);
BENCHMARK_TEMPLATE(BM_Throughput, OpenSslAes);
BENCHMARK_TEMPLATE(BM_Ratio, OursAes, OpenSslAes);
BENCHMARK_TEMPLATE(BM_Throughput, OursMd5);
BENCHMARK_TEMPLATE(BM_Throughput, OpenSslMd5);
BENCHMARK_TEMPLATE(BM_Ratio, OursMd5, OpenSslMd5);

}  // namespace

BENCHMARK_MAIN();
