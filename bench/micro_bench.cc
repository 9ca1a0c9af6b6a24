// Micro-benchmarks of the filter's hot paths: whole-line reading through a
// text channel, the character-class count of the body (vector and plain
// paths), and the summary-table row builder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/char_classes.h"
#include "base/text_file.h"
#include "reports/report_row.h"

namespace msgsieve {
namespace {

std::uint64_t g_seed = 0x9E3779B97F4A7C15ULL;
unsigned char NextByte() {
  g_seed = g_seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<unsigned char>(g_seed >> 56);
}

// Bulletin text: lines of line_length characters (letters and blanks) ended
// by CR LF, size bytes in all.
std::string TextOf(std::size_t size, std::size_t line_length) {
  std::string s;
  s.reserve(size);
  while (s.size() < size) {
    for (std::size_t i = 0; i < line_length; ++i) {
      unsigned char c = NextByte();
      s += c < 40 ? ' ' : static_cast<char>('a' + c % 26);
    }
    s += "\r\n";
  }
  s.resize(size);
  return s;
}

// Random bytes of every value but 26.
std::string BinaryOf(std::size_t size) {
  std::string s;
  s.reserve(size);
  while (s.size() < size) {
    unsigned char c = NextByte();
    if (c != 26) s += static_cast<char>(c);
  }
  return s;
}

constexpr std::size_t kFileSize = 8 << 20;

// A scratch file of kFileSize bytes of text, removed when the program ends.
struct ScratchText {
  char path[4096];
  explicit ScratchText(std::size_t line_length) {
    const char* dir = std::getenv("TMPDIR");
    std::snprintf(path, sizeof path, "%s/msgsieve-bench-XXXXXX", dir && *dir ? dir : "/tmp");
    int fd = ::mkstemp(path);
    std::string text = TextOf(kFileSize, line_length);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      std::perror(path);
      std::exit(1);
    }
    ::close(fd);
  }
  ~ScratchText() { ::unlink(path); }
};

// ReadLine and AtEnd over a whole file into a target of capacity N, as the
// header scans and the report run read their files.
template <std::size_t N>
void ReadWholeFile(benchmark::State& state, const ScratchText& file) {
  static TextFile f;
  static BoundedString<N> line;
  Bind(f, file.path);
  std::int64_t lines = 0;
  for (auto _ : state) {
    if (OpenRead(f) != 0) state.SkipWithError("cannot open the scratch file");
    bool at_end = false;
    while (!at_end) {
      ReadLine(f, line);
      benchmark::DoNotOptimize(line.length);
      AtEnd(f, &at_end);
      ++lines;
    }
    Close(f);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileSize);
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

// Lines of 70 characters, the usual bulletin text.
void BM_ReadLine_Text(benchmark::State& state) {
  static const ScratchText file(70);
  ReadWholeFile<255>(state, file);
}
// Lines of 8 characters into fields of 20, as the held-mail log is read.
void BM_ReadLine_LogFields(benchmark::State& state) {
  static const ScratchText file(8);
  ReadWholeFile<20>(state, file);
}
// Lines of 2000 characters, each cut to 255 and the rest skipped.
void BM_ReadLine_LongLines(benchmark::State& state) {
  static const ScratchText file(2000);
  ReadWholeFile<255>(state, file);
}
BENCHMARK(BM_ReadLine_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLine_LogFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLine_LongLines)->Unit(benchmark::kMillisecond);

constexpr std::size_t kCountSize = 1 << 20;

template <void (*Count)(const unsigned char*, std::size_t, ClassCounts&)>
void CountOver(benchmark::State& state, const std::string& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  for (auto _ : state) {
    ClassCounts counts;
    Count(p, data.size(), counts);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_CountClasses_Text(benchmark::State& state) {
  static const std::string data = TextOf(kCountSize, 70);
  CountOver<CountClasses>(state, data);
}
void BM_CountClassesPlain_Text(benchmark::State& state) {
  static const std::string data = TextOf(kCountSize, 70);
  CountOver<CountClassesPlain>(state, data);
}
void BM_CountClasses_Binary(benchmark::State& state) {
  static const std::string data = BinaryOf(kCountSize);
  CountOver<CountClasses>(state, data);
}
void BM_CountClassesPlain_Binary(benchmark::State& state) {
  static const std::string data = BinaryOf(kCountSize);
  CountOver<CountClassesPlain>(state, data);
}
BENCHMARK(BM_CountClasses_Text);
BENCHMARK(BM_CountClassesPlain_Text);
BENCHMARK(BM_CountClasses_Binary);
BENCHMARK(BM_CountClassesPlain_Binary);

// The body pass's block scan with the marker search on, over read-buffer
// sized blocks, each holding back a marker's length as the pass does.
template <int kWidth>
void ScanOver(benchmark::State& state, const std::string& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const ScanWidth width = kWidth == 2 ? BestScanWidth() : ScanWidth::kNarrow;
  constexpr std::size_t kBlock = 64 * 1024;
  for (auto _ : state) {
    ClassCounts counts;
    for (std::size_t at = 0; at + kBlock <= data.size(); at += kBlock - 8) {
      const BlockScan b = kWidth == 0 ? ScanBlockPlain(p + at, kBlock, kBlock - 8, true, counts)
                                      : ScanBlock(p + at, kBlock, kBlock - 8, true, counts, width);
      benchmark::DoNotOptimize(b);
    }
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// 0: memchr and the table; 1: 16-byte vectors; 2: the widest this machine has.
template <int kWidth>
void BM_ScanBlock_Text(benchmark::State& state) {
  static const std::string data = TextOf(kCountSize, 70);
  ScanOver<kWidth>(state, data);
}
template <int kWidth>
void BM_ScanBlock_Binary(benchmark::State& state) {
  static const std::string data = BinaryOf(kCountSize);
  ScanOver<kWidth>(state, data);
}
BENCHMARK_TEMPLATE(BM_ScanBlock_Text, 0);
BENCHMARK_TEMPLATE(BM_ScanBlock_Text, 1);
BENCHMARK_TEMPLATE(BM_ScanBlock_Text, 2);
BENCHMARK_TEMPLATE(BM_ScanBlock_Binary, 0);
BENCHMARK_TEMPLATE(BM_ScanBlock_Binary, 1);
BENCHMARK_TEMPLATE(BM_ScanBlock_Binary, 2);

// One row of the held-mail report, fields as a log record gives them.
void BM_BuildRowText(benchmark::State& state) {
  ReportRow row;
  Assign(row.MailNr, "12345");
  Assign(row.Type, "B");
  Assign(row.Mark, " ");
  Assign(row.Size, "48213");
  Assign(row.To, "ALL");
  Assign(row.From, "QQ9ZZZ");
  Assign(row.Bid1, "12345_QQ9ZZZ");
  Assign(row.Bid2, "12352_QQ8YYY");
  Assign(row.Errors, "Garbage, Swap");
  for (auto _ : state) {
    RowText text = BuildRowText(row);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildRowText);

}  // namespace
}  // namespace msgsieve

BENCHMARK_MAIN();
