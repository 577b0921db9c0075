#pragma once

#include "core/quality_target.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace torvix {

// The metric an ffmpeg offers: VMAF when it lists the libvmaf filter, else SSIM. Asked once per
// ffmpeg path (its `-filters` listing), then remembered for the program's life; any thread.
QualityMetric quality_metric_for(const QString& ffmpeg);

// Whether a `-filters` listing names the libvmaf filter.
bool lists_libvmaf(const QString& filters_listing);

// The part of the source a sample stands for and the files compared.
struct QualityCompare {
    QString source;
    double start = 0.0;   // seconds into the source
    double length = 0.0;  // seconds
    QString encoded;      // the sample the encode made of that span
    // The picture filters the encode applied (its -vf chain, software form), applied to the
    // source as well so both pictures have the same size; empty for none.
    QString picture_filter;
    QualityMetric metric = QualityMetric::Ssim;
    // Both streams' times renumbered from zero before they are paired frame by frame. Only a
    // measurement of what goes wrong without it turns this off.
    bool renumber = true;
};

// The ffmpeg arguments (without the program) that compare one sample with its source span and
// print the score: SSIM's per-frame lines on standard output, VMAF's mean on the error channel.
QStringList quality_compare_args(const QualityCompare& c);

// The SSIM comparisons of several samples in one ffmpeg, each as quality_compare_args() makes
// it, pair `i`'s frame lines written to the file `stats_files[i]`. The names are taken relative
// to the child's working folder and must hold no ':', '\\', '\'' or ',' (the filter graph's
// own signs), such as "ssim_3.log".
QStringList ssim_batch_compare_args(const std::vector<QualityCompare>& pairs,
                                    const QStringList& stats_files);

// The software form of the -vf chain of an encode's arguments, for the source side of a
// comparison (a GPU scale becomes the same scale in software); empty when it has none.
QString picture_filter_of(const QStringList& encode_args);

// One sample's score: the mean of its frames' scores, and how many frames there were.
struct FrameScores {
    double mean = 0.0;
    int frames = 0;
};

// The scores SSIM's statistics lines give ("n:1 Y:0.99 U:0.99 V:0.99 All:0.99 (20.1)"): the
// linear "All" values averaged; nothing when no line carries one.
std::optional<FrameScores> parse_ssim_stats(const QByteArray& stats);
// The mean libvmaf prints ("VMAF score: 93.41"); nothing when absent.
std::optional<double> parse_vmaf_score(const QStringList& error_lines);

}  // namespace torvix
