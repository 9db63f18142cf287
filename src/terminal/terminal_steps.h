#pragma once
// Steps that the chains of both terminal pages take.

#include <cstdint>
#include <functional>
#include <string>

#include "core/frame.h"
#include "exchange/command_exchange.h"
#include "exchange/program_state.h"

namespace trainradio {

using AnswerHandler = std::function<void(const CheckedFrame&)>;

// 0x99, answered by 0x9A: the radio's version text goes into status part 1.
ChainStep VersionStep(ProgramState& state);
// 0x22, answered by 0x23 with the common parameters.
ChainStep CommonReadStep(AnswerHandler onAnswer);
// A request whose payload is fixed when the chain starts, answered by its code plus one.
ChainStep FixedStep(std::uint8_t request, Bytes payload, std::string successText, AnswerHandler onAnswer = {});

}  // namespace trainradio
