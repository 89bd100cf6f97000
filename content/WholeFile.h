#pragma once
// Whether a file of the game is whole: a picture, sound or movie cut short
// (a copy or a download that stopped after its first kilobytes) often still
// opens, since its header is there, and fails or plays a fraction of itself
// only when it is used. Its structure tells it at once: every part that the
// file announces must lie in the file.

#include <QString>

// True when the file's structure, walked from its start, is complete:
// - JPEG: its segments, then its compressed data, up to the end-of-image
//   marker;
// - PNG: its chunks, each with its data and check sum, up to IEND;
// - WAV: its chunks up to the whole of its sample data;
// - MPEG audio (MP3, after an ID3v2 tag if any): every frame whole, and as
//   many bytes of frames as its Xing or Info header announces, when it has
//   one;
// - ISO media (MP4): its top-level boxes, every one whole, the movie's
//   description (moov) among them.
// False for a missing or empty file, and for one of these kinds cut short.
// A file of any other kind is not judged here (true): what opens it decides.
// Reads the file, without decoding it.
bool LooksWhole(const QString& path);
