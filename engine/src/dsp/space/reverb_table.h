// The reverb's algorithm table: for plate, hall, room, chamber and space, the early reflection
// taps and the network's constants, in milliseconds at size 0.5 (every time scales with the size
// plus 0.5); and the classic network's tunings. Shared by the reverb and its display functions.
#pragma once

#include <cstddef>

namespace plenvor::dsp::space {

enum Algo : unsigned { CLASSIC = 0, PLATE = 1, HALL = 2, ROOM = 3, CHAMBER = 4, SPACE = 5 };

struct AlgoRow {
  float taps[8][2];    // early reflections: time ms, gain
  float lines[8];      // tail line lengths, ms
  float diffusers[4];  // ms
  float diffuser_gain;
  float early_level;
  float mod_depth_ms;
  float line_allpass_ms;  // 0: no all-pass inside the lines
  float output_gain;
};

inline constexpr AlgoRow ALGO_ROWS[5] = {
    {{},
     {11.3f, 13.7f, 17.1f, 19.9f, 23.3f, 27.1f, 29.9f, 33.7f},
     {4.7f, 3.6f, 12.7f, 9.3f},
     0.72f,
     0.0f,
     0.35f,
     0.0f,
     0.814f},
    {{{13, 0.8f}, {19, 0.7f}, {26, 0.65f}, {34, 0.55f}, {43, 0.5f}, {52, 0.42f}, {63, 0.35f}, {77, 0.28f}},
     {29.7f, 37.1f, 41.1f, 47.9f, 53.3f, 59.9f, 67.1f, 73.7f},
     {4.1f, 6.7f, 9.9f, 13.3f},
     0.68f,
     0.6f,
     0.6f,
     0.0f,
     1.266f},
    {{{3.1f, 1},
      {5.3f, 0.85f},
      {7.9f, 0.8f},
      {10.7f, 0.66f},
      {13.9f, 0.55f},
      {17.3f, 0.45f},
      {21.7f, 0.36f},
      {27.1f, 0.28f}},
     {7.9f, 9.7f, 11.3f, 13.1f, 14.9f, 16.7f, 18.3f, 21.1f},
     {1.3f, 2.1f, 3.3f, 4.7f},
     0.6f,
     0.9f,
     0.15f,
     0.0f,
     0.663f},
    {{{5, 0.9f},
      {8.3f, 0.8f},
      {11.9f, 0.72f},
      {16.1f, 0.62f},
      {21.1f, 0.52f},
      {26.9f, 0.43f},
      {33.1f, 0.35f},
      {41.3f, 0.27f}},
     {13.1f, 15.7f, 18.9f, 21.7f, 24.9f, 27.3f, 31.1f, 34.9f},
     {2.3f, 3.7f, 5.3f, 7.1f},
     0.66f,
     0.75f,
     0.25f,
     0.0f,
     0.837f},
    {{{31, 0.5f},
      {57, 0.45f},
      {89, 0.42f},
      {127, 0.38f},
      {163, 0.33f},
      {199, 0.3f},
      {241, 0.25f},
      {293, 0.2f}},
     {61.3f, 73.9f, 87.1f, 101.3f, 113.9f, 129.1f, 141.7f, 157.3f},
     {7.3f, 11.9f, 17.1f, 23.7f},
     0.75f,
     0.35f,
     2.6f,
     19.0f,
     2.318f},
};

// The row an algorithm uses; classic borrows plate's.
inline const AlgoRow& algo_row(unsigned algo) { return ALGO_ROWS[algo >= 1 && algo <= 5 ? algo - 1 : 0]; }

// Classic: comb and all-pass lengths in samples at 44.1 kHz; the right channel adds 23 to each.
inline constexpr int CLASSIC_COMBS[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
inline constexpr int CLASSIC_ALLPASSES[4] = {556, 441, 341, 225};
inline constexpr int CLASSIC_SPREAD = 23;

}  // namespace plenvor::dsp::space
