#pragma once
// What a radio session says about an exchange, in the words the windows show
// and the command line prints.

namespace trainradio {

inline constexpr int kResponseTimeoutMs = 2000;
inline constexpr const char* kOperationFailedStatus = "操作失败";
inline constexpr const char* kOperationFailedText = "操作失败！请检查设备连接是否正常？";
inline constexpr const char* kNoticeCaption = "提示";
inline constexpr const char* kBadCheckText = "数据校验不正确!";
inline constexpr const char* kPortNotOpenText = "串口未打开，请先打开串口";
inline constexpr const char* kPortNotOpenStatus = "串口未打开";
inline constexpr const char* kPortClosedDuringText = "串口已关闭，操作未完成！";
inline constexpr const char* kWriteFailedText = "串口写入失败，操作未完成！请检查设备连接是否正常？";
// Logged (protocol 0) after the entry of a frame that no request awaits.
inline constexpr const char* kLateMark = "\r\n(超时后才到达的应答，已忽略)";
inline constexpr const char* kUnexpectedMark = "\r\n(未请求的应答，已忽略)";
// Logged (protocol 0) when handling a received frame failed; the chain that
// was taking it ends with kReceiveFailedStatus as its notice.
inline constexpr const char* kReceiveFailedText = "\r\n接收数据处理失败!\r\n";
inline constexpr const char* kReceiveFailedStatus = "接收数据处理失败!";

}  // namespace trainradio
