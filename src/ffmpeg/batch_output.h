#pragma once

#include <QString>
#include <QStringList>

namespace torvix {

// What one ffmpeg given many inputs ("-hide_banner -i a -i b ...") printed, cut into the text a
// probe of each file alone would have printed.
struct BatchOutput {
    // The texts of inputs 0, 1, ... whose description is complete: the lines ffmpeg printed while
    // opening the file, then its "Input #k" description numbered as input #0. ffmpeg's closing
    // lines ("At least one output file must be specified") belong to no input and are left out.
    QStringList texts;
    // Everything after the last complete description: while ffmpeg runs, the input being read;
    // once it ended early, the lines of the input it could not open (its error).
    QString rest;
    // How many inputs' descriptions have started, whole or not.
    qsizetype started = 0;
};

// Splits `text` of a run over `paths` (in command-line order). The description of input k starts
// at its own "Input #k, <format>, from '<path>':" line and ends at the first line that is not
// indented. A description is complete when the next one has started, or, once ffmpeg has
// `ended`, when it was printed at all.
BatchOutput split_batch_output(const QString& text, const QStringList& paths, bool ended);

}  // namespace torvix
