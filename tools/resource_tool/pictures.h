#pragma once

#include "manifest.h"

#include <QImage>

// Renders a "picture" line of the manifest. Recipe words:
//   size=WxH                      picture size in pixels (mandatory)
//   bg=<backdrop>                 see backdrops.h (default: none, transparent)
//   draw=<id>                     a hand-made drawing, see drawings.h
//   emoji=<cp>[+<cp>...]@x,y,s[,flip][,shadow]
//                                 a Noto Color Emoji glyph (code points in hex),
//                                 centred on x,y with its larger side s pixels,
//                                 mirrored with ",flip", with a soft shadow
//                                 under it with ",shadow"; drawn in recipe order
//   quality=<1-100>               JPEG quality (default 90)
// Throws ToolError for an unknown word or a bad value.
QImage RenderPicture(const ManifestEntry& entry);

// Writes the picture as JPEG or PNG by the file name's extension, with fixed
// settings and no metadata, so the same picture gives the same bytes.
void WritePicture(const QImage& image, const ManifestEntry& entry, const QString& path);
