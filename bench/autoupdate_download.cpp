// An update installer of 256 MiB through the update check's download and
// digest, beside the curl command writing the same file plus sha256sum over
// it, and the peak resident-memory growth while the update check downloads.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Backend/AutoUpdate/InstallerDigest.h"
#include "Common/Server/Http/DownloadSession.h"
#include "Common/Server/Http/HttpSession.h"
#include "bench/ResidentMemory.h"
#include "bench/ServerProcess.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/RunAwaitable.h"

namespace {

// Must stay a multiple of patternSize, since the expected digest is computed over whole blocks,
// here 256 of them.
constexpr std::uint64_t installerSize = 256ULL * 1024 * 1024;
constexpr const char* installerPath = "/VXD/macos/Quorle-bench.pkg";
constexpr std::size_t patternSize = 1 << 20;

// Assigned in main before the benchmarks run; they take the URL and the certificate file from it.
vx::bench::ServerProcess server;
std::filesystem::path folder;
std::string expectedDigest;
// One entry per iteration, gathered over all repetitions for the medians that main prints.
std::vector<double> updateCheckSeconds;
std::vector<double> curlSeconds;
long largestGrowthKiB = 0;

// Sorts its own copy, so the caller's order stays. Three values give the middle one, an even count
// the upper of the two middle ones, and no values give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The installer's bytes: a 1 MiB block that repeats.
const std::string& pattern() {
  // Built once, on the first call, and shared by the digest and by fillInstaller, so both work on
  // the same bytes.
  static const std::string block = [] {
    std::string bytes(patternSize, '\0');
    // The cast keeps the low eight bits: i = 100 gives 13100 >> 3 = 1637, stored as 101.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
    return bytes;
  }();
  return block;
}

// The bytes depend only on the offset, so the installer comes out the same however it is cut into
// chunks.
void fillInstaller(std::uint64_t offset, char* data, std::size_t size) {
  const std::string& block = pattern();
  while (size > 0) {
    const std::size_t at = static_cast<std::size_t>(offset % block.size());
    // Copies no further than the end of the block, then goes on from its start. Ten bytes at
    // offset 1048570 become 6 from the end and 4 from the beginning.
    const std::size_t n = std::min(size, block.size() - at);
    std::copy_n(block.data() + at, n, data);
    data += n;
    size -= n;
    offset += n;
  }
}

// Hashes the repeated block instead of building 256 MiB in memory. The result is lowercase hex,
// the form sha256sum prints.
std::string installerDigestHex() {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
  for (std::uint64_t done = 0; done < installerSize; done += patternSize) {
    EVP_DigestUpdate(context.get(), pattern().data(), patternSize);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  std::string hex;
  // Two digits and the terminator; the padding in the format keeps a leading zero, so 10 becomes
  // "0a".
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

std::string installerURL() {
  return server.baseURL() + installerPath;
}

void BM_UpdateCheckDownloadAndDigest(benchmark::State& state) {
  // Has to come before the download, which connects to a server using this certificate file.
  vx::HttpSession::setAdditionalCertificateAuthorityFile(server.caFile);
  const long baselineKiB = vx::bench::ResidentMemory::currentKiB();
  // Resetting after the baseline is read limits the peak to this run's growth.
  vx::bench::ResidentMemory::resetPeak();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The lambda captures nothing and reads only globals, so the coroutine does not depend on the
    // lambda object's lifetime.
    const bool matches = vx::testing::runAwaitable<bool>([]() -> boost::asio::awaitable<bool> {
      auto download = vx::DownloadSession::shared().download(installerURL(), folder);
      const std::filesystem::path file = co_await std::move(download);
      auto digesting = vx::InstallerDigest::ofFile(file);
      const vx::platform::Sha256Digest digest = co_await std::move(digesting);
      // Deleting the download is part of the measured time here.
      std::filesystem::remove(file);
      co_return vx::InstallerDigest::matches(expectedDigest, digest);
    });
    updateCheckSeconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!matches) state.SkipWithError("digest mismatch");
  }
  const long growthKiB = vx::bench::ResidentMemory::peakKiB() - baselineKiB;
  // Keeps the worst repetition, whereas the counter below shows this run's own growth.
  largestGrowthKiB = std::max(largestGrowthKiB, growthKiB);
  state.counters["MiB/s"] =
      benchmark::Counter(static_cast<double>(installerSize) / (1024.0 * 1024.0),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(growthKiB) / 1024.0;
}

void BM_CurlCommandAndSha256sum(benchmark::State& state) {
  const std::filesystem::path file = folder / "curl-download";
  // The quotes keep the shell from splitting the paths, and && lets sha256sum run only if curl
  // succeeded.
  const std::string command = "curl -s -S --cacert '" + server.caFile + "' -o '" + file.string() +
                              "' '" + installerURL() + "' && sha256sum '" + file.string() + "'";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FILE* output = ::popen(command.c_str(), "r");
    char line[256] = {};
    const bool read = output != nullptr && std::fgets(line, sizeof(line), output) != nullptr;
    // pclose waits for the shell to end, so the clock covers both commands, and their exit status
    // becomes known.
    const int status = output != nullptr ? ::pclose(output) : -1;
    curlSeconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // sha256sum prints the digest before the file name, so the line must begin with the expected
    // one.
    if (!read || status != 0 || std::string(line).rfind(expectedDigest, 0) != 0) {
      state.SkipWithError("curl or sha256sum failed");
    }
    std::filesystem::remove(file);
  }
  state.counters["MiB/s"] =
      benchmark::Counter(static_cast<double>(installerSize) / (1024.0 * 1024.0),
                         benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_UpdateCheckDownloadAndDigest)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CurlCommandAndSha256sum)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Computed before any benchmark starts, so it adds to neither timing.
  expectedDigest = installerDigestHex();
  server = vx::bench::ServerProcess::start(
      [](vx::testing::FakeVaultrixServer& fake) -> std::shared_ptr<void> {
        // The body comes from fillInstaller, the source that expectedDigest describes.
        fake.reply(installerPath, vx::testing::FakeReply::streamed(installerSize, fillInstaller));
        return nullptr;
      });
  // The process id keeps runs at the same time in separate folders.
  folder = std::filesystem::temp_directory_path() /
           ("vx-bench-autoupdate-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double ours = median(updateCheckSeconds);
  const double theirs = median(curlSeconds);
  // A median is 0 when its benchmark was filtered out; the ratio is then printed as 0 instead of
  // dividing by zero.
  std::cout << "medians: update check download and digest " << ours << " s, curl -o plus sha256sum "
            << theirs << " s, ratio " << (theirs > 0 ? ours / theirs : 0)
            << "; largest peak resident-memory growth " << largestGrowthKiB / 1024.0 << " MiB\n";
  std::filesystem::remove_all(folder);
  server.stop();
  return 0;
}
