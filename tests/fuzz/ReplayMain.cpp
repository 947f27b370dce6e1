// The main of a fuzz target built without the fuzzer: every file named on the
// command line, or found in a folder named there, goes through the target
// once. A crash or a sanitizer report fails the run; so does a folder with no
// input in it, so that a corpus that went missing cannot pass. As under the
// fuzzer, an input may not hold the target for long nor make it take a lot
// of memory: a seed that once decoded a huge picture or stalled a reader for
// seconds fails here too if it ever does again. (Undefined behaviour that
// does not crash is caught only by the sanitizer build.)
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProcessMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Far above what any seed takes here (a whole corpus runs in about a second,
// a few under the sanitizers, within some hundred MB), below what the faults
// it guards took (a 1.2 GB decode, 15 s stalls), as the fuzzer's own limits.
constexpr unsigned kSecondsPerInput = 10;
constexpr long long kPeakGrowthBytes = 1LL << 30;
long long startPeak = 0;

bool runFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::fprintf(stderr, "%s (%zu bytes)\n", path.c_str(), bytes.size());
  // An input still running when the alarm rings ends the program (SIGALRM).
  alarm(kSecondsPerInput);
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  alarm(0);
  const long long grown = testsupport::peakResidentBytes() - startPeak;
  if (grown > kPeakGrowthBytes) {
    std::fprintf(stderr, "%s took %lld MB of memory\n", path.c_str(), grown >> 20);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  startPeak = testsupport::peakResidentBytes();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  int ran = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      if (files.empty()) {
        std::fprintf(stderr, "%s holds no input\n", argv[i]);
        return 1;
      }
    } else {
      files.push_back(arg);
    }
    for (const auto& file : files) {
      if (!runFile(file)) return 1;
      ++ran;
    }
  }
  std::fprintf(stderr, "%d inputs ran\n", ran);
  return 0;
}
