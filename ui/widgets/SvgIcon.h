#pragma once

#include <QString>

class QIcon;

// An icon drawn from one of the program's own SVG files by Qt's SVG renderer in the program
// itself: no icon engine or image format plugin is looked for, probed or loaded. The file is
// read and parsed once, when the icon is first drawn or measured, and each size, mode and state
// is rendered once and kept. The pixels are those of QIcon(fileName) with Qt's SVG icon engine:
// the picture scaled to fit the size asked for, keeping its proportions, and the other modes
// made from it by the application's style.
QIcon svgFileIcon(const QString &fileName);
