#pragma once

#include "manifest.h"

#include <QImage>
#include <QList>
#include <QStringList>

// The demonstration movie: a monkey types French lines letter by letter on a
// red typewriter. Recipe words of a "movie" line:
//   size=WxH                  frame size (mandatory)
//   fps=<n>                   frames per second (default 25)
//   figure=<cp>[+<cp>...]     the typist's head, a Noto Color Emoji
//   text="line|line"          what is typed, lines split at "|"
//   click=<file name>         the key sound, a file of the resources folder,
//                             heard at every letter (mixed in by the encoder)
struct MoviePlan {
    QSize size;
    int fps = 25;
    QString figure;
    QStringList lines;
    QString click;
    int frameCount = 0;
    QList<int> strikeFrames;   // the frame at which each character is struck, in order
    QList<int> returnFrames;   // the first frame of each carriage return
    int outroFrame = 0;        // first frame after the last letter's pause
};

MoviePlan PlanMovie(const ManifestEntry& entry);

QImage RenderMovieFrame(const MoviePlan& plan, int frame, const QString& where);

// Writes frame_00000.png ... into folder, plus "movie.txt" (lines "fps N",
// "frames N", "duration SECONDS", "click FILE") and "audio.lavfi", an ffmpeg
// filter graph that takes the click sound as input 1 and places one click at
// every struck character, output label [aout].
void WriteMovieFrames(const ManifestEntry& entry, const QString& folder);
