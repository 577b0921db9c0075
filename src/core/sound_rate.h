#pragma once

namespace torvix {

// The sound's bit rate of every encode (the command builder's -b:a), in bits a second: the one
// figure the estimates, the size targets and the commands share.
inline constexpr long long ENCODE_AUDIO_BPS = 128000;

}  // namespace torvix
