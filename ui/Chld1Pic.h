#pragma once
// Pictures of the graph: the 16-colour bitmap the graph window copies itself
// into, its BMP, GIF and JPEG files, and reading such files back. Widget-free;
// every routine reports failure with a text for the user and never leaves a
// half-written file (whole-file saves).
//
// Picture types are numbered as the setup stores them (0 bitmap, 1 JPEG,
// 2 GIF); the save and open dialogs list them in another order (filter 1
// bitmap, 2 GIF, 3 JPEG).

#include <QByteArray>
#include <QImage>

#include <string>

enum TPicType : int { PicBmp = 0, PicJpg = 1, PicGif = 2 };

inline constexpr const char* PictureFilter =
    "Bitmap file (*.bmp)|*.bmp|GIF file (*.gif)|*.gif|JPEG file (*.jpg)|*.jpg";
// Filter index (1-based) of a picture type and back; anything unknown is the
// bitmap.
int FilterIndexOfType(int type);
int TypeOfFilterIndex(int index);
// "bmp", "jpg" or "gif".
const char* PictureExtension(int type);

// The picture type of a file name chosen in a dialog: its extension compared
// exactly (".bmp", ".gif", ".jpg"); any other extension, also in other
// letter case, or none takes `filterType` and the name gets that type's
// extension in place of its own.
int DecidePictureType(std::string& path, int filterType);

// The sixteen colours of a 4-bit bitmap (the usual VGA set).
const QVector<QRgb>& Palette16();
// `src` reduced to the sixteen colours (nearest colour, no dithering), as an
// 8-bit indexed image whose colour table is Palette16().
QImage To16Colours(const QImage& src);

// File images. JPEG: quality 90, baseline, 3 colour components.
bool EncodeBmp(const QImage& img, QByteArray& out, std::string& err);
bool EncodeGif(const QImage& img, QByteArray& out, std::string& err);
bool EncodeJpeg(const QImage& img, QByteArray& out, std::string& err);
// Decoders; a damaged or truncated image is an error, never a partial picture.
bool DecodeBmp(const QByteArray& data, QImage& out, std::string& err);
bool DecodeGif(const QByteArray& data, QImage& out, std::string& err);
bool DecodeJpeg(const QByteArray& data, QImage& out, std::string& err);

// The picture written whole to `path` as `type` (or nothing written).
bool SavePicture(const std::string& path, int type, const QImage& img, std::string& err);
// The file read as `type`; `out` is untouched on failure.
bool LoadPicture(const std::string& path, int type, QImage& out, std::string& err);
