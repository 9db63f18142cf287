#pragma once
// The floor of a chain of exchanges: the time the line and the write pacing
// allow with zero processing time.
//
// Model (milliseconds; tau = 10 bits / baud per byte):
//  - Wire time: the page sends request i at s_i; its q bytes take q*tau on the
//    line, the radio answers at once, and byte k (0-based) of the r-byte
//    response has arrived at s_i + (q + k + 1)*tau. The reader posts the frame
//    the moment its last byte has arrived: R = s_i + (q + r)*tau.
//  - Write pacing: the line stays quiet 50 ms after every write, which the
//    radios may rely on; the response is decoded when it has come, d_i = R.
//  - Pauses: request i is sent at s_i = max(d_(i-1), s_(i-1) + 50) plus the
//    pause the line keeps before it; the first at the click, the line free.
//  - The chain's floor is d of its last response, counted from the click.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trainradio::bench {

inline constexpr double kWritePauseMs = 50;

struct ChainExchange {
  std::uint8_t code = 0;
  std::size_t requestSize = 0;
  std::size_t responseSize = 0;
  double pauseBeforeMs = 0;  // what the page waits before sending this request
};

inline double FloorMs(const std::vector<ChainExchange>& chain, std::uint32_t baud) {
  const double tau = 10.0 * 1000.0 / baud;
  double decoded = 0;
  double lineFree = 0;
  for (const ChainExchange& e : chain) {
    const double send = std::max(decoded, lineFree) + e.pauseBeforeMs;
    decoded = send + static_cast<double>(e.requestSize + e.responseSize) * tau;
    lineFree = send + kWritePauseMs;
  }
  return decoded;
}

}  // namespace trainradio::bench
