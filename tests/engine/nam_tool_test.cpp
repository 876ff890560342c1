// plenvor-nam against the numpy model of the capture networks (tools/oracles/nam_golden.py), and
// hostile capture files read by it in a child process under an address-space limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/decode.h"
#include "assets/wav_writer.h"
#include "support/file_bytes.h"
#include "support/golden.h"
#include "support/sanitizer.h"
#include "support/scratch_file.h"

namespace {

// Unless the child was started and waited for, status stays -1, which no test here accepts, so a
// failed pipe shows up as a failed check instead of passing.
struct Child {
  int status = -1;
  std::string out;
  long peak_kib = 0;
};

// plenvor-nam with these arguments, its output and peak memory; its address space is limited to
// 1 GiB except under the sanitizers, which reserve far more than they use.
Child run_nam(const std::vector<std::string>& args) {
  Child c;
  int fds[2];
  if (::pipe(fds) != 0) return c;
  // The strings in this vector own the characters argv points at, so it must not change once argv
  // is filled. execv needs the null pointer at the end to find where the arguments stop.
  std::vector<std::string> all = {PLENVOR_NAM_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Set after the fork, so the limit binds the child alone and carries over into the program it
    // executes. Status 3 marks a limit that could not be set, 127 a program that could not be
    // started.
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
#endif
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The output is drained before the wait: a child that filled the pipe would otherwise block in
  // write while the parent waited for it. The loop ends only because the parent has closed its own
  // copy of the write end. Standard error is not captured.
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) c.out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int st = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage over all children would give the
  // largest of every run so far.
  if (::wait4(pid, &st, 0, &usage) != pid) return c;
  // A death by signal maps above 128, as in a shell: SIGSEGV, 11, becomes 139 and cannot be
  // mistaken for an ordinary refusal with status 1.
  c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  c.peak_kib = usage.ru_maxrss;
  return c;
}

std::string data(const std::string& name) { return std::string(PLENVOR_TEST_DATA) + "/nam/" + name; }

TEST(NamTool, RunAgreesWithTheNumpyModel) {
  const struct {
    const char* name;
    double tolerance;  // of the output's peak
  } cases[] = {
      {"nano", 1e-4},         {"feather", 1e-4},      {"standard", 1e-4},     {"gated_pair", 1e-4},
      {"gating_mode", 1e-4},  {"act_hardtanh", 1e-5}, {"act_relu", 1e-5},     {"act_leakyrelu", 1e-4},
      {"act_sigmoid", 1e-4},  {"act_silu", 1e-4},     {"act_leakyhardtanh", 1e-4}, {"lstm", 1e-4},
      {"linear", 1e-4},
  };
  for (const auto& c : cases) {
    // Each row holds an input sample and the output the model gives for it. Any failed ASSERT
    // below ends the whole test, so later networks are then not tried.
    const auto rows = plenvor::test::golden_rows(std::string("nam/") + c.name + ".csv");
    ASSERT_EQ(rows.size(), 800u) << c.name;
    std::vector<std::vector<float>> in(1);
    double peak = 0.0;
    for (const auto& r : rows) {
      in[0].push_back(static_cast<float>(r[0]));
      peak = std::max(peak, std::abs(r[1]));
    }
    const std::string in_wav = plenvor::test::scratch_file("nam_in", std::string(c.name) + ".wav");
    const std::string out_wav = plenvor::test::scratch_file("nam_out", std::string(c.name) + ".wav");
    ASSERT_TRUE(plenvor::assets::write_wav(in_wav, in, 32, 48000.0));
    const Child run = run_nam({"run", data(std::string(c.name) + ".nam"), in_wav, out_wav});
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.out;
    auto out = plenvor::assets::decode(out_wav);
    ASSERT_TRUE(out) << out.error().message;
    // Equal lengths are asserted first, since the loop below indexes the output by row.
    ASSERT_EQ(out->channels[0].size(), rows.size()) << c.name;
    double worst = 0.0;
    for (size_t i = 0; i < rows.size(); ++i) worst = std::max(worst, std::abs(out->channels[0][i] - rows[i][1]));
    // The error allowed scales with the loudest reference sample: at a peak of 0.5, a tolerance of
    // 1e-4 allows 5e-5. The check on the peak itself keeps a silent reference from being matched
    // by silent output.
    EXPECT_LE(worst, c.tolerance * peak) << c.name << " (peak " << peak << ")";
    EXPECT_GT(peak, 1e-3) << c.name;
  }
}

TEST(NamTool, AboutPrintsTheSummary) {
  const Child nano = run_nam({"about", data("nano.nam")});
  EXPECT_EQ(nano.status, 0);
  EXPECT_EQ(nano.out, "WaveNet (nano), 4 channels, 3 + 3 layers\n");
  const Child lstm = run_nam({"about", data("lstm.nam")});
  EXPECT_EQ(lstm.out, "LSTM, 2 x 6 hidden\n");
}

// Weights beyond the float range read as infinity: the capture is refused with the reason and
// nothing is written.
TEST(NamTool, WeightsTooLargeForFloatsAreRefused) {
  const std::string file = plenvor::test::scratch_file("nam", "huge.nam");
  plenvor::test::write_bytes(
      file, R"({"architecture": "Linear", "config": {"receptive_field": 2}, "weights": [1e39, -1e39]})");
  const std::string in_wav = plenvor::test::scratch_file("nam", "in.wav");
  const std::string out_wav = plenvor::test::scratch_file("nam", "out.wav");
  // An output left by an earlier run would make the last check fail although this run wrote
  // nothing.
  std::filesystem::remove(out_wav);
  std::vector<std::vector<float>> in = {{0.5f, -0.25f, 0.0f, 1.0f}};
  ASSERT_TRUE(plenvor::assets::write_wav(in_wav, in, 32, 48000.0));
  const Child run = run_nam({"run", file, in_wav, out_wav});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("the capture's weights hold values that are not finite numbers (a damaged file)"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(std::filesystem::exists(out_wav));
}

// An array config of a small, well-formed first array and its weights, for rows whose fault lies
// further on.
const std::string FIRST_ARRAY =
    R"({"input_size": 1, "condition_size": 1, "head_size": 1, "channels": 2, "kernel_size": 3, "dilations": [1],
        "activation": "Tanh"})";
// One layer of two channels and kernel 3 takes 2 weights for the input, 2 * 2 * 3 + 2 for the
// convolution, 2 for the condition, 2 * 2 + 2 for the 1x1 and 2 for the head: 26.
std::string first_weights() {
  std::string w;
  for (int i = 0; i < 26; ++i) w += (i ? ",0.1" : "0.1");
  return w;
}

// Both arguments are pasted in as JSON list items without their outer brackets, so several arrays
// are joined with a comma by the caller.
std::string wavenet(const std::string& arrays, const std::string& weights) {
  return R"({"architecture": "WaveNet", "config": {"layers": [)" + arrays + R"(]}, "weights": [)" + weights + "]}";
}

// The sizes are text so that a row can hold numbers no int can, such as 2147483648. The dilations
// bring their own brackets.
std::string array(const std::string& in, const std::string& head, const std::string& channels,
                  const std::string& kernel, const std::string& dilations) {
  return R"({"input_size": )" + in + R"(, "condition_size": 1, "head_size": )" + head + R"(, "channels": )" + channels +
         R"(, "kernel_size": )" + kernel + R"(, "dilations": )" + dilations + R"(, "activation": "Tanh"})";
}

// The largest LSTM the format allows, with every one of its 15,755,777 weights (31.5 MB of text).
std::string lstm_8x512() {
  // The first layer sees 1 input and the other seven see 512. Each adds 6 * h for four sets of
  // biases and two starting states, and the output takes h + 1.
  const size_t h = 512, weights = 4 * h * (1 + h) + 6 * h + 7 * (4 * h * 2 * h + 6 * h) + h + 1;
  std::string text = R"({"architecture": "LSTM", "config": {"num_layers": 8, "input_size": 1, "hidden_size": 512},
                         "weights": [0)";
  // The first weight is already in the text and each further one adds two characters, so one
  // reservation avoids copying the growing string.
  text.reserve(text.size() + 2 * weights + 2);
  for (size_t i = 1; i < weights; ++i) text += ",0";
  return text + "]}";
}

TEST(NamTool, HostileFilesAreRefusedWithinAMemoryBound) {
  const std::string unusable = "this capture's WaveNet has an unusable size";
  const std::string not_json = "not a NAM capture (the file is not valid JSON: ";
  std::string many_layers = "[1";
  for (int i = 1; i < 100000; ++i) many_layers += ",1";
  many_layers += "]";
  // Brackets nested 100,000 deep would exhaust the stack of a parser that recurses without a depth
  // limit.
  const std::string nested = R"({"architecture": "WaveNet", "weights": [], "config": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
  // Most size rows carry a single weight, yet expect the size message, so the size must be judged
  // before the weights are counted. In largest_layer the kernel spans 63 * 65536 = 4,128,768
  // samples, which over 256 channels is about 4 GiB of floats.
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } rows[] = {
      {"input_2_31", wavenet(FIRST_ARRAY + "," + array("2147483648", "1", "1", "3", "[1]"), first_weights()),
       unusable},
      {"head_2_31", wavenet(array("1", "2147483648", "2", "3", "[1]"), "0.1"), unusable},
      {"largest_layer", wavenet(array("1", "1", "256", "64", "[65536]"), "0.1"), unusable},
      {"many_layers", wavenet(array("1", "1", "2", "3", many_layers), "0.1"), unusable},
      {"lstm_8x512", R"({"architecture": "LSTM", "config": {"num_layers": 8, "input_size": 1, "hidden_size": 512},
                         "weights": [0.1, 0.2, 0.3]})",
       "the capture has fewer weights than its architecture needs (a damaged or unsupported file)"},
      {"lstm_8x512_whole", lstm_8x512(), "this capture is too heavy to play live: it would take about "},
      {"nan", R"({"architecture": "Linear", "config": {"receptive_field": 1}, "weights": [NaN]})", not_json},
      {"nested", nested, not_json},
      {"not_json", "this is not a capture", not_json},
      {"empty", "", not_json},
      {"sparse_2g", "", "that file is far too big for a NAM capture"},
  };
  for (const auto& r : rows) {
    const std::string file = plenvor::test::scratch_file("nam_hostile", std::string(r.name) + ".nam");
    plenvor::test::write_bytes(file, r.text);
    // Growing the empty file gives it 2 GiB of zeros without writing them. The 64-bit operand
    // matters, as 2 << 30 overflows an int.
    if (std::string(r.name) == "sparse_2g") std::filesystem::resize_file(file, uint64_t{2} << 30);
    const Child c = run_nam({"about", file});
    // Exactly 1 is wanted, which tells a refusal from a crash or a failed start. Messages are
    // compared by their beginning, since some go on with details.
    EXPECT_EQ(c.status, 1) << r.name << ": " << c.out;
    EXPECT_EQ(c.out.substr(0, r.message.size()), r.message) << r.name;
    // Resident memory must stay under 256 MiB, a tighter bound than the limit on address space.
    EXPECT_LT(c.peak_kib, 256 * 1024 * plenvor::test::SANITIZER_MEMORY_FACTOR) << r.name;
    std::filesystem::remove(file);
  }
}

}  // namespace
