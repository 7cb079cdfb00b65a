// File transfer through the real serial code against the instrument-server
// emulator on a pseudo-terminal. Reports the throughput and the program's
// own CPU time per chunk (the calling thread only; the emulator runs on a
// thread of its own), beside the wire time of one chunk at 115200 baud.

#include "core/Commun.h"
#include "core/Maux.h"
#include "support/EmuLink.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace {

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One chunk of the default size on the wire at 115200 baud: payload,
// trailer and end code, 10 bits a byte (escaping and the acknowledgement
// ignored, so the real figure is larger).
double WireMsPerChunk() {
    return (1018.0 + 6 + 2) * 10.0 / 115200.0 * 1000.0;
}

std::string Payload(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 31 + 7);
    return s;
}

void Report(benchmark::State& state, double cpu, int64_t chunks, int64_t bytes) {
    state.SetBytesProcessed(bytes);
    state.counters["cpu_us_per_chunk"] = cpu * 1e6 / static_cast<double>(chunks);
    state.counters["wire_us_per_chunk_115200"] = WireMsPerChunk() * 1000.0;
}

void BM_Upload(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    EmuLink link;
    ChunkSize = 1018;
    SendChunkSize(ChunkSize);
    const std::string local = link.Home().WriteFile("bench.bin", Payload(size));
    double cpu = 0;
    int64_t chunks = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        const int32_t r = UploadFile(local, "C:\\SRV\\BENCH.BIN");
        cpu += ThreadCpuSeconds() - c0;
        if (r != 0) {
            state.SkipWithError("upload failed");
            break;
        }
        chunks += static_cast<int64_t>((size + ChunkSize - 1) / ChunkSize);
    }
    Report(state, cpu, chunks, static_cast<int64_t>(state.iterations() * size));
}

void BM_Download(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    EmuLink link;
    ChunkSize = 1018;
    SendChunkSize(ChunkSize);
    const std::string p = Payload(size);
    link.Emu().PutFile("C:\\SRV\\BENCH.BIN", {TEmuBytes(p.begin(), p.end()), 0x3E6570F0, 0x20});
    double cpu = 0;
    int64_t chunks = 0;
    for (auto _ : state) {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        TFileInfoBlock info;
        const double c0 = ThreadCpuSeconds();
        int32_t r = SendTextCommand(Cmd::OpenFile, "C:\\SRV\\BENCH.BIN");
        if (r == 0)
            r = ReceiveFile(buf, info);
        cpu += ThreadCpuSeconds() - c0;
        if (r != 0) {
            state.SkipWithError("download failed");
            break;
        }
        chunks += static_cast<int64_t>((size + ChunkSize - 1) / ChunkSize);
    }
    Report(state, cpu, chunks, static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_Upload)->Arg(64 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download)->Arg(64 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
