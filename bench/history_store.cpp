// What recording one copy costs the clipboard history's store: the new text goes first, the
// history is encoded and set in the preferences store, which writes lazily (the write itself is
// not part of the figure: it comes at most once per gathering time).
//   bench_history_store [--benchmark_... options]
// Arguments: the size of each of the 20 texts in the history, in bytes.
#include "clipboard/DVClipboard.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/testing/ManualTimers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

void RecordOneCopy(benchmark::State& state) {
    char folder[] = "/tmp/tolvane-bench-history-XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    const std::string path = std::string(folder) + "/store.plist";
    auto queue = std::make_shared<platform::testing::ManualMainQueue>();
    {
        auto p = std::make_shared<platform::Platform>();
        p->defaults = std::make_shared<platform::UserDefaults>(path);
        p->defaults->writeLazily(queue, 5.0);
        p->defaults->gatherLonger({"ClipboardContent"}, 15.0);
        platform::Platform::install(p);
        DVClipboard model;
        model.isClipboardEnabled = true;
        const auto size = static_cast<std::size_t>(state.range(0));
        // Text as people copy it: mostly ASCII with an accented letter now and then.
        std::string text;
        while (text.size() < size)
            text += "Copied text, caf\xC3\xA9 line. ";
        text.resize(size);
        for (int i = 0; i < 20; ++i)
            model.addClipboardItem(std::to_string(i) + text);
        int n = 20;
        for (auto _ : state)
            model.addClipboardItem(std::to_string(n++) + text);
        state.SetBytesProcessed(state.iterations() * 20 * static_cast<std::int64_t>(size));
        platform::Platform::install(std::make_shared<platform::Platform>());
    }
    queue->pending.clear();
    ::unlink(path.c_str());
    ::rmdir(folder);
}
BENCHMARK(RecordOneCopy)
    ->Arg(30)
    ->Arg(4 << 10)
    ->Arg(256 << 10)
    ->Arg(1600 << 10)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
