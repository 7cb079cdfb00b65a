#pragma once
// The last steps of writing a file whole or not at all through a QSaveFile
// (a temporary file renamed over the old one), for every unit that saves.

#include <QtGlobal>

class QByteArray;
class QSaveFile;

// Writes `size` bytes into an opened save file and commits it; false, with
// the writing cancelled and any previous file intact, when any of them did
// not reach the disk.
bool WriteAndCommit(QSaveFile& file, const char* data, qint64 size);
bool WriteAndCommit(QSaveFile& file, const QByteArray& bytes);
