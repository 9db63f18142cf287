/*
 * Helpers that work on a Chain as data: they work out the status the chain ends with and wrap its
 * payload builders so that requests can be tapped before a ChainRunner runs them.
 */
#include "session/chain.h"

#include <utility>

namespace trainradio {

std::string StatusTextOf(std::string successText) {
  // Only one trailing "!" is removed: "Done!" gives "Done", and "Done!!" gives "Done!".
  if (!successText.empty() && successText.back() == '!') successText.pop_back();
  return successText;
}

std::function<std::string()> EndStatusOf(const Chain& chain) {
  if (chain.doneStatusOf) return chain.doneStatusOf;
  // The last step is read now, so steps that a runner queues later with Then do not change the
  // result.
  std::string status = chain.doneStatus.value_or(chain.steps.empty() ? std::string()
                                                                     : StatusTextOf(chain.steps.back().successText));
  return [status = std::move(status)] { return status; };
}

bool TapRequests(Chain& chain, const std::function<bool(std::uint8_t code)>& taps,
                 const std::function<void(ByteView frame)>& sent) {
  bool tapped = false;
  for (ChainStep& step : chain.steps) {
    if (!taps(step.request)) continue;
    tapped = true;
    // The wrapper builds the payload as before, hands the whole frame to `sent`, and still returns
    // only the payload, so the runner builds the same request.
    step.payload = [sent, request = step.request, payload = std::move(step.payload)] {
      Bytes bytes = payload ? payload() : Bytes{};
      sent(ShortFrame::Build(request, bytes));
      return bytes;
    };
  }
  return tapped;
}

}  // namespace trainradio
