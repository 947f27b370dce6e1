#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

// A packed device-independent bitmap: a 40-byte header, for 8 bits per pixel a
// palette of 256 blue-green-red-zero entries, then the rows, each padded to a
// multiple of 4 bytes, bottom row first (top row first for a negative height).
// Only uncompressed 8- and 24-bit bitmaps are taken.
//
// The byte count the block needs, or -1 when the header is not one of those.
qint64 packedDibBytes(const unsigned char* dib, qsizetype sizeBytes);
// The block as a picture; null when it is refused or shorter than it declares.
QImage packedDibToImage(const unsigned char* dib, qsizetype sizeBytes);

// The 24-bit block of a picture as the report hands pictures over: bottom row
// first, blue-green-red, 3780 pixels per metre, the image size filled in.
QByteArray packDib24(const QImage& picture);

// Puts the block's picture on the clipboard for CXLAutomation::PasteClipboardPicture.
// False, with the clipboard untouched, for a refused or short block or when
// there is no clipboard. sizeBytes is the length of the buffer behind dib: the
// header alone is not trusted to say how far it may be read.
bool PutDibOnClipboard(const unsigned char* dib, qsizetype sizeBytes);
