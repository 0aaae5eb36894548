// Uploading a 256 MiB file to the fake server: the client's chunked, streamed
// upload beside the curl command sending the same file to the same endpoint,
// and the client's peak resident memory while it uploads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/VaultrixREST.h"
#include "bench/ResidentMemory.h"
#include "bench/ServerProcess.h"
#include "tests/fixtures/FakeUploadReceiver.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/RunAwaitable.h"

namespace {

// main writes whole 1 MiB blocks, so this must stay a multiple of 1 MiB; otherwise the file would
// come out longer than the filesize both uploads announce.
constexpr std::uint64_t fileSize = 256ULL * 1024 * 1024;

vx::bench::ServerProcess server;
std::filesystem::path uploadFile;
// Each run overwrites these, so after three repetitions the closing line in main shows the last
// one, not a mean. A benchmark left out by a filter leaves its time at zero.
double clientSeconds = 0;
double curlSeconds = 0;
long peakKiB = 0;
long baselineKiB = 0;

std::string baseURL() {
  return server.baseURL();
}

void BM_ClientUpload(benchmark::State& state) {
  vx::HttpSession::setAdditionalCertificateAuthorityFile(server.caFile);
  vx::ServerInfo account;
  account.url = baseURL();
  account.userName = "bench";
  auto client = std::make_shared<vx::VaultrixREST>(account, false, vx::ProxyInfo(), 0);
  vx::FileUpload upload;
  upload.fileURL = uploadFile;
  upload.targetPath = "/bench";
  upload.lastModified = "2026-12-21 00:00:00";
  upload.filesize = fileSize;
  // Read once the client exists and just before the peak is reset, so building the client counts
  // as memory before the upload and the peak is that of the timed loop.
  baselineKiB = vx::bench::ResidentMemory::currentKiB();
  vx::bench::ResidentMemory::resetPeak();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    vx::testing::runAwaitable<bool>([client, upload]() -> boost::asio::awaitable<bool> {
      co_await client->queuedUpload(upload);
      co_return true;
    });
    clientSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  peakKiB = vx::bench::ResidentMemory::peakKiB();
  // This kind of rate is multiplied by the iterations and divided by the elapsed time: one pass of
  // 256 MiB in 2 s reports 128 MiB/s.
  state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(fileSize) / (1024.0 * 1024.0),
                                               benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["rss_before_MiB"] = static_cast<double>(baselineKiB) / 1024.0;
}

void BM_CurlCommandUpload(benchmark::State& state) {
  // The shell that std::system starts would take the ampersands in the URL as command separators,
  // hence the single quotes. Offset 0 with complete=1 and the full size sends the file as one
  // request.
  const std::string command = "curl -s -S -o /dev/null --cacert '" + server.caFile +
                              "' -F 'filedata=@" + uploadFile.string() +
                              ";type=application/octet-stream' '" + baseURL() +
                              "/upload?appname=explorer&path=/bench&filename=big.bin&offset=0"
                              "&complete=1&filesize=" +
                              std::to_string(fileSize) + "'";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    curlSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(fileSize) / (1024.0 * 1024.0),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

// One iteration moves the whole file. Wall time is used because the work of other threads, or of
// the curl process, is not in this thread's CPU time.
BENCHMARK(BM_ClientUpload)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CurlCommandUpload)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  server = vx::bench::ServerProcess::start(
      [](vx::testing::FakeVaultrixServer& fake) -> std::shared_ptr<void> {
        return std::make_shared<vx::testing::FakeUploadReceiver>(fake, false);
      });
  uploadFile = std::filesystem::temp_directory_path() /
               ("vx-bench-upload-" + std::to_string(::getpid()) + ".bin");
  {
    // The inner scope closes the stream, which flushes the last bytes before an upload opens the
    // file.
    std::ofstream out(uploadFile, std::ios::binary);
    std::string block(1 << 20, '\0');
    // 131 is odd, so the low byte runs through all 256 values before repeating: 0, 131, 6 (262 -
    // 256), 137 and so on.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    for (std::uint64_t written = 0; written < fileSize; written += block.size()) out << block;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::cout << "client upload " << clientSeconds << " s, curl command " << curlSeconds
            << " s, ratio client/curl " << (curlSeconds > 0 ? clientSeconds / curlSeconds : 0)
            << "; client peak resident memory " << peakKiB / 1024 << " MiB (" << baselineKiB / 1024
            << " MiB before the upload)\n";
  std::filesystem::remove(uploadFile);
  server.stop();
  return 0;
}
