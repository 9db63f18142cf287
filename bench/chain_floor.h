#pragma once
// The floor of a chain of exchanges: the time the line and the mandated waits
// allow with zero processing time.
//
// Model (milliseconds; tau = 10 bits / baud per byte):
//  - The page sends request i at s_i: the decode time of the previous response
//    plus the pause the page makes before it; the first at the click.
//  - The request's q bytes take q*tau on the line; the radio answers at once;
//    byte k (0-based) of the r-byte response has arrived at s_i + (q + k + 1)*tau.
//  - The reader takes the start byte when it arrives, or when its 50 ms pause
//    after the previous frame ends (R0 = max(arrival of byte 0, reader free)).
//  - The header (bytes 1-3) is read at the first 10 ms look R0 + 10j (j >= 0)
//    by which byte 3 has arrived (R1); the rest likewise at R1 + 10j by which
//    byte r-1 has arrived (R2). The frame is posted at R2; the reader is then
//    busy with its 50 ms pause until R2 + 50.
//  - The write blocks the page for 50 ms, so the response is decoded at
//    d_i = max(R2, s_i + 50).
//  - The chain's floor is d of its last response, counted from the click.
// The looks make the floor depend on their phase: a reader that wakes a little
// late may find the header complete at once, so a single run can come in a few
// milliseconds under the floor. Medians are compared.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trainradio::bench {

inline constexpr double kWritePauseMs = 50;
inline constexpr double kFramePauseMs = 50;
inline constexpr double kLookMs = 10;

struct ChainExchange {
  std::uint8_t code = 0;
  std::size_t requestSize = 0;
  std::size_t responseSize = 0;
  double pauseBeforeMs = 0;  // what the page waits before sending this request
};

inline double FirstLook(double from, double needed) {
  if (from >= needed) return from;
  const double looks = std::ceil((needed - from) / kLookMs);
  return from + looks * kLookMs;
}

inline double FloorMs(const std::vector<ChainExchange>& chain, std::uint32_t baud) {
  const double tau = 10.0 * 1000.0 / baud;
  double decoded = 0;
  double readerFree = -1e9;
  for (const ChainExchange& e : chain) {
    const double send = decoded + e.pauseBeforeMs;
    const auto arrival = [&](std::size_t k) { return send + static_cast<double>(e.requestSize + k + 1) * tau; };
    const double r0 = std::max(arrival(0), readerFree);
    const double r1 = FirstLook(r0, arrival(3));
    const double r2 = e.responseSize > 4 ? FirstLook(r1, arrival(e.responseSize - 1)) : r1;
    readerFree = r2 + kFramePauseMs;
    decoded = std::max(r2, send + kWritePauseMs);
  }
  return decoded;
}

}  // namespace trainradio::bench
