// Packing about 256 MiB of log files into one zip: the folder archiver beside
// the same entries written with libzip directly, and the archiver's peak
// resident memory for a 64 MiB and a 256 MiB folder (it must not grow with the
// folder, as every file is streamed from disk).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Common/Utilities/Zipper.h"
#include "bench/ResidentMemory.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MiB = 1024 * 1024;
// 64 MiB makes 16 files and 256 MiB makes 64, so each of the four folders gets 4 or 16.
constexpr std::uint64_t fileSize = 4 * MiB;

// Set by main to a fresh temporary folder. Logs and archives all lie beneath it, so a single
// remove_all clears them.
fs::path root;
// Keyed by the benchmark's argument, 64 or 256. A later repetition overwrites an earlier one, so
// main prints the last figure, not a mean.
std::map<std::int64_t, double> archiverSeconds;
std::map<std::int64_t, long> archiverPeakKiB;
double libzipSeconds = 0;
long baselineKiB = 0;

// Lines in the shape of the backend's log files, with varying fields.
void writeLogFile(const fs::path& path, unsigned long long seed) {
  static const char* const messages[] = {
      "Success getting 2 domains",
      "Sending request POST https://vx.example/core/getsystemstatus",
      "Got domain ann@vx.example",
      "Waiting for changes below root",
      "Upload of /Documents/report-final.pdf finished after 3 chunks",
      "Error while waiting for changes below root: The operation couldn't be completed."};
  std::ofstream out(path, std::ios::binary);
  std::string block;
  char line[256];
  std::uint64_t written = 0;
  // The total grows only when a block is flushed, so the loop ends after four blocks with nothing
  // left in `block`. Each block overshoots 1 MiB by less than one line, which makes a file
  // slightly larger than 4 MiB.
  for (unsigned long long n = seed; written < fileSize; ++n) {
    // Every field derives from n, so the content is the same on each run. For n = 100000 the line
    // has day 13, 16:40:40.000, Debug, line number 110 and message 4. The mask keeps the product
    // within eight hex digits.
    const int length = std::snprintf(
        line, sizeof line,
        "2026-03-%02llu %02llu:%02llu:%02llu.%03llu +0100 | %-7s | %08llX | Service.cpp:%llu - %s "
        "%llu\n",
        n % 28 + 1, n % 24, n % 60, (n * 7) % 60, n % 1000, (n % 3 == 0) ? "Info" : "Debug",
        (n * 2654435761ULL) & 0xFFFFFFFF, n % 900 + 10, messages[n % 6], n);
    // snprintf returns the length the whole line would need, so the cap of 255 keeps append within
    // what the buffer holds.
    block.append(line, static_cast<std::size_t>(std::min<int>(length, sizeof line - 1)));
    if (block.size() >= MiB) {
      out << block;
      written += block.size();
      block.clear();
    }
  }
}

// `megabytes` of log files in four folders.
fs::path makeFolder(std::uint64_t megabytes) {
  // The benchmarks build this name again from their own argument, so it must change there too.
  const fs::path folder = root / ("Logs-" + std::to_string(megabytes));
  const std::uint64_t files = megabytes * MiB / fileSize;
  for (std::uint64_t i = 0; i < files; ++i) {
    const fs::path sub = folder / ("Folder" + std::to_string(i % 4));
    fs::create_directories(sub);
    // A file holds fewer than 100,000 lines, so the seeds keep the counters of different files
    // from overlapping.
    writeLogFile(sub / ("backend-" + std::to_string(i) + ".log"), i * 100'000);
  }
  return folder;
}

// The same entries as the archiver writes, with libzip's own file sources.
void addTree(zip_t* archive, const fs::path& folder, const std::string& name) {
  zip_dir_add(archive, name.c_str(), 0);
  std::vector<fs::path> children;
  for (const auto& entry : fs::directory_iterator(folder)) children.push_back(entry.path());
  // A directory iterator promises no order; sorting fixes the order of the entries.
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    const std::string childName = name + "/" + child.filename().string();
    if (fs::is_directory(child)) {
      addTree(archive, child, childName);
    } else {
      // Start 0 and length -1 take the whole file. libzip reads it only when the archive is
      // closed, so little of the work happens here.
      zip_file_add(archive, childName.c_str(), zip_source_file(archive, child.c_str(), 0, -1), 0);
    }
  }
}

void BM_Archiver(benchmark::State& state) {
  const auto megabytes = static_cast<std::uint64_t>(state.range(0));
  const fs::path folder = root / ("Logs-" + std::to_string(megabytes));
  const fs::path target = root / "out";
  // The baseline is read and the peak reset before packing, so that memory used by earlier runs
  // does not count towards this one.
  baselineKiB = vx::bench::ResidentMemory::currentKiB();
  vx::bench::ResidentMemory::resetPeak();
  for (auto _ : state) {
    // Removing the previous archive stays outside this clock, though the library's own time for
    // the iteration includes it.
    fs::remove(target / "logs.zip");
    const auto start = std::chrono::steady_clock::now();
    // A return value of 0 counts as failure.
    if (vx::Zipper::archiveFolder(folder, target, "logs.zip") == 0) {
      state.SkipWithError("no archive");
    }
    archiverSeconds[state.range(0)] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  archiverPeakKiB[state.range(0)] = vx::bench::ResidentMemory::peakKiB();
  // The rate multiplies by the iterations and divides by the elapsed time: 256 MiB packed once in
  // 4 s gives 64.
  state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(megabytes),
                                               benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MiB"] = static_cast<double>(archiverPeakKiB[state.range(0)]) / 1024.0;
}

void BM_LibzipDirectly(benchmark::State& state) {
  const auto megabytes = static_cast<std::uint64_t>(state.range(0));
  const fs::path folder = root / ("Logs-" + std::to_string(megabytes));
  const fs::path archivePath = root / "out" / "direct.zip";
  for (auto _ : state) {
    fs::remove(archivePath);
    const auto start = std::chrono::steady_clock::now();
    int error = 0;
    // ZIP_EXCL refuses an existing file, which is why the archive of the last repetition is
    // removed first.
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    addTree(archive, folder, "Logs");
    // zip_close does the compressing and writing, so it has to lie within the timed span.
    if (zip_close(archive) != 0) state.SkipWithError("libzip failed");
    libzipSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(megabytes),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

// One iteration per repetition makes each run pack the folder exactly once.
BENCHMARK(BM_Archiver)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LibzipDirectly)
    ->Arg(256)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/bench-archiver-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` must be a writable array.
  if (::mkdtemp(pattern) == nullptr) return 1;
  root = pattern;
  fs::create_directories(root / "out");
  // Both folders must exist before the benchmarks run, as those only look them up by name.
  makeFolder(64);
  makeFolder(256);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark left out by a filter leaves its figures at 0, and the ratio then avoids dividing
  // by zero. The memory figures are cut to whole MiB.
  std::cout << "archiver 256 MiB " << archiverSeconds[256] << " s, libzip directly "
            << libzipSeconds << " s, ratio archiver/libzip "
            << (libzipSeconds > 0 ? archiverSeconds[256] / libzipSeconds : 0)
            << "; archiver peak resident memory " << archiverPeakKiB[64] / 1024
            << " MiB for 64 MiB of logs, " << archiverPeakKiB[256] / 1024
            << " MiB for 256 MiB of logs (" << baselineKiB / 1024 << " MiB before)\n";
  fs::remove_all(root);
  return 0;
}
