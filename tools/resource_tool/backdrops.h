#pragma once

#include <QSize>
#include <QString>

class QPainter;
class Rng;

// Paints a backdrop over the whole picture. recipe is one of:
//   meadow, garden, farm, pond, rainbow, sunset, night, snow, sea, savannah,
//   autumn, jungle, beach, space   - small landscapes for the cartoons
//   sky                            - a light sky with clouds, nothing on the ground
//   color:RRGGBB                   - one flat colour
//   gradient:RRGGBB:RRGGBB         - top to bottom
//   badge:RRGGBB                   - a round badge on a transparent picture
//   none                           - transparent
// The landscapes scale with the picture, so a wide small picture can use one.
// Throws ToolError for an unknown recipe.
void PaintBackdrop(QPainter& painter, QSize size, const QString& recipe, Rng& rng,
                   const QString& where);
