// Turns a TrueType collection (.ttc) into a standalone TrueType font holding its first face.
#pragma once

#include <QByteArray>

// A plain TrueType or OpenType font is returned as it is; a collection gives its first face
// with its own table directory and checksums. Empty on a malformed input.
QByteArray font_extract_first_face(const QByteArray &src);
