/*
 * Builds the chains that read a terminal radio's parts into a TerminalImage and write an image
 * back. StartRead and StartWrite run on this window's own chain, apart from the pages.
 * ImageReadSteps turns an ImageReadPlan into request steps whose answers go to a handler, and the
 * plan helpers choose which parts to ask for. WithReadBack wraps a chain so that its writes are
 * followed by reads of the same parts, planned through ReadBackPlan from what was written.
 */
#include "terminal/terminal_image_exchange.h"

#include <memory>
#include <utility>

#include "exchange/write_guards.h"
#include "terminal/basic_info_codec.h"
#include "terminal/terminal_steps.h"
#include "terminal/user_info_codec.h"

namespace trainradio {

namespace {

namespace bi = basic_info;

// The success line of a part's write, by the answer code of the part's read.
constexpr std::pair<std::uint8_t, const char*> kWriteTexts[] = {
    {bi::kCommonResponse, "公共参数设置成功!"},       {bi::kFrequenciesResponse, "信道频率设置成功!"},
    {bi::kFunctionsResponse, "信道功能设置成功!"},    {bi::kManualPowerResponse, "人工功率设置成功!"},
    {user_info::kIdentityResponse, "身份信息设置成功!"}, {user_info::kDispatchResponse, "列调参数设置成功!"},
    {user_info::kKeysResponse, "按键设置成功!"},
};

// An answer code not in the table gets a generic success line instead of failing.
const char* WriteText(std::uint8_t answerCode) {
  for (const auto& [code, text] : kWriteTexts) {
    if (code == answerCode) return text;
  }
  return "设置成功!";
}

}  // namespace

TerminalImageExchange::TerminalImageExchange(ProgramState& state) : ChainWindow(state), state_(state) {}

bool TerminalImageExchange::StartRead(const ImageReadPlan& plan) {
  if (Busy()) return false;
  // The last read's answers are dropped before anything else, even when the plan then turns out
  // empty and no chain starts.
  image_ = TerminalImage();
  Chain chain;
  chain.steps = ImageReadSteps(plan, state_, [this](const CheckedFrame& f) { image_.Take(FrameBytes(f)); });
  // A plan that asks for nothing starts no chain and reports false.
  if (chain.steps.empty()) return false;
  return Start(std::move(chain));
}

bool TerminalImageExchange::StartWrite(const TerminalImage& image) {
  if (Busy()) return false;
  Chain chain;
  // A part with no write code, such as the version, or with no payload from WritePayload is
  // skipped. An image of only such parts starts nothing.
  for (const auto& entry : image.parts()) {
    const ImagePart& part = entry.first;
    const std::optional<std::uint8_t> code = image.WriteCode(part);
    const std::optional<Bytes> payload = image.WritePayload(part);
    // The success line is chosen by part.code, the answer code, so it names the kind of part
    // written.
    if (code && payload) chain.steps.push_back(FixedStep(*code, *payload, WriteText(part.code)));
  }
  if (chain.steps.empty()) return false;
  return Start(std::move(chain));
}

Chain WithReadBack(Chain chain, CommandExchange& exchange, ProgramState& state, ui::Window& page) {
  const ImageCodec& codec = TerminalImageCodec();
  // Both images are shared with the lambdas below, which outlive this call and are run later by
  // the chain.
  auto written = std::make_shared<TerminalImage>();
  auto readBack = std::make_shared<TerminalImage>();
  // A request counts as a write only when its answer maps back to itself: kWriteCommon gives
  // kCommonResponse, which gives kWriteCommon. Read requests are not in the table, so they give
  // nullopt and fail the test.
  const auto isWrite = [&codec](std::uint8_t request) {
    const std::optional<std::uint8_t> answer = codec.answerCodeOf(request);
    return answer && codec.writeCodeOf(*answer) == request;
  };
  // The plan is made only when this is called, from whatever written holds at that moment.
  const auto readSteps = [&state, written, readBack] {
    const AnswerHandler keep = [readBack](const CheckedFrame& answer) { readBack->Take(FrameBytes(answer)); };
    return ImageReadSteps(ReadBackPlan(*written), state, keep);
  };
  return WithReadBackSteps(std::move(chain), exchange, page, kVerifyFailedCaption, isWrite, written, readBack,
                           readSteps);
}

std::deque<ChainStep> ImageReadSteps(const ImageReadPlan& plan, ProgramState& state, const AnswerHandler& keep) {
  std::deque<ChainStep> steps;
  // The version step keeps its own handler, which shows the version text, and also passes the
  // answer on to keep.
  if (plan.version) {
    steps.push_back(VersionStep(state));
    // The old handler is copied into the capture before onAnswer is replaced. Without the copy,
    // the new handler would have nothing to call for the version text.
    steps.back().onAnswer = [keep, version = steps.back().onAnswer](const CheckedFrame& f) {
      version(f);
      keep(f);
    };
  }
  if (plan.common) steps.push_back(CommonReadStep(keep));
  for (int group : plan.groups) {
    // The group is sent as one byte. The plan's comment keeps groups in 1..8.
    const auto g = static_cast<std::uint8_t>(group);
    steps.push_back(FixedStep(bi::kReadFrequencies, bi::ReadGroupPayload(g), "信道频率读取成功!", keep));
    steps.push_back(FixedStep(bi::kReadFunctions, bi::ReadGroupPayload(g), "信道功能读取成功!", keep));
  }
  if (plan.manualPower) {
    steps.push_back(FixedStep(bi::kReadManualPower, bi::ReadManualPowerPayload(), "人工功率读取成功!", keep));
  }
  if (plan.identity) steps.push_back(FixedStep(user_info::kReadIdentity, {}, "身份信息读取成功!", keep));
  for (int channel : plan.channels) {
    // A channel outside 1..256 gives no payload and is skipped without any notice.
    if (const std::optional<Bytes> payload = user_info::ReadDispatchPayload(channel)) {
      steps.push_back(FixedStep(user_info::kReadDispatch, *payload, "列调参数读取成功!", keep));
    }
  }
  if (plan.keys) {
    steps.push_back(FixedStep(user_info::kReadKeys, user_info::ReadKeysPayload(), "按键设置读取成功!", keep));
  }
  return steps;
}

// Starts from the defaults, which ask for everything, and switches off every part except the
// version.
ImageReadPlan VersionOnlyPlan() {
  ImageReadPlan plan;
  plan.common = false;
  plan.groups.clear();
  plan.manualPower = false;
  plan.identity = false;
  plan.channels.clear();
  plan.keys = false;
  return plan;
}

ImageReadPlan BasicPagePlan(int group) {
  ImageReadPlan plan = VersionOnlyPlan();
  plan.common = true;
  plan.groups = {group};
  plan.manualPower = true;
  return plan;
}

// Only parts the image holds are asked for. The version stays off because it has no write.
ImageReadPlan ReadBackPlan(const TerminalImage& image) {
  const auto has = [&image](std::uint8_t answer) { return !image.Indexes(answer).empty(); };
  ImageReadPlan plan;
  plan.version = false;
  plan.common = has(bi::kCommonResponse);
  plan.groups = image.Groups();
  plan.manualPower = has(bi::kManualPowerResponse);
  plan.identity = has(user_info::kIdentityResponse);
  plan.channels = image.DispatchChannels();
  plan.keys = has(user_info::kKeysResponse);
  return plan;
}

}  // namespace trainradio
