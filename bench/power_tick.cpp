// One second's work of prevent sleep: the tick's assertion made and given back, on the X
// server's saver (a checked round trip) and through the chain the program uses. Runs inside
// scripts/x11-session.sh.

#include "platform/PowerAssertions.h"
#include "platform/x11/X11ScreenSaver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void tick(benchmark::State& state, platform::PowerAssertions& assertions) {
    for (auto _ : state) {
        auto id = assertions.createAssertion("NoDisplaySleepAssertion", 255, "Prevent Sleep");
        if (!id) {
            state.SkipWithError("no X server");
            return;
        }
        assertions.releaseAssertion(*id);
    }
}

void BM_X11SaverTick(benchmark::State& state) {
    platform::x11::X11ScreenSaver saver;
    tick(state, saver);
}
BENCHMARK(BM_X11SaverTick);

void BM_ChainTick(benchmark::State& state) {
    platform::PowerAssertionChain chain({std::make_shared<platform::x11::X11ScreenSaver>()});
    tick(state, chain);
}
BENCHMARK(BM_ChainTick);

} // namespace

BENCHMARK_MAIN();
