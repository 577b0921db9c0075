#pragma once

#include <QString>

namespace torvix::test {

// Short generated "episodes" for the detection tests, made once per build tree. The sound is
// built from pieces: the shared opening "music" (a fixed sequence of tone pairs), the shared
// ending credits (another sequence), each episode's own "dialogue" (a sequence of its own plus
// faint noise of its own seed) and true silences. Pictures are a 64x36 test pattern.
inline constexpr double EPISODE_S = 60.0;
inline constexpr double OPENING_S = 18.0;
inline constexpr double ENDING_S = 12.0;

struct DetectClips {
    // Folder "series", 60 s each:
    //   ep1 (AAC, mp4): opening 0–18, ending 48–60
    //   ep2 (MP3, mkv, 6 dB quieter): cold open 0–7.4, silence and black 7.4–8, opening 8–26,
    //        ending 46–58, then 2 s of its dialogue
    //   ep3 (Opus, mkv): cold open 0–3, opening 3–21, ending 44–56, then 4 s of its dialogue
    //   ep4 (AAC, mp4): no opening, ending 48–60
    QString ep1, ep2, ep3, ep4;
    // Folder "unrelated": two 40 s files of dialogue only, nothing shared.
    QString unrelated_a, unrelated_b;
    // Folder "single", one 40 s mkv with chapters "Opening" 0–15, "Part A" 15–30, "Credits"
    // 30–40. Its sound: the opening music 0–14.5, silence 14.5–15.3, dialogue to the end. Its
    // picture: black 14.5–15.3 and 25–25.6, the test pattern replaced by colour bars at 20.
    QString chaptered;
    // Folder "plain", one 40 s mp4 of dialogue only: no chapters, no black, no silence.
    QString plain;
};
const DetectClips& detect_clips();

// A season of short episodes (100 s) cut the way television is: the opening song and the ending
// credits start and stop on hard cuts of the picture, straight into or out of speech (words of
// half a second, in s3 of 1.2 s, with quiet pauses between them), and the song has cuts of its
// own. Ground truth:
//   s1: opening 0-20, ending 88-100
//   s2: cold open 0-9, opening 9-29, ending 80-92, then 8 s of speech
//   s3: cold open 0-14.5, opening 14.5-34.5, ending 85-97, then 3 s of speech
//   s4: cold open 0-6, opening 6-26, ending 88-100
inline constexpr double SEASON_EPISODE_S = 100.0;
inline constexpr double SEASON_OPENING_S = 20.0;
struct SeasonClips {
    QString s1, s2, s3, s4;
    // Folder "shorts", one-minute episodes whose opening ends past their middle:
    //   h1: opening 0-20, ending 48-60; h2: cold open 0-12, opening 12-32, ending 48-60;
    //   h3: cold open 0-16, opening 16-36, ending 48-60.
    QString h1, h2, h3;
};
const SeasonClips& season_clips();

}  // namespace torvix::test
