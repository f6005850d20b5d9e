// Encode and decode throughput for the largest body (a calibration table, 944 bytes).
#include "link/frame_codec.h"
#include "link/frame_decoder.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray largestBody()
{
    QByteArray body(944, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 31); // includes the marker bytes, so stuffing is exercised
    return body;
}

void encodeLargest(benchmark::State &state)
{
    const QByteArray body = largestBody();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildFrame(0x88, body.constData()));
    state.SetBytesProcessed(state.iterations() * body.size());
}

void decodeLargest(benchmark::State &state)
{
    const QByteArray frame = buildFrame(0x88, largestBody().constData());
    FrameDecoder decoder;
    for (auto _ : state) {
        for (char c : frame)
            decoder.decodeByte(quint8(c));
        if (!decoder.delivery().ready)
            state.SkipWithError("frame not delivered");
        decoder.delivery().ready = false;
    }
    state.SetBytesProcessed(state.iterations() * 944);
}

} // namespace

BENCHMARK(encodeLargest);
BENCHMARK(decodeLargest);
BENCHMARK_MAIN();
