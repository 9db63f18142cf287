/*
 * Builds the ChainSteps that both terminal pages share: the version read, the common-parameter
 * read, and a generic step with a fixed payload. Each step names its request, the answer code it
 * waits for, what happens to the answer, and its success line.
 */
#include "terminal/terminal_steps.h"

#include <utility>

#include "session/version_text.h"
#include "terminal/basic_info_codec.h"

namespace trainradio {

ChainStep VersionStep(ProgramState& state) {
  return {.request = basic_info::kReadVersion,
          .payload = basic_info::ReadVersionPayload,
          .response = basic_info::kVersionResponse,
          .onAnswer = [&state](const CheckedFrame& f) { state.SetStatusText(kStatusVersion, VersionText(FrameBytes(f))); },
          .successText = "读取版本信息成功!"};
}

ChainStep CommonReadStep(AnswerHandler onAnswer) {
  return {.request = basic_info::kReadCommon,
          .response = basic_info::kCommonResponse,
          .onAnswer = std::move(onAnswer),
          .successText = "公共参数读取成功!"};
}

ChainStep FixedStep(std::uint8_t request, Bytes payload, std::string successText, AnswerHandler onAnswer) {
  // The payload is moved into the lambda once, so every send returns the same bytes that were
  // fixed when the step was built.
  return {.request = request,
          .payload = [payload = std::move(payload)] { return payload; },
          .response = static_cast<std::uint8_t>(request + 1),
          .onAnswer = std::move(onAnswer),
          .successText = std::move(successText)};
}

}  // namespace trainradio
