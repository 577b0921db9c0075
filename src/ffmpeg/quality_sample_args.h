#pragma once

#include "core/sample_plan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace torvix {

// The commands that let one ffmpeg handle all the samples of a quality probe, so that a probe
// costs two ffmpeg starts, not two per sample.

// Decodes each span of `source` once into a lossless file, `outputs[i]` for `spans[i]` (NUT with
// the pictures as they are, or with `compress` in FFV1: any pixel format, each frame's own time,
// counted from the span's start). Each span is
// sought before its input, exactly, and cut to its length as the sample encode cuts it, so an
// encode of such a file sees the frames an encode of the span would. The probes then read these
// small files instead of seeking and decoding the source again. Pure, starts nothing.
QStringList span_decode_args(const QString& ffmpeg, const QString& source,
                             const std::vector<SampleSpan>& spans, const QStringList& outputs,
                             bool compress);

// Several sample encodes, each a full command as build_sample_args() gives it (the program
// first, one input), joined into one: the first command's program and global options, every
// command's input with its options, then every command's output options and file, each mapped
// to the picture of its own input. Pure, starts nothing.
QStringList joined_sample_encodes(const QList<QStringList>& commands);

}  // namespace torvix
