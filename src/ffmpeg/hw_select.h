#pragma once

#include "core/batch_options.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace torvix {

// Process-wide hardware state: what the encoder probe found and which hardware features failed
// in a real encode. Shared by every encode under one lock; nothing is persisted.
struct HwStateSnapshot {
    bool probed = false;
    std::optional<QString> hw;
    // The AV1 encoders' own probe: a card that encodes H.264 need not encode AV1.
    bool av1_probed = false;
    std::optional<QString> av1_hw;
    QSet<QString> blacklist;
    QSet<QString> bad_decoders;
    bool zo_bad = false;
    bool hwscale_bad = false;
};

// The hardware choice for one command.
struct HwChoice {
    std::optional<QString> hw;     // hardware encoder name (H.264, or AV1 for the AV1 preset)
    std::optional<QString> hwdec;  // NVIDIA decoder name
    bool zerocopy = false;
    bool hwscale = false;
};

inline constexpr int HW_PROBE_TIMEOUT_MS = 15000;

// The candidate H.264 hardware encoders in test order.
QStringList hw_candidates();

// The candidate AV1 hardware encoders in test order. Only those the ffmpeg in use lists are
// tested: most builds have none, and a graphics card that encodes H.264 need not encode AV1.
QStringList av1_hw_candidates();

// The encoder names an `ffmpeg -encoders` listing shows.
QStringList listed_encoders(const QString& listing);

// The family of an encoder name: the text after the first underscore ("hevc_nvenc" -> "nvenc").
QString hw_family(const QString& encoder);

// The working hardware H.264 encoder, probing the non-blacklisted candidates on first use (each
// test run bounded by 15 s). While another thread's probe is running, gives nothing at once.
std::optional<QString> probe_hw_encoder(const QString& ffmpeg);

// The working hardware AV1 encoder: on first use the candidates that ffmpeg lists and that are
// not blacklisted are tested as probe_hw_encoder() tests the H.264 ones.
std::optional<QString> probe_av1_hw_encoder(const QString& ffmpeg);

// The NVIDIA decoder for a source codec, unless it failed before.
std::optional<QString> probe_hw_decoder(const QString& vcodec);

// Whether the pixel format is one NVENC takes straight from GPU memory (8-bit 4:2:0).
bool is_8bit_pix(const QString& pix_fmt);

// Quality options for encoder `hw` at software CRF `crf` (q = crf + 6 in 0..51; AMF's AV1
// quantiser runs over 0..255, five times that).
QStringList hw_video_args(const QString& hw, int crf);

// The HEVC sibling of an H.264 hardware encoder ("h264_qsv" -> "hevc_qsv").
QString hevc_sibling(const QString& h264_encoder);

// The per-file choice: encoder (probing on first use), decoder, GPU scaling and zero-copy.
HwChoice choose_hw(const BatchOptions& o, const QString& ffmpeg, const QString& vcodec,
                   const QString& pix_fmt);

// Failure marks, set by the encode runner after a failed encode.
void mark_zerocopy_failed();
void mark_hwscale_failed();
void mark_decoder_failed(const QString& decoder);
// Blacklists the encoder and resets its probe (the AV1 one for an AV1 encoder), so the next
// choice probes the remaining ones.
void mark_encoder_failed(const QString& encoder);

HwStateSnapshot hw_state();
// Back to the start state (nothing probed, nothing marked), as at program start.
void reset_hw_state();

}  // namespace torvix
