// plenvor-host as a new user meets it: every mistake on the command line and every hostile file
// ends in a message naming the fault and an exit status, never an abort, and a file costs
// little memory whatever length its header claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "host/wav.h"
#include "support/process.h"
#include "support/sanitizer.h"
#include "support/scratch_file.h"

namespace {

using plenvor::host::Audio;
using plenvor::host::read_wav;
using plenvor::host::write_wav;
using plenvor::test::bundle_path;
using plenvor::test::run_measured;

// In KiB, to match peak_kib: 256 * 1024 KiB is 256 MiB, scaled up by the factor for sanitizer
// builds. Storage sized from a hostile header would break it at once: 2^36 stereo float frames are
// 512 GiB.
constexpr long MEMORY_LIMIT_KIB = 256 * 1024 * plenvor::test::SANITIZER_MEMORY_FACTOR;

// Callers count on one name giving one path: flac_claiming writes raw.pcm through one call and
// hands it to flac through another.
std::string temp(const std::string& name) { return plenvor::test::scratch_file("host_mistakes", name); }

std::string host() { return PLENVOR_HOST_EXE; }

// The sine advances 0.06 radians per sample whatever the rate, so its pitch follows the rate:
// about 458 Hz at 48000 Hz. Every channel holds the same samples, with a peak of 0.5.
Audio tone(uint32_t rate, size_t channels, double seconds) {
  Audio a;
  a.rate = rate;
  a.channels.assign(channels, std::vector<float>(static_cast<size_t>(seconds * rate)));
  for (auto& c : a.channels)
    for (size_t i = 0; i < c.size(); ++i)
      c[i] = 0.5f * static_cast<float>(std::sin(0.06 * static_cast<double>(i)));
  return a;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before a command started next reads them. An existing file is replaced.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A FLAC file of 22050 stereo frames whose stream information claims `frames` frames.
std::string flac_claiming(uint64_t frames) {
  const std::string flac = temp("claim.flac");
  {
    // The inner block closes the stream, and so flushes it, before flac opens the file.
    std::ofstream raw(temp("raw.pcm"), std::ios::binary);
    // Each pass puts two bytes, one 16-bit sample with its low byte first. 44100 samples over two
    // channels make the 22050 frames.
    for (int i = 0; i < 44100; ++i) raw.put(static_cast<char>(i * 37)).put(static_cast<char>(i >> 3));
  }
  EXPECT_EQ(plenvor::test::run("flac -s -f --force-raw-format --endian=little --sign=signed --channels=2 "
                               "--bps=16 --sample-rate=44100 -o " +
                               flac + " " + temp("raw.pcm") + " 2>&1")
                .status,
            0);
  // flac has written a correct file by now; only the frame count is patched below, so the header's
  // claim is the one thing that disagrees with the audio.
  std::string bytes = read_file(flac);
  // After "fLaC" and the block header, STREAMINFO holds the total in the low 36 bits of its bytes 10..17.
  uint64_t packed = 0;
  // Index 18 is 4 bytes of "fLaC", 4 of block header and 10 into STREAMINFO. The field is
  // big-endian, so the first byte read ends up highest.
  for (int i = 0; i < 8; ++i) packed = packed << 8 | static_cast<uint8_t>(bytes[18 + i]);
  // The upper 28 bits hold the sample rate, channel count and sample size and must survive.
  // `frames` is not masked, so it has to stay below 2^36 or it would spill into them.
  packed = (packed & ~((uint64_t{1} << 36) - 1)) | frames;
  // Written from the last byte back to the first, since each step takes the lowest byte of
  // `packed` and then shifts it away.
  for (int i = 7; i >= 0; --i, packed >>= 8) bytes[18 + i] = static_cast<char>(packed & 0xFF);
  // The claim is part of the name, so files with different claims do not overwrite each other,
  // while claim.flac is made anew by each call.
  const std::string path = temp("claims_" + std::to_string(frames) + ".flac");
  write_file(path, bytes);
  return path;
}

// An MP3 file of a short tone whose Info header claims `frames` MPEG frames of 1152 samples.
std::string mp3_claiming(uint32_t frames) {
  const std::string wav = temp("mp3_source.wav"), mp3 = temp("claim.mp3");
  plenvor::test::run("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 0.5 sine 440 2>&1");
  EXPECT_EQ(plenvor::test::run("lame --quiet " + wav + " " + mp3 + " 2>&1").status, 0);
  std::string bytes = read_file(mp3);
  // lame marks a constant bit rate file with "Info" and a variable one with "Xing"; the layout
  // after the mark is the same.
  size_t at = bytes.find("Info");
  if (at == std::string::npos) at = bytes.find("Xing");
  EXPECT_NE(at, std::string::npos) << "no Info header";
  // EXPECT_NE records the failure but carries on, and ASSERT_NE cannot be used in a function that
  // returns a value. Without this return the patch below would index from npos.
  if (at == std::string::npos) return mp3;
  // The mark and a flags word take 4 bytes each, so the big-endian frame count starts 8 bytes on.
  // For 59652324 MPEG frames of 1152 samples the claim is 68719477248 samples, just over 2^36.
  for (int i = 0; i < 4; ++i) bytes[at + 8 + i] = static_cast<char>(frames >> (24 - 8 * i) & 0xFF);
  const std::string path = temp("claims.mp3");
  write_file(path, bytes);
  return path;
}

// A Standard MIDI File of 480 ticks per quarter note around the given track chunks.
std::string smf(const std::string& tracks) {
  // The header states a length of 6, format 0, one track and 0x01E0 = 480 ticks, so `tracks`
  // should be a single chunk. The bytes stand in a braced list because a plain literal would end
  // at its first zero.
  return std::string("MThd") + std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, static_cast<char>(0xE0)} + tracks;
}

// The length is given apart from the body so that a chunk can claim more than it holds. It is
// written high byte first: 100000 becomes 00 01 86 A0.
std::string track(const std::string& body, uint32_t length) {
  return "MTrk" +
         std::string{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                     static_cast<char>(length >> 8), static_cast<char>(length)} +
         body;
}

// The well-formed case, where the claimed length is the body's own; an empty body gives a chunk of
// length 0.
std::string track(const std::string& body) { return track(body, static_cast<uint32_t>(body.size())); }

// Delta time 0, note-on for channel 1, key 60, velocity 100. Its first byte is the delta time,
// which the overflowing delta case drops with substr(1) to put its own in front.
const std::string NOTE_ON = {'\x00', '\x90', 60, 100};
// Delta time 0, then the meta event FF 2F with length 0, which must close every track.
const std::string END_OF_TRACK = {'\x00', '\xFF', '\x2F', '\x00'};

std::string midi_file(const std::string& name, const std::string& bytes) {
  const std::string path = temp(name);
  write_file(path, bytes);
  return path;
}

// A named pipe nobody writes into: reading it would wait for ever.
std::string fifo() {
  const std::string path = temp("pipe");
  // mkfifo fails when the path exists, so a pipe left by an earlier run has to go first.
  std::filesystem::remove(path);
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path;
}

// The gate's saved state, marked as written by a newer format than this build reads.
std::string newer_state() {
  const std::string path = temp("newer.json");
  // The state comes from the plug-in itself, so the version is the only thing wrong with it once
  // it is edited.
  EXPECT_EQ(plenvor::test::run(host() + " state save " + bundle_path("gate") + " --out " + path).status, 0);
  std::string text = read_file(path);
  const size_t at = text.find("\"version\":1");
  EXPECT_NE(at, std::string::npos) << text;
  // 11 is the length of the text searched for, quotes included. The guard matters because replace
  // throws when it is given npos.
  if (at != std::string::npos) text.replace(at, 11, "\"version\":2");
  write_file(path, text);
  return path;
}

// Each case is a shell command with one fault, its expected exit status and a part of its message.
// Status 2 goes with missing, unknown, repeated or left-over arguments, 1 with a value, file or
// rendering that is refused, and 0 with a warning on a rendering that still goes through.
TEST(HostMistakes, EachEndsInAMessageAndAnExitStatusWithinTheMemoryLimit) {
  const std::string gate = bundle_path("gate"), synth = bundle_path("synth"), reverb = bundle_path("reverb");
  const std::string in = temp("in.wav"), out = temp("out.wav"), folder = temp("folder"), pipe = fifo();
  // The input has to be valid, or a case could fail over the input and not over the mistake it is
  // there to show.
  ASSERT_TRUE(write_wav(in, tone(48000, 2, 0.5)).ok());
  std::filesystem::create_directories(folder);
  // The line gives a note's start and length in seconds before its last number. The kits folder
  // stays empty, so the instrument pointed at it has nothing to play.
  const std::string no_kits = temp("no-kits"), notes = midi_file("notes.txt", "0 0.3 36\n");
  std::filesystem::create_directories(no_kits);
  // A complete, working command; most cases add one faulty option to its end, and one puts an
  // environment variable in front.
  const std::string render_gate = host() + " render " + gate + " --in " + in + " --out " + out;
  // Ends in "--notes " with its blank, so a case only appends the path of the file.
  const std::string notes_into_synth = host() + " render " + synth + " --out " + out + " --notes ";
  // `what` only labels failures. `message` is looked for anywhere in the output, so it may be just
  // the telling part of a longer line.
  struct Case {
    std::string what, command;
    int status;
    std::string message;
  };
  // The helpers called in the table run while it is built, so all files exist before the first
  // command starts. Where a host that waits on the pipe would hang the test, "timeout 20" ends it
  // with status 124, which matches no case. In the late MIDI file each delta FF FF FF 7F is
  // 268435455 ticks; at 480 ticks a quarter note and the default 120 beats per minute that is
  // about 78 hours. Its byte strings carry an explicit length of 7 because they end in a zero
  // byte.
  const Case cases[] = {
      {"misspelt option", render_gate + " --parm threshold_db=0", 2,
       "render has no option --parm; did you mean --param"},
      {"unknown option", render_gate + " --bogus 3", 2, "render has no option --bogus"},
      {"option without its value", host() + " render " + gate + " --in " + in + " --out", 2,
       "--out wants a value"},
      {"value taken for an option", render_gate + " --param --block 64", 2, "--param wants a value"},
      {"missing --out", host() + " render " + gate + " --in " + in, 2, "render wants --out FILE.wav"},
      {"state without --out", host() + " state save " + gate, 2, "state save wants --out FILE"},
      {"missing input", host() + " render " + gate + " --out " + out, 2,
       "render wants --in FILE or --notes FILE"},
      {"--param without =", render_gate + " --param threshold_db", 1,
       "--param wants name=value, not 'threshold_db'"},
      {"unknown parameter", host() + " info " + gate + " --param gain=12", 1,
       "the plug-in has no parameter 'gain'; the nearest are range_db,"},
      {"unknown command", host() + " rendr " + gate, 2, "unknown command 'rendr'; the nearest are render"},
      {"no command", host(), 2, "render BUNDLE (--in FILE | --notes FILE)"},
      {"directory as input", host() + " render " + gate + " --in " + folder + " --out " + out, 1,
       folder + " is a directory"},
      {"notes into an effect",
       host() + " render " + reverb + " --out " + out + " --notes " + midi_file("effect.txt", "0 1 60\n"), 1,
       "holds an effect without a note input"},
      {"bundle that is no file", host() + " info no-such-bundle.clap", 1, "cannot load no-such-bundle.clap"},
      {"FLAC claiming 2^36 frames",
       host() + " render " + gate + " --out " + out + " --in " + flac_claiming((uint64_t{1} << 36) - 1), 1,
       "claims 68719476735 frames"},
      {"FLAC claiming 2^36 frames, measured", host() + " levels " + flac_claiming((uint64_t{1} << 36) - 1), 1,
       "claims 68719476735 frames"},
      {"MP3 claiming 2^36 frames",
       host() + " render " + gate + " --out " + out + " --in " + mp3_claiming(59652324), 1, "claims 687194"},
      {"zero-length MIDI track", notes_into_synth + midi_file("zero.mid", smf(track(""))), 1,
       "track 1 ends without its end-of-track event"},
      {"MIDI track longer than the file",
       notes_into_synth + midi_file("long.mid", smf(track(NOTE_ON + END_OF_TRACK, 100000))), 1,
       "chunk 1 is longer than the file"},
      {"running status after SysEx",
       notes_into_synth + midi_file("sysex.mid", smf(track(NOTE_ON + std::string{0, '\xF0', 2, 0x7E, '\xF7'} +
                                                           std::string{0, 60, 0} + END_OF_TRACK))),
       1, "track 1 has a data byte without a status before it"},
      {"overflowing delta time",
       notes_into_synth + midi_file("delta.mid", smf(track(std::string(5, '\xFF') + "\x7F" +
                                                           NOTE_ON.substr(1) + END_OF_TRACK))),
       1, "delta time longer than four bytes"},
      {"MIDI notes past an hour",
       notes_into_synth +
           midi_file("late.mid", smf(track(NOTE_ON + std::string("\xFF\xFF\xFF\x7F\x80\x3C\x00", 7) +
                                           std::string("\xFF\xFF\xFF\x7F\x80\x3C\x00", 7) + END_OF_TRACK))),
       1, "has a note later than an hour"},
      // Settings and files that would play something other than asked for, in silence.
      {"value outside its range", render_gate + " --param threshold_db=-300", 0,
       "threshold_db=-300 is outside its range, -80 to 0: the plug-in takes -80"},
      {"output named for another format", host() + " render " + gate + " --in " + in + " --out " + temp("x.mp3"), 1,
       "--out writes WAV files only, and " + temp("x.mp3") + " names another format; give a name ending in .wav"},
      {"screenshot named for another format", host() + " gui " + gate + " --screenshot " + temp("x.jpg"), 1,
       "--screenshot writes PNG images only"},
      {"input given twice", render_gate + " --in " + in, 2, "--in is given 2 times; render takes one"},
      {"external sidechain without --sidechain", render_gate + " --param sc_external=1", 1,
       "sc_external is on, so the plug-in listens to its sidechain input, and no --sidechain FILE is given"},
      {"--sidechain with the external sidechain off", render_gate + " --sidechain " + in, 0,
       "warning: --sidechain is not heard while sc_external is off (--param sc_external=1 turns it on)"},
      {"--sidechain to a plug-in without one", host() + " render " + reverb + " --in " + in + " --out " + out +
       " --sidechain " + in, 1, "has no sidechain input: --sidechain would change nothing"},
      {"setting split by spaces", render_gate + " --param threshold_db = -30", 2,
       "render takes one argument besides its options; left over: '=' (a setting is one word: --param "
       "name=value) and '-30'"},
      {"option with one dash", render_gate + " -tail 1", 2,
       "left over: '-tail' (options start with two dashes: --tail) and '1'"},
      {"state newer than this build", render_gate + " --state " + newer_state(), 1,
       "state version 2 is newer than this plugin (1)"},
      {"sample memory budget that is no number", "PLENVOR_SAMPLE_MEMORY_MB=abc " + render_gate, 0,
       "PLENVOR_SAMPLE_MEMORY_MB=abc is not a whole number of megabytes above 0: the plug-ins keep the default "
       "budget of 512 MB"},
      {"instrument without its kit",
       "env -u PLENVOR_PACKS_URL PLENVOR_KITS_DIR=" + no_kits + " " + host() + " render " + bundle_path("tonnell") +
           " --notes " + notes + " --out " + out,
       1, "1 notes went in and the output is digital silence"},
      // Files that never end or never start: refused before a byte is read, for every file option.
      {"tempo map that never ends", render_gate + " --tempo-map /dev/zero", 1,
       "--tempo-map: /dev/zero is not a regular file (a pipe, device or socket)"},
      {"tempo map from a pipe", "timeout 20 " + render_gate + " --tempo-map " + pipe, 1,
       "--tempo-map: " + pipe + " is not a regular file"},
      {"state from a pipe", "timeout 20 " + render_gate + " --state " + pipe, 1, pipe + " is not a regular file"},
      {"notes from a pipe", "timeout 20 " + notes_into_synth + pipe, 1, "--notes: " + pipe + " is not a regular file"},
      {"command state from a pipe",
       "timeout 20 " + host() + " command " + gate + " describe '{}' --state " + pipe, 1,
       pipe + " is not a regular file"},
      {"state load from a pipe", "timeout 20 " + host() + " state load " + gate + " --in " + pipe, 1,
       pipe + " is not a regular file"},
      {"gui input script from a pipe", "timeout 20 " + host() + " gui " + gate + " --input " + pipe, 1,
       "--input: " + pipe + " is not a regular file"},
  };
  // Only EXPECT checks are used in the loop, so a failing case does not hide those after it.
  for (const Case& c : cases) {
    const auto o = run_measured(c.command);
    EXPECT_EQ(o.status, c.status) << c.what << ": " << o.out;
    EXPECT_NE(o.out.find(c.message), std::string::npos) << c.what << ": " << o.out;
    // The C++ runtime prints this text when an exception escapes, so an abort is told apart from
    // an ordinary wrong status.
    EXPECT_EQ(o.out.find("terminate called"), std::string::npos) << c.what << ": " << o.out;
    EXPECT_LT(o.peak_kib, MEMORY_LIMIT_KIB) << c.what;
  }
}

// A header's claim may be wrong in a file that is otherwise fine, and a short list of notes may
// ask for a very long rendering. In both, memory must follow what is really there and the output
// must have the exact expected length.
TEST(HostMistakes, FilesLongerOrShorterThanTheyClaimCostOnlyWhatTheyHold) {
  const std::string out = temp("out.wav");
  // A FLAC claiming 2^28 frames (within what a rendering may hold) holding 22050: read to its real end.
  const std::string flac = flac_claiming(uint64_t{1} << 28);
  // "--tail 0" adds nothing after the input, so the output's length shows how many frames were
  // read.
  auto o = run_measured(host() + " render " + bundle_path("gate") + " --in " + flac + " --out " + out +
                        " --tail 0");
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_LT(o.peak_kib, MEMORY_LIMIT_KIB);
  auto a = read_wav(out);
  ASSERT_TRUE(a.ok());
  // The 22050 frames really encoded, not the 268435456 claimed.
  EXPECT_EQ(a->frames(), 22050u);
  // A note starting at 3599 s renders the hour a block at a time (at 1 kHz, to keep the file small):
  // it costs no more memory than a note at 0 s rendering 4 s. The hour held as stereo floats would be
  // 28 MB more. The bound is on the difference, since a loaded bundle alone differs between builds
  // (under AddressSanitizer its relocated data and their shadow hold about 340 MB).
  write_file(temp("early.txt"), "0 1 60\n");
  // The baseline: one second of note and three after it, 4 s in all. Bundle and options match the
  // long rendering, so only the length differs between the two peaks.
  const auto short_render = run_measured(host() + " render " + bundle_path("synth") + " --notes " +
                                         temp("early.txt") + " --rate 1000 --out " + out);
  EXPECT_EQ(short_render.status, 0) << short_render.out;
  write_file(temp("late.txt"), "3599 1 60\n");
  o = run_measured(host() + " render " + bundle_path("synth") + " --notes " + temp("late.txt") +
                   " --rate 1000 --out " + out);
  EXPECT_EQ(o.status, 0) << o.out;
  // The bound of 8 MiB leaves room for noise between runs and is still well under the 28 MB the
  // held hour would add.
  EXPECT_LT(o.peak_kib - short_render.peak_kib, 8 * 1024) << "the hour is held in memory";
  a = read_wav(out, size_t{1} << 24);
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a->frames(), 3603u * 1000u);  // the hour, then 3 s after the last note
  // The hour-long rendering is not left behind; the other tests that use this name render it again
  // before reading it.
  std::filesystem::remove(out);
}

TEST(HostHelp, CommandsAreListedOnRequest) {
  // "render --help" has to list every command too, not just render's own options.
  for (const std::string asked : {"help", "--help", "render --help"}) {
    const auto o = run_measured(host() + " " + asked);
    // Asking for help succeeds, whereas giving no command at all prints usage with status 2.
    EXPECT_EQ(o.status, 0) << asked;
    // Each name is matched together with its BUNDLE argument, so a mere mention of the word "list"
    // or "info" does not count.
    for (const char* command :
         {"list BUNDLE", "info BUNDLE", "render BUNDLE", "validate BUNDLE", "gui BUNDLE"})
      EXPECT_NE(o.out.find(command), std::string::npos) << asked << ": " << o.out;
  }
}

// Every name info shows is taken by --param, in every bundle; a bare file name is a path.
TEST(HostParams, InfoShowsTheNamesParamTakes) {
  // The build passes the bundle names as one comma-separated string.
  std::stringstream rows(PLENVOR_BUNDLE_ROWS_LIST);
  for (std::string row; std::getline(rows, row, ',');) {
    auto o = plenvor::test::run(host() + " info " + bundle_path(row));
    // Stops here on failure, since the output parsed next would not be the JSON wanted.
    ASSERT_EQ(o.status, 0) << row;
    const auto info = nlohmann::json::parse(o.out);
    std::string settings;
    // Every parameter is set to its own default in a single command, so no value can be out of
    // range. std::to_string gives six decimals: a default of -20 is passed as -20.000000.
    for (const auto& p : info["params"])
      settings +=
          " --param " + p["param"].get<std::string>() + "=" + std::to_string(p["default"].get<double>());
    // One name that is not accepted fails the whole command, and the output printed with the
    // failure says which.
    o = run_measured(host() + " info " + bundle_path(row) + settings);
    EXPECT_EQ(o.status, 0) << row << ": " << o.out;
  }
  // The checks below go by position, 0 and 5, so a parameter inserted before either of them moves
  // what they look at.
  const auto gate = nlohmann::json::parse(plenvor::test::run(host() + " info " + bundle_path("gate")).out);
  EXPECT_EQ(gate["params"][0]["param"], "threshold_db");
  EXPECT_EQ(gate["params"][0]["name"], "Threshold");
  // A name not made from a display name is taken both ways.
  EXPECT_EQ(gate["params"][5]["param"], "external_sidechain");
  // info shows external_sidechain, but the plug-in's own sc_external must work as well.
  EXPECT_EQ(run_measured(host() + " info " + bundle_path("gate") + " --param sc_external=1").status, 0);

  const std::filesystem::path bundle = bundle_path("gate");
  // The shell changes folder before it starts the host, so PLENVOR_HOST_EXE has to be an absolute
  // path. "&&" makes a failed cd fail the check.
  const auto o = run_measured("cd " + bundle.parent_path().string() + " && " + host() + " info " +
                              bundle.filename().string());
  EXPECT_EQ(o.status, 0) << o.out;
}

// Returns 0 when the file cannot be read, so the caller's comparison fails instead of
// dereferencing an error.
size_t frames_of(const std::string& path) {
  auto a = read_wav(path);
  EXPECT_TRUE(a.ok());
  return a.ok() ? a->frames() : 0;
}

TEST(HostRenderTail, TheTailFollowsTheInput) {
  const std::string in = temp("in.wav"), mono = temp("mono.wav"), out = temp("out.wav");
  constexpr uint32_t RATE = 48000;
  // 0.2 s at 48000 Hz is 9600 frames, the base for the lengths expected below.
  Audio burst = tone(RATE, 2, 0.2);
  ASSERT_TRUE(write_wav(in, burst).ok());
  // The reverb's endless tail runs until the output falls below -100 dBFS: its last sample is
  // still above that, and it lasts well beyond the input.
  auto o = run_measured(host() + " render " + bundle_path("reverb") + " --in " + in + " --out " + out);
  ASSERT_EQ(o.status, 0) << o.out;
  auto a = read_wav(out);
  ASSERT_TRUE(a.ok());
  // The tail must last more than 1 s and less than 120 s: between 57600 and 5769600 frames in all.
  EXPECT_GT(a->frames(), burst.frames() + RATE);
  EXPECT_LT(a->frames(), burst.frames() + 120 * RATE);
  // The louder of the two channels counts, as the rendering goes on while either is above the
  // threshold. 1e-5 is -100 dBFS.
  const float last = std::max(std::fabs(a->channels[0].back()), std::fabs(a->channels[1].back()));
  EXPECT_GT(last, 1e-5f);
  float after = 0.0f;
  // The last 4800 samples, a tenth of a second, must stay below 1e-3, or -60 dBFS. A tail cut off
  // early would pass the check on the last sample but not this one.
  for (size_t i = a->frames() - RATE / 10; i < a->frames(); ++i)
    after = std::max(after, std::fabs(a->channels[0][i]));
  EXPECT_LT(after, 1e-3f) << "the tail was cut while still loud";
  // --tail sets its length exactly; a plug-in that falls silent with its input adds nothing.
  ASSERT_EQ(run_measured(host() + " render " + bundle_path("reverb") + " --in " + in + " --out " + out +
                         " --tail 1.5")
                .status,
            0);
  // 1.5 s is 72000 frames, so 81600 are expected; multiplying before dividing keeps the integer
  // arithmetic exact.
  EXPECT_EQ(frames_of(out), burst.frames() + RATE * 3 / 2);
  ASSERT_EQ(run_measured(host() + " render " + bundle_path("gate") + " --in " + in + " --out " + out).status,
            0);
  EXPECT_EQ(frames_of(out), burst.frames());
  // A mono input plays on both channels and says so.
  Audio one = tone(RATE, 1, 0.2);
  ASSERT_TRUE(write_wav(mono, one).ok());
  o = run_measured(host() + " render " + bundle_path("gate") + " --in " + mono + " --out " + out +
                   " --param range_db=0");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find(mono + " is mono; its channel is used on both channels"), std::string::npos) << o.out;
  a = read_wav(out);
  ASSERT_TRUE(a.ok());
  // Has to hold before channels[1] is touched below.
  ASSERT_EQ(a->channels.size(), 2u);
  EXPECT_EQ(a->channels[0], a->channels[1]);
  // Two silent channels would be equal as well. The tone peaks at 0.5, so a peak above 0.3 shows
  // that it really came through.
  EXPECT_GT(*std::max_element(a->channels[1].begin(), a->channels[1].end()), 0.3f);
}

// Float WAV files carry the header other tools expect: sox reads them without a warning.
TEST(HostRenderTail, FloatFilesReadWithoutWarnings) {
  const std::string path = temp("burst.wav");
  ASSERT_EQ(run_measured(host() + " burst --out " + path).status, 0);
  // sox --i only prints what the header says; a header it finds odd gives a line with WARN.
  const auto o = run_measured("sox --i " + path);
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.out.find("WARN"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("32-bit Floating Point PCM"), std::string::npos) << o.out;
}

}  // namespace
